/*
 * Checks how automatic login settings are gathered from environment variables and from a one-shot
 * JSON file in the executable's folder. The fixture installs an in-memory environment and file
 * system and a hand-set clock, and the tests fill these before they call
 * AutoTestConfig::initialize, which keeps its result in static state. Because that state outlives
 * a test, the fixture resets it on both sides.
 */
#include "config/auto_test_config.h"

#include <gtest/gtest.h>

#include "config/app_mode_config.h"
#include "config/build_settings.h"
#include "core/log/log_capture.h"
#include "core/platform/environment.h"
#include "core/platform/file_system.h"
#include "core/time/clock.h"
#include "support/param_names.h"

namespace zv {
namespace {

// One second in microseconds, the unit of the clock and of the file ages below.
constexpr std::int64_t kConfigSecond = 1'000'000;

class AutoTestConfigTest : public ::testing::Test {
 protected:
  // After AppModeConfig::reset the mode counts as debug, in which the environment and the file are
  // honoured. A test that wants another mode has to call useAppMode itself.
  void SetUp() override {
    Environment::setInstance(environment);
    FileSystem::setInstance(files);
    Clock::setInstance(clock);
    AutoTestConfig::reset();
    AppModeConfig::reset();
  }
  // The singletons hold shared pointers to this test's fakes, so they are cleared here; otherwise
  // a later test in the same process would read this one's variables and files.
  void TearDown() override {
    AutoTestConfig::reset();
    AppModeConfig::reset();
    BuildSettings::setInstance(nullptr);
    Clock::setInstance(nullptr);
    FileSystem::setInstance(nullptr);
    Environment::setInstance(nullptr);
  }

  std::filesystem::path filePath() const { return environment->executableFolder() / "_auto_test.json"; }
  // Writes the auto-test file as if it had been written `ageMicros` ago.
  void writeFile(const std::string& text, std::int64_t ageMicros) {
    // The time stamp is counted back from the fake clock, which no test here advances, so the file
    // is exactly ageMicros old when initialize looks at it.
    files->addFile(filePath(), text, clock->epochMicros() - ageMicros);
  }
  // Call this before AutoTestConfig::initialize, which acts on the mode in force at that moment.
  // The settings are installed first because AppModeConfig::initialize takes the mode from them.
  void useAppMode(const char* mode) {
    BuildSettings settings;
    settings.appMode = mode;
    BuildSettings::setInstance(std::make_shared<const BuildSettings>(settings));
    AppModeConfig::initialize();
  }

