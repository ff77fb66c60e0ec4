/*
 * Checks the animation driver on a virtual clock, so that a value can be read at an exact
 * millisecond without real waiting. Each test starts a motion, advances the scheduler by a chosen
 * time and compares the value between 0 and 1. A table of cases at the end checks the helper that
 * maps a time onto a part of an interval.
 */
#include "animation/animation_driver.h"

#include <gtest/gtest.h>

#include "core/async/virtual_scheduler.h"
#include "support/param_names.h"

namespace zv {
namespace {

class AnimationDriverTest : public ::testing::Test {
 protected:
  VirtualScheduler scheduler;
  // Runs up in 1000 ms and down in 600 ms. It must be declared after the scheduler, which it takes
  // when it is built.
  AnimationDriver driver{scheduler, 1000, 600};
};

TEST_F(AnimationDriverTest, ForwardRunsUpOverItsDurationAndStaysAtOne) {
  driver.forward();
  scheduler.advanceBy(250);
  EXPECT_DOUBLE_EQ(driver.value(), 0.25);
  EXPECT_TRUE(driver.isAnimating());
  // Reaches 999 ms, one short of the end, so the next millisecond must complete it.
  scheduler.advanceBy(749);
  EXPECT_FALSE(driver.isCompleted());
  scheduler.advanceBy(1);
  EXPECT_DOUBLE_EQ(driver.value(), 1.0);
  EXPECT_TRUE(driver.isCompleted());
  scheduler.advanceBy(5000);
  EXPECT_DOUBLE_EQ(driver.value(), 1.0);
  EXPECT_FALSE(driver.isAnimating());
}

TEST_F(AnimationDriverTest, ReverseRunsDownOverTheReverseDurationFromWhereItStands) {
  driver.forward();
  scheduler.advanceBy(1000);
  driver.reverse();
  // Half of the 600 ms for the way down, so the value is 0.5.
  scheduler.advanceBy(300);
  EXPECT_DOUBLE_EQ(driver.value(), 0.5);
  scheduler.advanceBy(299);
  EXPECT_GT(driver.value(), 0.0);
  scheduler.advanceBy(1);
  EXPECT_DOUBLE_EQ(driver.value(), 0.0);
  EXPECT_FALSE(driver.isAnimating());
}

TEST_F(AnimationDriverTest, RepeatJumpsBackToZeroAtTheEndOfEachPeriod) {
  driver.repeat();
  scheduler.advanceBy(999);
  EXPECT_NEAR(driver.value(), 0.999, 1e-12);
  scheduler.advanceBy(1);
  EXPECT_DOUBLE_EQ(driver.value(), 0.0);
  // Two full periods of 1000 ms and 400 ms into the third.
  scheduler.advanceBy(2400);
  EXPECT_NEAR(driver.value(), 0.4, 1e-12);
  EXPECT_TRUE(driver.isAnimating());
}

TEST_F(AnimationDriverTest, RepeatReverseSwingsUpAndBackDownEachPeriod) {
  driver.repeatReverse();
  scheduler.advanceBy(400);
  EXPECT_NEAR(driver.value(), 0.4, 1e-12);
  scheduler.advanceBy(600);
  EXPECT_DOUBLE_EQ(driver.value(), 1.0);
  // A quarter of the way back down: 1 - 250 / 1000 = 0.75.
  scheduler.advanceBy(250);
  EXPECT_NEAR(driver.value(), 0.75, 1e-12);
  scheduler.advanceBy(750);
  EXPECT_NEAR(driver.value(), 0.0, 1e-12);
}

TEST_F(AnimationDriverTest, StopHoldsTheValueAndResetSetsIt) {
  driver.forward();
  scheduler.advanceBy(300);
  driver.stop();
  scheduler.advanceBy(500);
  EXPECT_DOUBLE_EQ(driver.value(), 0.3);
  EXPECT_FALSE(driver.isAnimating());
  // A value above the range is held to 1.
  driver.reset(2.0);
  EXPECT_DOUBLE_EQ(driver.value(), 1.0);
  driver.reset();
  EXPECT_DOUBLE_EQ(driver.value(), 0.0);
}

// The clock is never advanced here, so each value must be reached within the call itself.
TEST(AnimationDriver, AZeroDurationJumpsToItsEnd) {
  VirtualScheduler scheduler;
  AnimationDriver driver(scheduler, 0);
  driver.forward();
  EXPECT_DOUBLE_EQ(driver.value(), 1.0);
  driver.reverse();
  EXPECT_DOUBLE_EQ(driver.value(), 0.0);
  driver.repeat();
  EXPECT_DOUBLE_EQ(driver.value(), 0.0);
}

struct IntervalCase {
  double t;
  double begin;
  double end;
  double expected;
  friend void PrintTo(const IntervalCase& c, std::ostream* out) {
    *out << "t " << c.t << " in " << c.begin << " to " << c.end;
  }
};

class IntervalProgress : public ::testing::TestWithParam<IntervalCase> {};

TEST_P(IntervalProgress, IsZeroBeforeOneAfterAndLinearInside) {
  const auto& c = GetParam();
  EXPECT_DOUBLE_EQ(intervalProgress(c.t, c.begin, c.end), c.expected);
}

// Inside the interval, 0.6 in 0.2 to 1.0 gives 0.4 / 0.8 = 0.5. Where begin equals end the result
// steps from 0 to 1 at that point: 0.4 gives 0, 0.5 gives 1.
INSTANTIATE_TEST_SUITE_P(Cases, IntervalProgress,
                         ::testing::Values(IntervalCase{0.1, 0.2, 1.0, 0.0}, IntervalCase{0.2, 0.2, 1.0, 0.0},
                                           IntervalCase{0.6, 0.2, 1.0, 0.5}, IntervalCase{1.0, 0.2, 1.0, 1.0},
                                           IntervalCase{0.7, 0.0, 0.6, 1.0}, IntervalCase{0.5, 0.5, 0.5, 1.0},
                                           IntervalCase{0.4, 0.5, 0.5, 0.0}),
                         zv::test::printedName);

}  // namespace
}  // namespace zv
