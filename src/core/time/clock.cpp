#include "core/time/clock.h"

#include <chrono>

#include <fmt/format.h>

namespace zv {
namespace {

std::shared_ptr<const Clock>& installedClock() {
  static std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>();
  return clock;
}

}  // namespace

std::int64_t SystemClock::epochMicros() const {
  const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::microseconds>(sinceEpoch).count();
}

const Clock& Clock::instance() { return *installedClock(); }

void Clock::setInstance(std::shared_ptr<const Clock> clock) {
  installedClock() = clock ? std::move(clock) : std::make_shared<SystemClock>();
}

std::uint64_t nextIdSequence() {
  static std::uint64_t counter = 0;
  return ++counter;
}

std::string timestampId(std::string_view prefix) {
  const auto micros = Clock::instance().epochMicros();
  return fmt::format("{}{}_{}_{}", prefix, micros / 1000, micros % 1000, nextIdSequence());
}

}  // namespace zv
