/*
 * Drives the online bot harness screen through its loading, set-up, match and error pages, with
 * scripted HTTP replies and an in-memory game server behind it. The fixture builds the screen over
 * forwarding clients and the base fixture's ports, and a virtual scheduler stands in for real
 * time. A test therefore moves the screen by tapping widgets and then advancing the scheduler, and
 * the page it asserts depends on how far that has gone. Teardown destroys the screen first, drains
 * the scheduler, then resets the singletons. The last test needs no screen and checks route
 * registration per build mode.
 */
#include "screens/match/online_bot_test_screen.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "audio/sound_manager.h"
#include "config/app_mode_config.h"
#include "config/build_settings.h"
#include "config/ui_settings.h"
#include "core/platform/memory_http_client.h"
#include "game/unified/unified_game_controller.h"
#include "navigation/app_navigator.h"
#include "navigation/route_table.h"
#include "navigation/screen_context.h"
#include "screens/match/match_screen_view.h"
#include "services/localization.h"
#include "support/fake_audio_engine.h"
#include "support/online_bot_fixture.h"
#include "vfx/player_portrait_vfx_controller.h"
#include "widgets/frame_ticker.h"
#include "widgets/host_panel_button.h"

namespace zv {
namespace {

// A stand-in for the network client the screen owns: it hands every request on to the fixture's.
class BotScreenHttp final : public HttpClient {
 public:
  explicit BotScreenHttp(HttpClient& to) : _to(to) {}
  Future<HttpResponse> send(HttpRequest request) override { return _to.send(std::move(request)); }

 private:
  // The screen's sources take a shared pointer to this wrapper, while the wrapped client stays the
  // fixture's and has to outlive it.
  HttpClient& _to;
};

// A stand-in that hands every socket on to the in-memory network.
class BotScreenSockets final : public WebSocketClient {
 public:
  explicit BotScreenSockets(WebSocketClient& to) : _to(to) {}
  Future<std::shared_ptr<WebSocket>> connect(const std::string& url, std::size_t maxMessageBytes) override {
    return _to.connect(url, maxMessageBytes);
  }

 private:
  WebSocketClient& _to;
};

// The harness screen over the scripted account service and the in-memory game server.
class OnlineBotTestScreenTest : public test::OnlineBotFixture {
 protected:
  // Both singletons are configured with this fixture's scheduler, so the destructor has to reset
  // them before the base class destroys it.
  OnlineBotTestScreenTest() {
    SoundManager::resetInstance();
    SoundManager::configure(std::make_shared<test::FakeAudioEngine>(), scheduler);
    PlayerPortraitVfxController::configureInstance(scheduler);
  }
  // No virtual time passes here, so the returned screen is still on its loading page; callers
  // advance by 1 ms to reach the set-up page.
  OnlineBotTestScreen& openScreen() {
    screen = makeScreen();
    screen->resize(1280, 720);
    screen->show();
    return *screen;
  }
  // Returns the screen unshown and owned by the caller, so the same recipe serves openScreen() and
  // the route factory of the navigation test.
  std::unique_ptr<OnlineBotTestScreen> makeScreen() {
    OnlineBotTestPorts made = ports();
    OnlineBotTestScreenSources sources;
    sources.http = std::make_shared<BotScreenHttp>(http);
    sources.webSockets = std::make_shared<BotScreenSockets>(network);
    sources.loadCards = made.loadCards;
    // The 1 ms delay suspends the load, which gives a test a moment to see the loading page before
    // the lists are filled.
    sources.loadPersonalities = [this]() -> Task<std::vector<AIPersonalityRef>> {
      co_await scheduler.delay(1);
      co_return personalities;
    };
    sources.makeController = made.makeController;
    sources.settings = settings;
    sources.wallClock = &wallClock;
    return std::make_unique<OnlineBotTestScreen>(context, std::move(sources));
  }
  // The screen goes first, so that whatever it leaves queued can run out while the fixture's
  // clients and scheduler still exist.
  ~OnlineBotTestScreenTest() override {
    screen.reset();
    scheduler.runUntilIdle();
    SoundManager::resetInstance();
    PlayerPortraitVfxController::resetInstance();
  }
  // The failed assertion returns from this helper alone, not from the test. After the click,
  // queued microtasks run but no timer time passes, so a start that needs delays is still under
  // way on return.
  void tap(QWidget* widget) {
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    scheduler.runMicrotasks();
  }
  // Matches a substring of a single log line; the screen must still exist.
  bool screenLogged(std::string_view part) const {
    for (const std::string& line : screen->session().log)
      if (line.find(part) != std::string::npos) return true;
    return false;
  }

