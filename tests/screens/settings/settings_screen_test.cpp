/*
 * Opens the settings screen on a navigator, drives its tiles, sliders and fields through clicks,
 * key events and direct signals, and checks where each change must arrive: the live sound or
 * layout settings, the preferences, the tile's own text and, for some, the lines sent to the
 * management tool. The fixture puts substitutes behind process-wide instances in its constructor
 * and takes them away in its destructor. Tests that need the screen call open() first, after any
 * setup the screen must see while it is built. Work is queued on the scheduler, so an action is
 * followed by runMicrotasks() or advanceBy() before its results are checked.
 */
#include "screens/settings/settings_screen.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "audio/sound_manager.h"
#include "config/app_mode_config.h"
#include "config/build_settings.h"
#include "core/async/wait.h"
#include "core/platform/environment.h"
#include "core/platform/memory_http_client.h"
#include "core/platform/memory_web_socket.h"
#include "core/platform/preferences.h"
#include "navigation/app_navigator.h"
#include "navigation/route_table.h"
#include "navigation/screen_context.h"
#include "screens/settings/settings_views.h"
#include "screens/settings/ui_settings_screen.h"
#include "services/account_service_address.h"
#include "services/localization.h"
#include "support/fake_audio_engine.h"
#include "support/management_recorder.h"
#include "support/online_hub_stage.h"
#include "support/screen_fixture.h"
#include "widgets/fullscreen_handler.h"

namespace zv {
namespace {

using Names = std::vector<std::string>;
using settings_views::SettingsTile;
using settings_views::ValueSlider;

// A drag of one slider is expected to write all six of these, not just the key of the volume that
// moved.
constexpr const char* kAudioKeys[] = {"audio_master_volume", "audio_sfx_volume", "audio_music_volume",
                                      "audio_muted",         "audio_sfx_muted",  "audio_music_muted"};

// Holds the titles and placeholder texts. Subtitles that the tests expect, such as "Tap to mute"
// or "Arrow", are not in this table, so editing it does not change them.
Localization settingsTexts() {
  return Localization::fromJson(parseJson(R"({"settings": {"title": "Settings", "coming_soon": "Coming soon",
    "audio": {"title": "Audio", "music_volume": "Music Volume", "sfx_volume": "Sound Effects Volume"},
    "graphics": {"title": "Graphics", "quality": "Graphics Quality", "quality_high": "High",
                 "resolution": "Resolution", "resolution_auto": "Auto"},
    "controls": {"title": "Controls", "keybindings": "Key Bindings"},
    "account": {"title": "Account", "profile": "Profile", "sign_out": "Sign Out"},
    "about": {"title": "About", "version": "Version", "version_number": "v0.1.57-alpha", "credits": "Credits"}}})"));
}

// The settings screen pushed over a stand-in main menu on the game's navigator, in the app mode
// the test asks for, with the audio over a recording engine, preferences in memory, a window switch
// that records (and fails on demand), and the management tool listening.
class SettingsScreenTest : public test::ScreenFixture {
 protected:
  // Members are initialised before this body runs, so the preferences already exist when they are
  // installed. They go in before the sound manager is configured, and the old sound manager is
  // dropped first so that no mute or volume carries over from an earlier test.
  SettingsScreenTest() {
    Preferences::setInstance(preferences);
    SoundManager::resetInstance();
    SoundManager::configure(std::make_shared<test::FakeAudioEngine>(), scheduler);
    settings.setScheduler(&scheduler);
    // The request is recorded before the failure is thrown, so the list holds attempts, refused
    // ones included. The flag is read on each call, which lets a test set it after the screen is
    // open. The lambda is a coroutine that reaches the fixture through its closure, so the closure
    // must outlive a call in progress.
    settings.setWindowSwitch([this](bool on) -> Task<void> {
      switches.push_back(on);
      if (failSwitch) throw std::runtime_error("no window manager");
      co_return;
    });
  }
  // The handler was given the navigator's raw pointer, so it goes first. The navigator and its
  // pages then go while the sound, preference and mode instances are still installed. Left to the
  // members' own destruction, the pages would outlive those instances.
  ~SettingsScreenTest() override {
    handler.reset();
    navigator.reset();
    SoundManager::resetInstance();
    Preferences::setInstance(nullptr);
    BuildSettings::setInstance(nullptr);
    AppModeConfig::reset();
  }

