#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/async/task_scope.h"
#include "core/async/virtual_scheduler.h"
#include "core/async/wait.h"
#include "core/platform/file_system.h"
#include "game/ai/ai_personality_manager.h"
#include "game/game_state.h"
#include "game/log/game_action_log.h"
#include "game/orchestration/game_manager.h"
#include "game/orchestration/turn_manager.h"
#include "game/unified/unified_game_controller.h"
#include "scenarios/definitions/scenario_definitions.h"
#include "support/database_sandbox.h"
#include "support/fake_presenter.h"
#include "support/headless_match.h"
#include "support/shipped_cards.h"
#include "support/test_paths.h"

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

// The awakening's first duel without a screen, against the opponent the story gives it, played by
// a newcomer who places the champion and castle where offered and then only ends turns. The
// computer has to carry the duel to its result on its own.
namespace zv {
namespace {

constexpr std::string_view kFirstDuel = "story_ep01_first_duel";
constexpr std::string_view kFirstDuelOpponent = "arcana_00_the_fool";
// A duel that is still on past this turn has failed; the loop stops there rather than play on.
constexpr int kFirstDuelTurnLimit = 30;
constexpr int kFirstDuelMaxSteps = 4000;
// Player 2 sets up in rows 0 to 2 and summons next to what it holds there.
constexpr int kFirstDuelOpponentBaseLastRow = 3;

struct FirstDuelResult {
  GamePhase phase = GamePhase::mulligan;
  std::optional<Player> winner;
  // The controller named a result: a winner or a draw.
  bool decided = false;
  int turns = 0;
  // The turn at which a unit of the computer first stood beyond the rows it deploys in.
  std::optional<int> firstOpponentMove;
  std::uint64_t fingerprint = 0;
};

class FirstDuelHeadless : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sandbox = new test::DatabaseSandbox;
    LocalFileSystem disk;
    const auto root = test::sourceRoot();
    test::addShippedCards(sandbox->assets());
    for (const std::string_view id : AIPersonalityManager::kPersonalityIds) {
      const std::string path = AIPersonalityManager::assetPath(id);
      sandbox->assets().add(path, disk.readText(root / path));
    }
    const std::string battle = "assets/battles/" + std::string(kFirstDuel) + ".json";
    sandbox->assets().add(battle, disk.readText(root / battle));
    cards = new std::vector<CardRef>(test::loadShippedCatalogue(*sandbox));
    AIPersonalityManager::setInstance(nullptr);
    sandbox->run(AIPersonalityManager::instance().loadAll());
    ScenarioLibrary::resetForTesting();
    sandbox->run(ScenarioLibrary::loadJsonBattles());
  }
  static void TearDownTestSuite() {
    ScenarioLibrary::resetForTesting();
    AIPersonalityManager::setInstance(nullptr);
    delete cards;
    cards = nullptr;
    delete sandbox;
    sandbox = nullptr;
  }

  // The duel as the story sets it up: its scenario, the story's opponent, no mulligan.
  static FirstDuelResult play(std::uint64_t seed) {
    VirtualScheduler scheduler;
    const ScenarioRef scenario = ScenarioLibrary::getById(kFirstDuel);
    EXPECT_NE(scenario, nullptr);
    if (scenario == nullptr) return {};
    const AIPersonalityRef opponent = AIPersonalityManager::instance().getPersonality(kFirstDuelOpponent);
    EXPECT_NE(opponent, nullptr);
    UnifiedGameController controller(game_modes::scenario(scenario, opponent), scheduler,
                                     UnifiedGameControllerOptions{.gameManager = {.logSink = log::nullSink()}});
    controller.randomSeed = seed;
    test::FakePresenter screen(controller);
    screen.endOverlaysEarly = true;
    runToCompletion(scheduler, controller.initialize(*cards));
    GameManager& manager = *controller.gameManager;
    TurnManager& turns = *manager.turnManager;
    GameState& state = *manager.gameState;
    manager.endMulliganPhase();

    FirstDuelResult result;
    TaskScope scope;
    for (int step = 0;
         step < kFirstDuelMaxSteps && state.phase != GamePhase::gameOver && state.turnNumber <= kFirstDuelTurnLimit;
         ++step) {
      scheduler.runUntilIdle();
      if (state.phase == GamePhase::gameOver) break;
      if (!result.firstOpponentMove) {
        for (const UnitRef& unit : state.allUnits())
          if (unit->owner == Player::player2 && unit->position.row > kFirstDuelOpponentBaseLastRow)
            result.firstOpponentMove = state.turnNumber;
      }
      const UnitRef acting = controller.battleTurnUnit;
      if (state.phase == GamePhase::setup) {
        const auto cells = manager.setupSubPhase() == SetupSubPhase::placeCastle ? manager.getValidCastlePositions()
                                                                                 : manager.getValidChampionPositions();
        if (cells.empty()) break;
        scope.spawn(controller.onCellTap(cells.front(), nullptr), "newcomer's placement");
      } else if (manager.responseManager->hasActiveWindow()) {
        controller.passResponse();
      } else if (acting && acting->owner == Player::player1 && turns.isWaitingForBattleAction) {
        controller.onWaitBattleAction();
      } else if (turns.hasActionCompleter()) {
        controller.endTurn();
      } else if (state.phase == GamePhase::standbyPhase) {
        controller.endStandby();
      } else {
        break;  // nothing waits on the newcomer and the loop is idle: the duel is stuck
      }
    }
    result.phase = state.phase;
    // The story judges the duel by the controller's winner side.
    result.winner = controller.winnerPlayer;
    result.decided = controller.winnerName.has_value();
    result.turns = state.turnNumber;
    result.fingerprint = state.fingerprint();
    controller.dispose();
    scheduler.runUntilIdle();
    return result;
  }

  static test::DatabaseSandbox* sandbox;
  static std::vector<CardRef>* cards;
};

test::DatabaseSandbox* FirstDuelHeadless::sandbox = nullptr;
std::vector<CardRef>* FirstDuelHeadless::cards = nullptr;

TEST_F(FirstDuelHeadless, TheComputerCarriesItToAResultWithinThirtyTurnsAgainstAPlayerWhoOnlyEndsTurns) {
  for (const std::uint64_t seed : {7u, 2024u, 90210u}) {
    SCOPED_TRACE(seed);
    const FirstDuelResult result = play(seed);
    ASSERT_EQ(result.phase, GamePhase::gameOver) << "turn " << result.turns;
    // The computer wins, or trades its champion for the newcomer's at the last blow (a draw); a
    // newcomer who only ends turns never wins.
    EXPECT_TRUE(result.decided);
    EXPECT_NE(result.winner, Player::player1);
    EXPECT_LE(result.turns, kFirstDuelTurnLimit);
    ASSERT_TRUE(result.firstOpponentMove.has_value()) << "the opponent never left its base";
    EXPECT_LE(*result.firstOpponentMove, 4);
  }
}

TEST_F(FirstDuelHeadless, TheSameSeedPlaysTheSameDuel) {
  const FirstDuelResult first = play(7);
  const FirstDuelResult second = play(7);
  EXPECT_EQ(second.turns, first.turns);
  EXPECT_EQ(second.fingerprint, first.fingerprint);
}

}  // namespace
}  // namespace zv
