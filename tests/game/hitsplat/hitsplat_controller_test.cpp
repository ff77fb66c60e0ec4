/*
 * Runs the hitsplat store on a virtual scheduler to pin down which events stay live, how many
 * count towards a unit, and when and in what order additions and removals are announced. The
 * fixture records both streams in one list, and a test reads it by draining the microtasks.
 * Showing an event starts a timer, so tests step the clock to one millisecond before a deadline
 * and then onto it. The last two tests build their own scheduler and controller, because they
 * compare separate runs or watch the controller being destroyed.
 */
#include "game/hitsplat/hitsplat_controller.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/async/virtual_scheduler.h"
#include "core/time/clock.h"

namespace zv {
namespace {

class HitsplatStore : public ::testing::Test {
 protected:
  HitsplatStore() {
    // Both listeners append to the same vector, so the relative order of an eviction and the
    // addition that caused it can be checked.
    added = hitsplats.hitsplatStream().listen([this](const HitsplatEvent& event) { stream.push_back("+" + event.id); });
    removed = hitsplats.removalStream().listen([this](const std::string& id) { stream.push_back("-" + id); });
  }
  // Ids come out in the container's iteration order. The eviction test relies on the front being
  // the first one shown and the back the latest.
  std::vector<std::string> liveIds() const {
    std::vector<std::string> out;
    for (const auto& [id, event] : hitsplats.hitsplats()) out.push_back(id);
    return out;
  }
  // Stream events reach the listeners through microtasks, so those must run before the list is
  // read. The exchange empties the list, so each call returns only what arrived since the last
  // one; tests also call it just to discard setup events.
  std::vector<std::string> delivered() {
    scheduler.runMicrotasks();
    return std::exchange(stream, {});
  }