  // The order matters: the mode goes into the build settings before the mode config is
  // initialised, and both are done before the settings page is built, because the mode decides
  // which tiles it has.
  void open(const char* mode = "debug") {
    scheduler.advanceBy(1);  // the management tool connects
    // A copy of the compiled settings with only the mode replaced, so the rest, such as the
    // default account service address, stays what the build gives. The online test compares
    // against that default.
    BuildSettings build = BuildSettings::compiled();
    build.appMode = mode;
    BuildSettings::setInstance(std::make_shared<const BuildSettings>(build));
    AppModeConfig::initialize();
    // A bare widget is enough here, since the tests only check that this route lies under the
    // settings.
    routes.add("/main-menu", [] {
      auto page = std::make_unique<QWidget>();
      page->setObjectName(QStringLiteral("/main-menu"));
      return page;
    });
    SettingsScreen::registerRoute(routes, context);
    navigator = std::make_unique<AppNavigator>(routes, frames);
    navigator->resize(1280, 720);
    navigator->show();
    navigator->openFirst("/main-menu");
    navigator->push("/settings");
    // Lets the push finish before the current page is read. Tests wait the same span after later
    // pushes and pops.
    scheduler.advanceBy(400);
    // A borrowed pointer, valid only while the page is on the navigator. The cast gives null if
    // another page is on top.
    screen = dynamic_cast<SettingsScreen*>(navigator->currentPage());
    ASSERT_NE(screen, nullptr);
  }

  // The full-screen keys, as the app's root catches them.
  void installFullscreenKeys() {
    // Needs open() to have run, because the handler is built on the navigator.
    handler = std::make_unique<FullscreenHandler>(navigator.get(), settings, scheduler);
    // The paint event is sent by hand instead of waiting for the window system, and the microtasks
    // are run so that whatever the handler queues in response is done before a key arrives.
    QPaintEvent paint(navigator->rect());
    QApplication::sendEvent(navigator.get(), &paint);
    scheduler.runMicrotasks();
  }
  void pressF11() {
    // Sent to the screen and not to the navigator, so the test also covers the key's way up: Qt
    // passes a key event that a widget does not accept on to its parent.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_F11, Qt::NoModifier);
    QApplication::sendEvent(screen, &key);
  }
  void tap(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center()); }
  int displayedLines() const {
    int count = 0;
    // Counts exact matches only. Opening the screen already produces at least one such line, so
    // callers compare with an earlier count and not with zero.
    for (const auto& message : tool.messages()) count += message == "Settings screen displayed" ? 1 : 0;
    return count;
  }

  std::shared_ptr<MemoryPreferences> preferences = std::make_shared<MemoryPreferences>();
  Localization texts = settingsTexts();
  // Members initialise in declaration order, so the texts must stay declared above this. The
  // online test sets the network on it before open().
  ScreenContext context{scheduler, frames, settings, texts, fixedRandom(3)};
  test::ManagementRecorder tool{scheduler};
  RouteTable routes;
  std::unique_ptr<AppNavigator> navigator;
  std::unique_ptr<FullscreenHandler> handler;
  SettingsScreen* screen = nullptr;
  std::vector<bool> switches;
  bool failSwitch = false;
};

// --- Volumes -------------------------------------------------------------------------------------

