// The computer opponent's decisions on a mid-game board: the heatmap, where to summon, whom to
// strike, where to move, and one whole main phase. Targets (Release): a decision well under 20 ms.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/game/boards.h"
#include "core/async/task.h"
#include "core/async/virtual_scheduler.h"
#include "core/log/log.h"
#include "game/ai/ai_board_view.h"
#include "game/ai/ai_goal_manager.h"
#include "game/ai/ai_personality.h"
#include "game/ai/ai_tactics.h"
#include "game/ai/controller/ai_controller.h"
#include "game/ai/threat_heatmap.h"
#include "game/game_state.h"
#include "game/orchestration/game_manager.h"

namespace zv {
namespace {

using bench::midGameBoard;
using bench::unitCard;

// Times the computer player's decisions one at a time, then a complete main phase run through the
// controller. Each single-decision case prepares its board, view and other inputs before the loop,
// so every iteration repeats the same choice on the same inputs. The main-phase case plays on the
// match it is given, so each iteration builds a new one while the timer is paused. Player 1 is the
// side that decides throughout.
std::vector<UnitRef> decisionUnitsOf(const GameState& state, Player side) {
  std::vector<UnitRef> units;
  for (const UnitRef& unit : state.unitList())
    if (unit->owner == side && unit->category == UnitCategory::unit) units.push_back(unit);
  return units;
}

// The free cells within two steps of the unit: what a move choice weighs.
std::vector<Position> decisionCellsAround(const GameState& state, const UnitOnBoard& unit) {
  // Steps are counted per axis, so this is a 5 by 5 square, corners included. A unit at row 0,
  // column 0 keeps only rows and columns 0 to 2.
  std::vector<Position> cells;
  for (int row = unit.position.row - 2; row <= unit.position.row + 2; ++row)
    for (int col = unit.position.col - 2; col <= unit.position.col + 2; ++col) {
      const Position cell{row, col};
      // The bounds are tested first, so unitAt is asked only about cells on the board.
      if (row < 0 || col < 0 || row >= state.boardHeight || col >= state.boardWidth || state.unitAt(cell)) continue;
      cells.push_back(cell);
    }
  return cells;
}

void AIHeatmapOnTheMidGameBoard(benchmark::State& bench) {
  const std::unique_ptr<GameState> state = midGameBoard(log::nullSink());
  const AIPersonality personality = AIPersonality::defaultPersonality();
  const AIBoardView view(*state, Player::player1);
  // DoNotOptimize keeps the compiler from dropping a call whose result nobody reads.
  for (auto _ : bench) benchmark::DoNotOptimize(ThreatHeatmap::compute(state->boardSize(), personality, view));
}
BENCHMARK(AIHeatmapOnTheMidGameBoard)->Unit(benchmark::kMicrosecond);

void AISummonCellChoice(benchmark::State& bench) {
  const std::unique_ptr<GameState> state = midGameBoard(log::nullSink());
  const AIPersonality personality = AIPersonality::defaultPersonality();
  const AIBoardView view(*state, Player::player1);
  // Computed once, outside the loop, so its cost stays out of the summon figure. The chooser gets
  // its address, so it must outlive the loop.
  const ThreatHeatmap heatmap = ThreatHeatmap::compute(state->boardSize(), personality, view);
  const CardRef card = unitCard("recruit", 10, 3, true);
  const std::vector<Position> candidates = AITactics::getValidSummonPositions(view, 1, 1);
  for (auto _ : bench)
    benchmark::DoNotOptimize(AITactics::chooseBestSummonPosition(*card, &heatmap, &personality, candidates, view));
  // Reported beside the time, so that a change in the number of candidates is not mistaken for a
  // change in speed.
  bench.counters["cells"] = static_cast<double>(candidates.size());
}
BENCHMARK(AISummonCellChoice)->Unit(benchmark::kMicrosecond);

void AIAttackTargetChoice(benchmark::State& bench) {
  const std::unique_ptr<GameState> state = midGameBoard(log::nullSink());
  const AIPersonality personality = AIPersonality::defaultPersonality();
  const AIBoardView view(*state, Player::player1);
  // Calling front() needs at least one player 1 unit of the unit category on the board.
  const UnitRef attacker = decisionUnitsOf(*state, Player::player1).front();
  const std::vector<UnitRef> targets = decisionUnitsOf(*state, Player::player2);
  for (auto _ : bench)
    benchmark::DoNotOptimize(AITactics::chooseBestAttackWithManifest(*attacker, &personality, targets, view));
  bench.counters["targets"] = static_cast<double>(targets.size());
}
BENCHMARK(AIAttackTargetChoice)->Unit(benchmark::kMicrosecond);

void AIMoveChoice(benchmark::State& bench) {
  const std::unique_ptr<GameState> state = midGameBoard(log::nullSink());
  const AIPersonality personality = AIPersonality::defaultPersonality();
  const AIBoardView view(*state, Player::player1);
  const ThreatHeatmap heatmap = ThreatHeatmap::compute(state->boardSize(), personality, view);
  AIGoalManager goals;
  // The goals are set before the loop, so the timed call covers the move choice and not the goal
  // update.
  goals.updateGoals(view, personality);
  const UnitRef unit = decisionUnitsOf(*state, Player::player1).front();
  const std::vector<Position> cells = decisionCellsAround(*state, *unit);
  for (auto _ : bench)
    benchmark::DoNotOptimize(AITactics::chooseBestMovePosition(view, goals, &heatmap, &personality, cells,
                                                               StrategicStance::advancing, *unit));
  bench.counters["cells"] = static_cast<double>(cells.size());
}
BENCHMARK(AIMoveChoice)->Unit(benchmark::kMicrosecond);

// A match in player 1's main phase of turn 6: six units a side in the middle, a hand of six unit
// cards and 6 of 10 Flow.
std::unique_ptr<GameManager> decisionMatch(VirtualScheduler& scheduler) {
  auto manager = std::make_unique<GameManager>(scheduler, GameManagerOptions{.logSink = nullptr});
  const auto side = [](const std::string& name) {
    std::vector<CardRef> deck;
    // The stats cycle with the index: card 7 gets 8 + 2 = 10 and 2 + 1 = 3.
    for (int i = 0; i < 30; ++i)
      deck.push_back(unitCard(name + "_recruit_" + std::to_string(i), 8 + i % 5, 2 + i % 3, true));
    // Copied out of its reference so that the hero flag can be set before the card is wrapped
    // again.
    CardModel champion = *unitCard(name + "_champion", 20, 3, true);
    champion.stats->isHeroUnit = true;
    return MatchSide{.champion = makeCardRef(std::move(champion)), .deck = std::move(deck), .name = name};
  };
  // Seeded before initializeGame, so that random draws made from this seed during set-up repeat
  // between runs.
  manager->setRandomSeed(6);
  manager->initializeGame(side("ann"), side("ben"),
                          MatchSetupOptions{.debugMode = true, .player1IsAI = true, .player2IsAI = true});
  manager->endMulliganPhase();
  // No screen is attached, so each activation is acknowledged at once. The capture refers to the
  // GameManager itself, not to the local unique_ptr, so it stays valid after the pointer is
  // returned.
  manager->activationManager->onActivationStarted = [&manager = *manager](const CardActivationRef&) {
    manager.activationManager->signalDisplayComplete();
  };
  GameState& state = *manager->gameState;
  for (const Player owner : {Player::player1, Player::player2}) {
    const bool one = owner == Player::player1;
    for (int i = 0; i < 6; ++i) {
      // Each side stands in two rows of three, on columns 5, 7 and 9. Player 1 takes rows 8 and 9,
      // player 2 rows 5 and 6; for i = 4 the cells are (9, 7) and (6, 7).
      const Position cell{one ? 8 + i / 3 : 5 + i / 3, 5 + 2 * (i % 3)};
      UnitRef unit = makeUnit(unitCard("soldier_" + std::to_string(i), 10 + i, 2 + i % 3, true),
                              state.generateInstanceId(std::string(kPlayerTable.name(owner)) + "_unit"), owner, cell);
      state.placeUnit(unit, cell);
    }
  }
  // Drops whatever set-up dealt, so the hand is exactly the six cards added next.
  state.player1.hand.clear();
  for (int i = 0; i < 6; ++i) state.player1.hand.push_back(unitCard("hand_" + std::to_string(i), 9, 3, true));
  state.phase = GamePhase::mainPhase;
  state.currentPlayer = Player::player1;
  state.turnNumber = 6;
  state.player1.flow = 6;
  state.player1.maxFlow = 10;
  // Done after both sides are placed, so that vision reflects the final positions.
  state.calculateVision(Player::player1);
  state.calculateVision(Player::player2);
  return manager;
}

// One whole main phase: its thinking, summons and pacing waits (on a virtual clock, so only the
// thinking costs time).
void AIProcessTurnOnAMidGameBoard(benchmark::State& bench) {
  for (auto _ : bench) {
    bench.PauseTiming();
    // Declared before the manager and the controller, so it is destroyed after both.
    VirtualScheduler scheduler;
    std::unique_ptr<GameManager> manager = decisionMatch(scheduler);
    AIController computer(Player::player1, *manager, AIConfig::matchDefaults());
    bench.ResumeTiming();
    spawn(computer.processTurn(), "main phase");
    // Drives the spawned task through its waits until the scheduler has nothing left to run.
    scheduler.runUntilIdle();
    bench.PauseTiming();
    // The controller was built on the manager, so it is disposed first. The last run then drains
    // remaining work while both objects still exist.
    computer.dispose();
    manager->dispose();
    scheduler.runUntilIdle();
    bench.ResumeTiming();
  }
}
BENCHMARK(AIProcessTurnOnAMidGameBoard)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zv
