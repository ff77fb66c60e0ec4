#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/json/json.h"

// How a zone counts the world's cycles into days, weekdays, months and years.
namespace zv::world {

// Where a cycle falls: the day from 0, how many cycles that day holds (at least 1) and the cycle's
// place within it from 0.
struct CalendarDay {
  std::int64_t day = 0;
  std::int64_t slots = 1;
  std::int64_t slot = 0;

  bool operator==(const CalendarDay&) const = default;
};

// The status bar's two halves of a day: "Day" and "Day 1 · Yr 1", or "Moonday" and "3 Frost · Yr 2".
struct CalendarLabel {
  std::string weekday;
  std::string date;

  bool operator==(const CalendarLabel&) const = default;
};

// A zone's calendar, immutable once read. A day lasts `dayLength` cycles, which may be fractional,
// so that days of unequal length alternate.
struct WorldCalendar {
  // Cycles beyond this count as this one, far beyond any played world, so no day count overflows.
  static constexpr std::int64_t kLastCountedCycle = std::int64_t{1} << 40;

  // Cycled without end.
  std::vector<std::string> weekdays{"Day"};
  std::vector<std::string> months;
  // The length of each month; the last one listed takes the rest of the year.
  std::vector<std::int64_t> monthDays;
  std::int64_t daysPerYear = 365;
  // The day number of the world's first day, for the weekday and the date.
  std::int64_t epochDay = 0;
  double dayLength = 3.0;

  // Missing or null keys take their defaults; a key of the wrong kind, a weekday or a month that is
  // not a text, or a number out of the 64-bit range throws JsonTypeError naming it. The whole
  // numbers are truncated toward zero.
  static WorldCalendar fromJson(const Json& json);

  // The cycles a day lasts as the calendar counts them: below 0.01 (or not finite) a day lasts one.
  double cyclesPerDay() const;
  // The slots of a regular day: the whole cycles of `cyclesPerDay`.
  std::int64_t baseSlots() const;
  // The day of a cycle counted from 1; a cycle below 1 counts as 1.
  CalendarDay dayAt(std::int64_t cycle) const;
  // The weekday and date of a day; a negative day counts as 0. A month past the named ones reads
  // "Month <n>".
  CalendarLabel label(std::int64_t day) const;
};

}  // namespace zv::world
