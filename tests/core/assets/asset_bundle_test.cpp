/*
 * Checks path clean-up and the two asset bundles, one held in memory and one reading from a
 * folder. Both are asked by relative, forward-slash names, list them by prefix and give an empty
 * result for a missing file. The folder tests use the real source tree and a temporary one.
 */
#include "core/assets/asset_bundle.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/assets/safe_path.h"
#include "core/log/log_capture.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"

namespace zv {
namespace {

TEST(SafePath, NormalisesSeparatorsAndRefusesPathsThatLeaveTheirFolder) {
  log::ScopedCapture capture;
  // Backslashes become slashes, while doubled separators and "." parts disappear. The four paths
  // after this one are refused with one log line each, which the count at the end confirms.
  EXPECT_EQ(normalizeRelativePath("assets\\cards//./a.json"), "assets/cards/a.json");
  EXPECT_EQ(normalizeRelativePath("/etc/passwd"), std::nullopt);
  EXPECT_EQ(normalizeRelativePath("C:/Windows"), std::nullopt);
  EXPECT_EQ(normalizeRelativePath("assets/../../secret"), std::nullopt);
  EXPECT_EQ(normalizeRelativePath(""), std::nullopt);
  EXPECT_EQ(capture.count("[Paths] Refused"), 4u);
}

TEST(MemoryAssetBundle, LoadsListsAndMissesSoftly) {
  MemoryAssetBundle bundle;
  // Added in reverse order, so the listing below also shows that names come back sorted.
  bundle.add("assets/vfx/b.json", "{}");
  bundle.add("assets/vfx/a.json", "[]");
  bundle.add("assets/maps/m.json", "x");
  EXPECT_EQ(bundle.listAssets("assets/vfx/"), (std::vector<std::string>{"assets/vfx/a.json", "assets/vfx/b.json"}));
  EXPECT_EQ(bundle.loadText("assets/vfx/a.json"), "[]");
  log::ScopedCapture capture;
  EXPECT_EQ(bundle.loadText("assets/none.json"), std::nullopt);
  EXPECT_TRUE(capture.contains("[AssetBundle] Asset not found: assets/none.json"));
}

TEST(FileAssetBundle, ReadsTheCheckoutsAssetsAndRefusesEscapes) {
  FileAssetBundle bundle(test::sourceRoot());
  const auto listed = bundle.listAssets("assets/");
  EXPECT_FALSE(listed.empty());
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  for (const auto& path : listed) EXPECT_EQ(path.rfind("assets/", 0), 0u) << path;
  EXPECT_TRUE(bundle.loadText(listed.front()).has_value());
  log::ScopedCapture capture;
  EXPECT_EQ(bundle.loadText("../CMakeLists.txt"), std::nullopt);
  EXPECT_EQ(bundle.loadBytes("assets/does/not/exist.bin"), std::nullopt);
}

// However the root is written (through a link, with a trailing slash or a "." in it), the listing
// names each file from the root as the game asks for it, and each name loads.
TEST(FileAssetBundle, ListsFilesByTheirNamesFromTheRootHoweverTheRootIsWritten) {
  test::TempFolder folder;
  const auto tree = folder.path() / "tree";
  for (const char* file : {"assets/cards/major/fool.json", "assets/cards/minor/cups_ace.json", "assets/maps/m.json"}) {
    std::filesystem::create_directories((tree / file).parent_path());
    // Each file holds its own relative name, so the loop at the end can tell that a listed name
    // opens the right file. The temporary stream closes with the statement, so the text is on disk
    // before it is read.
    std::ofstream(tree / file) << file;
  }
  std::filesystem::create_directory_symlink(tree, folder.path() / "link");
  const std::vector<std::string> cards{"assets/cards/major/fool.json", "assets/cards/minor/cups_ace.json"};
  // Four spellings of one folder. Names must be cut relative to the root as given, or a link or a
  // "." would leave wrong leading parts in them.
  for (const auto& root :
       {tree, folder.path() / "link", std::filesystem::path(tree.string() + "/"), folder.path() / "." / "tree"}) {
    SCOPED_TRACE(root.string());
    FileAssetBundle bundle(root);
    EXPECT_EQ(bundle.listAssets("assets/cards/"), cards);
    // The argument is a plain text prefix, not a folder: "mi" selects what lies in "minor" and
    // leaves out "major".
    EXPECT_EQ(bundle.listAssets("assets/cards/mi"), (std::vector<std::string>{"assets/cards/minor/cups_ace.json"}));
    EXPECT_EQ(bundle.listAssets("assets/").size(), 3u);
    for (const auto& name : bundle.listAssets("assets/")) EXPECT_EQ(bundle.loadText(name), name);
  }
}

}  // namespace
}  // namespace zv
