// The server process as it runs: the account service and the game server beside it, the card
// catalogue loaded from the copied card files, a seat reached on the address the lobby hands out.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/assets/asset_bundle.h"
#include "core/async/virtual_scheduler.h"
#include "core/async/wait.h"
#include "core/log/log_capture.h"
#include "core/platform/environment.h"
#include "core/platform/preferences.h"
#include "game/network/game_connection.h"
#include "game/network/match_messages.h"
#include "game/network/setup_messages.h"
#include "server/account_server.h"
#include "server/game/server_catalogue.h"
#include "server/support/api_fixture.h"
#include "server/support/beast_web_socket_client.h"
#include "server/support/test_database.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"

namespace zv::server {
namespace {

// Runs a whole account server with its game server on ports the system picks. Account requests go
// straight into the API handler, while the seat's WebSocket is a real connection. A test signs up
// a player, uploads a deck and opens a lobby, whose answer supplies the address, token and room
// for the join. Socket events and coroutine steps advance in runUntil, so a test that waits for
// the server has to go through it. The catalogue tests start no server: they load the cards from a
// folder and look at the result or at the process-wide services.
class GameServiceLoopback : public ::testing::Test {
 protected:
  void SetUp() override {
    ZV_REQUIRE_BACKEND(database);
    ServerConfig config;
    // Port 0 asks the system for a free port, so runs side by side do not clash; the game port
    // chosen this way is read back through gamePort().
    config.port = 0;
    config.database = database.setting();
    config.gamePort = 0;
    // With no address configured, the lobby has to hand out the loopback address with the port
    // really bound, which the join test checks.
    config.gameServerUrl.clear();
    config.assetRoot = zv::test::buildRoot();
    server = std::make_unique<AccountServer>(config, nullptr, PasswordHashCost::minimal());
    server->start();
  }

  // Skips HTTP and hands the request to the handler in this thread. An empty token leaves the
  // authorization unset, as registering needs.
  ApiResponse call(HttpMethod method, const std::string& path, const Json& body, const std::string& token = {}) {
    ApiRequest request{.method = method, .path = path, .body = body.dump()};
    if (!token.empty()) request.authorization = "Bearer " + token;
    return server->api().handle(request);
  }
  // A function that returns a value cannot use ASSERT, so a refused registration is recorded and
  // the test goes on with whatever token the reply held.
  std::string signUp(const std::string& name) {
    const auto reply = call(HttpMethod::post, "/api/auth/register",
                            Json{{"username", name}, {"email", name + "@example.org"}, {"password", test::kPassword}});
    EXPECT_EQ(reply.status, 200) << reply.body.dump();
    return reply.body.value("token", "");
  }
  std::string uploadDeck(const std::string& token) {
    const Json deck{{"deckName", "Sun Deck"},
                    {"cardIds", std::vector<std::string>(60, "major_magician")},
                    {"kingCardId", "champion_knight"},
                    {"castleCardId", "castle_keep"}};
    const auto reply = call(HttpMethod::post, "/api/decks", deck, token);
    EXPECT_EQ(reply.status, 201) << reply.body.dump();
    return reply.body.value("deckId", "");
  }

  // Hands the sockets' events on and runs the steps until `done` holds or five seconds went by.
  bool runUntil(const std::function<bool()>& done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < limit) {
      // The order matters: deliver passes on what the wait gathered, and the coroutines this wakes
      // go on in runUntilIdle, before `done` is asked again.
      sockets.waitForEvents(std::chrono::milliseconds(20));
      sockets.deliver();
      scheduler.runUntilIdle();
    }
    // Asked once more, so a condition met in the very last pass still counts although the time is
    // up.
    return done();
  }

