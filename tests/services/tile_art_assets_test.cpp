/*
 * Checks the tile art lookup against the asset files on disk under the source root, then checks
 * the folder name worked out for a tile type. The lookup test installs a file-backed bundle, drops
 * the old manager, runs initialisation to its end on a virtual clock and only then asks for paths.
 * The folder test calls a static function and needs none of that.
 */
#include <memory>

#include <gtest/gtest.h>

#include "core/assets/asset_bundle.h"
#include "core/async/virtual_scheduler.h"
#include "core/async/wait.h"
#include "game/core/models/tile_type.h"
#include "game/core/models/tile_upgrade.h"
#include "services/tile_art_manager.h"
#include "support/param_names.h"
#include "support/test_paths.h"

namespace zv {
namespace {

TEST(ShippedTileArt, EveryTerrainAndStructureHasAnImage) {
  AssetBundle::setInstance(std::make_shared<FileAssetBundle>(test::sourceRoot()));
  // A manager left by an earlier test would keep its index, since initialising twice does not read
  // the manifest again.
  TileArtManager::resetInstance();
  VirtualScheduler scheduler;
  runToCompletion(scheduler, TileArtManager::instance().initialize());
  const auto& art = TileArtManager::instance();
  for (const auto& [type, word] : kTileTypeTable.entries)
    EXPECT_TRUE(art.getBaseArtPath(type, Position{3, 4}).has_value()) << word;
  EXPECT_TRUE(art.getUpgradeArtPath(TileUpgrade::woodBridge(), Position{3, 4}).has_value());
  EXPECT_TRUE(art.getUpgradeArtPath(TileUpgrade::bush(), Position{3, 4}).has_value());
  // Both instances are shared by the whole test program, so they are cleared for the tests that
  // follow.
  TileArtManager::resetInstance();
  AssetBundle::setInstance(nullptr);
}

struct FolderCase {
  TileType type;
  const char* folder;
  friend void PrintTo(const FolderCase& c, std::ostream* out) { *out << kTileTypeTable.name(c.type); }
};

class TileArtFolder : public ::testing::TestWithParam<FolderCase> {};

TEST_P(TileArtFolder, NamesTheTerrainInSnakeCase) {
  EXPECT_EQ(TileArtManager::tileArtFolder(GetParam().type), GetParam().folder);
}

INSTANTIATE_TEST_SUITE_P(Table, TileArtFolder,
                         ::testing::Values(FolderCase{TileType::grass, "grass"},
                                           FolderCase{TileType::stoneFloor, "stone_floor"},
                                           FolderCase{TileType::riverOcean, "river_ocean"},
                                           FolderCase{TileType::bush, "bush"}),
                         zv::test::printedName);

}  // namespace
}  // namespace zv
