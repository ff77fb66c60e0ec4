/*
 * Tests the controller that shows a short notification when a socket card takes effect, driven by
 * virtual time. At most three are live at once, each for 1500 ms, and a fourth pushes out the
 * oldest before it is announced itself. The fixture logs additions and removals in one list, so
 * tests can check their order and number. A table at the end ties the karma name to the colours.
 */
#include "game/hitsplat/socket_notification.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/async/virtual_scheduler.h"
#include "support/param_names.h"

namespace zv {
namespace {

class SocketNotifications : public ::testing::Test {
 protected:
  SocketNotifications() {
    // Additions are logged by card name but removals by id, because the removal stream carries
    // nothing else. Tests that compare a removal need the id first.
    added = notifications.notificationStream().listen(
        [this](const SocketNotificationEvent& event) { stream.push_back("+" + event.cardName); });
    removed = notifications.removalStream().listen([this](const std::string& id) { stream.push_back("-" + id); });
  }
  // Every notification uses the same card, text and position, so tests tell them apart by name.
  void show(const std::string& name, std::string karma = "white") {
    notifications.showNotification(card, name, "Deal 2 damage", std::move(karma), {5, 6});
  }
  std::vector<std::string> liveNames() const {
    std::vector<std::string> out;
    for (const auto& [id, event] : notifications.activeNotifications()) out.push_back(event.cardName);
    return out;
  }
  // Works only while the notification is live, so call it before the step that removes it. If no
  // live one has the name, the result is an empty string; among several, the first in iteration
  // order wins.
  std::string idOf(const std::string& name) const {
    for (const auto& [id, event] : notifications.activeNotifications()) {
      if (event.cardName == name) return id;
    }
    return {};
  }
  // Listeners are called from microtasks, so these run first; the list is then handed over and
  // left empty for the next call.
  std::vector<std::string> delivered() {
    scheduler.runMicrotasks();
    return std::exchange(stream, {});
  }

