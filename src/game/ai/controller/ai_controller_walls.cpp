#include <algorithm>
#include <cstdlib>
#include <vector>

#include <fmt/format.h>

#include "game/ai/ai_board_view.h"
#include "game/ai/ai_tactics.h"
#include "game/ai/controller/ai_controller.h"
#include "game/core/board/board_queries.h"
#include "game/core/models/wall_card.h"
#include "game/game_state.h"
#include "game/orchestration/game_manager.h"

namespace zv {
namespace {

constexpr int kWallsMiddleColumn = 7;
constexpr int kZoneFirstColumn = 5;
constexpr int kZoneLastColumn = 9;

int wallRowOf(Player player) { return player == Player::player1 ? 11 : 3; }

}  // namespace

// Frees the side's units boxed into the deployment zone: for each, the fewest own walls, those
// nearest the zone's middle column first, until it can get to the exit cell.
Task<void> AIController::_tryDemolishWalls() {
  GameState& state = _state();
  if (state.phase != GamePhase::mainPhase) co_return;

  const auto isOwnWall = [&](const UnitRef& unit) {
    return unit != nullptr && unit->owner == aiPlayer && unit->card->id == kWallCardId;
  };
  std::vector<UnitRef> candidates;
  for (const UnitRef& unit : state.getPlayerUnits(aiPlayer)) {
    if (!isInDeploymentZone(unit->position, aiPlayer, state.boardWidth, state.boardHeight)) continue;
    if (AITactics::baseMoveOf(*unit->card) <= 0 || unit->category == UnitCategory::building) continue;
    candidates.push_back(unit);
  }
  // Large units first, as they need the widest way out; then the dearer ones.
  std::stable_sort(candidates.begin(), candidates.end(), [](const UnitRef& a, const UnitRef& b) {
    if (a->isMultiTile() != b->isMultiTile()) return a->isMultiTile();
    return a->card->cost > b->card->cost;
  });

  const Position exit = AITactics::exitCell(aiPlayer);
  const auto canGetOut = [&](const UnitRef& unit) {
    return _canReachPosition(unit->position, exit, AIBoardView(state, aiPlayer), unit->height, unit->width);
  };
  for (const UnitRef& unit : candidates) {
    if (canGetOut(unit)) continue;
    _log(fmt::format("[AI] Unit {} at {} is trapped in deployment zone", unit->card->name, unit->position.toString()));

    PositionSet walls;
    const std::vector<Position> ownCells = unit->getOccupiedPositions();
    for (const Position& cell : ownCells) {
      for (const Position& next : cell.allNeighbors()) {
        if (std::find(ownCells.begin(), ownCells.end(), next) != ownCells.end()) continue;
        if (isOwnWall(state.unitAt(next))) walls.insert(next);
      }
    }
    for (int col = kZoneFirstColumn; col <= kZoneLastColumn; ++col) {
      const Position cell{wallRowOf(aiPlayer), col};
      if (isOwnWall(state.unitAt(cell))) walls.insert(cell);
    }
    std::vector<Position> order(walls.begin(), walls.end());
    std::stable_sort(order.begin(), order.end(), [](const Position& a, const Position& b) {
      return std::abs(a.col - kWallsMiddleColumn) < std::abs(b.col - kWallsMiddleColumn);
    });

    // One wall at a time, testing the way out again before each, so a unit freed by the first
    // wall costs only that one.
    for (const Position& cell : order) {
      if (canGetOut(unit)) break;
      const UnitRef wall = state.unitAt(cell);
      if (wall == nullptr || state.demolishWall(wall, aiPlayer)) continue;
      _log(fmt::format("[AI] Demolished wall at {} to free trapped unit {}", cell.toString(), unit->card->name));
      _report(GameActionMessage(
          GameActionFields{.action = "demolish_wall", .position = WirePosition(cell), .unitId = wall->instanceId}));
      co_await _pause(_config.delayMs);
    }
  }
}

}  // namespace zv
