/*
 * Tests how the planning side gives its units stealth goals and keeps them up to date from one
 * main phase to the next. The fixture holds one goal manager across a whole test, and each
 * update() call stands for one main phase: it builds a new board view from the match, so a test
 * changes units, sight or personality between calls and then reads the goal back by instance id.
 * Existing goals are pruned or aged before new ones are made, so the number of update() calls
 * matters as much as the board. Distances count a diagonal step as one cell.
 */
#include "game/ai/ai_goal_manager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/json/json.h"
#include "core/log/log_capture.h"
#include "game/ai/ai_board_view.h"
#include "game/ai/ai_decision_logger.h"
#include "game/ai/ai_personality.h"
#include "support/ai_sides.h"
#include "support/match_builder.h"
#include "support/test_paths.h"

namespace zv {
namespace {

using test::unitCard;

using test::kAI;
using test::kEnemy;

// A unit that can hide itself on its battle turn, for `flowCost` Flow when one is given.
test::CardBuilder sneakCard(int speed = 3, std::optional<std::int64_t> flowCost = std::nullopt) {
  // Without a cost the ability has no costConfig, so the Flow check stays out of tests that are
  // about distance or value.
  CardEffect ability{.trigger = "battle_ability", .effect = "gain_stealth"};
  if (flowCost) ability.costConfig = EffectCost{.type = "flow", .amount = *flowCost};
  return unitCard("Sneak").speed(speed).effect(std::move(ability));
}

// Reads a card from the game's own assets, relative to test::sourceRoot(), so the castle test runs
// against shipped data instead of a card built for it. A file that can't be opened gives an empty
// string here, not an error at this step.
CardRef shippedCard(const std::string& relativePath) {
  std::ifstream file(test::sourceRoot() / relativePath);
  const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  return makeCardRef(CardModel::fromJson(parseJson(text)));
}

// Player 1 plans; it sees the whole board and has 5 Flow unless a test says otherwise. The
// decision log is at the verbose level so the goal lines can be read.
class AIGoalManagerTest : public test::MatchTest {
 protected:
  // The log level is static state shared by the process, so the destructor has to put it back to
  // normal or later tests would run with verbose output.
  AIGoalManagerTest() {
    match.seesEverything(kAI);
    match.player(kAI).flow = 5;
    AIDecisionLogger::setLogLevel(AILogLevel::verbose);
  }
  ~AIGoalManagerTest() override { AIDecisionLogger::setLogLevel(AILogLevel::normal); }

  // The view is rebuilt on each call, while goals and personality live in the fixture. That is why
  // a test can edit the match or the personality and see the effect at its next update().
  void update() { goals.updateGoals(AIBoardView(match.state(), kAI), personality); }

