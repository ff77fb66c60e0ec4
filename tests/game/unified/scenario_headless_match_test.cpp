#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/async/task_scope.h"
#include "core/async/virtual_scheduler.h"
#include "core/async/wait.h"
#include "game/game_state.h"
#include "game/log/game_action_log.h"
#include "game/orchestration/game_manager.h"
#include "game/orchestration/turn_manager.h"
#include "game/unified/unified_game_controller.h"
#include "screens/debug/scenarios/definitions/scenario_definitions.h"
#include "support/database_sandbox.h"
#include "support/fake_presenter.h"
#include "support/headless_match.h"
#include "support/shipped_cards.h"

// A built-in scenario played to its end without a screen: the computer plays player 2, and a
// stand-in for the person plays player 1 through the controller's tap and turn handlers by the
// simplest rule (attack whatever is offered, else wait; end every main phase).
namespace zv {
namespace {

constexpr int kMaxHeadlessSteps = 20000;

struct HeadlessResult {
  GamePhase phase = GamePhase::mainPhase;
  std::optional<Player> winner;
  bool isDraw = false;
  int turns = 0;
  int steps = 0;
  std::uint64_t fingerprint = 0;
  std::uint64_t hash = 0;
  // The "attack" actions the person's taps sent.
  int personAttacks = 0;
  std::vector<std::string> actionLog;
};

// The person's battle turn by taps alone: the unit's own cell selects it, ATTACK shows its
// targets, the target's cell attacks. A refused attack leaves the turn to a wait.
Task<void> tapToAttack(UnifiedGameController& controller, UnitRef attacker, UnitRef target) {
  auto select = controller.onCellTap(attacker->position, attacker);
  co_await std::move(select);
  if (!controller.state->showAttacks) controller.state->toggleAttacks();
  auto attack = controller.onCellTap(target->position, target);
  co_await std::move(attack);
  if (controller.battleTurnUnit == attacker) controller.onWaitBattleAction();
}

HeadlessResult playScenarioHeadless(const std::string& scenarioId, const std::vector<CardRef>& cards,
                                    std::uint64_t seed) {
  VirtualScheduler scheduler;
  const ScenarioRef scenario = ScenarioLibrary::getById(scenarioId);
  if (!scenario) throw std::runtime_error("no scenario " + scenarioId);
  UnifiedGameController controller(game_modes::scenario(scenario), scheduler,
                                   UnifiedGameControllerOptions{.gameManager = {.logSink = log::nullSink()}});
  controller.randomSeed = seed;
  test::FakePresenter screen(controller);
  screen.endOverlaysEarly = true;
  runToCompletion(scheduler, controller.initialize(cards));

  GameManager& manager = *controller.gameManager;
  TurnManager& turns = *manager.turnManager;
  GameState& state = *manager.gameState;
  HeadlessResult result;
  {
    TaskScope scope;
    scope.spawn(controller.startTurnProcessing(), "scenario loop");
    for (; result.steps < kMaxHeadlessSteps && state.phase != GamePhase::gameOver; ++result.steps) {
      scheduler.runUntilIdle();
      if (state.phase == GamePhase::gameOver) break;
      const UnitRef acting = controller.battleTurnUnit;
      if (manager.responseManager->hasActiveWindow()) {
        controller.passResponse();
      } else if (acting && acting->owner == Player::player1 && turns.isWaitingForBattleAction) {
        const std::vector<UnitRef> targets = manager.getValidAttackTargets(acting);
        if (targets.empty())
          controller.onWaitBattleAction();
        else
          scope.spawn(tapToAttack(controller, acting, targets.front()), "person's attack");
      } else if (turns.hasActionCompleter()) {
        controller.endTurn();
      } else if (state.phase == GamePhase::standbyPhase) {
        controller.endStandby();
      } else {
        break;  // nothing waits on player 1 and the loop is idle: the match is stuck
      }
    }
    result.phase = state.phase;
    result.winner = state.getWinner();
    result.isDraw = state.phase == GamePhase::gameOver && !result.winner;
    result.turns = state.turnNumber;
    result.fingerprint = state.fingerprint();
    result.hash = test::actionLogHash(screen.sent, state.messages);
    for (const std::string& action : screen.sentActions()) result.personAttacks += action == "attack" ? 1 : 0;
    for (const GameAction& entry : state.actionLog->actions()) result.actionLog.push_back(entry.message);
    controller.dispose();
    scheduler.runUntilIdle();
  }
  return result;
}

class ScenarioHeadlessMatch : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    test::DatabaseSandbox sandbox;
    cards = new std::vector<CardRef>(test::loadShippedCatalogue(sandbox));
  }
  static void TearDownTestSuite() {
    delete cards;
    cards = nullptr;
  }
  static std::vector<CardRef>* cards;
};

std::vector<CardRef>* ScenarioHeadlessMatch::cards = nullptr;

TEST_F(ScenarioHeadlessMatch, MultiAttackAIPlaysToItsEndTheSameWayTwice) {
  const HeadlessResult first = playScenarioHeadless("multi_attack_ai", *cards, 42);
  ASSERT_EQ(first.phase, GamePhase::gameOver) << "after " << first.steps << " steps, turn " << first.turns;
  EXPECT_TRUE(first.winner.has_value() || first.isDraw);
  EXPECT_FALSE(first.actionLog.empty());
  EXPECT_GT(first.personAttacks, 0) << "the person's taps attacked";

  const HeadlessResult second = playScenarioHeadless("multi_attack_ai", *cards, 42);
  EXPECT_EQ(second.phase, GamePhase::gameOver);
  EXPECT_EQ(second.winner, first.winner);
  EXPECT_EQ(second.turns, first.turns);
  EXPECT_EQ(second.actionLog, first.actionLog);
  EXPECT_EQ(second.fingerprint, first.fingerprint);
  EXPECT_EQ(second.hash, first.hash);
}

}  // namespace
}  // namespace zv
