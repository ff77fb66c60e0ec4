/*
 * Checks how the load dialog words a deck's stored timestamp, as an age or a date, against a fixed
 * present moment.
 */
#include "screens/deck_builder/widgets/dialogs/load_deck_dialog.h"

#include <gtest/gtest.h>

#include "core/time/local_time.h"

namespace zv {
namespace {

// Timestamps here count microseconds, so one minute is 60,000,000.
constexpr std::int64_t kAgeMinute = 60LL * 1000 * 1000;

// Units are cut off and not rounded: 90 minutes gives "1h ago", and 6 days 23 hours is still "6d
// ago". At exactly 7 days the date takes over.
TEST(LoadDeckDialogAge, CountsWholeUnitsAndShowsTheDateFromAWeekOn) {
  const std::int64_t now = *parseIsoTimestamp("2025-03-15T12:00:00");
  struct Case {
    std::int64_t agoMinutes;
    std::int64_t agoExtraMicros;
    const char* shown;
  };
  const Case cases[] = {
      {-5, 0, "Just now"},  // a clock set back: a time to come
      {0, 59'000'000, "Just now"},
      {1, 0, "1m ago"},
      {59, 59'000'000, "59m ago"},
      {90, 0, "1h ago"},
      {23 * 60 + 59, 0, "23h ago"},
      {24 * 60, 0, "1d ago"},
      {6 * 24 * 60 + 23 * 60, 0, "6d ago"},
      {7 * 24 * 60, 0, "3/8/2025"},
      {8 * 24 * 60, 0, "3/7/2025"},
      {400 * 24 * 60, 0, "2/9/2024"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    const std::string stamp = localIsoTimestamp(now - c.agoMinutes * kAgeMinute - c.agoExtraMicros);
    EXPECT_EQ(LoadDeckDialog::_formatDate(Json(stamp), now), QString::fromUtf8(c.shown));
  }
}

// February 30 has the right form but is no real day, and 17 is not text at all.
TEST(LoadDeckDialogAge, ReadsNoneAndTextThatIsNoDateAsUnknown) {
  const std::int64_t now = *parseIsoTimestamp("2025-03-15T12:00:00");
  for (const Json& stored : {Json(), Json("yesterday"), Json("2025-02-30T10:00:00"), Json(17)})
    EXPECT_EQ(LoadDeckDialog::_formatDate(stored, now), QStringLiteral("Unknown")) << stored.dump();
}

}  // namespace
}  // namespace zv
