#pragma once

#include <atomic>
#include <cstdint>

#include "core/time/clock.h"

namespace zv::server::test {

// A clock that moves only when the test says so, safe to read from the service's threads.
class TestClock final : public Clock {
 public:
  static constexpr std::int64_t kStartMicros = 1767225600LL * 1000000LL;  // 2026-01-01T00:00:00Z

  std::int64_t epochMicros() const override { return _micros.load(); }
  void advanceMs(std::int64_t ms) { _micros += ms * 1000; }

 private:
  std::atomic<std::int64_t> _micros{kStartMicros};
};

}  // namespace zv::server::test