struct SettingsVolumeCase {
  // Also used as the test name's suffix, so it may hold only letters, digits and underscores.
  const char* name;
  // Pointers to members let one test body run against each slider, with its matching tile, volume
  // getter and preference key.
  ValueSlider* (SettingsScreen::*slider)() const;
  SettingsTile* (SettingsScreen::*tile)() const;
  double (SoundManager::*volume)() const;
  const char* key;
  // GoogleTest finds this by argument lookup and prints the name in failure messages; without it
  // the struct would be shown as raw bytes.
  friend void PrintTo(const SettingsVolumeCase& c, std::ostream* out) { *out << c.name; }
};

class SettingsVolumes : public SettingsScreenTest, public ::testing::WithParamInterface<SettingsVolumeCase> {};

TEST_P(SettingsVolumes, ADragSnapsToAStepAppliesAndStoresAtOnceAndShowsThePercent) {
  open();
  const SettingsVolumeCase& c = GetParam();
  ValueSlider* slider = (screen->*c.slider)();
  // Twenty divisions over the range 0 to 1 give steps of 0.05. A drag to 0.33 is 6.6 steps, which
  // rounds to the seventh.
  EXPECT_EQ(slider->divisions(), 20);
  slider->dragTo(0.33);  // between two steps: the nearer one, 0.35
  scheduler.runMicrotasks();
  // Compared with a tolerance because a multiple of 0.05 need not be the same double as the
  // literal 0.35.
  EXPECT_NEAR((SoundManager::instance().*c.volume)(), 0.35, 1e-9);
  EXPECT_EQ((screen->*c.tile)()->trailingText(), QStringLiteral("35%"));
  // A fatal check, since the next line dereferences the optional.
  ASSERT_TRUE(preferences->getDouble(c.key).has_value());
  EXPECT_NEAR(*preferences->getDouble(c.key), 0.35, 1e-9);
  for (const char* key : kAudioKeys) EXPECT_TRUE(preferences->contains(key)) << key;
}

INSTANTIATE_TEST_SUITE_P(
    Sliders, SettingsVolumes,
    ::testing::Values(SettingsVolumeCase{"master", &SettingsScreen::masterVolumeSlider,
                                         &SettingsScreen::masterVolumeTile, &SoundManager::masterVolume,
                                         "audio_master_volume"},
                      SettingsVolumeCase{"music", &SettingsScreen::musicVolumeSlider, &SettingsScreen::musicVolumeTile,
                                         &SoundManager::musicVolume, "audio_music_volume"},
                      SettingsVolumeCase{"sfx", &SettingsScreen::sfxVolumeSlider, &SettingsScreen::sfxVolumeTile,
                                         &SoundManager::sfxVolume, "audio_sfx_volume"}),
    [](const auto& info) { return std::string(info.param.name); });

// The label function is static, so no screen is opened. 0.004 is 0.4 percent and rounds down to 0.
// 0.625 is exact in binary, so 62.5 is a true halfway case and must go up to 63.
TEST_F(SettingsScreenTest, VolumeLabelsRoundToWholePercents) {
  EXPECT_EQ(SettingsScreen::volumeLabel(0.35), QStringLiteral("35%"));
  EXPECT_EQ(SettingsScreen::volumeLabel(0.004), QStringLiteral("0%"));
  EXPECT_EQ(SettingsScreen::volumeLabel(0.625), QStringLiteral("63%"));
  EXPECT_EQ(SettingsScreen::volumeLabel(1.0), QStringLiteral("100%"));
}

