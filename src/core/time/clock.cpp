/*
 * Keeps one installed clock for the process behind a mutex, starting with the system clock;
 * instance reads it and setInstance swaps it.
 */
#include "core/time/clock.h"

#include <chrono>
#include <mutex>

namespace zv {
namespace {

struct InstalledClock {
  std::mutex mutex;
  std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>();
};

InstalledClock& installedClock() {
  // Built on first use, so code that runs during static initialization can already ask for the
  // time.
  static InstalledClock installed;
  return installed;
}

}  // namespace

std::int64_t SystemClock::epochMicros() const {
  const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::microseconds>(sinceEpoch).count();
}

const Clock& Clock::instance() {
  InstalledClock& installed = installedClock();
  const std::lock_guard lock(installed.mutex);
  // The lock covers just this lookup. The reference does not keep the clock alive, so it must not
  // be held across a setInstance call.
  return *installed.clock;
}

void Clock::setInstance(std::shared_ptr<const Clock> clock) {
  InstalledClock& installed = installedClock();
  const std::lock_guard lock(installed.mutex);
  installed.clock = clock ? std::move(clock) : std::make_shared<SystemClock>();
}

}  // namespace zv
