/*
 * Checks the calendar that turns a running cycle count into days and days into printed labels.
 * Records are read first, with their defaults and error paths; dayAt then maps a cycle to a day,
 * and label maps a day to a weekday, a date and a year. Most cases sit in tables whose expected
 * values can be worked out by hand, and the edges covered are zero or negative lengths, days
 * before the epoch and numbers near the 64-bit limit.
 */
#include "world/world_calendar.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "support/record_json.h"

namespace zv::world {
namespace {

using test::readRecord;
using test::typeErrorPath;

const std::vector<std::string> kTwelveMonths = {"Thaw", "Bloom", "Rain",  "Sun",   "Blaze", "Dust",
                                                "Reap", "Mist",  "Ember", "Frost", "Deep",  "Still"};

TEST(WorldCalendar, ReadsEveryKeyAndDefaultsTheRest) {
  // Whole-number keys drop their fraction toward zero: 29.9 becomes 29, 59.7 becomes 59 and -3.5
  // becomes -3, not -4. Only dayLength keeps its fraction, since dayAt needs it.
  const auto calendar = readRecord<WorldCalendar>(R"({
    "weekdays": ["Moonday", "Sunday"], "months": ["Thaw", "Bloom"], "monthDays": [30, 29.9],
    "daysPerYear": 59.7, "epochDay": -3.5, "dayLength": 3.5})");
  EXPECT_EQ(calendar.weekdays, (std::vector<std::string>{"Moonday", "Sunday"}));
  EXPECT_EQ(calendar.months, (std::vector<std::string>{"Thaw", "Bloom"}));
  EXPECT_EQ(calendar.monthDays, (std::vector<std::int64_t>{30, 29}));
  EXPECT_EQ(calendar.daysPerYear, 59);
  EXPECT_EQ(calendar.epochDay, -3);
  EXPECT_EQ(calendar.dayLength, 3.5);

  for (const char* text : {"{}", R"({"weekdays": null, "months": null, "monthDays": null, "daysPerYear": null,
                                     "epochDay": null, "dayLength": null})"}) {
    SCOPED_TRACE(text);
    const auto defaults = readRecord<WorldCalendar>(text);
    EXPECT_EQ(defaults.weekdays, std::vector<std::string>{"Day"});
    EXPECT_TRUE(defaults.months.empty());
    EXPECT_TRUE(defaults.monthDays.empty());
    EXPECT_EQ(defaults.daysPerYear, 365);
    EXPECT_EQ(defaults.epochDay, 0);
    EXPECT_EQ(defaults.dayLength, 3.0);
  }
}

TEST(WorldCalendar, AKeyOfTheWrongKindMakesTheCalendarUnreadable) {
  // A null list takes its default, but a null inside a list is an error, as months[0] shows. 1e19
  // and 1e300 are numbers too large for 64 bits, so they fail like a wrong kind.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {R"({"weekdays": ["Moonday", 2]})", "weekdays[1]"},
      {R"({"weekdays": "Moonday"})", "weekdays"},
      {R"({"months": [null]})", "months[0]"},
      {R"({"monthDays": [31, "28"]})", "monthDays[1]"},
      {R"({"monthDays": 31})", "monthDays"},
      {R"({"monthDays": [1e300]})", "monthDays[0]"},
      {R"({"daysPerYear": "365"})", "daysPerYear"},
      {R"({"epochDay": 1e19})", "epochDay"},
      {R"({"dayLength": true})", "dayLength"},
  };
  for (const auto& [caseText, path] : cases) {
    SCOPED_TRACE(caseText);
    // Copied into a plain variable because some compilers do not let a lambda capture a structured
    // binding.
    const auto text = caseText;
    EXPECT_EQ(typeErrorPath([&] { readRecord<WorldCalendar>(text); }), path);
  }
}

