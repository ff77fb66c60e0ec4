// The server executable as a small host runs it, under a limit of 1,024 open files: far more
// WebSockets than that open and never join, and the account service answers all along.
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "core/json/json.h"
#include "server/support/beast_http_client.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"

namespace zv::server {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// The server executable in a process of its own, started with `fileLimit` as its limit of open
// files, its output read on a thread of the test's; ended with SIGTERM (SIGKILL if it has not ended
// five seconds later) when dropped.
class LimitedServerProcess {
 public:
  LimitedServerProcess(const std::vector<std::string>& arguments, rlim_t fileLimit) {
    std::vector<std::string> texts{ZV_SERVER_EXECUTABLE};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);
    int output[2] = {-1, -1};
    if (pipe(output) != 0) return;
    _pid = fork();
    if (_pid == 0) {
      // Only calls that are safe between fork and exec.
      dup2(output[1], STDOUT_FILENO);
      dup2(output[1], STDERR_FILENO);
      close(output[0]);
      close(output[1]);
      const rlimit limit{fileLimit, fileLimit};
      if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(126);
      execv(argv.front(), argv.data());
      _exit(127);
    }
    close(output[1]);
    _reader = std::thread([this, from = output[0]] {
      char chunk[4096];
      for (ssize_t read = 0; (read = ::read(from, chunk, sizeof chunk)) > 0;) {
        std::lock_guard lock(_mutex);
        _output.append(chunk, static_cast<std::size_t>(read));
        _changed.notify_all();
      }
      close(from);
    });
  }
  LimitedServerProcess(const LimitedServerProcess&) = delete;  // owns the process
  LimitedServerProcess& operator=(const LimitedServerProcess&) = delete;
  ~LimitedServerProcess() {
    if (_pid > 0) {
      kill(_pid, SIGTERM);
      auto ended = std::async(std::launch::async, [pid = _pid] { waitpid(pid, nullptr, 0); });
      if (ended.wait_for(std::chrono::seconds(5)) != std::future_status::ready) kill(_pid, SIGKILL);
      ended.get();
    }
    if (_reader.joinable()) _reader.join();
  }

  bool started() const { return _pid > 0; }
  // Whether the output holds `text` within `limit`.
  bool waitForLine(std::string_view text, std::chrono::seconds limit) {
    std::unique_lock lock(_mutex);
    return _changed.wait_for(lock, limit, [&] { return _output.find(text) != std::string::npos; });
  }
  std::string output() {
    std::lock_guard lock(_mutex);
    return _output;
  }

 private:
  pid_t _pid = -1;
  std::thread _reader;
  std::mutex _mutex;
  std::condition_variable _changed;
  std::string _output;
};

// A loopback port nothing listens on now (the system's choice), for a process to bind next.
std::uint16_t freeLoopbackPort() {
  asio::io_context io;
  tcp::acceptor probe(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  return probe.local_endpoint().port();
}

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
  const std::uint16_t port = freeLoopbackPort();
  const std::uint16_t gamePort = freeLoopbackPort();
  LimitedServerProcess server(
      {"--port", std::to_string(port), "--game-port", std::to_string(gamePort), "--database",
       "sqlite:" + (folder.path() / "accounts.sqlite3").string(), "--assets", zv::test::buildRoot().string()},
      kServerFileLimit);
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
