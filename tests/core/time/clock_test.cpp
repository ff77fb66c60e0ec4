/*
 * Installs a manual clock as the shared one, moves it, then restores the system clock.
 */
#include "core/time/clock.h"

#include <gtest/gtest.h>

#include <memory>

namespace zv {
namespace {

TEST(Clock, AnInstalledClockServesUntilTheSystemClockIsRestored) {
  auto clock = std::make_shared<ManualClock>(1767225600123456LL);
  Clock::setInstance(clock);
  EXPECT_EQ(Clock::instance().epochMillis(), 1767225600123LL);
  clock->advanceMicros(1000);
  EXPECT_EQ(Clock::instance().epochMicros(), 1767225600124456LL);
  // Passing null brings back the system clock, whose time must lie past the manual one.
  Clock::setInstance(nullptr);
  EXPECT_GT(Clock::instance().epochMicros(), 1767225600124456LL);
}

}  // namespace
}  // namespace zv
