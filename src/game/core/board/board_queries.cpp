#include "game/core/board/board_queries.h"

namespace zv {

bool isInDeploymentZone(const Position& position, Player player) {
  if (position.col < 5 || position.col > 9) return false;
  return player == Player::player2 ? position.row <= 2 : position.row >= 12;
}

}  // namespace zv
