/*
 * Checks the standard board and the reader that builds a board from a JSON map. The standard board
 * is compared cell by cell with a drawing in text, where parseCell turns each token into the
 * expected terrain, upgrade and wall flag. The reader tests go through readMap, which parses text
 * and hands it to createBoardTilesFromMap, and cover defaults, terrain words, repeated cells and
 * the path named in a type error. The last test ties both halves together by comparing the map
 * asset with the built-in board.
 */
#include "game/core/board/board_layout.h"

#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/assets/asset_bundle.h"
#include "core/json/json.h"
#include "support/param_names.h"
#include "support/test_paths.h"

namespace zv {
namespace {

// The standard board as the designers drew it. G grass, S stone floor, R river, X river mouth,
// C coast, O ocean; "+wb" a wood bridge, "+bu" a bush; a trailing W marks a starting wall cell.
constexpr std::array<std::string_view, 15> kDefaultBoardRows{
    "G G G G SW S S S S S SW G G C O", "G G G G SW S S S S S SW G G C O",
    "G G G G SW S S S S S SW G G C O", "G G G G SW SW SW S SW SW SW G G C O",
    "G G G G G G S S S G G G G C O",   "G G G+bu G G G S S S G G G+bu G C O",
    "G G G G G G S S S G G G G C O",   "R R R+wb R R R R+wb R+wb R+wb R R R R X O",
    "G G G G G G S S S G G G G C O",   "G G G+bu G G G S S S G G G+bu G C O",
    "G G G G G G S S S G G G G C O",   "G G G G SW SW SW S SW SW SW G G C O",
    "G G G G SW S S S S S SW G G C O", "G G G G SW S S S S S SW G G C O",
    "G G G G SW S S S S S SW G G C O",
};

// What one drawn token stands for. The wall flag is kept apart from the terrain because a wall
// cell's tile is plain stone floor without an upgrade; isWallPosition alone reports the wall.
struct ExpectedCell {
  TileType type = TileType::grass;
  std::optional<std::string> upgrade;
  bool wall = false;
};

// Takes the token apart from the right: first the upgrade after the plus sign, then a trailing W,
// and last the terrain letter. "R+wb" gives a wood bridge and leaves "R", a river; "SW" sets the
// wall flag and leaves "S", stone floor.
ExpectedCell parseCell(std::string token) {
  ExpectedCell cell;
  if (const auto plus = token.find('+'); plus != std::string::npos) {
    // Any suffix other than "wb" is taken as a bush, so a new kind of upgrade in the drawing needs
    // its own branch here.
    cell.upgrade = token.substr(plus + 1) == "wb" ? "wood_bridge" : "bush";
    token.resize(plus);
  }
  if (token.size() == 2 && token[1] == 'W') {
    cell.wall = true;
    token.resize(1);
  }
  switch (token[0]) {
    case 'G':
      cell.type = TileType::grass;
      break;
    case 'S':
      cell.type = TileType::stoneFloor;
      break;
    case 'R':
      cell.type = TileType::river;
      break;
    case 'X':
      cell.type = TileType::riverOcean;
      break;
    case 'C':
      cell.type = TileType::coast;
      break;
    case 'O':
      cell.type = TileType::ocean;
      break;
    default:
      // ADD_FAILURE does not return, so the cell keeps its default grass type and the comparison
      // goes on while the test is marked as failed.
      ADD_FAILURE() << "unknown cell " << token;
  }
  return cell;
}

// Comparing boards as lists of pairs makes the order of the cells count, not just their contents.
std::vector<std::pair<Position, Tile>> inOrder(const TileMap& tiles) { return {tiles.begin(), tiles.end()}; }

TEST(DefaultBoard, MatchesTheDrawnBoardCellByCell) {
  const TileMap tiles = createBoardTiles();
  // 15 rows of 15 cells make 225. The check must be fatal, because the iterator below advances
  // once per drawn cell and would otherwise run past the end of a smaller map.
  ASSERT_EQ(tiles.size(), 225u);
  auto it = tiles.begin();
  for (int row = 0; row < 15; ++row) {
    std::istringstream tokens{std::string(kDefaultBoardRows[static_cast<std::size_t>(row)])};
    std::string token;
    for (int col = 0; col < 15; ++col) {
      ASSERT_TRUE(tokens >> token) << "row " << row;
      const ExpectedCell expected = parseCell(token);
      const Position position{row, col};
      // Adds the cell to each failure reported until the end of this pass of the loop.
      SCOPED_TRACE(position.toString());
      // Inserted row by row.
      ASSERT_EQ(it->first, position);
      const Tile& tile = it->second;
      ++it;
      EXPECT_EQ(tile.position, position);
      EXPECT_EQ(tile.type, expected.type);
      // Terrain and walls can also be asked for by row and column without a tile map, and those
      // answers must agree with the drawing too.
      EXPECT_EQ(getTileTypeForPosition(row, col), expected.type);
      EXPECT_EQ(isWallPosition(row, col), expected.wall);
      if (expected.upgrade) {
        // Fatal, because the lines below dereference the upgrade.
        ASSERT_TRUE(tile.upgrade.has_value());
        EXPECT_EQ(tile.upgrade->type, *expected.upgrade);
        EXPECT_EQ(tile.upgrade->hp, tile.upgrade->maxHp);
        // A wood bridge starts with 8 hit points and a bush with 5, both at their maximum.
        EXPECT_EQ(tile.upgrade->maxHp, *expected.upgrade == "wood_bridge" ? 8 : 5);
        EXPECT_EQ(tile.upgrade->owner, std::nullopt);
      } else {
        EXPECT_EQ(tile.upgrade, std::nullopt);
      }
      EXPECT_TRUE(tile.traps.empty());
      EXPECT_TRUE(tile.effects.empty());
      EXPECT_FALSE(tile.isHighlighted);
      EXPECT_EQ(tile.artVariant, std::nullopt);
    }
    // Reading one more token must fail, or the drawn row is longer than the board and its extra
    // cells would go unnoticed.
    EXPECT_FALSE(tokens >> token) << "row " << row << " has more than 15 cells";
  }
}

TEST(DefaultBoard, LeavesTheGatesOpenAndKeepsTheRiverWetExceptOnBridges) {
  const TileMap tiles = createBoardTiles();
  EXPECT_FALSE(isWallPosition(3, 7));
  EXPECT_FALSE(isWallPosition(11, 7));
  // Row 7 is the river. Column 5 is open water, column 7 carries a bridge and stays dry, and
  // column 13 is the river mouth, which counts as wet too.
  EXPECT_TRUE(tiles.at({7, 5}).causesWaterlogged());
  EXPECT_FALSE(tiles.at({7, 7}).causesWaterlogged());
  EXPECT_TRUE(tiles.at({7, 13}).causesWaterlogged());
  // Row 15 is just below the board. Column 4 holds walls in the rows above, so this shows that the
  // column alone is not enough.
  EXPECT_FALSE(isWallPosition(15, 4));
}

TEST(StartingWalls, AreListedPerSideInPlacementOrder) {
  // The order is part of the contract: first the two side columns, then the front row around the
  // gate at column 7, and last the two front corners. Rows rise within the side columns for both
  // players, so player 2's list is not a plain mirror image of player 1's.
  const auto player1 = getWallPositions(Player::player1);
  const auto player2 = getWallPositions(Player::player2);
  EXPECT_EQ(player1, (std::vector<Position>{{12, 4},
                                            {13, 4},
                                            {14, 4},
                                            {12, 10},
                                            {13, 10},
                                            {14, 10},
                                            {11, 5},
                                            {11, 6},
                                            {11, 8},
                                            {11, 9},
                                            {11, 4},
                                            {11, 10}}));
  EXPECT_EQ(player2,
            (std::vector<Position>{
                {0, 4}, {1, 4}, {2, 4}, {0, 10}, {1, 10}, {2, 10}, {3, 5}, {3, 6}, {3, 8}, {3, 9}, {3, 4}, {3, 10}}));
  EXPECT_TRUE(isWallPosition(11, 4));
  EXPECT_FALSE(isWallPosition(11, 7));
  int wallCells = 0;
  // The scan starts two cells outside the standard board and ends three beyond its last row and
  // column, so a wall reported off the board would raise the count. The 24 are the 12 of each
  // player.
  for (int row = -2; row < 18; ++row)
    for (int col = -2; col < 18; ++col) wallCells += isWallPosition(row, col) ? 1 : 0;
  EXPECT_EQ(wallCells, 24);
}

TileMap readMap(std::string_view text) { return createBoardTilesFromMap(parseJson(text)); }

TEST(MapReader, BuildsTheDefaultBoardOnlyWhenTheTilesListIsMissing) {
  // An empty list is a valid map with no cells. A missing or null list, in the next checks, falls
  // back to the standard board.
  EXPECT_TRUE(readMap(R"({"tiles": []})").empty());
  EXPECT_EQ(inOrder(readMap(R"({})")), inOrder(createBoardTiles()));
  EXPECT_EQ(inOrder(readMap(R"({"tiles": null, "name": "x"})")), inOrder(createBoardTiles()));
}

struct TerrainCase {
  std::string_view word;
  TileType type;
  // An empty word would print as nothing, so it gets a visible label.
  friend void PrintTo(const TerrainCase& c, std::ostream* out) { *out << (c.word.empty() ? "empty" : c.word); }
};

class MapTerrainWords : public ::testing::TestWithParam<TerrainCase> {};

TEST_P(MapTerrainWords, ReadAsTheirTerrainAndAnythingElseAsGrass) {
  const auto& c = GetParam();
  EXPECT_EQ(parseTileTypeString(c.word), c.type);
  // The braces build a list holding one map, so the word also travels through the whole reader and
  // not just through parseTileTypeString.
  const TileMap tiles = createBoardTilesFromMap(Json{{"tiles", {{{"row", 1}, {"col", 2}, {"type", c.word}}}}});
  ASSERT_EQ(tiles.size(), 1u);
  EXPECT_EQ(tiles.at({1, 2}).type, c.type);
}

// Words must match exactly, including case. An unknown word quietly becomes grass, whereas a type
// that is missing or not text is refused in the cases further down.
INSTANTIATE_TEST_SUITE_P(
    Cases, MapTerrainWords,
    ::testing::Values(TerrainCase{"grass", TileType::grass}, TerrainCase{"stone_floor", TileType::stoneFloor},
                      TerrainCase{"blocked", TileType::blocked}, TerrainCase{"hazard", TileType::hazard},
                      TerrainCase{"water", TileType::water}, TerrainCase{"river", TileType::river},
                      TerrainCase{"bridge", TileType::bridge}, TerrainCase{"coast", TileType::coast},
                      TerrainCase{"ocean", TileType::ocean}, TerrainCase{"river_ocean", TileType::riverOcean},
                      TerrainCase{"bush", TileType::bush},
                      // The enum's own names are not map words.
                      TerrainCase{"riverOcean", TileType::grass}, TerrainCase{"stoneFloor", TileType::grass},
                      TerrainCase{"Grass", TileType::grass}, TerrainCase{"lava", TileType::grass},
                      TerrainCase{"", TileType::grass}),
    zv::test::printedName);

TEST(MapReader, BuildsUpgradesWithoutOwnerAndCopiesTheArtVariant) {
  // The third cell names an unknown upgrade, which is dropped without an error. In the fourth,
  // null counts as not set and the extra height member is ignored. The bush on water shows that an
  // upgrade is not checked against its terrain.
  const TileMap tiles = readMap(R"({"tiles": [
      {"row": 0, "col": 0, "type": "water", "upgrade": "bush", "artVariant": "pond_02.png"},
      {"row": 0, "col": 1, "type": "river", "upgrade": "wood_bridge"},
      {"row": 0, "col": 2, "type": "grass", "upgrade": "stone_wall"},
      {"row": 0, "col": 3, "type": "grass", "upgrade": null, "artVariant": null, "height": 3}
  ]})");
  ASSERT_EQ(tiles.size(), 4u);
  const Tile& pond = tiles.at({0, 0});
  EXPECT_EQ(pond.type, TileType::water);
  EXPECT_EQ(pond.upgrade, TileUpgrade::bush());
  EXPECT_EQ(pond.artVariant, "pond_02.png");
  EXPECT_EQ(tiles.at({0, 1}).upgrade, TileUpgrade::woodBridge());
  EXPECT_EQ(tiles.at({0, 2}).upgrade, std::nullopt);
  EXPECT_EQ(tiles.at({0, 3}).upgrade, std::nullopt);
  EXPECT_EQ(tiles.at({0, 3}).artVariant, std::nullopt);
}

