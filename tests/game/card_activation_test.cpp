/*
 * Exercises the queue that shows played cards one at a time and the display wait that runs beside
 * it, on a virtual clock so that a five-second timeout costs no real time. A started play becomes
 * current if nothing else is, and otherwise waits. Resolving the current play fires its resolved
 * callback first, then promotes the next one and fires its started callback. The display is
 * separate state: a signal, the timeout or a reset releases a waiter, while resolving alone does
 * not. A derived fixture adds a visibility rule to check what each side is told about a play's
 * target.
 */
#include "game/card_activation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/async/task_scope.h"
#include "core/async/virtual_scheduler.h"
#include "core/log/log_capture.h"

namespace zv {
namespace {

// Must match the logged text exactly, otherwise the checks that no timeout was logged would pass
// without proving anything.
constexpr const char* kTimedOut = "[CardActivationManager] waitForDisplayComplete timed out after 5s";

// The name doubles as the id, which is what the fixture's callbacks record, so card "A" appears as
// "started:A".
CardRef card(const std::string& name) { return makeCardRef(CardModel{.id = name, .name = name}); }

// A manager on a virtual clock whose callbacks record "started:<card>" and "resolved:<card>".
class CardActivationManagerTest : public testing::Test {
 protected:
  CardActivationManagerTest() : manager(scheduler, log::processChannel()) {
    manager.onActivationStarted = [this](const CardActivationRef& a) { events.push_back("started:" + a->card->id); };
    manager.onActivationResolved = [this](const CardActivationRef& a) { events.push_back("resolved:" + a->card->id); };
  }

  // Starts a display wait and records the virtual time at which it ends.
  void startWaiting() {
    // The lambda captures nothing on purpose: a coroutine keeps its parameters in its own frame,
    // but captures would die with the temporary lambda at the end of this statement, while the
    // wait is still suspended.
    scope.spawn([](CardActivationManager& m, VirtualScheduler& s, std::optional<std::int64_t>& endedAt) -> Task<void> {
      co_await m.waitForDisplayComplete();
      endedAt = s.now();
    }(manager, scheduler, waitEndedAt));
  }

  CardActivationRef start(const std::string& name, CardActivationType type = CardActivationType::spell) {
    return manager.startActivation(Player::player1, card(name), type);
  }

