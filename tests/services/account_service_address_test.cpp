#include "services/account_service_address.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/app_mode_config.h"
#include "config/build_settings.h"
#include "core/platform/environment.h"
#include "core/platform/preferences.h"
#include "services/auth_service.h"
#include "support/online_fixture.h"

namespace zv {
namespace {

using Sources = AccountServiceAddress::Sources;

constexpr const char* kBuildDefault = "https://accounts.example.org";

struct AddressCase {
  const char* name;
  const char* address;
  std::optional<std::string> problem;  // none: taken
  friend void PrintTo(const AddressCase& c, std::ostream* out) { *out << c.name; }
};

class AccountServiceAddressCheck : public ::testing::TestWithParam<AddressCase> {};

TEST_P(AccountServiceAddressCheck, TakesOnlyHttpAddressesWithAHost) {
  EXPECT_EQ(AccountServiceAddress::problem(GetParam().address), GetParam().problem);
}

INSTANTIATE_TEST_SUITE_P(
    AccountServiceAddress, AccountServiceAddressCheck,
    ::testing::Values(
        AddressCase{"Plain", "http://127.0.0.1:5000", std::nullopt},
        AddressCase{"Encrypted", "https://accounts.example.org", std::nullopt},
        AddressCase{"WithPathAndBlanksAround", "  HTTPS://play.example.org/zv/  ", std::nullopt},
        AddressCase{"Ipv6", "http://[::1]:5000", std::nullopt}, AddressCase{"Empty", "   ", "The address is empty"},
        AddressCase{"OtherScheme", "ftp://files.example.org", "The address must start with http:// or https://"},
        AddressCase{"WebSocket", "ws://127.0.0.1:5001", "The address must start with http:// or https://"},
        AddressCase{"NoScheme", "127.0.0.1:5000",
                    "The address is not a web address: write it as http://host:port or https://host"},
        AddressCase{"NoHost", "http://", "The address has no host"},
        AddressCase{"OnlyAPort", "http://:5000", "The address has no host"},
        AddressCase{"BadPort", "http://host:99999", "The address has a port that is not a number from 1 to 65535"},
        AddressCase{"WordPort", "http://host:port", "The address has a port that is not a number from 1 to 65535"},
        AddressCase{"BadHost", "http://ho$t", "The address has a host that is not a valid name"},
        AddressCase{"UserAndPassword", "https://ann:secret@accounts.example.org",
                    "The address must not carry a user name or password"},
        AddressCase{"Query", "https://accounts.example.org/?key=1", "The address must not carry a query or fragment"},
        AddressCase{"Blank", "http://host name", "The address must not contain blanks"}),
    [](const auto& info) { return info.param.name; });

TEST(AccountServiceAddress, IsUsedWithoutTrailingSlashesAndShownWithoutSecrets) {
  EXPECT_EQ(AccountServiceAddress::normalized("  HTTPS://play.example.org/zv//  "), "https://play.example.org/zv");
  EXPECT_EQ(AccountServiceAddress::shown("https://ann:secret@accounts.example.org/x?key=k#f"),
            "https://accounts.example.org/x");
  EXPECT_EQ(AccountServiceAddress::shown(std::string(300, 'a')).size(), 103u);
}

// The flag over the variable over the setting over the build's default; a refused one is reported
// and the next one decides.
struct PrecedenceCase {
  const char* name;
  Sources sources;
  std::string address;
  AccountServiceSource source;
  std::vector<std::string> refusals;
  friend void PrintTo(const PrecedenceCase& c, std::ostream* out) { *out << c.name; }
};

class AccountServicePrecedence : public ::testing::TestWithParam<PrecedenceCase> {};

TEST_P(AccountServicePrecedence, TheStrongestGoodSourceDecides) {
  const AccountServiceChoice choice = AccountServiceAddress::resolve(GetParam().sources);
  EXPECT_EQ(choice.address, GetParam().address);
  EXPECT_EQ(choice.source, GetParam().source);
  EXPECT_EQ(choice.refusals, GetParam().refusals);
}

INSTANTIATE_TEST_SUITE_P(
    AccountServiceAddress, AccountServicePrecedence,
    ::testing::Values(
        PrecedenceCase{
            "BuildDefault", Sources{.buildDefault = kBuildDefault}, kBuildDefault, AccountServiceSource::build, {}},
        PrecedenceCase{"Setting",
                       Sources{.setting = "http://lan-box:5000/", .buildDefault = kBuildDefault},
                       "http://lan-box:5000",
                       AccountServiceSource::setting,
                       {}},
        PrecedenceCase{"EmptySettingIsNone",
                       Sources{.setting = "", .buildDefault = kBuildDefault},
                       kBuildDefault,
                       AccountServiceSource::build,
                       {}},
        PrecedenceCase{
            "VariableOverSetting",
            Sources{
                .environment = "http://10.0.0.2:5000", .setting = "http://lan-box:5000", .buildDefault = kBuildDefault},
            "http://10.0.0.2:5000",
            AccountServiceSource::environment,
            {}},
        PrecedenceCase{"FlagOverAll",
                       Sources{.commandLine = "http://127.0.0.1:6000",
                               .environment = "http://10.0.0.2:5000",
                               .setting = "http://lan-box:5000",
                               .buildDefault = kBuildDefault},
                       "http://127.0.0.1:6000",
                       AccountServiceSource::commandLine,
                       {}},
        PrecedenceCase{
            "RefusedFlagFallsToTheVariable",
            Sources{.commandLine = "ftp://x", .environment = "http://10.0.0.2:5000", .buildDefault = kBuildDefault},
            "http://10.0.0.2:5000",
            AccountServiceSource::environment,
            {"Refused the account service address \"ftp://x\" from --account-service: The address must "
             "start with http:// or https://. Using http://10.0.0.2:5000 from ZV_ACCOUNT_SERVICE_URL."}},
        PrecedenceCase{
            "RefusedFlagAndVariableFallToTheDefault",
            Sources{.commandLine = "", .environment = "https://u:pw@evil.example", .buildDefault = kBuildDefault},
            kBuildDefault,
            AccountServiceSource::build,
            {"Refused the account service address \"\" from --account-service: The address is empty. "
             "Using https://accounts.example.org from the build's default.",
             "Refused the account service address \"https://evil.example\" from ZV_ACCOUNT_SERVICE_URL: "
             "The address must not carry a user name or password. Using https://accounts.example.org from "
             "the build's default."}}),
    [](const auto& info) { return info.param.name; });

TEST(AccountServiceAddress, TheFlagIsReadFromTheArgumentsInEitherFormAndTheLastCounts) {
  using Args = std::vector<std::string>;
  EXPECT_EQ(AccountServiceAddress::commandLineValue(Args{"zephyn_vantor"}), std::nullopt);
  EXPECT_EQ(AccountServiceAddress::commandLineValue(Args{"zv", "--account-service", "http://a:1"}), "http://a:1");
  EXPECT_EQ(AccountServiceAddress::commandLineValue(Args{"zv", "--account-service=http://b:2"}), "http://b:2");
  EXPECT_EQ(AccountServiceAddress::commandLineValue(
                Args{"zv", "--account-service=http://b:2", "--account-service", "http://c:3"}),
            "http://c:3");
  EXPECT_EQ(AccountServiceAddress::commandLineValue(Args{"zv", "--account-service"}), "") << "a flag without value";
}

// The service starts at the address start-up chose, logs the refusals once and hands them to the
// screen once; a change of the setting later moves the service, logging out the old login there.
class AccountServiceStartUp : public test::OnlineFixture {
 protected:
  void SetUp() override {
    AccountServiceAddress::reset();
    previousEnvironment = Environment::setInstance(environment);
    previousPreferences = Preferences::setInstance(appPreferences);
    auto build = std::make_shared<BuildSettings>(BuildSettings::compiled());
    build->appMode = "release";
    build->accountServiceUrl = kBuildDefault;
    BuildSettings::setInstance(build);
    AppModeConfig::initialize();
  }
  void TearDown() override {
    AccountServiceAddress::reset();
    AuthService::resetInstance();
    Environment::setInstance(previousEnvironment);
    Preferences::setInstance(previousPreferences);
    BuildSettings::setInstance(nullptr);
    AppModeConfig::reset();
  }

