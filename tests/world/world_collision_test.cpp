#include "world/world_collision.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/json/json.h"
#include "core/random/random.h"
#include "support/record_json.h"

// Counts the allocations of this thread while a test asks, so a test can show that the walkers'
// point test allocates nothing. Sanitizers bring their own allocator, which this would hide from
// them, so those builds leave the global allocator alone and skip the count.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ZV_WORLD_TEST_OWN_ALLOCATOR 0
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZV_WORLD_TEST_OWN_ALLOCATOR 0
#endif
#ifndef ZV_WORLD_TEST_OWN_ALLOCATOR
#define ZV_WORLD_TEST_OWN_ALLOCATOR 1
#endif

namespace {
thread_local bool countingAllocations = false;
thread_local std::int64_t allocationCount = 0;
}  // namespace

#if ZV_WORLD_TEST_OWN_ALLOCATOR
void* operator new(std::size_t size) {
  if (countingAllocations) ++allocationCount;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#endif

namespace zv::world {
namespace {

using test::typeErrorPath;

constexpr Size kWorld{2000, 1400};

std::set<std::pair<int, int>> blockedCells(const WorldGrid& grid) {
  std::set<std::pair<int, int>> cells;
  for (int row = 0; row < grid.rows(); ++row)
    for (int col = 0; col < grid.cols(); ++col)
      if (grid.isBlockedCell(col, row)) cells.insert({col, row});
  return cells;
}

WorldGrid gridOf(const std::vector<std::string>& rows, double cellSize = 50) {
  const Size size{static_cast<double>(rows.front().size()) * cellSize, static_cast<double>(rows.size()) * cellSize};
  return WorldGrid::fromJson(Json{{"cellSize", cellSize}, {"grid", rows}}, size);
}

// A model whose only obstacles are the authored cells.
CollisionModel modelOf(const std::vector<std::string>& rows, double cellSize = 50) {
  const WorldGrid grid = gridOf(rows, cellSize);
  return CollisionModel{.navGrid = grid, .rawGrid = grid, .polygons = {}, .circles = {}};
}

CollisionModel openModel(Size size = kWorld) {
  const WorldGrid grid = WorldGrid::empty(size);
  return CollisionModel{.navGrid = grid, .rawGrid = grid, .polygons = {}, .circles = {}};
}

TEST(WorldGrid, AnEmptyGridCoversTheWorldWithAtLeastOneCell) {
  const struct {
    Size size;
    double cellSize;
    int cols;
    int rows;
  } cases[] = {
      {{2000, 1400}, 50, 40, 28}, {{2001, 1400}, 50, 41, 28}, {{2000, 1400}, 25, 80, 56},
      {{0, 0}, 50, 1, 1},         {{-300, 10}, 50, 1, 1},     {{10, 10}, 1000, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size.w << " x " << c.size.h << " at " << c.cellSize);
    const WorldGrid grid = WorldGrid::empty(c.size, c.cellSize);
    EXPECT_EQ(grid.cols(), c.cols);
    EXPECT_EQ(grid.rows(), c.rows);
    EXPECT_EQ(grid.cellCount(), static_cast<std::size_t>(c.cols * c.rows));
    EXPECT_FALSE(grid.hasAnyBlocked());
  }
}

TEST(WorldGrid, PointsOutsideTheWorldMapToTheNearestBorderCell) {
  const WorldGrid grid = WorldGrid::empty(kWorld);
  EXPECT_EQ(grid.colOf(-10), 0);
  EXPECT_EQ(grid.colOf(49.9), 0);
  EXPECT_EQ(grid.colOf(50), 1);
  EXPECT_EQ(grid.colOf(1999.9), 39);
  EXPECT_EQ(grid.colOf(2000), 39);
  EXPECT_EQ(grid.colOf(1e300), 39);
  EXPECT_EQ(grid.rowOf(1e9), 27);
  EXPECT_EQ(grid.rowOf(-1e300), 0);
  EXPECT_EQ(grid.colOf(std::nan("")), 0);
  // Cells beyond the grid are walls, whatever the grid holds.
  EXPECT_TRUE(grid.isBlockedCell(-1, 0));
  EXPECT_TRUE(grid.isBlockedCell(0, 28));
  EXPECT_TRUE(grid.isBlockedCell(40, 0));
  EXPECT_FALSE(grid.isBlockedCell(39, 27));
}

TEST(WorldGrid, AnAuthoredGridBlocksEveryCharacterButZero) {
  const WorldGrid grid = WorldGrid::fromJson(
      parseJson(R"({"cellSize": 100, "grid": ["0100", "#.0", "", "00001111", "1", "1"]})"), {400, 400});
  EXPECT_EQ(grid.cellSize(), 100);
  EXPECT_EQ(grid.cols(), 4);
  EXPECT_EQ(grid.rows(), 4);
  // The characters beyond the fourth column and the rows beyond the fourth are left out.
  EXPECT_EQ(blockedCells(grid), (std::set<std::pair<int, int>>{{1, 0}, {0, 1}, {1, 1}}));
}

TEST(WorldGrid, AuthoredCharactersCountInUtf16Units) {
  // "é" is one unit, the emoji two.
  const WorldGrid grid = WorldGrid::fromJson(Json{{"grid", {"é0😀0"}}}, {250, 50});
  EXPECT_EQ(blockedCells(grid), (std::set<std::pair<int, int>>{{0, 0}, {2, 0}, {3, 0}}));
}

TEST(WorldGrid, AGridThatCannotBeReadOrSizedIsRefusedAtItsKey) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {R"({"cellSize": 0, "grid": ["1"]})", "cellSize"},
      {R"({"cellSize": -50, "grid": ["1"]})", "cellSize"},
      {R"({"cellSize": "50", "grid": ["1"]})", "cellSize"},
      {R"({"cellSize": 1e-300, "grid": ["1"]})", "cellSize"},
      // 2000 × 1400 one-pixel cells are 2.8 million.
      {R"({"cellSize": 1, "grid": ["1"]})", "cellSize"},
      {R"({"grid": "0101"})", "grid"},
      {R"({"grid": ["01", 1]})", "grid[1]"},
  };
  for (const auto& [caseText, path] : cases) {
    SCOPED_TRACE(caseText);
    const auto text = caseText;
    EXPECT_EQ(typeErrorPath([&] { WorldGrid::fromJson(parseJson(text), kWorld); }), path);
  }
  EXPECT_EQ(typeErrorPath([] { WorldGrid::empty(kWorld, 0); }), "cellSize");
  EXPECT_EQ(typeErrorPath([] { WorldGrid::empty(kWorld, std::nan("")); }), "cellSize");
  EXPECT_EQ(typeErrorPath([] { WorldGrid::empty({1e6, 1e6}); }), "worldSize");
  // Exactly a million cells is still a zone.
  EXPECT_EQ(WorldGrid::empty({50'000, 50'000}).cellCount(), 1'000'000u);
}

TEST(WorldGrid, ACircleBlocksTheCellsWhoseCentresItHoldsItsRimIncluded) {
  WorldGrid grid = WorldGrid::empty({300, 300});
  grid.blockCircle({75, 75}, 50);
  // The centres 50 away, straight across, lie on the rim; the diagonal ones 70.7 away do not.
  EXPECT_EQ(blockedCells(grid), (std::set<std::pair<int, int>>{{1, 0}, {0, 1}, {1, 1}, {2, 1}, {1, 2}}));
}

TEST(WorldGrid, APolygonOfTwoPointsBlocksNothing) {
  WorldGrid grid = WorldGrid::empty({300, 300});
  grid.blockPolygon(std::vector<Point>{{10, 10}, {290, 290}});
  EXPECT_FALSE(grid.hasAnyBlocked());
}

TEST(WorldGrid, AThinTriangleBlocksEveryCellItsOutlineCrosses) {
  WorldGrid grid = WorldGrid::empty({300, 300});
  // No cell centre lies inside this sliver, which runs along the top row.
  grid.blockPolygon(std::vector<Point>{{10, 10}, {290, 12}, {10, 14}});
  EXPECT_EQ(blockedCells(grid), (std::set<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}));

  WorldGrid steep = WorldGrid::empty({300, 300});
  steep.blockPolygon(std::vector<Point>{{20, 20}, {280, 280}, {22, 24}});
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(steep.isBlockedCell(i, i)) << i;
}

TEST(WorldGrid, APolygonBlocksTheCellsWhoseCentresItHolds) {
  WorldGrid grid = WorldGrid::empty({500, 500});
  grid.blockPolygon(std::vector<Point>{{100, 100}, {300, 100}, {300, 300}, {100, 300}});
  std::set<std::pair<int, int>> expected;
  // The inside cells and the cells under the outline, which runs along the cells' edges and so
  // touches the cells just past it on the right and below.
  for (int row = 2; row <= 6; ++row)
    for (int col = 2; col <= 6; ++col) expected.insert({col, row});
  EXPECT_EQ(blockedCells(grid), expected);
}

TEST(WorldGrid, AnOutlineOutsideTheWorldBlocksTheBorderCellsBesideIt) {
  WorldGrid left = WorldGrid::empty({300, 300});
  left.blockPolygon(std::vector<Point>{{-100, 0}, {-50, 0}, {-50, 300}, {-100, 300}});
  std::set<std::pair<int, int>> column;
  for (int row = 0; row < 6; ++row) column.insert({0, row});
  EXPECT_EQ(blockedCells(left), column);

  // An edge a million times longer than the world is traced as held within it.
  WorldGrid top = WorldGrid::empty(kWorld);
  top.blockPolygon(std::vector<Point>{{-1e12, -100}, {1e12, -100}, {0, -200}});
  std::set<std::pair<int, int>> row;
  for (int col = 0; col < 40; ++col) row.insert({col, 0});
  EXPECT_EQ(blockedCells(top), row);
}

TEST(WorldGrid, TheNearestWalkableCellIsOnTheNearestRingTopRowFirstFromTheLeft) {
  // Every cell blocked but the ones named.
  const auto gridFreeAt = [](const std::vector<std::pair<int, int>>& free) {
    std::vector<std::string> rows(7, std::string(7, '1'));
    for (const auto& [col, row] : free) rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] = '0';
    return gridOf(rows);
  };
  const struct {
    std::vector<std::pair<int, int>> free;
    std::optional<GridCell> nearest;
  } cases[] = {
      {{{3, 3}}, GridCell{3, 3}},
      {{{4, 2}, {2, 2}}, GridCell{2, 2}},
      {{{4, 3}, {2, 4}}, GridCell{4, 3}},
      {{{2, 3}, {4, 3}}, GridCell{2, 3}},
      {{{2, 4}, {4, 4}, {3, 4}}, GridCell{2, 4}},
      // A cell on the second ring's top row loses to any cell of the first ring.
      {{{1, 1}, {4, 4}}, GridCell{4, 4}},
      {{{1, 1}, {5, 5}}, GridCell{1, 1}},
      {{{6, 0}, {0, 6}}, GridCell{6, 0}},
      {{}, std::nullopt},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << index++);
    EXPECT_EQ(gridFreeAt(c.free).nearestWalkable(3, 3), c.nearest);
  }
  // From a corner the rings reach past the grid, whose outside is never chosen.
  EXPECT_EQ(gridFreeAt({{6, 6}}).nearestWalkable(0, 0), (GridCell{6, 6}));
}