  // The fixture keeps its own pointers to the installed fakes, so a test can still change a
  // variable or inspect the file after they are in use.
  std::shared_ptr<MemoryEnvironment> environment = std::make_shared<MemoryEnvironment>();
  std::shared_ptr<MemoryFileSystem> files = std::make_shared<MemoryFileSystem>();
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
};

TEST_F(AutoTestConfigTest, EnvironmentAloneEnablesAutoLogin) {
  environment->setVariable("AUTO_TEST_USERNAME", "tester");
  environment->setVariable("AUTO_TEST_PASSWORD", "s3cret");
  // The word is matched without regard to case: "True" switches the queue on here, as "TRUE" does
  // in the file cases below.
  environment->setVariable("AUTO_TEST_QUEUE", "True");
  AutoTestConfig::initialize();
  EXPECT_TRUE(AutoTestConfig::isAutoLoginEnabled());
  EXPECT_EQ(AutoTestConfig::username(), "tester");
  EXPECT_TRUE(AutoTestConfig::autoQueue());
}

TEST_F(AutoTestConfigTest, AUserNameWithoutAPasswordIsNoAutoLogin) {
  environment->setVariable("AUTO_TEST_USERNAME", "tester");
  environment->setVariable("AUTO_TEST_PASSWORD", "");
  AutoTestConfig::initialize();
  EXPECT_FALSE(AutoTestConfig::isAutoLoginEnabled());
  EXPECT_FALSE(AutoTestConfig::autoQueue());
}

struct FileAgeCase {
  std::int64_t ageMicros;
  bool used;
  // GoogleTest finds this by argument-dependent lookup and prints the age in a failure instead of
  // the raw bytes of the struct.
  friend void PrintTo(const FileAgeCase& c, std::ostream* out) { *out << "age " << c.ageMicros << " us"; }
};

class AutoTestFileAge : public AutoTestConfigTest, public ::testing::WithParamInterface<FileAgeCase> {};

TEST_P(AutoTestFileAge, FileIsUsedUpTo60WholeSecondsAndDeletedEitherWay) {
  writeFile(R"({"AUTO_TEST_USERNAME":"filer","AUTO_TEST_PASSWORD":"pw","AUTO_TEST_QUEUE":"TRUE"})",
            GetParam().ageMicros);
  AutoTestConfig::initialize();
  // Deletion is expected for all ages, so a stale file cannot linger and be considered again at
  // the next start.
  EXPECT_FALSE(files->exists(filePath()));
  EXPECT_EQ(AutoTestConfig::isAutoLoginEnabled(), GetParam().used);
  EXPECT_EQ(AutoTestConfig::autoQueue(), GetParam().used);
}

// The age is cut to whole seconds before it is compared: 60.9 s counts as 60 and is still used,
// while 61 s is too old.
INSTANTIATE_TEST_SUITE_P(Ages, AutoTestFileAge,
                         ::testing::Values(FileAgeCase{0, true}, FileAgeCase{60 * kConfigSecond + 900'000, true},
                                           FileAgeCase{61 * kConfigSecond, false},
                                           FileAgeCase{3600 * kConfigSecond, false}),
                         zv::test::printedName);

TEST_F(AutoTestConfigTest, FileTextsReplaceTheEnvironmentButOtherKindsAreIgnored) {
  environment->setVariable("AUTO_TEST_USERNAME", "from_env");
  environment->setVariable("AUTO_TEST_PASSWORD", "env_pw");
  environment->setVariable("AUTO_TEST_QUEUE", "false");
  // The user name is a JSON string and wins over the environment. The queue value is a JSON
  // boolean, not a string, so it is skipped and the "false" of the environment stands.
  writeFile(R"({"AUTO_TEST_USERNAME":"from_file","AUTO_TEST_PASSWORD":"","AUTO_TEST_QUEUE":true})", kConfigSecond);
  AutoTestConfig::initialize();
  EXPECT_EQ(AutoTestConfig::username(), "from_file");
  EXPECT_EQ(AutoTestConfig::takePassword(), "env_pw");
  EXPECT_FALSE(AutoTestConfig::autoQueue());
}

TEST_F(AutoTestConfigTest, MalformedFileIsConsumedAndCountsAsNone) {
  environment->setVariable("AUTO_TEST_USERNAME", "from_env");
  // The text fails to parse, yet the file is removed all the same, and the user name falls back to
  // the environment.
  writeFile("{not json", kConfigSecond);
  AutoTestConfig::initialize();
  EXPECT_FALSE(files->exists(filePath()));
  EXPECT_EQ(AutoTestConfig::username(), "from_env");
}

TEST_F(AutoTestConfigTest, UndeletableFileIsStillReadOnce) {
  writeFile(R"({"AUTO_TEST_USERNAME":"filer"})", kConfigSecond);
  // With the removal refused, the contents must still come back. The result is dereferenced
  // unchecked below, so this test relies on the read having succeeded.
  files->refuseChanges(filePath());
  EXPECT_EQ(AutoTestConfig::readAndConsumeConfigFile()->dump(), R"({"AUTO_TEST_USERNAME":"filer"})");
}

TEST_F(AutoTestConfigTest, InitializeRunsOnce) {
  AutoTestConfig::initialize();
  environment->setVariable("AUTO_TEST_USERNAME", "late");
  environment->setVariable("AUTO_TEST_PASSWORD", "late");
  // The second call is ignored, so the variables set since the first one go unseen. Only
  // AutoTestConfig::reset, as in the fixture, makes another read possible.
  AutoTestConfig::initialize();
  EXPECT_FALSE(AutoTestConfig::isAutoLoginEnabled());
}

// Developer inputs are honoured in debug builds only; a release build does not even consume the
// file.
TEST_F(AutoTestConfigTest, NonDebugBuildsIgnoreEnvironmentAndFile) {
  // The mode has to be set before initialize runs. The file is fresh and well formed, so its
  // survival at the end shows that the mode alone kept it from being read.
  useAppMode("release");
  environment->setVariable("AUTO_TEST_USERNAME", "tester");
  environment->setVariable("AUTO_TEST_PASSWORD", "pw");
  writeFile(R"({"AUTO_TEST_QUEUE":"true"})", kConfigSecond);
  AutoTestConfig::initialize();
  EXPECT_FALSE(AutoTestConfig::isAutoLoginEnabled());
  EXPECT_FALSE(AutoTestConfig::autoQueue());
  EXPECT_TRUE(files->exists(filePath()));
}

TEST_F(AutoTestConfigTest, PasswordIsHandedOutOnceAndNeverLogged) {
  log::ScopedCapture capture;
  environment->setVariable("AUTO_TEST_USERNAME", "tester");
  // The name comes from the environment and the password from the file, which shows that the two
  // sources are merged value by value. The capture is already open, so it also covers what
  // initialize logs.
  writeFile(R"({"AUTO_TEST_PASSWORD":"hunter2"})", kConfigSecond);
  AutoTestConfig::initialize();
  EXPECT_TRUE(AutoTestConfig::isAutoLoginEnabled());
  EXPECT_EQ(AutoTestConfig::takePassword(), "hunter2");
  EXPECT_EQ(AutoTestConfig::takePassword(), std::nullopt);
  // Taking the password empties it, and auto login needs both values, so the same configuration no
  // longer counts as enabled.
  EXPECT_FALSE(AutoTestConfig::isAutoLoginEnabled());
  EXPECT_FALSE(capture.contains("hunter2"));
}

}  // namespace
}  // namespace zv
