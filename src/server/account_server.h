#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "core/time/clock.h"
#include "server/api/account_api.h"
#include "server/config/server_config.h"
#include "server/security/password_hasher.h"

namespace zv::server {

// One instance of the online account service: the database (opened, and created and migrated at
// start), the routes, the HTTP or HTTPS listener on its network threads, the storage threads the
// routes run on, and a sweep of stale logins, searches and rooms every minute. Beside it, unless
// the config turns it off, the game server: the shipped card catalogue loaded at start, and the
// WebSocket rooms of the online matches on the same network threads, their seats checked in this
// instance's rooms. The account routes hold no state of their own, so several instances may share
// one PostgreSQL database.
class AccountServer {
 public:
  // A sweep runs this often.
  static constexpr std::int64_t kSweepIntervalMs = 60 * 1000;

  // Opens and migrates the database, loads the cards, reads the TLS files and binds the ports;
  // throws SqlError, NetworkError or std::runtime_error naming what failed. Serves nothing before start.
  explicit AccountServer(const ServerConfig& config, std::shared_ptr<const Clock> clock = nullptr,
                         PasswordHashCost passwordCost = PasswordHashCost::interactive());
  AccountServer(const AccountServer&) = delete;  // owns threads that point at it
  AccountServer& operator=(const AccountServer&) = delete;
  // Stops first.
  ~AccountServer();

  void start();
  // Stops serving and joins every thread; in-flight database calls finish first.
  void stop();
  // Serves until the process gets SIGINT or SIGTERM, then stops (the executable's main loop).
  void runUntilSignalled();

  // The bound port (the chosen one when the config asked for port 0).
  std::uint16_t port() const;
  // "http://127.0.0.1:5000" or "https://...": where clients reach this instance.
  std::string baseUrl() const;
  // The game server's bound port; none when the config turned it off.
  std::optional<std::uint16_t> gamePort() const;
  AccountApi& api();

 private:
  struct Impl;
  std::unique_ptr<Impl> _impl;
};

}  // namespace zv::server
