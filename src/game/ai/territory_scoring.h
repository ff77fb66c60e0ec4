#pragma once

#include <cstdint>

#include "core/text/enum_table.h"
#include "game/core/models/game_enums.h"
#include "game/core/models/position.h"

namespace zv {

// The five bands of board rows as one side sees them, from its home edge to the other's. The band
// in the middle is worth more than the enemy's territory behind it: holding the centre beats
// wandering deep, and only the enemy's base is worth more.
enum class BoardZone { ownBase, ownTerritory, contested, enemyTerritory, enemyBase };

inline constexpr auto kBoardZoneTable =
    makeEnumTable<BoardZone, 5>("BoardZone", {{{BoardZone::ownBase, "ownBase"},
                                               {BoardZone::ownTerritory, "ownTerritory"},
                                               {BoardZone::contested, "contested"},
                                               {BoardZone::enemyTerritory, "enemyTerritory"},
                                               {BoardZone::enemyBase, "enemyBase"}}});

// 0.5, 1.0, 2.0, 1.5 and 2.5, in declaration order.
double zoneValue(BoardZone zone);

// The zone of a row for the side: player 1's home is the high rows (12 and beyond), player 2's the
// low rows (2 and before). Only the row counts.
BoardZone zoneForRow(int row, Player player);

// Scores a move by the zones it leaves and enters.
struct TerritoryScoring {
  TerritoryScoring() = delete;  // static operations only

  // (value of the zone entered - value of the zone left) x 10 x weight x the phase factor: 2.0 up
  // to turn 4, 1.5 up to turn 8, 1.0 later. 0.0 for a move inside one zone.
  static double movementTerritoryBonus(const Position& from, const Position& to, Player player, std::int64_t turnNumber,
                                       double weight);
};

}  // namespace zv
