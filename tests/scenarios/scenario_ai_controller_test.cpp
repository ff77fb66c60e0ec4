/*
 * Runs a scripted AI controller through main phases and battle turns on a virtual clock, then
 * checks the board, the place in the script and the time spent. A test places units, builds the
 * controller through script() or use(), and runs processMainPhase() or processBattleUnit() to its
 * end. Both calls work on one shared script position, but the main phase steps over moves and
 * attacks, which the battle turn plays for the unit it is given. Before a battle turn with units,
 * battleTurnOf() has to set the phase, the player and the acting unit.
 */
#include "scenarios/scenario_ai_controller.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "game/orchestration/turn_manager.h"
#include "support/ai_controller_match.h"

namespace zv {
namespace {

using test::unitCard;

// No cell is given, so the controller has to find the target through the search type.
ScenarioAction scriptedMove(std::string unitId, ScenarioTargetType type) {
  return ScenarioAction{.type = ScenarioActionType::move, .unitId = std::move(unitId), .targetType = type};
}

ScenarioAction scriptedWait(int ms) { return ScenarioAction{.type = ScenarioActionType::wait, .waitMs = ms}; }

// Player 2's script on a match owner whose clock the test drives.
class ScenarioAIControllerTest : public ::testing::Test {
 protected:
  ScenarioAIController& script(std::vector<ScenarioAction> actions, bool loop = false, int delayMs = 0) {
    ScenarioAISettings settings = ScenarioAISettings::scriptedP2(std::move(actions), loop);
    // scriptedP2() brings its own delay of 500 ms. Replacing it, by default with 0, means the
    // measured time holds only the waits a test asks for.
    settings.actionDelayMs = delayMs;
    return use(std::move(settings));
  }
  ScenarioAIController& use(ScenarioAISettings settings) {
    // This destroys the previous controller, so a reference from an earlier script() or use() call
    // must not be used after the next one.
    controller = std::make_unique<ScenarioAIController>(match.manager(), std::move(settings), Player::player2);
    return *controller;
  }
  // The unit's battle turn, as the turn loop would open it.
  void battleTurnOf(const UnitRef& unit) {
    match.state().phase = GamePhase::battlePhase;
    // The owner is dereferenced without a check, so the unit must have one.
    match.state().currentPlayer = *unit->owner;
    match.manager().turnManager->currentBattleUnit = unit;
  }
  // Runs the task to its end on the virtual clock; answers how long it took.
  std::int64_t run(Task<bool> task) {
    // The task is passed as a parameter, which keeps it in the wrapper coroutine's own frame. The
    // wrapper also expects the answer true, so every call of run() checks that the phase or turn
    // reported completion.
    return match.run([](Task<bool> inner) -> Task<void> { EXPECT_TRUE(co_await std::move(inner)); }(std::move(task)));
  }

