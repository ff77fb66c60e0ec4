#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/json/json.h"

namespace zv {

// An automated login and queueing request for test runs, from the environment variables
// AUTO_TEST_USERNAME, AUTO_TEST_PASSWORD and AUTO_TEST_QUEUE and from the one-shot file
// "_auto_test.json" next to the executable (its text keys win over the environment). Honoured
// only in debug builds. The password is never logged, and it is handed out once: whoever logs in
// takes it, and it is wiped from memory.
class AutoTestConfig {
 public:
  static constexpr std::string_view kFileName = "_auto_test.json";
  // A file older than this (whole seconds) is consumed but ignored: it belongs to an earlier run.
  static constexpr long long kMaxFileAgeSeconds = 60;

  // Reads the environment and the file once; later calls do nothing. Outside debug builds it
  // reads nothing and leaves the file alone.
  static void initialize();

  // Both the user name and the password are present and non-empty.
  static bool isAutoLoginEnabled();
  static const std::optional<std::string>& username();
  static bool autoQueue();
  // The password, once: later calls answer nullopt, and auto-login counts as off from then on.
  static std::optional<std::string> takePassword();

  // The auto-test file's object, when the file exists and is at most 60 s old. Any file found is
  // deleted, used or not; an unreadable or malformed file counts as none.
  static std::optional<Json> readAndConsumeConfigFile();
  // An environment variable; an empty value counts as unset.
  static std::optional<std::string> envVar(std::string_view name);

  // Forgets everything, as before initialize (tests).
  static void reset();
};

}  // namespace zv
