/*
 * Gathers an automated login and queueing request and keeps it in one function-local state object
 * that the static methods share. initialize must run first: it collects the environment values,
 * lets text values from the one-shot file replace them, and stores the result. Until then the
 * getters answer as if nothing was set. takePassword moves the password out, which also turns
 * isAutoLoginEnabled off, and reset clears the state so that initialize can run again.
 */
#include "config/auto_test_config.h"

#include <algorithm>

#include "config/app_mode_config.h"
#include "core/platform/environment.h"
#include "core/platform/file_system.h"
#include "core/text/text_utils.h"
#include "core/time/clock.h"

namespace zv {
namespace {

struct AutoTestState {
  bool initialized = false;
  std::optional<std::string> username;
  std::optional<std::string> password;
  bool autoQueue = false;
};

AutoTestState& state() {
  static AutoTestState s;
  return s;
}

// Overwrites the text before letting it go, so the password does not linger in freed memory.
void wipe(std::optional<std::string>& secret) {
  if (!secret) return;
  std::fill(secret->begin(), secret->end(), '\0');
  secret.reset();
}

constexpr std::string_view kUsernameKey = "AUTO_TEST_USERNAME";
constexpr std::string_view kPasswordKey = "AUTO_TEST_PASSWORD";
constexpr std::string_view kQueueKey = "AUTO_TEST_QUEUE";

}  // namespace

void AutoTestConfig::initialize() {
  auto& s = state();
  if (s.initialized) return;
  // Set before the mode check, so a first call outside debug mode also uses up the one run until
  // reset.
  s.initialized = true;
  if (!AppModeConfig::isDebug()) return;

  auto username = envVar(kUsernameKey);
  auto password = envVar(kPasswordKey);
  auto queue = envVar(kQueueKey);
  if (auto file = readAndConsumeConfigFile()) {
    // Replaces a target only when the file holds a non-empty string under the key. With "true"
    // from the environment, a JSON boolean false leaves the queue value alone, while the string
    // "false" overrides it.
    auto take = [&](std::string_view key, std::optional<std::string>& target) {
      auto it = file->find(key);
      if (it != file->end() && it->is_string() && !it->get_ref<const std::string&>().empty()) {
        wipe(target);
        target = it->get<std::string>();
      }
    };
    take(kUsernameKey, username);
    take(kPasswordKey, password);
    take(kQueueKey, queue);
    // The parsed object holds its own copy of the password, so that copy is overwritten here as
    // well.
    if (auto it = file->find(kPasswordKey); it != file->end() && it->is_string()) {
      std::fill(it->get_ref<std::string&>().begin(), it->get_ref<std::string&>().end(), '\0');
    }
  }
  s.username = std::move(username);
  s.password = std::move(password);
  s.autoQueue = toLowerAscii(queue.value_or("")) == "true";
}

bool AutoTestConfig::isAutoLoginEnabled() {
  const auto& s = state();
  return s.username && !s.username->empty() && s.password && !s.password->empty();
}

const std::optional<std::string>& AutoTestConfig::username() { return state().username; }

bool AutoTestConfig::autoQueue() { return state().autoQueue; }

std::optional<std::string> AutoTestConfig::takePassword() {
  auto& s = state();
  auto password = std::move(s.password);
  // Moving from an optional leaves it engaged, so the reset inside wipe is what makes the password
  // count as absent.
  wipe(s.password);
  return password;
}

std::optional<Json> AutoTestConfig::readAndConsumeConfigFile() {
  auto& files = FileSystem::instance();
  const auto path = Environment::instance().executableFolder() / kFileName;
  if (!files.isFile(path)) return std::nullopt;
  try {
    const auto modified = files.lastModifiedMicros(path);
    std::string text = files.readText(path);
    try {
      files.removeFile(path);
    } catch (const FileSystemError&) {
      // The file is consumed whether or not it goes away; a later run sees its age.
    }
    if (!modified) return std::nullopt;
    // An age of 60.9 s counts as 60 and is accepted; 61 s is too old.
    const auto ageSeconds = (Clock::instance().epochMicros() - *modified) / 1'000'000;  // toward zero
    std::optional<Json> result;
    if (ageSeconds <= kMaxFileAgeSeconds) {
      auto parsed = tryParseJson(text);
      if (parsed && parsed->is_object()) result = std::move(parsed);
    }
    std::fill(text.begin(), text.end(), '\0');
    return result;
  } catch (const FileSystemError&) {
    return std::nullopt;
  }
}

std::optional<std::string> AutoTestConfig::envVar(std::string_view name) {
  auto value = Environment::instance().variable(name);
  if (!value || value->empty()) return std::nullopt;
  return value;
}

void AutoTestConfig::reset() {
  auto& s = state();
  wipe(s.password);
  s = AutoTestState{};
}

}  // namespace zv
