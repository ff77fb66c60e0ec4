/*
 * Checks the questions asked of a board before units are placed: which cells form a side's
 * deployment zone, whether a cell is free for setup, and which units belong to a player. The zone
 * tests pass in the board's width and height, so the same rule is tried on several sizes. The
 * setup tests combine the zone with a tile map and a map from cells to units. Small fake units are
 * enough for this.
 */
#include "game/core/board/board_queries.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/core/board/board_layout.h"
#include "game/core/models/footprint.h"
#include "support/param_names.h"

namespace zv {
namespace {

// Stands in for a unit on the board: the queries read only its owner.
struct FakeUnit {
  std::string id;
  // Empty for a neutral unit, which belongs to neither player.
  std::optional<Player> owner;
};
using FakeUnitPtr = std::shared_ptr<FakeUnit>;

struct ZoneCase {
  Position position;
  Player player;
  bool inZone;
  // The standard size is the default, so just the cases for other boards have to spell out width
  // and height.
  int boardWidth = kDefaultBoardSize;
  int boardHeight = kDefaultBoardSize;
  friend void PrintTo(const ZoneCase& c, std::ostream* out) {
    *out << kPlayerTable.name(c.player) << " " << c.position << " on " << c.boardWidth << "x" << c.boardHeight;
  }
};

class DeploymentZone : public ::testing::TestWithParam<ZoneCase> {};

// The cases fit one rule. The middle column is half the width, rounded down, with two columns on
// each side: width 15 gives 5 to 9, 26 gives 11 to 15 and 32 gives 14 to 18. Player 2 has rows 0
// to 2. Player 1 starts at row 12, or three rows above the bottom on a shorter board: height 12
// gives row 9.
TEST_P(DeploymentZone, IsTheCentreColumnsOfEachSidesBackRows) {
  const auto& c = GetParam();
  EXPECT_EQ(isInDeploymentZone(c.position, c.player, c.boardWidth, c.boardHeight), c.inZone)
      << c.position << " on " << c.boardWidth << " x " << c.boardHeight;
}

// Most refused cells lie one step beyond an edge of the zone, such as (11, 7) above it or (12, 4)
// and (12, 10) beside it. Rows 15 and -1 are off the board.
INSTANTIATE_TEST_SUITE_P(
    StandardBoard, DeploymentZone,
    ::testing::Values(ZoneCase{{12, 5}, Player::player1, true}, ZoneCase{{14, 9}, Player::player1, true},
                      ZoneCase{{11, 7}, Player::player1, false}, ZoneCase{{12, 4}, Player::player1, false},
                      ZoneCase{{12, 10}, Player::player1, false}, ZoneCase{{0, 5}, Player::player1, false},
                      ZoneCase{{15, 7}, Player::player1, false}, ZoneCase{{0, 5}, Player::player2, true},
                      ZoneCase{{2, 9}, Player::player2, true}, ZoneCase{{3, 7}, Player::player2, false},
                      ZoneCase{{13, 7}, Player::player2, false}, ZoneCase{{-1, 7}, Player::player2, false}),
    zv::test::printedName);

// Boards of other sizes count their zones from their own rows and columns, so a board shorter than
// 15 rows still has a zone for player 1 and a wide one centres both.
INSTANTIATE_TEST_SUITE_P(
    OtherBoards, DeploymentZone,
    ::testing::Values(
        // The 11 x 11 glade: player 1 from row 8, columns 3 to 7.
        ZoneCase{{8, 3}, Player::player1, true, 11, 11}, ZoneCase{{10, 7}, Player::player1, true, 11, 11},
        ZoneCase{{7, 5}, Player::player1, false, 11, 11}, ZoneCase{{9, 8}, Player::player1, false, 11, 11},
        ZoneCase{{2, 3}, Player::player2, true, 11, 11}, ZoneCase{{1, 2}, Player::player2, false, 11, 11},
        // The 26 x 26 field: player 1 from row 12 to the bottom edge, columns 11 to 15.
        ZoneCase{{12, 11}, Player::player1, true, 26, 26}, ZoneCase{{25, 15}, Player::player1, true, 26, 26},
        ZoneCase{{11, 13}, Player::player1, false, 26, 26}, ZoneCase{{20, 16}, Player::player1, false, 26, 26},
        ZoneCase{{0, 11}, Player::player2, true, 26, 26}, ZoneCase{{0, 7}, Player::player2, false, 26, 26},
        // The 32 wide, 12 tall field: player 1 rows 9 to 11, columns 14 to 18.
        ZoneCase{{9, 14}, Player::player1, true, 32, 12}, ZoneCase{{11, 18}, Player::player1, true, 32, 12},
        ZoneCase{{8, 16}, Player::player1, false, 32, 12}, ZoneCase{{10, 7}, Player::player1, false, 32, 12},
        ZoneCase{{12, 16}, Player::player1, false, 32, 12}, ZoneCase{{2, 18}, Player::player2, true, 32, 12},
        ZoneCase{{1, 9}, Player::player2, false, 32, 12}),
    zv::test::printedName);

// The smallest board a battle file may ask for is the smallest on which each side has its whole
// zone (five columns of three rows) and no cell lies in both; one column or row less breaks that.
TEST(DeploymentZoneBoards, TheSmallestBoardHoldsBothWholeZonesApart) {
  // Counts a side's zone by asking about every cell of the board, so a zone cut off by an edge
  // shows up as fewer than 15 cells.
  const auto zoneCells = [](Player player, int width, int height) {
    int cells = 0;
    for (int row = 0; row < height; ++row)
      for (int col = 0; col < width; ++col) cells += isInDeploymentZone({row, col}, player, width, height) ? 1 : 0;
    return cells;
  };
  const auto overlap = [](int width, int height) {
    for (int row = 0; row < height; ++row)
      for (int col = 0; col < width; ++col)
        if (isInDeploymentZone({row, col}, Player::player1, width, height) &&
            isInDeploymentZone({row, col}, Player::player2, width, height))
          return true;
    return false;
  };
  EXPECT_EQ(zoneCells(Player::player1, kMinBoardWidth, kMinBoardHeight), 15);
  EXPECT_EQ(zoneCells(Player::player2, kMinBoardWidth, kMinBoardHeight), 15);
  EXPECT_FALSE(overlap(kMinBoardWidth, kMinBoardHeight));
  // With one column less, part of the five columns falls off the board.
  EXPECT_LT(zoneCells(Player::player1, kMinBoardWidth - 1, kMinBoardHeight), 15);
  // Two zones of three rows need six rows to stay apart, so with one row less they share cells.
  EXPECT_TRUE(overlap(kMinBoardWidth, kMinBoardHeight - 1));
}

class SetupCells : public ::testing::Test {
 protected:
  // Runs before each test on fresh members, so the erased tile and the castle do not carry over.
  void SetUp() override {
    // A 2 × 2 castle of player 1 anchored at (12, 5) covers (12, 5), (12, 6), (13, 5), (13, 6).
    const auto castle = std::make_shared<FakeUnit>(FakeUnit{"player1_castle", Player::player1});
    // All four cells point to the same castle. A lookup by cell therefore finds it under its whole
    // footprint and not just at the anchor.
    for (const auto& cell : computeFootprint({12, 5}, 2, 2)) unitsByPosition[cell] = castle;
    // (14, 9) lies in player 1's zone and is empty, so the missing tile is the one reason left to
    // refuse it.
    tiles.erase(Position{14, 9});
  }