TEST(MapReader, LetsALaterEntryReplaceACellAndKeepsCellsOffTheStandardBoard) {
  const TileMap tiles = readMap(R"({"tiles": [
      {"row": 2, "col": 2, "type": "grass"},
      {"row": -1, "col": 20, "type": "hazard"},
      {"row": 2, "col": 2, "type": "ocean", "upgrade": "wood_bridge"},
      {"row": 3.9, "col": -0.5, "type": "blocked"}
  ]})");
  const auto cells = inOrder(tiles);
  // Four entries give three cells, since the first and third share (2, 2).
  ASSERT_EQ(cells.size(), 3u);
  // The replaced cell keeps its place in the board's order.
  EXPECT_EQ(cells[0].first, (Position{2, 2}));
  EXPECT_EQ(cells[0].second.type, TileType::ocean);
  EXPECT_EQ(cells[0].second.upgrade, TileUpgrade::woodBridge());
  EXPECT_EQ(cells[1].first, (Position{-1, 20}));
  // Coordinates are read as integers, truncated toward zero.
  EXPECT_EQ(cells[2].first, (Position{3, 0}));
  // The tile carries its own position, which must be the truncated one and match its key.
  EXPECT_EQ(cells[2].second.position, (Position{3, 0}));
}

struct BadMapCase {
  std::string_view name;
  std::string_view text;
  std::string_view path;
  friend void PrintTo(const BadMapCase& c, std::ostream* out) { *out << c.name; }
};

