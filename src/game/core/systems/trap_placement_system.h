#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/core/models/game_enums.h"
#include "game/core/models/game_phase.h"
#include "game/core/models/position.h"
#include "game/core/models/tile.h"
#include "game/core/models/tile_type.h"
#include "game/core/models/unit_on_board.h"
#include "models/card_model.h"

namespace zv {

// The rules for setting a trap card on a tile. Stateless; the trap action shows the reasons as
// they stand, and the computer opponent asks for the cells where a trap may go.

inline constexpr const char* kTrapOnBlockedTileReason = "Cannot place trap on blocked tile";
inline constexpr const char* kTrapUnderEnemyReason = "Cannot place trap on tile occupied by enemy unit";
inline constexpr const char* kTrapAlreadySetReason = "You already have a trap on this tile";
inline constexpr const char* kTrapOutsideMainPhaseReason = "Can only place traps during main phase";
inline constexpr const char* kTrapTileTypeReason = "This trap cannot be placed on this tile type";

struct TrapPlacementResult {
  bool isValid = true;
  // Set exactly when the placement is refused.
  std::optional<std::string> reason{};

  static TrapPlacementResult valid() { return {}; }
  static TrapPlacementResult failure(std::string reason) { return {false, std::move(reason)}; }
  friend bool operator==(const TrapPlacementResult&, const TrapPlacementResult&) = default;
};

// The first rule broken, in this order: a blocked tile; an enemy unit on it (a trap may go under
// the player's own unit or a neutral one); the player's own trap already there (the opponent's
// does not count); outside the main phase. `occupantOwner` is the owner of the unit on the tile,
// unset when the tile is empty or the unit is neutral.
TrapPlacementResult validateTrapPlacement(GamePhase phase, std::optional<Player> occupantOwner, Player player,
                                          const Tile& tile);

// Unset `allowedTileTypes` allows every tile type.
TrapPlacementResult validateTileTypeRestriction(const std::optional<std::vector<TileType>>& allowedTileTypes,
                                                TileType tileType);

// Every cell, in the board's order, where the player could set the trap now: empty outside the
// main phase.
std::vector<Position> getValidTrapPositions(const std::optional<std::vector<TileType>>& allowedTileTypes,
                                            const PositionMap<UnitRef>& unitsByPosition, GamePhase phase, Player player,
                                            const TileMap& tiles);

// The tile types a trap card may be set on: unset when the card has no trap configuration or no
// list. Each name is a tile type value name; a name that matches none counts as grass.
std::optional<std::vector<TileType>> trapAllowedTileTypes(const CardModel& trapCard);

}  // namespace zv
