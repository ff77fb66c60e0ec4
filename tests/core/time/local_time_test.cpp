/*
 * Checks writing instants as local ISO text and reading such text back, with instants held as
 * microseconds since the Unix epoch. Both directions depend on the zone of the process, so each
 * fixture sets TZ before its test and puts the old value back afterwards. The UTC tests fix the
 * exact format and the refused forms, and the Central European ones show the effect of an offset
 * and of summer time.
 */
#include "core/time/local_time.h"

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace zv {
namespace {

// Pins the local zone for the test, restoring the previous zone afterwards.
class PinnedZone : public ::testing::Test {
 protected:
  explicit PinnedZone(const char* zone) : _zone(zone) {}
  void SetUp() override {
    // Copied into a string because the setenv below may invalidate the pointer that getenv
    // returned.
    if (const char* tz = std::getenv("TZ")) saved = tz;
    setenv("TZ", _zone, 1);
    // Makes the C library read TZ again; without it, local time functions may go on using the
    // former zone.
    tzset();
  }
  void TearDown() override {
    // An empty optional means TZ was not set at all, which differs from set to an empty text, so
    // it is removed again.
    if (saved)
      setenv("TZ", saved->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  std::optional<std::string> saved;

 private:
  const char* _zone;
};

class UtcZone : public PinnedZone {
 protected:
  UtcZone() : PinnedZone("UTC") {}
};

// Central European time with its summer rule, spelt as a rule so no zone database is needed.
class CentralEuropeanZone : public PinnedZone {
 protected:
  // POSIX counts offsets westward, so CET-1 is one hour ahead of UTC. Summer time runs from the
  // last Sunday of March to the last Sunday of October, ending at 3 o'clock.
  CentralEuropeanZone() : PinnedZone("CET-1CEST,M3.5.0,M10.5.0/3") {}
};

// 2026-03-01T18:04:05Z.
constexpr std::int64_t kInstant = 1772388245LL * 1'000'000;

TEST_F(UtcZone, MicrosecondsAppearOnlyWhenNotZero) {
  constexpr std::int64_t kNewYear = 1767225600LL * 1000000LL;
  EXPECT_EQ(localIsoTimestamp(kNewYear), "2026-01-01T00:00:00.000");
  EXPECT_EQ(localIsoTimestamp(kNewYear + 123'000), "2026-01-01T00:00:00.123");
  EXPECT_EQ(localIsoTimestamp(kNewYear + 123'456), "2026-01-01T00:00:00.123456");
  EXPECT_EQ(localIsoTimestamp(kNewYear + 123'400), "2026-01-01T00:00:00.123400");
  // 3723 seconds are 1 hour, 2 minutes and 3 seconds; the 7 microseconds left over are padded to
  // six digits.
  EXPECT_EQ(localIsoTimestamp(kNewYear + 3'723'000'007), "2026-01-01T01:02:03.000007");
}

TEST_F(UtcZone, LaterTimesSortAfterEarlierOnes) {
  constexpr std::int64_t kBase = 1767225600LL * 1000000LL;
  // Here .123 is a prefix of .123001, and a prefix sorts first, so the two fraction lengths do not
  // upset the order.
  EXPECT_LT(localIsoTimestamp(kBase + 123'000), localIsoTimestamp(kBase + 123'001));
  EXPECT_LT(localIsoTimestamp(kBase + 999'999), localIsoTimestamp(kBase + 1'000'000));
}

TEST_F(UtcZone, ParsesTheWrittenFormAndZonedForms) {
  EXPECT_EQ(parseIsoTimestamp("2026-03-01T18:04:05"), kInstant);
  EXPECT_EQ(parseIsoTimestamp("2026-03-01T18:04:05.123"), kInstant + 123'000);
  EXPECT_EQ(parseIsoTimestamp("2026-03-01T18:04:05.123456"), kInstant + 123'456);
  // Digits after the sixth are dropped, not rounded.
  EXPECT_EQ(parseIsoTimestamp("2026-03-01T18:04:05.1234567"), kInstant + 123'456);
  EXPECT_EQ(parseIsoTimestamp("2026-03-01T18:04:05.5Z"), kInstant + 500'000);
  EXPECT_EQ(parseIsoTimestamp("2026-03-01T20:04:05+02:00"), kInstant);
  // The offset is taken away from the written time: 16:04:05 minus -2 hours is 18:04:05 UTC.
  EXPECT_EQ(parseIsoTimestamp("2026-03-01T16:04:05-0200"), kInstant);
  EXPECT_EQ(parseIsoTimestamp("2026-03-01T23:04:05+05"), kInstant);
  EXPECT_EQ(parseIsoTimestamp("1969-12-31T23:59:59Z"), -1'000'000);
  EXPECT_EQ(parseIsoTimestamp("2024-02-29T00:00:00Z"), 1709164800LL * 1'000'000);
}

TEST_F(UtcZone, RefusesAnythingElse) {
  for (const char* text :
       {"", "2026-03-01", "2026-03-01 18:04:05", "2026-3-01T18:04:05", "2026-03-01T18:04", "2026-13-01T18:04:05",
        "2026-02-29T18:04:05", "2026-03-01T24:00:00", "2026-03-01T18:60:05", "2026-03-01T18:04:05.",
        "2026-03-01T18:04:05+2", "2026-03-01T18:04:05+02:0", "2026-03-01T18:04:05 ", "2026-03-01T18:04:05ZZ"})
    EXPECT_FALSE(parseIsoTimestamp(text).has_value()) << text;
}

TEST_F(CentralEuropeanZone, ReadsTextWithoutAZoneAsLocalTimeAndWritesItBack) {
  EXPECT_EQ(parseIsoTimestamp("2026-03-01T19:04:05"), kInstant);
  EXPECT_EQ(parseIsoTimestamp("2026-03-01T18:04:05Z"), kInstant);
  EXPECT_EQ(localIsoTimestamp(kInstant), "2026-03-01T19:04:05.000");
  // Summer time applies in July: two hours ahead of UTC.
  EXPECT_EQ(parseIsoTimestamp("2026-07-01T14:00:00"), parseIsoTimestamp("2026-07-01T12:00:00Z"));
  for (const char* text : {"2026-03-01T19:04:05.123", "2026-07-01T14:00:00.000001", "2026-10-25T01:30:00.000"})
    EXPECT_EQ(localIsoTimestamp(*parseIsoTimestamp(text)), text);
}

}  // namespace
}  // namespace zv
