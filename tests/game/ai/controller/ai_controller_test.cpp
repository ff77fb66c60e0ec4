/*
 * Drives an AI controller through turns on a virtual clock and judges it by its log lines, waits,
 * reports to onActionTaken and the state it leaves behind. A test prepares hand, units, flow and
 * vision first, then builds the controller on the match's manager and hands its task to match.run,
 * whose result is compared with the expected milliseconds. Steps with no visible result are
 * checked through the order or absence of their log lines. Callbacks that throw, start a second
 * turn or record messages show how a turn holds up when it is disturbed midway.
 */
#include "game/ai/controller/ai_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "core/log/log_capture.h"
#include "game/ai/ai_board_view.h"
#include "support/ai_controller_match.h"
#include "support/param_names.h"

namespace zv {
namespace {

using test::unitCard;

// The default of 600 ms differs from the 500 ms that a default personality brings, so a test can
// tell from the delay which of the two settings is in force.
AIConfig modeConfig(AIMode mode, int delayMs = 600) {
  AIConfig config = AIConfig::controllerDefaults();
  config.mode = mode;
  config.delayMs = delayMs;
  return config;
}

// Only the id, the name and the aggression leave the defaults. The delay therefore stays at the
// default personality's 500 ms, and 0.7 is the figure the turn summary has to print.
AIPersonalityRef namedPersonality(std::string id, std::string name) {
  AIPersonality personality = AIPersonality::defaultPersonality();
  personality.id = std::move(id);
  personality.character.name = std::move(name);
  personality.strategy.aggressionLevel = 0.7;
  return std::make_shared<const AIPersonality>(std::move(personality));
}

// The capture is declared after the match, so it starts once the match is built and ends before
// the match goes. It gathers lines for the whole test, the controller's construction included, so
// a check that a text is absent covers all of that time.
class AIControllerTest : public ::testing::Test {
 protected:
  std::vector<std::string> lines() const { return capture.texts(); }
  bool logged(std::string_view text) const { return capture.contains(text); }
  // The place of the first line that holds the text; past the end when none does.
  std::size_t indexOf(std::string_view text) const {
    // A text that was not found yields the line count, which is less than no other result. An
    // order check with EXPECT_LT therefore fails when its earlier text is missing.
    const std::vector<std::string> all = lines();
    for (std::size_t i = 0; i < all.size(); ++i)
      if (all[i].find(text) != std::string::npos) return i;
    return all.size();
  }