  AIGoalManager goals;
  AIPersonality personality = AIPersonality::defaultPersonality();
  log::ScopedCapture capture;
};

TEST_F(AIGoalManagerTest, AUnitThatCanHideSetsOutForTheMostValuableTargetInReach) {
  UnitRef sneak = match.unit(kAI, {12, 7}, sneakCard(3));
  match.unit(kEnemy, {10, 7}, unitCard("Guard"));
  UnitRef champion = match.champion(kEnemy, {2, 7});
  update();

  // Reach 3 x 4 = 12: the champion at 10 scores 200 + 4, the guard at 2 only 30 + 20.
  const AIUnitGoal* goal = goals.getGoal(sneak->instanceId);
  ASSERT_NE(goal, nullptr);
  EXPECT_EQ(goal->type, AIGoalType::stealthApproach);
  EXPECT_EQ(goal->phase, StealthApproachPhase::activateStealth);
  EXPECT_EQ(goal->targetUnitId, champion->instanceId);
  EXPECT_EQ(goal->targetPosition, (Position{2, 7}));
  // The turn limit doesn't follow the distance: the expiry test below has its target only 4 cells
  // away and its goal also lasts 4 turns.
  EXPECT_EQ(goal->turnsRemaining, 4);
  EXPECT_EQ(goal->turnsActive, 0);
  EXPECT_TRUE(capture.contains("[AIController] Sneak assigned stealth approach goal → Champion (dist: 10, turns: 4)"));
}

TEST_F(AIGoalManagerTest, TargetsBeyondReachAreLeftAlone) {
  UnitRef sneak = match.unit(kAI, {14, 7}, sneakCard(1));
  match.champion(kEnemy, {9, 7});  // 5 away, reach 1 x 4
  update();
  EXPECT_EQ(goals.getGoal(sneak->instanceId), nullptr);
}

// Both enemies are 2 cells away, since a diagonal step counts as one, and both score 30 + 20 = 50.
// The tie goes to the one added first, so a later equal score must not replace the best found so
// far.
TEST_F(AIGoalManagerTest, EqualScoresGoToTheFirstKnownEnemy) {
  UnitRef sneak = match.unit(kAI, {12, 7}, sneakCard(3));
  UnitRef first = match.unit(kEnemy, {10, 5}, unitCard("Left"));
  match.unit(kEnemy, {10, 9}, unitCard("Right"));
  update();
  ASSERT_NE(goals.getGoal(sneak->instanceId), nullptr);
  EXPECT_EQ(goals.getGoal(sneak->instanceId)->targetUnitId, first->instanceId);
}

TEST_F(AIGoalManagerTest, NeutralUnitsAreNoTargets) {
  UnitRef sneak = match.unit(kAI, {12, 7}, sneakCard(3));
  match.neutral({10, 7});
  update();
  EXPECT_EQ(goals.getGoal(sneak->instanceId), nullptr);
}

// The cost is 2. With 2 Flow the ability could be paid but would leave nothing, so no goal is
// made; with 3 Flow one is left over and the goal appears.
TEST_F(AIGoalManagerTest, TheAbilityMustLeaveOneFlowToSpare) {
  UnitRef sneak = match.unit(kAI, {12, 7}, sneakCard(3, 2));
  match.champion(kEnemy, {8, 7});
  match.player(kAI).flow = 2;
  update();
  EXPECT_EQ(goals.getGoal(sneak->instanceId), nullptr);

  match.player(kAI).flow = 3;
  update();
  EXPECT_NE(goals.getGoal(sneak->instanceId), nullptr);
}

// The trigger must be battle_ability in either case: the same gain_stealth effect under
// activated_ability is refused. An effect name without a stealth word, such as shadow_step, counts
// only when its hint gives the intent as stealth.
TEST_F(AIGoalManagerTest, AStealthAbilityIsKnownByItsHintOrItsKeyword) {
  EXPECT_TRUE(isStealthBattleAbility(CardEffect{.trigger = "battle_ability", .effect = "vanish_invisible"}));
  EXPECT_TRUE(isStealthBattleAbility(
      CardEffect{.trigger = "battle_ability", .effect = "shadow_step", .aiHint = Json{{"intent", "stealth"}}}));
  EXPECT_FALSE(isStealthBattleAbility(CardEffect{.trigger = "battle_ability", .effect = "shadow_step"}));
  EXPECT_FALSE(isStealthBattleAbility(CardEffect{.trigger = "activated_ability", .effect = "gain_stealth"}));
}

// The unit's card has no stealth ability, so the status effect alone earns the goal, and it starts
// at readyToStrike with nothing to activate. Within the band of 2 to 3 cells value decides: the
// champion at 3 beats the nearer guard, and the enemy at 1 is not considered.
TEST_F(AIGoalManagerTest, AHiddenUnitNextToPreyIsReadyToStrikeAtTheBestOfTwoOrThreeCells) {
  UnitRef hidden = match.unit(kAI, {7, 7}, unitCard("Shade"));
  hidden->addStatusEffect("Stealthed");
  match.unit(kEnemy, {5, 7}, unitCard("Guard"));      // 2 away
  UnitRef champion = match.champion(kEnemy, {4, 7});  // 3 away
  match.unit(kEnemy, {8, 8}, unitCard("Too Close"));  // 1 away
  update();

  const AIUnitGoal* goal = goals.getGoal(hidden->instanceId);
  ASSERT_NE(goal, nullptr);
  EXPECT_EQ(goal->phase, StealthApproachPhase::readyToStrike);
  EXPECT_EQ(goal->targetUnitId, champion->instanceId);
  EXPECT_EQ(goal->turnsRemaining, 2);
  EXPECT_TRUE(capture.contains("Shade already stealthed near Champion → assigned readyToStrike (dist: 3)"));
}

// These are the distances just outside the band on both sides: {8, 8} is 1 away and {3, 7} is 4
// away.
TEST_F(AIGoalManagerTest, AHiddenUnitOneOrFourCellsFromEveryEnemyGetsNoGoal) {
  UnitRef hidden = match.unit(kAI, {7, 7}, unitCard("Shade"));
  hidden->addStatusEffect("Stealthed");
  match.unit(kEnemy, {8, 8}, unitCard("Adjacent"));
  match.unit(kEnemy, {3, 7}, unitCard("Far"));
  update();
  EXPECT_EQ(goals.getGoal(hidden->instanceId), nullptr);
}

// With goalMaxTurns at 0 the reach is 3 x 0 = 0, so even an enemy on the next cell is too far for
// an approach. The hidden unit's goal keeps its own limit of 2 turns, which doesn't come from this
// setting.
TEST_F(AIGoalManagerTest, WithoutGoalTurnsOnlyReadyToStrikeGoalsAreMade) {
  personality.strategy.goalMaxTurns = 0;
  UnitRef sneak = match.unit(kAI, {12, 7}, sneakCard(3));
  match.unit(kEnemy, {12, 8}, unitCard("On The Spot"));
  UnitRef hidden = match.unit(kAI, {7, 7}, unitCard("Shade"));
  hidden->addStatusEffect("Stealthed");
  match.unit(kEnemy, {5, 7}, unitCard("Guard"));
  update();
  EXPECT_EQ(goals.getGoal(sneak->instanceId), nullptr);
  ASSERT_NE(goals.getGoal(hidden->instanceId), nullptr);
  EXPECT_EQ(goals.getGoal(hidden->instanceId)->turnsRemaining, 2);
}

TEST_F(AIGoalManagerTest, ACastleTargetIsWorth120WhateverItsId) {
  const CardRef shippedCastle = shippedCard("assets/cards/minor_arcana/clubs/castle_queen_clubs.json");
  // Makes sure the shipped id differs from castle_building; otherwise the two halves of this test
  // would cover the same case.
  ASSERT_EQ(shippedCastle->id, "castle_queen_clubs");
  UnitRef sneak = match.unit(kAI, {12, 7}, sneakCard(3));
  match.unit(kEnemy, {10, 6}, unitCard("Guard"));
  // Placed as far from the unit as the guard, so the choice rests on value, 120 against 30, and
  // not on the distance bonus.
  UnitRef castle = match.castle(kEnemy, {10, 8}, shippedCastle);
  update();

  EXPECT_TRUE(isCastleTarget(*castle));
  EXPECT_EQ(AIGoalManager::targetValue(*castle), 120.0);
  ASSERT_NE(goals.getGoal(sneak->instanceId), nullptr);
  EXPECT_EQ(goals.getGoal(sneak->instanceId)->targetUnitId, castle->instanceId);

  // These units are never put on the board: targetValue is static and judges a unit from the unit
  // alone.
  UnitRef generic = makeUnit(unitCard("Keep").id("castle_building"), "keep", kEnemy, {0, 0});
  EXPECT_EQ(AIGoalManager::targetValue(*generic), 120.0);
  EXPECT_EQ(AIGoalManager::targetValue(*makeUnit(unitCard("Guard"), "guard", kEnemy, {0, 0})), 30.0);
}

// The update that makes a goal leaves turnsActive at 0. The next three raise it to 1, 2 and 3, and
// the fourth reaches the limit of 4 and removes the goal.
TEST_F(AIGoalManagerTest, AGoalNeverCompletedExpiresAfterItsTurns) {
  UnitRef sneak = match.unit(kAI, {12, 7}, sneakCard(3));
  match.champion(kEnemy, {8, 7});
  update();
  // Each later main phase ages the goal; a fresh one is only made after the old one has gone.
  for (int phase = 1; phase <= 3; ++phase) {
    update();
    ASSERT_NE(goals.getGoal(sneak->instanceId), nullptr) << phase;
    EXPECT_EQ(goals.getGoal(sneak->instanceId)->turnsActive, phase);
  }
  update();
  EXPECT_TRUE(capture.contains("[AIController] Goal expired for unit " + sneak->instanceId + " after 4 turns"));
  // The unit can still hide, so the same phase makes it a new goal.
  ASSERT_NE(goals.getGoal(sneak->instanceId), nullptr);
  // A count of 0 shows this is a new goal and not the old one kept on. It also fixes the order
  // inside one update: expiry comes before assignment.
  EXPECT_EQ(goals.getGoal(sneak->instanceId)->turnsActive, 0);
}

// The first update makes the goal with a limit of 2, the second ages it to 1, and the third brings
// it to 2, where it expires.
TEST_F(AIGoalManagerTest, AReadyToStrikeGoalExpiresAtTheSecondMainPhase) {
  UnitRef hidden = match.unit(kAI, {7, 7}, unitCard("Shade"));
  hidden->addStatusEffect("Stealthed");
  match.unit(kEnemy, {5, 7}, unitCard("Guard"));
  update();
  update();
  EXPECT_EQ(goals.getGoal(hidden->instanceId)->turnsActive, 1);
  update();
  EXPECT_TRUE(capture.contains("Goal expired for unit " + hidden->instanceId + " after 2 turns"));
}

TEST_F(AIGoalManagerTest, LowPlanningWeightMakesNoGoalsButStillPrunesAndAges) {
  UnitRef sneak = match.unit(kAI, {12, 7}, sneakCard(3));
  UnitRef other = match.unit(kAI, {12, 5}, sneakCard(3));
  UnitRef champion = match.champion(kEnemy, {8, 7});
  update();
  ASSERT_NE(goals.getGoal(sneak->instanceId), nullptr);

  personality.strategy.stealthPlanningWeight = 0.1;
  // Clearing this goal leaves a unit that can hide, with the champion still in reach. If the low
  // weight did not stop new goals, the next update would give it another.
  goals.clearGoal(other->instanceId);
  update();
  EXPECT_EQ(goals.getGoal(other->instanceId), nullptr);
  ASSERT_NE(goals.getGoal(sneak->instanceId), nullptr);
  EXPECT_EQ(goals.getGoal(sneak->instanceId)->turnsActive, 1);
  // The champion stays on the board with 0 hp, so pruning has to look at hp and not only at
  // whether the unit is still there.
  champion->hp = 0;
  update();
  EXPECT_EQ(goals.getGoal(sneak->instanceId), nullptr);
}

TEST_F(AIGoalManagerTest, AGoalWhoseTargetDiedIsPruned) {
  UnitRef sneak = match.unit(kAI, {12, 7}, sneakCard(3));
  UnitRef guard = match.unit(kEnemy, {10, 7}, unitCard("Guard"));
  update();
  ASSERT_NE(goals.getGoal(sneak->instanceId), nullptr);
  // With the guard gone no enemy is left, so the same update can't hide the pruning behind a new
  // goal.
  match->removeUnit(guard);
  update();
  EXPECT_EQ(goals.getGoal(sneak->instanceId), nullptr);
  EXPECT_TRUE(capture.contains("[AIController] Goal pruned for unit " + sneak->instanceId + ": stealthApproach"));
}

// The fallen unit is still in the match and the guard is still in reach, so this also shows that a
// unit with 0 hp is not given a new goal.
TEST_F(AIGoalManagerTest, AGoalWhoseUnitFellIsPruned) {
  UnitRef sneak = match.unit(kAI, {12, 7}, sneakCard(3));
  match.unit(kEnemy, {10, 7}, unitCard("Guard"));
  update();
  sneak->hp = 0;
  update();
  EXPECT_EQ(goals.getGoal(sneak->instanceId), nullptr);
  EXPECT_TRUE(capture.contains("Goal pruned for unit " + sneak->instanceId));
}

// The guard stays alive on its cell throughout. What ends the goal is the side's own knowledge,
// seen or remembered, and not the true state of the match.
TEST_F(AIGoalManagerTest, AGoalKeepsATargetTheSideStillRemembersAndDropsOneItLostTrackOf) {
  UnitRef sneak = match.unit(kAI, {12, 7}, sneakCard(3));
  UnitRef guard = match.unit(kEnemy, {10, 7}, unitCard("Guard"));
  update();
  ASSERT_NE(goals.getGoal(sneak->instanceId), nullptr);

  // Out of sight but remembered: the plan goes on.
  match.sees(kAI, {{12, 7}}).remember(kAI, guard);
  update();
  ASSERT_NE(goals.getGoal(sneak->instanceId), nullptr);
  EXPECT_EQ(goals.getGoal(sneak->instanceId)->targetUnitId, guard->instanceId);

  // Neither seen nor remembered: the side no longer knows of it.
  match->lastKnownUnitStates[kAI].clear();
  update();
  EXPECT_EQ(goals.getGoal(sneak->instanceId), nullptr);
}

// The third call leaves the phase at readyToStrike, so calling again at the end neither wraps
// round nor goes back.
TEST_F(AIGoalManagerTest, TheStealthPhaseOnlyMovesForward) {
  AIUnitGoal goal;
  goal.advanceStealthPhase();
  EXPECT_EQ(goal.phase, StealthApproachPhase::advancing);
  goal.advanceStealthPhase();
  EXPECT_EQ(goal.phase, StealthApproachPhase::readyToStrike);
  goal.advanceStealthPhase();
  EXPECT_EQ(goal.phase, StealthApproachPhase::readyToStrike);
}

// A 2 x 2 unit covers four cells, so a pass over cells could meet it four times. The log count
// catches repeated assignment, which the number of goals would miss if one overwrote another under
// the same id.
TEST_F(AIGoalManagerTest, ALargeUnitGetsOneGoal) {
  UnitRef big = match.unit(kAI, {12, 7}, sneakCard(3).size(2, 2));
  match.champion(kEnemy, {8, 7});
  update();
  EXPECT_EQ(goals.goals().size(), 1u);
  EXPECT_EQ(capture.count("assigned stealth approach goal"), 1u);
  EXPECT_NE(goals.getGoal(big->instanceId), nullptr);
}

}  // namespace
}  // namespace zv
