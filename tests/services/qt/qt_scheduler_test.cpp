/*
 * Runs the Qt scheduler on a real event loop and checks the order of posted steps, timers and
 * delayed coroutines, and that a cancelled timer stays silent. Each test ends its wait through a
 * flag that a scheduled callback or coroutine sets.
 */
#include "services/qt/qt_scheduler.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/async/completer.h"
#include "core/async/task_scope.h"

namespace zv {
namespace {

// Runs the Qt event loop until `done` or a safety limit.
void runEventLoopUntil(const bool& done) {
  QEventLoop loop;
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
  // WaitForMoreEvents blocks until something happens; the guard's own timeout after 5000 ms is
  // such an event, so a flag that is never set cannot hang the test.
  guard.start(5000);
  while (!done && guard.isActive()) loop.processEvents(QEventLoop::WaitForMoreEvents);
}

TEST(QtScheduler, RunsPostedStepsBeforeTimersAndResumesDelayedCoroutines) {
  QtScheduler scheduler;
  std::vector<std::string> order;
  bool done = false;
  // Started before the post yet expected after it, so the order shows precedence and not mere
  // sequence.
  scheduler.startTimer(0, [&] { order.push_back("timer"); });
  scheduler.post([&] { order.push_back("posted"); });
  // Everything is passed as a parameter because the coroutine frame keeps parameters, but not a
  // lambda's captures.
  auto body = [](Scheduler& s, std::vector<std::string>& out, bool& flag) -> Task<void> {
    co_await s.delay(20);
    out.push_back("resumed");
    flag = true;
  };
  TaskScope scope;
  scope.spawn(body(scheduler, order, done));
  runEventLoopUntil(done);
  EXPECT_EQ(order, (std::vector<std::string>{"posted", "timer", "resumed"}));
  EXPECT_GE(scheduler.now(), 20);
}

TEST(QtScheduler, ACancelledTimerNeverFires) {
  QtScheduler scheduler;
  bool fired = false;
  bool done = false;
  const auto id = scheduler.startTimer(10, [&] { fired = true; });
  EXPECT_TRUE(scheduler.cancelTimer(id));
  // At 30 ms this fires well after the cancelled timer's 10 ms, which gives that one time to go
  // off wrongly.
  scheduler.startTimer(30, [&] { done = true; });
  runEventLoopUntil(done);
  EXPECT_FALSE(fired);
  EXPECT_FALSE(scheduler.isTimerActive(id));
}

}  // namespace
}  // namespace zv
