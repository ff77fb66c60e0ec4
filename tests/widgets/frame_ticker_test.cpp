/*
 * Checks FrameTicker against a virtual clock, so frame times are exact numbers. Callbacks are
 * added, the scheduler is advanced, and the collected elapsed times or the order of calls are
 * compared. One series of frames serves all callbacks: it starts with the first, stops with the
 * last cancel and changes its rhythm with setPace(), while each callback counts time from its own
 * start.
 */
#include "widgets/frame_ticker.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "core/async/virtual_scheduler.h"

namespace zv {
namespace {

TEST(FrameTicker, CallsEachCallbackEveryFrameWithTheTimeSinceItsOwnStart) {
  VirtualScheduler scheduler;
  FrameTicker frames(scheduler);
  std::vector<std::int64_t> first, second;
  auto a = frames.addFrameCallback([&](std::int64_t elapsed) { first.push_back(elapsed); });
  scheduler.advanceBy(40);
  auto b = frames.addFrameCallback([&](std::int64_t elapsed) { second.push_back(elapsed); });
  scheduler.advanceBy(40);

  // Frames fall at 16, 32, 48, 64 and 80 on the shared clock. The second callback joined at 40, so
  // it gets 48 - 40 = 8, then 24 and 40.
  EXPECT_EQ(first, (std::vector<std::int64_t>{16, 32, 48, 64, 80}));
  EXPECT_EQ(second, (std::vector<std::int64_t>{8, 24, 40}));
}

TEST(FrameTicker, RunsOnlyWhileSomeoneListens) {
  VirtualScheduler scheduler;
  FrameTicker frames(scheduler);
  EXPECT_FALSE(frames.isRunning());
  auto a = frames.addFrameCallback([](std::int64_t) {});
  auto b = frames.addFrameCallback([](std::int64_t) {});
  EXPECT_TRUE(frames.isRunning());
  a.cancel();
  EXPECT_TRUE(frames.isRunning());
  b.cancel();
  EXPECT_FALSE(frames.isRunning());
  EXPECT_EQ(scheduler.pendingTimers(), 0u);
}

TEST(FrameTicker, CallbacksAddedOrCancelledDuringAFrameWaitOrStopAtOnce) {
  VirtualScheduler scheduler;
  FrameTicker frames(scheduler);
  std::vector<char> calls;
  Subscription late, second;
  auto first = frames.addFrameCallback([&](std::int64_t) {
    calls.push_back('a');
    // The guard adds the late callback once, in the first frame; it has to wait for the next one,
    // where c first appears. Cancelling second here takes b out before its turn in the same frame.
    if (!late.isActive()) late = frames.addFrameCallback([&](std::int64_t) { calls.push_back('c'); });
    second.cancel();
  });
  second = frames.addFrameCallback([&](std::int64_t) { calls.push_back('b'); });

  scheduler.advanceBy(16);
  EXPECT_EQ(calls, (std::vector<char>{'a'}));
  scheduler.advanceBy(16);
  EXPECT_EQ(calls, (std::vector<char>{'a', 'a', 'c'}));
}

// A frame callback that closes the screen owning the ticker ends the frame without touching it.
TEST(FrameTicker, SurvivesBeingDestroyedFromItsOwnFrameAndLeavesInertSubscriptions) {
  VirtualScheduler scheduler;
  // Held in an optional so that the callback can destroy the ticker with reset() while its frame
  // is still running.
  std::optional<FrameTicker> frames(std::in_place, scheduler);
  int calls = 0;
  Subscription other;
  auto closing = frames->addFrameCallback([&](std::int64_t) {
    ++calls;
    frames.reset();
  });
  other = frames->addFrameCallback([&](std::int64_t) { ++calls; });
  scheduler.advanceBy(100);
  EXPECT_EQ(calls, 1);
  closing.cancel();
  other.cancel();
  EXPECT_EQ(scheduler.pendingTimers(), 0u);
}

// Nobody looks at a minimized window, and a window without the focus needs no more than ten frames
// a second; the callbacks stay, so the frames come back where they left off, at once on waking.
TEST(FrameTicker, FollowsItsPaceAndWakesWithAFrameOfThePresentMoment) {
  VirtualScheduler scheduler;
  FrameTicker frames(scheduler);
  std::vector<std::int64_t> seen;
  auto a = frames.addFrameCallback([&](std::int64_t elapsed) { seen.push_back(elapsed); });
  scheduler.advanceBy(32);
  EXPECT_EQ(seen, (std::vector<std::int64_t>{16, 32}));

  frames.setPace(FramePace::slow);
  scheduler.advanceBy(250);
  // Slow frames are 100 ms apart, counted from the last full one: 32 + 100 = 132, then 232. The
  // next would be at 332, past the clock's 282.
  EXPECT_EQ(seen, (std::vector<std::int64_t>{16, 32, 132, 232}));

  seen.clear();
  frames.setPace(FramePace::asleep);
  EXPECT_FALSE(frames.isRunning());
  EXPECT_EQ(scheduler.pendingTimers(), 0u);
  scheduler.advanceBy(5000);
  EXPECT_TRUE(seen.empty());
  auto b = frames.addFrameCallback([&](std::int64_t) { seen.push_back(-1); });
  scheduler.advanceBy(1000);
  EXPECT_TRUE(seen.empty()) << "a callback added while asleep waits for the wake";
  EXPECT_EQ(frames.callbackCount(), 2u);

  frames.setPace(FramePace::full);
  scheduler.advanceBy(0);
  // The clock stands at 32 + 250 + 5000 + 1000 = 6282, and the first callback has counted since 0.
  // Time asleep is included, but missed frames are not made up for.
  EXPECT_EQ(seen, (std::vector<std::int64_t>{6282, -1}));
  scheduler.advanceBy(16);
  EXPECT_EQ(seen, (std::vector<std::int64_t>{6282, -1, 6298, -1}));

  a.cancel();
  b.cancel();
  EXPECT_FALSE(frames.isRunning());
  frames.setPace(FramePace::slow);
  EXPECT_EQ(scheduler.pendingTimers(), 0u) << "no frames for nobody";
}

}  // namespace
}  // namespace zv
