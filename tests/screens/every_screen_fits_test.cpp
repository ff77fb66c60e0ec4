/*
 * Brings up each listed screen in a 1280 by 720 window and fails when a text does not fit its box
 * or is too small. A table pairs a screen's name with a function that opens it on the fixture and
 * returns the widget to draw, and one parameterised test runs for each row. The fixture replaces
 * process-wide instances in its constructor and clears them in its destructor, so that screens see
 * the same surroundings in each run. Time is virtual: animations and delayed work move on when
 * settle advances the scheduler.
 */
#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "audio/sound_manager.h"
#include "config/app_mode_config.h"
#include "config/build_settings.h"
#include "core/assets/asset_bundle.h"
#include "core/async/wait.h"
#include "core/platform/file_system.h"
#include "core/platform/memory_http_client.h"
#include "core/platform/preferences.h"
#include "core/time/clock.h"
#include "data/database_helper.h"
#include "game/ai/ai_personality_manager.h"
#include "game/story/story_variables.h"
#include "navigation/app_navigator.h"
#include "navigation/route_table.h"
#include "navigation/screen_context.h"
#include "online/online_hub_rules.h"
#include "scenarios/definitions/scenario_definitions.h"
#include "screens/avatar_builder/avatar_builder_screen.h"
#include "screens/deck_builder/deck_builder_screen.h"
#include "screens/main_menu/main_menu_views.h"
#include "screens/main_menu_screen.h"
#include "screens/match/widgets/game_result_banner.h"
#include "screens/match/widgets/pre_battle_overlay.h"
#include "screens/online/lobby_browser_screen.h"
#include "screens/online/login_screen.h"
#include "screens/online/online_mode_screen.h"
#include "screens/settings/settings_screen.h"
#include "screens/settings/ui_settings_screen.h"
#include "screens/story/story_battle_action_panel.h"
#include "screens/story/story_gameplay_screen.h"
#include "screens/story/widgets/question_overlay.h"
#include "screens/world/world_map_test_screen.h"
#include "services/avatar_service.h"
#include "services/localization.h"
#include "services/story_loader_service.h"
#include "services/story_progress_service.h"
#include "support/deck_panel_fixture.h"
#include "support/empty_game_mode_sources.h"
#include "support/fake_audio_engine.h"
#include "support/match_builder.h"
#include "support/online_hub_stage.h"
#include "support/online_match_stage.h"
#include "support/param_names.h"
#include "support/shown_widget.h"
#include "support/test_paths.h"
#include "vfx/player_portrait_vfx_controller.h"
#include "widgets/painting/avatar_image_cache.h"
#include "widgets/painting/boxed_text.h"
#include "widgets/snack_bar.h"
#include "widgets/widget_text_fit.h"

namespace zv {
namespace {

constexpr QSize kSmallWindow{1280, 720};
// Virtual milliseconds allowed for a page change to finish before anything is measured, so a
// larger value costs frames and not real waiting.
constexpr std::int64_t kTransitionMs = 1000;
// The canned replies are registered under this base and the online stage is built with it; the two
// must agree, or a request would find no reply.
constexpr std::string_view kAccountsBase = "http://accounts.test:5000";

// Declared early because the two types need each other: a case's function takes the fixture, and
// the fixture takes the case as its parameter.
class EveryScreenFits;

// One screen as a player first meets it in the small window: how to bring it up, and the widget
// its texts are drawn on.
struct ScreenCase {
  const char* name;
  // The widget is returned by reference and drawn afterwards, so it has to be owned by the
  // fixture, as the navigators and the page are, and not by the function.
  std::function<QWidget&(EveryScreenFits&)> open;
};

// Googletest finds this by the argument's namespace, so it has to stay beside ScreenCase. Without
// it a case would be printed as raw bytes.
void PrintTo(const ScreenCase& screen, std::ostream* out) { *out << screen.name; }

// Names that run long, where a player's own names or the game's longest words go.
const QString kLongPlayer = QStringLiteral("Maximilian Thornwood");

// Every main screen over the shipped assets and texts, on its route over a stand-in main menu
// where the game opens it so, in a debug build with memory preferences, silent audio and a private
// database of saved decks, on virtual time.
class EveryScreenFits : public test::DeckPanelFixture, public ::testing::WithParamInterface<ScreenCase> {
 public:
  // The cases bring their screens up on these.
  using DeckPanelFixture::catalogue;
  using DeckPanelFixture::door;
  using DeckPanelFixture::frames;
  using DeckPanelFixture::sandbox;
  using DeckPanelFixture::scheduler;
  using DeckPanelFixture::settings;

