/*
 * Turns the command line and the environment into one ServerConfig. readFlags first gathers the
 * options into a map; parseServerConfig then looks each setting up there, next in the environment,
 * and otherwise keeps the struct's default. The helpers report bad input by throwing ConfigError,
 * which parseServerConfig catches and returns as the outcome's error text. The first bad setting
 * therefore ends the reading, and no half-filled configuration comes out.
 */
#include "server/config/server_config.h"

#include <charconv>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "core/text/text_utils.h"

namespace zv::server {

namespace {

struct Setting {
  std::string_view flag;
  std::string_view variable;
};

constexpr Setting kBind{"--bind", "ZV_BIND_ADDRESS"};
constexpr Setting kPort{"--port", "ZV_ACCOUNT_PORT"};
constexpr Setting kDatabase{"--database", "ZV_DATABASE"};
constexpr Setting kGameServerUrl{"--game-server-url", "ZV_GAME_SERVER_URL"};
constexpr Setting kTlsCert{"--tls-cert", "ZV_TLS_CERT"};
constexpr Setting kTlsKey{"--tls-key", "ZV_TLS_KEY"};
constexpr Setting kApiKeyFile{"--server-api-key-file", "ZV_SERVER_API_KEY_FILE"};
constexpr Setting kNetworkThreads{"--network-threads", "ZV_NETWORK_THREADS"};
constexpr Setting kStorageThreads{"--storage-threads", "ZV_STORAGE_THREADS"};
constexpr Setting kPasswordThreads{"--password-threads", "ZV_PASSWORD_THREADS"};
constexpr Setting kGamePort{"--game-port", "ZV_GAME_PORT"};
constexpr Setting kAssets{"--assets", "ZV_ASSETS"};
constexpr Setting kLogLevel{"--log-level", "ZV_LOG_LEVEL"};
// This variable and the next have no flag: they are missing from kSettings, and parseServerConfig
// asks the environment for them directly.
constexpr std::string_view kApiKeyVariable = "ZV_SERVER_API_KEY";
constexpr std::string_view kCrashVariable = "ZV_TEST_CRASH_AT";
constexpr int kMaxThreads = 64;

// The flags readFlags accepts. A new Setting has to be added here as well, or its flag is refused
// as unknown while its environment variable already works.
constexpr Setting kSettings[] = {kBind,     kPort,       kDatabase,       kGameServerUrl,  kTlsCert,
                                 kTlsKey,   kApiKeyFile, kNetworkThreads, kStorageThreads, kPasswordThreads,
                                 kGamePort, kAssets,     kLogLevel};

class ConfigError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Accepts both "--port=5000" and "--port 5000". A flag given twice keeps its last value. The map's
// std::less<> lets parseServerConfig search it by string_view without building a string.
std::map<std::string, std::string, std::less<>> readFlags(const std::vector<std::string>& arguments, bool& help) {
  std::map<std::string, std::string, std::less<>> flags;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string_view argument = arguments[i];
    // Reading goes on after a help flag, so an unknown option behind it still throws; the outcome
    // then has both `helpRequested` and an error.
    if (argument == "--help" || argument == "-h") {
      help = true;
      continue;
    }
    const auto equals = argument.find('=');
    // Without an equals sign `equals` is npos, and substr then yields the whole argument, so the
    // name is right in both forms.
    const auto name = argument.substr(0, equals);
    bool known = false;
    for (const auto& setting : kSettings) known = known || setting.flag == name;
    if (!known) throw ConfigError("unknown option " + std::string(name));
    if (equals != std::string_view::npos) {
      // Only the first equals sign splits: "--database=x?a=b" keeps "x?a=b" as its value.
      // "--port=" stores an empty value, which parseNumber refuses later.
      flags[std::string(name)] = std::string(argument.substr(equals + 1));
    } else if (i + 1 < arguments.size()) {
      // The next argument is taken as the value whatever it looks like, and stepping `i` keeps it
      // from being read as an option itself.
      flags[std::string(name)] = arguments[++i];
    } else {
      throw ConfigError(std::string(name) + " needs a value");
    }
  }
  return flags;
}

// Takes the whole text or nothing: "80x" stops before the end, an empty text or a leading blank or
// plus sign fails to parse, and a number too large for int is reported as an error by from_chars.
int parseNumber(const std::string& text, int lowest, int highest, std::string_view what) {
  int value = 0;
  const auto* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || at != end || value < lowest || value > highest) {
    throw ConfigError(std::string(what) + " must be a whole number from " + std::to_string(lowest) + " to " +
                      std::to_string(highest) + ", not \"" + text + "\"");
  }
  return value;
}

std::string readKeyFile(const std::string& path) {
  std::ifstream file(path);
  if (!file) throw ConfigError("cannot read the server key file " + path);
  std::stringstream contents;
  contents << file.rdbuf();
  // Trimming keeps the newline that usually ends a text file out of the key; a file of nothing but
  // blanks then counts as empty and is refused.
  const auto key = std::string(trimWhitespace(contents.str()));
  if (key.empty()) throw ConfigError("the server key file " + path + " is empty");
  return key;
}