TEST(WorldCalendar, CountsCyclesIntoDaysOfPossiblyUnequalLength) {
  // The expected value holds the day number, how many cycles that day has, and the cycle's place
  // in it from zero. Cycles count from 1 and earlier ones are treated as 1. Day d starts at cycle
  // floor(d × dayLength) + 1: for 3.5 the days start at 1, 4, 8 and 11, so cycle 7 is the fourth
  // of day 1, {1, 4, 3}.
  const struct {
    double dayLength;
    std::int64_t cycle;
    CalendarDay at;
  } cases[] = {
      {3, 1, {0, 3, 0}},
      {3, 3, {0, 3, 2}},
      {3, 4, {1, 3, 0}},
      {3, 0, {0, 3, 0}},
      {3, -7, {0, 3, 0}},
      // 3, 4, 3, 4 … cycles a day: day 0 holds cycles 1–3, day 1 cycles 4–7.
      {3.5, 3, {0, 3, 2}},
      {3.5, 4, {1, 4, 0}},
      {3.5, 7, {1, 4, 3}},
      {3.5, 8, {2, 3, 0}},
      {3.5, 11, {3, 4, 0}},
      // Every cycle a day of its own, the day numbers two apart.
      {0.5, 1, {1, 1, 0}},
      {0.5, 2, {3, 1, 0}},
      {0.5, 3, {5, 1, 0}},
      // Too short a day lasts one cycle.
      {0.001, 5, {4, 1, 0}},
      {0, 5, {4, 1, 0}},
      {-2, 5, {4, 1, 0}},
      {1, 1, {0, 1, 0}},
      {1, 10, {9, 1, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "dayLength " << c.dayLength << ", cycle " << c.cycle);
    WorldCalendar calendar;
    calendar.dayLength = c.dayLength;
    EXPECT_EQ(calendar.dayAt(c.cycle), c.at);
  }
}

TEST(WorldCalendar, FarCyclesAndLongDaysCountWithoutOverflow) {
  WorldCalendar calendar;
  calendar.dayLength = 0.01;
  const CalendarDay far = calendar.dayAt(std::numeric_limits<std::int64_t>::max());
  // Cycles beyond the bound all fall on one day, so the largest 64-bit cycle gives the same result
  // as the first one past it.
  EXPECT_EQ(far, calendar.dayAt(WorldCalendar::kLastCountedCycle + 1));
  // With days shorter than a cycle the day number runs ahead of the cycle number, so it may exceed
  // the cycle bound and must still fit.
  EXPECT_GT(far.day, WorldCalendar::kLastCountedCycle);
  calendar.dayLength = 1e300;
  // A length too large for an integer is held at the 64-bit maximum; cycle 5 is then place 4 of
  // day 0.
  EXPECT_EQ(calendar.dayAt(5), (CalendarDay{0, std::numeric_limits<std::int64_t>::max(), 4}));
}

TEST(WorldCalendar, LabelsDaysWithWeekdayMonthAndYear) {
  WorldCalendar plain;
  WorldCalendar epoch;
  // epochDay is added to the day before the date is worked out, so day 0 is the last of a 365-day
  // year and day 1 opens year 2.
  epoch.epochDay = 364;
  WorldCalendar twelve;
  twelve.months = kTwelveMonths;
  WorldCalendar listed;
  listed.months = {"Thaw", "Bloom", "Rain"};
  listed.monthDays = {31, 28};
  WorldCalendar week;
  week.weekdays = {"Moonday", "Starday", "Sunday"};
  week.months = {"Thaw"};
  // A short year shows that weekdays run on across it: day 11 is the second day of year 2, yet its
  // weekday is 11 mod 3 = 2, Sunday.
  week.daysPerYear = 10;
  WorldCalendar unnamed;
  unnamed.months = {"Thaw"};
  unnamed.monthDays = {5, 5, 5};
  WorldCalendar noWeek;
  noWeek.weekdays = {};
  noWeek.daysPerYear = 0;

  const struct {
    // A reference, so the calendars above must outlive the table.
    const WorldCalendar& calendar;
    std::int64_t day;
    CalendarLabel label;
  } cases[] = {
      {plain, 0, {"Day", "Day 1 · Yr 1"}},
      {plain, 1, {"Day", "Day 2 · Yr 1"}},
      {plain, 365, {"Day", "Day 1 · Yr 2"}},
      {plain, -4, {"Day", "Day 1 · Yr 1"}},
      {epoch, 0, {"Day", "Day 365 · Yr 1"}},
      {epoch, 1, {"Day", "Day 1 · Yr 2"}},
      // Months of 31 days, the twelfth holding the last 24.
      {twelve, 0, {"Day", "1 Thaw · Yr 1"}},
      {twelve, 31, {"Day", "1 Bloom · Yr 1"}},
      {twelve, 340, {"Day", "31 Deep · Yr 1"}},
      {twelve, 364, {"Day", "24 Still · Yr 1"}},
      // The last listed month takes the rest of the year; the third name is never reached.
      {listed, 30, {"Day", "31 Thaw · Yr 1"}},
      {listed, 40, {"Day", "10 Bloom · Yr 1"}},
      {listed, 364, {"Day", "334 Bloom · Yr 1"}},
      {week, 0, {"Moonday", "1 Thaw · Yr 1"}},
      {week, 4, {"Starday", "5 Thaw · Yr 1"}},
      {week, 11, {"Sunday", "2 Thaw · Yr 2"}},
      // A month past the named ones.
      {unnamed, 7, {"Day", "3 Month 2 · Yr 1"}},
      {unnamed, 300, {"Day", "291 Month 3 · Yr 1"}},
      // No weekdays read "Day"; a year of no days lasts one.
      {noWeek, 6, {"Day", "Day 1 · Yr 7"}},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << index++ << ", day " << c.day);
    EXPECT_EQ(c.calendar.label(c.day), c.label);
  }
}

TEST(WorldCalendar, DaysBeforeTheEpochFallInTheYearBefore) {
  // Mended: a truncated year would give day -1 the date of day 364.
  WorldCalendar calendar;
  calendar.weekdays = {"Moonday", "Starday", "Sunday"};
  calendar.epochDay = -1;
  // Day 0 plus an epoch of -1 is -1. Rounding down puts it in year 0 as day 365, and the weekday
  // wraps to the last of the three. A negative epochDay thus counts backward, while a negative day
  // passed to label is held at 0.
  EXPECT_EQ(calendar.label(0), (CalendarLabel{"Sunday", "Day 365 · Yr 0"}));
  EXPECT_EQ(calendar.label(1), (CalendarLabel{"Moonday", "Day 1 · Yr 1"}));
  calendar.epochDay = std::numeric_limits<std::int64_t>::max();
  // The sum of day and epochDay would pass the 64-bit limit here. Only the absence of an exception
  // is checked, not the label's text.
  EXPECT_NO_THROW(calendar.label(std::numeric_limits<std::int64_t>::max()));
}

}  // namespace
}  // namespace zv::world
