/*
 * Drives a ChoicePanel by mouse, hover and keyboard and checks what it shows and which index it
 * reports. The fixture's show builds the panel on a 1280 x 720 stage with a callback that appends
 * to picked, so picked holds the reported indices in the order of the picks. Indices count from 0
 * in the full list of choices, while the badges read one more. Hover fades are moved on by
 * advancing the fixture's scheduler.
 */
#include "screens/story/widgets/choice_panel.h"

#include <QApplication>
#include <QEnterEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/screen_fixture.h"
#include "support/shown_widget.h"

namespace zv {
namespace {

StoryChoice offer(std::string text, std::optional<std::string> condition = std::nullopt) {
  return StoryChoice{.text = std::move(text), .condition = std::move(condition)};
}

// The choices go to the panel as a separate argument, so the beat carries just the prompt.
StoryBeat promptBeat(std::optional<std::string> text) {
  StoryBeat beat{.type = BeatType::choice};
  beat.text = std::move(text);
  return beat;
}

class ChoicePanelTest : public test::ScreenFixture {
 protected:
  // Puts the new panel against the bottom edge at the height it asks for at this width. The stage
  // owns the panel, and a second call does not remove the first one, so the loops below delete it
  // themselves.
  ChoicePanel& show(StoryBeat beat, std::vector<StoryChoice> choices, StoryTextSet flags = {},
                    Json variables = Json::object()) {
    stage.resize(1280, 720);
    panel = new ChoicePanel(
        std::move(beat), std::move(choices), [this](int index) { picked.push_back(index); }, std::move(flags),
        std::move(variables), frames, &stage);
    panel->setGeometry(0, 720 - panel->heightForWidth(1280), 1280, panel->heightForWidth(1280));
    test::showExposed(stage);
    return *panel;
  }
  std::vector<QString> buttonTexts() const {
    std::vector<QString> texts;
    for (const ChoiceButton* button : panel->buttons()) texts.push_back(button->text());
    return texts;
  }
  std::vector<QString> badges() const {
    std::vector<QString> texts;
    for (const ChoiceButton* button : panel->buttons()) texts.push_back(button->badgeText());
    return texts;
  }
  // Sends the enter or leave event straight to the widget, so a test need not move the real
  // pointer.
  static void hover(QWidget* widget, bool on) {
    if (on) {
      QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
      QApplication::sendEvent(widget, &enter);
    } else {
      QEvent leave(QEvent::Leave);
      QApplication::sendEvent(widget, &leave);
    }
  }

  QWidget stage;
  ChoicePanel* panel = nullptr;
  std::vector<int> picked;
};

TEST_F(ChoicePanelTest, HiddenChoicesLeaveTheOthersNumberedAndReportedByTheirPlaceInTheFullList) {
  show(promptBeat("Which way?"), {offer("A", "!flag:met_empress"), offer("B"), offer("C", "flag:met_empress")},
       {"met_empress"});
  EXPECT_EQ(buttonTexts(), (std::vector<QString>{"B", "C"}));
  EXPECT_EQ(badges(), (std::vector<QString>{"2", "3"}));
  QTest::mouseClick(panel->buttons()[0], Qt::LeftButton, {}, QPoint(4, 4));
  QTest::mouseClick(panel->buttons()[1], Qt::LeftButton, {}, panel->buttons()[1]->rect().center());
  EXPECT_EQ(picked, (std::vector<int>{1, 2}));
  QTest::mouseClick(panel->buttons()[0], Qt::LeftButton, {}, panel->buttons()[0]->rect().center());
  EXPECT_EQ(picked, (std::vector<int>{1, 2, 1})) << "a second click reaches the caller again";
}

TEST_F(ChoicePanelTest, ThePromptAndTheChoicesShowWithTheirReferencesReplaced) {
  show(promptBeat("Well, {name}?"), {offer("Tell {name} the truth"), offer("Say nothing")}, {},
       Json{{"player_name", "Ann"}});
  EXPECT_TRUE(panel->hasPrompt());
  EXPECT_EQ(panel->promptText(), QStringLiteral("Well, Ann?"));
  EXPECT_EQ(buttonTexts(), (std::vector<QString>{"Tell Ann the truth", "Say nothing"}));
  const QRect prompt = panel->promptRect();
  // QRect::bottom() is top + height - 1, so the + 1 gives the first row below the box before the
  // gap is added.
  EXPECT_EQ(panel->buttons()[0]->geometry().top(), prompt.bottom() + 1 + ChoicePanel::kPromptGap);
  EXPECT_EQ(panel->buttons()[1]->geometry().top(),
            panel->buttons()[0]->geometry().bottom() + 1 + ChoicePanel::kButtonGap);
}

TEST_F(ChoicePanelTest, ABeatWithoutTextHasNoPromptBox) {
  // A missing text and an empty one must look the same: without the box the first button moves up
  // to the outer margin.
  for (const std::optional<std::string>& text : {std::optional<std::string>{}, std::optional<std::string>{""}}) {
    show(promptBeat(text), {offer("Only")});
    EXPECT_FALSE(panel->hasPrompt());
    EXPECT_EQ(panel->buttons()[0]->geometry().top(), ChoicePanel::kOuterMargin);
    delete panel;
  }
}

TEST_F(ChoicePanelTest, HoverTurnsAButtonAmberOver150MsAndARebuildKeepsIt) {
  show(promptBeat("Pick"), {offer("One"), offer("Two")});
  ChoiceButton* two = panel->buttons()[1];
  hover(two, true);
  EXPECT_TRUE(two->isHovered());
  scheduler.advanceBy(75);
  // 75 of 150 ms, so the fade stands halfway.
  EXPECT_NEAR(two->hoverValue(), 0.5, 1e-9);
  scheduler.advanceBy(75);
  EXPECT_EQ(two->hoverValue(), 1.0);
  EXPECT_EQ(panel->buttons()[0]->hoverValue(), 0.0);

  // The test keeps the pointer to the button across the change: the hover can only last if
  // setContent reuses the buttons and gives them new texts.
  panel->setContent(promptBeat("Pick again"), {offer("One"), offer("Two, again")}, {}, Json::object());
  ASSERT_EQ(panel->buttons()[1], two) << "the rebuilt panel keeps its buttons";
  EXPECT_EQ(two->text(), QStringLiteral("Two, again"));
  EXPECT_TRUE(two->isHovered());

  hover(two, false);
  scheduler.advanceBy(75);
  EXPECT_NEAR(two->hoverValue(), 0.5, 1e-9);
  scheduler.advanceBy(75);
  EXPECT_EQ(two->hoverValue(), 0.0);
  EXPECT_FALSE(two->isAnimating());
}

}  // namespace
}  // namespace zv

