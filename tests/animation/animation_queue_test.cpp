/*
 * Runs an AnimationQueue on virtual time and checks when entries leave it, when waits return and
 * what is logged. Registering a label hands back a Completer. Completing or failing it settles the
 * entry at once, but the entry stays listed until the next microtask, which is why tests call
 * runMicrotasks before they look at the list. Waits run as coroutines in a TaskScope and write the
 * virtual time of their return into an optional that stays empty while they are suspended.
 */
#include "animation/animation_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/async/task_scope.h"
#include "core/async/virtual_scheduler.h"

namespace zv {
namespace {

// Adds the queue's own prefix to an expected line. Leading spaces in the text are kept, so "
// Active: x" ends up with three spaces after the bracket.
std::string tagged(const std::string& text) { return "[AnimationQueue] " + text; }

class AnimationQueueTest : public ::testing::Test {
 protected:
  AnimationQueueTest() {
    queue.setLogCallback([this](const std::string& line) { logLines.push_back(line); });
  }

  // Starts a wait and records the virtual time at which it returns.
  void startWait(std::optional<std::int64_t>& finishedAt) {
    // The lambda captures nothing and takes its state as parameters: captures would live in the
    // temporary closure, which is gone once this statement ends, while parameters are kept in the
    // coroutine frame. `finishedAt` is held by reference and must outlive the wait.
    scope.spawn(
        [](AnimationQueue& q, Scheduler& s, std::optional<std::int64_t>& out) -> Task<void> {
          co_await q.waitForAllAnimations();
          out = s.now();
        }(queue, scheduler, finishedAt),
        "wait");
  }
  // Completes the animation after `ms` of virtual time.
  void completeAfter(Completer<void> completion, std::int64_t ms) {
    // The lambda is mutable because complete() is called on its own copy of the completer. That
    // copy settles the same entry as the one handed out by the queue.
    timers.push_back(Timer::oneShot(scheduler, ms, [completion]() mutable { completion.complete(); }));
  }
  // Returns the lines logged so far and leaves an empty list, so a call before a wait discards the
  // registration lines and the next call sees only what came after.
  std::vector<std::string> takeLog() { return std::exchange(logLines, {}); }