TEST(PointInPolygon, CountsCrossingsEvenOdd) {
  // An L: the square (0, 0)–(200, 200) without its top-right quarter.
  const std::vector<Point> ell{{0, 0}, {100, 0}, {100, 100}, {200, 100}, {200, 200}, {0, 200}};
  EXPECT_TRUE(pointInPolygon(ell, {50, 50}));
  EXPECT_TRUE(pointInPolygon(ell, {150, 150}));
  EXPECT_FALSE(pointInPolygon(ell, {150, 50}));
  EXPECT_FALSE(pointInPolygon(ell, {250, 150}));
  EXPECT_FALSE(pointInPolygon(ell, {-1, 150}));
  // A bow tie's crossing halves are both inside.
  const std::vector<Point> bowTie{{0, 0}, {100, 100}, {100, 0}, {0, 100}};
  EXPECT_TRUE(pointInPolygon(bowTie, {10, 50}));
  EXPECT_TRUE(pointInPolygon(bowTie, {90, 50}));
  EXPECT_FALSE(pointInPolygon(bowTie, {50, 10}));
  EXPECT_FALSE(pointInPolygon(std::vector<Point>{}, {0, 0}));
}

TEST(CollisionModel, TheExactTestAsksTheAuthoredGridTheCollidersAndTheCircles) {
  WorldGrid raw = WorldGrid::empty(kWorld);
  raw.blockCell(0, 0);
  const CollisionModel model{.navGrid = raw,
                             .rawGrid = raw,
                             .polygons = {{{500, 500}, {600, 500}, {550, 600}}},
                             .circles = {{{1000, 1000}, 30}}};
  EXPECT_TRUE(model.isBlocked({10, 10}));
  // Outside the world, the nearest border cell decides.
  EXPECT_TRUE(model.isBlocked({-100, -100}));
  EXPECT_FALSE(model.isBlocked({-100, 300}));
  EXPECT_TRUE(model.isBlocked({550, 520}));
  EXPECT_FALSE(model.isBlocked({510, 590}));
  // The rim is inside.
  EXPECT_TRUE(model.isBlocked({1030, 1000}));
  EXPECT_TRUE(model.isBlocked({1000, 970}));
  EXPECT_FALSE(model.isBlocked({1030.001, 1000}));
  EXPECT_FALSE(model.isBlocked({1021.3, 1021.3}));
}

