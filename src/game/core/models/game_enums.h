#pragma once

#include "core/text/enum_table.h"

namespace zv {

// A side of the match. Units, upgrades and traps without an owner are neutral, and neutral is not
// a side: owners are held as std::optional<Player>.
enum class Player { player1, player2 };

inline constexpr auto kPlayerTable =
    makeEnumTable<Player, 2>("Player", {{{Player::player1, "player1"}, {Player::player2, "player2"}}});

// The side's number as the trap records write it: 1 for player 1, 2 for player 2.
constexpr int playerNumber(Player player) { return player == Player::player1 ? 1 : 2; }

// The side facing `player`.
constexpr Player opponentOf(Player player) { return player == Player::player1 ? Player::player2 : Player::player1; }

}  // namespace zv