class MapReaderRefuses : public ::testing::TestWithParam<BadMapCase> {};

TEST_P(MapReaderRefuses, NamingTheMemberAtFault) {
  const auto& c = GetParam();
  // The exception is caught by hand because its path has to be examined. If nothing is thrown,
  // FAIL reports it; another type of exception escapes and fails the test as well.
  try {
    readMap(c.text);
    FAIL() << "read a broken map";
  } catch (const JsonTypeError& error) {
    EXPECT_EQ(error.path(), c.path);
  }
}

// Paths join members with dots and count list entries from zero, so tiles[1] is the second entry,
// after a valid first one. A fractional row is accepted elsewhere, but 1e12 is refused: it lies
// far beyond the range of a 32-bit integer.
INSTANTIATE_TEST_SUITE_P(
    Cases, MapReaderRefuses,
    ::testing::Values(
        BadMapCase{"TilesNotAList", R"({"tiles": {"row": 0}})", "tiles"},
        BadMapCase{"EntryNotAMap", R"({"tiles": [{"row": 0, "col": 0, "type": "grass"}, 7]})", "tiles[1]"},
        BadMapCase{"MissingRow", R"({"tiles": [{"col": 0, "type": "grass"}]})", "tiles[0].row"},
        BadMapCase{"NullCol", R"({"tiles": [{"row": 0, "col": null, "type": "grass"}]})", "tiles[0].col"},
        BadMapCase{"MissingType", R"({"tiles": [{"row": 0, "col": 0}]})", "tiles[0].type"},
        BadMapCase{"TypeNotText", R"({"tiles": [{"row": 0, "col": 0, "type": 3}]})", "tiles[0].type"},
        BadMapCase{"RowAsText", R"({"tiles": [{"row": "0", "col": 0, "type": "grass"}]})", "tiles[0].row"},
        BadMapCase{"RowBeyondAnyBoard", R"({"tiles": [{"row": 1e12, "col": 0, "type": "grass"}]})", "tiles[0].row"},
        BadMapCase{"UpgradeNotText", R"({"tiles": [{"row": 0, "col": 0, "type": "grass", "upgrade": 1}]})",
                   "tiles[0].upgrade"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MapReader, RefusesADocumentThatIsNotAMap) {
  EXPECT_THROW(createBoardTilesFromMap(Json::array()), JsonTypeError);
  // A null document is refused, unlike a null tiles list inside a map, which gives the standard
  // board.
  EXPECT_THROW(createBoardTilesFromMap(Json()), JsonTypeError);
}

TEST(DefaultMapAsset, ReproducesTheBuiltInBoardExactly) {
  const FileAssetBundle bundle(test::sourceRoot());
  const auto text = bundle.loadText("assets/maps/default_pvp.json");
  ASSERT_TRUE(text.has_value());
  const TileMap fromAsset = createBoardTilesFromMap(parseJson(*text));
  // The asset and the code describe the same board twice, so a change to one must be made in the
  // other, down to the order of the cells.
  EXPECT_EQ(inOrder(fromAsset), inOrder(createBoardTiles()));
}

}  // namespace
}  // namespace zv
