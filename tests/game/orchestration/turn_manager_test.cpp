/*
 * Drives TurnManager's coroutine loop on a virtual clock and checks the order of turns and phases,
 * the pauses, the waits for human input and the way the loop ends. The fixture's callbacks record
 * log lines with their times and phase changes, and the log callback also stops the loop once a
 * chosen line appears. A test sets up the match, starts the loop and drains the scheduler, which
 * returns when the loop has ended or waits for a human. It then answers that wait, drains again,
 * and reads the recorded lists and the match. Battle tests swap in callbacks of their own to see
 * which units act.
 */
#include "game/orchestration/turn_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/async/virtual_scheduler.h"
#include "core/log/log_capture.h"
#include "support/match_builder.h"

namespace zv {
namespace {

using test::castleCard;
using test::unitCard;

// Finishes without suspending, so callbacks that return it add no virtual time and the measured
// delays are the manager's own.
Task<void> done() { co_return; }

// A turn loop over a small match: both champions far apart, empty decks, both sides played by
// the computer unless a test says otherwise. Every loop line is kept with its time.
class TurnLoopTest : public ::testing::Test {
 protected:
  TurnLoopTest() {
    turns.setGameState(&match.state());
    turns.onLog = [this](const std::string& line) {
      // Line and time are stored together, so an index found in one list is valid in the other.
      lines.push_back(line);
      times.push_back(scheduler.now());
      // Two computer sides would otherwise go on into further cycles and keep the scheduler busy.
      // Clearing the flag from inside the log call lets the loop end at a known line.
      if (line == stopAfter) turns.isProcessingTurn = false;
    };
    turns.onPhaseChanged = [this](GamePhase phase) { phases.push_back(phase); };
    // Looks up the current player when asked, so the answer changes with the turn and with the
    // unit acting in battle.
    turns.isCurrentPlayerAI = [this] { return std::optional<bool>(!isHuman(match->currentPlayer)); };
    turns.isPlayerAI = [this](Player player) { return !isHuman(player); };
    turns.onAIMainPhase = [] { return done(); };
    turns.onAIBattleUnit = [](UnitRef) { return done(); };
    champion1 = match.champion(Player::player1, {13, 7});
    champion2 = match.champion(Player::player2, {1, 7});
  }
  // Runs before any member is destroyed, so the manager shuts down while the lists and the match
  // its callbacks use still exist.
  ~TurnLoopTest() override { turns.dispose(); }

  bool isHuman(Player player) const { return std::find(humans.begin(), humans.end(), player) != humans.end(); }
  // Returns when nothing is left to run, which means either a finished loop or one waiting for a
  // human. Tests with human sides must check which it is before going on.
  void start() {
    spawn(turns.processTurn(), "turn loop");
    scheduler.runUntilIdle();
  }
  int count(const std::string& line) const { return static_cast<int>(std::count(lines.begin(), lines.end(), line)); }
  // The result counts from the start of the list even when the search begins later, and is -1 if
  // the line is absent.
  int indexOf(const std::string& line, int from = 0) const {
    const auto it = std::find(lines.begin() + from, lines.end(), line);
    return it == lines.end() ? -1 : static_cast<int>(it - lines.begin());
  }
  // Gives the time of the first occurrence. For an absent line the -1 becomes a huge index and at
  // throws, so a missing line cannot pass as a time.
  std::int64_t timeOf(const std::string& line) const { return times.at(static_cast<std::size_t>(indexOf(line))); }
  // Names follow hand order, Card 0 up to Card n-1, which lets a test tell from the log which end
  // of the hand was discarded.
  std::vector<CardRef> cards(int n) {
    std::vector<CardRef> out;
    for (int i = 0; i < n; ++i) out.push_back(unitCard("Card " + std::to_string(i)));
    return out;
  }

