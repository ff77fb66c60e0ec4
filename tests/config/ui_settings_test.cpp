/*
 * Checks the stored interface layout, cursor and full-screen settings held by the UISettings
 * singleton. The fixture backs them with in-memory preferences and runs their coroutines on a
 * virtual scheduler, so pauses pass without real waiting. Values go from preferences through load
 * into the object, change through setters that clamp and rebalance them, and return through save.
 * Layout setters leave saving to the caller, while a full-screen switch writes its flag at once. A
 * listener counts notifications, which shows when a change was ignored.
 */
#include "config/ui_settings.h"

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/async/virtual_scheduler.h"
#include "core/async/wait.h"
#include "core/log/log_capture.h"
#include "core/platform/preferences.h"
#include "support/failing_preferences.h"
#include "support/param_names.h"

namespace zv {
namespace {

class UISettingsTest : public ::testing::Test {
 protected:
  // The store is installed and the singleton renewed before the listener is added, so that the
  // counter is attached to the very instance the test will use.
  void SetUp() override {
    prefs = std::make_shared<MemoryPreferences>();
    Preferences::setInstance(prefs);
    UISettings::resetInstance();
    subscription = settings().addListener([this] { ++notified; });
  }
  // The subscription is cancelled while the instance it was made on still exists; only then is
  // that instance dropped.
  void TearDown() override {
    subscription.cancel();
    UISettings::resetInstance();
    Preferences::setInstance(nullptr);
  }
  // Looked up on each call and not kept in a member, because resetInstance replaces the object in
  // the middle of some tests.
  UISettings& settings() { return UISettings::instance(); }
  void load() { runToCompletion(scheduler, settings().load()); }

