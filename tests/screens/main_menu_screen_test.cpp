#include "screens/main_menu_screen.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/sound_manager.h"
#include "config/app_mode_config.h"
#include "config/build_settings.h"
#include "core/log/log_capture.h"
#include "core/platform/preferences.h"
#include "navigation/app_navigator.h"
#include "navigation/cosmic_fade_page_route.h"
#include "navigation/route_table.h"
#include "navigation/screen_context.h"
#include "screens/main_menu/main_menu_views.h"
#include "screens/match/widgets/game_mode_dialog.h"
#include "services/localization.h"
#include "support/empty_game_mode_sources.h"
#include "support/fake_audio_engine.h"
#include "support/management_recorder.h"
#include "support/param_names.h"
#include "support/screen_fixture.h"

namespace zv {
namespace {

using Names = std::vector<std::string>;

// Expected titles are quoted from these texts, with two changes made by the menu: the header puts
// app.title in capitals, and demo mode adds "-demo" to app.version.
Localization menuTexts() {
  return Localization::fromJson(parseJson(R"({"app.title": "Zephyn Vantor", "app.version": "v0.1.57-alpha",
    "demo.badge": "DEMO", "main_menu.lan_play": "LAN Play", "main_menu.lan_play_subtitle": "Local network",
    "main_menu.online_play": "Online Play", "main_menu.story_mode": "Story Mode",
    "main_menu.story_demo": "Story Demo", "main_menu.deck_builder": "Deck Builder",
    "main_menu.avatar_builder": "Avatar Builder", "main_menu.settings": "Settings",
    "main_menu.gameplay_demo": "Gameplay Demo", "debug.gameplay": "Debug Game"})"));
}

// A page standing in for a screen still to come, named after its route.
std::unique_ptr<QWidget> standIn(const std::string& route) {
  auto page = std::make_unique<QWidget>();
  page->setObjectName(QString::fromStdString(route));
  return page;
}

// The main menu first on the game's navigator, in the app mode the test asks for, with stand-in
// screens behind its routes, the match host recording its selection, and the management tool
// listening. The dialog reads no decks and one empty personality list.
class MainMenuScreenTest : public test::ScreenFixture {
 protected:
  // The member initialisers have already run, so preferences is set here. It is installed before
  // the sound manager, whose mute flags the audio test later looks up in it.
  MainMenuScreenTest() {
    Preferences::setInstance(preferences);
    SoundManager::resetInstance();
    SoundManager::configure(std::make_shared<test::FakeAudioEngine>(), scheduler);
  }
  // The navigator goes first, taking its pages with it, while the shared instances they work with
  // still exist. Clearing those instances afterwards keeps a mode or mute flag from leaking into
  // the next test.
  ~MainMenuScreenTest() override {
    navigator.reset();
    SoundManager::resetInstance();
    Preferences::setInstance(nullptr);
    BuildSettings::setInstance(nullptr);
    AppModeConfig::reset();
  }

  // Sets the mode, registers the routes and only then opens the menu. A menu that is already built
  // is not expected to follow a later change of mode.
  void open(const char* mode, QSize size = {1280, 720}) {
    // Starts from the compiled settings so that only the app mode differs.
    BuildSettings build = BuildSettings::compiled();
    build.appMode = mode;
    BuildSettings::setInstance(std::make_shared<const BuildSettings>(build));
    AppModeConfig::initialize();
    routes.add("/main-menu",
               [this] { return std::make_unique<MainMenuScreen>(context, test::emptyGameModeSources()); });
    // Each factory captures route by value, because it runs long after the loop variable is gone.
    for (const char* route :
         {"/splash", "/lan-mode", "/online-mode", "/story-home", "/story-mode", "/deck-builder", "/avatar-builder",
          "/settings", "/ai-vs-ai", "/scenario-test", "/online-bot-test", "/world-map-test"})
      routes.add(route, [route] { return standIn(route); });
    // The factory notes the argument it is given, so an empty hostSelections means that the match
    // host was never opened.
    routes.addWithArgument<GameModeSelection>("/debug-gameplay", [this](std::optional<GameModeSelection> selection) {
      hostSelections.push_back(selection);
      return standIn("/debug-gameplay");
    });
    navigator = std::make_unique<AppNavigator>(routes, frames);
    navigator->resize(size);
    navigator->show();
    navigator->openFirst("/main-menu");
    // The navigator keeps the page; this pointer dangles once the menu is replaced. It is null if
    // the top page is not a MainMenuScreen.
    menu = dynamic_cast<MainMenuScreen*>(navigator->currentPage());
    // Runs past the entry so that the menu has settled before a test taps or measures it.
    scheduler.advanceBy(MainMenuScreen::kEntryMs + 100);
  }

