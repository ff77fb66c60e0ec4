/*
 * Keeps failures in two tables, by account and by address, under one mutex; each table pairs a map
 * with a list ordered by last use. `start` asks `_wait` about both keys and, when neither holds
 * the login back, counts it as under way on the account. One call of `failed`, `succeeded` or
 * `dropped` must then end it, or the count goes on holding a slot of that account.
 */
#include "server/security/login_throttle.h"

#include <algorithm>
#include <iterator>

namespace zv::server {

namespace {

// The wait after `failures` failures under `rule`, from the last of them: none before the last
// free failure, `firstDelayMs` after it, doubling with each one after that.
std::int64_t throttleDelayMs(const LoginThrottleRule& rule, int failures) {
  if (failures < rule.freeFailures) return 0;
  const int over = failures - rule.freeFailures;
  std::int64_t delay = rule.firstDelayMs;
  // With the default account rule the 5th failure gives 1,000 ms, the 6th 2,000, and the 10th
  // 32,000, cut to 30,000. Stopping at the longest delay also keeps the doubling from overflowing
  // after many failures.
  for (int i = 0; i < over && delay < rule.longestDelayMs; ++i) delay *= 2;
  return std::min(delay, rule.longestDelayMs);
}

}  // namespace

LoginThrottle::Entry& LoginThrottle::_entry(Table& table, std::string_view key) {
  auto found = table.entries.find(std::string(key));
  if (found != table.entries.end()) {
    // Splicing moves the node without invalidating the iterator the entry holds.
    table.byAge.splice(table.byAge.end(), table.byAge, found->second.age);
    return found->second;
  }
  if (table.entries.size() >= _settings.keptKeys && !table.byAge.empty()) {
    // The list node holds the key, so the map entry must go before the node is popped.
    table.entries.erase(table.byAge.front());
    table.byAge.pop_front();
  }
  table.byAge.emplace_back(key);
  return table.entries.emplace(std::string(key), Entry{.age = std::prev(table.byAge.end())}).first->second;
}

void LoginThrottle::_forget(Table& table, std::unordered_map<std::string, Entry>::iterator found) {
  // The iterator lives in the map entry, so the list node is erased first.
  table.byAge.erase(found->second.age);
  table.entries.erase(found);
}

std::int64_t LoginThrottle::_wait(Table& table, const LoginThrottleRule& rule, std::string_view key,
                                  std::int64_t nowMs) {
  const auto found = table.entries.find(std::string(key));
  if (found == table.entries.end()) return 0;
  Entry& entry = found->second;
  if (entry.failures > 0 && nowMs - entry.lastFailureMs >= rule.forgetAfterMs) {
    entry.failures = 0;
    // An entry with logins under way stays, since their count is still needed. Otherwise `entry`
    // is gone after this call and must not be touched.
    if (entry.underWay == 0) _forget(table, found);
    return 0;
  }
  if (entry.failures == 0) return 0;
  return std::max<std::int64_t>(0, entry.lastFailureMs + throttleDelayMs(rule, entry.failures) - nowMs);
}

void LoginThrottle::_fail(Table& table, const LoginThrottleRule& rule, std::string_view key, std::int64_t nowMs) {
  Entry& entry = _entry(table, key);
  if (nowMs - entry.lastFailureMs >= rule.forgetAfterMs) entry.failures = 0;
  ++entry.failures;
  entry.lastFailureMs = nowMs;
}

std::int64_t LoginThrottle::start(std::string_view account, std::string_view address, std::int64_t nowMs) {
  if (!_settings.enabled) return 0;
  std::lock_guard lock(_mutex);
  const auto wait = std::max(_wait(_accounts, _settings.account, account, nowMs),
                             _wait(_addresses, _settings.address, address, nowMs));
  if (wait > 0) return wait;
  // Looked up only now, because `_wait` may have erased the account's entry.
  Entry& entry = _entry(_accounts, account);
  // With 5 free failures and 3 used, 2 logins may be under way and a third is told to wait. Once
  // the free failures are spent, the lower bound of 1 still lets a single login through after each
  // delay.
  if (entry.underWay >= std::max(1, _settings.account.freeFailures - entry.failures)) return kUnderWayWaitMs;
  ++entry.underWay;
  return 0;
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
  Entry& entry = _entry(_accounts, account);
  // The entry may have been evicted and made anew since `start`, with nothing under way, so the
  // count is kept from going negative.
  if (entry.underWay > 0) --entry.underWay;
}

void LoginThrottle::succeeded(std::string_view account) {
  if (!_settings.enabled) return;
  std::lock_guard lock(_mutex);
  _endUnderWay(account, true);
}

void LoginThrottle::dropped(std::string_view account) {
  if (!_settings.enabled) return;
  std::lock_guard lock(_mutex);
  _endUnderWay(account, false);
}

void LoginThrottle::_endUnderWay(std::string_view account, bool succeeded) {
  const auto found = _accounts.entries.find(std::string(account));
  if (found == _accounts.entries.end()) return;
  Entry& entry = found->second;
  if (entry.underWay > 0) --entry.underWay;
  if (succeeded) entry.failures = 0;
  // Other logins of the account may still be under way after a success, and then the entry stays
  // to count them.
  if (entry.underWay == 0 && entry.failures == 0) _forget(_accounts, found);
}

}  // namespace zv::server