// The main menu's own music and sound-effect mutes are separate switches; this one is the master.
TEST_F(SettingsScreenTest, MuteAllAudioFlipsOnlyTheMasterMute) {
  open();
  // The music mute is turned on first, so that a master mute which cleared or overwrote it would
  // show up in the checks below.
  runToCompletion(scheduler, SoundManager::instance().toggleMusicMute());
  tap(screen->muteTile());
  scheduler.runMicrotasks();
  EXPECT_TRUE(SoundManager::instance().isMuted());
  EXPECT_TRUE(SoundManager::instance().isMusicMuted());
  EXPECT_FALSE(SoundManager::instance().isSfxMuted());
  EXPECT_TRUE(screen->muteSwitch()->isOn());
  EXPECT_EQ(screen->muteTile()->subtitle(), QStringLiteral("Audio is muted"));
  EXPECT_EQ(screen->muteTile()->icon(), "volume_off");
  EXPECT_EQ(preferences->getBool("audio_muted"), true);

  // The first tap was on the tile, this one is on the switch inside the same row: both must flip
  // the same state, once per tap.
  tap(screen->muteSwitch());
  scheduler.runMicrotasks();
  EXPECT_FALSE(SoundManager::instance().isMuted());
  EXPECT_TRUE(SoundManager::instance().isMusicMuted());
  EXPECT_EQ(screen->muteTile()->subtitle(), QStringLiteral("Tap to mute"));
}

// --- Full screen ---------------------------------------------------------------------------------

TEST_F(SettingsScreenTest, F11WithTheScreenOpenFlipsTheFullscreenSwitch) {
  open();
  installFullscreenKeys();
  EXPECT_FALSE(screen->fullscreenSwitch()->isOn());
  pressF11();
  // The new state is checked only after the settle time has passed on the scheduler.
  scheduler.advanceBy(UISettings::kFullscreenSettleMs);
  // Comparing the whole list also proves that one key press asks the window to switch exactly
  // once.
  EXPECT_EQ(switches, (std::vector<bool>{true}));
  EXPECT_TRUE(screen->fullscreenSwitch()->isOn());
  EXPECT_EQ(screen->fullscreenTile()->subtitle(), QStringLiteral("Press F11 or toggle to exit"));
  EXPECT_EQ(preferences->getBool("ui_fullscreen"), true);
}

TEST_F(SettingsScreenTest, TheFullscreenTileSwitchesTheWindowAndMirrorsTheNewState) {
  open();
  tap(screen->fullscreenTile());
  scheduler.advanceBy(UISettings::kFullscreenSettleMs);
  EXPECT_EQ(switches, (std::vector<bool>{true}));
  EXPECT_TRUE(screen->fullscreenShown());
  EXPECT_EQ(screen->fullscreenTile()->icon(), "fullscreen_exit");
  // Gives the mirrored line time to reach the recorder.
  scheduler.advanceBy(50);
  const auto messages = tool.messages();
  EXPECT_NE(std::find(messages.begin(), messages.end(), "Fullscreen mode: enabled"), messages.end());

  // Goes back through the switch where the way in was the tile, so both controls are covered and
  // the list must hold one request for each.
  tap(screen->fullscreenSwitch());
  scheduler.advanceBy(UISettings::kFullscreenSettleMs);
  EXPECT_EQ(switches, (std::vector<bool>{true, false}));
  EXPECT_FALSE(screen->fullscreenSwitch()->isOn());
  EXPECT_EQ(screen->fullscreenTile()->subtitle(), QStringLiteral("Enable for immersive gameplay"));
}

// A window that refuses to switch leaves the stored state, and the switch shows that state rather
// than the one asked for.
TEST_F(SettingsScreenTest, AFailedFullscreenSwitchLeavesTheSwitchOff) {
  open();
  failSwitch = true;
  tap(screen->fullscreenSwitch());
  scheduler.advanceBy(UISettings::kFullscreenSettleMs + 50);
  EXPECT_FALSE(settings.fullscreen());
  EXPECT_FALSE(screen->fullscreenShown());
  EXPECT_FALSE(screen->fullscreenSwitch()->isOn());
  // The key must be absent, not stored as false: a refused switch writes nothing.
  EXPECT_FALSE(preferences->contains("ui_fullscreen"));
  const auto messages = tool.messages();
  // A line is still sent after the failure, and it reports the state that holds, not the one asked
  // for.
  EXPECT_NE(std::find(messages.begin(), messages.end(), "Fullscreen mode: disabled"), messages.end());
}

// --- Stream cursor ---------------------------------------------------------------------------------

