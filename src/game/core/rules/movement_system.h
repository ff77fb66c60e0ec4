#pragma once

#include <string>
#include <vector>

#include "game/core/models/tile.h"
#include "game/core/models/unit_on_board.h"

namespace zv {

// The rules a step onto a cell follows: where a one-cell unit may stand, and how standing in water
// changes its statuses. Stateless; the game state's move applies them.

inline constexpr const char* kWaterloggedStatus = "waterlogged";

// Whether a move may end on a tile. Carries no reason: the movement executor words the refusal.
struct MoveValidation {
  bool isValid = false;

  static constexpr MoveValidation valid() { return {true}; }
  static constexpr MoveValidation invalid() { return {false}; }
  friend constexpr bool operator==(const MoveValidation&, const MoveValidation&) = default;
};

// Statuses a unit gains and loses by arriving somewhere.
struct StatusUpdate {
  std::vector<std::string> statusesToAdd{};
  std::vector<std::string> statusesToRemove{};

  friend bool operator==(const StatusUpdate&, const StatusUpdate&) = default;
};

// A one-cell unit may stand on a tile inside the square board of side `boardSize` that is not
// blocked and holds no unit at all, a friend or the moving unit itself included. Water never stops
// a move, whatever `unit` can do. `occupant` is the unit registered on the tile, or null.
MoveValidation validateMoveToTile(int boardSize, const Tile& tile, const UnitRef& occupant, const UnitOnBoard& unit);

// After a move onto `destinationTile`: a unit in water becomes waterlogged unless it flies, hovers
// or moves through water, and a unit on dry ground dries off. A larger unit is in water when any
// cell of its footprint at the destination is; cells without a tile count as dry.
StatusUpdate getStatusUpdateAfterMove(const UnitOnBoard& unit, const Tile& destinationTile, const TileMap& tiles);

}  // namespace zv
