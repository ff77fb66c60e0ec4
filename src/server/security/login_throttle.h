#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zv::server {

// How failed logins slow the next ones down. A key (an account's name, a client's address) may
// fail `freeFailures` times; each failure after that makes it wait, `firstDelayMs` after the first
// and twice as long after each further one, up to `longestDelayMs`. A key that has not failed for
// `forgetAfterMs` starts afresh.
struct LoginThrottleRule {
  int freeFailures = 5;
  std::int64_t firstDelayMs = 1'000;
  std::int64_t longestDelayMs = 30'000;
  std::int64_t forgetAfterMs = 15 * 60'000;
};

struct LoginThrottleSettings {
  // Per account: short, so that a stranger's guesses never lock the owner out for long.
  LoginThrottleRule account;
  // Per client address: more failures before it bites (players share addresses), longer after.
  LoginThrottleRule address{.freeFailures = 20, .firstDelayMs = 1'000, .longestDelayMs = 5 * 60'000};
  // Keys kept per kind; beyond it the key that failed longest ago is forgotten.
  std::size_t keptKeys = 100'000;
  bool enabled = true;
};

// Counts failed logins by account and by client address and says how long a login must wait.
// A login that must wait is refused without its password being tried, so it costs no hash and
// counts as no failure. A success clears its account's count; an address's count only fades, so
// that logging in to an account of one's own does not buy more guesses at others. Any thread.
class LoginThrottle {
 public:
  explicit LoginThrottle(LoginThrottleSettings settings = {}) : _settings(settings) {}

  // Milliseconds before a login of `account` from `address` is tried; 0 when it may be now.
  std::int64_t waitMs(std::string_view account, std::string_view address, std::int64_t nowMs);
  void failed(std::string_view account, std::string_view address, std::int64_t nowMs);
  void succeeded(std::string_view account);

 private:
  struct Entry {
    int failures = 0;
    std::int64_t lastFailureMs = 0;
    std::list<std::string>::iterator age;
  };
  // The failures of one kind of key, the key that failed longest ago first.
  struct Table {
    std::unordered_map<std::string, Entry> entries;
    std::list<std::string> byAge;
  };

  std::int64_t _wait(Table& table, const LoginThrottleRule& rule, std::string_view key, std::int64_t nowMs);
  void _fail(Table& table, const LoginThrottleRule& rule, std::string_view key, std::int64_t nowMs);

  LoginThrottleSettings _settings;
  std::mutex _mutex;
  Table _accounts;
  Table _addresses;
};

}  // namespace zv::server
