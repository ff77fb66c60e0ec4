#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace zv {

// Wall-clock time for records that carry a time stamp (buff ids, shield ids, log entries).
// Process-wide and replaceable, so tests run on a fixed, advancing clock.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::int64_t epochMicros() const = 0;
  std::int64_t epochMillis() const { return epochMicros() / 1000; }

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

// The next value of a per-process counter (1, 2, 3 ...), shared by every time-stamped id.
std::uint64_t nextIdSequence();

// "<prefix><milliseconds since the epoch>_<microsecond part>_<sequence>", e.g. "bd_1767225600000_0_7".
// The sequence suffix keeps two ids made within one microsecond apart; nothing parses these ids.
std::string timestampId(std::string_view prefix);

}  // namespace zv