namespace zv {
namespace {

TEST_F(ChoicePanelTest, TheBadgesNumbersAndTheArrowsWithEnterChooseByKey) {
  // Keys are sent to a fresh panel for each case, so no highlight is carried over from the case
  // before.
  struct Case {
    const char* name;
    std::vector<Qt::Key> keys;
    std::vector<int> picked;
  };
  // "A" is hidden, so the badges read 2 and 3 and a 1 names nothing.
  const std::vector<Case> cases = {
      {"badge numbers", {Qt::Key_3, Qt::Key_2}, {2, 1}},
      {"a number no badge shows", {Qt::Key_1, Qt::Key_4}, {}},
      {"Enter before any arrow", {Qt::Key_Return, Qt::Key_Space}, {}},
      {"down to the first", {Qt::Key_Down, Qt::Key_Return}, {1}},
      {"down twice, then Enter on the keypad", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Enter}, {2}},
      {"up to the last, wrapping down to the first", {Qt::Key_Up, Qt::Key_Space, Qt::Key_Down, Qt::Key_Return}, {2, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    picked.clear();
    show(promptBeat("Which way?"), {offer("A", "!flag:met_empress"), offer("B"), offer("C")}, {"met_empress"});
    // In the last case Up with no highlight goes to C, Space reports 2, Down wraps past the end to
    // B and Return reports 1.
    for (const Qt::Key key : c.keys) QTest::keyClick(panel, key);
    EXPECT_EQ(picked, c.picked);
    delete panel;
  }
}

TEST_F(ChoicePanelTest, TheArrowsHighlightAsTheHoverDoesAndNewContentDropsTheHighlight) {
  show(promptBeat("Pick"), {offer("One"), offer("Two")});
  EXPECT_EQ(panel->keyHighlighted(), nullptr);
  // With nothing highlighted yet, Up starts at the last button.
  QTest::keyClick(panel, Qt::Key_Up);
  ChoiceButton* two = panel->buttons()[1];
  EXPECT_EQ(panel->keyHighlighted(), two);
  EXPECT_TRUE(two->isHovered());
  scheduler.advanceBy(ChoiceButton::kHoverMs);
  EXPECT_EQ(two->hoverValue(), 1.0);
  // The pointer leaving does not take the key highlight away.
  hover(two, true);
  hover(two, false);
  EXPECT_TRUE(two->isHovered());
  // Down from the last button wraps to the first, and the old one loses its highlight in the same
  // step.
  QTest::keyClick(panel, Qt::Key_Down);
  EXPECT_EQ(panel->keyHighlighted(), panel->buttons()[0]);
  EXPECT_FALSE(two->isHovered());

  // Unlike the pointer's hover, the key highlight does not outlive a change of content, so Enter
  // picks none of the new choices until an arrow is pressed again.
  panel->setContent(promptBeat("Again"), {offer("Three"), offer("Four")}, {}, Json::object());
  EXPECT_EQ(panel->keyHighlighted(), nullptr);
  EXPECT_FALSE(panel->buttons()[0]->isHovered());
  EXPECT_TRUE(picked.empty());
}

}  // namespace
}  // namespace zv