  // The context is built from the members above it, so they are declared first. The screen comes
  // last and would be destroyed before them.
  FrameTicker frames{scheduler};
  UISettings uiSettings;
  Localization texts;
  ScreenContext context{scheduler, frames, uiSettings, texts, fixedRandom(5)};
  std::unique_ptr<OnlineBotTestScreen> screen;
};

TEST_F(OnlineBotTestScreenTest, OpensOnTheSetUpPageWithTheFieldsAndBothPersonalityLists) {
  OnlineBotTestScreen& opened = openScreen();
  EXPECT_EQ(opened.page(), OnlineBotTestScreen::Page::loading);
  EXPECT_EQ(opened.loadingText(), "Loading personalities...");
  // Exactly the delay of loadPersonalities, so this step ends the loading page.
  scheduler.advanceBy(1);
  ASSERT_EQ(opened.page(), OnlineBotTestScreen::Page::setup);
  EXPECT_EQ(opened.titleText(), "Online Bot Test - Setup");
  EXPECT_EQ(opened.apiUrlField()->text().toStdString(), settings.apiUrl);
  EXPECT_EQ(opened.gameServerUrlField()->text().toStdString(), settings.gameServerUrl);
  EXPECT_EQ(opened.usernameField(1)->text(), "test");
  EXPECT_EQ(opened.usernameField(2)->text(), "test2");
  for (int bot : {1, 2}) {
    EXPECT_EQ(opened.passwordField(bot)->echoMode(), QLineEdit::Password);
    EXPECT_EQ(opened.passwordField(bot)->text(), "pw-secret-17");
  }
  ASSERT_EQ(opened.personalityList(1)->count(), static_cast<int>(personalities.size()));
  EXPECT_EQ(opened.personalityList(1)->itemText(0).toStdString(), personalities[0]->character.name);
  EXPECT_EQ(opened.personalityList(1)->currentIndex(), 0);
  EXPECT_EQ(opened.personalityList(2)->currentIndex(), 1) << "the headless bot takes the second";

  // Choosing a personality sets that bot's.
  opened.personalityList(2)->setCurrentIndex(2);
  // Qt does not emit activated() when the index is set from code, only when a user picks an entry,
  // so the test emits the signal itself.
  Q_EMIT opened.personalityList(2)->activated(2);
  EXPECT_EQ(opened.session().headlessPersonality, personalities[2]);
}

TEST_F(OnlineBotTestScreenTest, StartTestReachesTheMatchViewAndTheStopButtonReturnsToTheSetUp) {
  scriptHappyStart();
  OnlineBotTestScreen& opened = openScreen();
  scheduler.advanceBy(1);
  tap(opened.startButton());
  EXPECT_EQ(opened.page(), OnlineBotTestScreen::Page::loading);
  EXPECT_EQ(opened.titleText(), "Online Bot Test");
  EXPECT_TRUE(opened.loadingLogBox()->isVisible()) << "the log box follows once the log holds lines";
  // The start spans several requests and delays, so the scheduler is run until the page changes;
  // on failure the loading text tells how far it got.
  ASSERT_TRUE(runUntil([&] { return opened.page() == OnlineBotTestScreen::Page::match; }))
      << opened.loadingText().toStdString();
  EXPECT_EQ(opened.titleText(), "");
  ASSERT_NE(opened.matchView(), nullptr);
  EXPECT_EQ(opened.matchLogStrip()->height(), OnlineBotTestScreen::kLogStripHeight);
  EXPECT_TRUE(opened.matchLogStrip()->toPlainText().contains("Game initialized, watching both AIs play!"));
  ASSERT_NE(opened.actionPanel(), nullptr);
  EXPECT_EQ(opened.actionPanel()->stopButton()->toolTip(), "Stop Test");

  // Counted before the stop and compared with "at least", because stopping may add lines of its
  // own but must not clear the log.
  const std::size_t lines = opened.session().log.size();
  tap(opened.actionPanel()->stopButton());
  EXPECT_EQ(opened.page(), OnlineBotTestScreen::Page::setup);
  EXPECT_EQ(opened.matchView(), nullptr);
  EXPECT_TRUE(controllers.front()->isDisposed);
  EXPECT_GE(opened.session().log.size(), lines) << "the log stays until the next start";
  EXPECT_EQ(opened.usernameField(2)->text(), "test2");
}

TEST_F(OnlineBotTestScreenTest, ClosingTheScreenDuringTheMatchEndsBothPlayers) {
  scriptHappyStart();
  OnlineBotTestScreen& opened = openScreen();
  scheduler.advanceBy(1);
  tap(opened.startButton());
  ASSERT_TRUE(runUntil([&] { return opened.page() == OnlineBotTestScreen::Page::match; }));
  // Waits for more than four entries under actions[2], so the screen is destroyed in the middle of
  // play and not just as the match page appears.
  ASSERT_TRUE(runUntil([&] { return server.actions[2].size() > 4; }, 30'000));
  screen.reset();
  EXPECT_TRUE(controllers.front()->isDisposed);
  // A loop that kept setting new timers would stop the scheduler from becoming idle, so this and
  // the timer count together show that both players ended.
  EXPECT_TRUE(scheduler.runUntilIdle());
  EXPECT_EQ(scheduler.pendingTimers(), 0u) << "no ping, pause or turn loop of either player is left";
}

TEST_F(OnlineBotTestScreenTest, AFailedStartShowsTheErrorPageAndBackToSetupKeepsTheEditedFields) {
  reply(HttpMethod::post, "/api/auth/login", 401, R"({"error":"Invalid credentials"})");
  OnlineBotTestScreen& opened = openScreen();
  scheduler.advanceBy(1);
  // The typed letter is appended to the prefilled "test". The resulting "testx" has to appear in
  // the error text, in the login body and in the field after the return.
  QTest::keyClicks(opened.usernameField(1), "x");
  tap(opened.startButton());
  scheduler.runUntilIdle();
  ASSERT_EQ(opened.page(), OnlineBotTestScreen::Page::error);
  EXPECT_EQ(opened.titleText(), "Online Bot Test - Error");
  EXPECT_EQ(opened.errorViewText(), R"(Exception: Auth failed for testx: 401 {"error":"Invalid credentials"})");
  // The login is the first request sent, and its body is dereferenced, so a start that sent
  // something else first would break this check.
  EXPECT_EQ(parseJson(*http.requests().front().body)["username"], "testx") << "the edited field goes to the login";

  tap(opened.backToSetupButton());
  EXPECT_EQ(opened.page(), OnlineBotTestScreen::Page::setup);
  EXPECT_EQ(opened.usernameField(1)->text(), "testx");
  EXPECT_TRUE(screenLogged("ERROR: Exception: Auth failed for testx"));
}

// The harness opened from another screen: its back arrow and Escape (also from a field being
// typed in) return there from the set-up and error pages.
TEST_F(OnlineBotTestScreenTest, TheBackArrowAndEscapeReturnToWhereTheHarnessWasOpenedFrom) {
  struct Case {
    const char* name;
    bool fromError;
    bool escape;
  };
  const std::vector<Case> cases = {
      {"arrow on the set-up page", false, false},
      {"Escape in a field of the set-up page", false, true},
      {"Escape on the error page", true, true},
  };
  // Each case builds its own route table and navigator, so no page stack carries over from the
  // case before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The reply has to be scripted before the start button is tapped, since the login consumes it.
    if (c.fromError) reply(HttpMethod::post, "/api/auth/login", 401, R"({"error":"Invalid credentials"})");
    RouteTable routes;
    routes.add("/origin", [] { return std::make_unique<QWidget>(); });
    routes.add("/online-bot-test", [this]() -> std::unique_ptr<QWidget> { return makeScreen(); });
    auto navigator = std::make_unique<AppNavigator>(routes, frames);
    navigator->resize(1280, 720);
    navigator->show();
    navigator->openFirst("/origin");
    // Pushing on top of "/origin" leaves a page underneath, which the back arrow and Escape can
    // return to.
    navigator->push("/online-bot-test");
    // Ample time for the navigator to bring the page in and for the 1 ms personality load to
    // finish.
    scheduler.advanceBy(1000);
    auto* harness = dynamic_cast<OnlineBotTestScreen*>(navigator->currentPage());
    ASSERT_NE(harness, nullptr);
    ASSERT_EQ(harness->page(), OnlineBotTestScreen::Page::setup);
    if (c.fromError) {
      tap(harness->startButton());
      scheduler.runUntilIdle();
      ASSERT_EQ(harness->page(), OnlineBotTestScreen::Page::error);
    }
    ASSERT_NE(harness->backButton(), nullptr);
    EXPECT_TRUE(harness->backButton()->isVisible());
    if (c.escape) {
      QWidget* field = harness->usernameField(1);
      // On the set-up page the key goes to a text field, which must not swallow it; on the error
      // page it goes to the screen itself.
      QTest::keyClick(c.fromError ? static_cast<QWidget*>(harness) : field, Qt::Key_Escape);
    } else {
      tap(harness->backButton());
    }
    scheduler.advanceBy(1000);
    EXPECT_EQ(navigator->routeNames(), std::vector<std::string>{"/origin"});
    // The navigator owns the pages, so resetting it destroys them, and the drain that follows
    // finishes their leftovers before the next case.
    navigator.reset();
    scheduler.runUntilIdle();
  }
}

TEST(OnlineBotTestScreenRoute, TheRouteExistsInDebugBuildsOnly) {
  for (const char* mode : {"debug", "release"}) {
    SCOPED_TRACE(mode);
    BuildSettings build;
    build.appMode = mode;
    BuildSettings::setInstance(std::make_shared<const BuildSettings>(build));
    // Runs after the build settings are installed, because the mode it sets up has to be the one
    // chosen for this pass.
    AppModeConfig::initialize();
    VirtualScheduler scheduler;
    FrameTicker frames(scheduler);
    UISettings settings;
    Localization texts;
    ScreenContext context{scheduler, frames, settings, texts, fixedRandom(1)};
    RouteTable routes;
    OnlineBotTestScreen::registerRoute(routes, context);
    EXPECT_EQ(routes.contains("/online-bot-test"), std::string(mode) == "debug");
  }
  // There is no fixture to clean up here, so both process-wide settings are cleared by hand for
  // the tests that follow.
  AppModeConfig::reset();
  BuildSettings::setInstance(nullptr);
}

}  // namespace
}  // namespace zv
