#pragma once

#include <cstdint>
#include <memory>

namespace zv {

// Wall-clock time for the process's own needs: log lines, file times, database time stamps. A
// match never reads it; its time is its scheduler's.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::int64_t epochMicros() const = 0;
  std::int64_t epochMillis() const { return epochMicros() / 1000; }

  // Process-wide because the wall clock is; replaced only by tests, before the code under test
  // runs, and safe to read from any thread.
  static const Clock& instance();
  // Null restores the system clock.
  static void setInstance(std::shared_ptr<const Clock> clock);
};

class SystemClock final : public Clock {
 public:
  std::int64_t epochMicros() const override;
};

// A clock that moves only when told to.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(std::int64_t epochMicros = 1767225600LL * 1000000LL) : _micros(epochMicros) {}
  std::int64_t epochMicros() const override { return _micros; }
  void advanceMicros(std::int64_t micros) { _micros += micros; }
  void setEpochMicros(std::int64_t micros) { _micros = micros; }

 private:
  std::int64_t _micros;
};

}  // namespace zv
