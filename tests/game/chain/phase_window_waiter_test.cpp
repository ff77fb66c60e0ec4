/*
 * Drives the turn loop's wait at a phase response point over a real response manager and a virtual
 * clock. The waiter opens a window and passes for a side that the computer plays or that has
 * nothing to choose; a human with offers must act before the wait can end. Tests set who is human
 * first, then start the wait, then run the scheduler, because passes and resumptions happen only
 * while it runs. The last cases cover how a wait ends early: reset finishes it normally, dispose
 * makes it fail, and a destroyed waiter must leave its scheduled pass without effect.
 */
#include "game/chain/phase_window_waiter.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/async/task_scope.h"
#include "core/async/virtual_scheduler.h"
#include "core/async/wait.h"
#include "core/log/log_capture.h"
#include "support/match_builder.h"

namespace zv {
namespace {

using test::unitCard;

// Makes a hand card whose one effect has the "quick" trigger, which is enough for its holder to be
// offered something at a response point. The name also forms the id, so two cards in one test need
// different names to be told apart.
CardRef phaseWindowWaiterQuickSpell(std::string name, std::string action = "draw") {
  return makeCardRef(CardModel{.id = "spell_" + name,
                               .name = name,
                               .type = "spell",
                               .effects = {CardEffect{.trigger = "quick", .effect = std::move(action), .value = 1}}});
}

// A match in turn 3, player 1 to act, with the turn loop's waiter over a response manager. Which
// sides the computer plays is set per test; the auto-pass lines are read from the console.
class PhaseWindowWaiterTest : public test::MatchTest {
 protected:
  PhaseWindowWaiterTest() {
    // The response windows' traces are what these cases read.
    match->context().setLowestLogLevel(log::Level::Debug);
    match->turnNumber = 3;
    match->currentPlayer = Player::player1;
    responses.gameState = &match.state();
    // Reads the flags at each call instead of copying them, so a test may still change them after
    // the fixture is built, as long as it does so before the waiter asks.
    waiter.isPlayerAI = [this](Player player) { return player == Player::player1 ? aiPlayer1 : aiPlayer2; };
    waiter.onLog = [this](const std::string& text) { relayed.push_back(text); };
  }

  // Starts the turn loop's wait at the point; `finished` turns true once it returns.
  void startWaiting(PhaseResponsePoint point) {
    // The lambda captures nothing and takes everything as parameters. A coroutine keeps its
    // parameters in its own frame, while captures would live in the temporary closure, which is
    // gone once this statement ends and the wait may still be suspended.
    scope.spawn(
        [](PhaseWindowWaiter& w, PhaseResponsePoint p, bool& done, bool& failed) -> Task<void> {
          try {
            co_await w.openPhaseResponseWindow(p);
          } catch (const AsyncError&) {
            // A failed wait still counts as finished; this flag is what tells a wait that was
            // broken off from one that ended normally.
            failed = true;
          }
          done = true;
        }(waiter, point, finished, failedWait),
        "phase window wait");
    // Runs until no work is left, so on return the wait has either ended or is held up by a human
    // decision. That makes it meaningful to read `finished` straight afterwards.
    scheduler.runUntilIdle();
  }

  std::vector<std::string> autoPasses() const {
    std::vector<std::string> lines;
    for (const auto& text : capture.texts()) {
      if (text.find("[TurnManager] Auto-passing") != std::string::npos) lines.push_back(text);
    }
    return lines;
  }

