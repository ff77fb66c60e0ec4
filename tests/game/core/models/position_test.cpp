/*
 * Pins down the arithmetic of board coordinates and of the rectangle of cells that a width and a
 * height cover around an anchor. Tables of cases feed the distance and neighbour checks, while the
 * footprint tests hold the cell list and the membership test to the same answers, so a change to
 * one of the two needs the same change in the other. Lists are compared as vectors, which makes
 * their order part of the contract. Several cases sit at the ends of the int range, where one more
 * step has no valid int, and the expected lists leave such cells out.
 */
#include "game/core/models/position.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <unordered_set>
#include <vector>

#include "game/core/models/footprint.h"
#include "support/param_names.h"

namespace zv {
namespace {

TEST(Position, ComparesByValueAndPrintsItsCoordinates) {
  // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so a
  // bare Position{3, 4} would be split into two macro arguments.
  EXPECT_EQ((Position{3, 4}), (Position{3, 4}));
  EXPECT_NE((Position{3, 4}), (Position{4, 3}));
  EXPECT_EQ((Position{0, 14}).toString(), "Position(0, 14)");
  EXPECT_EQ((Position{7, 13}).toString(), "Position(7, 13)");
  EXPECT_EQ((Position{-1, 0}).toString(), "Position(-1, 0)");
}

// Expected results are measured from {7, 7}, the cell fixed in the test body; moving that cell
// means recomputing each row.
struct DistanceCase {
  Position to;
  int manhattan;
  int chebyshev;
  bool adjacent;
  // GoogleTest finds PrintTo by argument-dependent lookup, so a failing case is reported by its
  // target cell instead of its raw bytes.
  friend void PrintTo(const DistanceCase& c, std::ostream* out) { *out << "to " << c.to; }
};

class PositionDistanceFromCentre : public ::testing::TestWithParam<DistanceCase> {};

TEST_P(PositionDistanceFromCentre, MeasuresEachKindOfDistance) {
  const Position from{7, 7};
  const auto& c = GetParam();
  EXPECT_EQ(from.distanceTo(c.to), c.manhattan);
  EXPECT_EQ(from.attackDistanceTo(c.to), c.manhattan);
  EXPECT_EQ(from.chebyshevDistanceTo(c.to), c.chebyshev);
  EXPECT_EQ(from.isAdjacentTo(c.to), c.adjacent);
  // Adjacency is asked from both ends, so it has to stay symmetric.
  EXPECT_EQ(c.to.isAdjacentTo(from), c.adjacent);
}

// For {4, 9} the offsets from {7, 7} are 3 rows and 2 columns: 3 + 2 = 5 Manhattan, max(3, 2) = 3
// Chebyshev. Adjacent goes with a Chebyshev distance of exactly 1, so the cell itself (0) does not
// count as its own neighbour.
INSTANTIATE_TEST_SUITE_P(Cases, PositionDistanceFromCentre,
                         ::testing::Values(DistanceCase{{8, 8}, 2, 1, true},   // diagonal neighbour
                                           DistanceCase{{7, 7}, 0, 0, false},  // the cell itself
                                           DistanceCase{{9, 7}, 2, 2, false},  // two steps straight
                                           DistanceCase{{6, 7}, 1, 1, true},   // orthogonal neighbour
                                           DistanceCase{{4, 9}, 5, 3, false},  // knight-like offset
                                           DistanceCase{{7, 0}, 7, 7, false}),
                         zv::test::printedName);  // along the river

TEST(Position, AttackDistanceCountsADiagonalStepAsTwo) {
  // A range of 1 reaches only the four orthogonal cells; a range of 2 adds the diagonals.
  const Position from{5, 5};
  // With {5, 5} in the middle, 0 to 10 covers offsets from -5 to 5 on both axes, so both signs are
  // exercised.
  for (int row = 0; row < 11; ++row) {
    for (int col = 0; col < 11; ++col) {
      const Position to{row, col};
      EXPECT_EQ(from.attackDistanceTo(to), from.distanceTo(to)) << to;
    }
  }
  EXPECT_EQ(from.attackDistanceTo({6, 6}), 2);
  EXPECT_EQ(from.attackDistanceTo({5, 6}), 1);
}

TEST(Position, ListsOrthogonalNeighboursUpDownLeftRightEvenOffTheBoard) {
  const auto neighbours = (Position{0, 0}).orthogonalNeighbors();
  // Copying through iterators works whichever container the call returns, and comparing vectors
  // checks the order up, down, left, right too. Row -1 stays in the list because bounds are not
  // the concern of a Position.
  EXPECT_EQ(std::vector<Position>(neighbours.begin(), neighbours.end()),
            (std::vector<Position>{{-1, 0}, {1, 0}, {0, -1}, {0, 1}}));
}

constexpr int kPositionIntMax = std::numeric_limits<int>::max();
constexpr int kPositionIntMin = std::numeric_limits<int>::min();

struct EdgeCellCase {
  const char* name;
  Position cell;
  std::vector<Position> neighbours;  // all eight directions, in their order, less the unrepresentable
  // The same cells as the start of `neighbours`: the orthogonal ones come first there, and the
  // diagonals follow.
  std::vector<Position> orthogonal;
  friend void PrintTo(const EdgeCellCase& c, std::ostream* out) { *out << c.name; }
};

class PositionAtTheIntLimits : public ::testing::TestWithParam<EdgeCellCase> {};

TEST_P(PositionAtTheIntLimits, ListsOnlyNeighboursAPositionCanHold) {
  const auto all = GetParam().cell.allNeighbors();
  EXPECT_EQ(std::vector<Position>(all.begin(), all.end()), GetParam().neighbours);
  const auto orthogonal = GetParam().cell.orthogonalNeighbors();
  EXPECT_EQ(std::vector<Position>(orthogonal.begin(), orthogonal.end()), GetParam().orthogonal);
}

// In LastRow the row is already the largest int, so down, down-left and down-right cannot be
// formed and five of the eight remain. In a corner two axes are blocked and three remain.
INSTANTIATE_TEST_SUITE_P(
    Cells, PositionAtTheIntLimits,
    ::testing::Values(EdgeCellCase{"BottomRightCorner",
                                   {kPositionIntMax, kPositionIntMax},
                                   {{kPositionIntMax - 1, kPositionIntMax},
                                    {kPositionIntMax, kPositionIntMax - 1},
                                    {kPositionIntMax - 1, kPositionIntMax - 1}},
                                   {{kPositionIntMax - 1, kPositionIntMax}, {kPositionIntMax, kPositionIntMax - 1}}},
                      EdgeCellCase{"TopLeftCorner",
                                   {kPositionIntMin, kPositionIntMin},
                                   {{kPositionIntMin + 1, kPositionIntMin},
                                    {kPositionIntMin, kPositionIntMin + 1},
                                    {kPositionIntMin + 1, kPositionIntMin + 1}},
                                   {{kPositionIntMin + 1, kPositionIntMin}, {kPositionIntMin, kPositionIntMin + 1}}},
                      EdgeCellCase{"LastRow",
                                   {kPositionIntMax, 0},
                                   {{kPositionIntMax - 1, 0},
                                    {kPositionIntMax, -1},
                                    {kPositionIntMax, 1},
                                    {kPositionIntMax - 1, -1},
                                    {kPositionIntMax - 1, 1}},
                                   {{kPositionIntMax - 1, 0}, {kPositionIntMax, -1}, {kPositionIntMax, 1}}},
                      EdgeCellCase{"Ordinary",
                                   {0, 0},
                                   {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {-1, 1}, {1, -1}, {1, 1}},
                                   {{-1, 0}, {1, 0}, {0, -1}, {0, 1}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Position, HashesEveryCellOfALargeBoardApart) {
  // Row XOR column would put every mirrored pair, and every cell of the main diagonal, in one bucket.
  std::unordered_set<std::size_t> hashes;
  // Each axis runs from -5 to 39, which is 45 values, so the set must end with 2025 distinct
  // hashes. The negative coordinates are included because neighbours off the board are valid
  // positions.
  for (int row = -5; row < 40; ++row)
    for (int col = -5; col < 40; ++col) hashes.insert(Position{row, col}.hash());
  EXPECT_EQ(hashes.size(), 45u * 45u);
  EXPECT_NE((Position{1, 2}).hash(), (Position{2, 1}).hash());
  // Standard unordered containers use std::hash, so it has to agree with the member function.
  EXPECT_EQ(std::hash<Position>{}(Position{3, 4}), (Position{3, 4}).hash());
}

TEST(Position, KeysSetsInInsertionOrder) {
  PositionSet cells;
  cells.insert({9, 9});
  cells.insert({0, 0});
  // Inserting {9, 9} again neither adds a second entry nor moves the first to the back.
  cells.insert({9, 9});
  cells.insert({4, 2});
  EXPECT_EQ(std::vector<Position>(cells.begin(), cells.end()), (std::vector<Position>{{9, 9}, {0, 0}, {4, 2}}));
}

// The size arguments are width, then height. A side of n starts (n - 1) / 2 cells before the
// anchor: height 3 begins one row above, width 2 begins at the anchor, and width 4 begins one
// column to the left, hence columns 4 to 7 for anchor column 5.
TEST(Footprint, CoversRowsThenColumnsAroundTheAnchorRoundedTowardsTheTopLeft) {
  EXPECT_EQ(computeFootprint({5, 5}, 2, 3), (std::vector<Position>{{4, 5}, {4, 6}, {5, 5}, {5, 6}, {6, 5}, {6, 6}}));
  EXPECT_EQ(computeFootprint({5, 5}, 1, 1), (std::vector<Position>{{5, 5}}));
  EXPECT_EQ(computeFootprint({5, 5}, 2, 2), (std::vector<Position>{{5, 5}, {5, 6}, {6, 5}, {6, 6}}));
  EXPECT_EQ(computeFootprint({5, 5}, 3, 3),
            (std::vector<Position>{{4, 4}, {4, 5}, {4, 6}, {5, 4}, {5, 5}, {5, 6}, {6, 4}, {6, 5}, {6, 6}}));
  EXPECT_EQ(computeFootprint({0, 5}, 4, 1), (std::vector<Position>{{0, 4}, {0, 5}, {0, 6}, {0, 7}}));
}

TEST(Footprint, MembershipTestAgreesWithTheCoveredCells) {
  EXPECT_TRUE(isInFootprint({6, 6}, {5, 5}, 2, 2));
  EXPECT_FALSE(isInFootprint({4, 4}, {5, 5}, 2, 2));
  const Position anchor{6, 6};
  // The largest side, 5, reaches from 4 to 8 around the anchor {6, 6}, so scanning 0 to 12 also
  // tests a margin of uncovered cells on each side.
  for (int width = 1; width <= 5; ++width) {
    for (int height = 1; height <= 5; ++height) {
      const auto cells = computeFootprint(anchor, width, height);
      // The size check catches a cell listed twice, which the search below would not notice.
      ASSERT_EQ(cells.size(), static_cast<std::size_t>(width * height));
      for (int row = 0; row < 13; ++row) {
        for (int col = 0; col < 13; ++col) {
          const Position cell{row, col};
          const bool covered = std::find(cells.begin(), cells.end(), cell) != cells.end();
          EXPECT_EQ(isInFootprint(cell, anchor, width, height), covered) << width << "x" << height << " " << cell;
        }
      }
    }
  }
}

TEST(Footprint, NeverCoversMoreThanTheLargestBoard) {
  // No board is wider or taller than 32 cells, so a larger side covers what 32 would.
  EXPECT_EQ(computeFootprint({0, 0}, 100000, 1), computeFootprint({0, 0}, 32, 1));
  // Both sides are cut to 32, giving 1024 cells; multiplying the raw sides would overflow an int.
  EXPECT_EQ(computeFootprint({5, 5}, kPositionIntMax, kPositionIntMax).size(), 32u * 32u);
  // A side cut to 32 starts (32 - 1) / 2 = 15 columns before the anchor and so covers -15 to 16:
  // column 15 is inside, 17 outside.
  EXPECT_TRUE(isInFootprint({0, 15}, {0, 0}, 100000, 1));
  EXPECT_FALSE(isInFootprint({0, 17}, {0, 0}, 100000, 1));
  EXPECT_TRUE(computeFootprint({5, 5}, -3, 4).empty());
}

TEST(Footprint, LeavesOutCellsPastTheEndsOfTheIntRange) {
  // An even side grows down and to the right, so three of the four cells lie past the largest int
  // and one is left.
  EXPECT_EQ(computeFootprint({kPositionIntMax, kPositionIntMax}, 2, 2),
            (std::vector<Position>{{kPositionIntMax, kPositionIntMax}}));
  EXPECT_EQ(computeFootprint({kPositionIntMin, 0}, 1, 3),
            (std::vector<Position>{{kPositionIntMin, 0}, {kPositionIntMin + 1, 0}}));
  EXPECT_TRUE(isInFootprint({kPositionIntMax, kPositionIntMax}, {kPositionIntMax, kPositionIntMax}, 3, 3));
  EXPECT_TRUE(isInFootprint({kPositionIntMax - 1, kPositionIntMax}, {kPositionIntMax, kPositionIntMax}, 3, 3));
  // With wrapping arithmetic the smallest int would follow directly after the largest, and this
  // opposite corner would look like a neighbour inside the 3 by 3 area.
  EXPECT_FALSE(isInFootprint({kPositionIntMin, kPositionIntMin}, {kPositionIntMax, kPositionIntMax}, 3, 3));
}

}  // namespace
}  // namespace zv
