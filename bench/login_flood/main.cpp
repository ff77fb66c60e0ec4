// An honest player against a flood of clients on the account service on loopback. The player logs
// in every 100 ms and reads its profile every 20 ms, first alone for a calm spell, then while the
// flood runs: prints how many of its logins were served and their latency in both spells, the
// latency of its profile reads, how the flood was answered, and whether the service met its
// targets (every honest login served, its p99 within 1.5 times the calm p99, the profile's p99 at
// most 50 ms). The service runs in this process as the server runs it (one network thread, four
// storage threads, two password threads, passwords at the service's own cost) over a throwaway
// SQLite file.
//
//   zv_login_flood [--flood register|taken|login] [--clients 48] [--addresses 48] [--seconds 20]
//                  [--calm-seconds 10] [--throttle on|off] [--server-cpus LIST] [--client-cpus LIST]
//
// "register" floods registrations of new names, "taken" registrations of a name already taken,
// "login" wrong passwords for an account and for an unknown name. The flood comes from
// `--addresses` loopback addresses (127.0.1.x), the player from one of its own. "--throttle off"
// lets every login and registration through the throttles. "--server-cpus" keeps the service's
// threads to those processors and "--client-cpus" the player's and the flood's to theirs ("0,1",
// "2-7"). Exit code 0 when the targets are met, 1 when one is missed, 2 for bad arguments.
// Boost 1.74's awaitable header uses std::exchange without including <utility>.
#include <utility>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "bench/game_server_load/load_threads.h"
#include "core/json/json.h"
#include "core/log/log.h"
#include "core/time/clock.h"
#include "server/api/account_api.h"
#include "server/net/http_server.h"
#include "server/security/password_hasher.h"
#include "server/security/secrets.h"
#include "server/store/schema.h"
#include "server/store/sqlite_database.h"
#include "support/temp_folder.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Steady = std::chrono::steady_clock;

constexpr std::string_view kFloodUsage =
    "usage: zv_login_flood [--flood register|taken|login] [--clients N] [--addresses N] [--seconds S]\n"
    "                      [--calm-seconds S] [--throttle on|off] [--server-cpus LIST] [--client-cpus LIST]\n";

// The honest player's pace, and the targets the service is held to.
constexpr auto kLoginEvery = std::chrono::milliseconds(100);
constexpr auto kProfileEvery = std::chrono::milliseconds(20);
constexpr double kMostLoginSlowdown = 1.5;
constexpr double kMostProfileP99Ms = 50;
// As the server runs.
constexpr std::size_t kStorageThreads = 4;
constexpr std::size_t kPasswordThreads = 2;
constexpr std::size_t kPasswordQueue = 16;

constexpr std::string_view kPlayerAddress = "127.0.0.2";
constexpr std::string_view kSetUpAddress = "127.0.0.3";
constexpr std::string_view kPassword = "correct horse battery";

enum class Flood { registration, takenName, wrongLogin };

struct FloodOptions {
  Flood flood = Flood::registration;
  int clients = 48;
  int addresses = 48;
  double seconds = 20;
  double calmSeconds = 10;
  bool throttle = true;
  std::vector<int> serverCpus;
  std::vector<int> clientCpus;
};

std::optional<FloodOptions> floodOptionsOf(int argc, char** argv) {
  FloodOptions options;
  const auto flag = [](std::string_view text) -> std::optional<bool> {
    if (text == "on") return true;
    if (text == "off") return false;
    return std::nullopt;
  };
  const std::map<std::string_view, Flood> floods{
      {"register", Flood::registration}, {"taken", Flood::takenName}, {"login", Flood::wrongLogin}};
  if (argc % 2 == 0) return std::nullopt;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view name = argv[i];
    const std::string value = argv[i + 1];
    try {
      if (name == "--flood" && floods.contains(value)) {
        options.flood = floods.at(value);
      } else if (name == "--clients") {
        options.clients = std::stoi(value);
      } else if (name == "--addresses") {
        options.addresses = std::stoi(value);
      } else if (name == "--seconds") {
        options.seconds = std::stod(value);
      } else if (name == "--calm-seconds") {
        options.calmSeconds = std::stod(value);
      } else if (name == "--throttle" && flag(value)) {
        options.throttle = *flag(value);
      } else if (name == "--server-cpus") {
        options.serverCpus = zv::bench::loadCpuList(value);
      } else if (name == "--client-cpus") {
        options.clientCpus = zv::bench::loadCpuList(value);
      } else {
        return std::nullopt;
      }
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }
  if (options.clients < 1 || options.addresses < 1 || options.addresses > 250 * 250 || options.seconds <= 0 ||
      options.calmSeconds <= 0)
    return std::nullopt;
  return options;
}