  // The match's clock, which stands still unless a test advances it.
  VirtualScheduler scheduler;
  // Declared after the scheduler it refers to, so it is destroyed first and can still cancel its
  // timers there.
  HitsplatController hitsplats{scheduler};
  std::vector<std::string> stream;
  Subscription added;
  Subscription removed;
};

TEST_F(HitsplatStore, SixthHitsplatOnOneUnitPushesOutTheFirstBeforeItIsAdded) {
  for (int i = 1; i <= 5; ++i) hitsplats.showDamage(i, {3, 3}, "u1");
  // The id has to be read now, because the next call removes this entry.
  const auto first = liveIds().front();
  delivered();

  hitsplats.showDamage(6, {3, 3}, "u1");
  const auto sixth = liveIds().back();
  EXPECT_EQ(delivered(), (std::vector<std::string>{"-" + first, "+" + sixth}));
  EXPECT_EQ(hitsplats.hitsplats().size(), 5u);
  EXPECT_FALSE(hitsplats.hitsplats().contains(first));
  // Five, not six: the eviction takes one off the unit's count before the new one is added.
  EXPECT_EQ(hitsplats.getStackOffset("u1"), 5);
}

TEST_F(HitsplatStore, AllGoAtTheirDurationAndTheUnitLosesItsCount) {
  // The sixth evicts the first at once, so five are left to expire.
  for (int i = 1; i <= 6; ++i) hitsplats.showDamage(i, {3, 3}, "u1");
  scheduler.advanceBy(1199);
  EXPECT_EQ(hitsplats.hitsplats().size(), 5u);
  EXPECT_EQ(hitsplats.getStackOffset("u1"), 5);
  // Discards six additions and one eviction, so that the count further down covers expiries alone.
  delivered();

  scheduler.advanceBy(1);
  EXPECT_TRUE(hitsplats.hitsplats().empty());
  EXPECT_EQ(hitsplats.getStackOffset("u1"), 0);
  EXPECT_EQ(delivered().size(), 5u);  // the evicted one is not announced a second time
  EXPECT_EQ(scheduler.pendingTimers(), 0u);
}

TEST_F(HitsplatStore, TwoOfOneTypeForOneUnitInOneMillisecondBothShowAndBothGo) {
  // The ids differ by a running number, u1_damage_1 and u1_damage_2. With equal ids the second
  // would replace the first.
  hitsplats.showDamage(4, {1, 1}, "u1");
  hitsplats.showDamage(4, {1, 1}, "u1");
  EXPECT_EQ(hitsplats.hitsplats().size(), 2u);
  EXPECT_EQ(hitsplats.getStackOffset("u1"), 2);
  scheduler.advanceBy(1200);
  EXPECT_TRUE(hitsplats.hitsplats().empty());
  // Two additions and two removals.
  EXPECT_EQ(delivered().size(), 4u);
}

TEST_F(HitsplatStore, EvictsTheEarliestTimestampNotTheFirstStored) {
  // An event stamped earlier but added later is the oldest of the unit.
  const auto early = hitsplats.stamped(HitsplatEvent::damage(1, {0, 0}, "u1"));
  scheduler.advanceBy(5);
  // Four at 5 ms plus the early one make exactly five, so adding the early one evicts nothing yet.
  for (int i = 0; i < 4; ++i) hitsplats.showDamage(2, {0, 0}, "u1");
  hitsplats.addHitsplat(early);
  ASSERT_TRUE(hitsplats.hitsplats().contains(early.id));
  // The sixth forces an eviction. The early event was added last but carries the lowest timestamp,
  // so it is the one to go.
  hitsplats.showDamage(3, {0, 0}, "u1");
  EXPECT_FALSE(hitsplats.hitsplats().contains(early.id));
  EXPECT_EQ(hitsplats.getStackOffset("u1"), 5);
}

TEST_F(HitsplatStore, CapAndCountsArePerUnit) {
  for (int i = 0; i < 5; ++i) hitsplats.showDamage(1, {0, 0}, "u1");
  // With one cap for all units this would evict one from u1; instead 5 + 1 = 6 stay live.
  hitsplats.showHealing(2, {0, 1}, "u2");
  EXPECT_EQ(hitsplats.getStackOffset("u1"), 5);
  EXPECT_EQ(hitsplats.getStackOffset("u2"), 1);
  EXPECT_EQ(hitsplats.getStackOffset("nobody"), 0);
  EXPECT_EQ(hitsplats.hitsplats().size(), 6u);
}

TEST_F(HitsplatStore, HealingAndGoldShowOnlyAboveZeroDamageAlsoAtZero) {
  hitsplats.showHealing(0, {0, 0}, "u1");
  hitsplats.showGoldGain(0, {0, 0}, "u1");
  // A negative amount is dropped just like zero, with nothing stored and nothing announced.
  hitsplats.showGoldSteal(-1, {0, 0}, "u1", "thief");
  EXPECT_TRUE(hitsplats.hitsplats().empty());
  EXPECT_TRUE(delivered().empty());

  hitsplats.showDamage(0, {0, 0}, "u1");
  hitsplats.showRawDamage(0, {0, 0}, "u1");
  ASSERT_EQ(hitsplats.hitsplats().size(), 2u);
  // Damage and raw damage share the "-" prefix, so the text is the same whichever entry comes
  // first.
  EXPECT_EQ(hitsplats.hitsplats().begin()->second.displayText(), "-0");
}

TEST_F(HitsplatStore, BlockedReadsBlockedInTheBlockedColours) {
  hitsplats.showBlocked(std::nullopt, {2, 2}, "u1");
  const auto& event = hitsplats.hitsplats().begin()->second;
  EXPECT_EQ(event.displayText(), "BLOCKED");
  EXPECT_EQ(event.style().color, 0xFF8888FFu);
  EXPECT_EQ(event.style().secondaryColor, 0xFF4444AAu);
}

TEST_F(HitsplatStore, GoldHitsplatsLastLonger) {
  hitsplats.showGoldSteal(3, {0, 0}, "u1", "player2_u1");
  hitsplats.showGoldGain(2, {0, 0}, "u1");
  EXPECT_EQ(hitsplats.hitsplats().begin()->second.displayText(), "+3 Stolen");
  // 2799 ms is far beyond the 1200 ms of the other types and one short of the 2800 ms that gold
  // lasts.
  scheduler.advanceBy(2799);
  EXPECT_EQ(hitsplats.hitsplats().size(), 2u);
  scheduler.advanceBy(1);
  EXPECT_TRUE(hitsplats.hitsplats().empty());
}

TEST_F(HitsplatStore, DirectRemovalCancelsTheTimerAndUnknownIdsAreIgnored) {
  hitsplats.showDamage(1, {0, 0}, "u1");
  const auto id = liveIds().front();
  delivered();
  hitsplats.removeHitsplat(id);
  // The second removal finds nothing and must stay silent, as must the unknown id, so just one
  // removal is announced.
  hitsplats.removeHitsplat(id);
  hitsplats.removeHitsplat("never");
  EXPECT_EQ(delivered(), (std::vector<std::string>{"-" + id}));
  EXPECT_EQ(scheduler.pendingTimers(), 0u);
  EXPECT_EQ(hitsplats.getStackOffset("u1"), 0);
}

TEST_F(HitsplatStore, AddingALiveIdAgainReplacesItWithoutLeavingAStaleCount) {
  const auto event = hitsplats.stamped(HitsplatEvent::damage(1, {0, 0}, "u1"));
  hitsplats.addHitsplat(event);
  scheduler.advanceBy(600);
  // The first copy was due at 1200 ms. Adding it again at 600 ms moves the deadline to 1800 ms and
  // leaves the count at 1 instead of 2.
  hitsplats.addHitsplat(event);
  EXPECT_EQ(hitsplats.getStackOffset("u1"), 1);
  scheduler.advanceBy(600);  // the first timer was cancelled with the first copy
  EXPECT_EQ(hitsplats.hitsplats().size(), 1u);
  scheduler.advanceBy(600);
  EXPECT_TRUE(hitsplats.hitsplats().empty());
  EXPECT_EQ(hitsplats.getStackOffset("u1"), 0);
}

TEST_F(HitsplatStore, DisposeCancelsTimersAndRemovesEveryLiveHitsplat) {
  hitsplats.showDamage(1, {0, 0}, "u1");
  hitsplats.showHealing(2, {0, 0}, "u2");
  delivered();
  hitsplats.dispose();
  EXPECT_TRUE(hitsplats.hitsplats().empty());
  EXPECT_EQ(scheduler.pendingTimers(), 0u);
  // Disposal announces a removal for both live hitsplats, so listeners can drop them too.
  EXPECT_EQ(delivered().size(), 2u);

  // Once disposed, the store ignores new hitsplats and starts no timer for them.
  hitsplats.showDamage(1, {0, 0}, "u1");
  EXPECT_TRUE(hitsplats.hitsplats().empty());
  EXPECT_EQ(scheduler.pendingTimers(), 0u);
}

// Ids and times come from the store and the match's scheduler: the same hitsplats under a frozen and
// under a running wall clock are named and stamped alike.
TEST(HitsplatStamps, DoNotDependOnTheWallClock) {
  // Each call builds a new scheduler and controller, so the running number and the virtual time
  // start afresh and the two results can be compared.
  const auto run = [] {
    VirtualScheduler scheduler;
    HitsplatController hitsplats(scheduler);
    hitsplats.showDamage(1, {0, 0}, "u1");
    hitsplats.showDamage(1, {0, 0}, "u1");
    scheduler.advanceBy(3);
    hitsplats.showHealing(2, {0, 1}, "u2");
    std::vector<std::pair<std::string, std::int64_t>> stamps;
    for (const auto& [id, event] : hitsplats.hitsplats()) stamps.emplace_back(id, event.timestamp);
    return stamps;
  };
  Clock::setInstance(std::make_shared<ManualClock>(5));
  const auto frozen = run();
  // Takes the frozen clock out before the second run, which also keeps it from leaking into later
  // tests.
  Clock::setInstance(nullptr);
  const auto running = run();
  EXPECT_EQ(frozen, running);
  // An assertion that stops the test, since the lines below index up to element 2.
  ASSERT_EQ(frozen.size(), 3u);
  EXPECT_EQ(frozen[0].first, "u1_damage_1");
  EXPECT_EQ(frozen[1].first, "u1_damage_2");
  EXPECT_EQ(frozen[2].first, "u2_healing_3");
  // 3 ms of virtual time give a difference of 3000, so timestamps are in microseconds. The id
  // above ends in 3 because units and types share one running number.
  EXPECT_EQ(frozen[2].second - frozen[0].second, 3000);
}

TEST(HitsplatLifetime, DestroyingTheControllerCancelsItsTimers) {
  VirtualScheduler scheduler;
  {
    // The inner scope ends the controller's life while the scheduler is still there to be asked
    // about its timers.
    HitsplatController hitsplats(scheduler);
    hitsplats.showDamage(1, {0, 0}, "u1");
    EXPECT_EQ(scheduler.pendingTimers(), 1u);
  }
  EXPECT_EQ(scheduler.pendingTimers(), 0u);
  // A callback left behind would run here, after its controller is gone.
  scheduler.runUntilIdle();
}

}  // namespace
}  // namespace zv
