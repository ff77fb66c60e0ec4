/*
 * Exercises ConfirmDialog as a question that is asked now and answered later: asking returns a
 * pending answer, and a button completes it with that button's value, while a dismissal completes
 * it with no value. Each test opens a dialog over its own window, acts on it through real mouse
 * and key events, and then reads the answer. An answered dialog is only hidden until its deferred
 * deletion is sent, so tests that ask repeatedly either flush those deletions or rely on the
 * lookup that skips hidden dialogs. Layout and button colours are checked on the same live
 * dialogs.
 */
#include "widgets/dialogs/confirm_dialog.h"

#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/completer.h"
#include "support/screen_fixture.h"
#include "widgets/painting/material_colors.h"

namespace zv {
namespace {

// A window of its own for each case; the dialogs lie over it.
class ConfirmDialogTest : public test::ScreenFixture {
 public:
  // Public because the dismissal test calls it again, and because that test's table of plain
  // functions reaches the fixture from outside through a reference.
  void SetUp() override {
    window = std::make_unique<QWidget>();
    window->resize(1280, 720);
    window->show();
  }

  // The open dialog; one that has answered stays hidden until its deferred deletion.
  ConfirmDialog* shown() const {
    for (ConfirmDialog* dialog : window->findChildren<ConfirmDialog*>())
      if (dialog->isVisible()) return dialog;
    return nullptr;
  }
  void tap(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center()); }
  // A dialog must be open, as the lookup's result is used without a check; an index past the last
  // button fails in at().
  void tapButton(std::size_t index) { tap(shown()->buttons().at(index)); }

