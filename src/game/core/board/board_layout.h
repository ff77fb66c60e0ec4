#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "core/json/json.h"
#include "game/core/models/game_enums.h"
#include "game/core/models/position.h"
#include "game/core/models/tile.h"
#include "game/core/models/tile_type.h"

namespace zv {

// The standard battlefield: 15 × 15 cells, player 2's base at the top (rows 0 to 2), player 1's at
// the bottom (rows 12 to 14), a river across row 7 that meets the sea on the right, and a central
// stone road between the two gates.
inline constexpr int kDefaultBoardSize = 15;

// Where the river can be crossed on foot.
inline constexpr std::array<Position, 4> kDefaultWoodBridgeCells{Position{7, 2}, Position{7, 6}, Position{7, 7},
                                                                 Position{7, 8}};
// The four bushes of the standard board; every player knows them from the start, whichever map is
// played.
inline constexpr std::array<Position, 4> kDefaultBushCells{Position{5, 2}, Position{5, 11}, Position{9, 2},
                                                           Position{9, 11}};

// The default board, inserted row by row; the same whatever board size the match was given.
TileMap createBoardTiles();

// The terrain of a cell of the default board.
TileType getTileTypeForPosition(int row, int col);

// Whether the cell is one of the 24 starting wall cells, 12 per side.
bool isWallPosition(int row, int col);
// A side's 12 starting wall cells, in the order the walls are placed and numbered: the base's left
// and right columns, the row facing the river (open at its column-7 gate), then its two corners.
std::vector<Position> getWallPositions(Player player);

// Builds the board of a map document: {"tiles": [{"row", "col", "type", "upgrade", "artVariant"}]}.
// Without "tiles" (absent or null) it is the default board; an empty list is an empty board. Cells
// are not checked against any board size, and a later entry for a cell replaces an earlier one.
// Throws JsonTypeError naming the member when the document is not an object, "tiles" is not a
// list, or an entry lacks a "row", "col" or "type" of the right kind.
TileMap createBoardTilesFromMap(const Json& mapData);

// The terrain of a map's "type" word ("stone_floor", "river_ocean" ...); any other word is grass.
TileType parseTileTypeString(std::string_view text);

}  // namespace zv
