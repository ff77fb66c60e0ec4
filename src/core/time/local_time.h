#pragma once

#include <cstdint>
#include <string>

namespace zv {

// The local time of `epochMicros` as the time stamps stored in the local database write it:
// "2026-01-01T09:30:05.123", with three more digits when the microseconds are not zero
// ("2026-01-01T09:30:05.123456"), and no zone suffix.
std::string localIsoTimestamp(std::int64_t epochMicros);

// localIsoTimestamp of Clock::instance() now.
std::string nowLocalIsoTimestamp();

}  // namespace zv
