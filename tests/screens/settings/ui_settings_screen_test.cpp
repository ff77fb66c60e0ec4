/*
 * Drives the layout editor through real mouse and key events on virtual time and checks what
 * reaches the settings, the preferences, the message bar and the management tool. The fixture's
 * settings, scheduler and recording preferences are shared by the screen and the test, so a slider
 * drag can be checked in the settings at once while a write is counted only once it has been made.
 * A test opens the screen, changes something, then closes it, because closing is itself a point
 * where unsaved changes are written. The last test needs no screen and computes the preview from
 * the settings alone.
 */
#include "screens/settings/ui_settings_screen.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPaintEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/log/log_capture.h"
#include "core/platform/preferences.h"
#include "navigation/screen_context.h"
#include "screens/settings/settings_views.h"
#include "services/localization.h"
#include "support/management_recorder.h"
#include "support/recording_preferences.h"
#include "support/screen_fixture.h"
#include "widgets/fullscreen_handler.h"
#include "widgets/snack_bar.h"

namespace zv {
namespace {

// The layout editor alone, on settings of its own at the balanced preset, with a window switch
// for the full-screen key and the management tool listening.
class UISettingsScreenTest : public test::ScreenFixture {
 protected:
  // The recording preferences go in before the settings are touched, so that whatever the settings
  // read or write goes to this test's own store. The window switch finishes at once and changes no
  // real window. reset() comes last and gives each test the balanced preset to start from.
  UISettingsScreenTest() {
    Preferences::setInstance(preferences);
    settings.setScheduler(&scheduler);
    settings.setWindowSwitch([](bool) -> Task<void> { co_return; });
    settings.reset();
  }
  // The handler holds a raw pointer to the screen and is declared before it, so the members' own
  // destruction order would take the screen first. Resetting both by hand reverses that, and the
  // process-wide preferences are taken away only after both are gone.
  ~UISettingsScreenTest() override {
    handler.reset();
    screen.reset();
    Preferences::setInstance(nullptr);
  }

  void open() {
    scheduler.advanceBy(1);  // the management tool connects
    screen = std::make_unique<UISettingsScreen>(context);
    screen->resize(1280, 720);
    screen->show();
  }
  // Destroying the screen is what closes it here. The microtasks then run so that a save begun by
  // the closing has its turn before a test counts the writes.
  void close() {
    screen.reset();
    scheduler.runMicrotasks();
  }
  void tap(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center()); }
  // Needs an open screen, since the handler is built on it. The key follows a paint and a run of
  // microtasks, and the clock then moves on by the settle time, so the switch and its own save are
  // over when this returns.
  void pressF11() {
    handler = std::make_unique<FullscreenHandler>(screen.get(), settings, scheduler);
    QPaintEvent paint(screen->rect());
    QApplication::sendEvent(screen.get(), &paint);
    scheduler.runMicrotasks();
    QKeyEvent key(QEvent::KeyPress, Qt::Key_F11, Qt::NoModifier);
    QApplication::sendEvent(screen.get(), &key);
    scheduler.advanceBy(UISettings::kFullscreenSettleMs);
  }
  // How many times the layout was written: the writes of its first key.
  int layoutSaves() const { return preferences->writes("ui_info_panel_percent"); }
  // The preset's enum value is the index, so the chips must stand in the order of UIPreset. The
  // screen must be open.
  settings_views::ChoiceChip* chip(UIPreset preset) const {
    return screen->presetChips()[static_cast<std::size_t>(preset)];
  }

