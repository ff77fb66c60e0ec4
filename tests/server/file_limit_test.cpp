// The server executable as a small host runs it, under a limit of 1,024 open files: far more
// WebSockets than that open and never join, and the account service answers all along.
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <sys/resource.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/json/json.h"
#include "server/support/beast_http_client.h"
#include "server/support/server_executable.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"

namespace zv::server {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// Opens a WebSocket to the game port from `source`, a loopback address of its own, and joins
// nothing. False when the server closed it before the opening handshake ended.
bool openIdleSocket(asio::io_context& io, std::vector<std::unique_ptr<websocket::stream<tcp::socket>>>& open,
                    const std::string& source, std::uint16_t port) {
  auto ws = std::make_unique<websocket::stream<tcp::socket>>(io);
  beast::error_code error;
  ws->next_layer().open(tcp::v4(), error);
  ws->next_layer().bind(tcp::endpoint(asio::ip::make_address(source), 0), error);
  ws->next_layer().connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), error);
  if (error) return false;
  bool done = false;
  ws->async_handshake("127.0.0.1", "/", [&](beast::error_code handshake) {
    error = handshake;
    done = true;
  });
  io.restart();
  io.run_for(std::chrono::seconds(5));
  if (!done) {
    ws->next_layer().cancel(error);
    io.restart();
    io.run();
    return false;
  }
  if (error) return false;
  open.push_back(std::move(ws));
  return true;
}

TEST(ServerUnderAFileLimit, IdleWebSocketsBeyondItAreTurnedAwayAndTheAccountServiceAnswersThroughout) {
  constexpr rlim_t kServerFileLimit = 1024;
  constexpr int kIdleSockets = 1100;
  // A loopback address of their own for every 25 of them: no address reaches its own limit, so it
  // is the total that turns them away.
  constexpr int kSocketsPerSource = 25;
  rlimit own{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &own), 0);
  if (own.rlim_cur < 4096) {
    own.rlim_cur = std::min<rlim_t>(own.rlim_max, 4096);
    if (own.rlim_cur < 2 * kIdleSockets || setrlimit(RLIMIT_NOFILE, &own) != 0)
      GTEST_SKIP() << "this process may not open the " << kIdleSockets << " sockets";
  }

  zv::test::TempFolder folder;
  const std::uint16_t port = test::freeLoopbackPort();
  const std::uint16_t gamePort = test::freeLoopbackPort();
  test::ServerExecutable server(
      {"--port", std::to_string(port), "--game-port", std::to_string(gamePort), "--database",
       "sqlite:" + (folder.path() / "accounts.sqlite3").string(), "--assets", zv::test::buildRoot().string()},
      rlim_t{kServerFileLimit});
  ASSERT_TRUE(server.started());
  ASSERT_TRUE(server.waitForLine("[GameServer] Listening on port", std::chrono::seconds(60))) << server.output();

  const test::BeastHttpClient http;
  const std::string base = fmt::format("http://127.0.0.1:{}", port);
  const auto registered =
      http.fetch({.method = HttpMethod::post,
                  .url = base + "/api/auth/register",
                  .headers = {{"Content-Type", "application/json"}},
                  .body = R"({"username":"ann","email":"ann@example.org","password":"correct horse"})"});
  ASSERT_EQ(registered.statusCode, 200) << registered.body;
  const std::string token = parseJson(registered.body)["token"].get<std::string>();
  const auto profileStatus = [&] {
    return http
        .fetch({.method = HttpMethod::get,
                .url = base + "/api/auth/profile",
                .headers = {{"Authorization", "Bearer " + token}}})
        .statusCode;
  };

  asio::io_context io;
  std::vector<std::unique_ptr<websocket::stream<tcp::socket>>> open;
  int turnedAway = 0;
  for (int i = 0; i < kIdleSockets; ++i) {
    const std::string source =
        fmt::format("127.0.{}.{}", 1 + i / kSocketsPerSource / 250, 2 + (i / kSocketsPerSource) % 250);
    if (!openIdleSocket(io, open, source, gamePort)) ++turnedAway;
    if (i % 100 == 99) {
      ASSERT_EQ(profileStatus(), 200) << "after " << i + 1 << " sockets";
    }
  }

  EXPECT_EQ(profileStatus(), 200) << "at the game server's limit";
  EXPECT_GT(open.size(), 100u);
  EXPECT_LT(open.size(), kServerFileLimit - 64) << "the sockets held leave files for everything else";
  EXPECT_EQ(static_cast<int>(open.size()) + turnedAway, kIdleSockets);
  EXPECT_EQ(server.output().find("Too many open files"), std::string::npos) << server.output();
}

}  // namespace
}  // namespace zv::server
