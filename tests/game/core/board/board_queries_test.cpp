#include "game/core/board/board_queries.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/core/board/board_layout.h"
#include "game/core/models/footprint.h"

namespace zv {
namespace {

// Stands in for a unit on the board: the queries read only its owner.
struct FakeUnit {
  std::string id;
  std::optional<Player> owner;
};
using FakeUnitPtr = std::shared_ptr<FakeUnit>;

struct ZoneCase {
  Position position;
  Player player;
  bool inZone;
};

class DeploymentZone : public ::testing::TestWithParam<ZoneCase> {};

TEST_P(DeploymentZone, IsTheCentreColumnsOfEachSidesBackRows) {
  const auto& c = GetParam();
  EXPECT_EQ(isInDeploymentZone(c.position, c.player), c.inZone) << c.position;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeploymentZone,
    ::testing::Values(ZoneCase{{12, 5}, Player::player1, true}, ZoneCase{{14, 9}, Player::player1, true},
                      ZoneCase{{11, 7}, Player::player1, false}, ZoneCase{{12, 4}, Player::player1, false},
                      ZoneCase{{12, 10}, Player::player1, false}, ZoneCase{{0, 5}, Player::player1, false},
                      // No lower bound: a taller board extends player 1's zone.
                      ZoneCase{{20, 7}, Player::player1, true}, ZoneCase{{0, 5}, Player::player2, true},
                      ZoneCase{{2, 9}, Player::player2, true}, ZoneCase{{3, 7}, Player::player2, false},
                      ZoneCase{{13, 7}, Player::player2, false}));

class SetupCells : public ::testing::Test {
 protected:
  void SetUp() override {
    // A 2 × 2 castle of player 1 anchored at (12, 5) covers (12, 5), (12, 6), (13, 5), (13, 6).
    const auto castle = std::make_shared<FakeUnit>(FakeUnit{"player1_castle", Player::player1});
    for (const auto& cell : computeFootprint({12, 5}, 2, 2)) unitsByPosition[cell] = castle;
    tiles.erase(Position{14, 9});
  }

  TileMap tiles = createBoardTiles();
  PositionMap<FakeUnitPtr> unitsByPosition;
};

TEST_F(SetupCells, NeedATileInTheZoneWithNoUnitOnIt) {
  EXPECT_TRUE(isValidSetupPosition(unitsByPosition, Player::player1, {14, 8}, tiles));
  EXPECT_TRUE(isValidSetupPosition(unitsByPosition, Player::player2, {1, 7}, tiles));
  EXPECT_FALSE(isValidSetupPosition(unitsByPosition, Player::player1, {14, 9}, tiles)) << "no tile";
  EXPECT_FALSE(isValidSetupPosition(unitsByPosition, Player::player1, {10, 7}, tiles)) << "outside the zone";
  EXPECT_FALSE(isValidSetupPosition(unitsByPosition, Player::player2, {12, 7}, tiles)) << "the other side's zone";
  EXPECT_FALSE(isValidSetupPosition(unitsByPosition, Player::player1, {12, 5}, tiles)) << "the anchor";
  EXPECT_FALSE(isValidSetupPosition(unitsByPosition, Player::player1, {13, 6}, tiles)) << "under the footprint";
}

TEST(PlayerUnits, KeepTheGivenOrderAndLeaveNeutralUnitsOut) {
  const std::vector<FakeUnitPtr> units{
      std::make_shared<FakeUnit>(FakeUnit{"player2_unit_1", Player::player2}),
      std::make_shared<FakeUnit>(FakeUnit{"player1_unit_2", Player::player1}),
      std::make_shared<FakeUnit>(FakeUnit{"hostile_token_3", std::nullopt}),
      std::make_shared<FakeUnit>(FakeUnit{"player1_unit_4", Player::player1}),
  };
  const auto mine = getPlayerUnits(Player::player1, units);
  ASSERT_EQ(mine.size(), 2u);
  EXPECT_EQ(mine[0], units[1]);
  EXPECT_EQ(mine[1], units[3]);
  EXPECT_EQ(getPlayerUnits(Player::player2, units), (std::vector<FakeUnitPtr>{units[0]}));
}

}  // namespace
}  // namespace zv
