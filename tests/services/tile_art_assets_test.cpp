#include <memory>

#include <gtest/gtest.h>

#include "core/assets/asset_bundle.h"
#include "core/async/virtual_scheduler.h"
#include "core/async/wait.h"
#include "services/tile_art_manager.h"
#include "support/test_paths.h"

namespace zv {
namespace {

TEST(ShippedTileArt, EveryTerrainAndStructureHasAnImage) {
  AssetBundle::setInstance(std::make_shared<FileAssetBundle>(test::sourceRoot()));
  TileArtManager::resetInstance();
  VirtualScheduler scheduler;
  runToCompletion(scheduler, TileArtManager::instance().initialize());
  for (const char* folder : {"grass", "stone_floor", "blocked", "hazard", "water", "river", "bridge", "coast", "ocean",
                             "river_ocean", "bush"})
    EXPECT_TRUE(TileArtManager::instance().getBaseArtPath(folder, 3, 4).has_value()) << folder;
  for (const char* upgrade : {"wood_bridge", "bush"})
    EXPECT_TRUE(TileArtManager::instance().getUpgradeArtPath(upgrade, 3, 4).has_value()) << upgrade;
  TileArtManager::resetInstance();
  AssetBundle::setInstance(nullptr);
}

}  // namespace
}  // namespace zv
