/*
 * Checks where a player may set a trap, in three layers. One check weighs phase, occupant, terrain
 * and traps already on a tile and returns the first reason that applies; a second compares the
 * tile's type with the types a trap card allows. The position search then runs both over the board
 * and returns the cells that pass. The named constants for phase and players keep the case table
 * and the board tests readable.
 */
#include "game/core/systems/trap_placement_system.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/match_builder.h"

namespace zv {
namespace {

using test::trapCard;

// The id is the same for each trap made here, so two traps on one tile differ by owner alone, and
// that is what the placement rules look at.
TileTrap trapPlacementSystemTrapOf(Player owner) {
  TileTrap trap;
  trap.id = "trap_1";
  trap.owner = owner;
  return trap;
}

struct PlacementCase {
  const char* name;
  GamePhase phase;
  // Holds nullopt when no player owns an occupant, which fits a neutral unit as well as an empty
  // tile.
  std::optional<Player> occupantOwner;
  TileType type;
  std::vector<Player> trapsOnTile;
  // An expected reason of nullopt marks a legal placement; the test derives the expected isValid
  // from it.
  std::optional<std::string> reason;
  friend void PrintTo(const PlacementCase& c, std::ostream* out) { *out << c.name; }
};

class TrapPlacementCheck : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(TrapPlacementCheck, TheFirstBrokenRuleGivesTheReason) {
  Tile tile({5, 5}, GetParam().type);
  // Laying the traps must succeed, or the case would test a tile other than the one it describes.
  // The SecondOwnTrap row relies on a tile taking one trap from each player.
  for (const Player owner : GetParam().trapsOnTile) ASSERT_TRUE(tile.addTrap(trapPlacementSystemTrapOf(owner)));
  const TrapPlacementResult result =
      validateTrapPlacement(GetParam().phase, GetParam().occupantOwner, Player::player1, tile);
  EXPECT_EQ(result.isValid, !GetParam().reason.has_value());
  EXPECT_EQ(result.reason, GetParam().reason);
}

constexpr auto kMain = GamePhase::mainPhase;
constexpr auto kMe = Player::player1;
constexpr auto kThem = Player::player2;

// Rows that break several rules fix the order of the checks. BlockedTileHeldByAnEnemy has the
// wrong phase, an enemy unit and an own trap as well, yet the blocked tile is the reason given.
// SecondOwnTrapOutsideTheMainPhase shows that an own trap outranks the phase. An opponent's trap
// is no obstacle.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrapPlacementCheck,
    ::testing::Values(
        PlacementCase{"UnderOwnUnit", kMain, kMe, TileType::grass, {}, std::nullopt},
        PlacementCase{"UnderANeutralUnit", kMain, std::nullopt, TileType::grass, {}, std::nullopt},
        PlacementCase{"BesideTheOpponentsTrap", kMain, std::nullopt, TileType::grass, {kThem}, std::nullopt},
        PlacementCase{
            "UnderOwnUnitInBattle", GamePhase::battlePhase, kMe, TileType::grass, {}, kTrapOutsideMainPhaseReason},
        PlacementCase{"UnderAnEnemyUnit", kMain, kThem, TileType::grass, {}, kTrapUnderEnemyReason},
        PlacementCase{"BlockedTileHeldByAnEnemy",
                      GamePhase::battlePhase,
                      kThem,
                      TileType::blocked,
                      {kMe},
                      kTrapOnBlockedTileReason},
        PlacementCase{"SecondOwnTrap", kMain, std::nullopt, TileType::grass, {kThem, kMe}, kTrapAlreadySetReason},
        PlacementCase{"SecondOwnTrapOutsideTheMainPhase",
                      GamePhase::drawPhase,
                      std::nullopt,
                      TileType::grass,
                      {kMe},
                      kTrapAlreadySetReason}),
    [](const auto& info) { return std::string(info.param.name); });

// No list means no restriction, so even a river passes; an empty list allows nothing, so grass
// fails.
TEST(TrapTileTypes, ARestrictedTrapIsRefusedOnOtherTerrain) {
  const std::optional<std::vector<TileType>> grassOnly = std::vector<TileType>{TileType::grass};
  EXPECT_EQ(validateTileTypeRestriction(grassOnly, TileType::stoneFloor),
            TrapPlacementResult::failure("This trap cannot be placed on this tile type"));
  EXPECT_TRUE(validateTileTypeRestriction(grassOnly, TileType::grass).isValid);
  EXPECT_TRUE(validateTileTypeRestriction(std::nullopt, TileType::river).isValid);
  EXPECT_FALSE(validateTileTypeRestriction(std::vector<TileType>{}, TileType::grass).isValid);
}

TEST(TrapTileTypes, TheCardsNamesBecomeTileTypesAndAnUnknownNameIsGrass) {
  EXPECT_EQ(trapAllowedTileTypes(*trapCard().build()), std::nullopt);
  // The unknown "lava" is not dropped but read as grass, so such a card can be set on grass as
  // well as on river.
  const CardRef card = trapCard().card([](CardModel& c) { c.trapConfig->allowedTiles = {{"river", "lava"}}; });
  EXPECT_EQ(trapAllowedTileTypes(*card), (std::vector<TileType>{TileType::river, TileType::grass}));
}

class ValidTrapPositions : public test::MatchTest {};

TEST_F(ValidTrapPositions, NothingOutsideTheMainPhase) {
  for (const GamePhase phase : {GamePhase::drawPhase, GamePhase::battlePhase, GamePhase::setup})
    EXPECT_TRUE(getValidTrapPositions(std::nullopt, match->unitsByPosition(), phase, kMe, match->tiles).empty());
}

TEST_F(ValidTrapPositions, EveryCellThatPassesBothChecksInBoardOrder) {
  const std::vector<Position> everyCell =
      getValidTrapPositions(std::nullopt, match->unitsByPosition(), kMain, kMe, match->tiles);
  EXPECT_EQ(everyCell.size(), 225u);
  EXPECT_EQ(everyCell.front(), (Position{0, 0}));

  // Row 8 is arranged so that each cell tests one rule: column 0 has an own trap, 1 is blocked and
  // 3 holds an enemy, so these drop out. Column 2 with the opponent's trap, 4 with an own unit and
  // 5 with a neutral unit stay in.
  match.terrain({8, 1}, TileType::blocked);
  match.unit(kThem, {8, 3});
  match.unit(kMe, {8, 4});
  match.neutral({8, 5});
  match.tile({8, 0}).addTrap(trapPlacementSystemTrapOf(kMe));
  match.tile({8, 2}).addTrap(trapPlacementSystemTrapOf(kThem));
  const std::vector<TileType> grass{TileType::grass};
  std::vector<Position> row8;
  // Cells of other rows are left out of the comparison. The search order is kept, so the expected
  // list checks the column order too.
  for (const Position& cell : getValidTrapPositions(grass, match->unitsByPosition(), kMain, kMe, match->tiles))
    if (cell.row == 8) row8.push_back(cell);
  // Columns 6 to 8 of row 8 are the stone road; 9 to 12 grass again.
  EXPECT_EQ(row8, (std::vector<Position>{{8, 2}, {8, 4}, {8, 5}, {8, 9}, {8, 10}, {8, 11}, {8, 12}}));
}

}  // namespace
}  // namespace zv