  std::shared_ptr<test::RecordingPreferences> preferences = std::make_shared<test::RecordingPreferences>();
  // Must stay above the context, whose initializer uses it; members are initialized in the order
  // they are declared.
  Localization texts;
  ScreenContext context{scheduler, frames, settings, texts, fixedRandom(4)};
  test::ManagementRecorder tool{scheduler};
  std::unique_ptr<FullscreenHandler> handler;
  std::unique_ptr<UISettingsScreen> screen;
};

// --- When the layout is written ----------------------------------------------------------------

TEST_F(UISettingsScreenTest, OpeningAndClosingWithoutAChangeWritesNothing) {
  open();
  scheduler.advanceBy(50);
  EXPECT_EQ(tool.messages(), (std::vector<std::string>{"UI Settings screen opened"}));
  close();
  EXPECT_EQ(layoutSaves(), 0);
}

// A full-screen switch saves by itself; it also counts as a change, so the closing screen writes
// the layout once more.
TEST_F(UISettingsScreenTest, AFullscreenKeyWhileOpenMakesTheClosingScreenSaveOnce) {
  open();
  pressF11();
  EXPECT_TRUE(screen->hasChanges());
  // The key's own save is forgotten here, so the counts below belong to the closing alone.
  preferences->forgetWrites();
  close();
  EXPECT_EQ(layoutSaves(), 1);
  EXPECT_EQ(preferences->writes("ui_fullscreen"), 1);
  EXPECT_EQ(preferences->getBool("ui_fullscreen"), true);
}

TEST_F(UISettingsScreenTest, SaveSettingsThenClosingWithoutAnotherChangeSavesOnce) {
  open();
  screen->infoPanelRow().slider->dragTo(20);
  tap(screen->saveButton());
  scheduler.runMicrotasks();
  EXPECT_FALSE(screen->hasChanges());
  EXPECT_TRUE(screen->snackBar()->isShowing());
  EXPECT_EQ(screen->snackBar()->text(), QStringLiteral("Settings saved"));
  close();
  // The count spans the drag, the button and the closing. One write in all means that dragging
  // writes nothing by itself and that closing with nothing unsaved adds nothing.
  EXPECT_EQ(layoutSaves(), 1);
  EXPECT_NEAR(*preferences->getDouble("ui_info_panel_percent"), 20, 1e-9);
}

// "Settings saved" is said only when the keys were written. A failed save keeps the changes
// unsaved, so closing the screen tries again.
TEST_F(UISettingsScreenTest, AFailedSaveSaysSoAndTheClosingScreenTriesAgain) {
  open();
  screen->gameAreaRow().slider->dragTo(70);
  // Refused only after the drag, so the failure falls on the button's save.
  preferences->refuseWrites = true;
  log::ScopedCapture logs;
  tap(screen->saveButton());
  scheduler.runMicrotasks();
  EXPECT_EQ(screen->snackBar()->text(), QStringLiteral("Failed to save settings"));
  EXPECT_TRUE(screen->hasChanges());
  EXPECT_TRUE(logs.contains("[UISettings] Failed to save: settings file is read-only"));
  // Writes are allowed again before the screen closes. The refused save does not enter the count,
  // so the single write below is the one made by closing.
  preferences->refuseWrites = false;
  close();
  EXPECT_EQ(layoutSaves(), 1);
  EXPECT_NEAR(*preferences->getDouble("ui_game_area_percent"), 70, 1e-9);
}

TEST_F(UISettingsScreenTest, MessagesShowForTwoSeconds) {
  open();
  tap(screen->resetButton());
  EXPECT_EQ(screen->snackBar()->text(), QStringLiteral("Reset to default layout"));
  // Both sides of the limit are checked: one millisecond before it the message still shows, and at
  // the limit it is gone.
  scheduler.advanceBy(UISettingsScreen::kMessageMs - 1);
  EXPECT_TRUE(screen->snackBar()->isShowing());
  scheduler.advanceBy(1);
  EXPECT_FALSE(screen->snackBar()->isShowing());
}

TEST_F(UISettingsScreenTest, ResetToDefaultReturnsToBalancedAndCountsAsAChange) {
  open();
  // Another preset is chosen first so that the reset has something to undo. The layout ends on the
  // preset it opened with and still counts as changed, so a change is not judged by comparing the
  // end with the beginning.
  tap(chip(UIPreset::competitive));
  tap(screen->resetButton());
  EXPECT_EQ(settings.preset(), UIPreset::balanced);
  EXPECT_TRUE(chip(UIPreset::balanced)->isSelected());
  EXPECT_TRUE(screen->hasChanges());
  close();
  EXPECT_EQ(layoutSaves(), 1);
}

// --- Presets and sliders -----------------------------------------------------------------------

TEST_F(UISettingsScreenTest, BoardFocusSelectsItsChipDescribesItselfAndLocksTheBoard) {
  open();
  // The board starts locked, so it is unlocked first; otherwise the lock switch and the hidden
  // rows below would pass without the preset doing anything.
  settings.setLockAspectRatio(false);
  // isVisibleTo() asks whether the row would show with the screen, so the answer does not depend
  // on the window really being on display.
  EXPECT_TRUE(screen->boardWidthRow().row->isVisibleTo(screen.get()));
  tap(chip(UIPreset::boardFocus));
  EXPECT_EQ(settings.preset(), UIPreset::boardFocus);
  EXPECT_TRUE(chip(UIPreset::boardFocus)->isSelected());
  EXPECT_FALSE(chip(UIPreset::balanced)->isSelected());
  EXPECT_TRUE(screen->presetDescriptionLabel()->isVisibleTo(screen.get()));
  EXPECT_EQ(screen->presetDescriptionLabel()->text(), QStringLiteral("Maximized board for better visibility"));
  EXPECT_TRUE(screen->lockSwitch()->isOn());
  EXPECT_EQ(screen->lockTile()->subtitle(), QStringLiteral("Board maintains square shape"));
  EXPECT_FALSE(screen->boardWidthRow().row->isVisibleTo(screen.get()));
  EXPECT_FALSE(screen->boardHeightRow().row->isVisibleTo(screen.get()));
  EXPECT_EQ(screen->gameBoardRow().chipText(), QStringLiteral("70.0%"));
}

TEST_F(UISettingsScreenTest, MovingTheInfoPanelTurnsTheLayoutCustomAndKeepsTheRowNearEightyFive) {
  open();
  screen->infoPanelRow().slider->dragTo(20);
  EXPECT_EQ(settings.preset(), UIPreset::custom);
  EXPECT_TRUE(chip(UIPreset::custom)->isSelected());
  EXPECT_FALSE(screen->presetDescriptionLabel()->isVisibleTo(screen.get()));
  EXPECT_DOUBLE_EQ(settings.infoPanelPercent(), 20);
  // The balanced row is 17.5 + 50 + 17.5 = 85. With the info panel at 20, 65 is left for the other
  // two. Split in their old ratio of 50 to 17.5, the board gets 65 * 50 / 67.5 = 48.148, which its
  // chip shows as 48.1%. The tolerance of 1 leaves room for the limits checked next.
  EXPECT_NEAR(settings.infoPanelPercent() + settings.boardPercent() + settings.playerPanelPercent(), 85, 1);
  EXPECT_GE(settings.boardPercent(), UISettings::kMinBoardPercent);
  EXPECT_LE(settings.playerPanelPercent(), UISettings::kMaxSidePanelPercent);
  EXPECT_EQ(screen->gameBoardRow().chipText(), QStringLiteral("48.1%"));
}

// The custom chip only reports that the sliders have left the presets. A tap on it must change
// neither the preset nor the unsaved state, or closing would write a layout nobody altered.
TEST_F(UISettingsScreenTest, TheCustomChipIsNeverAChoiceOfItsOwn) {
  open();
  tap(chip(UIPreset::custom));
  EXPECT_EQ(settings.preset(), UIPreset::balanced);
  EXPECT_FALSE(screen->hasChanges());
}

TEST_F(UISettingsScreenTest, BalancedChipsShowPixelsWholeAndPercentsToOneDecimal) {
  open();
  EXPECT_EQ(screen->actionPanelRow().chipText(), QStringLiteral("200px"));
  EXPECT_EQ(screen->infoPanelRow().chipText(), QStringLiteral("17.5%"));
  EXPECT_EQ(screen->gameBoardRow().chipText(), QStringLiteral("50.0%"));
  EXPECT_EQ(screen->handAreaRow().chipText(), QStringLiteral("16.0%"));
  EXPECT_EQ(screen->presetDescriptionLabel()->text(), QStringLiteral("Default balanced layout"));
}

// One slider and what it must offer. The row is a pointer to the screen's accessor, because the
// cases are built before a screen exists. The limits are in the row's own unit: pixels for the
// action panel, percent for the others.
struct LayoutSliderRangeCase {
  const char* name;
  const UISettingsScreen::SliderRow& (UISettingsScreen::*row)() const;
  double minimum;
  double maximum;
  QRgb color;
  int thickness;
  friend void PrintTo(const LayoutSliderRangeCase& c, std::ostream* out) { *out << c.name; }
};

class UISettingsSliderRanges : public UISettingsScreenTest,
                               public ::testing::WithParamInterface<LayoutSliderRangeCase> {};

TEST_P(UISettingsSliderRanges, EachSliderIsContinuousInItsRangeAndColour) {
  open();
  const LayoutSliderRangeCase& c = GetParam();
  // The accessor is called on the screen this test opened. The board's width and height rows can
  // be read this way even while the lock hides them.
  const auto* slider = (screen.get()->*c.row)().slider;
  EXPECT_EQ(slider->divisions(), 0);
  EXPECT_DOUBLE_EQ(slider->minimum(), c.minimum);
  EXPECT_DOUBLE_EQ(slider->maximum(), c.maximum);
  EXPECT_EQ(slider->color(), QColor::fromRgba(c.color));
  EXPECT_EQ(slider->trackThickness(), c.thickness);
}

// The game area and hand ranges mirror each other: 100 - 85 = 15 and 100 - 60 = 40, so each
// position of one slider has a valid partner on the other. The names become part of the test names
// and so must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Rows, UISettingsSliderRanges,
    ::testing::Values(
        LayoutSliderRangeCase{"info", &UISettingsScreen::infoPanelRow, 8, 25, layout_colors::kInfoPanel, 4},
        LayoutSliderRangeCase{"board", &UISettingsScreen::gameBoardRow, 40, 80, layout_colors::kGameBoard, 6},
        LayoutSliderRangeCase{"player", &UISettingsScreen::playerPanelRow, 8, 25, layout_colors::kPlayerPanel, 4},
        LayoutSliderRangeCase{"action", &UISettingsScreen::actionPanelRow, 120, 300, layout_colors::kActionPanel, 4},
        LayoutSliderRangeCase{"gameArea", &UISettingsScreen::gameAreaRow, 60, 85, layout_colors::kGameArea, 4},
        LayoutSliderRangeCase{"hand", &UISettingsScreen::handAreaRow, 15, 40, layout_colors::kHandArea, 4},
        LayoutSliderRangeCase{"width", &UISettingsScreen::boardWidthRow, 40, 80, layout_colors::kBoardWidth, 4},
        LayoutSliderRangeCase{"height", &UISettingsScreen::boardHeightRow, 40, 80, layout_colors::kBoardHeight, 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UISettingsScreenTest, TheHandSliderMovesTheGameAreaWithIt) {
  open();
  // The two shares add up to 100, so a hand of 30 leaves 70 for the game area.
  screen->handAreaRow().slider->dragTo(30);
  EXPECT_EQ(screen->gameAreaRow().chipText(), QStringLiteral("70.0%"));
  EXPECT_DOUBLE_EQ(screen->gameAreaRow().slider->value(), 70);
}

// While the board is unlocked the "Game Board" slider still shows and writes the share the match
// screen's row gives the board; the width slider writes both.
TEST_F(UISettingsScreenTest, UnlockedTheGameBoardSliderShowsTheBoardShareOfTheRow) {
  open();
  tap(screen->lockSwitch());
  EXPECT_FALSE(settings.lockAspectRatio());
  EXPECT_EQ(screen->lockTile()->subtitle(), QStringLiteral("Width and height can differ"));
  // The height is not part of the row's width, so the board's share stays at 50 until the width
  // slider moves.
  screen->boardHeightRow().slider->dragTo(70);
  EXPECT_DOUBLE_EQ(settings.boardHeightPercent(), 70);
  EXPECT_DOUBLE_EQ(screen->gameBoardRow().slider->value(), 50);
  screen->boardWidthRow().slider->dragTo(60);
  EXPECT_DOUBLE_EQ(screen->gameBoardRow().slider->value(), settings.boardPercent());
  const LayoutPreview preview = LayoutPreview::of(settings, {400, 300});
  EXPECT_EQ(preview.board.weight, settings.boardFlex());
}

// --- The preview -------------------------------------------------------------------------------

TEST_F(UISettingsScreenTest, ThePreviewSharesTheRowByTheMatchScreensFlexFactors) {
  // Each weight is ten times the percentage, so 17.5 becomes the whole number 175. At this size
  // the actions take a fifth of their pixels, 200 / 5 = 40. The row is 84% of 300 less the gap of
  // 2, which is 250. The labels round to whole percents, so 17.5 reads 18%.
  const LayoutPreview preview = LayoutPreview::of(settings, {400, 300});
  EXPECT_EQ(preview.info.weight, 175);
  EXPECT_EQ(preview.board.weight, 500);
  EXPECT_EQ(preview.players.weight, 175);
  EXPECT_DOUBLE_EQ(preview.actionsWidth, 40);
  EXPECT_DOUBLE_EQ(preview.rowHeight, 300 * 0.84 - 2);
  EXPECT_EQ(preview.hand.label, QStringLiteral("Hand - 16%"));
  EXPECT_EQ(preview.info.label, QStringLiteral("Info\n18%"));
  EXPECT_EQ(preview.board.label, QStringLiteral("Board\n50%"));
  EXPECT_EQ(preview.actions.label, QStringLiteral("Actions\n200px"));
  // The three panels fill the column beside the actions, 2 apart, in their shares.
  const double column = 400 - LayoutPreview::kGap - 40;
  EXPECT_NEAR(preview.players.rect.right(), column, 1e-9);
  EXPECT_NEAR(preview.board.rect.width() / preview.info.rect.width(), 500.0 / 175.0, 1e-9);
  EXPECT_NEAR(preview.hand.rect.top(), preview.rowHeight + LayoutPreview::kGap, 1e-9);
  EXPECT_NEAR(preview.actions.rect.left(), column + LayoutPreview::kGap, 1e-9);

  // The same fifth again: 300 / 5 = 60.
  settings.setActionPanelWidth(300);
  EXPECT_DOUBLE_EQ(LayoutPreview::of(settings, {400, 300}).actionsWidth, 60);
}

}  // namespace
}  // namespace zv
