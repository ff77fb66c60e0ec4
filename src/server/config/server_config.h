#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/log/log.h"
#include "core/platform/environment.h"
#include "server/config/room_frame_stage.h"

namespace zv::server {

// The certificate chain and private key files (PEM) that make the service speak https.
struct TlsFiles {
  std::filesystem::path certificateChain;
  std::filesystem::path privateKey;
};

// How one instance of the account service, and the game server beside it, runs. Every field has a flag and an
// environment variable (the flag wins); the defaults serve the debug client on this machine.
struct ServerConfig {
  std::string bindAddress = "127.0.0.1";  // --bind, ZV_BIND_ADDRESS
  std::uint16_t port = 5000;              // --port, ZV_ACCOUNT_PORT
  // --database, ZV_DATABASE: "sqlite:<file>" or a PostgreSQL connection.
  std::string database = "sqlite:zephyn_vantor_accounts.sqlite3";
  // --game-server-url, ZV_GAME_SERVER_URL: the game server's public address, handed to players.
  // Empty: this instance's own game server on the bind address, wss:// with TLS and ws:// without
  // ("ws://127.0.0.1:5001" when this instance runs none).
  std::string gameServerUrl;
  // --game-port, ZV_GAME_PORT: the game server's WebSocket port ("off": the account service alone;
  // 0 lets the system choose).
  std::optional<std::uint16_t> gamePort = 5001;
  // --assets, ZV_ASSETS: the folder holding "assets/" and "data/migrations/", where the game server
  // reads the card files; empty: the executable's folder.
  std::filesystem::path assetRoot;
  std::optional<TlsFiles> tls;  // --tls-cert and --tls-key, ZV_TLS_CERT and ZV_TLS_KEY
  // The game server's key: ZV_SERVER_API_KEY, or read from --server-api-key-file /
  // ZV_SERVER_API_KEY_FILE, never a flag of its own, so it never shows in a process list.
  std::optional<std::string> serverApiKey;
  int networkThreads = 1;  // --network-threads, ZV_NETWORK_THREADS
  int storageThreads = 4;  // --storage-threads, ZV_STORAGE_THREADS
  // --password-threads, ZV_PASSWORD_THREADS: the threads that hash passwords for logins and
  // registrations, apart from the storage threads every other call runs on.
  int passwordThreads = 2;
  // --log-level, ZV_LOG_LEVEL: "info", or "debug" for the game rooms' step-by-step lines as well
  // (the match's fingerprint after each action).
  log::Level logLevel = log::Level::Info;
  // The seed of each match the game server starts; empty: a random one. No flag sets it: a test
  // that plays served matches to their end fixes it, so the matches and their length repeat.
  std::function<std::uint64_t()> gameSeeds;
  // ZV_TEST_CRASH_AT ("<stage>:<frame>", such as "out_to_one_seat:12", the stage as RoomFrameStage's
  // table names it): the process ends there as kill -9 ends it, for a test of what a crash leaves.
  // No flag sets it; unset, nothing of it runs.
  std::optional<FrameCrashPoint> crashAt;
};

struct ConfigOutcome {
  std::optional<ServerConfig> config;  // none when `error` is set or help was asked for
  std::string error;
  bool helpRequested = false;
};

// Reads the flags ("--port 5000" or "--port=5000") over the environment over the defaults.
ConfigOutcome parseServerConfig(const std::vector<std::string>& arguments, const Environment& environment);

// The text "--help" prints.
std::string serverUsage();

}  // namespace zv::server