TEST(CollisionModel, TheExactTestAllocatesNothing) {
  if (!ZV_WORLD_TEST_OWN_ALLOCATOR) GTEST_SKIP() << "the sanitizer's allocator counts for itself";
  std::vector<Polygon> polygons;
  std::vector<BlockCircle> circles;
  for (int i = 0; i < 20; ++i) {
    polygons.push_back({{100.0 * i, 700}, {100.0 * i + 40, 700}, {100.0 * i + 20, 760}});
    circles.push_back({{100.0 * i, 300}, 20});
  }
  const CollisionModel model{.navGrid = WorldGrid::empty(kWorld),
                             .rawGrid = WorldGrid::empty(kWorld),
                             .polygons = std::move(polygons),
                             .circles = std::move(circles)};
  int blocked = 0;
  allocationCount = 0;
  countingAllocations = true;
  for (int x = 0; x < 2000; x += 7) blocked += model.isBlocked({static_cast<double>(x), 710}) ? 1 : 0;
  countingAllocations = false;
  EXPECT_EQ(allocationCount, 0);
  EXPECT_GT(blocked, 0);
}

TEST(BuildCollision, WithoutAnAuthoredGridPropsHolesAndObjectsBlockAsCirclesInThatOrder) {
  CollisionSources sources;
  sources.objectCircles = {footprintCircle({300, 300}, 100)};
  sources.props = {{{700, 800}, 70}, {{1300, 760}, 70}};
  sources.holes = {{{1000, 400}, 100}};
  sources.polygons = {{{1500, 1000}, {1600, 1000}, {1550, 1100}}};
  const CollisionModel model = buildCollision(Json::object(), kWorld, sources);

  EXPECT_EQ(model.circles,
            (std::vector<BlockCircle>{{{300, 300}, 45}, {{700, 800}, 31.5}, {{1300, 760}, 31.5}, {{1000, 400}, 90}}));
  EXPECT_EQ(model.polygons, sources.polygons);
  EXPECT_EQ(model.rawGrid.cols(), 40);
  EXPECT_FALSE(model.rawGrid.hasAnyBlocked());

  WorldGrid nav = WorldGrid::empty(kWorld);
  for (const BlockCircle& circle : model.circles) nav.blockCircle(circle.c, circle.r);
  nav.blockPolygon(sources.polygons.front());
  EXPECT_EQ(model.navGrid, nav);
  // A hole stops the walk at 0.9 of its radius.
  EXPECT_TRUE(model.isBlocked({1089, 400}));
  EXPECT_FALSE(model.isBlocked({1091, 400}));
}

