#pragma once

#include "game/core/models/game_enums.h"

namespace zv {

// One value for each side, always both present: the per-side tables of the match (what each side
// sees, has seen and remembers) read `table[player]` without a missing-key case.
template <typename T>
struct PerPlayer {
  T player1{};
  T player2{};

  T& operator[](Player player) { return player == Player::player1 ? player1 : player2; }
  const T& operator[](Player player) const { return player == Player::player1 ? player1 : player2; }

  friend bool operator==(const PerPlayer&, const PerPlayer&) = default;
};

}  // namespace zv
