#include "server/account_server.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <future>
#include <optional>
#include <thread>
#include <vector>

#include "core/assets/asset_bundle.h"
#include "core/log/log.h"
#include "server/game/game_server.h"
#include "server/game/server_catalogue.h"
#include "server/net/connection_limit.h"
#include "server/net/http_server.h"
#include "server/security/secrets.h"
#include "server/store/open_database.h"
#include "server/store/schema.h"

namespace zv::server {

namespace asio = boost::asio;

namespace {

SqlDatabase& migrated(SqlDatabase& database) {
  migrateSchema(database);
  return database;
}

// The files the process may hold: its soft limit, which the connections must stay below.
std::size_t openFileLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 1 << 20;
  return static_cast<std::size_t>(limit.rlim_cur);
}

// The files the service holds besides its connections: the standard streams, the database (a
// file with its journal, or a connection per thread that may query it), the listeners, the
// loop's own and the card files while they load, with room to spare.
constexpr std::size_t kFilesBesideConnections = 64;
// One address holds at most this many game sockets (a player needs one) and account service
// connections (a client opens a few at once).
constexpr std::size_t kGameSocketsPerAddress = 32;
constexpr std::size_t kHttpConnectionsPerAddress = 128;
// Hashing a password: how many more logins and registrations may wait for the threads that do it
// before the next is answered 503 (half the places and all threads but one are kept for logins
// of existing accounts).
constexpr std::size_t kPasswordQueue = 16;
// Where the seats go when this instance runs no game server and the config names none.
constexpr std::string_view kLocalGameServerUrl = "ws://127.0.0.1:5001";

// An address as it stands in a URL: IPv6 in brackets.
std::string hostOf(const std::string& address) {
  return address.find(':') == std::string::npos ? address : "[" + address + "]";
}

}  // namespace

struct AccountServer::Impl {
  Impl(const ServerConfig& config, std::shared_ptr<const Clock> clock, PasswordHashCost passwordCost)
      : clock(clock ? std::move(clock) : std::make_shared<SystemClock>()),
        storage(static_cast<std::size_t>(config.storageThreads)),
        database(
            openDatabase(config.database, static_cast<std::size_t>(config.storageThreads + config.passwordThreads))),
        rooms(migrated(*database)),
        ledger(rooms, [this] { return this->clock->epochMillis(); }),
        networkThreads(config.networkThreads),
        bindAddress(config.bindAddress) {
    if (config.tls) tls.emplace(makeServerTlsContext(*config.tls));
    const std::size_t filesKept =
        kFilesBesideConnections + static_cast<std::size_t>(config.storageThreads + config.passwordThreads);
    const ConnectionBudget budget = connectionBudget(openFileLimit(), filesKept);
    std::string gameServerUrl = config.gameServerUrl;
    if (config.gamePort) {
      catalogue =
          loadServerCatalogue(config.assetRoot.empty() ? FileAssetBundle::executableFolder() : config.assetRoot);
      gameServer = std::make_unique<GameServer>(network, storage,
                                                GameServerOptions{.bindAddress = config.bindAddress,
                                                                  .port = *config.gamePort,
                                                                  .tls = tls ? &*tls : nullptr,
                                                                  .maxConnections = budget.gameSockets,
                                                                  .maxConnectionsPerAddress = kGameSocketsPerAddress,
                                                                  .drawSeed = config.gameSeeds,
                                                                  .onFrameStage = frameCrashHook(config.crashAt),
                                                                  .logLevel = config.logLevel},
                                                catalogue, ledger);
      // With TLS the game port speaks wss:// as the account service speaks https://.
      if (gameServerUrl.empty())
        gameServerUrl = std::string(tls ? "wss://" : "ws://") + hostOf(config.bindAddress) + ":" +
                        std::to_string(gameServer->port());
    }
    if (gameServerUrl.empty()) gameServerUrl = kLocalGameServerUrl;
    api.emplace(*database, AccountApiSettings{gameServerUrl, config.serverApiKey, passwordCost}, this->clock);
    http = std::make_unique<HttpServer>(
        network, storage,
        HttpServerOptions{.bindAddress = config.bindAddress,
                          .port = config.port,
                          .costlyThreads = static_cast<std::size_t>(config.passwordThreads),
                          .costlyQueue = kPasswordQueue,
                          .maxConnections = budget.httpConnections,
                          .maxConnectionsPerAddress = kHttpConnectionsPerAddress},
        tls ? &*tls : nullptr, [this](const ApiRequest& request) { return api->begin(request); });
    log::info("[AccountServer] Storage: {} at schema version {}", describeDatabase(config.database), kSchemaVersion);
  }

