/*
 * Drives the text prompt and the bottom sheet with synthetic clicks and key presses and checks the
 * answer each hands back. A case calls ask(), which returns a pending answer, finds the dialog
 * that appeared under the window, acts on it and then reads the answer. Completion is checked
 * before value(), and no scheduler is run in between, so the answer has to be there as soon as the
 * input event returns.
 */
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/screen_fixture.h"
#include "widgets/dialogs/bottom_sheet.h"
#include "widgets/dialogs/text_prompt_dialog.h"

namespace zv {
namespace {

// A window of its own for each case; the prompt and the sheet lie over it.
class NamePromptAndSheetTest : public test::ScreenFixture {
 public:
  void SetUp() override {
    window = std::make_unique<QWidget>();
    // With 720 rows the last one is 719, since QRect::bottom() is top + height - 1; the sheet's
    // bottom edge is compared with that.
    window->resize(1280, 720);
    window->show();
  }

  // Searches the window's descendants at any depth and skips hidden ones, so a dialog that was
  // closed but not yet deleted counts as gone. The result is null when none is visible.
  template <typename Dialog>
  Dialog* shownDialog() const {
    for (Dialog* dialog : window->findChildren<Dialog*>())
      if (dialog->isVisible()) return dialog;
    return nullptr;
  }
  static void tapOn(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
  }

  std::unique_ptr<QWidget> window;
};

// Blanks answer an empty name, which the asking screen takes as no name.
TEST_F(NamePromptAndSheetTest, NamePromptAnswersTheTrimmedText) {
  struct Case {
    const char* typed;
    bool viaEnter;
    std::optional<QString> expected;
  };
  // The first case loses two leading blanks and one trailing. The last two expect an optional that
  // holds an empty string, which differs from the nullopt of a cancelled prompt.
  const Case cases[] = {{"  Save 2 ", false, QStringLiteral("Save 2")},
                        {"Chapter two", true, QStringLiteral("Chapter two")},
                        {"   ", false, QString()},
                        {"", true, QString()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    auto answer = TextPromptDialog::ask(window.get(), TextPromptSpec{.title = QStringLiteral("New save"),
                                                                     .initialText = QStringLiteral("Save 1"),
                                                                     .fieldLabel = QStringLiteral("Name")});
    TextPromptDialog* prompt = shownDialog<TextPromptDialog>();
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->field()->text(), QStringLiteral("Save 1"));
    EXPECT_EQ(prompt->fieldLabelText(), QStringLiteral("Name"));
    // Replaces the initial text instead of typing after it, so "Save 1" does not end up in the
    // answer.
    prompt->field()->setText(QString::fromUtf8(c.typed));
    if (c.viaEnter) {
      QTest::keyClick(prompt->field(), Qt::Key_Return);
    } else {
      tapOn(prompt->confirmButton());
    }
    ASSERT_TRUE(answer.isCompleted());
    EXPECT_EQ(answer.value(), c.expected);
    EXPECT_EQ(shownDialog<TextPromptDialog>(), nullptr);
  }
}

TEST_F(NamePromptAndSheetTest, CancelAndEscapeAnswerNone) {
  auto cancelled = TextPromptDialog::ask(
      window.get(), TextPromptSpec{.title = QStringLiteral("Rename save"), .initialText = QStringLiteral("Old")});
  tapOn(shownDialog<TextPromptDialog>()->cancelButton());
  ASSERT_TRUE(cancelled.isCompleted());
  EXPECT_EQ(cancelled.value(), std::nullopt);

  auto escaped = TextPromptDialog::ask(
      window.get(), TextPromptSpec{.title = QStringLiteral("Rename save"), .initialText = QStringLiteral("Old")});
  QTest::keyClick(shownDialog<TextPromptDialog>(), Qt::Key_Escape);
  ASSERT_TRUE(escaped.isCompleted());
  EXPECT_EQ(escaped.value(), std::nullopt);
}

TEST_F(NamePromptAndSheetTest, SheetAnswersTheTappedEntryAndNoneWhenDismissed) {
  const auto ask = [this] {
    return BottomSheet::ask<std::string>(
        window.get(), QStringLiteral("Awakening"), QStringLiteral("The first episode."),
        {{{"play_arrow", QStringLiteral("Play Episode"), QStringLiteral("Replay from the beginning")}, "play"},
         {{"skip_next", QStringLiteral("Skip to Battle")}, "skip"}});
  };
  auto picked = ask();
  BottomSheet* sheet = shownDialog<BottomSheet>();
  ASSERT_NE(sheet, nullptr);
  // Stops here on a wrong count, because entries()[1] is read below.
  ASSERT_EQ(sheet->entries().size(), 2u);
  // It rises from the window's bottom edge and stays inside its width.
  EXPECT_GE(sheet->panel()->geometry().bottom(), window->height() - 1);
  EXPECT_LE(sheet->panel()->width(), BottomSheet::kMaxWidth);
  tapOn(sheet->entries()[1]);
  ASSERT_TRUE(picked.isCompleted());
  EXPECT_EQ(picked.value(), std::optional<std::string>("skip"));

  auto dismissed = ask();
  // Near the top left corner of the sheet, away from the panel at the bottom, so the click hits no
  // entry.
  QTest::mouseClick(shownDialog<BottomSheet>(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
  ASSERT_TRUE(dismissed.isCompleted());
  EXPECT_EQ(dismissed.value(), std::nullopt);
}

}  // namespace
}  // namespace zv
