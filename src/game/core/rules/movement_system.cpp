/*
 * Decides whether a unit may stand on a tile and which water status its arrival brings, returning
 * both as plain values for the caller to apply.
 */
#include "game/core/rules/movement_system.h"

#include "game/core/models/footprint.h"
#include "game/core/rules/passive_ability_system.h"

namespace zv {
namespace {

// The destination tile is tested first, which settles the matter for one-cell units; larger ones
// then look up each footprint cell without adding missing tiles to the map.
bool isWetDestination(const UnitOnBoard& unit, const Tile& destinationTile, const TileMap& tiles) {
  if (destinationTile.causesWaterlogged()) return true;
  if (!unit.isMultiTile()) return false;
  for (const Position& cell : computeFootprint(destinationTile.position, unit.width, unit.height)) {
    const auto it = tiles.find(cell);
    if (it != tiles.end() && it->second.causesWaterlogged()) return true;
  }
  return false;
}

}  // namespace

MoveValidation validateMoveToTile(int boardSize, const Tile& tile, const UnitRef& occupant,
                                  const UnitOnBoard& /*unit*/) {
  const Position& cell = tile.position;
  // Rows and columns count from 0, so a board of side 8 accepts 0 to 7.
  if (cell.row < 0 || cell.row >= boardSize || cell.col < 0 || cell.col >= boardSize) return MoveValidation::invalid();
  if (tile.type == TileType::blocked) return MoveValidation::invalid();
  if (occupant != nullptr) return MoveValidation::invalid();
  return MoveValidation::valid();
}

StatusUpdate getStatusUpdateAfterMove(const UnitOnBoard& unit, const Tile& destinationTile, const TileMap& tiles) {
  StatusUpdate update;
  const bool keepsDry =
      PassiveAbilitySystem::hasFlying(unit) || PassiveAbilitySystem::hasHover(unit) || unit.hasWaterMovement();
  if (isWetDestination(unit, destinationTile, tiles) && !keepsDry) {
    update.statusesToAdd.emplace_back(kWaterloggedStatus);
  } else {
    // Removal is requested even if the unit does not carry the status, and also for a flier above
    // water.
    update.statusesToRemove.emplace_back(kWaterloggedStatus);
  }
  return update;
}

}  // namespace zv