struct SettingsModeCase {
  const char* mode;
  // Applies to the stream cursor tile and the cursor style tile alike; they come and go together.
  bool showsStreamCursor;
  friend void PrintTo(const SettingsModeCase& c, std::ostream* out) { *out << c.mode; }
};

class SettingsModes : public SettingsScreenTest, public ::testing::WithParamInterface<SettingsModeCase> {};

TEST_P(SettingsModes, OnlyTheDemoModeLeavesOutTheStreamCursorTiles) {
  // Turned on before opening, so that a missing style tile can only be due to the mode. The checks
  // are for null, meaning the tile was not built; a tile that is merely hidden still returns a
  // pointer.
  settings.setStreamCursorEnabled(true);
  open(GetParam().mode);
  EXPECT_EQ(screen->streamCursorTile() != nullptr, GetParam().showsStreamCursor);
  EXPECT_EQ(screen->cursorStyleTile() != nullptr, GetParam().showsStreamCursor);
}

INSTANTIATE_TEST_SUITE_P(Modes, SettingsModes,
                         ::testing::Values(SettingsModeCase{"debug", true}, SettingsModeCase{"demo", false},
                                           SettingsModeCase{"release", true}),
                         [](const auto& info) { return std::string(info.param.mode); });

TEST_F(SettingsScreenTest, CursorStyleShowsOnlyWhileTheStreamCursorIsOnAndEachChoiceIsSavedAtOnce) {
  open();
  // Asks whether the tile is hidden relative to the screen, so its scroll position does not affect
  // the answer.
  EXPECT_FALSE(screen->cursorStyleTile()->isVisibleTo(screen));
  EXPECT_EQ(screen->streamCursorTile()->subtitle(), QStringLiteral("Using system cursor"));

  tap(screen->streamCursorSwitch());
  scheduler.runMicrotasks();
  EXPECT_TRUE(settings.streamCursorEnabled());
  EXPECT_EQ(preferences->getBool("ui_stream_cursor_enabled"), true);
  EXPECT_TRUE(screen->cursorStyleTile()->isVisibleTo(screen));
  EXPECT_EQ(screen->streamCursorTile()->subtitle(), QStringLiteral("Custom cursor visible in OBS/Discord"));
  EXPECT_EQ(screen->cursorStyleTile()->subtitle(), QStringLiteral("Arrow"));

  QComboBox* list = screen->cursorStyleList();
  ASSERT_EQ(list->count(), 4);
  EXPECT_EQ(list->itemText(1), QStringLiteral("Crosshair"));
  // This is the signal Qt sends when a user picks an entry; setting the index from code does not
  // send it. Emitting it by hand leaves the list's own current index alone, so the checks look at
  // the settings and the tile.
  Q_EMIT list->activated(3);
  scheduler.runMicrotasks();
  EXPECT_EQ(settings.cursorStyle(), CursorStyle::diamond);
  // The style is stored as its position in the list, so reordering the entries would change the
  // meaning of saved values.
  EXPECT_EQ(preferences->getInt("ui_cursor_style"), 3);
  EXPECT_EQ(screen->cursorStyleTile()->subtitle(), QStringLiteral("Diamond"));

  // The tile, like the switch, turns the cursor the other way; the style row goes with it.
  tap(screen->streamCursorTile());
  scheduler.runMicrotasks();
  EXPECT_FALSE(settings.streamCursorEnabled());
  EXPECT_EQ(preferences->getBool("ui_stream_cursor_enabled"), false);
  EXPECT_FALSE(screen->cursorStyleTile()->isVisibleTo(screen));
}

// --- Keeping in step, placeholders, navigation ---------------------------------------------------