  VirtualScheduler scheduler;
  // Needs the scheduler above it to be constructed earlier and destroyed later.
  SocketNotificationController notifications{scheduler};
  CardRef card = makeCardRef(CardModel{.id = "socket_mirror", .name = "Mirror", .type = "socket"});
  std::vector<std::string> stream;
  Subscription added;
  Subscription removed;
};

TEST_F(SocketNotifications, FourthNotificationRemovesTheOldestFirst) {
  show("A");
  // One millisecond between calls gives A, B and C distinct times, so age alone decides which
  // goes.
  scheduler.advanceBy(1);
  show("B");
  scheduler.advanceBy(1);
  show("C");
  const auto oldest = idOf("A");
  delivered();

  show("D");
  EXPECT_EQ(delivered(), (std::vector<std::string>{"-" + oldest, "+D"}));
  EXPECT_EQ(liveNames(), (std::vector<std::string>{"B", "C", "D"}));
}

TEST_F(SocketNotifications, AmongEqualTimesTheOneShownFirstGoes) {
  // With the clock standing still all four have equal timestamps, and the order of showing has to
  // break the tie.
  show("A");
  show("B");
  show("C");
  show("D");
  EXPECT_EQ(liveNames(), (std::vector<std::string>{"B", "C", "D"}));
}

TEST_F(SocketNotifications, EachGoesFifteenHundredMillisecondsAfterItWasShown) {
  show("A");
  scheduler.advanceBy(500);
  show("B");
  // Now at 1499 ms. A was shown at 0 and is due at 1500; B was shown at 500 and is due at 2000.
  scheduler.advanceBy(999);
  EXPECT_EQ(liveNames(), (std::vector<std::string>{"A", "B"}));
  scheduler.advanceBy(1);  // 1500
  EXPECT_EQ(liveNames(), (std::vector<std::string>{"B"}));
  scheduler.advanceBy(499);
  EXPECT_EQ(liveNames(), (std::vector<std::string>{"B"}));
  scheduler.advanceBy(1);  // 2000
  EXPECT_TRUE(liveNames().empty());
  EXPECT_EQ(scheduler.pendingTimers(), 0u);
}

TEST_F(SocketNotifications, TwoOfOneNameInOneMillisecondBothShowAndBothGo) {
  show("A");
  show("A");
  EXPECT_EQ(liveNames().size(), 2u);
  scheduler.advanceBy(1500);
  EXPECT_TRUE(liveNames().empty());
  const auto events = delivered();
  // Two additions and two removals; equal ids would have merged the pair into one entry.
  EXPECT_EQ(events.size(), 4u);
}

TEST_F(SocketNotifications, EvictedNotificationIsAnnouncedOnceAndItsTimerCancelled) {
  // Five against a cap of three evicts A and B, whose timers must go with them, leaving those of
  // C, D and E.
  for (const char* name : {"A", "B", "C", "D", "E"}) show(name);
  EXPECT_EQ(scheduler.pendingTimers(), 3u);
  delivered();
  scheduler.advanceBy(1500);
  // Three expiries. The two evictions were announced earlier and already discarded.
  EXPECT_EQ(delivered().size(), 3u);
}

TEST_F(SocketNotifications, ActiveNotificationsIsACopyOfTheLiveOnes) {
  show("A");
  auto copy = notifications.activeNotifications();
  copy.clear();
  EXPECT_EQ(liveNames(), (std::vector<std::string>{"A"}));
  // Held in a named variable so that the reference taken from it stays valid for the checks below.
  const auto live = notifications.activeNotifications();
  const auto& event = live.begin()->second;
  EXPECT_EQ(event.card, card);
  EXPECT_EQ(event.effectText, "Deal 2 damage");
  EXPECT_EQ(event.position, (Position{5, 6}));
  // The id is made of "socket", the name shown and a running number that starts at 1.
  EXPECT_EQ(event.id, "socket_A_1");
  // Holds because the clock has not moved since the call; the time is in microseconds.
  EXPECT_EQ(event.timestamp, scheduler.epochMicros());
}

TEST_F(SocketNotifications, RemovalOfAnUnknownIdChangesNothing) {
  show("A");
  delivered();
  // Nothing is announced for an id that is not live.
  notifications.removeNotification("nope");
  EXPECT_EQ(liveNames(), (std::vector<std::string>{"A"}));
  EXPECT_TRUE(delivered().empty());
}

TEST_F(SocketNotifications, DisposeCancelsTimersAndRemovesTheLiveOnes) {
  show("A");
  show("B");
  delivered();
  notifications.dispose();
  EXPECT_TRUE(liveNames().empty());
  EXPECT_EQ(scheduler.pendingTimers(), 0u);
  EXPECT_EQ(delivered().size(), 2u);
  // After disposal a new notification is not stored.
  show("C");
  EXPECT_TRUE(liveNames().empty());
}

struct KarmaCase {
  const char* karma;
  SocketNotificationStyle style;
  // In each row this equals the second of the three style colours.
  Argb karmaColor;
  // Tests the pointer before reading through it, so a null name can be printed as well.
  friend void PrintTo(const KarmaCase& c, std::ostream* out) { *out << (c.karma && *c.karma ? c.karma : "no karma"); }
};

class SocketNotificationKarma : public ::testing::TestWithParam<KarmaCase> {};

TEST_P(SocketNotificationKarma, TintsByTheExactKarmaName) {
  EXPECT_EQ(SocketNotificationStyle::forKarma(GetParam().karma), GetParam().style);
  EXPECT_EQ(SocketNotificationStyle::karmaColor(GetParam().karma), GetParam().karmaColor);
}

// Names are matched by case: "Black" gets the same colours as "neutral", not those of "black". The
// first colour has alpha 0xE6, 230 of 255, so it is slightly see-through, while the others are
// opaque.
INSTANTIATE_TEST_SUITE_P(Cases, SocketNotificationKarma,
                         ::testing::Values(KarmaCase{"white", {0xE6FFFFFF, 0xFFFFD700, 0xFF2C1810}, 0xFFFFD700},
                                           KarmaCase{"black", {0xE61A0A2E, 0xFF8B00FF, 0xFFE6E6FA}, 0xFF8B00FF},
                                           KarmaCase{"Black", {0xE62C2C3C, 0xFF6B8E9F, 0xFFE0E8F0}, 0xFF6B8E9F},
                                           KarmaCase{"neutral", {0xE62C2C3C, 0xFF6B8E9F, 0xFFE0E8F0}, 0xFF6B8E9F}),
                         zv::test::printedName);

}  // namespace
}  // namespace zv
