/*
 * Converts between microseconds since the epoch and ISO-8601 text. Writing goes through the C
 * library's local time. Parsing moves one position through the text field by field, checks the
 * ranges, then takes one of two paths: a text with a zone is computed arithmetically, independent
 * of the machine's zone, and one without is handed to mktime as local time.
 */
#include "core/time/local_time.h"

#include <cctype>
#include <ctime>

#include <fmt/format.h>

#include "core/time/clock.h"

namespace zv {
namespace {

// Reads exactly `count` digits at `pos` and moves past them.
std::optional<int> readDigits(std::string_view text, std::size_t& pos, std::size_t count) {
  // `pos` moves only on success, so a failed read leaves it where it was.
  if (pos + count > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const char c = text[pos + i];
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  pos += count;
  return value;
}

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // `month` must be 1 to 12, since it indexes the table.
  return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// Days from 1970-01-01 to the civil date, for any year (proleptic Gregorian calendar).
std::int64_t daysFromCivil(std::int64_t year, int month, int day) {
  // Years are counted from March, which puts the leap day at the end of the year. January and
  // February therefore belong to the year before: 2026-01-01 is handled as year 2025.
  year -= month <= 2 ? 1 : 0;
  // Division truncates toward zero, so negative years are shifted first to round down: year -1
  // gives era -1 and year 399 of that era.
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t yearOfEra = year - era * 400;
  // Day of the March-based year, from 0. January is month 10 there: (153 * 10 + 2) / 5 = 306.
  const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // A 400-year era has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01. For
  // 2026-01-01: 5 * 146097 + 9437 - 719468 = 20454.
  return era * 146097 + dayOfEra - 719468;
}

}  // namespace

std::string localIsoTimestamp(std::int64_t epochMicros) {
  // Floor division, so times before the epoch keep a non-negative fraction.
  std::int64_t seconds = epochMicros / 1'000'000;
  std::int64_t micros = epochMicros % 1'000'000;
  // For -1 the division gives 0 and -1, which becomes second -1 with 999999 microseconds.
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
  // The last three digits follow without a separator and are zero-padded: 123456 gives ".123" and
  // then "456".
  if (micros % 1000 != 0) text += fmt::format("{:03}", micros % 1000);
  return text;
}

std::string nowLocalIsoTimestamp() { return localIsoTimestamp(Clock::instance().epochMicros()); }

std::optional<std::int64_t> parseIsoTimestamp(std::string_view text) {
  std::size_t pos = 0;
  // Steps over `c` when it is next; otherwise `pos` stays, so a caller may also use it for an
  // optional character.
  const auto expect = [&](char c) {
    if (pos >= text.size() || text[pos] != c) return false;
    ++pos;
    return true;
  };
  const auto year = readDigits(text, pos, 4);
  if (!year || !expect('-')) return std::nullopt;
  const auto month = readDigits(text, pos, 2);
  if (!month || !expect('-')) return std::nullopt;
  const auto day = readDigits(text, pos, 2);
  if (!day || !expect('T')) return std::nullopt;
  const auto hour = readDigits(text, pos, 2);
  if (!hour || !expect(':')) return std::nullopt;
  const auto minute = readDigits(text, pos, 2);
  if (!minute || !expect(':')) return std::nullopt;
  const auto second = readDigits(text, pos, 2);
  if (!second) return std::nullopt;
  // The month is tested before the day because daysInMonth needs a valid month. A leap second
  // (":60") is refused.
  if (*month < 1 || *month > 12 || *day < 1 || *day > daysInMonth(*year, *month) || *hour > 23 || *minute > 59 ||
      *second > 59)
    return std::nullopt;

  std::int64_t micros = 0;
  if (pos < text.size() && (text[pos] == '.' || text[pos] == ',')) {
    ++pos;
    int digits = 0;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
      // Later digits are still consumed, so that the end-of-text check passes, but do not count:
      // ".1234567" gives 123456.
      if (digits < 6) micros = micros * 10 + (text[pos] - '0');
      ++digits;
      ++pos;
    }
    if (digits == 0) return std::nullopt;
    // Scales short fractions up to microseconds: ".5" reads as 5 and becomes 500000.
    for (int i = digits; i < 6; ++i) micros *= 10;
  }

  std::optional<std::int64_t> offsetSeconds;
  if (pos < text.size() && (text[pos] == 'Z' || text[pos] == 'z')) {
    ++pos;
    offsetSeconds = 0;
  } else if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    const int sign = text[pos] == '-' ? -1 : 1;
    ++pos;
    const auto offsetHours = readDigits(text, pos, 2);
    if (!offsetHours) return std::nullopt;
    int offsetMinutes = 0;
    if (pos < text.size()) {
      // The result is ignored on purpose: the colon is optional, so "+02:00" and "+0200" both
      // work.
      expect(':');
      const auto minutes = readDigits(text, pos, 2);
      if (!minutes || *minutes > 59) return std::nullopt;
      offsetMinutes = *minutes;
    }
    if (*offsetHours > 23) return std::nullopt;
    offsetSeconds = sign * (*offsetHours * 3600 + offsetMinutes * 60);
  }
  // Trailing characters make the whole text invalid.
  if (pos != text.size()) return std::nullopt;

  std::int64_t seconds = 0;
  if (offsetSeconds) {
    // The offset is how far the zone is ahead of UTC, so it is subtracted: 12:00 at "+02:00" is
    // 10:00 UTC.
    seconds = daysFromCivil(*year, *month, *day) * 86400 + *hour * 3600 + *minute * 60 + *second - *offsetSeconds;
  } else {
    std::tm local{};
    local.tm_year = *year - 1900;
    local.tm_mon = *month - 1;
    local.tm_mday = *day;
    local.tm_hour = *hour;
    local.tm_min = *minute;
    local.tm_sec = *second;
    local.tm_isdst = -1;  // let the zone rules decide whether summer time applies
    seconds = static_cast<std::int64_t>(std::mktime(&local));
  }
  return seconds * 1'000'000 + micros;
}

}  // namespace zv