TEST(BuildCollision, TheFallbackGrovesPropsGiveThreeCircles) {
  CollisionSources sources;
  sources.props = {{{700, 800}, 70}, {{1300, 760}, 70}, {{1000, 1100}, 60}};
  const CollisionModel model = buildCollision(Json::object(), kWorld, sources);
  ASSERT_EQ(model.circles.size(), 3u);
  EXPECT_DOUBLE_EQ(model.circles[0].r, 31.5);
  EXPECT_DOUBLE_EQ(model.circles[1].r, 31.5);
  EXPECT_DOUBLE_EQ(model.circles[2].r, 27);
  EXPECT_EQ(model.navGrid.cellSize(), 50);
}

TEST(BuildCollision, AnAuthoredGridTakesThePlaceOfThePropsFootprints) {
  CollisionSources sources;
  sources.objectCircles = {footprintCircle({300, 300}, 100)};
  sources.props = {{{700, 800}, 70}};
  sources.holes = {{{1000, 400}, 100}};
  const Json zone = parseJson(R"({"collision": {"cellSize": 100, "grid": ["1", "01"]}})");
  const CollisionModel model = buildCollision(zone, kWorld, sources);
  EXPECT_EQ(model.circles, (std::vector<BlockCircle>{{{300, 300}, 45}, {{1000, 400}, 90}}));
  EXPECT_EQ(model.rawGrid.cellSize(), 100);
  EXPECT_EQ(model.navGrid.cellSize(), 100);
  EXPECT_EQ(blockedCells(model.rawGrid), (std::set<std::pair<int, int>>{{0, 0}, {1, 1}}));
  EXPECT_FALSE(model.isBlocked({700, 800}));
  // The hole's footprint is in the nav grid only.
  EXPECT_TRUE(model.navGrid.isBlockedCell(9, 3));
  EXPECT_FALSE(model.rawGrid.isBlockedCell(9, 3));
}