  // Searches the navigator's children on each call and gives null while no dialog is open.
  GameModeDialog* dialog() const { return navigator->findChild<GameModeDialog*>(); }
  Names buttonTitles() const {
    Names titles;
    for (const auto* button : menu->buttons()) titles.push_back(button->titleText().toStdString());
    return titles;
  }
  // Sends a press and release to the widget itself, so its own mouse handling runs, not just its
  // signal.
  void tap(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center()); }

  std::shared_ptr<MemoryPreferences> preferences = std::make_shared<MemoryPreferences>();
  Localization texts = menuTexts();
  ScreenContext context{scheduler, frames, settings, texts, fixedRandom(5)};
  test::ManagementRecorder tool{scheduler};
  log::ScopedCapture logs;
  RouteTable routes;
  std::unique_ptr<AppNavigator> navigator;
  MainMenuScreen* menu = nullptr;
  std::vector<std::optional<GameModeSelection>> hostSelections;
};

// The menu repaints only the parts that change, and the breathing ones and the background's drift
// only once they have changed by about a shade: what the window shows must stay what the menu
// draws afresh, within that shade, through its entry and the pulse that follows.
TEST_F(MainMenuScreenTest, WhatTheWindowShowsStaysWhatTheMenuDrawsAfresh) {
  open("debug");
  for (int frame = 0; frame < 150; ++frame) {
    scheduler.advanceBy(FrameTicker::kFrameIntervalMs);
    // Lets Qt deliver the queued paint events, so that the window has caught up before it is
    // compared.
    QApplication::processEvents();
    // Every frame is played, but only frames 49, 99 and 149 are compared, the ones with frame % 50
    // equal to 49.
    if (frame % 50 != 49) continue;
    const test::PictureDifference difference =
        test::differenceOf(test::shownOnScreen(*navigator), test::drawnAfresh(*navigator), 3);
    EXPECT_EQ(difference.pixels, 0) << "after frame " << frame << ", by up to " << difference.largest;
  }
}

TEST_F(MainMenuScreenTest, ReleaseShowsTheFullListWithoutDeveloperSectionBadgeOrSuffix) {
  open("release");
  // Guards against a failed cast in open() before the menu is used.
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(buttonTitles(), (Names{"LAN Play", "Online Play", "Story Mode", "Story Demo", "Deck Builder",
                                   "Avatar Builder", "Settings"}));
  EXPECT_EQ(menu->developerGameButton(), nullptr);
  EXPECT_TRUE(menu->developerButtons().empty());
  EXPECT_TRUE(menu->header()->badgeText().isEmpty());
  EXPECT_EQ(menu->header()->titleText(), QStringLiteral("ZEPHYN VANTOR"));
  EXPECT_EQ(menu->footer()->text(), QStringLiteral("v0.1.57-alpha"));
}

TEST_F(MainMenuScreenTest, DebugAddsTheDeveloperSectionAndKeepsTheVersionPlain) {
  open("debug");
  // The main list stays at seven; the debug game button and the four developer buttons are counted
  // apart from it.
  EXPECT_EQ(buttonTitles().size(), 7u);
  ASSERT_NE(menu->developerGameButton(), nullptr);
  EXPECT_EQ(menu->developerGameButton()->titleText(), QStringLiteral("Debug Game"));
  EXPECT_EQ(menu->developerButtons().size(), 4u);
  EXPECT_EQ(menu->footer()->text(), QStringLiteral("v0.1.57-alpha"));
}

TEST_F(MainMenuScreenTest, DemoStartsWithTheGameplayDemoAndShowsTheBadgeAndSuffix) {
  open("demo");
  // Gameplay Demo comes in at the front and Story Mode drops out, so the list again has seven
  // entries.
  EXPECT_EQ(buttonTitles(), (Names{"Gameplay Demo", "LAN Play", "Online Play", "Story Demo", "Deck Builder",
                                   "Avatar Builder", "Settings"}));
  EXPECT_EQ(menu->header()->badgeText(), QStringLiteral("DEMO"));
  EXPECT_EQ(menu->footer()->text(), QStringLiteral("v0.1.57-alpha-demo"));
  EXPECT_EQ(menu->developerGameButton(), nullptr);
}

TEST_F(MainMenuScreenTest, AButtonMirrorsItsTitleAndPushesItsRouteOverTheMenu) {
  open("release");
  // Drops whatever was recorded while opening, since the messages are later compared as a whole
  // list.
  tool.clear();
  tap(menu->buttons()[0]);
  scheduler.runMicrotasks();
  EXPECT_EQ(navigator->routeNames(), (Names{"/main-menu", "/lan-mode"}));
  // The message carries the button's title, not its route.
  EXPECT_EQ(tool.messages(), Names{"Navigating to: LAN Play"});
}

TEST_F(MainMenuScreenTest, TheDeveloperButtonsPushTheirRoutes) {
  open("debug");
  const Names expected{"/ai-vs-ai", "/scenario-test", "/online-bot-test", "/world-map-test"};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // Cleared on each pass, which is why the check after the loop sees only the last button's
    // message.
    tool.clear();
    tap(menu->developerButtons()[i]);
    // Gives the push time to finish before the page is popped, and the same wait follows the pop,
    // so the next tap meets a settled menu.
    scheduler.advanceBy(400);
    EXPECT_EQ(navigator->routeNames(), (Names{"/main-menu", expected[i]}));
    navigator->pop();
    scheduler.advanceBy(400);
  }
  EXPECT_EQ(tool.messages(), Names{"Navigating to: World Map Test"});
}