  VirtualScheduler scheduler;
  // Must stay above the match, which receives this sink while it is being constructed.
  std::shared_ptr<log::CapturingSink> sink = std::make_shared<log::CapturingSink>();
  test::TestMatch match{test::TestMatchOptions{.phase = GamePhase::drawPhase, .logSink = sink}};
  ResponseManager responses;
  TurnManager turns{scheduler, responses};
  UnitRef champion1;
  UnitRef champion2;
  // Sides listed here are played by a human; an empty list leaves both to the computer.
  std::vector<Player> humans;
  std::vector<std::string> lines;
  std::vector<std::int64_t> times;
  std::vector<GamePhase> phases;
  std::string stopAfter = "=== Zephyn Cycle 1 Complete ===";
};

// --- Cycles -------------------------------------------------------------------------------------

TEST_F(TurnLoopTest, TheShiftIsAnnouncedEveryThreeTurnsAndTheMoonHalfStartsWithPlayerTwo) {
  // Ten cycles cover four shifts, at the start of cycles 1, 4, 7 and 10.
  stopAfter = "=== Zephyn Cycle 10 Complete ===";
  std::vector<bool> shifts;
  turns.onZephynShift = [&](bool sun) {
    shifts.push_back(sun);
    return done();
  };
  start();

  std::vector<std::string> shiftLines;
  for (const auto& line : lines)
    if (line.rfind("=== ZEPHYN SHIFT", 0) == 0) shiftLines.push_back(line);
  EXPECT_EQ(shiftLines, (std::vector<std::string>{
                            "=== ZEPHYN SHIFT: Sun Phase begins! ===", "=== ZEPHYN SHIFT: Moon Phase begins! ===",
                            "=== ZEPHYN SHIFT: Sun Phase begins! ===", "=== ZEPHYN SHIFT: Moon Phase begins! ==="}));
  EXPECT_EQ(shifts, (std::vector<bool>{true, false, true, false}));
  // The opening turn follows the shift line directly, with nothing logged in between.
  EXPECT_EQ(indexOf("=== SOLAR TURN: Player 1 (goes first in Sun Phase) ==="), indexOf(shiftLines[0]) + 1);

  const int moon = indexOf("=== ZEPHYN SHIFT: Moon Phase begins! ===");
  ASSERT_GT(moon, indexOf("=== Zephyn Cycle 3 Complete ==="));
  EXPECT_EQ(indexOf("=== LUNAR TURN: Player 2 (goes first in Moon Phase) ===", moon), moon + 1);
  // Searching from the moon shift skips the earlier turns of player 1, who now comes second and is
  // announced without the note about going first.
  const int solar = indexOf("=== SOLAR TURN: Player 1 ===", moon);
  EXPECT_GT(solar, moon + 1);
  EXPECT_LT(solar, indexOf("=== Zephyn Cycle 4 Complete ==="));
  // The number goes up once per cycle, not once per player turn: it is 2 after one cycle and 11
  // after ten.
  EXPECT_EQ(match->turnNumber, 11);
  EXPECT_FALSE(turns.isProcessingTurn);
  EXPECT_EQ(std::count(phases.begin(), phases.end(), GamePhase::gameOver), 0) << "a stopped loop gives no notice";
}

TEST_F(TurnLoopTest, ACycleRunsBothTurnsThenTheCombatPhasesInOrder) {
  start();
  using P = GamePhase;
  const std::vector<P> turn = {P::drawPhase, P::standbyPhase, P::mainPhase, P::endPhase};
  std::vector<P> expected = turn;
  expected.insert(expected.end(), turn.begin(), turn.end());
  // The combat phases come once per cycle, after both players' turns, so they are appended only
  // once.
  expected.insert(expected.end(), {P::preCombatPhase, P::battlePhase, P::postCombatPhase});
  EXPECT_EQ(phases, expected);
  EXPECT_EQ(count("Player 1 takes 1 damage (deck out)"), 1);
  EXPECT_EQ(champion1->hp, 20) << "the deck-out line deals no damage";
  EXPECT_EQ(match->turnNumber, 2);
  EXPECT_EQ(match->checkConsistency(), std::nullopt);
}

TEST_F(TurnLoopTest, ProcessTurnStartsOneLoopOnly) {
  // Both calls are made before the scheduler is drained, so the second meets a loop that has not
  // finished.
  spawn(turns.processTurn(), "first");
  spawn(turns.processTurn(), "second");
  scheduler.runUntilIdle();
  EXPECT_EQ(count("=== SOLAR TURN: Player 1 (goes first in Sun Phase) ==="), 1);
  EXPECT_EQ(count("=== Zephyn Cycle 1 Complete ==="), 1);
}

TEST_F(TurnLoopTest, AGameOverInTheFirstTurnSkipsTheRestOfTheCycle) {
  // The champion has 20 hp, so 25 damage ends the game at the start of the first turn, before the
  // line that normally stops the loop.
  champion1->debuffs.push_back(BuffDebuffInstance{
      .id = "poison", .type = BuffDebuffType::debuff, .name = "Poison", .dotDamage = 25, .dotManifest = "nature"});
  // The debuff was pushed straight into the list, so the recalculation has to be called by hand.
  champion1->recalculateBuffDebuffBonuses();
  start();
  EXPECT_EQ(count("Champion takes 25 nature damage"), 1);
  EXPECT_EQ(count("Champion was killed by damage over time!"), 1);
  EXPECT_EQ(match->phase, GamePhase::gameOver);
  EXPECT_EQ(count("=== Draw Phase ==="), 0) << "no phase runs over the game over";
  EXPECT_EQ(indexOf("=== LUNAR TURN: Player 2 ==="), -1);
  EXPECT_EQ(std::count(phases.begin(), phases.end(), GamePhase::gameOver), 2)
      << "once from the check, once when the loop ends";
  EXPECT_EQ(std::count(phases.begin(), phases.end(), GamePhase::battlePhase), 0);
}

TEST_F(TurnLoopTest, DamageOverTimeKillsOnceAndSparesAnImmuneUnit) {
  const UnitRef victim = match.unit(Player::player1, {10, 3}, unitCard("Victim").hp(5));
  const UnitRef immune = match.unit(Player::player1, {10, 9}, unitCard("Stone").hp(5));
  // Two effects of 3 on 5 hp: the first leaves 2 and the second kills. Both hits are logged, but
  // the death only once.
  for (const char* id : {"a", "b"}) {
    victim->debuffs.push_back(BuffDebuffInstance{.id = id, .type = BuffDebuffType::debuff, .name = id, .dotDamage = 3});
  }
  victim->recalculateBuffDebuffBonuses();
  immune->debuffs.push_back(BuffDebuffInstance{
      .id = "p", .type = BuffDebuffType::debuff, .name = "Poison", .dotDamage = 2, .dotManifest = "poison"});
  immune->buffs.push_back(BuffDebuffInstance{.id = "ward", .name = "Ward", .grantedAbilities = {"damage_immune"}});
  immune->recalculateBuffDebuffBonuses();
  ASSERT_TRUE(immune->isDamageImmune());
  start();
  EXPECT_EQ(count("Victim takes 3 DOT damage"), 2);
  EXPECT_EQ(count("Victim was killed by damage over time!"), 1);
  EXPECT_FALSE(match->unitById(victim->instanceId));
  // Immunity does not suppress the log line; only the hp check below shows that the damage had no
  // effect.
  EXPECT_EQ(count("Stone takes 2 poison damage"), 1);
  EXPECT_EQ(immune->hp, 5);
}

// --- Main phase and the hand limit -----------------------------------------------------------------

TEST_F(TurnLoopTest, AComputerSideDiscardsDownToSixAfterAPause) {
  match.hand(Player::player1, cards(9));
  std::int64_t mainPhaseDone = -1;
  turns.onAIMainPhase = [&] {
    // The callback also runs for the other side, so the player check and the -1 marker keep only
    // the first main phase of player 1.
    if (match->currentPlayer == Player::player1 && mainPhaseDone < 0) mainPhaseDone = scheduler.now();
    return done();
  };
  start();
  // Discards are taken from the end of the hand, highest number first, until six cards remain.
  const int first = indexOf("Player 1 discards Card 8");
  ASSERT_GE(first, 0);
  EXPECT_EQ(lines[static_cast<std::size_t>(first) + 1], "Player 1 discards Card 7");
  EXPECT_EQ(lines[static_cast<std::size_t>(first) + 2], "Player 1 discards Card 6");
  // Measured from the end of the main phase callback to the first discard, in virtual
  // milliseconds.
  EXPECT_EQ(timeOf("Player 1 discards Card 8") - mainPhaseDone, 600);
  EXPECT_EQ(match.player(Player::player1).hand.size(), 6u);
  // Nine cards less the limit of six leaves three, and the empty deck adds none to the hand.
  EXPECT_EQ(match.player(Player::player1).scrapPile.size(), 3u);
}

TEST_F(TurnLoopTest, AHumanWhoDoesNotDiscardGoesBackToTheMainPhase) {
  humans = {Player::player1};
  match.hand(Player::player1, cards(8));
  // Taken from the front: the first request is declined, the second accepted.
  std::vector<bool> answers = {false, true};
  turns.onDiscardToHandLimit = [&](PlayerState* side) -> Task<bool> {
    // Compares addresses, so the callback must receive the match's own player state and not a
    // copy.
    EXPECT_EQ(side, &match.player(Player::player1));
    const bool answer = answers.front();
    answers.erase(answers.begin());
    co_return answer;
  };
  start();
  ASSERT_TRUE(turns.hasActionCompleter());
  EXPECT_TRUE(turns.isWaitingForPlayerAction);
  // Only releases the wait. The loop moves on when the scheduler is drained on the next line.
  turns.endMainPhase();
  scheduler.runUntilIdle();
  EXPECT_EQ(count("Player 1 must discard to hand limit (8/6)"), 1);
  EXPECT_EQ(count("Player 1 returned to main phase"), 1);
  ASSERT_TRUE(turns.hasActionCompleter()) << "back in the main phase";
  EXPECT_EQ(match->phase, GamePhase::mainPhase);

  turns.endMainPhase();
  turns.endMainPhase();  // the second call only warns
  scheduler.runUntilIdle();
  EXPECT_TRUE(answers.empty());
  // The loop takes true at its word: the callback removes no card, yet the turn passes to player 2
  // without a third request.
  EXPECT_EQ(count("Player 1 must discard to hand limit (8/6)"), 2);
  EXPECT_EQ(count("Player 1 returned to main phase"), 1);
  EXPECT_GE(indexOf("=== LUNAR TURN: Player 2 ==="), 0);
  // The warning goes to the match's log sink and not through onLog, so it has to be looked for
  // here.
  EXPECT_TRUE(std::any_of(sink->lines.begin(), sink->lines.end(), [](const log::CapturedLine& line) {
    return line.text.rfind("[TurnManager] WARNING: endMainPhase called but not waiting for player action!", 0) == 0;
  }));
}

TEST_F(TurnLoopTest, WithoutADiscardCallbackAHumanKeepsEightCards) {
  humans = {Player::player1};
  match.hand(Player::player1, cards(8));
  start();
  turns.endMainPhase();
  scheduler.runUntilIdle();
  // With no callback to ask, the limit is announced once and the turn goes on, so the loop cannot
  // get stuck on this step.
  EXPECT_EQ(count("Player 1 must discard to hand limit (8/6)"), 1);
  EXPECT_EQ(match.player(Player::player1).hand.size(), 8u);
  EXPECT_GE(indexOf("=== LUNAR TURN: Player 2 ==="), 0);
}

// --- Standby ---------------------------------------------------------------------------------------

TEST_F(TurnLoopTest, EndStandbyPhaseEndsAHumanStandbyWait) {
  humans = {Player::player1};
  CardEffect optional;
  // An optional standby effect gives the human something to decide, and that is what keeps the
  // phase open.
  optional.trigger = "standby_may";
  optional.effect = "draw";
  match.unit(Player::player1, {10, 3}, unitCard("Seer").effect(optional));
  start();
  EXPECT_EQ(match->phase, GamePhase::standbyPhase);
  EXPECT_TRUE(turns.phaseEndCompleter.has_value());
  turns.endStandbyPhase();
  scheduler.runUntilIdle();
  // The same loop carries on and stops again at the next human wait, in the main phase.
  EXPECT_EQ(match->phase, GamePhase::mainPhase);
  EXPECT_TRUE(turns.hasActionCompleter());
}

// --- Reset and disposal ----------------------------------------------------------------------------

TEST_F(TurnLoopTest, AResetDuringAPauseLeavesTheOldLoopSilent) {
  spawn(turns.processTurn(), "turn loop");
  scheduler.advanceBy(100);  // inside the 400 ms pause before the computer's draw phase
  ASSERT_EQ(match->phase, GamePhase::drawPhase);
  // A copy, since the old loop would append to the same list if it woke up.
  const auto before = lines;
  const auto fingerprint = match->fingerprint();
  turns.reset();
  // Lets the interrupted pause run out. A loop that ignored the reset would log or change the
  // match here.
  scheduler.runUntilIdle();
  EXPECT_EQ(lines, before);
  EXPECT_EQ(match->fingerprint(), fingerprint);
  EXPECT_FALSE(turns.isProcessingTurn);
}

TEST_F(TurnLoopTest, AResetDuringAHumanMainPhaseInterruptsTheLoop) {
  humans = {Player::player1};
  start();
  ASSERT_TRUE(turns.hasActionCompleter());
  turns.reset();
  scheduler.runUntilIdle();
  EXPECT_FALSE(turns.isProcessingTurn);
  EXPECT_FALSE(turns.hasActionCompleter());
  EXPECT_TRUE(std::any_of(sink->lines.begin(), sink->lines.end(), [](const log::CapturedLine& line) {
    return line.text == "[TurnManager] Turn processing interrupted: Game reset";
  }));
  // An interrupted loop must not be mistaken for a finished game, so no phase notice is expected.
  EXPECT_EQ(std::count(phases.begin(), phases.end(), GamePhase::gameOver), 0);

  // The manager runs the next loop as if new.
  humans.clear();
  // Drops the first run's output so that the counts below belong to the new loop alone. They show
  // the cycle count starting from 1 again.
  lines.clear();
  start();
  EXPECT_EQ(count("=== ZEPHYN SHIFT: Sun Phase begins! ==="), 1);
  EXPECT_EQ(count("=== Zephyn Cycle 1 Complete ==="), 1);
}

// --- Post-combat ------------------------------------------------------------------------------------

TEST_F(TurnLoopTest, ALastBattleDestroyBuffCrumblesItsUnitInPostCombat) {
  const UnitRef golem = match.unit(Player::player1, {10, 3}, unitCard("Golem").hp(4));
  // With one battle left, the buff outlasts the turns and runs out after the first battle phase,
  // which triggers its expiry effect.
  golem->addBuff(BuffDebuffInstance{.id = "anim",
                                    .name = "Animated",
                                    .durationMode = DurationMode::battleBased,
                                    .remainingDuration = 1,
                                    .onExpireEffect = "destroy_unit"});
  start();
  EXPECT_EQ(count("Golem: Effect expired"), 1);
  EXPECT_EQ(count("Golem crumbles away!"), 1);
  // The match's message list words the event differently from the loop's log line, so both are
  // checked.
  EXPECT_NE(std::find(match->messages.begin(), match->messages.end(), "Golem self-destructed!"), match->messages.end());
  EXPECT_FALSE(match->unitById(golem->instanceId));
}

// --- The shared battle phase ------------------------------------------------------------------------

TEST_F(TurnLoopTest, TheBattleOrderGoesBySpeedThenAttackThenName) {
  // Speed 0 puts the champions behind every other unit, whatever their attack.
  champion1->speed = 0;
  champion2->speed = 0;
  match.unit(Player::player1, {10, 3}, unitCard("B").speed(5).atk(3));
  match.unit(Player::player2, {4, 3}, unitCard("A").speed(5).atk(4));
  match.unit(Player::player1, {10, 5}, unitCard("D").speed(2).atk(1));
  match.unit(Player::player2, {4, 5}, unitCard("C").speed(2).atk(1));
  // Would be first with speed 9, so its absence from the order shows that the skip flag counts
  // before any sorting.
  match.unit(Player::player1, {10, 9},
             unitCard("Sleeper").speed(9).stats([](CardStats& s) { s.skipBattlePhaseTurn = true; }));
  match.castle(Player::player1, {14, 7}, castleCard("Keep"));
  match.neutral({7, 7}, unitCard("Wolf").speed(3).atk(2));
  const auto order = turns._buildSharedBattleOrder();
  // A precedes B at speed 5 because attack 4 beats 3. C and D tie on speed 2 and attack 1, so the
  // name decides. The champions share a name, and player 1's comes first. The wolf shows as P2
  // although it is neutral, and the castle is left out.
  EXPECT_EQ(TurnManager::battleOrderText(order),
            "A(P2,5), B(P1,5), Wolf(P2,3), C(P2,2), D(P1,2), Champion(P1,0), Champion(P2,0)");
}

TEST_F(TurnLoopTest, ANeutralUnitFightsOnItsOwnAndTheCurrentPlayerStays) {
  champion1->speed = 0;
  champion2->speed = 0;
  const UnitRef wolf = match.neutral({7, 7}, unitCard("Wolf").speed(3));
  std::vector<std::string> berserk;
  std::optional<Player> currentDuringWolf;
  turns.onBerserkAction = [&](UnitRef unit) {
    berserk.push_back(unit->card->name);
    // Taken while the wolf acts, because the current player may have changed again by the time the
    // loop ends.
    currentDuringWolf = match->currentPlayer;
    return done();
  };
  start();
  EXPECT_EQ(count("--- Wolf [Neutral] (Speed: 3) ---"), 1);
  EXPECT_EQ(count("Wolf is NEUTRAL FERAL!"), 1);
  EXPECT_EQ(berserk, std::vector<std::string>{"Wolf"});
  EXPECT_EQ(currentDuringWolf, Player::player2) << "the second player's turn was the last";
  EXPECT_EQ(count("Battle Phase complete"), 1);
}

TEST_F(TurnLoopTest, AnAutoNovaUnitEruptsInsteadOfTakingATurn) {
  const UnitRef nova = match.unit(Player::player1, {10, 3}, unitCard("Nova").speed(4));
  nova->addStatusEffect("auto_nova");
  std::vector<std::string> turnStarts;
  int eruptions = 0;
  // Two callbacks share one list; the start prefix in the second tells their entries apart.
  turns.onBattlePhaseUnitTurn = [&](const UnitRef& unit) { turnStarts.push_back(unit->card->name); };
  turns.onBattleTurnStart = [&](UnitRef unit) {
    turnStarts.push_back("start " + unit->card->name);
    return done();
  };
  turns.onAutoNovaAction = [&](UnitRef) {
    ++eruptions;
    return done();
  };
  start();
  EXPECT_EQ(eruptions, 1);
  EXPECT_EQ(count("Nova erupts with flame!"), 1);
  EXPECT_EQ(std::count(turnStarts.begin(), turnStarts.end(), "Nova"), 0);
  EXPECT_EQ(std::count(turnStarts.begin(), turnStarts.end(), "start Nova"), 0);
  // The champions' two entries prove that the callback is active, so the zero counts for the nova
  // unit mean something.
  EXPECT_EQ(std::count(turnStarts.begin(), turnStarts.end(), "Champion"), 2);
}

TEST_F(TurnLoopTest, AnEmptyOrderEndsTheBattlePhaseWithoutItsClosingSteps) {
  match->removeUnit(champion1);
  match->removeUnit(champion2);
  // The player state holds its own reference to the champion, so it is cleared along with the
  // board.
  match.player(Player::player1).championUnit = nullptr;
  match.player(Player::player2).championUnit = nullptr;
  int closings = 0;
  turns.onBattlePhaseEnd = [&] {
    ++closings;
    return done();
  };
  start();
  EXPECT_EQ(count("No units to act"), 1);
  // An order that is empty from the start leaves early, without the completion line or the closing
  // callback.
  EXPECT_EQ(count("Battle Phase complete"), 0);
  EXPECT_EQ(closings, 0);
}

TEST_F(TurnLoopTest, AHumanUnitWaitsUntilItActsOrWaits) {
  // With both sides human, the loop stops at each main phase and again at each champion's battle
  // turn.
  humans = {Player::player1, Player::player2};
  champion1->speed = 2;
  champion2->speed = 1;
  start();
  // Both main phases are the humans' to end.
  turns.endMainPhase();
  // Carries the loop from player 1's main phase to the wait in player 2's, where the next call
  // takes effect.
  scheduler.runUntilIdle();
  turns.endMainPhase();
  scheduler.runUntilIdle();
  ASSERT_TRUE(turns.isWaitingForBattleAction);
  // Speed 2 acts before speed 1, and the current player follows the owner of the acting unit.
  EXPECT_EQ(turns.currentBattleUnit, champion1);
  EXPECT_EQ(match->currentPlayer, Player::player1);
  turns.skipBattleAction();
  scheduler.runUntilIdle();
  EXPECT_EQ(count("Champion waits"), 1);
  ASSERT_TRUE(turns.isWaitingForBattleAction);
  EXPECT_EQ(turns.currentBattleUnit, champion2);
  EXPECT_EQ(match->currentPlayer, Player::player2);
  turns.completeBattleAction();
  scheduler.runUntilIdle();
  EXPECT_FALSE(turns.isWaitingForBattleAction);
  EXPECT_EQ(count("Battle Phase complete"), 1);
  // The order and the current unit are cleared at the end, so no stale unit remains for later code
  // to read.
  EXPECT_EQ(turns.battleOrder.size(), 0u);
  EXPECT_EQ(turns.currentBattleUnit, nullptr);
}

TEST_F(TurnLoopTest, AChampionFallingMidOrderStopsTheOrderButClosesThePhase) {
  champion1->speed = 5;
  champion1->atk = 50;
  const UnitRef late = match.unit(Player::player2, {4, 3}, unitCard("Late").speed(1));
  std::vector<std::string> acted;
  turns.onAIBattleUnit = [&](UnitRef unit) {
    acted.push_back(unit->card->name + (unit->owner == Player::player1 ? "1" : "2"));
    // Only sets the hp; nothing announces the death. The loop has to notice it by its own check
    // after the unit has acted.
    if (unit == champion1) champion2->hp = 0;
    return done();
  };
  int closings = 0;
  turns.onBattlePhaseEnd = [&] {
    ++closings;
    return done();
  };
  start();
  EXPECT_EQ(acted, std::vector<std::string>{"Champion1"});
  // Unlike an empty order, one cut short by a fallen champion still runs the closing step before
  // the game ends.
  EXPECT_EQ(closings, 1);
  EXPECT_EQ(count("Battle Phase complete"), 1);
  EXPECT_EQ(match->phase, GamePhase::gameOver);
  EXPECT_EQ(std::count(phases.begin(), phases.end(), GamePhase::postCombatPhase), 0);
}

TEST_F(TurnLoopTest, TheScenarioPhasePlaysANeutralUnitAsTheSharedPhaseDoes) {
  champion1->speed = 0;
  champion2->speed = 0;
  match.neutral({7, 7}, unitCard("Wolf").speed(3));
  int feral = 0;
  turns.onBerserkAction = [&](UnitRef) {
    ++feral;
    return done();
  };
  match->currentPlayer = Player::player1;
  // The scenario path builds the order in a separate call, which must come before
  // processBattlePhaseOnly.
  turns.initializeBattlePhase();
  EXPECT_EQ(count("Battle Phase initialized with 3 units"), 1);
  // The wolf leads with speed 3 and is listed under P2, the same form as in the shared phase.
  EXPECT_EQ(count("Battle order: Wolf(P2,3), Champion(P1,0), Champion(P2,0)"), 1);
  spawn(turns.processBattlePhaseOnly(), "scenario battle");
  scheduler.runUntilIdle();
  EXPECT_EQ(count("=== BATTLE PHASE (Scenario Mode) ==="), 1);
  EXPECT_EQ(count("--- Wolf [Neutral] (Speed: 3) ---"), 1);
  EXPECT_EQ(count("Wolf is NEUTRAL FERAL!"), 1);
  EXPECT_EQ(feral, 1);
  EXPECT_EQ(count("Battle Phase complete"), 1);
  EXPECT_FALSE(turns.isProcessingTurn);
  EXPECT_EQ(match->phase, GamePhase::drawPhase) << "the scenario set the phase itself";
}

}  // namespace
}  // namespace zv
