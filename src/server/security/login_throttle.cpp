#include "server/security/login_throttle.h"

#include <algorithm>

namespace zv::server {

namespace {

// The wait after `failures` failures under `rule`, from the last of them.
std::int64_t throttleDelayMs(const LoginThrottleRule& rule, int failures) {
  const int over = failures - rule.freeFailures;
  if (over <= 0) return 0;
  std::int64_t delay = rule.firstDelayMs;
  for (int i = 1; i < over && delay < rule.longestDelayMs; ++i) delay *= 2;
  return std::min(delay, rule.longestDelayMs);
}

}  // namespace

std::int64_t LoginThrottle::_wait(Table& table, const LoginThrottleRule& rule, std::string_view key,
                                  std::int64_t nowMs) {
  const auto found = table.entries.find(std::string(key));
  if (found == table.entries.end()) return 0;
  const Entry& entry = found->second;
  if (nowMs - entry.lastFailureMs >= rule.forgetAfterMs) {
    table.byAge.erase(entry.age);
    table.entries.erase(found);
    return 0;
  }
  return std::max<std::int64_t>(0, entry.lastFailureMs + throttleDelayMs(rule, entry.failures) - nowMs);
}

void LoginThrottle::_fail(Table& table, const LoginThrottleRule& rule, std::string_view key, std::int64_t nowMs) {
  auto found = table.entries.find(std::string(key));
  if (found == table.entries.end()) {
    if (table.entries.size() >= _settings.keptKeys && !table.byAge.empty()) {
      table.entries.erase(table.byAge.front());
      table.byAge.pop_front();
    }
    table.byAge.emplace_back(key);
    found = table.entries.emplace(std::string(key), Entry{.age = std::prev(table.byAge.end())}).first;
  } else {
    table.byAge.splice(table.byAge.end(), table.byAge, found->second.age);
  }
  Entry& entry = found->second;
  if (nowMs - entry.lastFailureMs >= rule.forgetAfterMs) entry.failures = 0;
  ++entry.failures;
  entry.lastFailureMs = nowMs;
}

std::int64_t LoginThrottle::waitMs(std::string_view account, std::string_view address, std::int64_t nowMs) {
  if (!_settings.enabled) return 0;
  std::lock_guard lock(_mutex);
  return std::max(_wait(_accounts, _settings.account, account, nowMs),
                  _wait(_addresses, _settings.address, address, nowMs));
}

void LoginThrottle::failed(std::string_view account, std::string_view address, std::int64_t nowMs) {
  if (!_settings.enabled) return;
  std::lock_guard lock(_mutex);
  _fail(_accounts, _settings.account, account, nowMs);
  _fail(_addresses, _settings.address, address, nowMs);
}

void LoginThrottle::succeeded(std::string_view account) {
  if (!_settings.enabled) return;
  std::lock_guard lock(_mutex);
  const auto found = _accounts.entries.find(std::string(account));
  if (found == _accounts.entries.end()) return;
  _accounts.byAge.erase(found->second.age);
  _accounts.entries.erase(found);
}

}  // namespace zv::server
