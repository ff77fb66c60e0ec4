/*
 * Follows a group of delays through its three ways of ending: the time comes, releaseAll() ends
 * the waits early, or the group itself is destroyed. Virtual time lets the tests check the exact
 * moment, and callbacks on the futures record when or in which order the waits ended.
 */
#include "core/async/delay_group.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "core/async/virtual_scheduler.h"

namespace zv {
namespace {

class DelayGroupTest : public ::testing::Test {
 protected:
  // Notes the virtual time at which the future settles. The subscription goes into the fixture,
  // since it would otherwise be gone when this helper returns.
  void recordWhen(Future<void> future, std::vector<std::int64_t>& into) {
    subscriptions.push_back(future.onSettled([this, &into] { into.push_back(scheduler.now()); }));
  }

  VirtualScheduler scheduler;
  // Declared after the scheduler it is built on, so it is also destroyed before it.
  DelayGroup delays{scheduler};
  std::vector<Subscription> subscriptions;
};

TEST_F(DelayGroupTest, EachWaitEndsAtItsTime) {
  std::vector<std::int64_t> ended;
  recordWhen(delays.wait(300), ended);
  recordWhen(delays.wait(100), ended);
  EXPECT_EQ(delays.pendingCount(), 2u);
  scheduler.advanceTo(99);
  EXPECT_TRUE(ended.empty());
  scheduler.runUntilIdle();
  EXPECT_EQ(ended, (std::vector<std::int64_t>{100, 300}));
  EXPECT_EQ(delays.pendingCount(), 0u);
}

TEST_F(DelayGroupTest, ReleasingEndsPendingWaitsNowInOrderAndLaterOnesAtOnce) {
  auto first = delays.wait(500);
  auto second = delays.wait(200);
  std::vector<int> order;
  subscriptions.push_back(first.onSettled([&] { order.push_back(1); }));
  subscriptions.push_back(second.onSettled([&] { order.push_back(2); }));
  scheduler.advanceBy(50);
  delays.releaseAll();
  // Release follows the order in which the waits began, not their due times: the 500 ms wait comes
  // before the 200 ms one.
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_TRUE(delays.wait(1000).isCompleted());
  EXPECT_EQ(scheduler.pendingOneShotTimers(), 0u);
}

TEST_F(DelayGroupTest, DroppingTheGroupCancelsItsTimersWithoutResumingAnyone) {
  std::optional<DelayGroup> group;
  group.emplace(scheduler);
  auto pending = group->wait(100);
  group.reset();
  scheduler.runUntilIdle();
  EXPECT_FALSE(pending.isCompleted());
  // The clock stays at 0 because no timer was left at 100 to move it forward.
  EXPECT_EQ(scheduler.now(), 0);
}

}  // namespace
}  // namespace zv