TEST_F(MainMenuScreenTest, AButtonWhoseScreenIsNotBuiltOpensNothing) {
  RouteTable bare;
  bare.add("/main-menu", [this] { return std::make_unique<MainMenuScreen>(context, test::emptyGameModeSources()); });
  // Declared without a factory: the route is known, but there is no page to build for it.
  bare.declare("/settings");
  AppNavigator alone(bare, frames);
  alone.resize(1280, 720);
  alone.show();
  alone.openFirst("/main-menu");
  auto* screen = dynamic_cast<MainMenuScreen*>(alone.currentPage());
  QSignalSpy navigated(screen, &MainMenuScreen::navigated);
  scheduler.advanceBy(MainMenuScreen::kEntryMs);
  // The last button is Settings, the route that was only declared.
  tap(screen->buttons().back());
  EXPECT_EQ(alone.routeNames(), Names{"/main-menu"});
  ASSERT_EQ(navigated.count(), 1);
  // The signal is still sent when nothing opens, and its second argument is then false.
  EXPECT_FALSE(navigated.front().at(1).toBool());
  EXPECT_TRUE(logs.contains("No screen for /settings yet"));
}

TEST_F(MainMenuScreenTest, TheDeveloperGameStartsTheMatchHostWithTheDialogsSelection) {
  open("debug");
  tool.clear();
  tap(menu->developerGameButton());
  scheduler.runMicrotasks();
  GameModeDialog* shown = dialog();
  ASSERT_NE(shown, nullptr);
  EXPECT_FALSE(shown->isDemo());
  EXPECT_EQ(shown->titleText(), QStringLiteral("DEBUG GAME SETUP"));
  // Changes the side from its starting value, random, so that the host's argument can only match
  // if the dialog's choice was carried through.
  tap(shown->sideChips()[1]);
  EXPECT_EQ(shown->sideChips()[1]->label(), QStringLiteral("Sun (1st)"));
  tap(shown->startButton());
  scheduler.advanceBy(400);
  EXPECT_EQ(tool.messages(),
            (Names{"Opening debug game mode dialog",
                   "Starting debug game with: GameModeSelection(deck: random, ai: random, side: sun)"}));
  EXPECT_EQ(navigator->routeNames(), (Names{"/main-menu", "/debug-gameplay"}));
  // The selection passes from the dialog through the menu to the route's argument, and the host is
  // built once.
  ASSERT_EQ(hostSelections.size(), 1u);
  ASSERT_TRUE(hostSelections.front().has_value());
  EXPECT_EQ(hostSelections.front()->side, PlayerSide::sun);
}

