// The online hub and its login screen against the real account service on a loopback port, as a
// new player meets them: register, the profile, a deck uploaded twice, logout.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config/auto_test_config.h"
#include "core/async/task_scope.h"
#include "core/log/log_capture.h"
#include "core/platform/preferences.h"
#include "core/platform/secure_storage.h"
#include "screens/online/login_screen.h"
#include "screens/online/multiplayer_game_screen.h"
#include "screens/online/online_mode_screen.h"
#include "screens/online/online_screen_parts.h"
#include "server/account_server.h"
#include "server/support/beast_http_client.h"
#include "server/support/beast_web_socket_client.h"
#include "server/support/test_database.h"
#include "services/matchmaking_service.h"
#include "support/deck_panel_fixture.h"
#include "support/online_hub_stage.h"
#include "support/starter_decks.h"
#include "support/test_paths.h"
#include "widgets/host_panel_button.h"
#include "widgets/snack_bar.h"

namespace zv {
namespace {

// How long the whole flow may take on the wall clock.
constexpr std::int64_t kHubLoopbackWallMs = 30'000;
constexpr std::int64_t kHubLoopbackStepMs = 20;
constexpr std::int64_t kHubLoopbackTransitionMs = 400;

class OnlineHubLoopback : public test::DeckPanelFixture {
 protected:
  void SetUp() override {
    ZV_REQUIRE_BACKEND(database);
    AutoTestConfig::reset();
    server::ServerConfig config;
    config.port = 0;
    config.database = database.setting();
    config.gamePort = 0;
    config.gameServerUrl.clear();
    config.serverApiKey = "hub-loopback-key";
    config.assetRoot = zv::test::buildRoot();
    accountServer = std::make_unique<server::AccountServer>(config, nullptr, server::PasswordHashCost::minimal());
    accountServer->start();
    stage =
        std::make_unique<test::OnlineHubStage>(scheduler, frames, settings, http, sockets, accountServer->baseUrl());
    // Local names for the starter deck's champion, castle and relic; the server knows them all.
    const test::StarterDeck& starter = test::starterDecks().front();
    catalogue({test::deckPanelCard(starter.champion, "Starter Champion", "unit"),
               test::deckPanelCard(starter.castle, "Starter Castle", "unit"),
               test::deckPanelCard(starter.relic, "Starter Relic", "relic")});
  }
  void TearDown() override {
    stage.reset();
    test::settleHubEvents();
    scheduler.runUntilIdle();
    if (accountServer) accountServer->stop();
  }

  // Runs the Qt loop, the sockets and virtual time together until `done` holds.
  bool pump(const std::function<bool()>& done) {
    QElapsedTimer wall;
    wall.start();
    while (!done() && wall.elapsed() < kHubLoopbackWallMs) {
      QApplication::processEvents();
      test::settleHubEvents();
      sockets.deliver();
      scheduler.runMicrotasks();
      if (done()) break;
      sockets.waitForEvents(std::chrono::milliseconds(2));
      scheduler.advanceBy(kHubLoopbackStepMs);
    }
    return done();
  }
  void savedStarterDeck() {
    const test::StarterDeck& starter = test::starterDecks().front();
    DeckSaveRequest request;
    request.deckName = starter.name;
    request.kingCardId = starter.champion;
    request.castleCardId = starter.castle;
    request.relicCardIds = starter.relic;
    for (const auto& [id, count] : starter.cards) request.cardCounts[id] = count;
    sandbox.run(door().saveDeck(std::move(request)));
  }
  // The starter deck as the local deck store hands it to the upload.
  static Json starterDeckJson() {
    const test::StarterDeck& starter = test::starterDecks().front();
    Json counts = Json::object();
    for (const auto& [id, count] : starter.cards) counts[id] = count;
    return Json{{"deck_name", starter.name},
                {"king_card_id", starter.champion},
                {"castle_card_id", starter.castle},
                {"relic_card_ids", starter.relic},
                {"card_counts", counts},
                {"socket_slots", Json::array()}};
  }
  void tapButton(QWidget* button) {
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    scheduler.runMicrotasks();
  }