TEST_F(SettingsScreenTest, EveryChangeOfTheLayoutSettingsRefreshesTheCopiesAndMirrorsOneLine) {
  open();
  // Lets the lines caused by opening arrive first, so they fall into the starting count.
  scheduler.advanceBy(50);
  const int before = displayedLines();
  EXPECT_GE(before, 1);
  // Both changes are made on the settings object and not through the tiles, so the screen can
  // follow them only by listening to it.
  settings.setCursorStyle(CursorStyle::dot);
  settings.setStreamCursorEnabled(true);
  scheduler.advanceBy(50);
  EXPECT_EQ(screen->cursorStyleShown(), CursorStyle::dot);
  EXPECT_TRUE(screen->streamCursorShown());
  EXPECT_EQ(screen->cursorStyleTile()->subtitle(), QStringLiteral("Dot"));
  // One line per change: with one line after opening, the total must be three.
  EXPECT_EQ(displayedLines(), before + 2);
}

TEST_F(SettingsScreenTest, PlaceholderTilesAreDisabledEntriesThatDoNothing) {
  open();
  Names titles;
  for (SettingsTile* tile : screen->placeholderTiles()) {
    titles.push_back(tile->title().toStdString());
    EXPECT_TRUE(tile->isInert());
  }
  // The order matters as well as the names: the checks below pick tile 0 as the graphics quality
  // and tile 5 as the version.
  EXPECT_EQ(titles,
            (Names{"Graphics Quality", "Resolution", "Key Bindings", "Profile", "Sign Out", "Version", "Credits"}));
  EXPECT_EQ(screen->placeholderTiles()[0]->trailingText(), QStringLiteral("High"));
  EXPECT_EQ(screen->placeholderTiles()[5]->subtitle(), QStringLiteral("v0.1.57-alpha"));

  const auto routesBefore = navigator->routeNames();
  const auto keysBefore = preferences->contains("ui_preset");
  for (SettingsTile* tile : screen->placeholderTiles()) {
    // Scrolls the tile into view before it is clicked, as a user would have to.
    screen->scrollArea()->ensureWidgetVisible(tile);
    tap(tile);
  }
  // As long as the tests allow for a real push, so a route opened by one of the taps would be in
  // the list by now.
  scheduler.advanceBy(400);
  EXPECT_EQ(navigator->routeNames(), routesBefore);
  EXPECT_EQ(preferences->contains("ui_preset"), keysBefore);
  EXPECT_FALSE(preferences->contains("audio_muted"));
}

TEST_F(SettingsScreenTest, PanelSizesOpensTheLayoutEditorOverTheSettingsAndBackReturns) {
  open();
  EXPECT_TRUE(screen->panelSizesTile()->hasChevron());
  tap(screen->panelSizesTile());
  scheduler.advanceBy(400);
  // Routes are listed from the bottom of the stack up, so the settings stay underneath the editor.
  EXPECT_EQ(navigator->routeNames(), (Names{"/main-menu", "/settings", "/settings/ui-layout"}));
  auto* editor = dynamic_cast<UISettingsScreen*>(navigator->currentPage());
  ASSERT_NE(editor, nullptr);

  tap(editor->topBar()->backButton());
  scheduler.advanceBy(400);
  EXPECT_EQ(navigator->routeNames(), (Names{"/main-menu", "/settings"}));
  // The settings page stayed on the stack while the editor was open, so the pointer taken in
  // open() still holds here. It must not be used after this pop.
  tap(screen->topBar()->backButton());
  scheduler.advanceBy(400);
  EXPECT_EQ(navigator->routeNames(), (Names{"/main-menu"}));
}

// --- Online ------------------------------------------------------------------------------------