  std::shared_ptr<MemoryEnvironment> environment = std::make_shared<MemoryEnvironment>();
  std::shared_ptr<MemoryPreferences> appPreferences = std::make_shared<MemoryPreferences>();
  std::shared_ptr<Environment> previousEnvironment;
  std::shared_ptr<Preferences> previousPreferences;
};

TEST_F(AccountServiceStartUp, TheSettingTheVariableAndTheFlagEachMoveTheServiceInTurn) {
  EXPECT_EQ(AccountServiceAddress::current().address, kBuildDefault);
  appPreferences->setString(AccountServiceAddress::kSettingKey, "http://lan-box:5000");
  EXPECT_EQ(AccountServiceAddress::current().address, "http://lan-box:5000");
  environment->setVariable("ZV_ACCOUNT_SERVICE_URL", "http://10.0.0.2:5000");
  EXPECT_EQ(AccountServiceAddress::current().address, "http://10.0.0.2:5000");
  AccountServiceAddress::setCommandLine("http://127.0.0.1:6000");
  const AccountServiceChoice chosen = AccountServiceAddress::chooseAtStartUp();
  EXPECT_EQ(chosen.address, "http://127.0.0.1:6000");
  EXPECT_EQ(chosen.source, AccountServiceSource::commandLine);
  EXPECT_TRUE(logs.contains("[AuthService] Account service at http://127.0.0.1:6000 (from --account-service)"));

  AuthService::configure(std::make_shared<MemoryHttpClient>(scheduler), std::make_shared<MemorySecureStorage>());
  EXPECT_EQ(AuthService::instance().baseUrl(), "http://127.0.0.1:6000");
}

TEST_F(AccountServiceStartUp, ARefusedFlagIsLoggedOnceAndShownOnce) {
  AccountServiceAddress::setCommandLine("ws://127.0.0.1:5001");
  environment->setVariable("ZV_ACCOUNT_SERVICE_URL", "http://10.0.0.2:5000");
  EXPECT_EQ(AccountServiceAddress::chooseAtStartUp().address, "http://10.0.0.2:5000");
  EXPECT_EQ(AccountServiceAddress::chooseAtStartUp().address, "http://10.0.0.2:5000");
  const std::string refusal =
      "Refused the account service address \"ws://127.0.0.1:5001\" from --account-service: The address must start "
      "with http:// or https://. Using http://10.0.0.2:5000 from ZV_ACCOUNT_SERVICE_URL.";
  EXPECT_EQ(logs.count(refusal), 1u);
  EXPECT_EQ(AccountServiceAddress::takeStartUpRefusals(), std::vector<std::string>{refusal});
  EXPECT_TRUE(AccountServiceAddress::takeStartUpRefusals().empty());
}

TEST_F(AccountServiceStartUp, SwitchingTheAddressEndsTheOldLoginThereAndSendsToTheNewOne) {
  logIn();
  reply(HttpMethod::post, "/api/auth/logout", 200, "{}");
  run(auth.switchAddress("http://lan-box:5000"));
  EXPECT_FALSE(auth.isAuthenticated());
  EXPECT_EQ(requestsTo(HttpMethod::post, "/api/auth/logout").size(), 1u) << "ended where it was given";
  EXPECT_EQ(auth.baseUrl(), "http://lan-box:5000");
  http.reply(HttpMethod::post, "http://lan-box:5000/api/auth/login",
             {200, R"({"token":"t","user":{"userId":"u","username":"ada"}})"});
  EXPECT_TRUE(run(auth.login("ada", "pw")).success);
  run(auth.switchAddress("http://lan-box:5000"));
  EXPECT_TRUE(auth.isAuthenticated()) << "the same address changes nothing";
}

}  // namespace
}  // namespace zv