  // Order matters here: the asset bundle is installed before the texts load from it, and the build
  // settings before the app mode is initialised. The members are already built when this body
  // runs.
  EveryScreenFits() {
    AssetBundle::setInstance(std::make_shared<FileAssetBundle>(test::buildRoot()));
    texts.load(AssetBundle::instance());
    Preferences::setInstance(preferences);
    // Drops a sound manager left from an earlier test before configuring one on this fixture's
    // scheduler.
    SoundManager::resetInstance();
    SoundManager::configure(std::make_shared<test::FakeAudioEngine>(), scheduler);
    AvatarImageCache::instance().reset();
    Clock::setInstance(clock);
    // Starts from a copy of the compiled settings and changes only the app mode, so the rest stays
    // as built.
    BuildSettings build = BuildSettings::compiled();
    build.appMode = "debug";
    BuildSettings::setInstance(std::make_shared<const BuildSettings>(build));
    AppModeConfig::initialize();
    settings.setScheduler(&scheduler);
    // Replaces the window mode switch with a task that finishes at once, so that a screen asking
    // for it does not change a real window.
    settings.setWindowSwitch([](bool) -> Task<void> { co_return; });
  }
  ~EveryScreenFits() override {
    // The widgets are dropped by hand because members are destroyed only after this body has
    // ended, and by then the instances cleared below would be gone while the screens still
    // existed.
    navigator.reset();
    page.reset();
    online.navigator.reset();
    test::settleHubEvents();
    // Lets delayed work run out while the services are still in place, before the resets that
    // follow.
    scheduler.advanceBy(100);
    StoryProgressService::resetInstance();
    StoryLoaderService::resetInstance();
    StoryVariablesCatalog::resetInstance();
    ScenarioLibrary::resetForTesting();
    PlayerPortraitVfxController::resetInstance();
    AIPersonalityManager::setInstance(nullptr);
    FileSystem::setInstance(nullptr);
    Clock::setInstance(nullptr);
    AvatarImageCache::instance().reset();
    SoundManager::resetInstance();
    Preferences::setInstance(nullptr);
    BuildSettings::setInstance(nullptr);
    AppModeConfig::reset();
    AssetBundle::setInstance(nullptr);
  }

  // The route pushed over the stand-in menu (or opened first) in the small window.
  QWidget& push(std::string_view route, bool overMenu = true) {
    navigator = std::make_unique<AppNavigator>(routes, frames);
    navigator->resize(kSmallWindow);
    EXPECT_TRUE(test::showExposed(*navigator));
    // The real main menu case passes false here, since it has registered its own page under the
    // same route and opens that one first.
    if (overMenu) {
      routes.add("/main-menu", [] {
        auto menu = std::make_unique<QWidget>();
        menu->setObjectName(QStringLiteral("/main-menu"));
        return menu;
      });
      navigator->openFirst("/main-menu");
      // No time passes between opening the menu and pushing the route; the single settle below
      // covers both.
      navigator->push(route);
    } else {
      navigator->openFirst(route);
    }
    settle(kTransitionMs);
    // Returns the navigator and not the current page, so that the picture covers all that is drawn
    // inside it.
    return *navigator;
  }
  // A page of the small window's size holding what the case puts on it.
  QWidget& shownPage() {
    // The page has to be set beforehand, by blankPage or by the case itself, since it is
    // dereferenced here.
    EXPECT_TRUE(test::showExposed(*page));
    settle(kTransitionMs);
    return *page;
  }
  // Replaces any earlier page and leaves the new one hidden, so that a case can put its widgets on
  // it before it is first shown.
  QWidget& blankPage() {
    page = std::make_unique<QWidget>();
    page->setObjectName(QStringLiteral("page"));
    page->resize(kSmallWindow);
    return *page;
  }