  std::shared_ptr<const Clock> clock;
  asio::thread_pool storage;
  std::unique_ptr<SqlDatabase> database;
  RoomStore rooms;
  RoomStoreLedger ledger;
  std::vector<CardRef> catalogue;
  // Declared after what the game server's handlers point at: handlers still queued when the
  // loop goes are destroyed with it, before the ledger and the catalogue.
  asio::io_context network;
  std::optional<AccountApi> api;
  std::optional<asio::ssl::context> tls;
  std::unique_ptr<HttpServer> http;
  std::unique_ptr<GameServer> gameServer;
  int networkThreads;
  std::string bindAddress;
  std::vector<std::thread> threads;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
  bool running = false;
  bool stopped = false;
};

namespace {

asio::awaitable<void> sweepOnStorageThread(AccountApi* api) {
  try {
    api->sweep();
  } catch (const std::exception& error) {
    log::error("[AccountServer] Sweep failed: {}", error.what());
  }
  co_return;
}

asio::awaitable<void> sweepEveryMinute(asio::io_context& network, asio::thread_pool& storage, AccountApi& api) {
  // What an earlier run left stale goes at start, the rest every minute.
  asio::steady_timer timer(network);
  for (;;) {
    co_await asio::co_spawn(storage, sweepOnStorageThread(&api), asio::use_awaitable);
    timer.expires_after(std::chrono::milliseconds(AccountServer::kSweepIntervalMs));
    boost::system::error_code error;
    co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, error));
    if (error) co_return;
  }
}

}  // namespace

AccountServer::AccountServer(const ServerConfig& config, std::shared_ptr<const Clock> clock,
                             PasswordHashCost passwordCost) {
  initialiseCrypto();
  _impl = std::make_unique<Impl>(config, std::move(clock), passwordCost);
}

AccountServer::~AccountServer() { stop(); }

void AccountServer::start() {
  auto& impl = *_impl;
  if (impl.running || impl.stopped) return;
  impl.running = true;
  impl.work.emplace(impl.network.get_executor());
  impl.http->start();
  if (impl.gameServer) impl.gameServer->start();
  asio::co_spawn(impl.network, sweepEveryMinute(impl.network, impl.storage, *impl.api), asio::detached);
  for (int i = 0; i < impl.networkThreads; ++i) impl.threads.emplace_back([&impl] { impl.network.run(); });
  log::info("[AccountServer] Listening on {}", baseUrl());
  if (impl.gameServer) log::info("[GameServer] Listening on port {}", impl.gameServer->port());
}

void AccountServer::stop() {
  auto& impl = *_impl;
  if (impl.stopped) return;
  impl.stopped = true;
  if (impl.gameServer && impl.running) {
    // The game server's sockets close on the loop; what is still under way there after a moment is
    // dropped with the loop.
    impl.gameServer->stop();
    std::promise<void> closed;
    asio::post(impl.network, [&closed] { closed.set_value(); });
    closed.get_future().wait_for(std::chrono::seconds(2));
  }
  impl.work.reset();
  impl.network.stop();
  for (auto& thread : impl.threads) thread.join();
  impl.threads.clear();
  // Database calls and password hashes under way finish; none starts after.
  impl.storage.join();
  impl.http->finishCostlyCalls();
  if (impl.running) log::info("[AccountServer] Stopped");
}

void AccountServer::runUntilSignalled() {
  std::promise<void> signalled;
  asio::signal_set signals(_impl->network, SIGINT, SIGTERM);
  signals.async_wait([&signalled](const boost::system::error_code&, int) { signalled.set_value(); });
  start();
  signalled.get_future().wait();
  stop();
}

std::uint16_t AccountServer::port() const { return _impl->http->port(); }

std::string AccountServer::baseUrl() const {
  const auto host = hostOf(_impl->bindAddress);
  return std::string(_impl->http->usesTls() ? "https://" : "http://") + host + ":" + std::to_string(port());
}

std::optional<std::uint16_t> AccountServer::gamePort() const {
  if (!_impl->gameServer) return std::nullopt;
  return _impl->gameServer->port();
}

AccountApi& AccountServer::api() { return *_impl->api; }

}  // namespace zv::server
