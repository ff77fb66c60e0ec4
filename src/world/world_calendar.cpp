/*
 * Reads a zone's calendar from JSON and turns a cycle into a day, and a day into a weekday and a
 * date. dayAt derives both the length of a day and the cycle's place in it from rounded day
 * starts, while label shifts a day number by epochDay before splitting it into year, month and
 * day. The helpers round down and stop at the 64-bit limits, so negative epochs and huge values
 * still give a result.
 */
#include "world/world_calendar.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "core/json/json_reader.h"

namespace zv::world {
namespace {

constexpr std::int64_t kMostInt = std::numeric_limits<std::int64_t>::max();
constexpr double kShortestDay = 0.01;

// floor(value), held at the ends of the 64-bit range.
std::int64_t floorHeld(double value) {
  // 2^63 as a double; every double below it converts.
  constexpr double kBeyond = 9223372036854775808.0;
  // Written as a negation so that NaN also ends here; casting NaN or an out-of-range double to an
  // integer is undefined.
  if (!(value > -kBeyond)) return std::numeric_limits<std::int64_t>::min();
  if (value >= kBeyond) return kMostInt;
  return static_cast<std::int64_t>(std::floor(value));
}

// The limit is tested before adding, because signed overflow is undefined.
std::int64_t plusHeld(std::int64_t a, std::int64_t b) {
  constexpr std::int64_t kLeastInt = std::numeric_limits<std::int64_t>::min();
  if (b > 0 && a > kMostInt - b) return kMostInt;
  if (b < 0 && a < kLeastInt - b) return kLeastInt;
  return a + b;
}

// The remainder in [0, divisor) and the quotient rounded down, for a positive divisor.
std::pair<std::int64_t, std::int64_t> floorDivide(std::int64_t value, std::int64_t divisor) {
  // Division rounds toward zero in C++, so -1 by 7 first gives 0 and -1, then becomes quotient -1
  // and remainder 6.
  std::int64_t quotient = value / divisor;
  std::int64_t remainder = value % divisor;
  if (remainder < 0) {
    remainder += divisor;
    --quotient;
  }
  return {quotient, remainder};
}

// Each entry a number, truncated toward zero; anything else is a type error at its place.
std::vector<std::int64_t> truncatedList(const JsonReader& r, std::string_view key) {
  const Json list = r.any(key);
  if (list.is_null()) return {};
  if (!list.is_array()) r.fail(key, "list of integers", list);
  std::vector<std::int64_t> out;
  out.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string path = std::string(key) + "[" + std::to_string(i) + "]";
    if (!list[i].is_number()) r.fail(path, "integer", list[i]);
    const auto value = jsonAsInt(list[i]);
    if (!value) throw JsonTypeError(r.recordName(), path, "integer in the 64-bit range", "a number out of range");
    out.push_back(*value);
  }
  return out;
}

}  // namespace

WorldCalendar WorldCalendar::fromJson(const Json& json) {
  const JsonReader r(json, "WorldCalendar");
  return WorldCalendar{
      .weekdays = r.textList("weekdays", {"Day"}),
      .months = r.textList("months"),
      .monthDays = truncatedList(r, "monthDays"),
      .daysPerYear = r.integer("daysPerYear", 365),
      .epochDay = r.integer("epochDay", 0),
      .dayLength = r.real("dayLength", 3.0),
  };
}

double WorldCalendar::cyclesPerDay() const {
  return std::isfinite(dayLength) && dayLength >= kShortestDay ? dayLength : 1.0;
}

// Gives 0 for a day shorter than one cycle, such as 0.5.
std::int64_t WorldCalendar::baseSlots() const { return floorHeld(cyclesPerDay()); }

CalendarDay WorldCalendar::dayAt(std::int64_t cycle) const {
  const double length = cyclesPerDay();
  const std::int64_t passed = std::min(cycle > 0 ? cycle - 1 : 0, kLastCountedCycle);
  const auto startOf = [length](std::int64_t day) { return floorHeld(static_cast<double>(day) * length); };
  // Day starts are rounded down, so this estimate can fall a day short and the loop moves it on.
  // With length 2.5 the days start at 0, 2, 5 and 7: cycle 3 has 2 cycles passed, 2 / 2.5 gives
  // day 0, but day 1 starts at 2, so the result is day 1, slot 0 of 3.
  std::int64_t day = floorHeld(static_cast<double>(passed) / length);
  while (passed >= startOf(day + 1)) ++day;
  const std::int64_t start = startOf(day);
  const std::int64_t slots = startOf(day + 1) - start;
  return CalendarDay{.day = day, .slots = slots > 0 ? slots : 1, .slot = passed - start};
}

CalendarLabel WorldCalendar::label(std::int64_t day) const {
  const std::int64_t d = plusHeld(epochDay, std::max<std::int64_t>(day, 0));
  std::string weekday = "Day";
  if (!weekdays.empty())
    weekday = weekdays[static_cast<std::size_t>(floorDivide(d, static_cast<std::int64_t>(weekdays.size())).second)];

  const std::int64_t perYear = std::max<std::int64_t>(daysPerYear, 1);
  // Rounded down, like the day of the year beside it, so the days before the epoch fall in year 0.
  auto [year, dayOfYear] = floorDivide(d, perYear);
  const std::string yearText = " · Yr " + std::to_string(plusHeld(year, 1));
  if (months.empty()) return {std::move(weekday), "Day " + std::to_string(dayOfYear + 1) + yearText};

  std::size_t month = 0;
  // With month lengths 30 and 31, day of the year 30 (counted from 0) leaves the first month and
  // becomes day 1 of the second.
  if (!monthDays.empty()) {
    // A month of no days, or fewer, is passed over.
    while (month + 1 < monthDays.size() && dayOfYear >= monthDays[month]) {
      dayOfYear -= std::max<std::int64_t>(monthDays[month], 0);
      ++month;
    }
  } else {
    const auto count = static_cast<std::int64_t>(months.size());
    // Rounded up so that the months cover the whole year and the last one is shortest: 365 days in
    // 12 months give 31 each and 24 for the last.
    const std::int64_t per = perYear / count + (perYear % count != 0 ? 1 : 0);
    const std::int64_t index = std::min(dayOfYear / per, count - 1);
    month = static_cast<std::size_t>(index);
    dayOfYear -= per * index;
  }
  const std::string name = month < months.size() ? months[month] : "Month " + std::to_string(month + 1);
  return {std::move(weekday), std::to_string(dayOfYear + 1) + " " + name + yearText};
}

}  // namespace zv::world