// Keeps the calling thread, and the threads it starts after, to `cpus` (none: where it is).
void keepToCpus(const std::vector<int>& cpus, const char* part) {
  if (cpus.empty()) return;
  cpu_set_t set;
  CPU_ZERO(&set);
  for (const int cpu : cpus) CPU_SET(cpu, &set);
  if (const int error = pthread_setaffinity_np(pthread_self(), sizeof(set), &set); error != 0)
    throw std::system_error(error, std::generic_category(),
                            fmt::format("cannot keep the {} to their processors", part));
}

// The loopback address of the flood's `index`th address: 127.0.1.1, 127.0.1.2, ...
std::string floodAddress(int index) { return fmt::format("127.0.{}.{}", 1 + index / 250, 1 + index % 250); }

// One kept-alive connection to the service from one loopback address, used from one thread.
class FloodClient {
 public:
  FloodClient(std::uint16_t port, std::string address) : _port(port), _address(std::move(address)), _socket(_io) {
    _connect();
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
      _connect();
    }
    lastBody = response.body();
    return error ? 0 : static_cast<int>(response.result_int());
  }

  std::string lastBody;

 private:
  void _connect() {
    beast::error_code error;
    _socket = tcp::socket(_io);
    _socket.open(tcp::v4(), error);
    if (!error) _socket.bind(tcp::endpoint(asio::ip::make_address(_address), 0), error);
    if (!error) _socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), _port), error);
  }

  std::uint16_t _port;
  std::string _address;
  asio::io_context _io;
  tcp::socket _socket;
  beast::flat_buffer _buffer;
};

double percentile(std::vector<double> values, double share) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1));
  return values[at];
}

// The honest player's calls of one kind in one spell.
struct Samples {
  std::vector<double> latenciesMs;
  std::map<int, long> statuses;

  long served() const {
    const auto ok = statuses.find(200);
    return ok == statuses.end() ? 0 : ok->second;
  }
  long total() const { return static_cast<long>(latenciesMs.size()); }
  double p50() const { return percentile(latenciesMs, 0.5); }
  double p99() const { return percentile(latenciesMs, 0.99); }
  double slowest() const { return latenciesMs.empty() ? 0 : *std::max_element(latenciesMs.begin(), latenciesMs.end()); }
};

std::string statusList(const std::map<int, long>& statuses) {
  std::string text;
  for (const auto& [status, count] : statuses) text += fmt::format("{}{} {}", text.empty() ? "" : ", ", status, count);
  return text.empty() ? "none" : text;
}

