#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tsl/ordered_map.h>

#include "core/async/task.h"
#include "game/core/models/position.h"
#include "game/core/models/tile_type.h"
#include "game/core/models/tile_upgrade.h"

namespace zv {

// The index of the board's tile images, built once at start-up from the asset manifest: one list
// of paths per folder under "assets/tile_art/" (one folder per terrain, "upgrade_<type>" per
// structure). A cell's pick among a folder's images depends only on its position, so a cell looks
// the same on every repaint and in every match. Queries never touch the asset bundle.
class TileArtManager {
 public:
  static constexpr std::string_view kArtRoot = "assets/tile_art/";
  static constexpr std::string_view kUpgradeFolderPrefix = "upgrade_";

  // Read-only after start-up: the index of tile art, built before any match and then only read by
  // the painters.
  static TileArtManager& instance();
  static void resetInstance();

  // Builds the index once; a second call does nothing, even after a failure.
  Task<void> initialize();
  bool isInitialized() const { return _initialized; }

  // The art folder of a terrain: "grass", "stone_floor" … "river_ocean", "bush".
  static std::string_view tileArtFolder(TileType type);

  // The image for a cell's terrain; `variant` is the file name the map asks for, if any.
  std::optional<std::string> getBaseArtPath(TileType type, const Position& position,
                                            std::optional<std::string_view> variant = std::nullopt) const {
    return getBaseArtPath(tileArtFolder(type), position.row, position.col, variant);
  }
  std::optional<std::string> getUpgradeArtPath(const TileUpgrade& upgrade, const Position& position) const {
    return getUpgradeArtPath(upgrade.type, position.row, position.col);
  }

  // The image for a cell of the terrain kept in `folder`: the map's named variant when that file
  // is in the folder, else the position's pick; nullopt when the folder has no images.
  std::optional<std::string> getBaseArtPath(std::string_view folder, int row, int col,
                                            std::optional<std::string_view> variant = std::nullopt) const;
  // The image for a structure of type `upgradeType` ("wood_bridge", "bush") on a cell.
  std::optional<std::string> getUpgradeArtPath(std::string_view upgradeType, int row, int col) const;

  // (row × 31 + col × 17) mod count as a non-negative remainder; 0 when count ≤ 0.
  static std::size_t deterministicIndex(int row, int col, std::int64_t count);

  const tsl::ordered_map<std::string, std::vector<std::string>>& artIndex() const { return _artIndex; }

 private:
  const std::vector<std::string>* listOf(std::string_view folder) const;

  tsl::ordered_map<std::string, std::vector<std::string>> _artIndex;
  bool _initialized = false;
};

}  // namespace zv
