/*
 * Checks what happens when a unit picks a tile: whether it may stand there, and which statuses it
 * gains or loses on arrival. The move tests build single tiles by hand, while the status tests
 * read theirs from the standard board, so their expectations depend on that board's terrain. The
 * last test covers the lookup of passives such as flying and hover, the abilities that keep a
 * walker dry over water.
 */
#include "game/core/rules/movement_system.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/core/board/board_layout.h"
#include "game/core/rules/passive_ability_system.h"
#include "support/match_builder.h"

namespace zv {
namespace {

using test::unitCard;

// The same list serves two columns of the table below: as the added list it means the unit becomes
// waterlogged, as the removed list that the status is taken off.
const std::vector<std::string> kAdd{"waterlogged"};
const std::vector<std::string> kNone{};

TEST(MoveToTile, AcceptsAFreeTileInsideTheBoardEvenWater) {
  const UnitRef unit = makeUnit(unitCard(), "u", Player::player1, {8, 3});
  EXPECT_TRUE(validateMoveToTile(15, Tile({7, 3}, TileType::river), nullptr, *unit).isValid);
  // With a board size of 15, rows and columns run from 0 to 14, so (14, 14) is the last corner
  // accepted.
  EXPECT_TRUE(validateMoveToTile(15, Tile({14, 14}, TileType::ocean), nullptr, *unit).isValid);
}

TEST(MoveToTile, RefusesAnOccupiedBlockedOrOutlyingTile) {
  const UnitRef unit = makeUnit(unitCard(), "u", Player::player1, {8, 3});
  const UnitRef friendly = makeUnit(unitCard(), "f", Player::player1, {8, 4});
  EXPECT_FALSE(validateMoveToTile(15, Tile({8, 4}), friendly, *unit).isValid);
  // The unit counts as an occupant of its own tile, so staying put is refused like any other taken
  // tile.
  EXPECT_FALSE(validateMoveToTile(15, Tile({8, 3}), unit, *unit).isValid);
  EXPECT_FALSE(validateMoveToTile(15, Tile({6, 6}, TileType::blocked), nullptr, *unit).isValid);
  EXPECT_FALSE(validateMoveToTile(15, Tile({15, 0}), nullptr, *unit).isValid);
  EXPECT_FALSE(validateMoveToTile(15, Tile({0, -1}), nullptr, *unit).isValid);
}

struct StatusCase {
  const char* name;
  std::function<CardRef()> card;
  Position destination;
  std::vector<std::string> added;
  std::vector<std::string> removed;
  // Statuses the unit carries before the update is asked for; cases that leave it out start with
  // none.
  std::vector<std::string> statuses = {};
  friend void PrintTo(const StatusCase& c, std::ostream* out) { *out << c.name; }
};

class StatusAfterMove : public ::testing::TestWithParam<StatusCase> {};

// On the standard board: row 7 is river (bridged at columns 2, 6, 7 and 8), column 13 coast,
// column 14 ocean; (5, 11) is grass.
TEST_P(StatusAfterMove, WaterWaterlogsWalkersAndDryGroundDriesEveryUnit) {
  const TileMap tiles = createBoardTiles();
  UnitRef unit = makeUnit(GetParam().card(), "u", Player::player1, GetParam().destination);
  unit->statuses = GetParam().statuses;
  const StatusUpdate update = getStatusUpdateAfterMove(*unit, tiles.at(GetParam().destination), tiles);
  EXPECT_EQ(update.statusesToAdd, GetParam().added);
  EXPECT_EQ(update.statusesToRemove, GetParam().removed);
}

// Removal is answered even when there is nothing to remove: the walker on grass starts without a
// status and still gets "waterlogged" in the removed list. A "hover" status keeps a unit dry just
// as a flying passive does. For a large unit one water cell is enough: the 3 by 3 unit at (4, 12)
// also touches column 13, while the one at (4, 10) touches no water.
INSTANTIATE_TEST_SUITE_P(
    Cases, StatusAfterMove,
    ::testing::Values(
        StatusCase{"WalkerInTheRiver", [] { return CardRef(unitCard()); }, {7, 3}, kAdd, kNone},
        StatusCase{"WalkerOnAWoodBridge", [] { return CardRef(unitCard()); }, {7, 2}, kNone, kAdd},
        StatusCase{"WalkerOnGrass", [] { return CardRef(unitCard()); }, {8, 3}, kNone, kAdd},
        StatusCase{"FlyerInTheOcean",
                   [] { return CardRef(unitCard().passive("flying")); },
                   {3, 14},
                   kNone,
                   kAdd,
                   {"waterlogged"}},
        StatusCase{"GrantedHoverInTheRiver", [] { return CardRef(unitCard()); }, {7, 3}, kNone, kAdd, {"hover"}},
        StatusCase{"SwimmerOnTheCoast", [] { return CardRef(unitCard().waterMovement()); }, {3, 13}, kNone, kAdd},
        StatusCase{
            "LargeUnitOnGrassTouchingTheCoast", [] { return CardRef(unitCard().size(3, 3)); }, {4, 12}, kAdd, kNone},
        StatusCase{"LargeUnitOnDryGround", [] { return CardRef(unitCard().size(3, 3)); }, {4, 10}, kNone, kAdd},
        StatusCase{
            "LargeUnitReachingOffTheBoard", [] { return CardRef(unitCard().size(3, 3)); }, {0, 10}, kNone, kAdd}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PassiveAbilities, ACardsOwnPassiveOutlastsARemovalThatHidesGrantedAbilities) {
  const UnitRef flyer = makeUnit(unitCard().passive("flying"), "f", Player::player1, {8, 3});
  const UnitRef granted = makeUnit(unitCard(), "g", Player::player1, {8, 4});
  granted->bonuses[BonusSource::item].grantedAbilities.push_back("hover");
  EXPECT_TRUE(PassiveAbilitySystem::hasFlying(*flyer));
  EXPECT_TRUE(PassiveAbilitySystem::hasHover(*granted));

  // Both removals sit in the buff bonus, yet only the hover listed under grantedAbilities is
  // hidden by it; flying is on the card itself and stays.
  flyer->bonuses[BonusSource::buff].removedAbilities.push_back("flying");
  granted->bonuses[BonusSource::buff].removedAbilities.push_back("hover");
  EXPECT_TRUE(PassiveAbilitySystem::hasFlying(*flyer));
  EXPECT_FALSE(PassiveAbilitySystem::hasHover(*granted));
  EXPECT_FALSE(PassiveAbilitySystem::hasPassive(*flyer, "hover"));
}

}  // namespace
}  // namespace zv