  test::TestDatabase database{test::Backend::sqlite};
  // Built with the fixture, before SetUp starts the server, so the lines of the start are captured
  // too.
  log::ScopedCapture logs;
  std::unique_ptr<AccountServer> server;
  // Has to stand before the sockets, which are built on it and, in reverse order, destroyed first.
  VirtualScheduler scheduler;
  test::BeastWebSocketClient sockets{scheduler};
};

TEST_F(GameServiceLoopback, TheServerAnswersASeatsJoinOnTheAddressItsLobbyHandsOut) {
  ASSERT_TRUE(server->gamePort());
  const std::string ann = signUp("ann");
  const auto lobby = call(HttpMethod::post, "/api/lobbies", Json{{"deckId", uploadDeck(ann)}, {"lobbyName", "x"}}, ann);
  ASSERT_EQ(lobby.status, 200) << lobby.body.dump();
  const std::string url = lobby.body.value("gameServerUrl", "");
  // Checked as a bool: a failure prints the text here and not the address with its key.
  EXPECT_TRUE(url.starts_with("ws://127.0.0.1:" + std::to_string(*server->gamePort()) + "?seatKey=")) << "no key shown";

  GameConnection connection(scheduler, sockets);
  std::vector<MessagePtr> received;
  connection.onMessage = [&received](MessagePtr message) { received.push_back(std::move(message)); };
  auto opening = connection.connect(url);
  bool opened = false;
  // The lambda captures nothing and takes the task and the flag as parameters: a coroutine's frame
  // keeps its parameters, while captures would die with the temporary lambda at the end of this
  // statement.
  spawn([](Task<bool> task, bool& out) -> Task<void> { out = co_await std::move(task); }(std::move(opening), opened),
        "connect");
  ASSERT_TRUE(runUntil([&] { return opened; }));

  // A wrong token first: refused, the seat still free; then the lobby's token takes it.
  for (const std::string& token : {std::string("not-the-token"), lobby.body.value("gameToken", "")}) {
    connection.send(JoinRequest(
        {.playerName = "ann", .version = "1.0.0", .token = token, .roomId = lobby.body.value("roomId", "")}));
    // 0 in the first pass and 1 in the second, so each pass waits for its own answer.
    const std::size_t before = received.size();
    ASSERT_TRUE(runUntil([&] { return received.size() > before; })) << "no answer to the join";
  }
  ASSERT_EQ(received.size(), 2u);
  // A cast to a reference throws on another message type, so a wrong answer fails the test here.
  EXPECT_EQ(dynamic_cast<const JoinRejected&>(*received[0]).reason, "Invalid game token");
  EXPECT_EQ(dynamic_cast<const JoinAccepted&>(*received[1]).playerNumber, 1);
  connection.dispose();

  server->stop();
  // Shows that the capture holds the server's lines; without it the two checks below would also
  // pass on an empty log.
  EXPECT_TRUE(logs.contains("[GameServer] Card catalogue:"));
  EXPECT_FALSE(logs.contains(lobby.body.value("gameToken", ""))) << "no game token in the log";
  EXPECT_FALSE(logs.contains(url.substr(url.find('=') + 1))) << "nor a seat key";
}

TEST(ServerCatalogue, TheCopiedCardsLoadAndAFolderWithoutCardsStopsTheStart) {
  log::ScopedCapture quiet;
  const std::vector<CardRef> cards = loadServerCatalogue(zv::test::buildRoot());
  EXPECT_GT(cards.size(), 100u);
  EXPECT_TRUE(std::is_sorted(cards.begin(), cards.end(), [](const CardRef& a, const CardRef& b) {
    return a->name < b->name;
  })) << "in name order, as the game reads them";

  zv::test::TempFolder empty;
  EXPECT_ANY_THROW(loadServerCatalogue(empty.path()));
}

// A test that runs the server in its own process has installed its folders, assets and preferences
// first: loading the cards borrows those places and gives back what stood there, also on failure.
TEST(ServerCatalogue, ItGivesBackTheProcessWideServicesItBorrowed) {
  log::ScopedCapture quiet;
  auto environment = std::make_shared<MemoryEnvironment>();
  auto assets = std::make_shared<MemoryAssetBundle>();
  auto preferences = std::make_shared<MemoryPreferences>();
  Environment::setInstance(environment);
  AssetBundle::setInstance(assets);
  Preferences::setInstance(preferences);
  zv::test::TempFolder empty;
  for (const std::filesystem::path& root : {zv::test::buildRoot(), empty.path()}) {
    SCOPED_TRACE(root.string());
    try {
      (void)loadServerCatalogue(root);
    } catch (const std::exception&) {
      // The folder without cards.
    }
    // Compares addresses: an equivalent service put in the old one's place would not do.
    EXPECT_EQ(&Environment::instance(), environment.get());
    EXPECT_EQ(&AssetBundle::instance(), assets.get());
    EXPECT_EQ(&Preferences::instance(), preferences.get());
  }
  // The services are process-wide, so tests that run later would otherwise find this one's. The
  // EXPECTs above do not return on failure, so this is reached then too.
  Preferences::setInstance(nullptr);
  AssetBundle::setInstance(nullptr);
  Environment::setInstance(nullptr);
}

}  // namespace
}  // namespace zv::server
