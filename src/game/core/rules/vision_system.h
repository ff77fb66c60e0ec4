#pragma once

#include <functional>

#include "game/core/models/game_enums.h"
#include "game/core/models/position.h"

namespace zv {

// Answers, for one viewer, whether a cell blocks sight. The caller decides what blocks (bushes,
// vision-blocking units, cells without a tile); it may be asked about cells off the board.
using SightTest = std::function<bool(const Position&)>;

// The cells seen from `origin` within `range` (Chebyshev) over the square board of side
// `boardSize`: the origin first, whatever the range, then the other cells in row-major order.
PositionSet calculateVisionFromPoint(const Position& origin, int range, int boardSize, const SightTest& blocksSight);

// Walks the Bresenham line between the two cells. Only the cells strictly between them can block,
// and a diagonal step onto such a cell is also blocked when both of its side cells block. The end
// cells are never tested, so a blocking cell can itself be seen, and the squeeze of the last step
// into `to` does not hide it.
bool hasLineOfSight(const Position& from, const Position& to, const SightTest& blocksSight);

// What a side sees while champions and castles are placed: its deployment rows (0 to 2 for player
// 2, 12 and beyond for player 1) at columns 5 to 9, within the square board. No line of sight.
PositionSet getSetupPhaseVisibility(Player player, int boardSize);

}  // namespace zv
