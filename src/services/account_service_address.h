#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zv {

class Environment;
class Preferences;

// Where the account service's address came from, strongest first.
enum class AccountServiceSource { commandLine, environment, setting, build };

// "--account-service", "ZV_ACCOUNT_SERVICE_URL", "the settings" or "the build's default".
std::string_view accountServiceSourceName(AccountServiceSource source);

// The address the account service is reached at, where it came from, and one line for each
// stronger source whose address was refused on the way.
struct AccountServiceChoice {
  std::string address;
  AccountServiceSource source = AccountServiceSource::build;
  std::vector<std::string> refusals;
};

// The account service's address: the `--account-service` flag, the `ZV_ACCOUNT_SERVICE_URL`
// variable, the settings screen's field and the build's own address. Only http(s) addresses with a
// host are taken, without a user name, password, query or fragment (the API's paths are appended).
class AccountServiceAddress {
 public:
  static constexpr std::string_view kFlag = "--account-service";
  static constexpr std::string_view kVariable = "ZV_ACCOUNT_SERVICE_URL";
  static constexpr std::string_view kSettingKey = "account_service_url";

  // What each source holds; none where it says nothing.
  struct Sources {
    std::optional<std::string> commandLine;
    std::optional<std::string> environment;
    std::optional<std::string> setting;
    std::string buildDefault;
  };

  // Why `address` cannot be the account service's ("The address must start with http:// or
  // https://"); none when it can.
  static std::optional<std::string> problem(std::string_view address);
  // The address as it is used: surrounding blanks and trailing slashes off, the scheme in lower
  // case. Only for an address without a problem.
  static std::string normalized(std::string_view address);
  // An address fit for a log line or a message: no user name, password, query or fragment, at most
  // a hundred characters.
  static std::string shown(std::string_view address);

  // The one place the address is chosen: the flag over the variable over the setting over the
  // build's default. A refused flag, variable or setting is reported and the next source decides;
  // the build's default is always taken. An empty setting means none.
  static AccountServiceChoice resolve(const Sources& sources);

  // The flag's value among the program's arguments ("--account-service URL" or
  // "--account-service=URL"; the last one counts); an empty text when the flag has no value.
  static std::optional<std::string> commandLineValue(const std::vector<std::string>& arguments);

  // Start-up records the flag's value before the account service is first used.
  static void setCommandLine(std::optional<std::string> value);
  // The sources of the moment: the recorded flag, the process's variable, the stored setting and
  // the build's address for the app mode.
  static Sources currentSources(const Environment& environment, const Preferences& preferences);
  static AccountServiceChoice current();

  // The choice the account service starts with; its refusals are logged here, once, and kept for
  // `takeStartUpRefusals`.
  static AccountServiceChoice chooseAtStartUp();
  // The start-up refusals not yet shown to the player; empty after the first call.
  static std::vector<std::string> takeStartUpRefusals();
  // Forgets the recorded flag and the start-up refusals (tests).
  static void reset();
};

}  // namespace zv
