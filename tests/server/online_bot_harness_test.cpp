// The online test harness against the real account service and game server on loopback: two
// registered test accounts go from login to a match both players have set up, through the
// service's matchmaking and the game server's seats.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/async/virtual_scheduler.h"
#include "core/log/log_capture.h"
#include "game/ai/ai_decision_logger.h"
#include "game/unified/unified_game_controller.h"
#include "online/bot/headless_bot.h"
#include "online/bot/online_bot_test_session.h"
#include "server/account_server.h"
#include "server/game/server_catalogue.h"
#include "server/support/api_fixture.h"
#include "server/support/beast_http_client.h"
#include "server/support/beast_web_socket_client.h"
#include "server/support/test_database.h"
#include "support/online_bot_fixture.h"
#include "support/test_paths.h"
#include "vfx/vfx_controller.h"

namespace zv::server {
namespace {

constexpr std::string_view kHarnessKey = "harness-server-key";

class OnlineBotHarnessLoopback : public ::testing::Test {
 protected:
  void SetUp() override {
    ZV_REQUIRE_BACKEND(database);
    AIDecisionLogger::setLogLevel(AILogLevel::quiet);
    ServerConfig config;
    config.port = 0;
    config.database = database.setting();
    config.gamePort = 0;
    config.gameServerUrl.clear();
    config.serverApiKey = std::string(kHarnessKey);
    config.assetRoot = zv::test::buildRoot();
    server = std::make_unique<AccountServer>(config, nullptr, PasswordHashCost::minimal());
    server->start();
    for (const char* name : {"test", "test2"}) {
      ApiRequest request{
          .method = HttpMethod::post,
          .path = "/api/auth/register",
          .body = Json{{"username", name}, {"email", std::string(name) + "@example.org"}, {"password", test::kPassword}}
                      .dump()};
      ASSERT_EQ(server->api().handle(request).status, 200);
    }
  }
  void TearDown() override {
    session.reset();
    scheduler.runUntilIdle();
    if (server) server->stop();
    AIDecisionLogger::setLogLevel(AILogLevel::normal);
  }

  OnlineBotTestSession& makeSession() {
    // The very cards the game server reads; every personality list falls back to the default.
    cards = loadServerCatalogue(zv::test::buildRoot());
    OnlineBotTestPorts ports{.scheduler = scheduler, .http = http, .webSockets = sockets};
    ports.loadCards = [this]() -> Task<std::vector<CardRef>> { co_return cards; };
    ports.loadPersonalities = []() -> Task<std::vector<AIPersonalityRef>> {
      co_return std::vector<AIPersonalityRef>{};
    };
    ports.makeController = [this](GameModeConfig config) {
      return std::make_shared<UnifiedGameController>(
          std::move(config), scheduler,
          UnifiedGameControllerOptions{
              .gameManager = GameManagerOptions{.logSink = log::nullSink(), .sound = makeSilentVfxSound()},
              .audio = std::make_shared<zv::test::SilentMatchAudio>()});
    };
    ports.random = Random(17);
    ports.headlessEngineLog = log::nullSink();
    ports.console = log::nullSink();
    OnlineBotTestSettings settings;
    settings.apiUrl = server->baseUrl();
    settings.gameServerUrl = "ws://127.0.0.1:1";  // the seats' own addresses come with the match
    settings.password = std::string(test::kPassword);
    settings.serverApiKey = std::string(kHarnessKey);
    session = std::make_unique<OnlineBotTestSession>(std::move(ports), settings);
    return *session;
  }

  // Hands the sockets' events on and runs the steps until `done` holds or twenty seconds of real
  // time went by. The virtual clock moves on only while no frame is on its way, 25 ms for every
  // 5 ms of real quiet, so that the players' ten-second waits still outlast a loopback answer.
  bool runUntil(const std::function<bool()>& done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    scheduler.runMicrotasks();
    while (!done() && std::chrono::steady_clock::now() < limit) {
      if (sockets.waitForEvents(std::chrono::milliseconds(5))) {
        sockets.deliver();
        scheduler.runMicrotasks();
      } else {
        scheduler.advanceBy(25);
      }
    }
    return done();
  }
  bool logged(std::string_view part) const {
    return std::any_of(session->log.begin(), session->log.end(),
                       [part](const std::string& line) { return line.find(part) != std::string::npos; });
  }

  test::TestDatabase database{test::Backend::sqlite};
  log::ScopedCapture logs;
  std::unique_ptr<AccountServer> server;
  VirtualScheduler scheduler;
  test::BeastHttpClient http{&scheduler};
  test::BeastWebSocketClient sockets{scheduler};
  std::vector<CardRef> cards;
  std::unique_ptr<OnlineBotTestSession> session;
};

TEST_F(OnlineBotHarnessLoopback, BothAccountsReachAMatchBothPlayersSetUp) {
  makeSession();
  session->start(session->_loadPersonalities());
  session->start(session->_startTest());
  ASSERT_TRUE(runUntil([&] { return !session->running; })) << session->statusText;
  ASSERT_FALSE(session->errorText) << *session->errorText;
  EXPECT_TRUE(logged("Game initialized, watching both AIs play!"));
  EXPECT_TRUE(logged("Bot 1 joined queue"));

  // The service took both random decks and the game server both seats' decks: both players place
  // and both engines start their turn loops on the server's echoes.
  ASSERT_TRUE(runUntil([&] {
    return session->matchController->turnProcessingStarted &&
           logged("[HeadlessBot] Game ready, starting turn processing");
  })) << ::testing::PrintToString(session->log)
      << session->matchController->turnProcessingStarted;
  EXPECT_FALSE(logged("placement error"));
  EXPECT_FALSE(logged("Viewer action rejected"));
  EXPECT_FALSE(logged("[HeadlessBot] Action rejected"));

  session->_stopTest();
  EXPECT_FALSE(session->headlessBot());
  for (const std::string& line : session->log) EXPECT_EQ(line.find(test::kPassword), std::string::npos) << line;
  EXPECT_FALSE(logs.contains("seatKey=")) << "no seat address shows its key";
  EXPECT_FALSE(logs.contains(test::kPassword));
}

}  // namespace
}  // namespace zv::server