TEST(BuildCollision, ACollisionWithoutRowsOrThatIsNoObjectGivesAnEmptyGridOfFiftyPixelCells) {
  for (const char* text : {R"({"collision": {"cellSize": 25}})", R"({"collision": {"cellSize": 25, "grid": []}})",
                           R"({"collision": "grid"})", R"({"collision": [["1"]]})", R"({"collision": null})"}) {
    SCOPED_TRACE(text);
    const CollisionModel model = buildCollision(parseJson(text), kWorld, {});
    EXPECT_EQ(model.rawGrid.cellSize(), 50);
    EXPECT_EQ(model.rawGrid.cols(), 40);
    EXPECT_FALSE(model.navGrid.hasAnyBlocked());
  }
}

TEST(BuildCollision, CollisionDataThatCannotBeReadMakesTheZoneUnreadable) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {R"({"collision": {"cellSize": 0}})", "collision.cellSize"},
      {R"({"collision": {"cellSize": -1, "grid": ["1"]}})", "collision.cellSize"},
      {R"({"collision": {"cellSize": 1, "grid": ["1"]}})", "collision.cellSize"},
      {R"({"collision": {"cellSize": true}})", "collision.cellSize"},
      {R"({"collision": {"grid": [1]}})", "collision.grid[0]"},
      {R"({"collision": {"grid": "1"}})", "collision.grid"},
  };
  for (const auto& [caseText, path] : cases) {
    SCOPED_TRACE(caseText);
    const auto text = caseText;
    EXPECT_EQ(typeErrorPath([&] { buildCollision(parseJson(text), kWorld, {}); }), path);
  }
  EXPECT_EQ(typeErrorPath([] { buildCollision(Json::object(), {1e5, 1e5}, {}); }), "worldSize");
}

TEST(ParseColliders, ReadsPolygonsOfPointPairs) {
  EXPECT_EQ(parseColliders(parseJson(R"([[[0, 0], [10.5, 0], [10, 10]], []])")),
            (std::vector<Polygon>{{{0, 0}, {10.5, 0}, {10, 10}}, {}}));
  EXPECT_TRUE(parseColliders(Json()).empty());
  const std::vector<std::pair<const char*, const char*>> cases = {
      {R"(5)", "colliders"},
      {R"([[[0, 0]], 3])", "colliders[1]"},
      {R"([[[0, 0], [1]]])", "colliders[0][1]"},
      {R"([[[0, 0, 0]]])", "colliders[0][0]"},
      {R"([[["0", 0]]])", "colliders[0][0]"},
      {R"([[{"x": 0, "y": 0}]])", "colliders[0][0]"},
  };
  for (const auto& [caseText, path] : cases) {
    SCOPED_TRACE(caseText);
    const auto text = caseText;
    EXPECT_EQ(typeErrorPath([&] { parseColliders(parseJson(text)); }), path);
  }
}