// The account service's address through the field, then under the variable and the flag of the
// run, which override the field; a bad address is refused beside the field and not saved. The
// live account service follows each change.
TEST_F(SettingsScreenTest, TheOnlineSectionMovesTheAccountServiceAndRefusesABadAddress) {
  MemoryHttpClient http{scheduler};
  MemoryWebSocketNetwork sockets{scheduler};
  const std::string buildDefault = BuildSettings::compiled().accountServiceUrl;
  // Built after the HTTP client and socket network it uses, and so destroyed before them. It must
  // be in the context before open(), which builds the screen from that context.
  test::OnlineHubStage stage{scheduler, frames, settings, http, sockets, buildDefault};
  context.network = &stage.network;
  auto environment = std::make_shared<MemoryEnvironment>();
  // The environment is process-wide, so the earlier one is kept and put back at the end.
  const std::shared_ptr<Environment> previous = Environment::setInstance(environment);
  // Starts without a command-line address, since one would override the field, the variable and
  // the default.
  AccountServiceAddress::reset();
  open("release");
  QLineEdit* field = screen->accountServiceField();
  const auto apply = [&](const QString& text) {
    field->setText(text);
    tap(screen->accountServiceApplyButton());
    scheduler.runMicrotasks();
  };
  EXPECT_EQ(screen->accountServiceTile()->subtitle().toStdString(),
            "Using " + buildDefault + " (from the build's default)");
  EXPECT_EQ(field->placeholderText().toStdString(), buildDefault);

  apply(QStringLiteral("ftp://files.example.org"));
  EXPECT_TRUE(screen->isAccountServiceRefused());
  EXPECT_EQ(screen->accountServiceMessage(), "The address must start with http:// or https://. Not saved.");
  EXPECT_FALSE(preferences->contains(AccountServiceAddress::kSettingKey));
  EXPECT_EQ(field->text(), "ftp://files.example.org") << "the typed text stays to be mended";
  // A refused address must not reach the live service either, which stays on the build's default.
  EXPECT_EQ(stage.accounts.baseUrl(), buildDefault);

  field->setText(QStringLiteral("http://lan-box:5000/"));
  // Confirms with Return where the other steps press the button, so both ways of applying are
  // covered.
  QTest::keyClick(field, Qt::Key_Return);
  scheduler.runMicrotasks();
  EXPECT_FALSE(screen->isAccountServiceRefused());
  EXPECT_EQ(screen->accountServiceMessage(), "Saved.");
  // The trailing slash that was typed is dropped before the address is saved and used.
  EXPECT_EQ(preferences->getString(AccountServiceAddress::kSettingKey), "http://lan-box:5000");
  EXPECT_EQ(screen->accountServiceTile()->subtitle(), "Using http://lan-box:5000 (from the settings)");
  EXPECT_EQ(stage.accounts.baseUrl(), "http://lan-box:5000");

  environment->setVariable(std::string(AccountServiceAddress::kVariable), "http://10.0.0.2:5000");
  // The typed address is still saved, for use once the variable is gone, while the tile and the
  // live service take the variable's address.
  apply(QStringLiteral("http://lan-box:5001"));
  EXPECT_EQ(screen->accountServiceMessage(), "Saved. ZV_ACCOUNT_SERVICE_URL overrides it for this run.");
  EXPECT_EQ(preferences->getString(AccountServiceAddress::kSettingKey), "http://lan-box:5001");
  EXPECT_EQ(screen->accountServiceTile()->subtitle(), "Using http://10.0.0.2:5000 (from ZV_ACCOUNT_SERVICE_URL)");
  EXPECT_EQ(stage.accounts.baseUrl(), "http://10.0.0.2:5000");

  // The variable is still set, so the service ending up on port 6000 shows that the flag outranks
  // it.
  AccountServiceAddress::setCommandLine("http://127.0.0.1:6000");
  // An empty field removes the stored key instead of saving an empty address.
  apply(QString());
  EXPECT_EQ(screen->accountServiceMessage(),
            "Cleared: the build's address is used. --account-service overrides it for this run.");
  EXPECT_FALSE(preferences->contains(AccountServiceAddress::kSettingKey));
  EXPECT_EQ(stage.accounts.baseUrl(), "http://127.0.0.1:6000");

  // The screen was built on a context that points at the local stage, so it must go before this
  // function returns; the fixture's destructor would run too late for that.
  navigator.reset();
  AccountServiceAddress::reset();
  Environment::setInstance(previous);
}

}  // namespace
}  // namespace zv
