#include "core/time/local_time.h"

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace zv {
namespace {

// Pins the local zone to UTC for the test, restoring the previous zone afterwards.
class UtcZone : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* tz = std::getenv("TZ")) saved = tz;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  void TearDown() override {
    if (saved)
      setenv("TZ", saved->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  std::optional<std::string> saved;
};

TEST_F(UtcZone, MicrosecondsAppearOnlyWhenNotZero) {
  constexpr std::int64_t kNewYear = 1767225600LL * 1000000LL;
  EXPECT_EQ(localIsoTimestamp(kNewYear), "2026-01-01T00:00:00.000");
  EXPECT_EQ(localIsoTimestamp(kNewYear + 123'000), "2026-01-01T00:00:00.123");
  EXPECT_EQ(localIsoTimestamp(kNewYear + 123'456), "2026-01-01T00:00:00.123456");
  EXPECT_EQ(localIsoTimestamp(kNewYear + 123'400), "2026-01-01T00:00:00.123400");
  EXPECT_EQ(localIsoTimestamp(kNewYear + 3'723'000'007), "2026-01-01T01:02:03.000007");
}

TEST_F(UtcZone, LaterTimesSortAfterEarlierOnes) {
  constexpr std::int64_t kBase = 1767225600LL * 1000000LL;
  EXPECT_LT(localIsoTimestamp(kBase + 123'000), localIsoTimestamp(kBase + 123'001));
  EXPECT_LT(localIsoTimestamp(kBase + 999'999), localIsoTimestamp(kBase + 1'000'000));
}

}  // namespace
}  // namespace zv
