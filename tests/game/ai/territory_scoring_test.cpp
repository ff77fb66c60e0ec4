/*
 * Pins down which zone a board row belongs to for each player, and what a move between zones is
 * worth. Both halves are tables: a parameterized test takes one case, passes its inputs to the
 * scoring code and compares the result with the expected value kept in that case. The move table
 * builds on the row bands that the first table fixes.
 */
#include "game/ai/territory_scoring.h"
#include "support/param_names.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace zv {
namespace {

struct ZoneCase {
  int row;
  Player player;
  BoardZone zone;
  // gtest prints a case through this function. The expected zone is left out, so two entries with
  // the same player and row would read alike.
  friend void PrintTo(const ZoneCase& c, std::ostream* out) { *out << kPlayerTable.name(c.player) << " row " << c.row; }
};

class ZoneForRow : public ::testing::TestWithParam<ZoneCase> {};

TEST_P(ZoneForRow, BandsMirrorBetweenTheSides) {
  EXPECT_EQ(zoneForRow(GetParam().row, GetParam().player), GetParam().zone)
      << "row " << GetParam().row << " for " << kPlayerTable.name(GetParam().player);
}

// Player 1 is tested at both edges of each three-row band, such as 3 and 5. Row 20 lies past the
// last band, 12 to 14, yet still counts as enemy base for player 2.
INSTANTIATE_TEST_SUITE_P(
    Rows, ZoneForRow,
    ::testing::Values(
        ZoneCase{0, Player::player1, BoardZone::enemyBase}, ZoneCase{2, Player::player1, BoardZone::enemyBase},
        ZoneCase{3, Player::player1, BoardZone::enemyTerritory},
        ZoneCase{5, Player::player1, BoardZone::enemyTerritory}, ZoneCase{6, Player::player1, BoardZone::contested},
        ZoneCase{8, Player::player1, BoardZone::contested}, ZoneCase{9, Player::player1, BoardZone::ownTerritory},
        ZoneCase{11, Player::player1, BoardZone::ownTerritory}, ZoneCase{12, Player::player1, BoardZone::ownBase},
        ZoneCase{14, Player::player1, BoardZone::ownBase}, ZoneCase{0, Player::player2, BoardZone::ownBase},
        ZoneCase{2, Player::player2, BoardZone::ownBase}, ZoneCase{3, Player::player2, BoardZone::ownTerritory},
        ZoneCase{7, Player::player2, BoardZone::contested}, ZoneCase{11, Player::player2, BoardZone::enemyTerritory},
        ZoneCase{12, Player::player2, BoardZone::enemyBase}, ZoneCase{20, Player::player2, BoardZone::enemyBase}),
    zv::test::printedName);

struct MoveCase {
  int fromRow;
  int toRow;
  Player player;
  std::int64_t turn;
  double weight;
  double bonus;
  // The weight is printed because the two moves from 12 to 11 at turn 9 share all other inputs.
  friend void PrintTo(const MoveCase& c, std::ostream* out) {
    *out << kPlayerTable.name(c.player) << " row " << c.fromRow << " to " << c.toRow << " turn " << c.turn << " weight "
         << c.weight;
  }
};

class MovementTerritoryBonus : public ::testing::TestWithParam<MoveCase> {};

TEST_P(MovementTerritoryBonus, ScoresTheChangeOfZoneValueByPhaseAndWeight) {
  const MoveCase& move = GetParam();
  // The column plays no part.
  EXPECT_DOUBLE_EQ(TerritoryScoring::movementTerritoryBonus({move.fromRow, 3}, {move.toRow, 11}, move.player, move.turn,
                                                            move.weight),
                   move.bonus)
      << move.fromRow << " -> " << move.toRow << " at turn " << move.turn;
}

// The bonus is the gap in zone value times phase factor times weight. Own base to own territory is
// a gap of 5, so turn 3 gives 5 x 2.0 = 10, and turn 9 at weight 0.5 gives 5 x 1.0 x 0.5 = 2.5.
// Staying in a band, 13 to 12, gives 0.
INSTANTIATE_TEST_SUITE_P(
    Moves, MovementTerritoryBonus,
    ::testing::Values(
        // Player 1 at turn 3 (phase factor 2.0), weight 1.
        MoveCase{13, 12, Player::player1, 3, 1.0, 0.0}, MoveCase{12, 11, Player::player1, 3, 1.0, 10.0},
        MoveCase{9, 8, Player::player1, 3, 1.0, 20.0},
        // Deliberate: the contested middle is worth more than the enemy territory beyond it.
        MoveCase{8, 5, Player::player1, 3, 1.0, -10.0}, MoveCase{5, 2, Player::player1, 3, 1.0, 20.0},
        MoveCase{8, 9, Player::player1, 3, 1.0, -20.0},
        // Player 2 leaves its base going to higher rows.
        MoveCase{2, 3, Player::player2, 3, 1.0, 10.0}, MoveCase{3, 2, Player::player2, 3, 1.0, -10.0},
        // The phase factor falls from 2.0 to 1.5 after turn 4 and to 1.0 after turn 8; the weight scales.
        MoveCase{12, 11, Player::player1, 4, 1.0, 10.0}, MoveCase{12, 11, Player::player1, 5, 1.0, 7.5},
        MoveCase{12, 11, Player::player1, 8, 1.0, 7.5}, MoveCase{12, 11, Player::player1, 9, 1.0, 5.0},
        MoveCase{12, 11, Player::player1, 9, 0.5, 2.5}),
    zv::test::printedName);

}  // namespace
}  // namespace zv
