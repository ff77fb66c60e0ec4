#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zv {

// The local time of `epochMicros` as the time stamps stored in the local database write it:
// "2026-01-01T09:30:05.123", with three more digits when the microseconds are not zero
// ("2026-01-01T09:30:05.123456"), and no zone suffix.
std::string localIsoTimestamp(std::int64_t epochMicros);

// localIsoTimestamp of Clock::instance() now.
std::string nowLocalIsoTimestamp();

// The instant an ISO-8601 date-time names, in microseconds since the epoch: "2026-01-01T09:30:05",
// with or without a fraction (digits past the microseconds are dropped), read as local time; with
// "Z" or a numeric offset ("+02:00", "-0530", "+02") read in that zone. Anything else, an
// impossible date or time included, gives nullopt.
std::optional<std::int64_t> parseIsoTimestamp(std::string_view text);

}  // namespace zv
