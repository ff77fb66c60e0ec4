#include "core/time/clock.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

TEST(TimestampId, TwoIdsMadeInTheSameMicrosecondDiffer) {
  auto clock = std::make_shared<ManualClock>(1767225600123456LL);
  Clock::setInstance(clock);
  const auto first = timestampId("bd_");
  const auto second = timestampId("bd_");
  Clock::setInstance(nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(first.rfind("bd_1767225600123_456_", 0), 0u) << first;
  EXPECT_EQ(second.rfind("bd_1767225600123_456_", 0), 0u) << second;
}

}  // namespace
}  // namespace zv