  server::test::TestDatabase database{server::test::Backend::sqlite};
  log::ScopedCapture logs;
  std::unique_ptr<server::AccountServer> accountServer;
  server::test::BeastHttpClient http{&scheduler};
  server::test::BeastWebSocketClient sockets{scheduler};
  std::unique_ptr<test::OnlineHubStage> stage;
};

TEST_F(OnlineHubLoopback, ANewPlayerRegistersSeesTheProfileUploadsADeckTwiceAndLogsOut) {
  savedStarterDeck();
  OnlineModeScreen& hub = stage->open();
  ASSERT_TRUE(pump([&] { return !hub.isLoading(); }));
  ASSERT_FALSE(hub.isAuthenticatedView());

  tapButton(hub.loginButton());
  scheduler.advanceBy(kHubLoopbackTransitionMs);
  auto* login = dynamic_cast<LoginScreen*>(stage->navigator->currentPage());
  ASSERT_NE(login, nullptr);
  tapButton(login->switchButton());
  login->usernameField()->setText("  newcomer  ");
  login->emailField()->setText("newcomer@example.org");
  login->passwordField()->setText("a good password");
  login->confirmField()->setText("a good password");
  tapButton(login->mainButton());
  ASSERT_TRUE(pump([&] { return stage->currentRoute() == "/online-mode" && hub.decks().size() == 1; }))
      << login->errorBoxText().toStdString();
  ASSERT_TRUE(hub.isAuthenticatedView());
  const QStringList texts = hub.visibleTexts();
  for (const char* text : {"newcomer", "ELO: 1000", "Rank: Bronze", "0W / 0L (0%)"})
    EXPECT_TRUE(texts.contains(text)) << text << " in " << texts.join('|').toStdString();
  EXPECT_TRUE(texts.contains("Starter Champion • Starter Castle • Starter Relic • 60 cards"))
      << texts.join('|').toStdString();

  // Each upload answers the server's id for the deck; the second one keeps it.
  std::vector<std::string> uploaded;
  for (int round = 0; round < 2; ++round) {
    hub.selectDeck(0);
    tapButton(hub.findMatchButton());
    ASSERT_TRUE(pump([&] { return !hub.isSyncing(); }));
    ASSERT_TRUE(stage->matchmaking.has_value()) << hub.notices()->text().toStdString();
    uploaded.push_back(stage->matchmaking->serverDeckId);
    stage->matchmaking.reset();
    stage->navigator->pop();
    scheduler.advanceBy(kHubLoopbackTransitionMs);
  }
  EXPECT_FALSE(uploaded[0].empty());
  EXPECT_EQ(uploaded[1], uploaded[0]);

  tapButton(hub.logoutButton());
  ASSERT_TRUE(pump([&] { return !hub.isAuthenticatedView(); }));
  EXPECT_TRUE(hub.visibleTexts().contains("Online Multiplayer"));
  EXPECT_FALSE(logs.contains("a good password"));
}

TEST_F(OnlineHubLoopback, ARunningMatchTheServiceReportsIsRejoinedIntoTheNetworkedMatchScreen) {
  MultiplayerGameScreen::registerRoute(stage->routes, stage->context, stage->network);
  savedStarterDeck();
  // Two players queue through the service with the starter deck; the second one's join makes the
  // match and its room on the game server.
  MemorySecureStorage otherSecrets;
  MemoryPreferences otherPreferences;
  AuthService other(http, otherSecrets, accountServer->baseUrl(), &otherPreferences);
  MatchmakingService firstQueue(stage->accounts, scheduler);
  MatchmakingService secondQueue(other, scheduler);
  TaskScope steps;
  bool queued = false;
  steps.spawn([](AuthService& first, AuthService& second, MatchmakingService& firstQueue,
                 MatchmakingService& secondQueue, bool& done) -> Task<void> {
    const AuthResult one = co_await first.registerUser("ann", "ann@example.org", "ann's password");
    const AuthResult two = co_await second.registerUser("bob", "bob@example.org", "bob's password");
    if (!one.success || !two.success) co_return;
    const std::string firstDeck = co_await first.syncDeckToServer(starterDeckJson());
    const std::string secondDeck = co_await second.syncDeckToServer(starterDeckJson());
    const bool firstIn = co_await firstQueue.joinQueue(firstDeck);
    const bool secondIn = co_await secondQueue.joinQueue(secondDeck);
    done = firstIn && secondIn;
  }(stage->accounts, other, firstQueue, secondQueue, queued));
  ASSERT_TRUE(pump([&] { return queued; }));
  // The service pairs the two at a status poll.
  ASSERT_TRUE(pump([&] {
    return firstQueue.status() == MatchmakingStatus::matched && secondQueue.status() == MatchmakingStatus::matched;
  })) << firstQueue.error().value_or("")
      << secondQueue.error().value_or("");
  firstQueue.dispose();
  secondQueue.dispose();

  OnlineModeScreen& hub = stage->open();
  ASSERT_TRUE(pump([&] { return !hub.isLoading(); }));
  ASSERT_TRUE(hub.activeGame().has_value()) << "the service reports the match";
  EXPECT_TRUE(hub.visibleTexts().contains("You have an active game in progress!"));
  EXPECT_TRUE(hub.activeGame()->gameToken.has_value());
  tapButton(hub.rejoinButton());
  EXPECT_TRUE(hub.isReconnecting());
  ASSERT_TRUE(pump([&] { return stage->currentRoute() == MultiplayerGameScreen::kRoute; }))
      << hub.notices()->text().toStdString();
  scheduler.advanceBy(kHubLoopbackTransitionMs);
  test::settleHubEvents();
  EXPECT_EQ(stage->navigator->routeNames(), (std::vector<std::string>{"/main-menu", "/multiplayer-game"}))
      << "the match screen replaced the hub";
}

}  // namespace
}  // namespace zv
