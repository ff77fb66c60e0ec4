#pragma once

#include <concepts>
#include <optional>
#include <vector>

#include "game/core/models/game_enums.h"
#include "game/core/models/position.h"

namespace zv {

// Each side's deployment zone, counted from the board's own size so that every board has both:
// the five centre columns (columns / 2 - 2 to columns / 2 + 2) of rows 0 to 2 for player 2, and
// of the rows from min(12, rows - 3) to the bottom edge for player 1. On the standard 15 x 15
// board that is columns 5 to 9 of rows 0 to 2 and 12 to 14. Champions, castles and summoned
// units are set here.
bool isInDeploymentZone(const Position& position, Player player, int boardWidth, int boardHeight);

// The smallest board that holds both deployment zones apart: the five centre columns, and rows 0
// to 2 clear of player 1's rows from rows - 3 down.
inline constexpr int kMinBoardWidth = 5;
inline constexpr int kMinBoardHeight = 6;
// The longest side a board may have: its tiles still fit the match screen, and the engine's work
// per cell stays small.
inline constexpr int kMaxBoardSide = 64;

// A unit handle whose `owner` is a side or none (neutral), such as std::shared_ptr<UnitOnBoard>.
template <typename U>
concept OwnedUnitHandle = requires(const U& unit) {
  { unit->owner } -> std::convertible_to<std::optional<Player>>;
};

// The units of `player`, in the order of `units` (the match passes them in placement order).
template <typename Units>
requires OwnedUnitHandle<typename Units::value_type> std::vector<typename Units::value_type> getPlayerUnits(
    Player player, const Units& units) {
  std::vector<typename Units::value_type> owned;
  for (const auto& unit : units)
    if (unit->owner == player) owned.push_back(unit);
  return owned;
}

// A setup cell has a tile, lies in the player's zone and holds no unit. The unit registry has an
// entry for every cell a unit covers, so a cell under a larger unit's footprint is taken too; the
// footprint of the piece being placed is the setup step's own check.
template <typename UnitsByPosition, typename Tiles>
bool isValidSetupPosition(const UnitsByPosition& unitsByPosition, Player player, const Position& position,
                          const Tiles& tiles, int boardWidth, int boardHeight) {
  return tiles.find(position) != tiles.end() && isInDeploymentZone(position, player, boardWidth, boardHeight) &&
         unitsByPosition.find(position) == unitsByPosition.end();
}

}  // namespace zv