  TileMap tiles = createBoardTiles();
  PositionMap<FakeUnitPtr> unitsByPosition;
};

// Each refused cell breaks a single condition and meets the others. (12, 7), for example, has a
// tile and no unit, and is refused because it lies in player 1's zone while player 2 asks.
TEST_F(SetupCells, NeedATileInTheZoneWithNoUnitOnIt) {
  EXPECT_TRUE(
      isValidSetupPosition(unitsByPosition, Player::player1, {14, 8}, tiles, kDefaultBoardSize, kDefaultBoardSize));
  EXPECT_TRUE(
      isValidSetupPosition(unitsByPosition, Player::player2, {1, 7}, tiles, kDefaultBoardSize, kDefaultBoardSize));
  EXPECT_FALSE(
      isValidSetupPosition(unitsByPosition, Player::player1, {14, 9}, tiles, kDefaultBoardSize, kDefaultBoardSize))
      << "no tile";
  EXPECT_FALSE(
      isValidSetupPosition(unitsByPosition, Player::player1, {10, 7}, tiles, kDefaultBoardSize, kDefaultBoardSize))
      << "outside the zone";
  EXPECT_FALSE(
      isValidSetupPosition(unitsByPosition, Player::player2, {12, 7}, tiles, kDefaultBoardSize, kDefaultBoardSize))
      << "the other side's zone";
  EXPECT_FALSE(
      isValidSetupPosition(unitsByPosition, Player::player1, {12, 5}, tiles, kDefaultBoardSize, kDefaultBoardSize))
      << "the anchor";
  EXPECT_FALSE(
      isValidSetupPosition(unitsByPosition, Player::player1, {13, 6}, tiles, kDefaultBoardSize, kDefaultBoardSize))
      << "under the footprint";
}

TEST(PlayerUnits, KeepTheGivenOrderAndLeaveNeutralUnitsOut) {
  const std::vector<FakeUnitPtr> units{
      std::make_shared<FakeUnit>(FakeUnit{"player2_unit_1", Player::player2}),
      std::make_shared<FakeUnit>(FakeUnit{"player1_unit_2", Player::player1}),
      std::make_shared<FakeUnit>(FakeUnit{"hostile_token_3", std::nullopt}),
      std::make_shared<FakeUnit>(FakeUnit{"player1_unit_4", Player::player1}),
  };
  // Neutral units are in neither player's list. The entries compare as shared pointers, so the
  // result must hold the same unit objects as the input, not equal copies.
  const auto mine = getPlayerUnits(Player::player1, units);
  ASSERT_EQ(mine.size(), 2u);
  EXPECT_EQ(mine[0], units[1]);
  EXPECT_EQ(mine[1], units[3]);
  EXPECT_EQ(getPlayerUnits(Player::player2, units), (std::vector<FakeUnitPtr>{units[0]}));
}

}  // namespace
}  // namespace zv
