/*
 * Decides whether a trap may be set on one tile and, with the same two checks, which cells of the
 * board qualify. Placement rules and the card's tile type limit are separate checks, and a cell
 * must pass both. The limit comes from trapAllowedTileTypes, where unset means no limit. Nothing
 * here changes the board.
 */
#include "game/core/systems/trap_placement_system.h"

#include <algorithm>

namespace zv {

TrapPlacementResult validateTrapPlacement(GamePhase phase, std::optional<Player> occupantOwner, Player player,
                                          const Tile& tile) {
  if (tile.type == TileType::blocked) return TrapPlacementResult::failure(kTrapOnBlockedTileReason);
  if (occupantOwner && *occupantOwner != player) return TrapPlacementResult::failure(kTrapUnderEnemyReason);
  if (tile.getTrapForPlayer(player) != nullptr) return TrapPlacementResult::failure(kTrapAlreadySetReason);
  // Tested last, so a blocked tile reports that it is blocked even outside the main phase.
  if (phase != GamePhase::mainPhase) return TrapPlacementResult::failure(kTrapOutsideMainPhaseReason);
  return TrapPlacementResult::valid();
}

TrapPlacementResult validateTileTypeRestriction(const std::optional<std::vector<TileType>>& allowedTileTypes,
                                                TileType tileType) {
  // A list that is set but empty refuses every type, unlike an unset one.
  if (allowedTileTypes &&
      std::find(allowedTileTypes->begin(), allowedTileTypes->end(), tileType) == allowedTileTypes->end()) {
    return TrapPlacementResult::failure(kTrapTileTypeReason);
  }
  return TrapPlacementResult::valid();
}

std::vector<Position> getValidTrapPositions(const std::optional<std::vector<TileType>>& allowedTileTypes,
                                            const PositionMap<UnitRef>& unitsByPosition, GamePhase phase, Player player,
                                            const TileMap& tiles) {
  std::vector<Position> cells;
  for (const auto& [cell, tile] : tiles) {
    const auto occupant = unitsByPosition.find(cell);
    // No entry, a null unit and a neutral unit all give no owner, so none of them rules the cell
    // out.
    const std::optional<Player> owner =
        occupant != unitsByPosition.end() && occupant->second ? occupant->second->owner : std::nullopt;
    if (validateTrapPlacement(phase, owner, player, tile).isValid &&
        validateTileTypeRestriction(allowedTileTypes, tile.type).isValid) {
      cells.push_back(cell);
    }
  }
  return cells;
}

std::optional<std::vector<TileType>> trapAllowedTileTypes(const CardModel& trapCard) {
  if (!trapCard.trapConfig || !trapCard.trapConfig->allowedTiles) return std::nullopt;
  std::vector<TileType> types;
  // A list holding one unknown name therefore allows grass alone, rather than nothing.
  for (const std::string& name : *trapCard.trapConfig->allowedTiles)
    types.push_back(kTileTypeTable.parseOr(name, TileType::grass));
  return types;
}

}  // namespace zv
