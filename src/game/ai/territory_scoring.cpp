/*
 * Values board rows by zone from one side's point of view and turns the change of zone in a move
 * into a signed bonus.
 */
#include "game/ai/territory_scoring.h"

namespace zv {

double zoneValue(BoardZone zone) {
  switch (zone) {
    case BoardZone::ownBase:
      return 0.5;
    case BoardZone::ownTerritory:
      return 1.0;
    case BoardZone::contested:
      return 2.0;
    case BoardZone::enemyTerritory:
      return 1.5;
    case BoardZone::enemyBase:
      return 2.5;
  }
  return 0.0;
}

BoardZone zoneForRow(int row, Player player) {
  // Counted from player 2's home edge; player 1 reads the same bands the other way round.
  BoardZone fromLowRows = BoardZone::enemyBase;
  // Limits are tested in rising order, so each band needs only its upper one; rows above 11 keep
  // the initial enemyBase.
  if (row <= 2) {
    fromLowRows = BoardZone::ownBase;
  } else if (row <= 5) {
    fromLowRows = BoardZone::ownTerritory;
  } else if (row <= 8) {
    fromLowRows = BoardZone::contested;
  } else if (row <= 11) {
    fromLowRows = BoardZone::enemyTerritory;
  }
  if (player == Player::player2) return fromLowRows;
  // Relies on the enum's declaration order: for player 1, row 9 is enemyTerritory (3) from the low
  // side and becomes 4 - 3 = 1, ownTerritory.
  return static_cast<BoardZone>(static_cast<int>(BoardZone::enemyBase) - static_cast<int>(fromLowRows));
}

double TerritoryScoring::movementTerritoryBonus(const Position& from, const Position& to, Player player,
                                                std::int64_t turnNumber, double weight) {
  const BoardZone fromZone = zoneForRow(from.row, player);
  const BoardZone toZone = zoneForRow(to.row, player);
  if (fromZone == toZone) return 0.0;
  const double phaseFactor = turnNumber <= 4 ? 2.0 : turnNumber <= 8 ? 1.5 : 1.0;
  // Going from ownTerritory to contested on turn 3 with weight 1 gives (2.0 - 1.0) x 10 x 2.0 =
  // 20; the way back gives -20.
  return (zoneValue(toZone) - zoneValue(fromZone)) * 10.0 * weight * phaseFactor;
}

}  // namespace zv
