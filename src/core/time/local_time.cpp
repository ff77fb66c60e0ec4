#include "core/time/local_time.h"

#include <ctime>

#include <fmt/format.h>

#include "core/time/clock.h"

namespace zv {

std::string localIsoTimestamp(std::int64_t epochMicros) {
  // Floor division, so times before the epoch keep a non-negative fraction.
  std::int64_t seconds = epochMicros / 1'000'000;
  std::int64_t micros = epochMicros % 1'000'000;
  if (micros < 0) {
    micros += 1'000'000;
    --seconds;
  }
  const auto whole = static_cast<std::time_t>(seconds);
  std::tm local{};
#if defined(_WIN32)
  localtime_s(&local, &whole);
#else
  localtime_r(&whole, &local);
#endif
  auto text = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}", local.tm_year + 1900, local.tm_mon + 1,
                          local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, micros / 1000);
  if (micros % 1000 != 0) text += fmt::format("{:03}", micros % 1000);
  return text;
}

std::string nowLocalIsoTimestamp() { return localIsoTimestamp(Clock::instance().epochMicros()); }

}  // namespace zv