  // Members are destroyed in reverse order of declaration. The queue is built on the scheduler, so
  // the scheduler has to come before it.
  VirtualScheduler scheduler;
  AnimationQueue queue{scheduler};
  std::vector<std::string> logLines;
  std::vector<Timer> timers;
  TaskScope scope;  // last: running waits go before the queue and the scheduler
};

TEST_F(AnimationQueueTest, RegistrationAddsAtOnceAndCompletionRemovesInTheNextStep) {
  auto attack = queue.registerAnimation("attack_Knight_to_Orc");
  auto death = queue.registerAnimation("death_Orc_3_4");
  EXPECT_EQ(queue.activeLabels(), (std::vector<std::string>{"attack_Knight_to_Orc", "death_Orc_3_4"}));
  EXPECT_TRUE(queue.hasActiveAnimations());

  attack.complete();
  EXPECT_EQ(queue.activeCount(), 2u);  // not at the instant of completing
  scheduler.runMicrotasks();
  EXPECT_EQ(queue.activeLabels(), (std::vector<std::string>{"death_Orc_3_4"}));

  death.complete();
  scheduler.runMicrotasks();
  EXPECT_FALSE(queue.hasActiveAnimations());
  // The count on registration includes the new entry (1, then 2); the count on completion leaves
  // out the one going (1, then 0).
  EXPECT_EQ(takeLog(), (std::vector<std::string>{tagged("Animation registered: attack_Knight_to_Orc (active: 1)"),
                                                 tagged("Animation registered: death_Orc_3_4 (active: 2)"),
                                                 tagged("Animation completed: attack_Knight_to_Orc (remaining: 1)"),
                                                 tagged("Animation completed: death_Orc_3_4 (remaining: 0)")}));
}

// Removal goes by entry, not by label: completing the second of two equal labels leaves one entry,
// and the first completer stays open.
TEST_F(AnimationQueueTest, LabelsMayRepeatAndEachEntryIsItsOwn) {
  auto first = queue.registerAnimation("summon_vfx_Imp_1_1");
  auto second = queue.registerAnimation("summon_vfx_Imp_1_1");
  second.complete();
  scheduler.runMicrotasks();
  EXPECT_EQ(queue.activeCount(), 1u);
  EXPECT_FALSE(first.isCompleted());
}

TEST_F(AnimationQueueTest, WaitWithNothingRegisteredReturnsInTheSameStep) {
  std::optional<std::int64_t> finishedAt;
  startWait(finishedAt);
  // No microtask or time step runs in between, so the wait must finish inside startWait. An empty
  // optional compares unequal to 0, so a suspended wait fails here too.
  EXPECT_EQ(finishedAt, 0);
  EXPECT_EQ(takeLog(), (std::vector<std::string>{tagged("waitForAllAnimations: No active animations")}));
}

TEST_F(AnimationQueueTest, WaitReturnsWhenTheLastOfItsAnimationsCompletes) {
  completeAfter(queue.registerAnimation("attack_A_to_B"), 100);
  completeAfter(queue.registerAnimation("death_B_2_2"), 300);
  takeLog();

  std::optional<std::int64_t> finishedAt;
  startWait(finishedAt);
  // The first animation ends at 100 and the second at 300, so 299 is the last millisecond at which
  // the wait must still be pending.
  scheduler.advanceBy(299);
  EXPECT_FALSE(finishedAt);
  scheduler.advanceBy(1);
  EXPECT_EQ(finishedAt, 300);
  scheduler.runMicrotasks();
  EXPECT_FALSE(queue.hasActiveAnimations());

  const auto log = takeLog();
  // Guards the indexing below. The registration lines were taken earlier, so log[0] is the first
  // line of the wait itself.
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[0], tagged("waitForAllAnimations: Waiting for 2 animations..."));
  EXPECT_EQ(log[1], tagged("  Active: attack_A_to_B, death_B_2_2"));
  EXPECT_NE(std::find(log.begin(), log.end(), tagged("waitForAllAnimations: Complete")), log.end());
  EXPECT_EQ(std::count(log.begin(), log.end(), tagged("waitForAllAnimations: Complete")), 1);
  EXPECT_EQ(scheduler.pendingTimers(), 0u);  // the time-out went with the wait
}

TEST_F(AnimationQueueTest, NeverCompletingAnimationEndsTheWaitAfterTenSeconds) {
  auto hung = queue.registerAnimation("attack_vfx_Golem_5_5");
  takeLog();
  std::optional<std::int64_t> finishedAt;
  startWait(finishedAt);
  scheduler.advanceBy(9999);
  EXPECT_FALSE(finishedAt);
  scheduler.advanceBy(1);
  EXPECT_EQ(finishedAt, 10'000);
  // The test never completes this entry; the time-out did it through the queue.
  EXPECT_TRUE(hung.isCompleted());
  scheduler.runMicrotasks();
  EXPECT_FALSE(queue.hasActiveAnimations());

  const auto log = takeLog();
  EXPECT_NE(
      std::find(log.begin(), log.end(), tagged("WARNING: Animation wait timed out! Remaining: attack_vfx_Golem_5_5")),
      log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), tagged("waitForAllAnimations: Complete")), log.end());
}