  std::shared_ptr<MemoryPreferences> prefs;
  VirtualScheduler scheduler;
  Subscription subscription;
  // A completed load notifies once, so tests that count later changes set this back to zero after
  // loading.
  int notified = 0;
};

TEST_F(UISettingsTest, LoadFromEmptyPreferencesGivesTheDefaults) {
  EXPECT_DOUBLE_EQ(settings().boardWidthPercent(), 62);  // construction value, before load
  load();
  const auto& s = settings();
  // The three shares of the width add up to 85 (17.5 + 50 + 17.5), the total the panel setters aim
  // for. Game and hand area split the full height, 84 + 16 = 100.
  EXPECT_DOUBLE_EQ(s.infoPanelPercent(), 17.5);
  EXPECT_DOUBLE_EQ(s.boardPercent(), 50);
  EXPECT_DOUBLE_EQ(s.playerPanelPercent(), 17.5);
  EXPECT_DOUBLE_EQ(s.actionPanelWidth(), 200);
  EXPECT_DOUBLE_EQ(s.gameAreaPercent(), 84);
  EXPECT_DOUBLE_EQ(s.handAreaPercent(), 16);
  EXPECT_TRUE(s.lockAspectRatio());
  EXPECT_DOUBLE_EQ(s.boardWidthPercent(), 50);
  EXPECT_DOUBLE_EQ(s.boardHeightPercent(), 50);
  EXPECT_EQ(s.preset(), UIPreset::balanced);
  EXPECT_FALSE(s.fullscreen());
  EXPECT_FALSE(s.streamCursorEnabled());
  EXPECT_EQ(s.cursorStyle(), CursorStyle::arrow);
  // One notification covers the whole load, not one for each value.
  EXPECT_EQ(notified, 1);
}

struct IndexCase {
  std::int64_t presetIndex;
  UIPreset preset;
  std::int64_t cursorIndex;
  CursorStyle cursor;
  friend void PrintTo(const IndexCase& c, std::ostream* out) {
    *out << "preset " << c.presetIndex << " cursor " << c.cursorIndex;
  }
};

class UISettingsIndexClamp : public UISettingsTest, public ::testing::WithParamInterface<IndexCase> {};

TEST_P(UISettingsIndexClamp, StoredIndexesAreClampedToTheirEnums) {
  // Enums are stored as their numeric positions, so reordering the enumerators would change the
  // meaning of preferences already saved.
  prefs->setInt("ui_preset", GetParam().presetIndex);
  prefs->setInt("ui_cursor_style", GetParam().cursorIndex);
  load();
  EXPECT_EQ(settings().preset(), GetParam().preset);
  EXPECT_EQ(settings().cursorStyle(), GetParam().cursor);
}

// Too large an index gives the last value and a negative one the first: preset 9 becomes custom
// and cursor -1 becomes arrow. Indexes in range pass through, as 2 does for cardFocus.
INSTANTIATE_TEST_SUITE_P(Table, UISettingsIndexClamp,
                         ::testing::Values(IndexCase{9, UIPreset::custom, 7, CursorStyle::diamond},
                                           IndexCase{-3, UIPreset::balanced, -1, CursorStyle::arrow},
                                           IndexCase{2, UIPreset::cardFocus, 1, CursorStyle::crosshair}),
                         zv::test::printedName);

struct StoredValueCase {
  const char* name;
  const char* key;
  double stored;
  // A pointer to the getter that belongs to the key, so one test body can serve settings with
  // different getters.
  double (UISettings::*read)() const;
  double loaded;
  friend void PrintTo(const StoredValueCase& c, std::ostream* out) { *out << c.name; }
};

class UISettingsStoredValue : public UISettingsTest, public ::testing::WithParamInterface<StoredValueCase> {};

// An edited or damaged preference file cannot make a layout the setters would refuse.
TEST_P(UISettingsStoredValue, IsHeldToItsSettingsRange) {
  prefs->setDouble(GetParam().key, GetParam().stored);
  load();
  EXPECT_DOUBLE_EQ((settings().*GetParam().read)(), GetParam().loaded);
  // NaN does not compare equal even to itself, so the not-a-number case needs the separate isnan
  // test below.
  const double kept = *prefs->getDouble(GetParam().key);
  EXPECT_TRUE(kept == GetParam().stored || (std::isnan(kept) && std::isnan(GetParam().stored)))
      << "the store is left alone";
}

constexpr double kInfinity = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Table, UISettingsStoredValue,
    ::testing::Values(
        StoredValueCase{"InfoPanelInRange", "ui_info_panel_percent", 20, &UISettings::infoPanelPercent, 20},
        StoredValueCase{"InfoPanelHuge", "ui_info_panel_percent", 1e10, &UISettings::infoPanelPercent, 25},
        StoredValueCase{"InfoPanelNegative", "ui_info_panel_percent", -5, &UISettings::infoPanelPercent, 8},
        StoredValueCase{"BoardTooWide", "ui_board_percent", 95, &UISettings::boardPercent, 80},
        StoredValueCase{"PlayerPanelNotANumber", "ui_player_panel_percent", std::nan(""),
                        &UISettings::playerPanelPercent, 17.5},
        StoredValueCase{"ActionPanelHuge", "ui_action_panel_width", 1e9, &UISettings::actionPanelWidth, 300},
        StoredValueCase{"ActionPanelZero", "ui_action_panel_width", 0, &UISettings::actionPanelWidth, 120},
        StoredValueCase{"GameAreaAll", "ui_game_area_percent", 100, &UISettings::gameAreaPercent, 85},
        StoredValueCase{"HandAreaNone", "ui_hand_area_percent", 0, &UISettings::handAreaPercent, 15},
        StoredValueCase{"BoardWidthInfinite", "ui_board_width_percent", kInfinity, &UISettings::boardWidthPercent, 80},
        StoredValueCase{"BoardHeightMinusInfinite", "ui_board_height_percent", -kInfinity,
                        &UISettings::boardHeightPercent, 40}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UISettingsTest, AHugeStoredPanelGivesTheFlexOfItsLargestShare) {
  prefs->setDouble("ui_info_panel_percent", 1e10);
  load();
  // Flex is the percentage times ten as a whole number. The huge value is clamped to 25 first,
  // which gives 250 and keeps the conversion to an integer in range.
  EXPECT_EQ(settings().infoPanelFlex(), 250);
}

TEST_F(UISettingsTest, DemoModeTurnsTheStreamCursorOffWithoutTouchingTheStore) {
  prefs->setBool("ui_stream_cursor_enabled", true);
  prefs->setInt("ui_cursor_style", 2);
  // The query has to be in place before load, which consults it. Demo mode overrides just the
  // values in memory, so the user's own choice is still stored for a normal start.
  settings().setDemoModeQuery([] { return true; });
  load();
  EXPECT_FALSE(settings().streamCursorEnabled());
  EXPECT_EQ(settings().cursorStyle(), CursorStyle::arrow);
  EXPECT_EQ(prefs->getBool("ui_stream_cursor_enabled"), true);
  EXPECT_EQ(prefs->getInt("ui_cursor_style"), 2);
}

TEST_F(UISettingsTest, LoadOfAStoredFullScreenSwitchesTheWindow) {
  std::vector<bool> switches;
  settings().setWindowSwitch([&](bool on) -> Task<void> {
    switches.push_back(on);
    co_return;
  });
  prefs->setBool("ui_fullscreen", true);
  load();
  EXPECT_EQ(switches, std::vector<bool>{true});
  EXPECT_TRUE(settings().fullscreen());
}

TEST_F(UISettingsTest, SaveWritesEveryKeyAndLoadReadsThemBack) {
  load();
  settings().applyPreset(UIPreset::competitive);
  settings().setStreamCursorEnabled(true);
  settings().setCursorStyle(CursorStyle::dot);
  runToCompletion(scheduler, settings().save());
  // Dropping the instance forces the values below to come from the store and not from the object
  // that saved them.
  UISettings::resetInstance();
  load();
  const auto& s = settings();
  EXPECT_EQ(s.preset(), UIPreset::competitive);
  EXPECT_DOUBLE_EQ(s.infoPanelPercent(), 8);
  EXPECT_DOUBLE_EQ(s.boardPercent(), 72);
  EXPECT_DOUBLE_EQ(s.actionPanelWidth(), 140);
  EXPECT_DOUBLE_EQ(s.boardHeightPercent(), 72);
  EXPECT_DOUBLE_EQ(s.handAreaPercent(), 22);
  EXPECT_TRUE(s.streamCursorEnabled());
  EXPECT_EQ(s.cursorStyle(), CursorStyle::dot);
  // Pins the stored number of this preset, because existing preference files depend on it.
  EXPECT_EQ(prefs->getInt("ui_preset"), 4);
}

// The layout screen says "Settings saved" only on a true answer, and keeps its unsaved state on a
// false one, so the answer must follow what the store did.
TEST_F(UISettingsTest, SaveAnswersWhetherTheKeysWereWritten) {
  load();
  EXPECT_TRUE(runToCompletion(scheduler, settings().save()));
  EXPECT_TRUE(prefs->contains("ui_cursor_style"));

  // The store is swapped after a good save, so the same settings object meets both outcomes.
  Preferences::setInstance(std::make_shared<test::FailingPreferences>());
  log::ScopedCapture logs;
  // Starts as true so that the check for false can pass only if save really returned false.
  bool saved = true;
  EXPECT_NO_THROW(saved = runToCompletion(scheduler, settings().save()));
  EXPECT_FALSE(saved);
  EXPECT_TRUE(logs.contains("[UISettings] Failed to save: preferences store unavailable"));
}

TEST_F(UISettingsTest, InfoPanelChangeIsTakenFromBoardAndPlayerPanelsInProportion) {
  load();
  notified = 0;
  // The panel grows from 17.5 to 25, leaving 85 - 25 = 60 for the other two. They keep their ratio
  // of 50 to 17.5: the board gets 60 * 50 / 67.5 = 44.44 and the player panel 60 * 17.5 / 67.5 =
  // 15.56.
  settings().setInfoPanelPercent(25);
  const auto& s = settings();
  EXPECT_DOUBLE_EQ(s.infoPanelPercent(), 25);
  EXPECT_NEAR(s.boardPercent(), 44.4444, 1e-4);
  EXPECT_NEAR(s.playerPanelPercent(), 15.5556, 1e-4);
  EXPECT_NEAR(s.infoPanelPercent() + s.boardPercent() + s.playerPanelPercent(), 85, 1e-9);
  EXPECT_EQ(s.infoPanelFlex(), 250);
  // Flex values are rounded, not cut: 44.44 gives 444 and 15.56 gives 156.
  EXPECT_EQ(s.boardFlex(), 444);
  EXPECT_EQ(s.playerPanelFlex(), 156);
  EXPECT_EQ(s.preset(), UIPreset::custom);
  EXPECT_EQ(notified, 1);
}

TEST_F(UISettingsTest, WideBoardClampsThePanelsAndNormalisesOnce) {
  load();
  // A board of 80 leaves 5 for two panels, which are held at their minimum of 8. The row is then
  // 96 wide, so the board is scaled by 85 / 96 to about 70.83. The panels still read 8 afterwards,
  // so the row ends near 86.83; do not rely on an exact 85 once a limit is reached.
  settings().setBoardPercent(80);
  const auto& s = settings();
  EXPECT_DOUBLE_EQ(s.infoPanelPercent(), 8);
  EXPECT_DOUBLE_EQ(s.playerPanelPercent(), 8);
  EXPECT_NEAR(s.boardPercent(), 80 * 85.0 / 96.0, 1e-9);
  // With the aspect locked, width and height take the requested 80, not the scaled share.
  EXPECT_DOUBLE_EQ(s.boardWidthPercent(), 80);
  EXPECT_DOUBLE_EQ(s.boardHeightPercent(), 80);
}

TEST_F(UISettingsTest, PlayerPanelChangeIsTakenFromBoardAndInfoPanel) {
  load();
  settings().setPlayerPanelPercent(10);
  // The 7.5 given up by the player panel is spread over the board and the info panel in their old
  // ratio, so the board rises to about 55.56.
  EXPECT_DOUBLE_EQ(settings().playerPanelPercent(), 10);
  EXPECT_NEAR(settings().infoPanelPercent() + settings().boardPercent() + 10, 85, 1e-9);
  EXPECT_GT(settings().boardPercent(), 50);
}

TEST_F(UISettingsTest, HandAndGameAreaAlwaysShareTheHeight) {
  load();
  // The hand area is capped at 40, and the game area is set to the remainder, 60, so the two still
  // make 100.
  settings().setHandAreaPercent(50);
  EXPECT_DOUBLE_EQ(settings().handAreaPercent(), 40);
  EXPECT_DOUBLE_EQ(settings().gameAreaPercent(), 60);
  settings().setGameAreaPercent(84);
  notified = 0;
  // A step of 0.05 is too small to count: value and listeners stay untouched. The step of 0.5
  // below is accepted and moves the hand area to 15.5.
  settings().setGameAreaPercent(84.05);
  EXPECT_DOUBLE_EQ(settings().gameAreaPercent(), 84);
  EXPECT_EQ(notified, 0);
  settings().setGameAreaPercent(84.5);
  EXPECT_DOUBLE_EQ(settings().gameAreaPercent(), 84.5);
  EXPECT_DOUBLE_EQ(settings().handAreaPercent(), 15.5);
}

TEST_F(UISettingsTest, BoardSizeSettersAreRefusedWhileTheAspectIsLocked) {
  load();
  notified = 0;
  // The lock is on by default after load. A refused call must not even mark the preset as custom,
  // because nothing was changed.
  settings().setBoardWidthPercent(70);
  settings().setBoardHeightPercent(70);
  EXPECT_DOUBLE_EQ(settings().boardWidthPercent(), 50);
  EXPECT_DOUBLE_EQ(settings().boardHeightPercent(), 50);
  EXPECT_DOUBLE_EQ(settings().boardPercent(), 50);
  EXPECT_EQ(settings().preset(), UIPreset::balanced);
  EXPECT_EQ(notified, 0);
}

TEST_F(UISettingsTest, UnlockedBoardWidthMovesTheBoardShareAndRelockingFollowsIt) {
  load();
  settings().setLockAspectRatio(false);
  settings().setBoardWidthPercent(60);
  // The height moves alone and leaves the board share as the width setter left it.
  settings().setBoardHeightPercent(45);
  EXPECT_DOUBLE_EQ(settings().boardWidthPercent(), 60);
  EXPECT_DOUBLE_EQ(settings().boardHeightPercent(), 45);
  // 17.5 + 60 + 17.5 = 95 is pulled back towards 85.
  EXPECT_NEAR(settings().boardPercent(), 60 * 85.0 / 95.0, 1e-9);
  // Locking again copies the board share, about 53.68, into both width and height; the earlier 60
  // and 45 are given up.
  settings().setLockAspectRatio(true);
  EXPECT_DOUBLE_EQ(settings().boardWidthPercent(), settings().boardPercent());
  EXPECT_DOUBLE_EQ(settings().boardHeightPercent(), settings().boardPercent());
}

TEST_F(UISettingsTest, ActionPanelWidthIsClampedAndIgnoresSubPixelChanges) {
  load();
  settings().setActionPanelWidth(500);
  EXPECT_DOUBLE_EQ(settings().actionPanelWidth(), 300);
  notified = 0;
  // The width is at its upper limit of 300, and a change of half a pixel is ignored without a
  // notification.
  settings().setActionPanelWidth(299.5);
  EXPECT_EQ(notified, 0);
  settings().setActionPanelWidth(10);
  EXPECT_DOUBLE_EQ(settings().actionPanelWidth(), 120);
}

TEST_F(UISettingsTest, PresetsSetTheWholeLayoutAndCustomChangesNothing) {
  load();
  settings().applyPreset(UIPreset::boardFocus);
  EXPECT_DOUBLE_EQ(settings().boardPercent(), 70);
  EXPECT_DOUBLE_EQ(settings().boardWidthPercent(), 70);
  EXPECT_DOUBLE_EQ(settings().actionPanelWidth(), 160);
  EXPECT_EQ(settings().preset(), UIPreset::boardFocus);
  notified = 0;
  // Custom is just the mark for a layout changed by hand and carries no values, so applying it
  // keeps the present layout, its preset name and the silence of the listeners.
  settings().applyPreset(UIPreset::custom);
  EXPECT_EQ(settings().preset(), UIPreset::boardFocus);
  EXPECT_DOUBLE_EQ(settings().boardPercent(), 70);
  EXPECT_EQ(notified, 0);
  settings().reset();
  EXPECT_EQ(settings().preset(), UIPreset::balanced);
  EXPECT_DOUBLE_EQ(settings().boardPercent(), 50);
}

TEST_F(UISettingsTest, LayoutSettersDoNotSave) {
  load();
  settings().setInfoPanelPercent(20);
  // Sliders can thus be dragged without writing to the store; the caller has to run save to keep
  // the result.
  EXPECT_FALSE(prefs->contains("ui_info_panel_percent"));
}

class UISettingsFullscreen : public UISettingsTest {
 protected:
  void SetUp() override {
    // The base set-up comes first because it renews the singleton; hooks installed before it would
    // be on the discarded instance.
    UISettingsTest::SetUp();
    settings().setScheduler(&scheduler);
    settings().setWindowSwitch([this](bool on) -> Task<void> {
      // The request is recorded before the delay and the possible failure, so the list counts
      // attempts and not successes.
      switches.push_back(on);
      if (switchDelayMs > 0) co_await scheduler.delay(switchDelayMs);
      if (failSwitch) throw std::runtime_error("window refused");
    });
  }
  std::vector<bool> switches;
  bool failSwitch = false;
  std::int64_t switchDelayMs = 0;
};

TEST_F(UISettingsFullscreen, SwitchSavesAtOnceAndNotifiesAfterTheSettlePause) {
  TaskScope scope;
  scope.spawn(settings().setFullscreen(true));
  // Runs the task up to its first timed wait without moving the clock. By then the window has
  // switched and the flag is set and stored.
  scheduler.runMicrotasks();
  EXPECT_EQ(switches, std::vector<bool>{true});
  EXPECT_TRUE(settings().fullscreen());
  EXPECT_EQ(prefs->getBool("ui_fullscreen"), true);
  // The pause lasts 200 ms: nothing is reported at 199, and one more millisecond brings the
  // notification, so listeners react once the window has settled.
  scheduler.advanceBy(199);
  EXPECT_EQ(notified, 0);
  scheduler.advanceBy(1);
  EXPECT_EQ(notified, 1);
}

TEST_F(UISettingsFullscreen, SwitchToTheCurrentStateDoesNothing) {
  // The flag starts out false, so this asks for the state already in force and must neither call
  // the window nor write the store.
  runToCompletion(scheduler, settings().setFullscreen(false));
  EXPECT_TRUE(switches.empty());
  EXPECT_FALSE(prefs->contains("ui_fullscreen"));
  EXPECT_EQ(notified, 0);
}

TEST_F(UISettingsFullscreen, FailedWindowSwitchIsLoggedAndKeepsTheFlag) {
  failSwitch = true;
  log::ScopedCapture capture;
  // The exception ends inside the toggle, so the task completes normally. As the flag follows the
  // switch, a failure leaves flag, store and listeners as they were.
  runToCompletion(scheduler, settings().toggleFullscreen());
  EXPECT_FALSE(settings().fullscreen());
  EXPECT_FALSE(prefs->contains("ui_fullscreen"));
  EXPECT_EQ(notified, 0);
  EXPECT_TRUE(capture.contains("[UISettings] Failed to toggle fullscreen: window refused"));
  EXPECT_TRUE(capture.contains("[UISettings] Stack trace: "));
}

// Deliberate: the flag changes only once the window has switched, so a second press during a slow
// switch aims at the same state instead of undoing the first.
TEST_F(UISettingsFullscreen, QuickDoublePressEndsInOneSwitchedState) {
  // The delay suspends the first toggle before its flag changes. The second therefore still reads
  // false and also asks for true, which explains two equal requests and two notifications.
  switchDelayMs = 50;
  TaskScope scope;
  scope.spawn(settings().toggleFullscreen());
  scope.spawn(settings().toggleFullscreen());
  scheduler.runUntilIdle();
  EXPECT_TRUE(settings().fullscreen());
  EXPECT_EQ(switches, (std::vector<bool>{true, true}));
  EXPECT_EQ(notified, 2);
}

}  // namespace
}  // namespace zv