TEST(SlideMove, TriesTheWholeMoveThenItsHorizontalThenItsVerticalPart) {
  // Columns 0–3 and 5 free, column 4 a wall from the top down to row 4, and row 5 a floor.
  const CollisionModel model = modelOf({
      "0000100",
      "0000100",
      "0000100",
      "0000100",
      "0000100",
      "1111111",
      "0000000",
  });
  const Size world{350, 350};
  const struct {
    Point from;
    Point delta;
    Point to;
  } cases[] = {
      {{100, 100}, {5, 5}, {105, 105}},
      // A wall on the right: the move goes straight down.
      {{198, 100}, {5, 5}, {198, 105}},
      // The floor below: the move goes straight right.
      {{100, 248}, {5, 5}, {105, 248}},
      // Into the inside corner of the wall and the floor: no move.
      {{198, 248}, {5, 5}, {198, 248}},
      {{100, 100}, {0, 0}, {100, 100}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from.x << ", " << c.from.y << " by " << c.delta.x << ", " << c.delta.y);
    EXPECT_EQ(slideMove(model, world, c.from, c.delta), c.to);
  }
}

TEST(SlideMove, WalkersStayFourPixelsInsideTheWorld) {
  const CollisionModel model = openModel();
  EXPECT_EQ(slideMove(model, kWorld, {6, 6}, {-10, -10}), (Point{4, 4}));
  EXPECT_EQ(slideMove(model, kWorld, {1994, 1394}, {10, 10}), (Point{1996, 1396}));
  EXPECT_EQ(slideMove(model, kWorld, {-50, 3000}, {0, 0}), (Point{4, 1396}));
  // An axis under 8 pixels has no room inside its border: the walker keeps to its middle.
  const Size narrow{6, 1400};
  EXPECT_EQ(slideMove(openModel(narrow), narrow, {5, 100}, {3, 10}), (Point{3, 110}));
}

TEST(SlideMove, AWalkerBlockedEverywhereStandsStill) {
  const CollisionModel model = modelOf({"111", "111", "111"});
  EXPECT_EQ(slideMove(model, {150, 150}, {75, 75}, {5, -5}), (Point{75, 75}));
}

TEST(LineClear, SamplesTheWholeLineBothEndsIncluded) {
  CollisionModel model = openModel();
  model.circles = {{{500, 100}, 8}};
  EXPECT_TRUE(lineClear(model, {100, 100}, {480, 100}));
  EXPECT_FALSE(lineClear(model, {100, 100}, {900, 100}));
  EXPECT_FALSE(lineClear(model, {100, 100}, {495, 100}));
  EXPECT_FALSE(lineClear(model, {505, 100}, {900, 100}));
  EXPECT_FALSE(lineClear(model, {500, 100}, {500, 100}));
  EXPECT_TRUE(lineClear(model, {400, 100}, {400, 100}));

  // Deliberately sampled: the samples of this line fall at 500 and 513.8, on either side of a
  // circle narrower than their spacing.
  CollisionModel sliver = openModel();
  sliver.circles = {{{507, 100}, 3}};
  EXPECT_TRUE(lineClear(sliver, {100, 100}, {900, 100}));
}

TEST(Octile, CostsTheBestEightWayWalk) {
  EXPECT_DOUBLE_EQ(octile(0, 0, 0, 0), 0);
  EXPECT_DOUBLE_EQ(octile(0, 0, 3, 0), 3);
  EXPECT_DOUBLE_EQ(octile(0, 0, 3, 1), 2 + 1.41421356);
  EXPECT_DOUBLE_EQ(octile(5, 5, 1, 1), 4 * 1.41421356);
}

TEST(FindPath, ATapOnAClearLineIsWalkedStraightUnlessTheWalkerIsAlreadyThere) {
  const CollisionModel model = openModel();
  // 0.4 of a 50-pixel cell is 20 pixels.
  EXPECT_TRUE(findPath(model, {1000, 900}, {1019.9, 900}).empty());
  EXPECT_TRUE(findPath(model, {1000, 900}, {1012, 915}).empty());
  EXPECT_EQ(findPath(model, {1000, 900}, {1020, 900}), (std::vector<Point>{{1020, 900}}));
  EXPECT_EQ(findPath(model, {1000, 900}, {100, 100}), (std::vector<Point>{{100, 100}}));
}