// Splits at the last colon, so "out_to_one_seat:12" becomes that stage and frame 12. A missing
// colon and an unknown stage both leave `stage` empty and get the same refusal; past that check
// the colon is known to exist, which the second substr relies on.
FrameCrashPoint parseCrashPoint(const std::string& text) {
  const auto colon = text.rfind(':');
  const auto stage = colon == std::string::npos ? std::nullopt : kRoomFrameStageTable.parse(text.substr(0, colon));
  if (!stage)
    throw ConfigError(std::string(kCrashVariable) + " must be <stage>:<frame>, the stage one of journaled, " +
                      "out_to_one_seat and out_to_both_seats, not \"" + text + "\"");
  return FrameCrashPoint{.stage = *stage,
                         .frame = parseNumber(text.substr(colon + 1), 0, 1'000'000'000, "the frame to crash at")};
}

}  // namespace

ConfigOutcome parseServerConfig(const std::vector<std::string>& arguments, const Environment& environment) {
  ConfigOutcome outcome;
  try {
    const auto flags = readFlags(arguments, outcome.helpRequested);
    // Returns before any setting is examined, so a bad environment variable cannot keep the help
    // text from being shown.
    if (outcome.helpRequested) return outcome;
    const auto value = [&](const Setting& setting) -> std::optional<std::string> {
      if (const auto found = flags.find(setting.flag); found != flags.end()) return found->second;
      return environment.variable(setting.variable);
    };

    ServerConfig config;
    if (auto bind = value(kBind)) config.bindAddress = *bind;
    if (auto port = value(kPort)) config.port = static_cast<std::uint16_t>(parseNumber(*port, 1, 65535, "the port"));
    // "off" clears the default port, while leaving the setting out keeps it.
    if (auto gamePort = value(kGamePort)) {
      config.gamePort = *gamePort == "off" ? std::nullopt
                                           : std::optional<std::uint16_t>(static_cast<std::uint16_t>(
                                                 parseNumber(*gamePort, 1, 65535, "the game port")));
    }
    // Compared once both ports are settled, so defaults count too: "--port 5001" alone is refused
    // because the game port is 5001 by default. A game port that is off equals no port.
    if (config.gamePort == config.port) throw ConfigError("the game port must differ from the account port");
    if (auto assets = value(kAssets)) config.assetRoot = *assets;
    if (auto database = value(kDatabase)) config.database = *database;
    if (auto url = value(kGameServerUrl)) {
      if (!url->starts_with("ws://") && !url->starts_with("wss://"))
        throw ConfigError("the game server address must begin with ws:// or wss://");
      config.gameServerUrl = *url;
    }
    const auto certificate = value(kTlsCert);
    const auto key = value(kTlsKey);
    // Also what makes `*key` valid on the next line: past this check a certificate implies a key.
    if (certificate.has_value() != key.has_value()) throw ConfigError("--tls-cert and --tls-key go together");
    if (certificate) config.tls = TlsFiles{*certificate, *key};
    // A key file, named by flag or by variable, wins over the key given in the environment. An
    // empty variable counts as unset and leaves the service without a key.
    if (auto keyFile = value(kApiKeyFile)) {
      config.serverApiKey = readKeyFile(*keyFile);
    } else if (auto apiKey = environment.variable(kApiKeyVariable); apiKey && !apiKey->empty()) {
      config.serverApiKey = *apiKey;
    }
    if (auto threads = value(kNetworkThreads)) {
      config.networkThreads = parseNumber(*threads, 1, kMaxThreads, "the network threads");
    }
    if (auto threads = value(kStorageThreads)) {
      config.storageThreads = parseNumber(*threads, 1, kMaxThreads, "the storage threads");
    }
    if (auto threads = value(kPasswordThreads)) {
      config.passwordThreads = parseNumber(*threads, 1, kMaxThreads, "the password threads");
    }
    if (auto level = value(kLogLevel)) {
      if (*level == "debug") {
        config.logLevel = log::Level::Debug;
      } else if (*level != "info") {
        throw ConfigError("the log level must be info or debug, not \"" + *level + "\"");
      }
    }
    if (auto crash = environment.variable(kCrashVariable); crash && !crash->empty())
      config.crashAt = parseCrashPoint(*crash);
    // Assigned last, so the outcome has a configuration only if every check above passed.
    outcome.config = std::move(config);
  } catch (const ConfigError& error) {
    // Only ConfigError becomes an error text; other exceptions go on to the caller.
    outcome.error = error.what();
  }
  return outcome;
}

// The defaults in parentheses are typed by hand, so a changed default in ServerConfig must be
// changed here too.
std::string serverUsage() {
  return R"(Usage: zephyn_vantor_server [options]
The online services of Zephyn Vantor: accounts, decks, lobbies and matchmaking over HTTP, and
the game server that runs the online matches over WebSockets.
Each option may also come from its environment variable; the option wins.

  --port N                    ZV_ACCOUNT_PORT         port to listen on (5000)
  --bind ADDRESS              ZV_BIND_ADDRESS         address to listen on (127.0.0.1)
  --database SETTING          ZV_DATABASE             sqlite:<file> (sqlite:zephyn_vantor_accounts.sqlite3)
                                                      or a PostgreSQL connection (postgresql://...)
  --game-server-url URL       ZV_GAME_SERVER_URL      the game server's public address (this instance's
                                                      own: ws://, or wss:// with TLS, at the bind address)
  --game-port N|off           ZV_GAME_PORT            the game server's port (5001); off: accounts only
  --assets FOLDER             ZV_ASSETS               folder holding assets/ and data/ (the executable's)
  --tls-cert FILE             ZV_TLS_CERT             certificate chain (PEM): serve https and wss
  --tls-key FILE              ZV_TLS_KEY              private key (PEM) of the certificate
  --server-api-key-file FILE  ZV_SERVER_API_KEY_FILE  file holding the game server's key
                              ZV_SERVER_API_KEY       the game server's key itself
  --log-level info|debug      ZV_LOG_LEVEL            debug adds the game rooms' step-by-step lines
                                                      (info)
  --network-threads N         ZV_NETWORK_THREADS      threads serving connections (1)
  --storage-threads N         ZV_STORAGE_THREADS      threads running database calls (4)
  --password-threads N        ZV_PASSWORD_THREADS     threads hashing passwords for logins (2)
  --help                                              print this text
)";
}

}  // namespace zv::server