  // Declared before the controller, so that it is destroyed after it and the manager the
  // controller was given outlives it.
  test::AIControllerMatch match;
  std::unique_ptr<ScenarioAIController> controller;
};

TEST_F(ScenarioAIControllerTest, AnEmptyScriptEndsBothPhasesAtOnceWithoutActing) {
  ScenarioAIController& empty = script({});
  EXPECT_EQ(empty.currentAction(), std::nullopt);
  EXPECT_EQ(run(empty.processMainPhase()), 0);
  const UnitRef knight = match.unit(Player::player2, {6, 7}, unitCard("Knight"));
  // The target stands right beside the knight, so it is not distance that keeps the knight from
  // attacking.
  const UnitRef target = match.unit(Player::player1, {7, 7}, unitCard("Target"));
  battleTurnOf(knight);
  EXPECT_EQ(run(empty.processBattleUnit(knight)), 0);
  EXPECT_FALSE(knight->hasAttacked);
  EXPECT_EQ(target->hp, target->card->stats->hp);
}

TEST_F(ScenarioAIControllerTest, TheMainPhaseStepsOverBattleStepsAndStopsAtThePass) {
  // The ready-made focus script: a dynamic attack, then the pass, looping, 500 ms before each step.
  ScenarioAIController& focus = use(ScenarioAISettings::focusLowHp());
  // One delay of 500 ms for a script of two steps: the attack is stepped over without a pause, and
  // only the pass waits.
  EXPECT_EQ(run(focus.processMainPhase()), focus.settings.actionDelayMs);
  EXPECT_EQ(focus.actionIndex(), 0) << "the pass was the last step: the looping script starts again";

  // A looping script without a pass looks at each of its steps once and ends the phase.
  ScenarioAIController& movesOnly =
      script({scriptedMove("unit_a", ScenarioTargetType::closestEnemy), ScenarioAction::attack({3, 3})}, true, 300);
  // The delay of 300 ms does not show up, since steps that are passed over take no time. The
  // position goes from 0 through 1 and wraps to 0, which ends the search.
  EXPECT_EQ(run(movesOnly.processMainPhase()), 0);
  EXPECT_EQ(movesOnly.actionIndex(), 0);
  EXPECT_FALSE(movesOnly.isFinished());

  // Without looping, the battle steps before the first pass are used up, and the script runs out.
  ScenarioAIController& once = script({ScenarioAction::move({5, 5}), ScenarioAction::pass("Done")});
  run(once.processMainPhase());
  EXPECT_EQ(once.currentAction(), std::nullopt);
  EXPECT_TRUE(once.isFinished());
}

TEST_F(ScenarioAIControllerTest, WaitsAddTheStepDelayAndAFailedConditionRunsTheFallback) {
  ScenarioAIController& waits = script({scriptedWait(1000), ScenarioAction::pass("Done")}, false, 300);
  EXPECT_EQ(run(waits.processMainPhase()), 1300 + 300) << "1.3 s for the wait, then the pass's own delay";

  // In the battle phase a step that needs the main phase runs its fallback, here a wait.
  ScenarioAction guarded = scriptedWait(50);
  guarded.condition = ScenarioCondition{.requiredPhase = "mainPhase"};
  guarded.fallbackAction = std::make_shared<const ScenarioAction>(scriptedWait(700));
  ScenarioAction unguarded = scriptedWait(50);
  // The side has 10 flow at the start of a match, so this condition cannot hold, and the step has
  // no fallback to run instead.
  unguarded.condition = ScenarioCondition{.minFlow = 99};
  match.state().phase = GamePhase::battlePhase;
  ScenarioAIController& fallbacks = script({guarded, unguarded, ScenarioAction::pass("Done")});
  // The step delay is 0 here, so the time shows exactly what ran. A result of 750 would mean that
  // one failed step still spent its own 50 ms, and 800 that both did.
  EXPECT_EQ(run(fallbacks.processMainPhase()), 700) << "the fallback's wait; the failed step without one waits not";
  EXPECT_TRUE(fallbacks.isFinished()) << "the script went on past the failed step to its pass";
}

TEST_F(ScenarioAIControllerTest, ConditionsTestPhaseFlowAndTheOwnUnitOnACell) {
  const UnitRef scout = match.unit(Player::player2, {4, 4}, unitCard("Scout").hp(5));
  match.unit(Player::player1, {9, 9}, unitCard("Enemy"));
  struct Case {
    const char* name;
    ScenarioCondition condition;
    bool holds;
  };
  // The limits are inclusive: 10 flow meets a minimum of 10, and 5 hit points meet a minimum and a
  // maximum of 5. Hit point limits are applied to the unit on unitAtPosition, so without that cell
  // even a minimum of 100 passes. unitAtPosition accepts only the controller's own side, while
  // targetExists accepts a unit of either side.
  const std::vector<Case> cases = {
      {"phase", {.requiredPhase = "mainPhase"}, true},
      {"other phase", {.requiredPhase = "battlePhase"}, false},
      {"flow", {.minFlow = 10}, true},
      {"too little flow", {.minFlow = 11}, false},
      {"own unit", {.unitAtPosition = Position{4, 4}, .minHp = 5, .maxHp = 5}, true},
      {"too hurt", {.unitAtPosition = Position{4, 4}, .minHp = 6}, false},
      {"too healthy", {.unitAtPosition = Position{4, 4}, .maxHp = 4}, false},
      {"enemy on the cell", {.unitAtPosition = Position{9, 9}}, false},
      {"hit points alone test nothing", {.minHp = 100}, true},
      {"a unit of either side", {.targetExists = Position{9, 9}}, true},
      {"an empty cell", {.targetExists = Position{9, 8}}, false},
  };
  for (const Case& test : cases) {
    // The wait serves as a probe: it adds 10 ms when the condition holds and nothing when it
    // fails, and the pass after it has no delay.
    ScenarioAction step = scriptedWait(10);
    step.condition = test.condition;
    ScenarioAIController& one = script({step, ScenarioAction::pass("Done")});
    EXPECT_EQ(run(one.processMainPhase()), test.holds ? 10 : 0) << test.name;
  }
  EXPECT_EQ(scout->hp, 5);
}

TEST_F(ScenarioAIControllerTest, DynamicAttacksTakeTheFirstOfEqualTargetsAndNeedRange) {
  // Both neighbours are one cell away with 3 hit points each, while Far has the fewest but stands
  // 6 rows off, beyond a range of 1. The search picks by hit points first and does not settle for
  // a target in reach.
  const UnitRef attacker = match.unit(Player::player2, {6, 7}, unitCard("Brute").atk(5).attackRange(1));
  const UnitRef first = match.unit(Player::player1, {7, 7}, unitCard("First").hp(3));
  const UnitRef second = match.unit(Player::player1, {6, 8}, unitCard("Second").hp(3));
  const UnitRef far = match.unit(Player::player1, {12, 7}, unitCard("Far").hp(1));
  ScenarioAIController& focus = use(ScenarioAISettings::focusLowHp());
  battleTurnOf(attacker);
  // The weakest enemy stands out of range: no attack, and the turn still completes.
  EXPECT_EQ(run(focus.processBattleUnit(attacker)), 0) << "the dynamic attacks make no pause";
  EXPECT_FALSE(attacker->hasAttacked);

  // With Far gone, the two neighbours tie at 3 hit points, and the order of the cell index
  // decides.
  match.manager().gameState->removeUnit(far);
  run(focus.processBattleUnit(attacker));
  EXPECT_TRUE(attacker->hasAttacked);
  // That order does not go by row, since (7, 7) is hit before (6, 8). First is also placed before
  // Second above, so keep the placing order when changing this test.
  EXPECT_LT(first->hp, 3) << "the first of the two weakest in the cell index";
  EXPECT_EQ(second->hp, 3);
  EXPECT_EQ(focus.actionIndex(), 0) << "the dynamic pass leaves the place in the script alone";
}

TEST_F(ScenarioAIControllerTest, DynamicTargetsFollowTheirSearches) {
  // An attacker that reaches every cell, so the unit hit is the one the search found.
  const UnitRef self = match.unit(Player::player2, {6, 7}, unitCard("Self").atk(1).attackRange(99));
  match.unit(Player::player1, {10, 7}, unitCard("Plain").hp(8));
  match.unit(Player::player1, {6, 8}, unitCard("Neighbour").hp(6));
  match.unit(Player::player1, {2, 2},
             unitCard("Menace").hp(9).card([](CardModel& card) { card.aiTags = AITags{.threatLevel = 7}; }));
  match.unit(Player::player1, {1, 12}, test::castleCard("Stone Castle"));
  // The first three searches all lead to (6, 8): its unit is the only adjacent enemy, so it is
  // also the closest, and its 6 hit points are fewer than the 8 of Plain and the 9 of Menace. It
  // is hit three times in the loop and has to survive that, which is why the attacker has an
  // attack of only 1.
  const std::vector<std::pair<ScenarioTargetType, Position>> cases = {
      {ScenarioTargetType::adjacentEnemy, {6, 8}}, {ScenarioTargetType::closestEnemy, {6, 8}},
      {ScenarioTargetType::lowestHpEnemy, {6, 8}}, {ScenarioTargetType::highestThreatEnemy, {2, 2}},
      {ScenarioTargetType::enemyCastle, {1, 12}},
  };
  for (const auto& [type, cell] : cases) {
    const UnitRef expected = match.state().unitAt(cell);
    ASSERT_NE(expected, nullptr);
    // The hit changes the unit in place, so its hit points must be copied before the turn runs.
    const int before = expected->hp;
    // One attacker serves all the cases, so its spent attack has to be given back before each
    // turn.
    self->hasAttacked = false;
    battleTurnOf(self);
    ScenarioAIController& one =
        script({ScenarioAction{.type = ScenarioActionType::attack, .unitId = self->card->id, .targetType = type}});
    run(one.processBattleUnit(self));
    EXPECT_TRUE(self->hasAttacked) << kScenarioTargetTypeTable.name(type);
    EXPECT_LT(expected->hp, before) << kScenarioTargetTypeTable.name(type);
  }

  // Without tags every threat counts 0, and the first enemy cell of the index wins.
  match.state().removeUnit(match.state().unitAt({2, 2}));
  const UnitRef first = match.state().unitAt({10, 7});
  const int before = first->hp;
  // The loop left this unit as the battle unit in the battle phase, so only its attack has to be
  // restored.
  self->hasAttacked = false;
  ScenarioAIController& threat = script({ScenarioAction{.type = ScenarioActionType::attack,
                                                        .unitId = self->card->id,
                                                        .targetType = ScenarioTargetType::highestThreatEnemy}});
  run(threat.processBattleUnit(self));
  EXPECT_LT(first->hp, before);

  // The closest ally is never the unit itself; a move toward it takes the nearest free cell.
  self->hasAttacked = false;
  self->move = 1;
  match.unit(Player::player2, {6, 3}, unitCard("Ally"));
  ScenarioAIController& regroup = script({scriptedMove(self->card->id, ScenarioTargetType::closestAlly)});
  run(regroup.processBattleUnit(self));
  // The ally stands on (6, 3), 4 cells away. With one move point, (6, 6) brings the unit to within
  // 3, and the other neighbouring cells are all farther from the ally.
  EXPECT_EQ(self->position, (Position{6, 6}));
}

TEST_F(ScenarioAIControllerTest, AMoveTowardTheClosestEnemyStopsAsCloseAsItsMovePointsAllow) {
  const UnitRef runner = match.unit(Player::player2, {10, 6}, unitCard("Runner").move(2));
  match.unit(Player::player1, {4, 6}, unitCard("Quarry"));
  ScenarioAIController& chase =
      script({scriptedMove(runner->card->id, ScenarioTargetType::closestEnemy), ScenarioAction::pass("Done")});
  battleTurnOf(runner);
  run(chase.processBattleUnit(runner));
  // Two move points take the runner from row 10 to row 8, still 4 rows short of the enemy on row
  // 4. A target out of reach shortens the move but does not cancel it.
  EXPECT_EQ(runner->position, (Position{8, 6}));
  // The step at index 1 is the pass, which is still the current step: the battle turn stops there
  // without using it up.
  EXPECT_EQ(chase.actionIndex(), 1) << "the move was played and the script moved on";

  // A dynamic move without a unit selector is never played.
  const UnitRef idle = match.unit(Player::player2, {12, 2}, unitCard("Idle").move(2));
  ScenarioAIController& loose =
      script({ScenarioAction{.type = ScenarioActionType::move, .targetType = ScenarioTargetType::closestEnemy}});
  battleTurnOf(idle);
  run(loose.processBattleUnit(idle));
  EXPECT_EQ(idle->position, (Position{12, 2}));
}

TEST_F(ScenarioAIControllerTest, ANamedUnitMovesThenAttacksInOneTurn) {
  const UnitRef knight = match.unit(Player::player2, {9, 7}, unitCard("Knight").atk(4).move(2));
  // The target is 3 cells from the knight's first cell but only 1 from (7, 7), where the move
  // ends, so the strike has to follow the move.
  const UnitRef target = match.unit(Player::player1, {6, 7}, unitCard("Target").hp(10));
  ScenarioAction strike{
      .type = ScenarioActionType::attack, .unitId = knight->card->id, .targetPosition = Position{6, 7}};
  ScenarioAIController& plan = script(
      {ScenarioAction{.type = ScenarioActionType::move, .unitId = knight->card->id, .targetPosition = Position{7, 7}},
       strike, ScenarioAction::pass("Done")},
      false, 100);
  battleTurnOf(knight);
  // The two steps cost 2 x 100 ms. A result of 300 would mean that the pass had been played as
  // well.
  EXPECT_EQ(run(plan.processBattleUnit(knight)), 200) << "one step delay before each of the two steps";
  EXPECT_EQ(knight->position, (Position{7, 7}));
  EXPECT_TRUE(knight->hasAttacked);
  EXPECT_LT(target->hp, 10);
  EXPECT_EQ(plan.actionIndex(), 2);
}

TEST_F(ScenarioAIControllerTest, NeighboursComeInTheirFixedOrderInsideTheBoard) {
  // The order is left, right, up and down, then the four diagonals, row above first. Cells outside
  // the board are dropped without changing the order of the rest.
  const std::vector<Position> middle = ScenarioAIController::_getAdjacentPositions({3, 12}, 15);
  EXPECT_EQ(middle, (std::vector<Position>{{3, 11}, {3, 13}, {2, 12}, {4, 12}, {2, 11}, {2, 13}, {4, 11}, {4, 13}}));
  const std::vector<Position> corner = ScenarioAIController::_getAdjacentPositions({0, 14}, 15);
  EXPECT_EQ(corner, (std::vector<Position>{{0, 13}, {1, 14}, {1, 13}}));
  // A larger board keeps its own edge, not the standard board's.
  const std::vector<Position> wide = ScenarioAIController::_getAdjacentPositions({0, 14}, 20);
  EXPECT_EQ(wide, (std::vector<Position>{{0, 13}, {0, 15}, {1, 14}, {1, 13}, {1, 15}}));
  // Both distances add rows and columns: 3 + 1 = 4, where counting a diagonal as one step would
  // give 3. A diagonal cell from the neighbour list above is therefore 2 away by this measure.
  EXPECT_EQ(ScenarioAIController::_calculateAttackDistance({2, 2}, {5, 3}), 4);
  EXPECT_EQ(ScenarioAIController::_manhattanDistance({2, 2}, {5, 3}), 4);
}

TEST_F(ScenarioAIControllerTest, ADisposedControllerStopsInItsPauseWithoutActing) {
  const UnitRef knight = match.unit(Player::player2, {9, 7}, unitCard("Knight").move(2));
  ScenarioAIController& plan = script(
      {ScenarioAction{.type = ScenarioActionType::move, .unitId = knight->card->id, .targetPosition = Position{8, 7}}},
      false, 1000);
  battleTurnOf(knight);
  bool finished = false;
  // The lambda captures nothing and takes what it needs as parameters, because the coroutine runs
  // on after the lambda object is gone. The controller and the flag are references, so both must
  // live until the scheduler has been drained.
  spawn(
      [](ScenarioAIController& controller, UnitRef unit, bool& done) -> Task<void> {
        done = co_await controller.processBattleUnit(std::move(unit));
      }(plan, knight, finished),
      "scripted turn");
  // After 400 of the 1000 ms the turn is still in the pause before its move. Disposing then leaves
  // the controller object in place, so the coroutine can wake up in the drain and end by itself.
  match.scheduler().advanceBy(400);
  plan.dispose();
  match.scheduler().runUntilIdle();
  // The flag takes the value that processBattleUnit() returns, so a disposed turn must not only
  // end but also answer true.
  EXPECT_TRUE(finished);
  EXPECT_EQ(knight->position, (Position{9, 7}));
}

}  // namespace
}  // namespace zv