  // Goes forward frame by frame and handles Qt's events after each step, because one large jump
  // would give animations and layouts no chance to answer each other. The last step may run past
  // the asked time: if a frame were 16 ms, 1000 ms would take 63 steps, or 1008 ms.
  void settle(std::int64_t ms) {
    for (std::int64_t at = 0; at < ms; at += FrameTicker::kFrameIntervalMs) {
      scheduler.advanceBy(FrameTicker::kFrameIntervalMs);
      QApplication::processEvents();
    }
    scheduler.runMicrotasks();
    QApplication::processEvents();
  }
  // Clicks the middle of the widget, runs the tasks the click has started, and then waits a full
  // transition, so whatever it opens is in place on return.
  void tap(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    scheduler.runMicrotasks();
    settle(kTransitionMs);
  }

  // A saved deck of sixty fillers with a champion, a castle and a relic.
  void savedDeck(const std::string& name) {
    // The ids below are those of the deck builder case's catalogue, so renaming a card there means
    // renaming it here too.
    DeckSaveRequest request;
    request.deckName = name;
    request.kingCardId = "hero";
    request.castleCardId = "keep";
    request.relicCardIds = "orb";
    request.cardCounts["filler"] = 60;
    sandbox.run(door().saveDeck(std::move(request)));
    // Moves the sandbox's clock on by 1.5 ms, so that a later time stamp differs from the one of
    // this save.
    sandbox.clock().advanceMicros(1500);
  }
  void signIn() {
    (void)online.secrets.write(std::string(AuthService::kTokenKey), "tok-1");
    (void)online.secrets.write(std::string(AuthService::kUserIdKey), "u-1");
    // The stored name is the same as the one in the profile reply below, so the long name appears
    // whichever of the two a screen reads.
    online.preferences.setString(AuthService::kUsernameKey, kLongPlayer.toStdString());
    http.replyAlways(HttpMethod::get, std::string(kAccountsBase) + "/api/health", {200, "{}"});
    http.replyAlways(HttpMethod::get, std::string(kAccountsBase) + "/api/auth/profile",
                     {200, R"({"userId":"u-1","username":"Maximilian Thornwood","currentElo":1180,)"
                           R"("rankTier":"Silver","totalMatchesPlayed":3,"totalWins":2,"totalLosses":1})"});
    // Comes last, because the stored session and the replies have to be there when the accounts
    // start up.
    runToCompletion(scheduler, online.accounts.initialize());
  }