// Calls `step` every `every`, on a fixed schedule (a late call is followed at once by the next),
// recording each into the spell running when it began, until the spells are over.
void paced(std::atomic<int>& spell, Steady::duration every, std::mutex& mutex, Samples (&samples)[2],
           const std::function<int()>& step) {
  auto next = Steady::now();
  for (int now = spell.load(); now < 2; now = spell.load()) {
    const auto started = Steady::now();
    const int status = step();
    const double ms = std::chrono::duration<double, std::milli>(Steady::now() - started).count();
    {
      std::lock_guard lock(mutex);
      samples[now].latenciesMs.push_back(ms);
      ++samples[now].statuses[status];
    }
    next += every;
    std::this_thread::sleep_until(next);
  }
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
  keepToCpus(options->serverCpus, "service's threads");

  // What one login costs at the least: its password's verification alone.
  const PasswordHasher hasher(PasswordHashCost::interactive());
  const std::string stored = hasher.hash(kPassword);
  std::vector<double> hashMs;
  for (int i = 0; i < 5; ++i) {
    const auto started = Steady::now();
    (void)hasher.verify(stored, kPassword);
    hashMs.push_back(std::chrono::duration<double, std::milli>(Steady::now() - started).count());
  }

  zv::test::TempFolder folder;
  SqliteDatabase database(folder.path() / "accounts.sqlite3");
  migrateSchema(database);
  LoginThrottleSettings loginThrottle;
  loginThrottle.enabled = options->throttle;
  RegistrationThrottleSettings registrationThrottle;
  registrationThrottle.enabled = options->throttle;
  AccountApi api(database,
                 AccountApiSettings{.gameServerUrl = "ws://127.0.0.1:5001",
                                    .passwordCost = PasswordHashCost::interactive(),
                                    .loginThrottle = loginThrottle,
                                    .registrationThrottle = registrationThrottle},
                 std::make_shared<SystemClock>());

  asio::io_context network;
  auto work = asio::make_work_guard(network);
  asio::thread_pool storage(kStorageThreads);
  HttpServer server(network, storage,
                    HttpServerOptions{.port = 0, .costlyThreads = kPasswordThreads, .costlyQueue = kPasswordQueue},
                    nullptr, [&api](const ApiRequest& request) { return api.begin(request); });
  server.start();
  std::thread loop([&network] { network.run(); });
  keepToCpus(options->clientCpus, "clients");

  FloodClient setUp(server.port(), std::string(kSetUpAddress));
  const auto account = [](std::string_view name) {
    return Json{{"username", name}, {"email", fmt::format("{}@example.org", name)}, {"password", kPassword}}.dump();
  };
  if (setUp.call(http::verb::post, "/api/auth/register", account("honest")) != 200 ||
      setUp.call(http::verb::post, "/api/auth/register", account("target")) != 200) {
    std::fputs("zv_login_flood: could not register the players\n", stderr);
    return 1;
  }
  const std::string token = parseJson(setUp.lastBody)["token"].get<std::string>();
  const std::string honestLogin = Json{{"username", "honest"}, {"password", kPassword}}.dump();

  // 0: calm, 1: flooded, 2: over.
  std::atomic<int> spell{0};
  std::mutex samplesMutex;
  Samples logins[2];
  Samples profiles[2];
  std::thread loginLoop([&] {
    FloodClient player(server.port(), std::string(kPlayerAddress));
    paced(spell, kLoginEvery, samplesMutex, logins,
          [&] { return player.call(http::verb::post, "/api/auth/login", honestLogin); });
  });
  std::thread profileLoop([&] {
    FloodClient player(server.port(), std::string(kPlayerAddress));
    paced(spell, kProfileEvery, samplesMutex, profiles,
          [&] { return player.call(http::verb::get, "/api/auth/profile", "", token); });
  });
  std::this_thread::sleep_for(std::chrono::duration<double>(options->calmSeconds));

  std::atomic<bool> stop{false};
  std::mutex tallyMutex;
  std::map<int, long> floodAnswers;
  std::vector<std::thread> flood;
  spell = 1;
  for (int i = 0; i < options->clients; ++i) {
    flood.emplace_back([&, i] {
      FloodClient client(server.port(), floodAddress(i % options->addresses));
      std::map<int, long> own;
      const std::string guess =
          Json{{"username", i % 2 == 0 ? "target" : "nobody"}, {"password", "wrong guess"}}.dump();
      for (long n = 0; !stop; ++n) {
        switch (options->flood) {
          case Flood::registration:
            ++own[client.call(http::verb::post, "/api/auth/register", account(fmt::format("f{}n{}", i, n)))];
            break;
          case Flood::takenName:
            ++own[client.call(http::verb::post, "/api/auth/register", account("honest"))];
            break;
          case Flood::wrongLogin:
            ++own[client.call(http::verb::post, "/api/auth/login", guess)];
            break;
        }
      }
      std::lock_guard lock(tallyMutex);
      for (const auto& [status, count] : own) floodAnswers[status] += count;
    });
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(options->seconds));
  spell = 2;
  stop = true;
  for (auto& thread : flood) thread.join();
  loginLoop.join();
  profileLoop.join();
  work.reset();
  network.stop();
  loop.join();
  storage.join();
  server.finishCostlyCalls();

  constexpr const char* kFloodNames[] = {"registrations of new names", "registrations of a taken name", "wrong logins"};
  std::printf("flood of %s: %d clients from %d address%s, %.1f s after %.1f s calm; throttles %s\n",
              kFloodNames[static_cast<int>(options->flood)], options->clients, options->addresses,
              options->addresses == 1 ? "" : "es", options->seconds, options->calmSeconds,
              options->throttle ? "on" : "off");
  std::printf("one argon2id verification alone: %.1f ms (the least of 5)\n",
              *std::min_element(hashMs.begin(), hashMs.end()));
  const char* kSpells[] = {"calm ", "flood"};
  for (int s = 0; s < 2; ++s) {
    std::printf("honest logins, %s: %ld of %ld served, p50 %.1f ms, p99 %.1f ms, slowest %.1f ms (%s)\n", kSpells[s],
                logins[s].served(), logins[s].total(), logins[s].p50(), logins[s].p99(), logins[s].slowest(),
                statusList(logins[s].statuses).c_str());
  }
  for (int s = 0; s < 2; ++s) {
    std::printf("profile reads, %s: %ld of %ld served, p50 %.2f ms, p99 %.2f ms, slowest %.2f ms\n", kSpells[s],
                profiles[s].served(), profiles[s].total(), profiles[s].p50(), profiles[s].p99(), profiles[s].slowest());
  }
  std::printf("flood answered: %s\n", statusList(floodAnswers).c_str());

  const bool allServed = logins[1].total() > 0 && logins[1].served() == logins[1].total();
  const double slowdown = logins[0].p99() > 0 ? logins[1].p99() / logins[0].p99() : 0;
  const bool loginsQuick = slowdown <= kMostLoginSlowdown;
  const bool profilesQuick = profiles[1].p99() <= kMostProfileP99Ms;
  std::printf(
      "targets: every honest login served: %s; login p99 %.2fx calm (at most %.1fx): %s; profile p99 %.2f ms "
      "(at most %.0f ms): %s\n",
      allServed ? "met" : "MISSED", slowdown, kMostLoginSlowdown, loginsQuick ? "met" : "MISSED", profiles[1].p99(),
      kMostProfileP99Ms, profilesQuick ? "met" : "MISSED");
  return allServed && loginsQuick && profilesQuick ? 0 : 1;
}