  test::AIControllerMatch match;
  log::ScopedCapture capture;
};

// --- Settings and personality ---------------------------------------------------------------------

TEST_F(AIControllerTest, APersonalityReplacesTheGivenSettingsAndIsNamedInTheLog) {
  AIController plain(Player::player2, match.manager(), modeConfig(AIMode::random, 600));
  EXPECT_EQ(plain.config().delayMs, 600);
  EXPECT_EQ(plain.config().mode, AIMode::random);
  EXPECT_TRUE(logged("[AIController] Created AIController for Player.player2 with mode: AIMode.random"));

  // The settings passed here ask for 600 ms, so the 500 read back below can only come from the
  // personality. The controller above, built without one, keeps its 600.
  AIController played(Player::player1, match.manager(), modeConfig(AIMode::basic, 600),
                      namedPersonality("the_fool", "Fool"));
  EXPECT_EQ(played.config(), played.personality().toAIConfig());
  EXPECT_EQ(played.config().delayMs, 500);
  EXPECT_TRUE(logged("[AIController]   Personality: Fool (the_fool)"));
}

TEST_F(AIControllerTest, SettingNoPersonalityKeepsTheSettingsAndFallsBackToTheDefault) {
  AIController controller(Player::player1, match.manager(), modeConfig(AIMode::skip, 900));
  EXPECT_EQ(controller.personality().id, AIPersonality::defaultPersonality().id);

  controller.setPersonality(namedPersonality("the_tower", "Tower"));
  EXPECT_EQ(controller.config().delayMs, 500);
  EXPECT_EQ(controller.personality().id, "the_tower");
  EXPECT_TRUE(logged("[AIController] Personality set to: Tower (the_tower)"));

  // Null takes away the personality but does not bring back the settings from before it: the delay
  // stays at 500 and does not return to the 900 given at construction. Only the personality itself
  // falls back to the default one.
  controller.setPersonality(nullptr);
  EXPECT_EQ(controller.config().delayMs, 500);
  EXPECT_EQ(controller.personality().id, "default");
}

TEST_F(AIControllerTest, AControllerWithoutSettingsPlaysScoredAtHalfASecond) {
  AIController controller(Player::player1, match.manager());
  EXPECT_EQ(controller.config(), AIConfig::controllerDefaults());
  EXPECT_EQ(controller.config().mode, AIMode::basic);
  EXPECT_EQ(controller.config().delayMs, 500);
  EXPECT_TRUE(controller.config().holdReactiveSpells);
  EXPECT_EQ(controller.config().maxUnitsPerTurn, 2);
}

// The controller is made by the manager here, through the maker passed in its options, so the
// settings come from setAIConfig and equal matchDefaults, not the controllerDefaults that a
// directly built controller takes.
TEST(AIControllerDebugOpponent, ADebugMatchBuildsItsOpponentWithTheOwnersSettings) {
  VirtualScheduler scheduler;
  GameManager manager(scheduler,
                      GameManagerOptions{.logSink = nullptr, .debugOpponent = AIController::debugOpponent()});
  manager.setAIConfig();
  const auto side = [](const std::string& name) {
    return MatchSide{.champion = unitCard(name + " Champion").hero(), .deck = {}, .name = name};
  };
  manager.initializeGame(side("Alice"), side("Bob"), MatchSetupOptions{.aiPlayer = Player::player1, .debugMode = true});
  ASSERT_NE(manager.aiController, nullptr);
  EXPECT_EQ(manager.aiController->aiPlayer, Player::player1);
  EXPECT_EQ(manager.aiController->config(), AIConfig::matchDefaults());

  // The same manager starts a second match without the debug options. The opponent of the first
  // match must not be carried over into it.
  manager.initializeGame(side("Alice"), side("Bob"));
  EXPECT_EQ(manager.aiController, nullptr);
}

// --- The turn's frame ------------------------------------------------------------------------------

struct CycleCase {
  // A cycle is six turns long and both numbers count from 1, so the cycle is (turn - 1) / 6 + 1 in
  // whole numbers: turn 6 gives 5 / 6 + 1 = 1, turn 7 gives 6 / 6 + 1 = 2 and turn 13 gives 3.
  int turn;
  int cycle;
  friend void PrintTo(const CycleCase& c, std::ostream* out) { *out << "turn " << c.turn; }
};

class AIControllerCycleTest : public AIControllerTest, public ::testing::WithParamInterface<CycleCase> {};

TEST_P(AIControllerCycleTest, TheTurnStartNamesTheCycleOfSixTurns) {
  match.state().turnNumber = GetParam().turn;
  AIController controller(Player::player1, match.manager(), modeConfig(AIMode::skip));
  match.run(controller.processTurn());
  EXPECT_TRUE(logged(fmt::format("[AIController] TURN START - Cycle {}, Turn {}", GetParam().cycle, GetParam().turn)));
}

// The values sit on both sides of each change of cycle, 6 and 7, then 12 and 13, where counting
// from 0 instead of 1 would show.
INSTANTIATE_TEST_SUITE_P(Turns, AIControllerCycleTest,
                         ::testing::Values(CycleCase{1, 1}, CycleCase{6, 1}, CycleCase{7, 2}, CycleCase{12, 2},
                                           CycleCase{13, 3}),
                         zv::test::printedName);

// Skip mode still computes the threat heatmap before it waits. The raider stands at (9, 7) in full
// view, so the cell next to it, (10, 7), must carry some threat even though the controller then
// plays no card.
TEST_F(AIControllerTest, SkipModeReadsTheBoardWaitsAndDoesNothing) {
  match.hand(Player::player1, {unitCard("Knight").cost(2)});
  match.unit(Player::player2, {9, 7}, unitCard("Raider").atk(5));
  match.seesEverything(Player::player1);
  AIController controller(Player::player1, match.manager(), modeConfig(AIMode::skip, 600));

  // The whole turn lasts exactly one configured delay, with no closing half wait added.
  EXPECT_EQ(match.run(controller.processTurn()), 600);

  ASSERT_TRUE(controller.threatHeatmap().has_value());
  EXPECT_GT(controller.threatHeatmap()->getThreat({10, 7}), 0.0);
  EXPECT_EQ(match.player(Player::player1).hand.size(), 1u);
  EXPECT_TRUE(logged("[AIController] Player: player1, Mode: skip"));
  EXPECT_LT(indexOf("Skip mode - doing nothing"), indexOf("Skip mode complete"));
  EXPECT_LT(indexOf("Skip mode complete"), indexOf("Processing flag reset to false"));
  EXPECT_FALSE(logged("Main Phase Actions"));
  EXPECT_FALSE(controller.isProcessing());
}

TEST_F(AIControllerTest, PassiveModeUpdatesNoGoalsAndShowsNoHand) {
  match.hand(Player::player1, {unitCard("Knight").cost(2)});
  AIController controller(Player::player1, match.manager(), modeConfig(AIMode::passive, 600));

  // The passive wait, then the closing half wait.
  EXPECT_EQ(match.run(controller.processTurn()), 900);

  // Passive mode is told from an active one by what the log lacks: neither the hand listing nor
  // the summon banner appears, yet the turn still reaches its normal closing line.
  EXPECT_TRUE(logged("[AIController] Passive mode - doing nothing"));
  EXPECT_FALSE(logged("Hand contents:"));
  EXPECT_FALSE(logged("Summon Phase"));
  EXPECT_TRUE(logged("TURN COMPLETE"));
  EXPECT_EQ(match.player(Player::player1).hand.size(), 1u);
}

// The hand is left empty, so the phases have nothing to summon and the log shows the bare frame of
// a turn. The line about no unit cards proves that the summon phase ran and did not merely print
// its banner.
TEST_F(AIControllerTest, TheStepsRunInTheirOrderUnderTheirBanners) {
  AIController controller(Player::player1, match.manager(), modeConfig(AIMode::basic, 600));
  match.run(controller.processTurn());

  const std::vector<std::string> banners = {"--- Main Phase Actions Start ---",
                                            "Hand contents:",
                                            "--- Summon Phase Start ---",
                                            "No unit cards to summon",
                                            "--- Spell Phase Start ---",
                                            "--- Item Phase Start ---",
                                            "--- Trap Phase Start ---",
                                            "--- Socket Phase Start ---",
                                            "--- Activated Ability Phase Start ---",
                                            "--- Main Phase Actions Complete ---",
                                            "TURN COMPLETE",
                                            "Processing flag reset to false"};
  // Each banner is compared with the one before it, which fixes the whole sequence. The order
  // matters beyond the log, since phases that run earlier get first call on the hand and the flow.
  for (std::size_t i = 1; i < banners.size(); ++i)
    EXPECT_LT(indexOf(banners[i - 1]), indexOf(banners[i])) << banners[i];
}

TEST_F(AIControllerTest, APersonalityIsSummedUpAtTheTurnStartWithItsTiming) {
  match.state().turnNumber = 5;
  // Skip mode is asked for, but the personality replaces the settings and its mode with them. That
  // is why the turn ends with a closing half wait, 500 / 2 = 250, and not with a skip wait of 600.
  AIController controller(Player::player1, match.manager(), modeConfig(AIMode::skip),
                          namedPersonality("the_star", "Star"));
  // A personality plays the scored opponent at its own 500 ms pace: the closing half wait.
  EXPECT_EQ(match.run(controller.processTurn()), 250);
  EXPECT_TRUE(logged("[AIController] Personality: Star"));
  EXPECT_TRUE(logged("[AIController]   Aggression: 0.7"));
  EXPECT_TRUE(logged("[AIController]   Champion Priority: 1.0"));
  EXPECT_TRUE(logged("[AIController]   Timing: mid game"));
}

TEST_F(AIControllerTest, WithoutAPersonalityTheFallbackIsNotSummedUp) {
  AIController controller(Player::player1, match.manager(), modeConfig(AIMode::skip));
  match.run(controller.processTurn());
  // The search text has no name after it, so it would match the line written at construction as
  // well as the summary at the turn start.
  EXPECT_FALSE(logged("Personality:"));
}

// A second processTurn is started from inside the report of the first summon, while the outer turn
// still holds the processing flag. The inner call must return before it touches any state of the
// turn. The flow of 2 pays for both units, so the outer turn has a second summon left after the
// disturbance.
TEST_F(AIControllerTest, ATurnCalledDuringAnotherSkipsAndLeavesCounterAndHeatmapAlone) {
  match.hand(Player::player1, {unitCard("Knight").cost(1), unitCard("Squire").cost(1)});
  match.player(Player::player1).flow = 2;
  AIController controller(Player::player1, match.manager(), modeConfig(AIMode::basic, 600));
  int reports = 0;
  controller.onActionTaken = [&](const GameActionMessage&) {
    // Only the first report adds the raider and starts the nested turn; the report of the second
    // summon passes through.
    if (reports++ > 0) return;
    // A raider appears only now: a heatmap computed again would see it.
    match.unit(Player::player2, {9, 9}, unitCard("Raider").atk(9));
    match.seesEverything(Player::player1);
    spawn(controller.processTurn(), "nested turn");
  };

  match.run(controller.processTurn());

  EXPECT_EQ(capture.count("processTurn called but already processing - skipping"), 1u);
  EXPECT_EQ(capture.count("TURN START"), 1u);
  // Both summons are still counted, so the nested call did not set the counter back to zero.
  EXPECT_EQ(controller.unitsSummonedThisTurn(), 2);
  EXPECT_EQ(controller.threatHeatmap()->getThreat({10, 9}), 0.0);
  match.seesEverything(Player::player1);
  // This is the control for the zero above. A map computed now from the same state and personality
  // does see the raider, so the controller's zero means that it kept the map from the start of its
  // turn.
  const ThreatHeatmap fresh =
      ThreatHeatmap::compute(15, controller.personality(), AIBoardView(match.state(), Player::player1));
  EXPECT_GT(fresh.getThreat({10, 9}), 0.0);
  EXPECT_FALSE(controller.isProcessing());
}

TEST_F(AIControllerTest, TheCounterStartsAgainEveryTurn) {
  match.hand(Player::player1, {unitCard("Knight").cost(1)});
  AIController controller(Player::player1, match.manager(), modeConfig(AIMode::basic, 600));
  match.run(controller.processTurn());
  EXPECT_EQ(controller.unitsSummonedThisTurn(), 1);
  // The hand is empty by now, so the second turn summons nothing. The count of 0 shows that the
  // counter belongs to one turn and is not a running total.
  match.run(controller.processTurn());
  EXPECT_EQ(controller.unitsSummonedThisTurn(), 0);
}

TEST_F(AIControllerTest, AFailingCardIsLoggedAndTheNextCardAndStepsStillRun) {
  match.hand(Player::player1, {unitCard("Knight").cost(1), unitCard("Squire").cost(1)});
  match.player(Player::player1).flow = 2;
  AIController controller(Player::player1, match.manager(), modeConfig(AIMode::basic, 600));
  std::vector<std::string> reported;
  // The exception is thrown from the report, inside the handling of the first card. The controller
  // catches it card by card, so the second card is still summoned and reported, and the later
  // phases run. Reading cardId without a check relies on summon messages carrying one.
  controller.onActionTaken = [&](const GameActionMessage& message) {
    reported.push_back(*message.cardId);
    if (reported.size() == 1) throw std::runtime_error("peer gone");
  };

  match.run(controller.processTurn());

  EXPECT_EQ(reported.size(), 2u);
  EXPECT_EQ(capture.count("[AIController] ERROR: Exception during summon of "), 1u);
  EXPECT_TRUE(logged("[AIController] Exception: peer gone"));
  EXPECT_TRUE(logged("--- Activated Ability Phase Start ---"));
  EXPECT_FALSE(controller.isProcessing());
}

// A failure outside the card loop is caught one level higher, around the whole main phase. The
// remaining phases are dropped, so the Squire stays in hand, but the turn still closes and frees
// the processing flag; otherwise the next turn would be skipped as already running.
TEST_F(AIControllerTest, AFailureInTheWallStepEndsTheMainPhaseButNotTheTurn) {
  test::AIControllerMatch walled({.walls = true});
  walled.wall(Player::player1, {11, 7});
  walled.unit(Player::player1, {13, 7}, unitCard("Knight"));
  walled.hand(Player::player1, {unitCard("Squire").cost(1)});
  AIController controller(Player::player1, walled.manager(), modeConfig(AIMode::basic, 600));
  // The callback throws at the first report of any kind. With the wall and the Knight in place
  // that report comes from the wall step, before the summon phase has begun.
  controller.onActionTaken = [](const GameActionMessage&) { throw std::runtime_error("peer gone"); };

  walled.run(controller.processTurn());

  EXPECT_TRUE(logged("[AIController] ERROR: Exception during main phase actions"));
  EXPECT_FALSE(logged("--- Summon Phase Start ---"));
  EXPECT_EQ(walled.player(Player::player1).hand.size(), 1u);
  EXPECT_TRUE(logged("TURN COMPLETE"));
  EXPECT_FALSE(controller.isProcessing());
}

// --- Battle turns ------------------------------------------------------------------------------------

struct BattleCase {
  // With a delay of 600, a skipped unit waits half of it, 300, and a passive unit the whole.
  // Neither moves, which the position check confirms.
  AIMode mode;
  std::int64_t waitMs;
  const char* line;
  friend void PrintTo(const BattleCase& c, std::ostream* out) { *out << kAIModeTable.name(c.mode); }
};

class AIControllerBattleTest : public AIControllerTest, public ::testing::WithParamInterface<BattleCase> {};

TEST_P(AIControllerBattleTest, SkipAndPassiveUnitsPassAfterTheirWait) {
  const UnitRef knight = match.unit(Player::player1, {12, 7}, unitCard("Knight"));
  AIController controller(Player::player1, match.manager(), modeConfig(GetParam().mode, 600));
  EXPECT_EQ(match.run(controller.processBattleUnit(knight)), GetParam().waitMs);
  EXPECT_TRUE(logged("[AIController] BATTLE PHASE - Knight's turn"));
  EXPECT_TRUE(logged(GetParam().line));
  EXPECT_EQ(knight->position, (Position{12, 7}));
}

INSTANTIATE_TEST_SUITE_P(Modes, AIControllerBattleTest,
                         ::testing::Values(BattleCase{AIMode::skip, 300, "Skip mode - passing"},
                                           BattleCase{AIMode::passive, 600, "Passive mode - waiting"}),
                         zv::test::printedName);

// --- Pacing ----------------------------------------------------------------------------------------

struct DelayCase {
  // The wait is ms times speed, rounded to whole milliseconds: 250 × 0.0625 = 15.625 becomes 16,
  // where cutting off the fraction would give 15. Zero and negative times wait not at all.
  double speed;
  std::int64_t ms;
  std::int64_t waited;
  friend void PrintTo(const DelayCase& c, std::ostream* out) {
    *out << "speed " << c.speed << " wait " << c.ms << " ms";
  }
};

class AIControllerDelayTest : public ::testing::TestWithParam<DelayCase> {};

// The match's speed multiplier scales the opponent's pauses like every other wait: below 1 is faster.
TEST_P(AIControllerDelayTest, APauseLastsItsTimeTimesTheMatchSpeed) {
  test::AIControllerMatch match({.speed = GetParam().speed});
  AIController controller(Player::player1, match.manager());
  EXPECT_EQ(match.run(controller._delay(GetParam().ms)), GetParam().waited);
}

INSTANTIATE_TEST_SUITE_P(Speeds, AIControllerDelayTest,
                         ::testing::Values(DelayCase{1.0, 0, 0}, DelayCase{1.0, -5, 0}, DelayCase{1.0, 500, 500},
                                           DelayCase{0.0625, 250, 16}, DelayCase{0.5, 500, 250},
                                           DelayCase{2.0, 500, 1000}),
                         zv::test::printedName);

TEST_F(AIControllerTest, DisposingEndsAPendingPauseAndTheTurnActsNoMore) {
  match.hand(Player::player1, {unitCard("Knight").cost(1)});
  AIController controller(Player::player1, match.manager(), modeConfig(AIMode::basic, 600));
  bool done = false;
  std::vector<GameActionMessage> reported;
  controller.onActionTaken = [&](const GameActionMessage& message) { reported.push_back(message); };
  // The named closure has to outlive the task. A coroutine lambda reads its captures through the
  // closure object, so spawning a temporary lambda would leave the task with dangling references
  // once it resumed.
  const auto turn = [&]() -> Task<void> {
    co_await controller.processTurn();
    done = true;
  };
  spawn(turn(), "turn");
  match.scheduler().advanceBy(100);  // inside the pause before the summon
  ASSERT_FALSE(done);

  // Disposal must wake the paused turn instead of leaving it to run out its wait. The clock still
  // reads 100 once the scheduler is idle, so no later timer was needed to finish. The woken turn
  // then leaves without summoning, and the flag is released.
  controller.dispose();
  match.scheduler().runUntilIdle();

  EXPECT_TRUE(done);
  EXPECT_EQ(match.scheduler().now(), 100);
  EXPECT_TRUE(reported.empty());
  EXPECT_EQ(match.player(Player::player1).hand.size(), 1u);
  EXPECT_FALSE(controller.isProcessing());

  // A disposed controller plays no further turn.
  EXPECT_EQ(match.run(controller.processTurn()), 0);
  // The single start line belongs to the interrupted turn; the call after disposal returned before
  // writing one.
  EXPECT_EQ(capture.count("TURN START"), 1u);
}

}  // namespace
}  // namespace zv
