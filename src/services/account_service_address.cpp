/*
 * Decides which account service address the client uses and explains each address it turned down.
 * currentSources gathers the candidates, resolve takes the first that problem accepts in order of
 * strength, and normalized gives it one spelling. Refused values pass through shown before they
 * enter a message. The command line value, the once-only start-up report and its refusals live in
 * one record behind a mutex, so setCommandLine has to run before chooseAtStartUp for the flag to
 * count in that report.
 */
#include "services/account_service_address.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <utility>

#include <fmt/format.h>

#include "config/app_mode_config.h"
#include "core/log/log.h"
#include "core/platform/environment.h"
#include "core/platform/preferences.h"
#include "services/auth_service.h"

namespace zv {
namespace {

constexpr std::size_t kShownAddressChars = 100;
constexpr long kHighestPort = 65535;

// The fields are read and written with `lock` held. commandLine is nullopt when the flag was not
// given and an empty string when it came without a value; `chosen` limits the start-up report to
// one.
struct StartUpRecord {
  std::mutex lock;
  std::optional<std::string> commandLine;
  bool chosen = false;
  std::vector<std::string> unshownRefusals;
};

StartUpRecord& startUpRecord() {
  static StartUpRecord record;
  return record;
}

std::string_view trimmed(std::string_view text) {
  // isspace is undefined for negative values, which a plain char may hold, hence the cast.
  const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

std::string lowered(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// The scheme's length with its "://", when the address is plain or encrypted HTTP.
std::optional<std::size_t> httpSchemeLength(std::string_view address) {
  // substr takes what there is when the text is shorter than eight characters.
  const std::string start = lowered(address.substr(0, 8));
  if (start.starts_with("https://")) return 8;
  if (start.starts_with("http://")) return 7;
  return std::nullopt;
}

bool isNameCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '.' || c == '_';
}

// The dot admits IPv6 addresses that end in dotted IPv4 form.
bool isIpv6Character(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0 || c == ':' || c == '.'; }

std::optional<std::string> portProblem(std::string_view port) {
  const auto bad = std::string("The address has a port that is not a number from 1 to 65535");
  // At most five characters, all digits, means std::stol below can neither throw nor overflow.
  // "65536" gets that far and fails the range check; "00080" passes as 80.
  if (port.empty() || port.size() > 5) return bad;
  if (!std::all_of(port.begin(), port.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }))
    return bad;
  const long value = std::stol(std::string(port));
  if (value < 1 || value > kHighestPort) return bad;
  return std::nullopt;
}

// The host and port part: "name", "name:port", "[v6]" or "[v6]:port".
std::optional<std::string> authorityProblem(std::string_view authority) {
  // Tested first, because the split at the colon would otherwise take "user" in "user:word@host"
  // for the host.
  if (authority.find('@') != std::string_view::npos)
    return std::string("The address must not carry a user name or password");
  std::string_view host = authority;
  std::optional<std::string_view> port;
  if (host.starts_with('[')) {
    // For "[::1]:8080" the bracket closes at 4, `inside` is "::1", `rest` is ":8080" and the port
    // "8080".
    const std::size_t close = host.find(']');
    if (close == std::string_view::npos) return std::string("The address has a host that is not a valid name");
    const std::string_view inside = host.substr(1, close - 1);
    if (inside.empty()) return std::string("The address has no host");
    if (!std::all_of(inside.begin(), inside.end(), isIpv6Character))
      return std::string("The address has a host that is not a valid name");
    const std::string_view rest = host.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return std::string("The address has a host that is not a valid name");
      port = rest.substr(1);
    }
  } else {
    // The first colon splits, so an IPv6 address without brackets is refused: "fe80::1" leaves
    // ":1" as its port. "name:" leaves an empty port, which portProblem refuses as well.
    if (const std::size_t colon = host.find(':'); colon != std::string_view::npos) {
      port = host.substr(colon + 1);
      host = host.substr(0, colon);
    }
    if (host.empty()) return std::string("The address has no host");
    if (!std::all_of(host.begin(), host.end(), isNameCharacter) || host.front() == '.' || host.front() == '-')
      return std::string("The address has a host that is not a valid name");
  }
  // An absent port is fine; an empty one is still a value and gets checked.
  if (port) return portProblem(*port);
  return std::nullopt;
}

}  // namespace

