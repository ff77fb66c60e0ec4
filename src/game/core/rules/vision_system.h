#pragma once

#include <algorithm>
#include <cstdlib>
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

// The same walk with any callable as the test: the match's own vision passes a look-up in a flat
// table of the board's cells, which it can call without a std::function in between.
template <typename Blocks>
bool lineOfSightClear(const Position& from, const Position& to, const Blocks& blocksSight) {
  if (from == to) return true;
  const int dx = std::abs(to.col - from.col);
  const int dy = std::abs(to.row - from.row);
  const int stepCol = from.col < to.col ? 1 : -1;
  const int stepRow = from.row < to.row ? 1 : -1;
  int error = dx - dy;
  Position current = from;
  Position previous = from;
  while (true) {
    if (current != from) {
      if (current == to) return true;
      if (blocksSight(current)) return false;
      if (current.row != previous.row && current.col != previous.col) {
        // A diagonal step squeezes between two side cells; only both of them together close it.
        const bool firstSideBlocks = blocksSight(Position{previous.row, current.col});
        const bool secondSideBlocks = blocksSight(Position{current.row, previous.col});
        if (firstSideBlocks && secondSideBlocks) return false;
      }
    }
    previous = current;
    if (current == to) return true;
    const int e2 = 2 * error;
    if (e2 > -dy) {
      error -= dy;
      current.col += stepCol;
    }
    if (e2 < dx) {
      error += dx;
      current.row += stepRow;
    }
  }
}

// Hands `visit` the cells calculateVisionFromPoint answers, in its order (the origin first, then
// row-major), each once; only the square of the range around the origin is walked.
template <typename Blocks, typename Visit>
void forEachCellSeenFromPoint(const Position& origin, int range, int boardSize, const Blocks& blocksSight,
                              const Visit& visit) {
  visit(origin);
  if (range < 0) return;
  const int reach = std::min(range, boardSize);
  const int firstRow = std::max(0, origin.row - reach);
  const int lastRow = std::min(boardSize - 1, origin.row + reach);
  const int firstCol = std::max(0, origin.col - reach);
  const int lastCol = std::min(boardSize - 1, origin.col + reach);
  for (int row = firstRow; row <= lastRow; ++row) {
    for (int col = firstCol; col <= lastCol; ++col) {
      const Position cell{row, col};
      if (cell == origin || origin.chebyshevDistanceTo(cell) > range) continue;
      if (lineOfSightClear(origin, cell, blocksSight)) visit(cell);
    }
  }
}

// What a side sees while champions and castles are placed: its deployment rows (0 to 2 for player
// 2, 12 and beyond for player 1) at columns 5 to 9, within the square board. No line of sight.
PositionSet getSetupPhaseVisibility(Player player, int boardSize);

}  // namespace zv
