#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/core/models/game_enums.h"
#include "game/core/models/position.h"
#include "game/core/models/tile_trap.h"
#include "game/core/models/tile_type.h"
#include "game/core/models/tile_upgrade.h"

namespace zv {

// One cell of the board. Tiles are made once with the match and changed in place: upgrades are
// built and destroyed, traps set and removed; the terrain stays.
struct Tile {
  Tile() = default;
  explicit Tile(Position position, TileType type = TileType::grass) : position(position), type(type) {}

  Position position;
  TileType type = TileType::grass;
  bool isHighlighted = false;        // shown by the developer readout; no rule uses it
  std::vector<std::string> effects;  // effect texts the tile panels list
  std::optional<TileUpgrade> upgrade;
  std::vector<TileTrap> traps;  // in the order set; at most one per owner
  std::optional<std::string> artVariant;

  // Water terrain without a wood bridge over it.
  bool causesWaterlogged() const;
  // River, water, ocean, river mouth or coast, bridged or not.
  bool isWater() const { return isWaterTileType(type); }
  // Water that stops a walker: a wood bridge over it makes it dry ground.
  bool isWaterForMovement() const { return isWater() && !(upgrade && upgrade->isWoodBridge()); }
  bool canBeEntered() const { return type != TileType::blocked; }
  // A bush, of the terrain or as an upgrade: it hides what lies behind it from units without high
  // vision, and the units standing in it (providesConcealment is the same test).
  bool blocksVision() const { return type == TileType::bush || (upgrade && upgrade->isBush()); }
  bool providesConcealment() const { return blocksVision(); }
  bool hasTrap() const { return !traps.empty(); }
  // Whether a trap of anyone but `player` lies here.
  bool hasEnemyTrap(Player player) const;
  // Refused (false, nothing changed) when the trap's owner already has a trap on this tile.
  bool addTrap(TileTrap trap);
  // The first trap of that owner, taken off the tile; nullopt and no change when there is none.
  std::optional<TileTrap> removeTrap(Player owner);
  std::optional<TileTrap> removeTrapById(std::string_view trapId);
  // The first trap of that owner, or null. The pointer lives until the trap list next changes.
  const TileTrap* getTrapForPlayer(Player owner) const;
  TileTrap* getTrapForPlayer(Player owner);

  friend bool operator==(const Tile&, const Tile&) = default;
};

// The board: every cell that has a tile, in the order the tiles were made. In one vector, like
// StatMap: tiles are made with the board and never added or removed later (so references to them
// stay valid), and a copy of the match copies them in one piece.
using TileMap = tsl::ordered_map<Position, Tile, std::hash<Position>, std::equal_to<Position>,
                                 std::allocator<std::pair<Position, Tile>>, std::vector<std::pair<Position, Tile>>>;

}  // namespace zv
