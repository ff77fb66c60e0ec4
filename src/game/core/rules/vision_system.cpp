#include "game/core/rules/vision_system.h"

#include <cstdlib>

namespace zv {

PositionSet calculateVisionFromPoint(const Position& origin, int range, int boardSize, const SightTest& blocksSight) {
  PositionSet seen;
  seen.insert(origin);
  for (int row = 0; row < boardSize; ++row) {
    for (int col = 0; col < boardSize; ++col) {
      const Position cell{row, col};
      if (origin.chebyshevDistanceTo(cell) <= range && hasLineOfSight(origin, cell, blocksSight)) seen.insert(cell);
    }
  }
  return seen;
}

bool hasLineOfSight(const Position& from, const Position& to, const SightTest& blocksSight) {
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

PositionSet getSetupPhaseVisibility(Player player, int boardSize) {
  PositionSet visible;
  for (int row = 0; row < boardSize; ++row) {
    const bool deploymentRow = player == Player::player2 ? row <= 2 : row >= 12;
    if (!deploymentRow) continue;
    for (int col = 5; col <= 9 && col < boardSize; ++col) visible.insert(Position{row, col});
  }
  return visible;
}

}  // namespace zv
