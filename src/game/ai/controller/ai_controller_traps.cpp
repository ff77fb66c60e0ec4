#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "game/ai/ai_board_view.h"
#include "game/ai/controller/ai_controller.h"
#include "game/core/systems/trap_placement_system.h"
#include "game/game_state.h"
#include "game/orchestration/game_manager.h"

namespace zv {
namespace {

constexpr int kTrapsPerTurn = 2;
// A best tile below this is not worth a trap.
constexpr double kTrapMinimumScore = 5.0;

bool isOwnModeTrap(const CardModel& trap) { return trap.trapConfig && trap.trapConfig->targetMode == "own"; }

bool trapsInOwnBackRows(const Position& cell, Player side) {
  return side == Player::player1 ? cell.row >= 12 : cell.row <= 2;
}

int trapsForwardRows(const Position& cell, Player side) { return side == Player::player1 ? 14 - cell.row : cell.row; }

}  // namespace

// No guard of its own: an error here ends the rest of the main phase.
Task<void> AIController::_tryPlaceTraps(PlayerState& playerState) {
  std::vector<CardRef> traps;
  for (const CardRef& card : playerState.hand)
    if (card->isTrap()) traps.push_back(card);
  if (traps.empty()) {
    _log("No trap cards in hand");
    co_return;
  }
  _log(fmt::format("Trap cards in hand: {}", traps.size()));

  GameState& state = _state();
  int placed = 0;
  for (const CardRef& card : traps) {
    if (placed >= kTrapsPerTurn) break;
    const int cost = state.getEffectiveCost(*card, aiPlayer);
    if (playerState.flow < cost) {
      _log(fmt::format("Cannot afford trap {} (cost: {}, flow: {})", card->name, cost, playerState.flow));
      continue;
    }
    // The tiles are judged by what the side makes out on them: a unit it cannot see looks like
    // an empty tile, and the engine refuses the placement should one stand there.
    const AIBoardView view(state, aiPlayer);
    UnitsByPosition seen;
    for (const auto& [cell, unit] : state.unitsByPosition())
      if (view.unitSeenAt(cell) != nullptr) seen.insert_or_assign(cell, unit);
    const std::vector<Position> legal =
        getValidTrapPositions(trapAllowedTileTypes(*card), seen, state.phase, aiPlayer, state.tiles);
    if (legal.empty()) {
      _log("No valid positions for trap " + card->name);
      continue;
    }
    const std::optional<Position> cell = _chooseBestTrapPosition(legal, *card);
    if (!cell) {
      _log("No suitable position found for trap " + card->name);
      continue;
    }
    co_await _pause(_config.delayMs / 2);
    const int handIndex = _handIndexOf(card);
    if (const auto refusal = gameManager.placeTrap(card, *cell)) {
      _log(fmt::format("Failed to place trap {}: {}", card->name, *refusal));
      continue;
    }
    _log(fmt::format("Placed trap {} at ({}, {})", card->name, cell->row, cell->col));
    _report(GameActionMessage(GameActionFields{
        .action = "place_trap", .cardIndex = handIndex, .position = WirePosition(*cell), .cardId = card->id}));
    ++placed;
  }
}

// The enemy champion is where the side sees it or last saw it; an enemy trap counts against a
// tile only once it has been revealed to the side.
std::optional<Position> AIController::_chooseBestTrapPosition(const std::vector<Position>& positions,
                                                              const CardModel& trap) const {
  if (positions.empty()) return std::nullopt;
  const GameState& state = _state();
  const AIBoardView view(state, aiPlayer);
  const double forwardBias = personality().positioning.forwardBias;
  const bool ownMode = isOwnModeTrap(trap);
  const UnitSnapshot enemyChampion = view.enemyChampion();
  const UnitRef& ownChampion = view.own().championUnit;

  std::optional<Position> best;
  double bestScore = -100.0;
  for (const Position& cell : positions) {
    double score = 0.0;
    const auto tile = state.tiles.find(cell);
    if (tile != state.tiles.end() && tile->second.upgrade && tile->second.upgrade->isWoodBridge()) score += 20.0;
    if (cell.col >= 6 && cell.col <= 8) score += 10.0;
    if (!ownMode && enemyChampion != nullptr)
      score += 2.0 * std::clamp(10 - cell.chebyshevDistanceTo(enemyChampion->position), 0, 10);
    if (!ownMode && ownChampion != nullptr) {
      const int distance = cell.chebyshevDistanceTo(ownChampion->position);
      if (distance <= 4) score += 1.5 * (5 - distance);
    }
    if (ownMode && ownChampion != nullptr)
      score += 2.0 * std::clamp(8 - cell.chebyshevDistanceTo(ownChampion->position), 0, 8);
    if (trapsInOwnBackRows(cell, aiPlayer)) score -= 25.0;
    const std::vector<TileTrap> known = view.knownTrapsAt(cell);
    if (std::any_of(known.begin(), known.end(), [&](const TileTrap& other) { return other.owner != aiPlayer; }))
      score -= 40.0;
    if (!ownMode) score += trapsForwardRows(cell, aiPlayer) * 0.5 * forwardBias;
    if (score > bestScore) {
      bestScore = score;
      best = cell;
    }
  }
  if (bestScore < kTrapMinimumScore) return std::nullopt;
  return best;
}

}  // namespace zv