  // Declaration order matters. The scheduler is built before the manager that is constructed from
  // it, and the scope, declared last, is destroyed first, while everything its spawned waits refer
  // to still exists.
  VirtualScheduler scheduler;
  CardActivationManager manager;
  std::vector<std::string> events;
  std::optional<std::int64_t> waitEndedAt;
  TaskScope scope;
};

// B is returned to its caller at once but stays pending without a started event; that event comes
// only after A's resolved one.
TEST_F(CardActivationManagerTest, ActivationsStartedBackToBackAreShownOneAtATime) {
  const auto a = start("A");
  const auto b = start("B");
  EXPECT_EQ(events, std::vector<std::string>{"started:A"});
  EXPECT_EQ(manager.currentActivation(), a);
  ASSERT_EQ(manager.pendingActivations().size(), 1u);
  EXPECT_EQ(manager.pendingActivations().front(), b);

  manager.resolveCurrentActivation();
  EXPECT_EQ(events, (std::vector<std::string>{"started:A", "resolved:A", "started:B"}));
  EXPECT_EQ(manager.currentActivation(), b);
  manager.resolveCurrentActivation();
  EXPECT_EQ(manager.currentActivation(), nullptr);
  EXPECT_EQ(events.back(), "resolved:B");
}

// Each resolve ends one play and promotes the next, so three calls complete the six events, first
// in, first out.
TEST_F(CardActivationManagerTest, QueuedActivationsBecomeCurrentInStartOrder) {
  start("A");
  start("B");
  start("C");
  manager.resolveCurrentActivation();
  manager.resolveCurrentActivation();
  manager.resolveCurrentActivation();
  EXPECT_EQ(events, (std::vector<std::string>{"started:A", "resolved:A", "started:B", "resolved:B", "started:C",
                                              "resolved:C"}));
}

// The fixture's callback reads the card through its argument, so calling it with an empty
// activation would crash here rather than merely add an event.
TEST_F(CardActivationManagerTest, ResolvingWithNothingCurrentCallsNothing) {
  manager.resolveCurrentActivation();
  EXPECT_TRUE(events.empty());
}

// The tribute list is left unset, which counts as needing no tribute.
TEST_F(CardActivationManagerTest, ActivationKeepsThePlayersChoices) {
  const auto a = manager.startActivation(Player::player2, card("Swap"), CardActivationType::spell,
                                         {.targetPosition = Position{3, 4},
                                          .targetSocketOwner = Player::player1,
                                          .targetSocketSlot = 2,
                                          .discardedCardIndices = std::vector<int>{0, 3}});
  EXPECT_EQ(a->player, Player::player2);
  EXPECT_EQ(a->targetPosition, (Position{3, 4}));
  EXPECT_EQ(a->targetSocketSlot, 2);
  EXPECT_EQ(a->discardedCardIndices, (std::vector<int>{0, 3}));
  EXPECT_FALSE(a->requiresTribute());
}

// A list that is present but empty counts the same as none. The second play is queued behind the
// first, yet its answer is available from the returned reference.
TEST_F(CardActivationManagerTest, OnlyANonEmptyTributeListRequiresTribute) {
  auto tribute = std::make_shared<UnitOnBoard>(card("Goblin"), "unit_1", Player::player1, Position{1, 1});
  EXPECT_FALSE(manager
                   .startActivation(Player::player1, card("X"), CardActivationType::summon,
                                    {.tributeUnits = std::vector<UnitRef>{}})
                   ->requiresTribute());
  EXPECT_TRUE(manager
                  .startActivation(Player::player1, card("Y"), CardActivationType::summon,
                                   {.tributeUnits = std::vector<UnitRef>{tribute}})
                  ->requiresTribute());
}

// Only microtasks run, so the clock stays at 0 and a wait that needed a timer would leave the end
// time unset.
TEST_F(CardActivationManagerTest, AWaitWithoutAnyActivationEndsAtOnce) {
  startWaiting();
  scheduler.runMicrotasks();
  EXPECT_EQ(waitEndedAt, 0);
}

// Checks both sides of the limit: at 4999 ms the waiter is still held and nothing is logged, and
// one millisecond later it is released with a single log entry.
TEST_F(CardActivationManagerTest, AnUnsignalledDisplayReleasesTheWaiterAfterFiveSeconds) {
  log::ScopedCapture capture;
  start("A");
  startWaiting();
  scheduler.advanceBy(CardActivationManager::kDisplayWaitTimeoutMs - 1);
  EXPECT_EQ(waitEndedAt, std::nullopt);
  EXPECT_FALSE(capture.contains(kTimedOut));
  scheduler.advanceBy(1);
  EXPECT_EQ(waitEndedAt, 5000);
  EXPECT_EQ(capture.count(kTimedOut), 1u);
}

// The end time is read straight after the signal, so the waiter must resume within that call.
// Running until idle then shows that no leftover timer goes on to log a timeout.
TEST_F(CardActivationManagerTest, ASignalReleasesTheWaiterAtOnce) {
  log::ScopedCapture capture;
  start("A");
  startWaiting();
  scheduler.advanceBy(1200);
  manager.signalDisplayComplete();
  EXPECT_EQ(waitEndedAt, 1200);
  scheduler.runUntilIdle();
  EXPECT_FALSE(capture.contains(kTimedOut));
  EXPECT_EQ(scheduler.pendingTimers(), 0u);
}

// The signal is remembered as a closed display, so a wait that starts too late to observe it must
// not hang until the timeout.
TEST_F(CardActivationManagerTest, AWaitAfterTheSignalEndsAtOnce) {
  start("A");
  manager.signalDisplayComplete();
  manager.signalDisplayComplete();  // a second signal is harmless
  startWaiting();
  scheduler.runMicrotasks();
  EXPECT_EQ(waitEndedAt, 0);
}

// Events are cleared first, so an empty list proves that reset fires neither callback. The last
// resolve shows that B was dropped and not promoted.
TEST_F(CardActivationManagerTest, ResetWhileWaitingEndsTheWaitAndDropsEverythingSilently) {
  start("A");
  start("B");
  startWaiting();
  scheduler.advanceBy(300);
  events.clear();
  manager.reset();
  EXPECT_EQ(waitEndedAt, 300);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(manager.currentActivation(), nullptr);
  EXPECT_TRUE(manager.pendingActivations().empty());
  manager.resolveCurrentActivation();
  EXPECT_TRUE(events.empty());
}

// Deliberate: the resolved activation's display stays open until the next one becomes current.
TEST_F(CardActivationManagerTest, AfterTheLastResolveAWaitStillWaitsOnTheResolvedDisplay) {
  start("A");
  manager.resolveCurrentActivation();
  startWaiting();
  // One millisecond short of the timeout, so the release that follows can only come from the
  // signal.
  scheduler.advanceBy(4999);
  EXPECT_EQ(waitEndedAt, std::nullopt);
  manager.signalDisplayComplete();
  EXPECT_EQ(waitEndedAt, 4999);
}

// With no timer cancelled by the resolve, running until idle carries the clock to the full 5000
// ms.
TEST_F(CardActivationManagerTest, AfterTheLastResolveAWaitTimesOutWithoutASignal) {
  start("A");
  manager.resolveCurrentActivation();
  startWaiting();
  scheduler.runUntilIdle();
  EXPECT_EQ(waitEndedAt, 5000);
}

// A's signal must not count for B: promotion opens a fresh display, and if the closed state
// carried over, the wait would end at 0 instead of 100.
TEST_F(CardActivationManagerTest, TheNextActivationGetsItsOwnDisplay) {
  start("A");
  start("B");
  manager.signalDisplayComplete();
  manager.resolveCurrentActivation();
  EXPECT_TRUE(manager.hasOpenDisplay());
  startWaiting();
  scheduler.advanceBy(100);
  EXPECT_EQ(waitEndedAt, std::nullopt);
  manager.signalDisplayComplete();
  EXPECT_EQ(waitEndedAt, 100);
}

// C is started while A's resolved callback is still running, with B already waiting, so it must
// queue behind B and not take the free place. The flag limits this to one extra play, since B's
// resolve runs the same callback.
TEST_F(CardActivationManagerTest, AResolvedCallbackThatStartsAnotherPlayQueuesItBehindTheWaitingOnes) {
  start("A");
  start("B");
  bool startedFromCallback = false;
  manager.onActivationResolved = [&](const CardActivationRef& a) {
    events.push_back("resolved:" + a->card->id);
    if (!startedFromCallback) {
      startedFromCallback = true;
      start("C");
    }
  };
  manager.resolveCurrentActivation();
  manager.resolveCurrentActivation();
  EXPECT_EQ(events, (std::vector<std::string>{"started:A", "resolved:A", "started:B", "resolved:B", "started:C"}));
}

// The queue has to be looked at again after the callback returns: reset empties it in between, so
// B must not start.
TEST_F(CardActivationManagerTest, AResolvedCallbackThatResetsStopsTheQueue) {
  start("A");
  start("B");
  manager.onActivationResolved = [&](const CardActivationRef&) { manager.reset(); };
  manager.resolveCurrentActivation();
  EXPECT_EQ(events, std::vector<std::string>{"started:A"});
  EXPECT_EQ(manager.currentActivation(), nullptr);
}

// Visibility: player 2 sees only the cells in `seenByPlayer2`; player 1 sees everything.
class ActivationVisibility : public CardActivationManagerTest {
 protected:
  // Reads the cell list at call time through the fixture, so it may be declared before that list.
  CellVisibility isVisibleTo = [this](const Position& cell, Player viewer) {
    if (viewer == Player::player1) return true;
    for (const auto& seen : seenByPlayer2)
      if (seen == cell) return true;
    return false;
  };
  std::vector<Position> seenByPlayer2{{10, 10}};
};

// Even the viewer who sees every cell gets an empty result.
TEST_F(ActivationVisibility, NothingCurrentGivesNoDisplayInfo) {
  EXPECT_EQ(manager.getDisplayInfo(isVisibleTo, Player::player1), std::nullopt);
}

// Cell {12, 7} is not in player 2's list. The card and its type are still shown, but the position
// is removed from the view itself, and the opponent may not respond either.
TEST_F(ActivationVisibility, AnOpponentsSummonIntoFogHidesItsCell) {
  const auto summon = manager.startActivation(Player::player1, card("Goblin"), CardActivationType::summon,
                                              {.targetPosition = Position{12, 7}});
  const auto opponentView = manager.getDisplayInfo(isVisibleTo, Player::player2);
  ASSERT_TRUE(opponentView);
  EXPECT_EQ(opponentView->card, summon->card);
  EXPECT_EQ(opponentView->type, CardActivationType::summon);
  EXPECT_FALSE(opponentView->targetVisible);
  EXPECT_EQ(opponentView->targetPosition, std::nullopt);
  EXPECT_FALSE(summon->canOpponentSeeTarget(isVisibleTo));
  EXPECT_FALSE(summon->canOpponentRespond(isVisibleTo));

  const auto ownView = manager.getDisplayInfo(isVisibleTo, Player::player1);
  EXPECT_TRUE(ownView->targetVisible);
  EXPECT_EQ(ownView->targetPosition, (Position{12, 7}));
}

TEST_F(ActivationVisibility, AnOpponentsSummonIntoASeenCellShowsIt) {
  const auto summon = manager.startActivation(Player::player1, card("Goblin"), CardActivationType::summon,
                                              {.targetPosition = Position{10, 10}});
  const auto opponentView = manager.getDisplayInfo(isVisibleTo, Player::player2);
  EXPECT_TRUE(opponentView->targetVisible);
  EXPECT_EQ(opponentView->targetPosition, (Position{10, 10}));
  EXPECT_TRUE(summon->canOpponentRespond(isVisibleTo));
}

// Player 1 sees every cell, yet a summon with no cell is still hidden from that side; the player
// who made it sees it as visible.
TEST_F(ActivationVisibility, ASummonWithoutACellCanNeitherBeSeenNorAnswered) {
  const auto summon = manager.startActivation(Player::player2, card("Goblin"), CardActivationType::summon);
  EXPECT_FALSE(summon->canOpponentSeeTarget(isVisibleTo));
  EXPECT_FALSE(summon->canOpponentRespond(isVisibleTo));
  EXPECT_FALSE(manager.getDisplayInfo(isVisibleTo, Player::player1)->targetVisible);
  EXPECT_TRUE(manager.getDisplayInfo(isVisibleTo, Player::player2)->targetVisible);
}

// Only summons depend on fog: {12, 7} is unseen by player 2, yet these types reveal it and allow a
// response. A spell without a cell also counts as visible, just with no position.
TEST_F(ActivationVisibility, EveryOtherPlayIsShownToBothSides) {
  for (const auto type : {CardActivationType::spell, CardActivationType::trap, CardActivationType::equipment,
                          CardActivationType::socket}) {
    // Without this, each later play would queue behind the first, and the display info would keep
    // describing the spell.
    manager.reset();
    const auto play = manager.startActivation(Player::player1, card("Play"), type, {.targetPosition = Position{12, 7}});
    const auto opponentView = manager.getDisplayInfo(isVisibleTo, Player::player2);
    EXPECT_TRUE(opponentView->targetVisible) << kCardActivationTypeTable.name(type);
    EXPECT_EQ(opponentView->targetPosition, (Position{12, 7}));
    EXPECT_TRUE(play->canOpponentSeeTarget(isVisibleTo));
    EXPECT_TRUE(play->canOpponentRespond(isVisibleTo));
  }
  manager.reset();
  manager.startActivation(Player::player2, card("Bolt"), CardActivationType::spell);
  const auto untargeted = manager.getDisplayInfo(isVisibleTo, Player::player1);
  EXPECT_TRUE(untargeted->targetVisible);
  EXPECT_EQ(untargeted->targetPosition, std::nullopt);
}

}  // namespace
}  // namespace zv
