/*
 * Tests how the tile art manager builds its index from the bundle's asset paths and how it picks
 * one image for a cell. The fixture gives each test an empty in-memory bundle and a new manager; a
 * test adds paths, initialises, then queries. Order matters, because the index is filled during
 * initialisation and paths added later are not seen. The table at the end checks the cell
 * arithmetic alone, without a bundle.
 */
#include "services/tile_art_manager.h"

#include <memory>

#include <gtest/gtest.h>

#include "core/assets/asset_bundle.h"
#include "core/async/virtual_scheduler.h"
#include "core/async/wait.h"
#include "core/log/log_capture.h"
#include "support/param_names.h"

namespace zv {
namespace {

class TileArtManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bundle = std::make_shared<MemoryAssetBundle>();
    AssetBundle::setInstance(bundle);
    TileArtManager::resetInstance();
  }
  // The fixture's own pointer still holds the bundle here, so it outlives the manager's reset and
  // goes only with the fixture.
  void TearDown() override {
    TileArtManager::resetInstance();
    AssetBundle::setInstance(nullptr);
  }
  void initialize() { runToCompletion(scheduler, art().initialize()); }
  TileArtManager& art() { return TileArtManager::instance(); }

  std::shared_ptr<MemoryAssetBundle> bundle;
  VirtualScheduler scheduler;
};

// Eight paths go in and five are kept: three under grass, one under water and one under
// upgrade_bush. Extensions match in either case, and the stored path keeps its spelling.
TEST_F(TileArtManagerTest, IndexesImagesByTheirFirstFolderSortedAndLogsTheCounts) {
  bundle->add("assets/tile_art/grass/grass_c.png", "");
  bundle->add("assets/tile_art/grass/grass_a.png", "");
  bundle->add("assets/tile_art/grass/deep/grass_b.webp", "");
  bundle->add("assets/tile_art/water/a.PNG", "");
  bundle->add("assets/tile_art/grass.png", "");         // directly in the art root
  bundle->add("assets/Tile_Art/grass/x.png", "");       // prefix is case-sensitive
  bundle->add("assets/tile_art/grass/readme.txt", "");  // not an image
  bundle->add("assets/tile_art/upgrade_bush/b.JPEG", "");
  log::ScopedCapture capture;
  initialize();
  ASSERT_EQ(art().artIndex().size(), 3u);
  // Whole paths are sorted, not file names, so deep/grass_b.webp comes before grass_a.png because
  // "d" sorts before "g".
  EXPECT_EQ(art().artIndex().at("grass"),
            (std::vector<std::string>{"assets/tile_art/grass/deep/grass_b.webp", "assets/tile_art/grass/grass_a.png",
                                      "assets/tile_art/grass/grass_c.png"}));
  EXPECT_EQ(art().artIndex().at("water"), std::vector<std::string>{"assets/tile_art/water/a.PNG"});
  EXPECT_TRUE(capture.contains("[TileArtManager] Initialized: 3 tile types, 5 total variants"));
}

TEST_F(TileArtManagerTest, CellPickDependsOnlyOnPosition) {
  bundle->add("assets/tile_art/grass/a.png", "");
  bundle->add("assets/tile_art/grass/b.png", "");
  bundle->add("assets/tile_art/grass/c.png", "");
  initialize();
  // (2 × 31 + 5 × 17) mod 3 = 0 and 17 mod 3 = 2.
  for (int call = 0; call < 3; ++call) {
    EXPECT_EQ(art().getBaseArtPath("grass", 2, 5), "assets/tile_art/grass/a.png");
    EXPECT_EQ(art().getBaseArtPath("grass", 0, 1), "assets/tile_art/grass/c.png");
  }
}

// An unknown variant name falls back to the pick by position: cell (0, 0) gives index 0, which is
// a.png.
TEST_F(TileArtManagerTest, NamedVariantWinsOnlyWhenTheFolderHoldsIt) {
  bundle->add("assets/tile_art/grass/a.png", "");
  bundle->add("assets/tile_art/grass/b.png", "");
  initialize();
  EXPECT_EQ(art().getBaseArtPath("grass", 0, 0, "b.png"), "assets/tile_art/grass/b.png");
  EXPECT_EQ(art().getBaseArtPath("grass", 0, 0, "missing.png"), "assets/tile_art/grass/a.png");
}

TEST_F(TileArtManagerTest, FoldersWithoutArtAndQueriesBeforeInitialiseGiveNothing) {
  bundle->add("assets/tile_art/upgrade_wood_bridge/plank.png", "");
  // Asked before initialisation, the lookup answers nullopt although the bundle already holds the
  // image. The name is looked up under its upgrade_ folder.
  EXPECT_EQ(art().getUpgradeArtPath("wood_bridge", 0, 0), std::nullopt);
  initialize();
  EXPECT_EQ(art().getUpgradeArtPath("wood_bridge", 4, 4), "assets/tile_art/upgrade_wood_bridge/plank.png");
  EXPECT_EQ(art().getUpgradeArtPath("bush", 4, 4), std::nullopt);
  EXPECT_EQ(art().getBaseArtPath("ocean", 1, 1), std::nullopt);
}

TEST_F(TileArtManagerTest, SecondInitialiseDoesNotReadTheManifestAgain) {
  initialize();
  bundle->add("assets/tile_art/grass/a.png", "");
  initialize();
  EXPECT_TRUE(art().isInitialized());
  // The image was added between the two calls, so finding it here would mean that the second one
  // had rebuilt the index.
  EXPECT_EQ(art().getBaseArtPath("grass", 0, 0), std::nullopt);
}

struct IndexCase {
  int row;
  int col;
  // Signed, so that the table can pass a negative count.
  std::int64_t count;
  std::size_t expected;
  friend void PrintTo(const IndexCase& c, std::ostream* out) {
    *out << "row " << c.row << " col " << c.col << " of " << c.count;
  }
};

class TileArtIndex : public ::testing::TestWithParam<IndexCase> {};

TEST_P(TileArtIndex, IsANonNegativeRemainder) {
  EXPECT_EQ(TileArtManager::deterministicIndex(GetParam().row, GetParam().col, GetParam().count), GetParam().expected);
}

// The sum is row × 31 + col × 17. Row -1 gives -31, whose C++ remainder by 5 is -1, so it must be
// wrapped to 4 to serve as an index. Cell (14, 14) gives 672, and 672 mod 4 is 0. A count of zero
// or less answers 0 rather than dividing.
INSTANTIATE_TEST_SUITE_P(Table, TileArtIndex,
                         ::testing::Values(IndexCase{2, 5, 3, 0}, IndexCase{0, 1, 3, 2}, IndexCase{14, 14, 4, 0},
                                           IndexCase{-1, 0, 5, 4}, IndexCase{3, 3, 0, 0}, IndexCase{3, 3, -2, 0}),
                         zv::test::printedName);

}  // namespace
}  // namespace zv