  std::shared_ptr<MemoryPreferences> preferences = std::make_shared<MemoryPreferences>();
  // Installed by the story case alone; the other cases leave the file system instance as it is.
  std::shared_ptr<MemoryFileSystem> storySaves = std::make_shared<MemoryFileSystem>();
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  Localization texts;
  // Built from the texts above, so it has to stay below them: members are constructed in the order
  // they are declared.
  ScreenContext context{scheduler, frames, settings, texts, fixedRandom(5)};
  RouteTable routes;
  // Declared after the routes it is built with, so that it would also be destroyed before them.
  std::unique_ptr<AppNavigator> navigator;
  std::unique_ptr<QWidget> page;
  AvatarService avatars;
  MemoryHttpClient http{scheduler};
  MemoryWebSocketNetwork sockets{scheduler};
  // Takes the HTTP client and the sockets, which therefore have to be declared first.
  test::OnlineMatchStage online{scheduler, frames, settings, http, sockets, std::string(kAccountsBase)};
  // Two sides for the pictures of a match's start.
  PlayerState player1{Player::player1,
                      kLongPlayer.toStdString(),
                      test::unitCard("Sovereign of the Dawn").hero(),
                      test::castleCard("Citadel of Everlasting Light"),
                      {}};
  // The second side has no castle, so the match's start is drawn with one side complete and one
  // without.
  PlayerState player2{Player::player2, "Arcana of the Hanged Man", test::unitCard("Moon Queen").hero(), nullptr, {}};
};

// Shared by the plain menu case and the dialog case. It registers the real menu and opens it as
// the first page, then waits a further kEntryMs beyond the usual transition before the menu is
// used.
QWidget& openMainMenu(EveryScreenFits& f) {
  f.routes.add("/main-menu",
               [&f] { return std::make_unique<MainMenuScreen>(f.context, test::emptyGameModeSources()); });
  QWidget& shown = f.push("/main-menu", false);
  f.settle(MainMenuScreen::kEntryMs);
  return shown;
}

// Each function spells out its reference return type. Without it a lambda would return a QWidget
// by value, which cannot be copied and would not compile.
const ScreenCase kScreens[] = {
    {"main menu", openMainMenu},
    {"game mode dialog",
     [](EveryScreenFits& f) -> QWidget& {
       QWidget& shown = openMainMenu(f);
       auto* menu = dynamic_cast<MainMenuScreen*>(f.navigator->currentPage());
       // An EXPECT is used because googletest's ASSERT macros return without a value and cannot
       // stand in a function that returns one. The check below then keeps a failed cast from being
       // dereferenced.
       EXPECT_NE(menu, nullptr);
       if (menu != nullptr) f.tap(menu->developerGameButton());
       return shown;
     }},
    {"settings",
     [](EveryScreenFits& f) -> QWidget& {
       SettingsScreen::registerRoute(f.routes, f.context);
       return f.push(SettingsScreen::kRoute);
     }},
    {"ui settings",
     [](EveryScreenFits& f) -> QWidget& {
       // This screen is placed directly as the page and not through a route, so it has to be given
       // the window's size by hand.
       f.page = std::make_unique<UISettingsScreen>(f.context);
       f.page->resize(kSmallWindow);
       return f.shownPage();
     }},
    {"deck builder",
     [](EveryScreenFits& f) -> QWidget& {
       // The catalogue comes first, then the saved deck, then the screen. The filler's limit of
       // 200 leaves room for the sixty copies in that deck.
       f.catalogue({
           test::deckPanelCard("filler", "Filler of the Endless Ranks", "unit",
                               {{"cost", 2}, {"deck_limit", 200}, {"stats", test::deckPanelStats()}}),
           test::deckPanelCard("bolt", "Bolt of the Thundering Skies", "spell", {{"cost", 1}}),
           test::deckPanelCard(
               "hero", "Sovereign of the Dawn", "unit",
               {{"stats", test::deckPanelStats({{"isHeroUnit", true}, {"suit", "hearts"}, {"heroRank", "king"}})}}),
           test::deckPanelCard("keep", "Citadel of Everlasting Light", "unit",
                               {{"stats", test::deckPanelStats({{"is_castle", true}})}}),
           test::deckPanelCard("orb", "Orb of Ages", "relic"),
       });
       f.savedDeck("Moonlit Court of the Twelve Houses, Second Draft");
       DeckBuilderScreen::registerRoute(f.routes, f.context);
       return f.push(DeckBuilderScreen::kRoute);
     }},
    {"avatar builder",
     [](EveryScreenFits& f) -> QWidget& {
       // The avatar service has to finish starting before the route opens, since the screen is
       // handed a pointer to it.
       runToCompletion(f.scheduler, f.avatars.initialize());
       f.routes.add(std::string(AvatarBuilderScreen::kRoute),
                    [&f] { return std::make_unique<AvatarBuilderScreen>(f.context, &f.avatars, [](std::string) {}); });
       return f.push(AvatarBuilderScreen::kRoute);
     }},
    {"vs intro",
     [](EveryScreenFits& f) -> QWidget& {
       PreBattleOverlayConfig config;
       // The config holds pointers to the fixture's players, which outlive the overlay because the
       // destructor drops the page first.
       config.player1State = &f.player1;
       config.player2State = &f.player2;
       config.player1Name = kLongPlayer;
       config.player2Name = QStringLiteral("Arcana of the Hanged Man");
       config.player1IsPerson = true;
       QWidget& page = f.blankPage();
       // No delete is needed: the page is the parent, and Qt destroys children with it. The same
       // goes for the notices and the banner in the next case.
       auto* intro = new PreBattleOverlay(
           f.frames, config, [] {}, &page);
       intro->resize(kSmallWindow);
       EXPECT_TRUE(test::showExposed(page));
       // Advances only 600 virtual milliseconds, so the intro is drawn at that point and not after
       // the full transition time.
       f.settle(600);
       return page;
     }},
    {"result banner",
     [](EveryScreenFits& f) -> QWidget& {
       QWidget& page = f.blankPage();
       auto* notices = new SnackBar(&page, f.scheduler);
       GameResultBannerConfig config;
       config.resultType = GameResultType::victory;
       config.winnerName = kLongPlayer;
       config.reason = QStringLiteral("Champion defeated by a spell");
       config.turnCount = 142;
       config.onToggleMinimize = [] {};
       config.onNewGame = [] {};
       config.onBack = [] {};
       config.countdownSeconds = 10;
       config.onCancelCountdown = [] {};
       // The new rating includes the change: 1216 after a gain of 36 means 1180 before, the same
       // rating the profile reply uses.
       config.eloChangeInfo = EloChangeInfo{.newElo = 1216, .change = 36};
       // The config is moved into the banner, so it must not be read after this line.
       auto* banner = new GameResultBanner(std::move(config), notices, &page, [](const QString&) {});
       banner->resize(kSmallWindow);
       return f.shownPage();
     }},
    {"online hub",
     [](EveryScreenFits& f) -> QWidget& {
       f.catalogue({test::deckPanelCard("filler", "Filler", "unit", {{"deck_limit", 200}})});
       f.savedDeck("Moonlit Court of the Twelve Houses, Second Draft");
       // Signing in comes before the hub is opened, so the hub meets a player who already has a
       // session and a saved deck.
       f.signIn();
       f.online.realHub();
       f.online.openHub(kSmallWindow);
       f.settle(kTransitionMs);
       test::settleHubEvents();
       // The online stage has a navigator of its own, and that one is drawn here; the fixture's
       // navigator stays empty in this case.
       return *f.online.navigator;
     }},
    {"login",
     [](EveryScreenFits& f) -> QWidget& {
       // Nothing has signed in here, so the screen is shown as a player without a session meets
       // it.
       f.page = std::make_unique<LoginScreen>(f.online.context, f.online.accounts);
       f.page->resize(kSmallWindow);
       return f.shownPage();
     }},
    {"lobby browser",
     [](EveryScreenFits& f) -> QWidget& {
       f.catalogue({test::deckPanelCard("filler", "Filler", "unit", {{"deck_limit", 200}})});
       f.savedDeck("Moonlit Court of the Twelve Houses, Second Draft");
       f.signIn();
       // The lobby list has to be registered before the screen opens. Its long lobby name and host
       // name are there to strain the row's width.
       f.http.replyAlways(HttpMethod::get, std::string(kAccountsBase) + "/api/lobbies",
                          {200, R"([{"lobbyId":"l-7","hostUsername":"Maximilian Thornwood","hostElo":1180,)"
                                R"("lobbyName":"Friday night duels for the whole guild, bring your best",)"
                                R"("createdAt":"2026-12-25T20:00:00Z"}])"});
       std::vector<HubDeck> decks;
       // Reads the deck back from storage instead of building it by hand, so the screen gets a row
       // of the shape the database really returns.
       for (Json row : f.sandbox.run(f.door().getAllDecks())) decks.push_back(HubDeck{std::move(row)});
       f.online.standInHub();
       f.online.open(LobbyBrowserScreen::kRoute,
                     LobbyBrowserArguments{std::make_shared<const std::vector<HubDeck>>(std::move(decks)), 0},
                     kSmallWindow);
       f.settle(kTransitionMs);
       test::settleHubEvents();
       return *f.online.navigator;
     }},
    {"story scene",
     [](EveryScreenFits& f) -> QWidget& {
       // The memory file system goes in before the story services are reset and configured, so
       // that they start on empty storage and not on saves from the machine or another test.
       FileSystem::setInstance(f.storySaves);
       AIPersonalityManager::setInstance(nullptr);
       ScenarioLibrary::resetForTesting();
       StoryLoaderService::resetInstance();
       StoryVariablesCatalog::resetInstance();
       StoryProgressService::resetInstance();
       StoryProgressService::configureInstance(f.scheduler);
       PlayerPortraitVfxController::configureInstance(f.scheduler);
       StoryGameplaySources sources;
       // Hands the screen an empty card pool at once, so the case does not depend on loading
       // cards.
       sources.cardPool = []() -> Task<std::vector<CardRef>> { co_return std::vector<CardRef>{}; };
       f.routes.add("/story", [&f, sources] {
         return std::make_unique<StoryGameplayScreen>(f.context, "ep_01_awakening", false, sources);
       });
       QWidget& shown = f.push("/story");
       // The scene needs more time than the page change; the check below makes sure that the
       // dialogue is showing, so that the intended view is measured.
       f.settle(2000);
       auto* story = dynamic_cast<StoryGameplayScreen*>(f.navigator->currentPage());
       EXPECT_TRUE(story != nullptr && story->view() == StoryGameplayScreen::View::dialogue);
       return shown;
     }},
    {"world with its first dialogue",
     [](EveryScreenFits& f) -> QWidget& {
       world::WorldMapTestScreen::registerRoute(f.routes, f.context);
       QWidget& shown = f.push(world::WorldMapTestScreen::kRoute, false);
       // Makes the navigator the active window and then allows another second. The check below
       // fails if the first dialogue has not appeared by then.
       QApplication::setActiveWindow(f.navigator.get());
       f.settle(kTransitionMs);
       auto* world = dynamic_cast<world::WorldMapTestScreen*>(f.navigator->currentPage());
       EXPECT_TRUE(world != nullptr && world->dialogueLine() != nullptr) << "the arrival is told in a dialogue";
       return shown;
     }},
};

// Each screen is shown at 1280 x 720 and drawn; every text it writes into a box, and every text of
// Qt's own widgets on it, must fit where it stands and be at least 11 px tall.
TEST_P(EveryScreenFits, EveryTextFitsItsBoxAndIsAtLeast11PxIn1280By720) {
  // Set up before the screen opens, so that it is already in place for whatever is drawn on the
  // way there.
  TextOverflowWatch watch;
  watch.setSmallestTextPx(kSmallestTextPx);
  QWidget& shown = GetParam().open(*this);
  // Stops only on fatal failures. An EXPECT that failed while opening is reported, but the texts
  // are still checked.
  ASSERT_FALSE(HasFatalFailure());
  (void)shown.grab();
  // The picture from the grab is thrown away, as only the painting counts. This call then covers
  // the texts of Qt's own widgets, and both end up in the same report.
  reportWidgetTextOverflows(shown);
  std::string found;
  for (const std::string& line : watch.lines()) found += "\n  " + line;
  EXPECT_TRUE(watch.overflows().empty()) << GetParam().name << ":" << found;
}

// Makes one test per table row, so a new screen needs only a new row.
INSTANTIATE_TEST_SUITE_P(Screens, EveryScreenFits, ::testing::ValuesIn(kScreens), test::printedName);

}  // namespace
}  // namespace zv
