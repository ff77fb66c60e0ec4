#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <list>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zv::server {

// How many registrations one client address may try: `allowed` (at least 1) in any `windowMs`. A
// try counts once its fields are sound, whether its name turns out free or taken.
struct RegistrationThrottleSettings {
  int allowed = 10;
  std::int64_t windowMs = 60 * 60'000;
  // Addresses kept; beyond it the one that tried longest ago is forgotten.
  std::size_t keptKeys = 100'000;
  bool enabled = true;
};

// Counts the registrations each address tries and says how long the next must wait, so that a
// run of registrations costs one address a few password hashes and then only cheap refusals.
// Any thread.
class RegistrationThrottle {
 public:
  explicit RegistrationThrottle(RegistrationThrottleSettings settings = {}) : _settings(settings) {}

  // Counts a try from `address` and answers 0, or, when the address has tried its most within the
  // window, counts nothing and answers the milliseconds until its oldest try leaves the window.
  std::int64_t tryRegistration(std::string_view address, std::int64_t nowMs);

 private:
  struct Entry {
    std::deque<std::int64_t> tries;  // the times of the tries still in the window, oldest first
    std::list<std::string>::iterator age;
  };

  RegistrationThrottleSettings _settings;
  std::mutex _mutex;
  std::unordered_map<std::string, Entry> _entries;
  std::list<std::string> _byAge;  // the address that tried longest ago first
};

}  // namespace zv::server