TEST(FindPath, ATapInsideABlockingCircleEndsAtTheNearestFreeCellsCentre) {
  CollisionSources sources;
  sources.objectCircles = {{{1000, 500}, 60}};
  const CollisionModel model = buildCollision(Json::object(), kWorld, sources);
  const GridCell goal{model.navGrid.colOf(1000), model.navGrid.rowOf(500)};
  ASSERT_TRUE(model.navGrid.isBlockedCell(goal.col, goal.row));
  const std::optional<GridCell> free = model.navGrid.nearestWalkable(goal.col, goal.row);
  ASSERT_TRUE(free.has_value());

  const std::vector<Point> path = findPath(model, {1000, 900}, {1000, 500});
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.back(), model.navGrid.cellCenter(free->col, free->row));
  EXPECT_NE(path.back(), (Point{1000, 500}));
}

TEST(FindPath, AFreeTargetBehindAWallIsReachedExactlyAroundIt) {
  // A wall across columns 1–7 of row 3.
  const CollisionModel model = modelOf({
      "000000000",
      "000000000",
      "000000000",
      "011111110",
      "000000000",
      "000000000",
  });
  const Point from{212, 260};
  const Point to{237, 40};
  const std::vector<Point> path = findPath(model, from, to);
  ASSERT_GE(path.size(), 2u);
  EXPECT_EQ(path.back(), to);
  for (std::size_t i = 0; i + 1 < path.size(); ++i) EXPECT_TRUE(lineClear(model, path[i], path[i + 1])) << i;
  for (const Point& p : path) EXPECT_FALSE(model.isBlocked(p));
  // Around an end of the wall.
  EXPECT_TRUE(path.front().x < 50 || path.front().x > 400);
}

TEST(FindPath, NeverStepsBetweenTwoBlockedCellsThatTouchAtACorner) {
  // The start cell's only ways out are the two blocked cells and the diagonal between them; the
  // blocked cell on the diagonal makes the straight line fail.
  const std::vector<std::string> cornered = {"01000", "10000", "00100", "00000", "00000"};
  EXPECT_TRUE(findPath(modelOf(cornered), {25, 25}, {225, 225}).empty());
  // With one of the two cells free, the walker leaves through it.
  const std::vector<std::string> open = {"00000", "10000", "00100", "00000", "00000"};
  const std::vector<Point> path = findPath(modelOf(open), {25, 25}, {225, 225});
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.back(), (Point{225, 225}));
}

TEST(FindPath, NothingWhenNoWayOrTheGoalIsTheStartCell) {
  // Every cell blocked: no free cell replaces the goal.
  EXPECT_TRUE(findPath(modelOf({"111", "111", "111"}), {25, 25}, {125, 125}).empty());
  // A walled-in goal.
  EXPECT_TRUE(findPath(modelOf({"00000", "00000", "00111", "00101", "00111"}), {25, 25}, {175, 175}).empty());
  // The blocked goal's nearest free cell is the start's own.
  EXPECT_TRUE(findPath(modelOf({"01", "11"}), {20, 20}, {75, 75}).empty());
}

TEST(Smooth, KeepsOnlyThePointsTheLineOfSightNeeds) {
  const CollisionModel model = modelOf({"000", "010", "000"});
  const std::vector<Point> two{{25, 25}, {125, 125}};
  EXPECT_EQ(smooth(model, two), two);
  EXPECT_EQ(smooth(model, {{25, 25}, {75, 25}, {125, 25}}), (std::vector<Point>{{25, 25}, {125, 25}}));
  // Past the blocked middle the corner stays.
  EXPECT_EQ(smooth(model, {{25, 25}, {75, 25}, {125, 25}, {125, 75}, {125, 125}}),
            (std::vector<Point>{{25, 25}, {125, 25}, {125, 125}}));
}

