/*
 * Builds a match's tile map, either from fixed rules or from a map document. For the default board
 * `createBoardTiles` asks `getTileTypeForPosition` for each cell's terrain, then lays bridges and
 * bushes on top as upgrades. `createBoardTilesFromMap` reads its entries through `JsonReader`
 * instead and falls back to the default board when the list is absent. The wall tables feed both
 * the terrain rule and `getWallPositions`, so the stone under the walls follows any change to
 * them.
 */
#include "game/core/board/board_layout.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "core/json/json_reader.h"

namespace zv {

namespace {

constexpr std::array<Position, 12> kPlayer1WallCells{
    Position{12, 4}, Position{13, 4}, Position{14, 4}, Position{12, 10}, Position{13, 10}, Position{14, 10},
    Position{11, 5}, Position{11, 6}, Position{11, 8}, Position{11, 9},  Position{11, 4},  Position{11, 10}};
// Both tables list the side columns by rising row, so the sides are not mirror images by index:
// the first cell is its column's nearest to the river for player 1 (12, 4) but the farthest for
// player 2 (0, 4).
constexpr std::array<Position, 12> kPlayer2WallCells{Position{0, 4},  Position{1, 4},  Position{2, 4}, Position{0, 10},
                                                     Position{1, 10}, Position{2, 10}, Position{3, 5}, Position{3, 6},
                                                     Position{3, 8},  Position{3, 9},  Position{3, 4}, Position{3, 10}};

constexpr int kRiverRow = 7;
constexpr int kCoastCol = 13;
constexpr int kOceanCol = 14;

// The words of the map format, which differ from the enum's own names ("stone_floor", not
// "stoneFloor").
constexpr std::array<std::pair<std::string_view, TileType>, 11> kMapTerrainWords{{
    {"grass", TileType::grass},
    {"stone_floor", TileType::stoneFloor},
    {"blocked", TileType::blocked},
    {"hazard", TileType::hazard},
    {"water", TileType::water},
    {"river", TileType::river},
    {"bridge", TileType::bridge},
    {"coast", TileType::coast},
    {"ocean", TileType::ocean},
    {"river_ocean", TileType::riverOcean},
    {"bush", TileType::bush},
}};

bool inDeploymentRows(int row, int col) { return col >= 5 && col <= 9 && (row <= 2 || row >= 12); }

// A board coordinate of a map entry: any number, truncated toward zero, that fits a cell index.
int readCoordinate(const JsonReader& reader, std::string_view key) {
  // Read at 64 bits and checked before narrowing: 4294967303 would otherwise wrap to 7 and name a
  // real cell. Negative numbers that fit pass.
  const std::int64_t value = reader.requiredInt(key);
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
    reader.fail(key, "integer", reader.object().at(std::string(key)));
  return static_cast<int>(value);
}

// One entry of a map's "tiles" list.
struct MapTileEntry {
  Tile tile;

  static MapTileEntry fromJson(const Json& json) {
    const JsonReader reader(json, "map tile");
    MapTileEntry entry;
    entry.tile.position = Position{readCoordinate(reader, "row"), readCoordinate(reader, "col")};
    entry.tile.type = parseTileTypeString(reader.requiredText("type"));
    const std::optional<std::string> upgrade = reader.optionalText("upgrade");
    // An unset or unknown word matches neither constant and leaves the tile's default upgrade in
    // place.
    if (upgrade == kWoodBridgeUpgrade) {
      entry.tile.upgrade = TileUpgrade::woodBridge();
    } else if (upgrade == kBushUpgrade) {
      entry.tile.upgrade = TileUpgrade::bush();
    }
    entry.tile.artVariant = reader.optionalText("artVariant");
    return entry;
  }
};

}  // namespace

TileMap createBoardTiles() {
  TileMap tiles;
  tiles.reserve(static_cast<std::size_t>(kDefaultBoardSize) * kDefaultBoardSize);
  for (int row = 0; row < kDefaultBoardSize; ++row) {
    for (int col = 0; col < kDefaultBoardSize; ++col) {
      const Position position{row, col};
      Tile tile(position, getTileTypeForPosition(row, col));
      // The upgrade leaves the terrain alone: (7, 7) stays river and carries a bridge.
      if (std::find(kDefaultWoodBridgeCells.begin(), kDefaultWoodBridgeCells.end(), position) !=
          kDefaultWoodBridgeCells.end()) {
        tile.upgrade = TileUpgrade::woodBridge();
      } else if (std::find(kDefaultBushCells.begin(), kDefaultBushCells.end(), position) != kDefaultBushCells.end()) {
        tile.upgrade = TileUpgrade::bush();
      }
      tiles.emplace(position, std::move(tile));
    }
  }
  return tiles;
}

TileType getTileTypeForPosition(int row, int col) {
  if (inDeploymentRows(row, col)) return TileType::stoneFloor;
  // Needed ahead of the column rules, which would make wall cells such as (12, 4) and (3, 5)
  // grass.
  if (isWallPosition(row, col)) return TileType::stoneFloor;
  // Cell (7, 13) satisfies the coast and river tests too, so this one has to come first; (7, 14)
  // is plain ocean because the columns are tested before the river row.
  if (row == kRiverRow && col == kCoastCol) return TileType::riverOcean;
  if (col == kOceanCol) return TileType::ocean;
  if (col == kCoastCol) return TileType::coast;
  if (row == kRiverRow) return TileType::river;
  // What is left is grass except the road in columns 6 to 8; a column outside the board also ends
  // as stone here.
  if ((col >= 0 && col <= 5) || (col >= 9 && col <= 12)) return TileType::grass;
  return TileType::stoneFloor;
}

bool isWallPosition(int row, int col) {
  const Position position{row, col};
  return std::find(kPlayer1WallCells.begin(), kPlayer1WallCells.end(), position) != kPlayer1WallCells.end() ||
         std::find(kPlayer2WallCells.begin(), kPlayer2WallCells.end(), position) != kPlayer2WallCells.end();
}

std::vector<Position> getWallPositions(Player player) {
  const auto& cells = player == Player::player2 ? kPlayer2WallCells : kPlayer1WallCells;
  return {cells.begin(), cells.end()};
}

TileMap createBoardTilesFromMap(const Json& mapData) {
  const JsonReader reader(mapData, "map");
  const auto entries = reader.optionalRecordList<MapTileEntry>("tiles");
  if (!entries) return createBoardTiles();
  TileMap tiles;
  for (const auto& entry : *entries) tiles.insert_or_assign(entry.tile.position, entry.tile);
  return tiles;
}

TileType parseTileTypeString(std::string_view text) {
  // The match is exact, so the enum's own spelling "stoneFloor" falls through to grass.
  for (const auto& [word, type] : kMapTerrainWords)
    if (word == text) return type;
  return TileType::grass;
}

}  // namespace zv