TEST_F(MainMenuScreenTest, ACancelledDialogLeavesTheMenuAsItWas) {
  open("debug");
  tap(menu->developerGameButton());
  scheduler.runMicrotasks();
  ASSERT_NE(dialog(), nullptr);
  // A click beside the panel does not close it.
  QTest::mouseClick(dialog(), Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
  ASSERT_NE(dialog(), nullptr);
  EXPECT_TRUE(dialog()->isVisible());
  tap(dialog()->cancelButton());
  scheduler.advanceBy(400);
  EXPECT_EQ(navigator->routeNames(), Names{"/main-menu"});
  // Cancelling never runs the host's factory, so not even an empty selection is recorded.
  EXPECT_TRUE(hostSelections.empty());
  EXPECT_FALSE(menu->isExiting());
}

TEST_F(MainMenuScreenTest, TheDemoButtonOpensTheDemoDialogAndStartsTheDemo) {
  open("demo");
  tool.clear();
  tap(menu->buttons()[0]);
  scheduler.runMicrotasks();
  ASSERT_NE(dialog(), nullptr);
  EXPECT_TRUE(dialog()->isDemo());
  EXPECT_EQ(dialog()->titleText(), QStringLiteral("DEMO MODE"));
  tap(dialog()->startButton());
  scheduler.advanceBy(400);
  // Nothing was changed in the dialog, so deck, AI and side all stay random. The demo shares the
  // debug game's route and differs in its messages and title.
  EXPECT_EQ(tool.messages(),
            (Names{"Opening gameplay demo dialog",
                   "Starting gameplay demo with: GameModeSelection(deck: random, ai: random, side: random)"}));
  EXPECT_EQ(navigator->routeNames(), (Names{"/main-menu", "/debug-gameplay"}));
}

TEST_F(MainMenuScreenTest, ASelectionAfterTheMenuWentNavigatesNowhere) {
  open("debug");
  tap(menu->developerGameButton());
  scheduler.runMicrotasks();
  // A QPointer turns null when its object is deleted, so the test can tell whether the dialog
  // outlives the menu before it calls into it.
  QPointer<GameModeDialog> shown = dialog();
  ASSERT_FALSE(shown.isNull());
  navigator->replace("/settings");
  scheduler.advanceBy(1000);
  ASSERT_FALSE(shown.isNull());
  // Called directly on the surviving dialog. The menu is gone by now, so its answer must find
  // nobody to navigate, and menu must not be touched from here on.
  shown->startGame();
  scheduler.advanceBy(400);
  EXPECT_EQ(navigator->routeNames(), Names{"/settings"});
  EXPECT_TRUE(hostSelections.empty());
}

TEST_F(MainMenuScreenTest, TwoQuickTapsOnReturnToStarsGiveOneReplacementAfter400Ms) {
  open("release");
  // Created after open(), so the first page is not counted as a change.
  QSignalSpy routeChanges(navigator.get(), &AppNavigator::routesChanged);
  tool.clear();
  tap(menu->backButton());
  scheduler.advanceBy(50);
  tap(menu->backButton());
  // A third request, made past the button; only the first of the three may start the exit.
  menu->navigateToSplash();
  EXPECT_TRUE(menu->isExiting());
  // Together with the 50 ms above this stops one millisecond short of the delay counted from the
  // first tap: with a delay of 400, 50 + 349 = 399.
  scheduler.advanceBy(MainMenuScreen::kSplashDelayMs - 51);
  EXPECT_EQ(navigator->routeNames(), Names{"/main-menu"});
  scheduler.advanceBy(1);
  EXPECT_EQ(navigator->routeNames(), Names{"/splash"});
  EXPECT_NE(dynamic_cast<const CosmicFadePageRoute*>(navigator->currentRoute()), nullptr);
  // A long wait, to show that the ignored requests do not fire late.
  scheduler.advanceBy(2000);
  EXPECT_EQ(routeChanges.count(), 1);
  EXPECT_EQ(tool.messages(), Names{"Returning to splash screen"});
}

// The fades overlap: the buttons are already fading before the corners have gone. Since 160 ms is
// a fifth, the exit lasts 800 ms; the corners are gone by 200 and the buttons by 400, when the
// header is still part way.
TEST_F(MainMenuScreenTest, TheExitFadesTheCornersThenTheButtonsThenTheHeader) {
  open("debug");
  EXPECT_DOUBLE_EQ(menu->debugSectionEntry(), 1.0);
  EXPECT_DOUBLE_EQ(menu->buttonEntry(6), 1.0);
  menu->navigateToSplash();
  scheduler.advanceBy(160);  // a fifth of the exit
  EXPECT_GT(menu->exitDebugFade(), 0.0);
  EXPECT_LT(menu->exitButtonsFade(), 1.0);
  EXPECT_DOUBLE_EQ(menu->exitUIFade(), 1.0);
  // The extra frame lets a tick land beyond the 200 ms mark, because the values change only on
  // frames. The next step takes that frame off again to arrive at 400.
  scheduler.advanceBy(40 + FrameTicker::kFrameIntervalMs);
  EXPECT_DOUBLE_EQ(menu->exitDebugFade(), 0.0);
  EXPECT_DOUBLE_EQ(menu->footer()->opacity(), 0.0);
  EXPECT_DOUBLE_EQ(menu->backButton()->opacity(), 0.0);
  EXPECT_GT(menu->exitButtonsFade(), 0.0);
  scheduler.advanceBy(200 - FrameTicker::kFrameIntervalMs);  // half way
  EXPECT_DOUBLE_EQ(menu->exitButtonsFade(), 0.0);
  EXPECT_GT(menu->exitUIFade(), 0.0);
  EXPECT_LT(menu->exitUIFade(), 1.0);
}

TEST_F(MainMenuScreenTest, TheEntryRisesFromTheFirstFrame) {
  open("release");
  // Opened again to watch from the start.
  MainMenuScreen fresh(context, test::emptyGameModeSources());
  fresh.resize(1280, 720);
  fresh.show();
  EXPECT_DOUBLE_EQ(fresh.logoFade(), 0.0);
  EXPECT_DOUBLE_EQ(fresh.logoScale(), 0.8);
  EXPECT_DOUBLE_EQ(fresh.titleSlide(), 15.0);
  // Plays one frame first, so that the animation is running before time is moved by a share of its
  // length.
  runFrames(1);
  // Just past three tenths of the entry the logo is done, button 1 is on its way and button 6 has
  // not begun, which shows the stagger.
  scheduler.advanceBy(MainMenuScreen::kEntryMs * 3 / 10 + 10);
  EXPECT_DOUBLE_EQ(fresh.logoFade(), 1.0);
  EXPECT_GT(fresh.buttonEntry(1), 0.0);
  EXPECT_LT(fresh.buttonEntry(1), 1.0);
  EXPECT_DOUBLE_EQ(fresh.buttonEntry(6), 0.0);
  scheduler.advanceBy(MainMenuScreen::kEntryMs);
  EXPECT_DOUBLE_EQ(fresh.buttonEntry(6), 1.0);
  // The value completes in release mode too, although no developer section is shown there.
  EXPECT_DOUBLE_EQ(fresh.debugSectionEntry(), 1.0);
  EXPECT_DOUBLE_EQ(fresh.titleSlide(), 0.0);
}

struct HeightCase {
  int height;
  double scale;
  bool subtitles;
  friend void PrintTo(const HeightCase& c, std::ostream* out) { *out << "height " << c.height; }
};

class MainMenuHeights : public MainMenuScreenTest, public ::testing::WithParamInterface<HeightCase> {};

// No time is advanced after the resize, so the new scale has to be in place without waiting for a
// frame.
TEST_P(MainMenuHeights, AResizeRescalesTheMenuAtOnce) {
  open("debug");
  navigator->resize(1280, GetParam().height);
  EXPECT_DOUBLE_EQ(menu->layout().scale, GetParam().scale);
  for (const auto* button : menu->buttons()) EXPECT_EQ(button->showsSubtitle(), GetParam().subtitles);
  EXPECT_EQ(menu->developerGameButton()->showsSubtitle(), GetParam().subtitles);
  // The buttons keep a least height of 34 even where the scale is halved.
  EXPECT_GE(menu->buttons().front()->height(), 34);
}

// The expected scales fit height / 800, capped at 1: 480 gives 0.6, 400 gives 0.5, and 1080 would
// give 1.35 but stays at 1.0. Subtitles are hidden in the two small cases.
INSTANTIATE_TEST_SUITE_P(Heights, MainMenuHeights,
                         ::testing::Values(HeightCase{480, 0.6, false}, HeightCase{400, 0.5, false},
                                           HeightCase{800, 1.0, true}, HeightCase{1080, 1.0, true}),
                         zv::test::printedName);

// Each toggle owns one flag, and the overall isMuted() stays false even with both set. The tooltip
// names what the next tap will do, so it changes along with the flag.
TEST_F(MainMenuScreenTest, TheAudioTogglesMuteAndStoreSoundEffectsAndMusicApart) {
  open("release");
  EXPECT_FALSE(menu->sfxToggle()->isMuted());
  EXPECT_EQ(menu->sfxToggle()->toolTip(), QStringLiteral("Mute Sound Effects"));
  tap(menu->sfxToggle());
  // Lets the tap's queued work finish before the flag and the stored value are read.
  scheduler.runMicrotasks();
  EXPECT_TRUE(SoundManager::instance().isSfxMuted());
  EXPECT_FALSE(SoundManager::instance().isMusicMuted());
  EXPECT_FALSE(SoundManager::instance().isMuted());
  EXPECT_TRUE(menu->sfxToggle()->isMuted());
  EXPECT_EQ(menu->sfxToggle()->toolTip(), QStringLiteral("Unmute Sound Effects"));
  EXPECT_EQ(preferences->getBool("audio_sfx_muted"), true);
  tap(menu->musicToggle());
  scheduler.runMicrotasks();
  EXPECT_TRUE(menu->musicToggle()->isMuted());
  EXPECT_EQ(menu->musicToggle()->toolTip(), QStringLiteral("Unmute Music"));
  EXPECT_EQ(preferences->getBool("audio_music_muted"), true);
  EXPECT_FALSE(SoundManager::instance().isMuted());
}

}  // namespace
}  // namespace zv
