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
// fail `freeFailures` times without waiting; from the last of those on, each failure makes the
// next login wait, `firstDelayMs` after the first and twice as long after each further one, up to
// `longestDelayMs`. A key that has not failed for `forgetAfterMs` starts afresh.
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
// that logging in to an account of one's own does not buy more guesses at others.
//
// Logins of one account that are under way at once (their passwords waiting to be tried) count
// against its free failures as if they had failed, so that guesses sent together get no more
// tries than guesses sent one after the other: while an account may fail n more times, n of its
// logins may be under way, and while it waits between failures, one. Any thread.
class LoginThrottle {
 public:
  // A login waits this long when as many of its account's logins are under way as may fail.
  static constexpr std::int64_t kUnderWayWaitMs = 1'000;

  explicit LoginThrottle(LoginThrottleSettings settings = {}) : _settings(settings) {}

  // Milliseconds before a login of `account` from `address` may be tried; 0 when it may be now,
  // and then it is under way until `failed`, `succeeded` or `dropped` ends it.
  std::int64_t start(std::string_view account, std::string_view address, std::int64_t nowMs);
  // The milliseconds `start` would answer for a login not yet under way, counting nothing.
  std::int64_t waitMs(std::string_view account, std::string_view address, std::int64_t nowMs);
  void failed(std::string_view account, std::string_view address, std::int64_t nowMs);
  void succeeded(std::string_view account);
  // Ends a login under way whose password was never tried.
  void dropped(std::string_view account);

 private:
  struct Entry {
    int failures = 0;
    std::int64_t lastFailureMs = 0;
    int underWay = 0;  // accounts only
    std::list<std::string>::iterator age;
  };
  // The failures of one kind of key, the key used longest ago first.
  struct Table {
    std::unordered_map<std::string, Entry> entries;
    std::list<std::string> byAge;
  };

  // The key's entry, made when it has none; it becomes the one used last.
  Entry& _entry(Table& table, std::string_view key);
  void _forget(Table& table, std::unordered_map<std::string, Entry>::iterator found);
  // The wait of a key from its failures, forgetting failures older than the rule keeps.
  std::int64_t _wait(Table& table, const LoginThrottleRule& rule, std::string_view key, std::int64_t nowMs);
  void _fail(Table& table, const LoginThrottleRule& rule, std::string_view key, std::int64_t nowMs);
  // Ends one login under way of `account`; a success clears its failures too.
  void _endUnderWay(std::string_view account, bool succeeded);

  LoginThrottleSettings _settings;
  std::mutex _mutex;
  Table _accounts;
  Table _addresses;
};

}  // namespace zv::server
