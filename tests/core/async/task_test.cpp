/*
 * Runs coroutines on a virtual clock to check how tasks pass on values, errors and control.
 * runToCompletion() drives a task and hands back its result or its exception, a TaskScope owns
 * running tasks and destroys the unfinished ones with itself, and spawn() lets a task run without
 * an owner. The small coroutines between the tests are the bodies under observation; some report
 * through pointers or references, so those targets have to outlive the coroutine.
 */
#include "core/async/task.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/async/completer.h"
#include "core/async/task_scope.h"
#include "core/async/virtual_scheduler.h"
#include "core/async/wait.h"
#include "core/log/log_capture.h"

namespace zv {
namespace {

Task<int> immediate(int value) { co_return value; }

Task<long long> sumOfImmediateAwaits(int count) {
  long long total = 0;
  // Each round awaits a child that finishes without suspending. If every such return left a call
  // on the stack, a million rounds would overflow it.
  for (int i = 0; i < count; ++i) total += co_await immediate(1);
  co_return total;
}

TEST(Task, AMillionImmediatelyCompletingAwaitsDoNotGrowTheStack) {
  VirtualScheduler scheduler;
  EXPECT_EQ(runToCompletion(scheduler, sumOfImmediateAwaits(1'000'000)), 1'000'000);
}

// Waits 10 ms, notes the time and then starts the next level, so the levels run one after another.
// Depth 4 makes five waits, ending at 10 to 50, and returns 1 + 1 + 1 + 1 + 0 = 4.
Task<int> timedStep(Scheduler& scheduler, int depth, std::vector<std::int64_t>& times) {
  co_await scheduler.delay(10);
  times.push_back(scheduler.now());
  if (depth == 0) co_return 0;
  co_return 1 + co_await timedStep(scheduler, depth - 1, times);
}

TEST(Task, NestedTasksEachAwaitingATimerResumeInVirtualTime) {
  VirtualScheduler scheduler;
  std::vector<std::int64_t> times;
  EXPECT_EQ(runToCompletion(scheduler, timedStep(scheduler, 4, times)), 4);
  EXPECT_EQ(times, (std::vector<std::int64_t>{10, 20, 30, 40, 50}));
  EXPECT_EQ(scheduler.now(), 50);
}

Task<int> throwsAtDepth(Scheduler& scheduler, int depth) {
  if (depth == 0) {
    // Suspends first so that the throw happens when the timer resumes the innermost task, with all
    // 50 outer tasks already waiting on it.
    co_await scheduler.delay(1);
    throw std::runtime_error("deep failure");
  }
  co_return co_await throwsAtDepth(scheduler, depth - 1);
}

TEST(Task, AnErrorThrownDeepInsideReachesTheTopAwaiter) {
  VirtualScheduler scheduler;
  try {
    runToCompletion(scheduler, throwsAtDepth(scheduler, 50));
    FAIL() << "expected the error to propagate";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "deep failure");
  }
}

// Counts living coroutine frames: as a local variable it is destroyed with its frame, whether the
// coroutine ends or is destroyed while suspended. Copying is ruled out so that each increment has
// exactly one decrement.
struct FrameProbe {
  int* alive;
  explicit FrameProbe(int* counter) : alive(counter) { ++*alive; }
  FrameProbe(const FrameProbe&) = delete;
  FrameProbe& operator=(const FrameProbe&) = delete;
  ~FrameProbe() { --*alive; }
};

Task<void> waitOnDelay(Scheduler& scheduler, int* alive, bool* resumed) {
  FrameProbe probe(alive);
  co_await scheduler.delay(100);
  *resumed = true;
}

TEST(Task, DestroyingASuspendedCoroutineFreesItAndCancelsItsTimer) {
  VirtualScheduler scheduler;
  int alive = 0;
  bool resumed = false;
  {
    TaskScope scope;
    scope.spawn(waitOnDelay(scheduler, &alive, &resumed));
    // spawn() has already run the body up to its delay, so the probe exists and the timer is set
    // before any time passes.
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(scheduler.pendingTimers(), 1u);
  }
  EXPECT_EQ(alive, 0);
  EXPECT_EQ(scheduler.pendingTimers(), 0u);
  // Goes well past the 100 ms of the delay to show that nothing is left to resume.
  scheduler.advanceBy(1000);
  EXPECT_FALSE(resumed);
}

// Takes the completer by value; copies share one result, so the test can complete its own copy
// after this frame is gone.
Task<void> waitOnCompleter(Completer<int> completer, int* alive, bool* resumed) {
  FrameProbe probe(alive);
  co_await completer;
  *resumed = true;
}

TEST(Task, DestroyingACoroutineWaitingOnACompleterWithdrawsItsWait) {
  Completer<int> completer;
  int alive = 0;
  bool resumed = false;
  {
    TaskScope scope;
    scope.spawn(waitOnCompleter(completer, &alive, &resumed));
    EXPECT_EQ(scope.activeCount(), 1u);
  }
  EXPECT_EQ(alive, 0);
  completer.complete(5);
  EXPECT_FALSE(resumed);
}

TEST(TaskScope, ForgetsTasksThatFinish) {
  VirtualScheduler scheduler;
  TaskScope scope;
  int alive = 0;
  bool resumed = false;
  scope.spawn(waitOnDelay(scheduler, &alive, &resumed));
  scheduler.runUntilIdle();
  EXPECT_TRUE(resumed);
  EXPECT_EQ(alive, 0);
  // The scope is still alive here, so the count fell because the task finished and not because the
  // scope was torn down.
  EXPECT_EQ(scope.activeCount(), 0u);
}

Task<void> failsLater(Scheduler& scheduler) {
  co_await scheduler.delay(5);
  throw std::runtime_error("nobody awaited me");
}

TEST(Spawn, AnErrorEscapingADetachedTaskIsLoggedWithItsLabel) {
  VirtualScheduler scheduler;
  log::ScopedCapture capture;
  // Nobody awaits this task, so its exception has no caller to reach and ends up in the log under
  // the given label.
  spawn(failsLater(scheduler), "turn loop");
  scheduler.runUntilIdle();
  EXPECT_TRUE(capture.contains("[Task] Unhandled error in turn loop: nobody awaited me"));
}

TEST(Spawn, ADetachedTaskRunsUntilItsFirstSuspensionAtOnce) {
  VirtualScheduler scheduler;
  std::vector<int> order;
  auto body = [](Scheduler& s, std::vector<int>& out) -> Task<void> {
    out.push_back(1);
    // Even a delay of 0 suspends, which gives the caller its turn: 1 is recorded inside spawn(), 2
    // after it returns and 3 once the scheduler runs.
    co_await s.delay(0);
    out.push_back(3);
  };
  spawn(body(scheduler, order));
  order.push_back(2);
  scheduler.runUntilIdle();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(WaitWithTimeout, AnswersWhetherTheFutureSettledBeforeTheDeadline) {
  VirtualScheduler scheduler;
  Completer<void> late;  // never completed
  Completer<void> early;
  // The lambda holds a copy of the completer that shares its result with `early`; it is mutable
  // because complete() is called on that captured copy.
  auto completeEarly = Timer::oneShot(scheduler, 100, [early]() mutable { early.complete(); });

  std::optional<bool> earlyResult;
  std::optional<bool> lateResult;
  std::int64_t lateAnsweredAt = -1;
  auto watch = [](Scheduler& s, Future<void> f, std::optional<bool>& out, std::int64_t* at) -> Task<void> {
    out = co_await waitWithTimeout(s, f, 200);
    if (at) *at = s.now();
  };
  // Declared after the results so that it is destroyed first: its coroutines write to them by
  // reference.
  TaskScope scope;
  scope.spawn(watch(scheduler, early.future(), earlyResult, nullptr));
  scope.spawn(watch(scheduler, late.future(), lateResult, &lateAnsweredAt));

  // At 199 ms the early future has long settled, at 100, while the other wait is 1 ms short of its
  // deadline and must not have answered yet.
  scheduler.advanceBy(199);
  EXPECT_EQ(earlyResult, true);
  EXPECT_FALSE(lateResult.has_value());
  scheduler.advanceBy(1);
  EXPECT_EQ(lateResult, false);
  EXPECT_EQ(lateAnsweredAt, 200);
  EXPECT_EQ(scheduler.pendingTimers(), 0u);
}

}  // namespace
}  // namespace zv
