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
  return lineOfSightClear(from, to, blocksSight);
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