std::string_view accountServiceSourceName(AccountServiceSource source) {
  switch (source) {
    case AccountServiceSource::commandLine:
      return AccountServiceAddress::kFlag;
    case AccountServiceSource::environment:
      return AccountServiceAddress::kVariable;
    case AccountServiceSource::setting:
      return "the settings";
    case AccountServiceSource::build:
      break;
  }
  return "the build's default";
}

// Answers nullopt for a usable address, otherwise a sentence without its full stop, which resolve
// adds. Outer blanks are forgiven, since normalized trims them too. A path after the host is
// allowed and its characters are not checked beyond blanks, '?' and '#'.
std::optional<std::string> AccountServiceAddress::problem(std::string_view address) {
  const std::string_view text = trimmed(address);
  if (text.empty()) return std::string("The address is empty");
  const std::optional<std::size_t> schemeLength = httpSchemeLength(text);
  if (!schemeLength) {
    if (text.find("://") != std::string_view::npos)
      return std::string("The address must start with http:// or https://");
    return std::string("The address is not a web address: write it as http://host:port or https://host");
  }
  if (std::any_of(text.begin(), text.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }))
    return std::string("The address must not contain blanks");
  if (text.find_first_of("?#") != std::string_view::npos)
    return std::string("The address must not carry a query or fragment");
  const std::string_view rest = text.substr(*schemeLength);
  return authorityProblem(rest.substr(0, rest.find('/')));
}

std::string AccountServiceAddress::normalized(std::string_view address) {
  std::string_view text = trimmed(address);
  while (text.ends_with('/')) text.remove_suffix(1);
  const std::size_t schemeLength = httpSchemeLength(text).value_or(0);
  return lowered(text.substr(0, schemeLength)) + std::string(text.substr(schemeLength));
}

// Must cope with any text, as it is given the addresses that problem refused.
std::string AccountServiceAddress::shown(std::string_view address) {
  std::string_view text = trimmed(address);
  text = text.substr(0, text.find_first_of("?#"));
  std::string out(text);
  const std::size_t scheme = out.find("://");
  const std::size_t authorityStart = scheme == std::string::npos ? 0 : scheme + 3;
  const std::size_t authorityEnd = out.find('/', authorityStart);
  const std::size_t at = out.rfind('@', authorityEnd == std::string::npos ? out.size() : authorityEnd);
  if (at != std::string::npos && at >= authorityStart) out.erase(authorityStart, at + 1 - authorityStart);
  // Counts bytes; the result is at most 103 long with the dots.
  if (out.size() > kShownAddressChars) out = out.substr(0, kShownAddressChars) + "...";
  return out;
}

AccountServiceChoice AccountServiceAddress::resolve(const Sources& sources) {
  struct Candidate {
    AccountServiceSource source;
    const std::optional<std::string>* value;
  };
  // Strongest first: the flag of this run, then the variable of this shell, then what the player
  // chose in the settings; the build's default closes the list and is taken as it is.
  const Candidate candidates[] = {{AccountServiceSource::commandLine, &sources.commandLine},
                                  {AccountServiceSource::environment, &sources.environment},
                                  {AccountServiceSource::setting, &sources.setting}};
  std::vector<std::pair<AccountServiceSource, std::string>> refused;
  // The build's default stands unless a candidate below replaces it.
  AccountServiceChoice choice{normalized(sources.buildDefault), AccountServiceSource::build, {}};
  for (const Candidate& candidate : candidates) {
    if (!candidate.value->has_value()) continue;
    const std::string& value = **candidate.value;
    // A blank setting counts as not set and is passed over silently, whereas a blank flag or
    // variable is refused with a message.
    if (candidate.source == AccountServiceSource::setting && trimmed(value).empty()) continue;
    if (const std::optional<std::string> why = problem(value)) {
      refused.emplace_back(candidate.source,
                           fmt::format("Refused the account service address \"{}\" from {}: {}.", shown(value),
                                       accountServiceSourceName(candidate.source), *why));
      continue;
    }
    choice.address = normalized(value);
    choice.source = candidate.source;
    // Weaker candidates are not looked at once one is accepted, so their faults go unreported.
    break;
  }
  // Each message ends with the address used instead, which is known only after the loop.
  for (auto& [source, line] : refused) {
    choice.refusals.push_back(
        fmt::format("{} Using {} from {}.", line, choice.address, accountServiceSourceName(choice.source)));
  }
  return choice;
}