  log::ScopedCapture capture;
  VirtualScheduler scheduler;
  ResponseManager responses;
  // Built from the scheduler and the manager, so it must be declared after both. The scope that
  // holds the running wait comes later still and is therefore destroyed before the waiter the wait
  // refers to.
  PhaseWindowWaiter waiter{scheduler, responses};
  TaskScope scope;
  bool aiPlayer1 = true;
  bool aiPlayer2 = true;
  bool finished = false;
  bool failedWait = false;
  std::vector<std::string> relayed;
};

struct WaitedPoint {
  PhaseResponsePoint point;
  friend void PrintTo(const WaitedPoint& c, std::ostream* out) { *out << kPhaseResponsePointTable.name(c.point); }
};

class ComputerAgainstComputer : public PhaseWindowWaiterTest, public ::testing::WithParamInterface<WaitedPoint> {};

// Both sides hold a playable spell, so the window really opens. The empty chain history shows that
// the computer passes here instead of casting, and player 1, whose turn it is, passes first.
TEST_P(ComputerAgainstComputer, EveryWindowClosesAfterOneAutoPassPerSide) {
  match.hand(Player::player1, {phaseWindowWaiterQuickSpell("Flash Step")});
  match.hand(Player::player2, {phaseWindowWaiterQuickSpell("Counter Step")});

  runToCompletion(scheduler, waiter.openPhaseResponseWindow(GetParam().point));

  EXPECT_FALSE(responses.hasActiveWindow());
  EXPECT_EQ(autoPasses(), (std::vector<std::string>{"[TurnManager] Auto-passing for player1 (AI player)",
                                                    "[TurnManager] Auto-passing for player2 (AI player)"}));
  EXPECT_TRUE(responses.chainManager.chainHistory().empty());
  EXPECT_EQ(relayed, (std::vector<std::string>{"[ResponseManager] Player 1 passes priority",
                                               "[ResponseManager] Player 2 passes priority"}));
}

// The generator uses the point's table name, so each case can be picked out by that name in a test
// filter.
INSTANTIATE_TEST_SUITE_P(PhaseWindowWaiter, ComputerAgainstComputer,
                         ::testing::Values(WaitedPoint{PhaseResponsePoint::drawPhaseEnd},
                                           WaitedPoint{PhaseResponsePoint::mainPhaseStart},
                                           WaitedPoint{PhaseResponsePoint::mainPhaseEnd}),
                         [](const auto& info) { return std::string(kPhaseResponsePointTable.name(info.param.point)); });

// Both hands are empty and no unit is on the board, so no window opens and nobody has to pass. The
// loop must go straight on even though player 1 is human.
TEST_F(PhaseWindowWaiterTest, WithNothingToOfferTheLoopDoesNotWait) {
  aiPlayer1 = false;
  startWaiting(PhaseResponsePoint::mainPhaseStart);
  EXPECT_TRUE(finished);
  EXPECT_TRUE(autoPasses().empty());
  EXPECT_TRUE(capture.contains("[ResponseManager] No effects, skipping response window"));
}

TEST_F(PhaseWindowWaiterTest, AWindowOfMandatoryOffersOnlyClosesAfterOnePassEach) {
  aiPlayer1 = false;
  aiPlayer2 = false;
  // Its draw trigger is enough to open the window but leaves nothing to choose. Both humans are
  // therefore passed for, with the reason "no available effects" instead of the one given for
  // computer players.
  match.unit(Player::player1, {12, 7},
             unitCard("Herald").effect(CardEffect{.trigger = "when_you_draw", .effect = "draw"}));

  startWaiting(PhaseResponsePoint::drawPhaseEnd);

  EXPECT_TRUE(finished);
  EXPECT_EQ(autoPasses(), (std::vector<std::string>{"[TurnManager] Auto-passing for player1 (no available effects)",
                                                    "[TurnManager] Auto-passing for player2 (no available effects)"}));
}

TEST_F(PhaseWindowWaiterTest, AHumanHolderWithOffersKeepsTheWindowOpenUntilBothPass) {
  aiPlayer1 = false;
  match.hand(Player::player1, {phaseWindowWaiterQuickSpell("Flash Step")});

  startWaiting(PhaseResponsePoint::mainPhaseStart);
  // A minute of virtual time goes by without a pass, which shows that a human's decision has no
  // time limit within it.
  scheduler.advanceBy(60'000);

  EXPECT_FALSE(finished);
  ASSERT_TRUE(responses.hasActiveWindow());
  EXPECT_EQ(responses.activeWindow()->priorityPlayer, Player::player1);
  EXPECT_TRUE(autoPasses().empty());

  // The human passes by hand and so leaves no auto-pass line. Priority then moves to the computer,
  // whose pass closes the window and lets the wait return.
  EXPECT_EQ(responses.passPriority(Player::player1), std::nullopt);
  scheduler.runUntilIdle();

  EXPECT_TRUE(finished);
  EXPECT_FALSE(failedWait);
  EXPECT_FALSE(responses.hasActiveWindow());
  EXPECT_EQ(autoPasses(), (std::vector<std::string>{"[TurnManager] Auto-passing for player2 (AI player)"}));
}

TEST_F(PhaseWindowWaiterTest, AHumanActivationIsAnsweredAndResolvedBeforeTheLoopGoesOn) {
  aiPlayer1 = false;
  auto& side = match.player(Player::player1);
  // A deck of one known card makes the drawn card recognisable in the hand afterwards.
  side.deck = {unitCard("Drawn")};
  match.hand(Player::player1, {phaseWindowWaiterQuickSpell("Insight")});
  match.hand(Player::player2, {phaseWindowWaiterQuickSpell("Counter Step")});
  startWaiting(PhaseResponsePoint::mainPhaseEnd);
  ASSERT_FALSE(finished);

  // Copied out of the window, so the argument does not refer into a list that activating the offer
  // may change.
  const auto offer = responses.activeWindow()->triggeringPlayerEffects.front();
  EXPECT_EQ(responses.activateEffect(Player::player1, offer), std::nullopt);
  scheduler.runUntilIdle();

  // The computer passed, the human had nothing left and the chain resolved; the computer's unused
  // spell kept the window open for one more round of passes.
  EXPECT_TRUE(finished);
  EXPECT_FALSE(responses.hasActiveWindow());
  // The spell cast from the hand has left it for the scrap pile; the card it drew is in its place.
  ASSERT_EQ(side.hand.size(), 1u);
  EXPECT_EQ(side.hand.front()->name, "Drawn");
  ASSERT_EQ(side.scrapPile.size(), 1u);
  EXPECT_EQ(side.scrapPile.front()->name, "Insight");
  EXPECT_EQ(responses.chainManager.chainHistory().size(), 1u);
  // Each round starts with player 2: first as the side answering the spell, then again in the
  // round after the chain has resolved.
  EXPECT_EQ(autoPasses(), (std::vector<std::string>{"[TurnManager] Auto-passing for player2 (AI player)",
                                                    "[TurnManager] Auto-passing for player1 (no available effects)",
                                                    "[TurnManager] Auto-passing for player2 (AI player)",
                                                    "[TurnManager] Auto-passing for player1 (no available effects)"}));
}

TEST_F(PhaseWindowWaiterTest, ResetEndsAPendingWait) {
  aiPlayer1 = false;
  match.hand(Player::player1, {phaseWindowWaiterQuickSpell("Flash Step")});
  startWaiting(PhaseResponsePoint::mainPhaseStart);
  ASSERT_FALSE(finished);

  // Closes the window and lets the wait return without an error, so the turn loop sees an ordinary
  // end.
  waiter.reset();
  scheduler.runUntilIdle();

  EXPECT_TRUE(finished);
  EXPECT_FALSE(failedWait);
  EXPECT_FALSE(responses.hasActiveWindow());
}

TEST_F(PhaseWindowWaiterTest, DisposeFailsThePendingWaitAndPassesForNobodyAfterwards) {
  aiPlayer1 = false;
  match.hand(Player::player1, {phaseWindowWaiterQuickSpell("Flash Step")});
  startWaiting(PhaseResponsePoint::mainPhaseStart);
  ASSERT_FALSE(finished);

  // Unlike reset, this makes the wait throw and leaves the window open. The human's pass
  // afterwards still works on the manager and hands priority to the computer, which would normally
  // be passed for at once.
  waiter.dispose();
  scheduler.runUntilIdle();
  EXPECT_TRUE(finished);
  EXPECT_TRUE(failedWait);

  responses.passPriority(Player::player1);
  scheduler.runUntilIdle();
  EXPECT_TRUE(responses.hasActiveWindow());  // the computer's turn to pass, and nobody passes for it
  EXPECT_TRUE(autoPasses().empty());
}

TEST_F(PhaseWindowWaiterTest, APassScheduledBeforeTheWaiterWentAwayDoesNothing) {
  match.hand(Player::player1, {phaseWindowWaiterQuickSpell("Flash Step")});
  auto shortLived = std::make_unique<PhaseWindowWaiter>(scheduler, responses);
  shortLived->isPlayerAI = [](Player) { return true; };
  // Opened on the manager directly, so no wait is pending. The pass for player 1 is scheduled but
  // cannot run until the scheduler does.
  ASSERT_TRUE(responses.openPhaseResponseWindow(PhaseResponsePoint::mainPhaseStart));
  // Destroys the waiter between scheduling and running the pass. The scheduled step must notice
  // that its waiter is gone instead of using it, so the window stays open and no pass is logged.
  shortLived.reset();

  scheduler.runUntilIdle();

  EXPECT_TRUE(responses.hasActiveWindow());
  EXPECT_TRUE(autoPasses().empty());
}

}  // namespace
}  // namespace zv
