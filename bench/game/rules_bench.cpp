// The rules that run on every action of a match: sight, moves, chains and the unit bonus sums.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/game/boards.h"
#include "game/chain/chain_controller.h"
#include "game/core/rules/vision_system.h"
#include "game/pathfinding/pathfinder.h"

namespace zv {
namespace {

// Both sides' sight rebuilt whole, as after every action.
void VisionRecomputeMidGame(benchmark::State& state) {
  const std::unique_ptr<GameState> match = bench::midGameBoard(log::nullSink());
  for (auto _ : state) {
    match->calculateVision(Player::player1);
    match->calculateVision(Player::player2);
  }
  state.counters["units"] = static_cast<double>(match->unitsById().size());
}
BENCHMARK(VisionRecomputeMidGame)->Unit(benchmark::kMicrosecond);

// The same after one unit of each side has moved a cell and been hit, so each side sees a changed
// enemy and its own sight has moved.
void VisionAfterAMoveMidGameBoard(benchmark::State& state) {
  const std::unique_ptr<GameState> match = bench::midGameBoard(log::nullSink());
  struct Walker {
    UnitRef unit;
    Position home;
    Position away;
  };
  std::vector<Walker> walkers;
  for (const Player side : {Player::player1, Player::player2}) {
    for (const UnitRef& unit : match->getPlayerUnits(side)) {
      if (unit->category != UnitCategory::unit) continue;
      for (const Position& cell : unit->position.orthogonalNeighbors()) {
        const Tile* tile = match->getTile(cell);
        if (tile == nullptr || !tile->canBeEntered() || match->unitAt(cell) != nullptr) continue;
        walkers.push_back({unit, unit->position, cell});
        break;
      }
      if (!walkers.empty() && walkers.back().unit == unit) break;
    }
  }
  int step = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (const Walker& walker : walkers) {
      walker.unit->hasMoved = false;
      match->moveUnit(walker.unit, step % 2 == 0 ? walker.away : walker.home);
      walker.unit->hp = 5 + step % 3;
    }
    ++step;
    state.ResumeTiming();
    match->calculateVision(Player::player1);
    match->calculateVision(Player::player2);
  }
  state.counters["walkers"] = static_cast<double>(walkers.size());
}
BENCHMARK(VisionAfterAMoveMidGameBoard)->Unit(benchmark::kMicrosecond);

// Every cell a unit may end its move on, for a walker of move 2 among the walls and a scout of
// move 5 in the open middle of the board.
void reachableCells(benchmark::State& state, int move, Position cell) {
  const std::unique_ptr<GameState> match = bench::midGameBoard(log::nullSink());
  CardModel card = *bench::unitCard("scout", 8, 2);
  card.stats->move = move;
  const UnitRef scout = makeUnit(makeCardRef(std::move(card)), "player1_scout", Player::player1, cell);
  match->placeUnit(scout, cell);
  const Pathfinder pathfinder(*match);
  std::size_t cells = 0;
  for (auto _ : state) {
    const auto reachable = pathfinder.getReachablePositions(*scout);
    cells = reachable.size();
    benchmark::DoNotOptimize(cells);
  }
  state.counters["cells"] = static_cast<double>(cells);
}

void ReachableCellsMoveTwo(benchmark::State& state) { reachableCells(state, 2, {11, 3}); }
BENCHMARK(ReachableCellsMoveTwo)->Unit(benchmark::kMicrosecond);

void ReachableCellsMoveFive(benchmark::State& state) { reachableCells(state, 5, {7, 11}); }
BENCHMARK(ReachableCellsMoveFive)->Unit(benchmark::kMicrosecond);

// Lines of sight from the first champion to every cell of the board, past the walls, units and
// bushes of the middle of a match.
void LineOfSightAcrossTheBoard(benchmark::State& state) {
  const std::unique_ptr<GameState> match = bench::midGameBoard(log::nullSink());
  const Position from = match->player1.championUnit->position;
  const SightTest blocks = [&match](const Position& cell) {
    const Tile* tile = match->getTile(cell);
    if (tile == nullptr || tile->blocksVision()) return true;
    const UnitRef occupant = match->unitAt(cell);
    return occupant != nullptr && occupant->blocksVision;
  };
  const int size = match->boardSize();
  int clear = 0;
  for (auto _ : state) {
    clear = 0;
    for (int row = 0; row < size; ++row)
      for (int col = 0; col < size; ++col) clear += hasLineOfSight(from, {row, col}, blocks) ? 1 : 0;
    benchmark::DoNotOptimize(clear);
  }
  state.SetItemsProcessed(state.iterations() * size * size);
  state.counters["clear"] = clear;
}
BENCHMARK(LineOfSightAcrossTheBoard)->Unit(benchmark::kMicrosecond);

CardEffect trigger(std::string when, std::string effect, std::string target) {
  return CardEffect{.trigger = std::move(when), .effect = std::move(effect), .target = std::move(target), .value = 1};
}

// One summon answered by a chain of three links: two triggers of the summoned unit and one of an
// enemy that watches for summons, resolved last in, first out through the effect resolver.
void ChainOfThreeLinks(benchmark::State& state) {
  const std::unique_ptr<GameState> match = bench::midGameBoard(log::nullSink());
  match->turnNumber = 5;
  match->currentPlayer = Player::player1;
  CardModel herald = *bench::unitCard("herald", 9, 2);
  herald.effects = {trigger("on_summon", "buff_stats", "self"), trigger("when_summoned", "buff_stats", "self")};
  CardModel watcher = *bench::unitCard("watcher", 9, 2);
  watcher.effects = {trigger("when_opponent_summons", "buff_stats", "self")};
  const UnitRef summoned = makeUnit(makeCardRef(std::move(herald)), "player1_herald", Player::player1, {11, 3});
  const UnitRef watching = makeUnit(makeCardRef(std::move(watcher)), "player2_watcher", Player::player2, {3, 3});
  match->placeUnit(summoned, summoned->position);
  match->placeUnit(watching, watching->position);
  ChainController chain;
  chain.setGameState(match.get());
  std::shared_ptr<ResponseWindow> window;
  chain.chainManager.onWindowOpened = [&](ResponseWindow&) { window = chain.chainManager.activeWindow(); };
  for (auto _ : state) {
    chain.onUnitSummoned(summoned, summoned->card);
    // The buffs must not grow without end over millions of iterations.
    state.PauseTiming();
    summoned->atk = 2;
    watching->atk = 2;
    state.ResumeTiming();
  }
  state.counters["links"] = window && window->chain ? static_cast<double>(window->chain->links.size()) : 0.0;
}
BENCHMARK(ChainOfThreeLinks)->Unit(benchmark::kMicrosecond);

// The game state's pass over every unit at each shift between Sun and Moon: each unit's item
// record rebuilt from its two items.
void RecalculateAllUnitBonusesThirtyUnits(benchmark::State& state) {
  const std::unique_ptr<GameState> match = bench::thirtyUnitBoard();
  for (auto _ : state) match->recalculateAllUnitBonuses();
  state.counters["units"] = static_cast<double>(match->unitsById().size());
}
BENCHMARK(RecalculateAllUnitBonusesThirtyUnits)->Unit(benchmark::kMicrosecond);

// What combat and the computer opponent read most: every unit's effective stats and the effective
// ATK of each of its manifests, each a sum over the unit's bonus records.
void EffectiveStatsThirtyUnits(benchmark::State& state) {
  const std::unique_ptr<GameState> match = bench::thirtyUnitBoard();
  const std::vector<UnitRef> units = match->unitList();
  for (auto _ : state) {
    long total = 0;
    for (const UnitRef& unit : units) {
      total += unit->effectiveAtkWithItems() + unit->effectiveDefWithItems() + unit->effectiveSpeedWithItems() +
               unit->effectiveMoveWithItems() + unit->effectiveVisionWithItems() + unit->maxHp();
      for (const std::string& manifest : unit->basicAttackManifests) total += unit->getEffectiveManifestAtk(manifest);
      total += unit->hasFlying() + unit->hasStealth() + unit->isDamageImmune();
    }
    benchmark::DoNotOptimize(total);
  }
  state.counters["units"] = static_cast<double>(units.size());
}
BENCHMARK(EffectiveStatsThirtyUnits)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zv
