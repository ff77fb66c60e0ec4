/*
 * Exercises the one-time result shared between a Completer and its futures. Coroutines spawned
 * into a TaskScope suspend on a future, and complete() or fail() resumes them before it returns,
 * so most checks follow directly without turning a scheduler. The remaining tests cover a result
 * that is already there, a second completion, callbacks through onSettled() and reading the value
 * without a coroutine.
 */
#include "core/async/completer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/async/task_scope.h"
#include "core/async/virtual_scheduler.h"
#include "core/async/wait.h"
#include "core/log/log_capture.h"

namespace zv {
namespace {

// Takes the future and the name by value so that they live in the coroutine's frame across the
// suspension. `out` is only referenced, so the tests declare it before the scope that owns the
// coroutine.
Task<void> awaitAndRecord(Future<int> future, std::vector<std::string>& out, std::string name) {
  try {
    const int value = co_await future;
    out.push_back(name + "=" + std::to_string(value));
  } catch (const AsyncError& e) {
    out.push_back(name + " failed: " + e.what());
  }
}

TEST(Completer, CompletingResumesEveryWaiterInWaitingOrder) {
  Completer<int> completer;
  std::vector<std::string> out;
  TaskScope scope;
  scope.spawn(awaitAndRecord(completer.future(), out, "a"));
  scope.spawn(awaitAndRecord(completer.future(), out, "b"));
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(completer.complete(7));
  EXPECT_EQ(out, (std::vector<std::string>{"a=7", "b=7"}));
}

TEST(Completer, FailingWhileTwoCoroutinesWaitGivesBothTheError) {
  Completer<int> completer;
  std::vector<std::string> out;
  TaskScope scope;
  scope.spawn(awaitAndRecord(completer.future(), out, "a"));
  scope.spawn(awaitAndRecord(completer.future(), out, "b"));
  completer.fail("Response window reset");
  EXPECT_EQ(out, (std::vector<std::string>{"a failed: Response window reset", "b failed: Response window reset"}));
  // Each coroutine catches the error itself and runs to its end, so the scope has nothing left to
  // hold.
  EXPECT_EQ(scope.activeCount(), 0u);
}

TEST(Completer, AwaitingACompletedOneResumesAtOnce) {
  VirtualScheduler scheduler;
  Completer<int> completer;
  completer.complete(3);
  // Captures nothing and takes the future as a parameter: parameters are kept in the coroutine's
  // frame, whereas captures would stay in the lambda object.
  auto read = [](Future<int> f) -> Task<int> { co_return co_await f; };
  EXPECT_EQ(runToCompletion(scheduler, read(completer.future())), 3);
}

TEST(Completer, ASecondCompletionIsALoggedNoOp) {
  log::ScopedCapture capture;
  Completer<int> completer;
  EXPECT_TRUE(completer.complete(1));
  EXPECT_FALSE(completer.complete(2));
  EXPECT_FALSE(completer.fail("late"));
  // The two refused calls are complete(2) and fail("late"); both return false, and the value 1
  // read below shows that neither touched the result.
  EXPECT_EQ(capture.count("[Completer] Ignored"), 2u);
  VirtualScheduler scheduler;
  auto read = [](Future<int> f) -> Task<int> { co_return co_await f; };
  EXPECT_EQ(runToCompletion(scheduler, read(completer.future())), 1);
}

TEST(Completer, AWaiterThatDestroysAnotherWaiterStopsItFromResuming) {
  Completer<void> completer;
  bool secondResumed = false;
  // Held by pointer so that the first waiter can destroy the whole scope, and with it the other
  // coroutine's frame, while complete() is still resuming waiters.
  auto second = std::make_unique<TaskScope>();
  auto waitThenDrop = [](Future<void> f, std::unique_ptr<TaskScope>& other) -> Task<void> {
    co_await f;
    other.reset();
  };
  auto waitThenMark = [](Future<void> f, bool& flag) -> Task<void> {
    co_await f;
    flag = true;
  };
  TaskScope first;
  // Must be spawned before the other one: waiters resume in waiting order, and this one has to run
  // first to drop the second.
  first.spawn(waitThenDrop(completer.future(), second));
  second->spawn(waitThenMark(completer.future(), secondResumed));
  completer.complete();
  EXPECT_FALSE(secondResumed);
}

TEST(Future, OnSettledRunsOnceAndCanBeWithdrawn) {
  Completer<void> completer;
  int calls = 0;
  int withdrawnCalls = 0;
  auto kept = completer.future().onSettled([&] { ++calls; });
  auto withdrawn = completer.future().onSettled([&] { ++withdrawnCalls; });
  withdrawn.cancel();
  completer.complete();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(withdrawnCalls, 0);
  // The result is already there, so the callback runs during registration. The kept callback is
  // not called again, which makes the total 1 + 1 = 2.
  auto late = completer.future().onSettled([&] { ++calls; });
  EXPECT_EQ(calls, 2);
}

TEST(Future, ValueReadsTheSettledResultWithoutAwaiting) {
  Completer<std::string> completed;
  completed.complete("open");
  EXPECT_EQ(completed.future().value(), "open");

  Completer<std::string> failed;
  failed.fail("refused");
  EXPECT_THROW(
      {
        try {
          (void)failed.future().value();
        } catch (const AsyncError& e) {
          EXPECT_STREQ(e.what(), "refused");
          // Rethrown so that EXPECT_THROW still sees the exception after its text has been
          // checked.
          throw;
        }
      },
      AsyncError);
}

}  // namespace
}  // namespace zv