// The search as the walk's rules state it, with its costs in hash maps and its open list a plain
// list searched from the front for the smallest f; the grid search must take the same route.
constexpr std::pair<int, int> kRuleNeighbours[] = {{1, 0}, {-1, 0}, {0, 1},  {0, -1},
                                                   {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};

std::vector<Point> findPathByTheRules(const CollisionModel& model, Point from, Point to) {
  const WorldGrid& grid = model.navGrid;
  if (lineClear(model, from, to)) {
    if (distanceBetween(from, to) >= 0.4 * grid.cellSize()) return {to};
    return {};
  }
  const int sc = grid.colOf(from.x);
  const int sr = grid.rowOf(from.y);
  int gc = grid.colOf(to.x);
  int gr = grid.rowOf(to.y);
  if (grid.isBlockedCell(gc, gr)) {
    const auto walkable = grid.nearestWalkable(gc, gr);
    if (!walkable) return {};
    gc = walkable->col;
    gr = walkable->row;
  }
  if (sc == gc && sr == gr) return {};
  const int cols = grid.cols();
  std::unordered_map<int, double> g;
  std::unordered_map<int, double> f;
  std::unordered_map<int, int> cameFrom;
  const auto cost = [](const std::unordered_map<int, double>& costs, int key) {
    const auto it = costs.find(key);
    return it == costs.end() ? 1e18 : it->second;
  };
  const int start = sc + sr * cols;
  const int goal = gc + gr * cols;
  g[start] = 0;
  f[start] = octile(sc, sr, gc, gr);
  std::vector<int> open{start};
  bool reached = false;
  while (!open.empty()) {
    std::size_t best = 0;
    for (std::size_t i = 1; i < open.size(); ++i)
      if (cost(f, open[i]) < cost(f, open[best])) best = i;
    const int current = open[best];
    open.erase(open.begin() + static_cast<std::ptrdiff_t>(best));
    if (current == goal) {
      reached = true;
      break;
    }
    const int col = current % cols;
    const int row = current / cols;
    for (const auto& [dc, dr] : kRuleNeighbours) {
      if (grid.isBlockedCell(col + dc, row + dr)) continue;
      const bool diagonal = dc != 0 && dr != 0;
      if (diagonal && (grid.isBlockedCell(col + dc, row) || grid.isBlockedCell(col, row + dr))) continue;
      const double tentative = cost(g, current) + (diagonal ? 1.41421356 : 1.0);
      const int key = (col + dc) + (row + dr) * cols;
      if (tentative >= cost(g, key)) continue;
      cameFrom[key] = current;
      g[key] = tentative;
      f[key] = tentative + octile(col + dc, row + dr, gc, gr);
      if (std::find(open.begin(), open.end(), key) == open.end()) open.push_back(key);
    }
  }
  if (!reached) return {};
  std::vector<Point> points;
  for (int key = goal;; key = cameFrom.at(key)) {
    points.push_back(grid.cellCenter(key % cols, key / cols));
    if (key == start) break;
  }
  std::reverse(points.begin(), points.end());
  if (!model.isBlocked(to)) points.back() = to;
  std::vector<Point> smoothed = smooth(model, points);
  smoothed.erase(smoothed.begin());
  return smoothed;
}

TEST(FindPath, TakesTheRouteTheRulesTakeAmongEquallyShortOnes) {
  // Open grids full of equally short routes, and grids dense enough to force long detours.
  Random random(131);
  int searched = 0;
  for (int trial = 0; trial < 36; ++trial) {
    const int cols = 6 + static_cast<int>(random.nextInt(20));
    const int rows = 6 + static_cast<int>(random.nextInt(14));
    const double density = trial % 3 == 0 ? 0.05 : (trial % 3 == 1 ? 0.25 : 0.4);
    std::vector<std::string> lines(static_cast<std::size_t>(rows), std::string(static_cast<std::size_t>(cols), '0'));
    for (std::string& line : lines)
      for (char& cell : line) cell = random.nextDouble() < density ? '1' : '0';
    const CollisionModel model = modelOf(lines);
    for (int tap = 0; tap < 6; ++tap) {
      const Point from{random.nextDouble() * cols * 50, random.nextDouble() * rows * 50};
      const Point to{random.nextDouble() * cols * 50, random.nextDouble() * rows * 50};
      SCOPED_TRACE(testing::Message() << "trial " << trial << " tap " << tap);
      const std::vector<Point> expected = findPathByTheRules(model, from, to);
      searched += expected.size() > 1 ? 1 : 0;
      ASSERT_EQ(findPath(model, from, to), expected);
    }
  }
  // Enough of the taps needed a search with turns to make the comparison worth something.
  EXPECT_GT(searched, 60) << searched;
}

}  // namespace
}  // namespace zv::world
