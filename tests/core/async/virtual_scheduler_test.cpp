/*
 * Pins down the order and timing rules of the virtual clock that other asynchronous tests build
 * on. Posted steps and timers record what ran, while advanceBy() moves time by a fixed amount and
 * runUntilIdle() jumps from one due timer to the next. The rest covers cancelling from within a
 * callback, periodic timers and steps that throw.
 */
#include "core/async/virtual_scheduler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zv {
namespace {

TEST(VirtualScheduler, RunsMicrotasksBeforeTimersAndTimersByDueTimeThenCreation) {
  VirtualScheduler scheduler;
  std::vector<std::string> order;
  scheduler.startTimer(20, [&] { order.push_back("t20"); });
  scheduler.startTimer(10, [&] { order.push_back("t10a"); });
  scheduler.startTimer(10, [&] {
    order.push_back("t10b");
    scheduler.post([&] { order.push_back("micro-from-t10b"); });
  });
  scheduler.startTimer(0, [&] { order.push_back("t0"); });
  scheduler.post([&] { order.push_back("micro"); });
  scheduler.runUntilIdle();
  // Microtasks go first, even ahead of a timer of 0 ms. The two timers due at 10 fire in creation
  // order, and the step posted by the second one runs before the clock moves on to 20.
  EXPECT_EQ(order, (std::vector<std::string>{"micro", "t0", "t10a", "t10b", "micro-from-t10b", "t20"}));
  EXPECT_EQ(scheduler.now(), 20);
}

TEST(VirtualScheduler, ATimerFiresExactlyAtItsDeadline) {
  VirtualScheduler scheduler;
  bool fired = false;
  scheduler.startTimer(1500, [&] { fired = true; });
  scheduler.advanceBy(1499);
  EXPECT_FALSE(fired);
  EXPECT_EQ(scheduler.now(), 1499);
  scheduler.advanceBy(1);
  EXPECT_TRUE(fired);
  EXPECT_EQ(scheduler.now(), 1500);
}

TEST(VirtualScheduler, APeriodicTimerCancelledFromItsOwnCallbackStops) {
  VirtualScheduler scheduler;
  int ticks = 0;
  // Captured by reference because the callback needs the id that startPeriodicTimer() returns only
  // after the lambda has been made.
  TimerId id = 0;
  id = scheduler.startPeriodicTimer(50, [&] {
    if (++ticks == 3) {
      // A periodic timer is still active during its own callback, so the cancel succeeds. Left
      // running, it would tick 20 times in 1000 ms.
      EXPECT_TRUE(scheduler.cancelTimer(id));
    }
  });
  scheduler.advanceBy(1000);
  EXPECT_EQ(ticks, 3);
  EXPECT_FALSE(scheduler.isTimerActive(id));
  EXPECT_FALSE(scheduler.cancelTimer(id));
}

TEST(VirtualScheduler, AOneShotTimerCancellingItselfInItsCallbackIsHarmless) {
  VirtualScheduler scheduler;
  TimerId id = 0;
  int calls = 0;
  id = scheduler.startTimer(5, [&] {
    ++calls;
    // Unlike a periodic timer, a one-shot is already used up when its callback runs, so there is
    // nothing left to cancel.
    EXPECT_FALSE(scheduler.cancelTimer(id));
  });
  scheduler.runUntilIdle();
  EXPECT_EQ(calls, 1);
}

TEST(VirtualScheduler, RunUntilIdleIsNotKeptRunningByPeriodicTimers) {
  VirtualScheduler scheduler;
  int ticks = 0;
  bool oneShot = false;
  scheduler.startPeriodicTimer(15000, [&] { ++ticks; });
  scheduler.startTimer(40000, [&] { oneShot = true; });
  EXPECT_TRUE(scheduler.runUntilIdle());
  EXPECT_TRUE(oneShot);
  EXPECT_EQ(ticks, 2);  // at 15 s and 30 s, on the way to the one-shot timer
  // The timer still pending is the periodic one; it runs while a one-shot is outstanding but does
  // not itself count as work to wait for.
  EXPECT_EQ(scheduler.pendingTimers(), 1u);
}

TEST(VirtualScheduler, AZeroOrNegativeIntervalIsTreatedAsOneMillisecond) {
  VirtualScheduler scheduler;
  int ticks = 0;
  scheduler.startPeriodicTimer(0, [&] { ++ticks; });
  scheduler.advanceBy(10);
  // An interval of 0 ticks once per millisecond, ten times in 10 ms; taken literally it would fall
  // due again and again at the same moment.
  EXPECT_EQ(ticks, 10);
}

TEST(VirtualScheduler, AnErrorInAStepIsLoggedAndTheNextStepStillRuns) {
  VirtualScheduler scheduler;
  bool ran = false;
  scheduler.post([] { throw std::runtime_error("boom"); });
  scheduler.post([&] { ran = true; });
  scheduler.runUntilIdle();
  EXPECT_TRUE(ran);
}

TEST(VirtualScheduler, EpochTimeFollowsTheVirtualClock) {
  VirtualScheduler scheduler(1'000'000);
  scheduler.advanceBy(3);
  // The start value is in microseconds and the clock in milliseconds: 1,000,000 + 3 × 1000 =
  // 1,003,000.
  EXPECT_EQ(scheduler.epochMicros(), 1'003'000);
}

}  // namespace
}  // namespace zv