// The last use of the flag wins. Given as the final argument without a value it yields an empty
// string, not nullopt, so resolve reports it rather than ignoring it.
std::optional<std::string> AccountServiceAddress::commandLineValue(const std::vector<std::string>& arguments) {
  std::optional<std::string> value;
  const std::string withValue = std::string(kFlag) + "=";
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (arguments[i] == kFlag) {
      value = i + 1 < arguments.size() ? arguments[i + 1] : std::string();
      // The value is skipped, so it is not itself read as a flag, whatever it looks like.
      if (i + 1 < arguments.size()) ++i;
    } else if (arguments[i].starts_with(withValue)) {
      value = arguments[i].substr(withValue.size());
    }
  }
  return value;
}

void AccountServiceAddress::setCommandLine(std::optional<std::string> value) {
  StartUpRecord& record = startUpRecord();
  const std::lock_guard guard(record.lock);
  record.commandLine = std::move(value);
}

AccountServiceAddress::Sources AccountServiceAddress::currentSources(const Environment& environment,
                                                                     const Preferences& preferences) {
  Sources sources;
  {
    // The lock covers just this copy; the environment and the preferences are read after it is
    // released.
    StartUpRecord& record = startUpRecord();
    const std::lock_guard guard(record.lock);
    sources.commandLine = record.commandLine;
  }
  sources.environment = environment.variable(kVariable);
  sources.setting = preferences.getString(kSettingKey);
  sources.buildDefault = AuthService::baseUrlFor(AppModeConfig::current());
  return sources;
}

// Works the choice out afresh on each call, so a changed setting can alter the answer during a
// run.
AccountServiceChoice AccountServiceAddress::current() {
  return resolve(currentSources(Environment::instance(), Preferences::instance()));
}

AccountServiceChoice AccountServiceAddress::chooseAtStartUp() {
  // Must come before the lock: current() takes the same mutex, which is not recursive.
  AccountServiceChoice choice = current();
  StartUpRecord& record = startUpRecord();
  const std::lock_guard guard(record.lock);
  // Later calls still return a fresh choice but neither log it nor replace the stored refusals.
  if (!record.chosen) {
    record.chosen = true;
    for (const std::string& refusal : choice.refusals) log::warning("[AuthService] {}", refusal);
    record.unshownRefusals = choice.refusals;
    log::info("[AuthService] Account service at {} (from {})", choice.address, accountServiceSourceName(choice.source));
  }
  return choice;
}

// Hands the refusals over once: a second call gets an empty list, until reset and another
// chooseAtStartUp fill it again.
std::vector<std::string> AccountServiceAddress::takeStartUpRefusals() {
  StartUpRecord& record = startUpRecord();
  const std::lock_guard guard(record.lock);
  return std::exchange(record.unshownRefusals, {});
}

// Clears the flag's value as well, so setCommandLine must be called again if the flag is to count.
void AccountServiceAddress::reset() {
  StartUpRecord& record = startUpRecord();
  const std::lock_guard guard(record.lock);
  record.commandLine.reset();
  record.chosen = false;
  record.unshownRefusals.clear();
}

}  // namespace zv
