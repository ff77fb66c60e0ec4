#pragma once

#include "game/core/models/game_enums.h"

namespace zv::test {

// The side the computer opponent plays in the opponent's suites, and the side it plays against.
inline constexpr Player kAI = Player::player1;
inline constexpr Player kEnemy = Player::player2;

}  // namespace zv::test
