/*
 * Puts a question over a stage widget and answers it with simulated clicks and keys, collecting
 * what the overlay submits through its callback. The kind "choice" gives one button for each
 * option, and the other kinds tried here give a text field with a confirm button. Each test builds
 * its beat with `questionBeat` and hands it to `show`, which leaves the overlay exposed and ready
 * for input.
 */
#include "screens/story/widgets/question_overlay.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/screen_fixture.h"
#include "support/shown_widget.h"
#include "widgets/host_panel_button.h"

namespace zv {
namespace {

// The text carries the placeholder `{they}`, which the overlay fills from the `player_gender`
// variable: "female" gives "she".
StoryBeat questionBeat(std::optional<std::string> kind, std::optional<std::vector<QuestionOption>> options = {},
                       std::optional<std::string> hint = {}) {
  StoryBeat beat{.type = BeatType::question};
  beat.text = "What is your name, {they}?";
  beat.questionKind = std::move(kind);
  beat.questionVariable = "player_name";
  beat.questionOptions = std::move(options);
  beat.questionHint = std::move(hint);
  return beat;
}

class QuestionOverlayTest : public test::ScreenFixture {
 protected:
  // The order matters for the focus tests: Qt reports a focus widget only while its window is
  // active, so the stage is exposed and activated and its events handled before a test looks. Work
  // queued on the scheduler runs last. A second call replaces the pointer but does not delete the
  // earlier overlay.
  QuestionOverlay& show(StoryBeat beat) {
    stage.resize(1280, 720);
    overlay = new QuestionOverlay(
        std::move(beat), Json{{"player_gender", "female"}},
        [this](const std::string& answer) { answers.push_back(answer); }, frames, &stage);
    overlay->show();
    test::showExposed(stage);
    stage.activateWindow();
    QApplication::processEvents();
    scheduler.runMicrotasks();
    return *overlay;
  }
  void tap(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center()); }

  QWidget stage;
  QuestionOverlay* overlay = nullptr;
  std::vector<std::string> answers;
};

TEST_F(QuestionOverlayTest, AChoiceQuestionOffersItsOptionsAndSubmitsTheirValues) {
  // An option without a value submits its label, and one without a label shows its value. With
  // neither, both are empty strings, and the option still gets a button that submits "".
  const QuestionOption neither = QuestionOption::fromJson(Json::object());
  show(questionBeat("choice", std::vector<QuestionOption>{QuestionOption{.label = "Yes", .value = "y"},
                                                          QuestionOption::fromJson(Json{{"label", "Maybe"}}),
                                                          QuestionOption::fromJson(Json{{"value", "no"}}), neither}));
  EXPECT_TRUE(overlay->_isChoice());
  EXPECT_EQ(overlay->textField(), nullptr);
  EXPECT_EQ(overlay->promptText(), QStringLiteral("What is your name, she?"));
  ASSERT_EQ(overlay->optionButtons().size(), 4u);
  std::vector<QString> labels;
  for (HostPanelButton* button : overlay->optionButtons()) labels.push_back(button->label());
  EXPECT_EQ(labels, (std::vector<QString>{"Yes", "Maybe", "no", ""}));
  // Submitting does not close the overlay or lock it, so all four buttons can be tapped in turn.
  for (HostPanelButton* button : overlay->optionButtons()) tap(button);
  EXPECT_EQ(answers, (std::vector<std::string>{"y", "Maybe", "no", ""}));
  // `QRect::bottom()` is top + height - 1, hence the + 1. A button at 0 with height 40 has its
  // bottom at 39, and the next one starts at 40 plus the gap.
  for (std::size_t i = 1; i < overlay->optionButtons().size(); ++i)
    EXPECT_EQ(overlay->optionButtons()[i]->geometry().top(),
              overlay->optionButtons()[i - 1]->geometry().bottom() + 1 + QuestionOverlay::kOptionGap);
  EXPECT_LE(overlay->panelRect().width(), QuestionOverlay::kPanelMaxWidth);
}

// The kind alone decides the form: without options a choice does not fall back to a text field.
TEST_F(QuestionOverlayTest, AChoiceQuestionWithoutOptionsHasNoButtons) {
  show(questionBeat("choice"));
  EXPECT_TRUE(overlay->optionButtons().empty());
  EXPECT_EQ(overlay->textField(), nullptr);
}

TEST_F(QuestionOverlayTest, AnyOtherKindAsksForTextWithTheKeyboardOnTheField) {
  // "Choice" with a capital counts as another kind, because the comparison is case-sensitive; no
  // kind at all asks for text as well.
  for (const std::optional<std::string>& kind :
       {std::optional<std::string>{}, std::optional<std::string>{"text"}, std::optional<std::string>{"Choice"}}) {
    show(questionBeat(kind));
    ASSERT_NE(overlay->textField(), nullptr) << kind.value_or("(none)");
    EXPECT_EQ(overlay->textField()->placeholderText(), QStringLiteral("Enter your answer"));
    EXPECT_EQ(QApplication::focusWidget(), overlay->textField()) << kind.value_or("(none)");
    EXPECT_EQ(overlay->confirmButton()->label(), QStringLiteral("Confirm"));
    // The earlier overlay would otherwise stay on the stage beneath the next one.
    delete overlay;
  }
  show(questionBeat("text", std::nullopt, "Your name"));
  EXPECT_EQ(overlay->textField()->placeholderText(), QStringLiteral("Your name"));
}

TEST_F(QuestionOverlayTest, TheAnswerIsTrimmedAndABlankOneIsNotSubmitted) {
  show(questionBeat(std::nullopt));
  QLineEdit* field = overlay->textField();
  // Spaces only, tried through both the Return key and the button, since either way of submitting
  // has to reject a blank answer.
  QTest::keyClicks(field, "   ");
  QTest::keyClick(field, Qt::Key_Return);
  tap(overlay->confirmButton());
  EXPECT_TRUE(answers.empty());
  EXPECT_EQ(field->text(), QStringLiteral("   ")) << "the field keeps what was typed";

  field->setText(QStringLiteral("  Ann  "));
  tap(overlay->confirmButton());
  field->setText(QStringLiteral("Bo "));
  // `Key_Enter` is the keypad's key, distinct from `Key_Return` above; both submit.
  QTest::keyClick(field, Qt::Key_Enter);
  EXPECT_EQ(answers, (std::vector<std::string>{"Ann", "Bo"}));
}

TEST_F(QuestionOverlayTest, TheCoverFillsItsParentAndTakesEveryClick) {
  // Created before the overlay, so it lies lower in the stacking order and would receive the
  // clicks if the cover let them through.
  QWidget* beneath = new QWidget(&stage);
  beneath->setGeometry(0, 0, 1280, 720);
  show(questionBeat("choice", std::vector<QuestionOption>{{.label = "Yes", .value = "y"}}));
  EXPECT_EQ(overlay->geometry(), stage.rect());
  // (10, 10) lies outside the panel, so the cover itself must be what is found there.
  EXPECT_EQ(stage.childAt(QPoint(10, 10)), overlay);
  // Resized after the overlay is shown: the cover has to follow its parent, and the panel has to
  // centre itself anew at 1600 / 2 = 800.
  stage.resize(1600, 900);
  EXPECT_EQ(overlay->geometry(), QRect(0, 0, 1600, 900));
  EXPECT_EQ(overlay->panelRect().left() + overlay->panelRect().width() / 2, 800);
}

}  // namespace
}  // namespace zv
