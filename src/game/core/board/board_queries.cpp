/*
 * Tests a cell against one side's deployment zone, taking the centre columns first, then the
 * board's edges, then that side's rows.
 */
#include "game/core/board/board_queries.h"

#include <algorithm>

namespace zv {

bool isInDeploymentZone(const Position& position, Player player, int boardWidth, int boardHeight) {
  const int centre = boardWidth / 2;
  if (position.col < centre - 2 || position.col > centre + 2) return false;
  // On a board narrower than five columns the centre band runs past the edges, so the column
  // bounds are still needed.
  if (position.col < 0 || position.col >= boardWidth || position.row < 0 || position.row >= boardHeight) return false;
  if (player == Player::player2) return position.row <= 2;
  return position.row >= std::min(12, boardHeight - 3);
}

}  // namespace zv
