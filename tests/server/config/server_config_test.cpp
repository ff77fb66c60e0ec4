/*
 * Checks how command-line arguments and environment variables turn into the server's
 * configuration, and the exact text a refused setting gives. Each case fills an in-memory
 * environment, hands it with an argument list to the parser, and reads the outcome: a config, an
 * error text or a request for help. Variables stay set between parses within one test, so the
 * order of calls matters there. GoogleTest builds a new fixture for each test, so nothing set in
 * one reaches another.
 */
#include "server/config/server_config.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_folder.h"

namespace zv::server {
namespace {

class ServerConfigTest : public ::testing::Test {
 protected:
  // Parses afresh from the variables as they stand at this call, so a test may change one between
  // two calls. The list carries no program name: its first element is already an option.
  ConfigOutcome parse(std::vector<std::string> arguments) { return parseServerConfig(arguments, environment); }

  MemoryEnvironment environment;
};

TEST_F(ServerConfigTest, TheDefaultsServeTheDebugClientOnThisMachine) {
  const auto outcome = parse({});

  // Stops the test here on a refusal, since the lines below dereference the config; the streamed
  // error then tells which setting was refused.
  ASSERT_TRUE(outcome.config) << outcome.error;
  EXPECT_EQ(outcome.config->port, 5000);
  EXPECT_EQ(outcome.config->bindAddress, "127.0.0.1");
  EXPECT_EQ(outcome.config->database, "sqlite:zephyn_vantor_accounts.sqlite3");
  EXPECT_EQ(outcome.config->gameServerUrl, "") << "the address of the game server beside it";
  EXPECT_EQ(outcome.config->passwordThreads, 2);
  EXPECT_FALSE(outcome.config->tls);
  EXPECT_FALSE(outcome.config->serverApiKey) << "without a key the game server's routes stay closed";
  EXPECT_EQ(outcome.config->gamePort, 5001) << "the game server runs beside the account service";
  EXPECT_TRUE(outcome.config->assetRoot.empty()) << "the cards beside the executable";
  EXPECT_EQ(outcome.config->logLevel, log::Level::Info) << "no room's step-by-step lines";
}

TEST_F(ServerConfigTest, FlagsWinOverTheEnvironmentInBothSpellings) {
  // Port, game port and log level are set here and by flag with different values, so 7000 must
  // beat 6000 and 7001 beat 6001. The other four have no flag below and must come through
  // unchanged.
  environment.setVariable("ZV_ACCOUNT_PORT", "6000");
  environment.setVariable("ZV_DATABASE", "postgresql://accounts@db/zv");
  environment.setVariable("ZV_GAME_SERVER_URL", "wss://play.example.org/game");
  environment.setVariable("ZV_STORAGE_THREADS", "8");
  environment.setVariable("ZV_GAME_PORT", "6001");
  environment.setVariable("ZV_ASSETS", "/opt/zv");
  environment.setVariable("ZV_LOG_LEVEL", "info");

  // Mixes both spellings: a value as the next argument, and a value after an equals sign.
  const auto outcome = parse({"--port", "7000", "--bind=0.0.0.0", "--tls-cert", "c.pem", "--tls-key=k.pem",
                              "--game-port=7001", "--log-level=debug"});

  ASSERT_TRUE(outcome.config) << outcome.error;
  EXPECT_EQ(outcome.config->port, 7000);
  EXPECT_EQ(outcome.config->bindAddress, "0.0.0.0");
  EXPECT_EQ(outcome.config->database, "postgresql://accounts@db/zv");
  EXPECT_EQ(outcome.config->gameServerUrl, "wss://play.example.org/game");
  EXPECT_EQ(outcome.config->storageThreads, 8);
  ASSERT_TRUE(outcome.config->tls);
  EXPECT_EQ(outcome.config->tls->certificateChain, "c.pem");
  EXPECT_EQ(outcome.config->tls->privateKey, "k.pem");
  EXPECT_EQ(outcome.config->gamePort, 7001);
  EXPECT_EQ(outcome.config->assetRoot, "/opt/zv");
  EXPECT_EQ(outcome.config->logLevel, log::Level::Debug);
  // ZV_GAME_PORT still holds 6001 here, so "off" must override the variable and leave no port,
  // rather than fall back to the default 5001.
  EXPECT_EQ(parse({"--game-port", "off"}).config->gamePort, std::nullopt) << "the account service alone";
}

TEST_F(ServerConfigTest, TheServerKeyComesFromTheEnvironmentOrAFileNeverAFlagOfItsOwn) {
  environment.setVariable("ZV_SERVER_API_KEY", "from-environment");
  EXPECT_EQ(parse({}).config->serverApiKey, "from-environment");

  zv::test::TempFolder folder;
  const auto file = folder.path() / "key";
  // The temporary stream closes at the end of this statement, so the key is on disk before the
  // parser opens the file. The spaces and newline around it must be trimmed away.
  std::ofstream(file) << "  from-file\n";
  // The variable is still set, so this also shows the file winning over it.
  EXPECT_EQ(parse({"--server-api-key-file", file.string()}).config->serverApiKey, "from-file");
  EXPECT_FALSE(parse({"--server-api-key", "x"}).config);
}

TEST_F(ServerConfigTest, ABadSettingIsRefusedWithATextNamingIt) {
  // Numbers are tried just outside their range (0 and 65 for 1 to 64) and with a trailing letter,
  // so reading only the leading digits of "5000x" is not enough. Game port 5000 clashes with the
  // account port's default, as that case sets no other.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
      {{"--port", "0"}, "the port must be a whole number from 1 to 65535, not \"0\""},
      {{"--port", "5000x"}, "the port must be a whole number from 1 to 65535, not \"5000x\""},
      {{"--port"}, "--port needs a value"},
      {{"--colour", "blue"}, "unknown option --colour"},
      {{"--tls-cert", "c.pem"}, "--tls-cert and --tls-key go together"},
      {{"--game-server-url", "http://x"}, "the game server address must begin with ws:// or wss://"},
      {{"--network-threads", "0"}, "the network threads must be a whole number from 1 to 64, not \"0\""},
      {{"--password-threads", "65"}, "the password threads must be a whole number from 1 to 64, not \"65\""},
      {{"--server-api-key-file", "/nonexistent/key"}, "cannot read the server key file /nonexistent/key"},
      {{"--game-port", "0"}, "the game port must be a whole number from 1 to 65535, not \"0\""},
      {{"--game-port", "5000"}, "the game port must differ from the account port"},
      {{"--log-level", "verbose"}, "the log level must be info or debug, not \"verbose\""},
  };
  for (const auto& [arguments, error] : cases) {
    const auto outcome = parse(arguments);
    EXPECT_FALSE(outcome.config) << arguments.front();
    // Compares the whole text, so rewording a message means changing its case here.
    EXPECT_EQ(outcome.error, error);
  }
}

// A test has the server die at one of its frames' stages; nothing else ever sets it.
TEST_F(ServerConfigTest, ATestsCrashPointComesOnlyFromItsVariableAndABadOneIsRefused) {
  EXPECT_FALSE(parse({}).config->crashAt) << "off by default";
  environment.setVariable("ZV_TEST_CRASH_AT", "out_to_one_seat:12");
  const auto outcome = parse({});
  ASSERT_TRUE(outcome.config) << outcome.error;
  ASSERT_TRUE(outcome.config->crashAt);
  EXPECT_EQ(outcome.config->crashAt->stage, RoomFrameStage::outToOneSeat);
  EXPECT_EQ(outcome.config->crashAt->frame, 12);
  // An empty value means off, while other text without a colon, such as "journaled", is refused.
  environment.setVariable("ZV_TEST_CRASH_AT", "");
  EXPECT_FALSE(parse({}).config->crashAt);

  // A missing colon or unknown stage quotes the whole value; a bad frame after a good stage quotes
  // only the part behind the colon.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"journaled",
       "ZV_TEST_CRASH_AT must be <stage>:<frame>, the stage one of journaled, out_to_one_seat and "
       "out_to_both_seats, not \"journaled\""},
      {"sent:3",
       "ZV_TEST_CRASH_AT must be <stage>:<frame>, the stage one of journaled, out_to_one_seat and "
       "out_to_both_seats, not \"sent:3\""},
      {"journaled:-1", "the frame to crash at must be a whole number from 0 to 1000000000, not \"-1\""},
      {"out_to_both_seats:x", "the frame to crash at must be a whole number from 0 to 1000000000, not \"x\""}};
  for (const auto& [text, error] : cases) {
    environment.setVariable("ZV_TEST_CRASH_AT", text);
    const auto refused = parse({});
    EXPECT_FALSE(refused.config) << text;
    EXPECT_EQ(refused.error, error);
  }
}

TEST_F(ServerConfigTest, HelpIsAskedForAndTheUsageNamesEveryFlag) {
  EXPECT_TRUE(parse({"--help"}).helpRequested);
  // This list is kept by hand: a new flag goes unchecked until it is added.
  for (const auto* flag :
       {"--port", "--bind", "--database", "--game-server-url", "--tls-cert", "--tls-key", "--server-api-key-file",
        "--network-threads", "--storage-threads", "--password-threads", "--game-port", "--assets", "--log-level"}) {
    // A plain substring search, yet "--game-port" cannot stand in for "--port", having a single
    // dash before "port".
    EXPECT_NE(serverUsage().find(flag), std::string::npos) << flag;
  }
}

}  // namespace
}  // namespace zv::server
