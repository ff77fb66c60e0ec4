/*
 * Checks two ways of telling listeners about events. Broadcast holds its emissions until the
 * scheduler runs its microtasks, while ChangeNotifier calls its listeners inside
 * notifyListeners(). In both, dropping a Subscription ends the listening, so the tests drop or add
 * subscriptions in the middle of a delivery and compare the recorded calls with the expected
 * order.
 */
#include "core/async/broadcast.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/async/change_notifier.h"
#include "core/async/virtual_scheduler.h"

namespace zv {
namespace {

TEST(Broadcast, DeliversAfterTheEmittingStepInEmissionOrder) {
  VirtualScheduler scheduler;
  Broadcast<std::string, int> stream(scheduler);
  std::vector<std::string> seen;
  auto a = stream.listen([&](const std::string& s, int n) { seen.push_back("a:" + s + std::to_string(n)); });
  auto b = stream.listen([&](const std::string& s, int n) { seen.push_back("b:" + s + std::to_string(n)); });
  stream.emit("x", 1);
  stream.emit("y", 2);
  EXPECT_TRUE(seen.empty());
  scheduler.runMicrotasks();
  EXPECT_EQ(seen, (std::vector<std::string>{"a:x1", "b:x1", "a:y2", "b:y2"}));
}

TEST(Broadcast, AListenerThatUnsubscribesDuringDeliveryGetsNothingMore) {
  VirtualScheduler scheduler;
  Broadcast<int> stream(scheduler);
  std::vector<std::string> seen;
  // Declared ahead of the first listener because that lambda resets it by reference; it gets its
  // value only afterwards, which puts this listener second in line.
  std::optional<Subscription> second;
  auto first = stream.listen([&](int n) {
    seen.push_back("first" + std::to_string(n));
    second.reset();  // drops the other listener before its turn
  });
  second.emplace(stream.listen([&](int n) { seen.push_back("second" + std::to_string(n)); }));
  std::optional<Subscription> self;
  self.emplace(stream.listen([&](int n) {
    seen.push_back("self" + std::to_string(n));
    self.reset();  // unsubscribes itself while being delivered to
  }));
  stream.emit(1);
  stream.emit(2);
  scheduler.runMicrotasks();
  // Emission 1 reaches "first", which drops "second", and then "self", which drops itself.
  // Emission 2 therefore finds only "first".
  EXPECT_EQ(seen, (std::vector<std::string>{"first1", "self1", "first2"}));
  EXPECT_EQ(stream.listenerCount(), 1u);
}

TEST(Broadcast, AListenerAddedAfterAnEmissionDoesNotReceiveIt) {
  VirtualScheduler scheduler;
  Broadcast<int> stream(scheduler);
  std::vector<int> seen;
  auto early = stream.listen([&](int n) { seen.push_back(n); });
  stream.emit(1);
  // Joins while emission 1 is still undelivered. What counts is who listened at the time of the
  // emit, so this listener gets only 2, recorded as 102.
  auto late = stream.listen([&](int n) { seen.push_back(100 + n); });
  stream.emit(2);
  scheduler.runMicrotasks();
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 102}));
}

TEST(Broadcast, EventsPendingWhenTheStreamIsDestroyedAreDropped) {
  VirtualScheduler scheduler;
  int calls = 0;
  // Lives outside the block so that it still holds the subscription when the stream goes: the
  // missing call is then due to the stream's end, not to an unsubscription.
  Subscription sub;
  {
    Broadcast<int> stream(scheduler);
    sub = stream.listen([&](int) { ++calls; });
    stream.emit(1);
  }
  scheduler.runMicrotasks();
  EXPECT_EQ(calls, 0);
}

struct Counter : ChangeNotifier {};

TEST(ChangeNotifier, NotifiesSynchronouslyAndHonoursChangesMadeDuringANotification) {
  Counter counter;
  std::vector<std::string> seen;
  std::optional<Subscription> removed;
  std::optional<Subscription> added;
  auto first = counter.addListener([&] {
    seen.push_back("first");
    removed.reset();
    // The guard keeps the listener added in the first round; without it the second round would
    // replace it while notifying.
    if (!added) added.emplace(counter.addListener([&] { seen.push_back("added"); }));
  });
  removed.emplace(counter.addListener([&] { seen.push_back("removed"); }));
  counter.notifyListeners();
  EXPECT_EQ(seen, (std::vector<std::string>{"first"}));
  counter.notifyListeners();
  EXPECT_EQ(seen, (std::vector<std::string>{"first", "first", "added"}));
}

}  // namespace
}  // namespace zv
