#include "game/ai/ai_tactics.h"

#include <algorithm>

#include "game/game_state.h"

namespace zv {

namespace {

// Whether the unit's card builds with `material`: a passive "builder" whose value lists it under
// "materials".
bool buildsWith(const UnitOnBoard& unit, const std::string& material) {
  if (!unit.card) return false;
  for (const CardEffect& effect : unit.card->effects) {
    if (effect.trigger != "passive" || effect.effect != "builder") continue;
    const Json value = effect.effectiveValue();
    if (!value.is_object()) continue;
    const auto materials = value.find("materials");
    if (materials == value.end() || !materials->is_array()) continue;
    for (const Json& entry : *materials)
      if (entry.is_string() && entry.get<std::string>() == material) return true;
  }
  return false;
}

bool acceptsTerrain(const Tile& tile, const std::optional<std::vector<std::string>>& placementTerrain) {
  if (!placementTerrain) {
    return tile.type != TileType::river && tile.type != TileType::ocean && tile.type != TileType::riverOcean;
  }
  if (tile.upgrade && tile.upgrade->isWoodBridge()) return false;
  const std::string_view typeName = kTileTypeTable.name(tile.type);
  return std::find(placementTerrain->begin(), placementTerrain->end(), typeName) != placementTerrain->end();
}

}  // namespace

PositionSet AITactics::getBuilderPlacementPositions(Player player, const GameState& state,
                                                    const std::optional<std::string>& material,
                                                    const std::optional<std::vector<std::string>>& placementTerrain) {
  PositionSet cells;
  if (!material) return cells;
  const int size = state.boardSize();
  for (const UnitRef& builder : state.getPlayerUnits(player)) {
    if (!buildsWith(*builder, *material)) continue;
    for (const Position& cell : builder->position.orthogonalNeighbors()) {
      if (cell.row < 0 || cell.row >= size || cell.col < 0 || cell.col >= size) continue;
      if (state.unitAt(cell) || !state.isVisibleTo(cell, player)) continue;
      const Tile* tile = state.getTile(cell);
      if (tile == nullptr || !acceptsTerrain(*tile, placementTerrain)) continue;
      cells.insert(cell);
    }
  }
  return cells;
}

}  // namespace zv
