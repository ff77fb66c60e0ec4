/*
 * Drives the map loader through an in-memory asset bundle and checks the map it holds and the
 * lines it logs. The loader and the bundle are both global instances, so each test installs a
 * bundle, drops the old loader, and only then calls initialize(). The first initialize() settles
 * the outcome, good or bad, and later calls neither read nor log again. One test swaps in the
 * files of the source tree to check the map that ships.
 */
#include "services/map_loader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/assets/asset_bundle.h"
#include "core/log/log_capture.h"
#include "game/core/board/board_layout.h"
#include "support/test_paths.h"

namespace zv {
namespace {

class MapLoaderTest : public ::testing::Test {
 protected:
  // Dropping the loader makes the next MapLoader::instance() start unloaded; without it a map kept
  // from an earlier test would satisfy the load-once rule and the new assets would go unread.
  void SetUp() override {
    AssetBundle::setInstance(assets);
    MapLoader::setInstance(nullptr);
  }
  void TearDown() override {
    MapLoader::setInstance(nullptr);
    AssetBundle::setInstance(nullptr);
  }

  std::shared_ptr<MemoryAssetBundle> assets = std::make_shared<MemoryAssetBundle>();
};

TEST_F(MapLoaderTest, KeepsTheDecodedMapAndCountsItsTiles) {
  assets->add("assets/maps/default_pvp.json", R"({"tiles": [{"row": 0, "col": 0, "type": "grass"},
                                                            {"row": 0, "col": 1, "type": "river"}]})");
  log::ScopedCapture capture;
  MapLoader& loader = MapLoader::instance();
  EXPECT_FALSE(loader.isLoaded());
  loader.initialize();
  EXPECT_TRUE(loader.isLoaded());
  ASSERT_TRUE(loader.mapData().has_value());
  EXPECT_EQ((*loader.mapData())["tiles"].size(), 2u);
  EXPECT_TRUE(capture.contains("[MapLoader] Loaded map: default_pvp (2 tiles)"));
  EXPECT_EQ(createBoardTilesFromMap(*loader.mapData()).size(), 2u);
}

TEST_F(MapLoaderTest, LoadsOnlyOnce) {
  assets->add("assets/maps/default_pvp.json", R"({"name": "first"})");
  MapLoader::instance().initialize();
  // Same path, new contents: a second read would turn the name into "second". The capture starts
  // after the first load, so its empty list means the repeated call logged nothing.
  assets->add("assets/maps/default_pvp.json", R"({"name": "second"})");
  log::ScopedCapture capture;
  MapLoader::instance().initialize();
  EXPECT_EQ((*MapLoader::instance().mapData())["name"], "first");
  EXPECT_TRUE(capture.lines().empty());
}

TEST_F(MapLoaderTest, CountsNoTilesInAMapWithoutAList) {
  assets->add("assets/maps/default_pvp.json", R"({"name": "plain"})");
  log::ScopedCapture capture;
  MapLoader::instance().initialize();
  EXPECT_TRUE(capture.contains("[MapLoader] Loaded map: default_pvp (0 tiles)"));
}

struct BrokenMapCase {
  std::string_view name;
  std::optional<std::string_view> contents;  // unset: no asset at all
  friend void PrintTo(const BrokenMapCase& c, std::ostream* out) { *out << c.name; }
};

class MapLoaderFallback : public MapLoaderTest, public ::testing::WithParamInterface<BrokenMapCase> {};

// isLoaded() reports that loading was attempted, not that a map exists: after a failure it is true
// while mapData() is empty. Two initialize() calls with one warning show that a failure is
// remembered as firmly as a success.
TEST_P(MapLoaderFallback, LogsTheFailureOnceAndHoldsNoMap) {
  if (GetParam().contents) assets->add("assets/maps/default_pvp.json", std::string(*GetParam().contents));
  log::ScopedCapture capture;
  MapLoader::instance().initialize();
  MapLoader::instance().initialize();
  EXPECT_TRUE(MapLoader::instance().isLoaded());
  EXPECT_EQ(MapLoader::instance().mapData(), std::nullopt);
  // The text stops after the colon because the reason that follows differs from case to case.
  EXPECT_EQ(capture.count("[MapLoader] Warning: Failed to load map \"default_pvp\": "), 1u);
  EXPECT_EQ(capture.count("[MapLoader] Falling back to hardcoded board layout"), 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, MapLoaderFallback,
                         ::testing::Values(BrokenMapCase{"MissingAsset", std::nullopt},
                                           BrokenMapCase{"MalformedJson", R"({"tiles": [)"},
                                           BrokenMapCase{"NotAnObject", R"([{"row": 0}])"},
                                           BrokenMapCase{"Null", "null"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MapLoaderTest, ReadsTheShippedMapThroughTheBundle) {
  // Replaces the memory bundle from SetUp before the loader first reads. The count of 225 is tied
  // to the shipped file, so adding or removing tiles there means changing it here.
  AssetBundle::setInstance(std::make_shared<FileAssetBundle>(test::sourceRoot()));
  log::ScopedCapture capture;
  MapLoader::instance().initialize();
  ASSERT_TRUE(MapLoader::instance().mapData().has_value());
  EXPECT_TRUE(capture.contains("[MapLoader] Loaded map: default_pvp (225 tiles)"));
}

}  // namespace
}  // namespace zv

namespace zv {
namespace {

// Without the fixture this test has to install and clear both globals itself. The bundle is empty
// at the first initialize() and holds a valid map at the second, yet the loader keeps its empty
// result.
TEST(MapLoaderOnce, MapThatAppearsAfterAFailedLoadIsNotReadAgain) {
  auto assets = std::make_shared<MemoryAssetBundle>();
  AssetBundle::setInstance(assets);
  MapLoader::setInstance(nullptr);
  MapLoader::instance().initialize();
  assets->add("assets/maps/default_pvp.json", R"({"tiles": []})");
  MapLoader::instance().initialize();
  EXPECT_TRUE(MapLoader::instance().isLoaded());
  EXPECT_EQ(MapLoader::instance().mapData(), std::nullopt);
  MapLoader::setInstance(nullptr);
  AssetBundle::setInstance(nullptr);
}

}  // namespace
}  // namespace zv
