/*
 * Puts units and terrain on a match board and asks a Pathfinder built on that board's state where
 * a unit can go and at what cost. The fixture's helpers build a new Pathfinder for each question,
 * so a test can add a unit between two questions and the second answer takes it into account. Two
 * answers are set against each other throughout: the path to one named goal, which may cost more
 * than the unit's move points, and the map of cells where the unit can end its move within them.
 * The last tests take the search's queue and node records on their own, without a board.
 */
#include "game/pathfinding/pathfinder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/game_state.h"
#include "support/match_builder.h"

namespace zv {
namespace {

using test::MatchTest;
using test::unitCard;

using Cells = std::vector<Position>;

// Sorted by row, then column, so that a test can compare the whole set with a written list without
// depending on the order in which the map iterates.
Cells keysOf(const PositionMap<PathResult>& reachable) {
  Cells cells;
  for (const auto& [cell, result] : reachable) cells.push_back(cell);
  std::sort(cells.begin(), cells.end(),
            [](const Position& a, const Position& b) { return a.row != b.row ? a.row < b.row : a.col < b.col; });
  return cells;
}

// True for a path of no cells or one, as there is no pair to measure; a test that needs a real
// path has to check that separately.
bool isStepByStep(const Cells& path) {
  for (std::size_t i = 1; i < path.size(); ++i)
    if (path[i - 1].distanceTo(path[i]) != 1) return false;
  return true;
}

// Both queries dereference the unit they are given, so a test must pass a unit that is on the
// board.
class Pathfinding : public MatchTest {
 protected:
  // Not limited by move points: a walker with 2 still gets a path of cost 5 below. Compare the
  // cost with the allowance where the limit matters.
  PathResult pathOf(const UnitRef& unit, const Position& goal) {
    return Pathfinder(match.state()).findPath(*unit, goal);
  }
  // Holds the cells the unit may end on within its move points. Its own cell is left out, and so
  // are cells it can only pass through.
  PositionMap<PathResult> reachOf(const UnitRef& unit) {
    return Pathfinder(match.state()).getReachablePositions(*unit);
  }
  // Walls in the cells of row `row` from `left` to `right`: the only way along is straight through.
  void corridor(int row, int left, int right) {
    // Runs one column past each end so that the corners are closed too. corridor(10, 4, 10) blocks
    // rows 9 and 11 from column 3 to 11, and the two lines after the loop close (10, 3) and (10,
    // 11).
    for (int col = left - 1; col <= right + 1; ++col) {
      match.terrain({row - 1, col}, TileType::blocked);
      match.terrain({row + 1, col}, TileType::blocked);
    }
    match.terrain({row, left - 1}, TileType::blocked);
    match.terrain({row, right + 1}, TileType::blocked);
  }
};

// --- The river of the standard board --------------------------------------------------------------

TEST_F(Pathfinding, AWalkerCrossesTheRiverOnlyOntoTheGoalJustBehindIt) {
  // The two queries part here. The path may leave the water at (7, 3) because (6, 3) is its goal,
  // but the reachable map ends at the water, so it lacks (6, 3) although the cost of 2 fits the
  // allowance.
  const UnitRef walker = match.unit(Player::player1, {8, 3}, unitCard("Walker").move(2));
  const PathResult path = pathOf(walker, {6, 3});
  EXPECT_TRUE(path.found);
  EXPECT_EQ(path.cost, 2);
  EXPECT_EQ(path.path, (Cells{{8, 3}, {7, 3}, {6, 3}}));

  const PositionMap<PathResult> reach = reachOf(walker);
  ASSERT_TRUE(reach.contains({7, 3}));
  // A path starts with the unit's own cell, so one step gives two cells and cost 1.
  EXPECT_EQ(reach.at({7, 3}), (PathResult{{{8, 3}, {7, 3}}, 1, true}));
  ASSERT_TRUE(reach.contains({7, 2})) << "the bridge";
  EXPECT_EQ(reach.at({7, 2}).cost, 2);
  EXPECT_FALSE(reach.contains({6, 3})) << "a walker that enters water stops there";
  // Beyond the bridge, (6, 2) would be the third step, one more than the 2 points allow.
  EXPECT_FALSE(reach.contains({6, 2}));
}

// Straight on would be 3 steps, through the water at (7, 3) and past the landing at (6, 3). As
// only the goal itself may follow the water, the path goes (8, 2), (7, 2), (6, 2) and then two
// more steps, 5 in all.
TEST_F(Pathfinding, ACellBeyondTheLandingGoesRoundByTheBridge) {
  const UnitRef walker = match.unit(Player::player1, {8, 3}, unitCard("Walker").move(2));
  const PathResult path = pathOf(walker, {5, 3});
  ASSERT_TRUE(path.found);
  EXPECT_EQ(path.cost, 5);
  EXPECT_TRUE(isStepByStep(path.path));
  EXPECT_EQ(std::count(path.path.begin(), path.path.end(), Position{7, 3}), 0);
  EXPECT_NE(std::find(path.path.begin(), path.path.end(), Position{7, 2}), path.path.end());
}

// The goal is the next cell, yet it costs 3: out onto the bank, along it, and back in, for example
// (6, 3), (6, 4), (7, 4).
TEST_F(Pathfinding, AWalkerStandingInWaterStepsOutButNotFurtherIn) {
  const UnitRef walker = match.unit(Player::player1, {7, 3}, unitCard("Walker").move(2));
  const PathResult path = pathOf(walker, {7, 4});
  ASSERT_TRUE(path.found);
  EXPECT_EQ(path.cost, 3) << "round by the bank, never from water into water";
  // Index 0 is the start, so this looks at the first step taken.
  EXPECT_NE(path.path[1], (Position{7, 4}));

  const PositionMap<PathResult> reach = reachOf(walker);
  EXPECT_TRUE(reach.contains({6, 3}));
  EXPECT_TRUE(reach.contains({6, 4}));
  EXPECT_TRUE(reach.contains({7, 2})) << "the bridge is dry ground";
  // The way round costs 3 and the walker has 2 points.
  EXPECT_FALSE(reach.contains({7, 4}));
}

TEST_F(Pathfinding, ATerrainBoundUnitKeepsToItsTerrainAndNeverEntersABridge) {
  // Three points would carry it past (7, 3) and (7, 5), so the exact list of two cells shows that
  // terrain stops it on both sides, not the allowance. Unlike the walker, it swims from water to
  // water.
  const UnitRef fish = match.unit(Player::player1, {7, 4}, unitCard("Fish").move(3).waterMovement({"river"}));
  EXPECT_EQ(keysOf(reachOf(fish)), (Cells{{7, 3}, {7, 5}}));
  EXPECT_FALSE(pathOf(fish, {7, 2}).found) << "bridge";
  EXPECT_FALSE(pathOf(fish, {6, 4}).found) << "land";
  const PathResult swim = pathOf(fish, {7, 5});
  EXPECT_TRUE(swim.found);
  EXPECT_EQ(swim.cost, 1);
}

TEST_F(Pathfinding, AUnitWhoseTerrainListIsEmptyMovesNowhere) {
  // An empty list binds the unit to no terrain at all. That differs from a card that sets no list,
  // such as the walker, which moves over land.
  const UnitRef stuck = match.unit(Player::player1, {10, 7}, unitCard("Statue").waterMovement({}));
  EXPECT_TRUE(reachOf(stuck).empty());
  EXPECT_FALSE(pathOf(stuck, {10, 8}).found);
}

// --- Goals and occupants --------------------------------------------------------------------------

TEST_F(Pathfinding, ThePathToTheUnitsOwnCellIsEmptyAndFree) {
  const UnitRef walker = match.unit(Player::player1, {10, 7});
  // Found, but with no cells, not even the start. Code that takes the first or last cell of a
  // found path must allow for this case.
  EXPECT_EQ(pathOf(walker, {10, 7}), (PathResult{{}, 0, true}));
  EXPECT_FALSE(reachOf(walker).contains({10, 7}));
}

// One goal on the board that the test body builds; the cases differ only in the cell asked for.
struct RefusedGoal {
  const char* name;
  Position goal;
  // googletest finds this overload by argument type and prints the case name in a failure message
  // instead of the raw bytes.
  friend void PrintTo(const RefusedGoal& c, std::ostream* out) { *out << c.name; }
};

class PathfindingRefusedGoal : public Pathfinding, public ::testing::WithParamInterface<RefusedGoal> {};

TEST_P(PathfindingRefusedGoal, IsNotFound) {
  // All obstacles stand on every case's board, close to the walker at (10, 7). The two occupied
  // goals are direct neighbours, so distance cannot be what refuses them.
  match.terrain({10, 9}, TileType::blocked);
  match.removeTile({10, 10});
  match.unit(Player::player1, {11, 7});
  match.unit(Player::player2, {9, 7});
  const UnitRef walker = match.unit(Player::player1, {10, 7});
  // Compares the whole result, so a refused goal must not carry a leftover path or cost either.
  EXPECT_EQ(pathOf(walker, GetParam().goal), PathResult::notFound());
}

// The name becomes part of the test's name, so it must be unique in the list and free of spaces
// and punctuation.
INSTANTIATE_TEST_SUITE_P(Pathfinding, PathfindingRefusedGoal,
                         ::testing::Values(RefusedGoal{"OffTheBoard", {10, 15}}, RefusedGoal{"AboveTheBoard", {-1, 7}},
                                           RefusedGoal{"BlockedTile", {10, 9}}, RefusedGoal{"NoTile", {10, 10}},
                                           RefusedGoal{"FriendlyUnit", {11, 7}}, RefusedGoal{"EnemyUnit", {9, 7}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Pathfinding, AWalkerPassesThroughAFriendButNotAnEnemyOrABlocker) {
  // With no way round, whatever lies beyond (10, 5) can only be reached by passing through the
  // friend there.
  corridor(10, 4, 10);
  const UnitRef walker = match.unit(Player::player1, {10, 4}, unitCard("Walker").move(4));
  match.unit(Player::player1, {10, 5});
  const PositionMap<PathResult> reach = reachOf(walker);
  EXPECT_FALSE(reach.contains({10, 5})) << "passed, not ended on";
  ASSERT_TRUE(reach.contains({10, 6}));
  EXPECT_EQ(reach.at({10, 6}).path, (Cells{{10, 4}, {10, 5}, {10, 6}}));
  EXPECT_EQ(pathOf(walker, {10, 8}).cost, 4);

  // The enemy stands one cell before (10, 8), which cost 4 a moment ago and is now cut off for
  // both queries.
  match.unit(Player::player2, {10, 7});
  EXPECT_FALSE(reachOf(walker).contains({10, 8}));
  EXPECT_FALSE(pathOf(walker, {10, 8}).found);
}

struct FriendCase {
  const char* name;
  bool blocksMovement;
  bool structure;
  // Has an effect only when `structure` is set, as the test body leaves other cards' stats alone.
  bool structureCanMove;
  // The expected answer of both queries for the cell just behind the friend.
  bool passes;
  friend void PrintTo(const FriendCase& c, std::ostream* out) { *out << c.name; }
};

class PathfindingFriend : public Pathfinding, public ::testing::WithParamInterface<FriendCase> {};

TEST_P(PathfindingFriend, LetsTheWalkerThroughUnlessItBlocks) {
  const FriendCase& c = GetParam();
  // The friend at (10, 5) fills the only way to (10, 6). That cell is 2 steps off and the walker
  // has 3 points, so a refusal comes from the friend.
  corridor(10, 4, 8);
  const UnitRef walker = match.unit(Player::player1, {10, 4}, unitCard("Walker").move(3));
  auto card = unitCard("Friend");
  if (c.structure) card.structure().stats([&](CardStats& s) { s.canMove = c.structureCanMove; });
  match.unit(Player::player1, {10, 5}, card, UnitOptions{.blocksMovement = c.blocksMovement});
  EXPECT_EQ(reachOf(walker).contains({10, 6}), c.passes);
  EXPECT_EQ(pathOf(walker, {10, 6}).found, c.passes);
}

// Two separate things stop a walker: the blocking option, even on a friend that is no structure,
// and a structure that cannot move. A structure that can move is passed like a plain unit.
INSTANTIATE_TEST_SUITE_P(Pathfinding, PathfindingFriend,
                         ::testing::Values(FriendCase{"PlainFriend", false, false, false, true},
                                           FriendCase{"MovementBlocker", true, false, false, false},
                                           FriendCase{"FixedStructure", false, true, false, false},
                                           FriendCase{"MovableStructure", false, true, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Pathfinding, AFlyerCrossesGroundUnitsButNotAnotherFlyer) {
  corridor(10, 4, 9);
  const UnitRef flyer = match.unit(Player::player1, {10, 4}, unitCard("Hawk").move(4).passive("flying"));
  match.unit(Player::player2, {10, 5});
  // The blocking option stops a walker even on a friend; a flyer passes over it, enemy or not. It
  // still cannot end there, so the first free cell is (10, 7).
  match.unit(Player::player2, {10, 6}, unitCard("Wall").structure(), UnitOptions{.blocksMovement = true});
  const PositionMap<PathResult> reach = reachOf(flyer);
  EXPECT_FALSE(reach.contains({10, 5}));
  EXPECT_FALSE(reach.contains({10, 6}));
  EXPECT_TRUE(reach.contains({10, 7}));
  EXPECT_EQ(pathOf(flyer, {10, 8}).cost, 4);

  // Only another flyer closes the corridor, which cuts off (10, 8), reached at cost 4 just before.
  match.unit(Player::player2, {10, 7}, unitCard("Crow").passive("flying"));
  EXPECT_FALSE(reachOf(flyer).contains({10, 8}));
  EXPECT_FALSE(pathOf(flyer, {10, 8}).found);
}

TEST_F(Pathfinding, AFlyerCrossesWaterLikeLand) {
  // Same start and allowance as the first river test, where the walker's map lacks (6, 3).
  const UnitRef flyer = match.unit(Player::player1, {8, 3}, unitCard("Hawk").move(2).passive("flying"));
  EXPECT_TRUE(reachOf(flyer).contains({6, 3}));
}

// --- Large units ----------------------------------------------------------------------------------

TEST_F(Pathfinding, ALargeUnitMayEndOverlappingItselfButNotAnother) {
  // The position is the lowest row and column of the footprint, so the giant covers rows 10 to 11
  // and columns 6 to 7. Moving to (9, 6) would cover rows 9 to 10 and thus the friend at (9, 7).
  const UnitRef giant = match.unit(Player::player1, {10, 6}, unitCard("Giant").size(2, 2).move(1));
  match.unit(Player::player1, {9, 7});
  const PositionMap<PathResult> reach = reachOf(giant);
  EXPECT_TRUE(reach.contains({10, 5})) << "overlaps its own (10, 6)";
  EXPECT_TRUE(reach.contains({11, 6}));
  EXPECT_FALSE(reach.contains({9, 6})) << "would cover the friend at (9, 7)";
  // The giant already covers this goal itself, which does not count as occupied.
  EXPECT_TRUE(pathOf(giant, {10, 7}).found);
  EXPECT_FALSE(pathOf(giant, {9, 6}).found);
  // The goal cell is on the board, but the footprint would need column 15.
  EXPECT_FALSE(pathOf(giant, {10, 14}).found) << "footprint off the board";
}

// --- Move allowance -------------------------------------------------------------------------------

TEST_F(Pathfinding, AWaterloggedWalkerReachesOnlyItsFourNeighbours) {
  const UnitRef walker = match.unit(Player::player1, {10, 7}, unitCard("Walker").move(3));
  // The effect overrides the card's 3 points: only cells one step away remain.
  walker->addStatusEffect("waterlogged");
  EXPECT_EQ(keysOf(reachOf(walker)), (Cells{{9, 7}, {10, 6}, {10, 8}, {11, 7}}));
}

TEST_F(Pathfinding, WithoutMovePointsNothingIsReachable) {
  const UnitRef walker = match.unit(Player::player1, {10, 7}, unitCard("Walker").move(0));
  EXPECT_TRUE(reachOf(walker).empty());
}

TEST_F(Pathfinding, ReachableCellsCarryTheSameLeastCostAsTheCheapestPath) {
  const UnitRef walker = match.unit(Player::player1, {11, 7}, unitCard("Walker").move(4));
  match.terrain({10, 7}, TileType::blocked);
  match.unit(Player::player1, {11, 6});
  const PositionMap<PathResult> reach = reachOf(walker);
  // Without this an empty map would skip the loop and pass its checks unseen.
  ASSERT_FALSE(reach.empty());
  for (const auto& [cell, result] : reach) {
    EXPECT_LE(result.cost, 4) << cell;
    EXPECT_EQ(result.path.front(), (Position{11, 7})) << cell;
    EXPECT_EQ(result.path.back(), cell);
    EXPECT_EQ(result.path.size(), static_cast<std::size_t>(result.cost) + 1) << cell;
    EXPECT_TRUE(isStepByStep(result.path)) << cell;
    EXPECT_EQ(pathOf(walker, cell).cost, result.cost) << cell;
  }
  // Two steps away in a straight line, but (10, 7) is blocked. Going round by column 6, through
  // the friend, or by column 8 takes 4 steps, exactly the allowance.
  EXPECT_TRUE(reach.contains({9, 7})) << "round the blocked cell";
  EXPECT_EQ(reach.at({9, 7}).cost, 4);
}

// --- Early answers --------------------------------------------------------------------------------

// The questions that stop at the first cell found (may the unit end on this cell, on any cell) give
// the full search's answers on every board the cases build: a stop that came too early or too late
// shows as a cell that differs.
struct EarlyAnswerCase {
  const char* name;
  // A plain function pointer, so the lambdas in the list below cannot capture anything.
  void (*build)(test::TestMatch& match);
  // `build` returns nothing, so the test looks up the unit by this cell; `build` must place one
  // there.
  Position mover;
  friend void PrintTo(const EarlyAnswerCase& c, std::ostream* out) { *out << c.name; }
};

class PathfindingEarlyAnswer : public Pathfinding, public ::testing::WithParamInterface<EarlyAnswerCase> {};

TEST_P(PathfindingEarlyAnswer, AgreesWithTheReachableCells) {
  GetParam().build(match);
  const UnitRef mover = match.state().unitAt(GetParam().mover);
  ASSERT_NE(mover, nullptr);
  const PositionMap<PathResult> reach = reachOf(mover);
  const Pathfinder pathfinder(match.state());
  EXPECT_EQ(pathfinder.canReachAnyCell(*mover), !reach.empty());
  // Runs past the edges so that cells off the board, such as (-1, 7) and (10, 15), are compared as
  // well; both sides must say no.
  for (int row = -1; row <= 15; ++row)
    for (int col = -1; col <= 15; ++col)
      EXPECT_EQ(pathfinder.canReach(*mover, {row, col}), reach.contains({row, col})) << Position{row, col};
}

INSTANTIATE_TEST_SUITE_P(
    Pathfinding, PathfindingEarlyAnswer,
    ::testing::Values(EarlyAnswerCase{"WalkerByTheRiver",
                                      [](test::TestMatch& m) {
                                        // Here (6, 3) must be refused: the water stops the walker
                                        // and the bridge route costs 4. An answer taken from
                                        // findPath, which accepts that goal, would differ.
                                        m.unit(Player::player1, {8, 3}, unitCard("Walker").move(3));
                                      },
                                      {8, 3}},
                      EarlyAnswerCase{"WalkerInTheWater",
                                      [](test::TestMatch& m) {
                                        m.unit(Player::player1, {7, 3}, unitCard("Walker").move(2));
                                      },
                                      {7, 3}},
                      EarlyAnswerCase{"ThroughAFriendPastAnEnemy",
                                      [](test::TestMatch& m) {
                                        m.unit(Player::player1, {10, 4}, unitCard("Walker").move(4));
                                        // The friend's cell can be entered but not ended on, so a
                                        // search that stops at the first cell entered would
                                        // wrongly accept (10, 5).
                                        m.unit(Player::player1, {10, 5});
                                        m.unit(Player::player2, {9, 4});
                                        m.terrain({11, 4}, TileType::blocked);
                                      },
                                      {10, 4}},
                      EarlyAnswerCase{"FlyerOverUnits",
                                      [](test::TestMatch& m) {
                                        m.unit(Player::player1, {10, 4}, unitCard("Hawk").move(3).passive("flying"));
                                        m.unit(Player::player2, {10, 5});
                                        // The crow's cell can be neither crossed nor ended on,
                                        // while the ground unit's can be crossed.
                                        m.unit(Player::player2, {9, 4}, unitCard("Crow").passive("flying"));
                                      },
                                      {10, 4}},
                      EarlyAnswerCase{"LargeUnitBesideAFriend",
                                      [](test::TestMatch& m) {
                                        m.unit(Player::player1, {10, 6}, unitCard("Giant").size(2, 2).move(2));
                                        m.unit(Player::player1, {9, 7});
                                      },
                                      {10, 6}},
                      EarlyAnswerCase{"BoxedInWithNoEndCell",
                                      [](test::TestMatch& m) {
                                        m.unit(Player::player1, {10, 7}, unitCard("Walker").move(1));
                                        // All four neighbours can be entered but none can be ended
                                        // on, and one point goes no further. The any-cell question
                                        // must therefore say no.
                                        for (const Position& cell : Position{10, 7}.orthogonalNeighbors())
                                          m.unit(Player::player1, cell);
                                      },
                                      {10, 7}},
                      EarlyAnswerCase{"WithoutMovePoints",
                                      [](test::TestMatch& m) {
                                        m.unit(Player::player1, {10, 7}, unitCard("Walker").move(0));
                                      },
                                      {10, 7}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Search records -------------------------------------------------------------------------------

TEST(PathSearchQueue, TakesLowestTotalFirstLandBeforeWaterThenArrivalOrder) {
  // The order returns false both ways for two nodes with equal total and equal water flag; the
  // queue then hands them out as they arrived.
  PriorityQueue queue([](const PathNode& a, const PathNode& b) {
    if (a.totalCost() != b.totalCost()) return a.totalCost() < b.totalCost();
    return !a.inWater && b.inWater;
  });
  // The totals are 4, 3, 3 and 3. The land nodes (0, 2) and (0, 3) come first in arrival order,
  // then the water node (0, 1) although it was added before them, and last the node with 4.
  queue.add(PathNode{{0, 0}, nullptr, 2, 2, false});
  queue.add(PathNode{{0, 1}, nullptr, 1, 2, true});
  queue.add(PathNode{{0, 2}, nullptr, 3, 0, false});
  queue.add(PathNode{{0, 3}, nullptr, 0, 3, false});
  std::vector<Position> order;
  while (!queue.isEmpty()) order.push_back(queue.takeFirst().position);
  EXPECT_EQ(order, (Cells{{0, 2}, {0, 3}, {0, 1}, {0, 0}}));
}

// One cell gives two separate search states, in water and on land. Costs take no part in equality,
// so 1 and 2 against 9 and 9 still compare equal.
TEST(PathSearchNode, IsKeyedByCellAndWaterFlag) {
  const PathNode land{{3, 4}, nullptr, 1, 2, false};
  const PathNode water{{3, 4}, nullptr, 5, 0, true};
  EXPECT_EQ(land.stateKey(), "3,4,false");
  EXPECT_EQ(water.stateKey(), "3,4,true");
  EXPECT_FALSE(land == water);
  EXPECT_TRUE(land == (PathNode{{3, 4}, nullptr, 9, 9, false}));
}

}  // namespace
}  // namespace zv
