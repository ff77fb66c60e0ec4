/*
 * Limits registrations per address with a sliding window of try times, under one mutex. Every
 * counted or refused call moves its address to the end of `_byAge`, leaving the front to be
 * dropped when the table is full.
 */
#include "server/security/registration_throttle.h"

#include <iterator>

namespace zv::server {

std::int64_t RegistrationThrottle::tryRegistration(std::string_view address, std::int64_t nowMs) {
  if (!_settings.enabled || _settings.allowed <= 0) return 0;
  std::lock_guard lock(_mutex);
  auto found = _entries.find(std::string(address));
  if (found == _entries.end()) {
    if (_entries.size() >= _settings.keptKeys && !_byAge.empty()) {
      _entries.erase(_byAge.front());
      _byAge.pop_front();
    }
    _byAge.emplace_back(address);
    found = _entries.emplace(std::string(address), Entry{.age = std::prev(_byAge.end())}).first;
  } else {
    _byAge.splice(_byAge.end(), _byAge, found->second.age);
  }
  auto& tries = found->second.tries;
  while (!tries.empty() && nowMs - tries.front() >= _settings.windowMs) tries.pop_front();
  if (tries.size() >= static_cast<std::size_t>(_settings.allowed)) {
    // With a window of 3,600,000 ms, an oldest try at 1,000,000 and now at 4,000,000, this gives
    // 600,000.
    return tries.front() + _settings.windowMs - nowMs;
  }
  tries.push_back(nowMs);
  return 0;
}

}  // namespace zv::server
