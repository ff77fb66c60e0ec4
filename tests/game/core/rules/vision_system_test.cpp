#include "game/core/rules/vision_system.h"
#include "support/param_names.h"

#include <gtest/gtest.h>

#include <vector>

namespace zv {
namespace {

// A sight test over a fixed set of blocking cells that records every cell it was asked about.
class RecordingSight {
 public:
  explicit RecordingSight(std::vector<Position> blocking = {}) {
    for (const auto& cell : blocking) _blocking.insert(cell);
  }
  SightTest test() {
    return [this](const Position& cell) {
      asked.push_back(cell);
      return _blocking.contains(cell);
    };
  }
  std::vector<Position> asked;

 private:
  PositionSet _blocking;
};

bool sees(const std::vector<Position>& blocking, const Position& from, const Position& to) {
  RecordingSight sight(blocking);
  return hasLineOfSight(from, to, sight.test());
}

std::vector<Position> listOf(const PositionSet& cells) { return {cells.begin(), cells.end()}; }

TEST(LineOfSight, ToTheSameCellIsClearWithoutAsking) {
  RecordingSight sight({{4, 4}});
  EXPECT_TRUE(hasLineOfSight({4, 4}, {4, 4}, sight.test()));
  EXPECT_TRUE(sight.asked.empty());
}

struct WorkedLine {
  Position from;
  Position to;
  // Each cell strictly between the ends, followed by the two side cells of a diagonal step onto it.
  std::vector<Position> asked;
  friend void PrintTo(const WorkedLine& c, std::ostream* out) { *out << c.from << " to " << c.to; }
};

class LineOfSightWalk : public ::testing::TestWithParam<WorkedLine> {};

TEST_P(LineOfSightWalk, AsksOnlyAboutTheCellsBetweenAndTheSidesOfTheirDiagonalSteps) {
  const auto& c = GetParam();
  RecordingSight sight;
  EXPECT_TRUE(hasLineOfSight(c.from, c.to, sight.test()));
  EXPECT_EQ(sight.asked, c.asked);
  // The line runs the same cells backwards in the other direction.
  RecordingSight back;
  EXPECT_TRUE(hasLineOfSight(c.to, c.from, back.test()));
  EXPECT_EQ(back.asked.size(), c.asked.size());
}

INSTANTIATE_TEST_SUITE_P(Cases, LineOfSightWalk,
                         ::testing::Values(WorkedLine{{0, 0}, {1, 3}, {{0, 1}, {1, 2}, {0, 2}, {1, 1}}},
                                           WorkedLine{{0, 0}, {2, 2}, {{1, 1}, {0, 1}, {1, 0}}},
                                           WorkedLine{{5, 5}, {2, 7}, {{4, 6}, {5, 6}, {4, 5}, {3, 6}}},
                                           WorkedLine{{0, 0}, {3, 0}, {{1, 0}, {2, 0}}},
                                           // Neighbours, diagonal ones included, have nothing between.
                                           WorkedLine{{7, 7}, {6, 8}, {}}, WorkedLine{{7, 7}, {7, 8}, {}}),
                         zv::test::printedName);

TEST(LineOfSight, IsClosedByACellBetweenButNeverByTheEnds) {
  EXPECT_FALSE(sees({{0, 1}}, {0, 0}, {0, 3}));
  EXPECT_TRUE(sees({{0, 0}, {0, 3}}, {0, 0}, {0, 3}));
  EXPECT_TRUE(sees({{1, 1}}, {0, 0}, {0, 3}));
}

TEST(LineOfSight, IsClosedByADiagonalSqueezeOnlyWhenBothSidesBlock) {
  // Viewer in the corner, (1, 1) clear.
  EXPECT_TRUE(sees({{0, 1}, {1, 0}}, {0, 0}, {1, 1})) << "the last step's sides are not tested";
  EXPECT_FALSE(sees({{0, 1}, {1, 0}}, {0, 0}, {2, 2}));
  EXPECT_TRUE(sees({{0, 1}}, {0, 0}, {2, 2}));
  EXPECT_TRUE(sees({{1, 0}}, {0, 0}, {2, 2}));
  EXPECT_FALSE(sees({{1, 1}}, {0, 0}, {2, 2}));
}

TEST(VisionFromPoint, ListsTheOriginFirstThenRowMajorCellsInRange) {
  RecordingSight sight;
  EXPECT_EQ(listOf(calculateVisionFromPoint({7, 7}, 1, 15, sight.test())),
            (std::vector<Position>{{7, 7}, {6, 6}, {6, 7}, {6, 8}, {7, 6}, {7, 8}, {8, 6}, {8, 7}, {8, 8}}));
  EXPECT_EQ(calculateVisionFromPoint({7, 7}, 3, 15, sight.test()).size(), 49u);
  EXPECT_EQ(calculateVisionFromPoint({0, 0}, 3, 15, sight.test()).size(), 16u);
}

TEST(VisionFromPoint, WithNoRangeSeesOnlyTheOrigin) {
  RecordingSight sight;
  EXPECT_EQ(listOf(calculateVisionFromPoint({3, 3}, 0, 15, sight.test())), (std::vector<Position>{{3, 3}}));
  EXPECT_EQ(listOf(calculateVisionFromPoint({3, 3}, -2, 15, sight.test())), (std::vector<Position>{{3, 3}}));
  // Even a viewer standing off the board sees its own cell.
  EXPECT_EQ(listOf(calculateVisionFromPoint({-1, 20}, 1, 15, sight.test())), (std::vector<Position>{{-1, 20}}));
}

TEST(VisionFromPoint, SeesBlockingCellsButNotPastThem) {
  // A screen of blocking cells along column 2 in front of a viewer at (7, 0).
  std::vector<Position> screen;
  for (int row = 0; row < 15; ++row) screen.push_back({row, 2});
  RecordingSight sight(screen);
  const PositionSet seen = calculateVisionFromPoint({7, 0}, 4, 15, sight.test());
  EXPECT_TRUE(seen.contains({7, 2}));
  EXPECT_TRUE(seen.contains({5, 2}));
  EXPECT_FALSE(seen.contains({7, 3}));
  EXPECT_FALSE(seen.contains({7, 4}));
  EXPECT_TRUE(seen.contains({3, 1}));
}

TEST(VisionFromPoint, ScansTheSquareOfTheLongerSide) {
  // A 10-wide, 5-tall board is scanned as 10 × 10; rows 5 and beyond have no tile and block.
  RecordingSight sight({{5, 0}, {5, 1}, {5, 2}, {5, 3}, {5, 4}, {5, 5}, {6, 3}, {6, 4}, {6, 5}});
  const PositionSet seen = calculateVisionFromPoint({4, 4}, 2, 10, sight.test());
  EXPECT_TRUE(seen.contains({5, 4})) << "next to the viewer";
  EXPECT_TRUE(seen.contains({5, 6})) << "beyond the shorter side, line clear";
  EXPECT_FALSE(seen.contains({6, 4}));
  EXPECT_FALSE(seen.contains({4, 7})) << "out of range";
}

TEST(SetupVisibility, IsEachSidesDeploymentRowsOnly) {
  std::vector<Position> bottom;
  for (int row = 12; row <= 14; ++row)
    for (int col = 5; col <= 9; ++col) bottom.push_back({row, col});
  EXPECT_EQ(listOf(getSetupPhaseVisibility(Player::player1, 15)), bottom);

  std::vector<Position> top;
  for (int row = 0; row <= 2; ++row)
    for (int col = 5; col <= 9; ++col) top.push_back({row, col});
  EXPECT_EQ(listOf(getSetupPhaseVisibility(Player::player2, 15)), top);

  // Fixed numbers: a taller board gives player 1 every row from 12 down.
  EXPECT_EQ(getSetupPhaseVisibility(Player::player1, 17).size(), 25u);
  EXPECT_EQ(getSetupPhaseVisibility(Player::player2, 7).size(), 6u);
}

}  // namespace
}  // namespace zv