  // Held by pointer so that a test can destroy the window while a dialog is still open over it.
  std::unique_ptr<QWidget> window;
};

// The three-way question of a deck with unsaved changes: each button gives its own answer.
TEST_F(ConfirmDialogTest, EachOfThreeButtonsAnswersItsValue) {
  // The order matches the buttons below, so one index serves both to pick a button and to name the
  // answer it should give.
  const std::vector<std::string> answers = {"cancel", "discard", "save"};
  for (std::size_t index = 0; index < answers.size(); ++index) {
    SCOPED_TRACE(answers[index]);
    auto answer = ConfirmDialog::ask<std::string>(
        window.get(), QStringLiteral("Unsaved Changes"), QStringLiteral("Your deck has unsaved changes."),
        {{DialogButton{QStringLiteral("Cancel")}, "cancel"},
         {DialogButton{QStringLiteral("Discard & Create New"), DialogButtonStyle::destructiveText}, "discard"},
         {DialogButton{QStringLiteral("Save & Create New"), DialogButtonStyle::filled}, "save"}});
    ASSERT_NE(shown(), nullptr);
    EXPECT_EQ(shown()->title(), QStringLiteral("Unsaved Changes"));
    ASSERT_EQ(shown()->buttons().size(), 3u);
    EXPECT_FALSE(answer.isCompleted());
    // Taken before the tap, because the lookup finds only visible dialogs and would return null
    // afterwards.
    QPointer<ConfirmDialog> dialog = shown();
    tapButton(index);
    ASSERT_TRUE(answer.isCompleted());
    EXPECT_EQ(answer.value(), std::optional<std::string>(answers[index]));
    EXPECT_FALSE(dialog->isVisible());
    // Sends the pending deletion by hand, as no event loop runs here. It also leaves the window
    // empty for the next round.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
  }
}

// A dismissal is no choice at all, whichever way it comes; a second dismissal changes nothing.
TEST_F(ConfirmDialogTest, EscapeATapBesideAndAClosingWindowAnswerNothing) {
  struct Case {
    const char* name;
    // A plain function pointer is enough, since the lambdas in the table capture nothing and
    // receive the fixture as an argument.
    void (*dismiss)(ConfirmDialogTest&);
  };
  const Case cases[] = {
      {"Escape", [](ConfirmDialogTest& t) { QTest::keyClick(t.shown(), Qt::Key_Escape); }},
      {"TapBeside",
       [](ConfirmDialogTest& t) {
         // The point is in the dialog's coordinates, near the corner of the window and far from
         // the panel.
         QTest::mouseClick(t.shown(), Qt::LeftButton, Qt::NoModifier, {5, 5});
       }},
      {"WindowGoes", [](ConfirmDialogTest& t) { t.window.reset(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A case that destroys the window leaves the pointer null, so any case placed after it gets a
    // new one.
    if (!window) SetUp();
    auto answer = ConfirmDialog::confirm(window.get(), QStringLiteral("Clear All Cards?"), QStringLiteral("Sure?"),
                                         QStringLiteral("Clear All"), DialogButtonStyle::destructiveText);
    c.dismiss(*this);
    ASSERT_TRUE(answer.isCompleted());
    // No value is distinct from false, which is what the Cancel button answers; callers can tell
    // the two apart.
    EXPECT_FALSE(answer.value().has_value());
  }
}

TEST_F(ConfirmDialogTest, APressOnThePanelOrATapBesideAStrictDialogKeepsItOpen) {
  DialogLook strict;
  // This turns off only the tap beside the panel. Escape still dismisses such a dialog, as the end
  // of the test shows.
  strict.dismissible = false;
  auto answer = ConfirmDialog::confirm(window.get(), QStringLiteral("Opponent Disconnected"),
                                       QStringLiteral("Your opponent has left the game."), QStringLiteral("Leave"),
                                       DialogButtonStyle::text, QStringLiteral("Cancel"), strict);
  ConfirmDialog* dialog = shown();
  QTest::mouseClick(dialog, Qt::LeftButton, Qt::NoModifier, {5, 5});
  // Measured from the panel's own corner, so this press lands on the panel and not on the barrier
  // around it.
  QTest::mouseClick(dialog->panel(), Qt::LeftButton, Qt::NoModifier, {20, 20});
  EXPECT_FALSE(answer.isCompleted());
  EXPECT_TRUE(dialog->isVisible());
  QTest::keyClick(dialog, Qt::Key_Escape);
  ASSERT_TRUE(answer.isCompleted());
  EXPECT_FALSE(answer.value().has_value());
}

TEST_F(ConfirmDialogTest, TheYesOrNoFormAnswersFalseOnCancelAndTrueOnTheAction) {
  for (const bool yes : {false, true}) {
    auto answer = ConfirmDialog::confirm(window.get(), QStringLiteral("Delete Deck?"), QStringLiteral("Gone for good."),
                                         QStringLiteral("Delete"), DialogButtonStyle::destructiveText);
    ASSERT_EQ(shown()->buttons().size(), 2u);
    // No cancel label was passed, so this checks the default one. The refusing button comes first
    // and the action second, which is why index 1 is the yes below.
    EXPECT_EQ(shown()->buttons()[0]->label(), QStringLiteral("Cancel"));
    EXPECT_EQ(shown()->buttons()[1]->label(), QStringLiteral("Delete"));
    tapButton(yes ? 1 : 0);
    ASSERT_TRUE(answer.isCompleted());
    EXPECT_EQ(answer.value(), std::optional<bool>(yes));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(ConfirmDialogTest, ButtonsTakeTheColoursOfTheirStyle) {
  DialogLook look;
  look.accent = QColor(0xFF26A69A);
  auto answer = ConfirmDialog::ask<int>(
      window.get(), QStringLiteral("Reset world data?"), QStringLiteral("Sure?"),
      {{DialogButton{QStringLiteral("Cancel")}, 0},
       {DialogButton{QStringLiteral("Discard"), DialogButtonStyle::destructiveText}, 1},
       {DialogButton{QStringLiteral("Reset"), DialogButtonStyle::filled, QColor::fromRgba(material::kRed)}, 2}},
      look);
  const auto& buttons = shown()->buttons();
  // A plain text button takes its ink from the dialog's accent, while a destructive one is red
  // whatever the accent is. The filled button uses its own colour as background and white for its
  // label.
  EXPECT_EQ(buttons[0]->ink(), look.accent);
  EXPECT_EQ(buttons[1]->ink(), QColor::fromRgba(material::kRed));
  EXPECT_EQ(buttons[2]->color(), QColor::fromRgba(material::kRed));
  EXPECT_EQ(buttons[2]->ink(), QColor(Qt::white));
  // Laid out left to right at the bottom right of the panel, inside it.
  EXPECT_LT(buttons[0]->geometry().right(), buttons[1]->geometry().left());
  EXPECT_LT(buttons[1]->geometry().right(), buttons[2]->geometry().left());
  EXPECT_TRUE(shown()->panel()->rect().contains(buttons[2]->geometry()));
  EXPECT_TRUE(shown()->rect().contains(shown()->panel()->geometry()));
}

// "Save & Leave": the dialog waits for the save, stays open when it fails and answers once it
// works; meanwhile nothing dismisses it and its buttons wait.
TEST_F(ConfirmDialogTest, AButtonsStepHoldsTheAnswerUntilItSucceeds) {
  // Shared and captured by reference in the step below, so that the test can put in a fresh
  // completer for the second attempt; the first one has by then given its answer.
  auto saved = std::make_shared<Completer<bool>>();
  int attempts = 0;
  DialogButton saveAndLeave{QStringLiteral("Save & Leave"), DialogButtonStyle::filled};
  // Runs when the button is tapped and suspends until the completer answers. Its captures are
  // references to locals of this test, which stay alive through both attempts.
  saveAndLeave.before = [&]() -> Task<bool> {
    ++attempts;
    co_return co_await saved->future();
  };
  auto answer = ConfirmDialog::ask<std::string>(
      window.get(), QStringLiteral("Unsaved Changes"), QStringLiteral("Save before leaving?"),
      {{DialogButton{QStringLiteral("Cancel")}, "cancel"}, {saveAndLeave, "save"}});
  ConfirmDialog* dialog = shown();
  tapButton(1);
  EXPECT_EQ(attempts, 1);
  EXPECT_FALSE(dialog->buttons()[0]->isTappable());
  // Both the key and the Cancel button are tried while the save is pending, and neither may
  // complete the answer.
  QTest::keyClick(dialog, Qt::Key_Escape);
  tapButton(0);
  EXPECT_FALSE(answer.isCompleted());

  saved->complete(false);
  // Completing the future does not by itself carry the dialog onward; the waiting step resumes
  // when the microtasks run.
  scheduler.runMicrotasks();
  EXPECT_FALSE(answer.isCompleted());
  EXPECT_TRUE(dialog->isVisible());
  // A failed save makes the button usable again, which is what allows the retry below.
  EXPECT_TRUE(dialog->buttons()[1]->isTappable());

  saved = std::make_shared<Completer<bool>>();
  tapButton(1);
  EXPECT_EQ(attempts, 2);
  saved->complete(true);
  scheduler.runMicrotasks();
  ASSERT_TRUE(answer.isCompleted());
  EXPECT_EQ(answer.value(), std::optional<std::string>("save"));
}

TEST_F(ConfirmDialogTest, ALongTextWrapsInsideThePanelOfASmallWindow) {
  window->resize(360, 640);
  auto answer = ConfirmDialog::confirm(
      window.get(), QStringLiteral("Clear All Cards?"),
      QStringLiteral("This will remove all cards from your deck.\n\nYour Champion and Castle selections will be kept."),
      QStringLiteral("Clear All"), DialogButtonStyle::destructiveText);
  ConfirmDialog* dialog = shown();
  EXPECT_EQ(dialog->size(), window->size());
  // The panel has to leave the margin free on both sides, hence twice its value taken from the
  // window's width of 360.
  EXPECT_LE(dialog->panel()->width(), 360 - 2 * ModalDialog::kWindowMargin);
  for (DialogButtonView* button : dialog->buttons()) EXPECT_TRUE(dialog->panel()->rect().contains(button->geometry()));
  // Taller than one line of title, one of text and the buttons: the text wrapped.
  EXPECT_GT(dialog->panel()->height(), 150);
}

}  // namespace
}  // namespace zv

namespace zv {
namespace {

// A flat button on the right stands a little into the padding, as its label sits inside its hover
// box; a filled pill is drawn to its edges and keeps the whole padding.
TEST_F(ConfirmDialogTest, AFilledButtonOnTheRightKeepsThePanelsPadding) {
  for (const DialogButtonStyle style : {DialogButtonStyle::text, DialogButtonStyle::filled}) {
    // The style is converted to a number because a scoped enum can't be written to the trace
    // directly.
    SCOPED_TRACE(static_cast<int>(style));
    auto answer =
        ConfirmDialog::confirm(window.get(), QStringLiteral("Create New Deck?"),
                               QStringLiteral("Start a new empty deck?"), QStringLiteral("Create New"), style);
    ConfirmDialog* dialog = shown();
    ASSERT_NE(dialog, nullptr);
    // QRect::right() is the last column inside the rectangle, one less than left plus width, so
    // the extra 1 is taken off. With a panel 400 wide and a right() of 375, the free room is 400 -
    // 375 - 1 = 24.
    const int room = dialog->panel()->width() - dialog->buttons().back()->geometry().right() - 1;
    if (style == DialogButtonStyle::filled) {
      EXPECT_EQ(room, ConfirmDialog::kPadding);
    } else {
      EXPECT_LT(room, ConfirmDialog::kPadding);
    }
    // Closes this round's dialog and deletes it, so that the next style is measured on a dialog of
    // its own.
    dialog->dismiss();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

}  // namespace
}  // namespace zv
