#pragma once

#include <optional>
#include <string>
#include <vector>

#include "game/core/models/game_enums.h"
#include "game/core/models/position.h"

namespace zv {

class GameState;

// Board questions the computer opponent shares with the engine's summon checks, so that the
// computer and the rules agree on where a card may go.
class AITactics {
 public:
  // The cells a builder-placed card of `material` may be put on for `player`: the free, visible
  // cells with a tile orthogonally next to the player's units whose passive "builder" lists the
  // material under "materials", builder by builder in placement order, each up, down, left,
  // right. With a terrain list a cell's tile type must be in it and carry no wood bridge; without
  // one it must not be river, ocean or river-ocean. No material: none.
  static PositionSet getBuilderPlacementPositions(
      Player player, const GameState& state, const std::optional<std::string>& material,
      const std::optional<std::vector<std::string>>& placementTerrain = std::nullopt);
};

}  // namespace zv
