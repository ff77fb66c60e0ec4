// Clients looping on wrong passwords against the account service on loopback, and one more client
// reading its profile all the while: prints how long the profile reads took (p50, p99, the
// slowest) and how the wrong logins were answered. The service runs in this process as the server
// runs it (four storage threads, passwords at the service's own cost) over a throwaway SQLite file.
//
//   zv_login_flood [--clients 64] [--seconds 10] [--throttle on|off] [--password-lane on|off]
//
// "--throttle off" lets every wrong login reach its password check, so that all of them hash;
// "--password-lane off" runs the logins on the storage threads with every other call, as the
// service did before logins had threads of their own. Exit code 0, or 2 for bad arguments.
// Boost 1.74's awaitable header uses std::exchange without including <utility>.
#include <utility>

#include <boost/asio/connect.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "core/json/json.h"
#include "core/log/log.h"
#include "core/time/clock.h"
#include "server/api/account_api.h"
#include "server/net/http_server.h"
#include "server/security/secrets.h"
#include "server/store/schema.h"
#include "server/store/sqlite_database.h"
#include "support/temp_folder.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

constexpr std::string_view kFloodUsage =
    "usage: zv_login_flood [--clients N] [--seconds S] [--throttle on|off] [--password-lane on|off]\n";

struct FloodOptions {
  int clients = 64;
  double seconds = 10;
  bool throttle = true;
  bool passwordLane = true;
};

std::optional<FloodOptions> floodOptionsOf(int argc, char** argv) {
  FloodOptions options;
  const auto flag = [](std::string_view text) -> std::optional<bool> {
    if (text == "on") return true;
    if (text == "off") return false;
    return std::nullopt;
  };
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view name = argv[i];
    const std::string value = argv[i + 1];
    try {
      if (name == "--clients") {
        options.clients = std::stoi(value);
      } else if (name == "--seconds") {
        options.seconds = std::stod(value);
      } else if (name == "--throttle" && flag(value)) {
        options.throttle = *flag(value);
      } else if (name == "--password-lane" && flag(value)) {
        options.passwordLane = *flag(value);
      } else {
        return std::nullopt;
      }
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }
  if (argc % 2 == 0 || options.clients < 1 || options.seconds <= 0) return std::nullopt;
  return options;
}

// One kept-alive connection to the service, used from one thread.
class FloodClient {
 public:
  explicit FloodClient(std::uint16_t port) : _port(port), _socket(_io) {
    _socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
  }

  // The status of one call, or 0 when the connection failed (it is opened again).
  int call(http::verb verb, const std::string& path, const std::string& body, const std::string& token = {}) {
    http::request<http::string_body> request{verb, path, 11};
    request.set(http::field::host, "127.0.0.1");
    request.set(http::field::content_type, "application/json");
    if (!token.empty()) request.set(http::field::authorization, "Bearer " + token);
    request.body() = body;
    request.prepare_payload();
    beast::error_code error;
    http::write(_socket, request, error);
    http::response<http::string_body> response;
    if (!error) http::read(_socket, _buffer, response, error);
    if (error || !response.keep_alive()) {
      _socket.close(error);
      _buffer.clear();
      _socket = tcp::socket(_io);
      _socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), _port), error);
    }
    lastBody = response.body();
    return static_cast<int>(response.result_int());
  }

  std::string lastBody;

 private:
  std::uint16_t _port;
  asio::io_context _io;
  tcp::socket _socket;
  beast::flat_buffer _buffer;
};

double floodPercentile(std::vector<double> values, double share) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1));
  return values[at];
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zv;
  using namespace zv::server;
  const auto options = floodOptionsOf(argc, argv);
  if (!options) {
    std::fputs(kFloodUsage.data(), stderr);
    return 2;
  }
  log::Logger::instance().setConsoleEnabled(false);
  initialiseCrypto();

  zv::test::TempFolder folder;
  SqliteDatabase database(folder.path() / "accounts.sqlite3");
  migrateSchema(database);
  LoginThrottleSettings throttle;
  throttle.enabled = options->throttle;
  AccountApi api(database,
                 AccountApiSettings{.gameServerUrl = "ws://127.0.0.1:5001",
                                    .passwordCost = PasswordHashCost::interactive(),
                                    .loginThrottle = throttle},
                 std::make_shared<SystemClock>());

  asio::io_context network;
  auto work = asio::make_work_guard(network);
  asio::thread_pool storage(4);
  HttpServerOptions serving{.port = 0};
  if (options->passwordLane) {
    serving.isCostly = [](const ApiRequest& request) {
      return request.method == HttpMethod::post &&
             (request.path == "/api/auth/login" || request.path == "/api/auth/register");
    };
  }
  HttpServer server(network, storage, serving, nullptr,
                    [&api](const ApiRequest& request) { return api.handle(request); });
  server.start();
  std::thread loop([&network] { network.run(); });

  FloodClient reader(server.port());
  const std::string account = R"({"username":"reader","email":"reader@example.org","password":"correct horse"})";
  if (reader.call(http::verb::post, "/api/auth/register", account) != 200) {
    std::fputs("zv_login_flood: could not register the reading player\n", stderr);
    return 1;
  }
  const std::string token = parseJson(reader.lastBody)["token"].get<std::string>();
  FloodClient(server.port())
      .call(http::verb::post, "/api/auth/register",
            R"({"username":"target","email":"target@example.org","password":"correct horse"})");

  std::atomic<bool> stop{false};
  std::mutex tallyMutex;
  std::map<int, long> answers;
  std::vector<std::thread> flood;
  for (int i = 0; i < options->clients; ++i) {
    flood.emplace_back([&, i] {
      FloodClient client(server.port());
      std::map<int, long> own;
      const std::string guess =
          fmt::format(R"({{"username":"{}","password":"wrong guess"}})", i % 2 == 0 ? "target" : "nobody");
      while (!stop) ++own[client.call(http::verb::post, "/api/auth/login", guess)];
      std::lock_guard lock(tallyMutex);
      for (const auto& [status, count] : own) answers[status] += count;
    });
  }
  std::vector<double> latencies;
  std::map<int, long> profileAnswers;
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(options->seconds);
  while (std::chrono::steady_clock::now() < end) {
    const auto started = std::chrono::steady_clock::now();
    ++profileAnswers[reader.call(http::verb::get, "/api/auth/profile", "", token)];
    latencies.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
  }
  stop = true;
  for (auto& thread : flood) thread.join();
  work.reset();
  network.stop();
  loop.join();
  storage.join();
  server.finishCostlyCalls();

  std::printf("clients %d, %.1f s, throttle %s, password lane %s\n", options->clients, options->seconds,
              options->throttle ? "on" : "off", options->passwordLane ? "on" : "off");
  std::printf("profile reads: %zu, p50 %.2f ms, p99 %.2f ms, slowest %.2f ms\n", latencies.size(),
              floodPercentile(latencies, 0.5), floodPercentile(latencies, 0.99),
              latencies.empty() ? 0.0 : *std::max_element(latencies.begin(), latencies.end()));
  for (const auto& [status, count] : profileAnswers) std::printf("  profile %d: %ld\n", status, count);
  for (const auto& [status, count] : answers) std::printf("  wrong login %d: %ld\n", status, count);
  return 0;
}