TEST_F(AnimationQueueTest, LaterRegistrationIsNotWaitedForButTheTimeOutEndsItToo) {
  completeAfter(queue.registerAnimation("early"), 50);
  std::optional<std::int64_t> firstDone;
  startWait(firstDone);
  auto late = queue.registerAnimation("late");
  scheduler.advanceBy(50);
  EXPECT_EQ(firstDone, 50);  // "late" was not part of that wait
  EXPECT_FALSE(late.isCompleted());

  auto hung = queue.registerAnimation("hung");
  std::optional<std::int64_t> secondDone;
  // This wait starts at 50 and covers "late" and "hung", so its ten seconds end at 10,050. "later"
  // is registered after it began.
  startWait(secondDone);
  auto later = queue.registerAnimation("later");
  takeLog();
  scheduler.advanceBy(10'000);
  EXPECT_EQ(secondDone, 10'050);
  // The time-out ends every animation still registered, including one added during the wait.
  EXPECT_TRUE(late.isCompleted());
  EXPECT_TRUE(hung.isCompleted());
  EXPECT_TRUE(later.isCompleted());
  EXPECT_NE(std::find(logLines.begin(), logLines.end(),
                      tagged("WARNING: Animation wait timed out! Remaining: late, hung, later")),
            logLines.end());
  scheduler.runMicrotasks();
  EXPECT_FALSE(queue.hasActiveAnimations());
}

TEST_F(AnimationQueueTest, FailedAnimationLeavesTheQueueAndTheWaitStillEndsNormally) {
  auto failing = queue.registerAnimation("death_Orc_1_1");
  completeAfter(queue.registerAnimation("attack_A_to_B"), 200);
  takeLog();
  std::optional<std::int64_t> finishedAt;
  startWait(finishedAt);
  timers.push_back(Timer::oneShot(scheduler, 100, [failing]() mutable { failing.fail("sequence broke"); }));

  scheduler.advanceBy(100);
  EXPECT_FALSE(finishedAt);  // the error does not end the wait early
  scheduler.runMicrotasks();
  EXPECT_EQ(queue.activeLabels(), (std::vector<std::string>{"attack_A_to_B"}));
  scheduler.advanceBy(100);
  EXPECT_EQ(finishedAt, 200);

  const auto log = takeLog();
  // The iterators point into a const local vector, so they stay valid and can be compared for
  // order.
  const auto at = [&](const std::string& line) { return std::find(log.begin(), log.end(), tagged(line)); };
  ASSERT_NE(at("Animation error: death_Orc_1_1 - sequence broke (remaining: 1)"), log.end());
  ASSERT_NE(at("Animation wait error: sequence broke"), log.end());
  // Without these asserts a missing "Complete" line would give end(), and the order check below
  // would pass wrongly.
  ASSERT_NE(at("waitForAllAnimations: Complete"), log.end());
  EXPECT_LT(at("Animation wait error: sequence broke"), at("waitForAllAnimations: Complete"));
}

TEST_F(AnimationQueueTest, SeveralWaitsRunAtOnceAndOneTimeOutReleasesThemAll) {
  auto hung = queue.registerAnimation("hung");
  std::optional<std::int64_t> first;
  startWait(first);
  scheduler.advanceBy(4000);
  std::optional<std::int64_t> second;
  startWait(second);
  scheduler.advanceBy(6000);
  EXPECT_EQ(first, 10'000);
  // The second wait began at 4000, so its own limit would have been 14,000.
  EXPECT_EQ(second, 10'000);  // released by the first wait's time-out, not its own
}

TEST_F(AnimationQueueTest, AlreadyCompletedButNotYetRemovedAnimationDoesNotHoldTheWait) {
  auto done = queue.registerAnimation("done");
  done.complete();
  std::optional<std::int64_t> finishedAt;
  startWait(finishedAt);  // the entry is still listed: its removal runs in the next step
  // A wait that looked only at the list would still be suspended here; it has to see that the
  // entry is already settled.
  EXPECT_EQ(finishedAt, 0);
}

TEST_F(AnimationQueueTest, DisposeCompletesEveryAnimationSoPendingWaitsEnd) {
  auto hung = queue.registerAnimation("hung");
  std::optional<std::int64_t> finishedAt;
  startWait(finishedAt);
  scheduler.advanceBy(10);
  queue.dispose();
  // The wait returns within dispose() itself, with no further step, while the list empties only
  // after the microtasks below.
  EXPECT_EQ(finishedAt, 10);
  EXPECT_TRUE(hung.isCompleted());
  scheduler.runMicrotasks();
  EXPECT_FALSE(queue.hasActiveAnimations());
  EXPECT_EQ(scheduler.pendingTimers(), 0u);
}

// Builds its own queue because the fixture always installs a log callback.
TEST(AnimationQueueLog, IsSilentWithoutACallback) {
  VirtualScheduler scheduler;
  AnimationQueue queue(scheduler);
  auto completion = queue.registerAnimation("x");
  completion.complete();
  scheduler.runUntilIdle();
  EXPECT_FALSE(queue.hasActiveAnimations());
}

TEST(AnimationQueueLifetime, CompletingAfterTheQueueIsGoneIsHarmless) {
  VirtualScheduler scheduler;
  // Declared outside the inner block so that it outlives the queue, while the scheduler outlives
  // both.
  Completer<void> completion;
  {
    AnimationQueue queue(scheduler);
    completion = queue.registerAnimation("orphan");
  }
  completion.complete();
  // Runs whatever follow-up the completion scheduled, which must not touch the destroyed queue.
  scheduler.runUntilIdle();
  EXPECT_TRUE(completion.isCompleted());
}

}  // namespace
}  // namespace zv
