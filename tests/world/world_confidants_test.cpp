/*
 * Checks confidants from JSON record to displayed rank, and the loading of a whole folder of them.
 * A confidant holds no rank itself: its id forms a "link." variable name, and the rank is looked
 * up in the world variables. The loading tests share one global asset bundle, so each installs its
 * own, runs the load to completion on a virtual scheduler, then clears the bundle again before the
 * next test.
 */
#include "world/world_confidants.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/assets/asset_bundle.h"
#include "core/async/virtual_scheduler.h"
#include "core/async/wait.h"
#include "support/record_json.h"
#include "support/test_paths.h"

namespace zv::world {
namespace {

using test::typeErrorPath;

// A missing key takes its default, but a key of the wrong type is an error and does not fall back
// to that default.
TEST(Confidant, ReadsItsFourKeysWithQuestionMarkDefaults) {
  const Confidant bare = test::readRecord<Confidant>("{}");
  EXPECT_EQ(bare, (Confidant{.id = "?", .name = "?", .arcana = "", .romance = false}));
  EXPECT_EQ(bare.rankVariable(), "link.?");
  EXPECT_EQ(test::readRecord<Confidant>(R"({"id": "zephyr", "name": "Zephyr", "arcana": "0 · The Fool",
                                             "romance": true})"),
            (Confidant{.id = "zephyr", .name = "Zephyr", .arcana = "0 · The Fool", .romance = true}));
  for (const char* text : {R"({"romance": "yes"})", R"({"id": 4})", R"({"arcana": ["Fool"]})"}) {
    SCOPED_TRACE(text);
    EXPECT_NE(typeErrorPath([text] { test::readRecord<Confidant>(text); }), "<no type error>");
  }
}

// The value is cut to an integer and held within 0 to 10: 6.9 shows 6, 12 shows 10, and text
// counts as 0.
TEST(Confidant, ShowsTheRankHeldWithinZeroToTen) {
  const Confidant zephyr{.id = "zephyr", .name = "Zephyr"};
  const std::pair<Json, std::int64_t> cases[] = {
      {Json(12), 10}, {Json(-3), 0}, {Json(4), 4}, {Json(6.9), 6}, {Json("high"), 0}, {Json(1e300), 10},
  };
  for (const auto& [value, shown] : cases) {
    SCOPED_TRACE(value.dump());
    WorldVars vars;
    vars.insert_or_assign("link.zephyr", value);
    EXPECT_EQ(zephyr.shownRank(vars), shown);
    // The stored value is never capped; only what is shown.
    EXPECT_EQ(vars.at("link.zephyr"), value);
  }
  // Without a stored variable the rank shown is 0.
  EXPECT_EQ(zephyr.shownRank({}), 0);
}

TEST(ConfidantFiles, LoadSortedByNameInCodeUnitsSkippingWhatCannotBeRead) {
  auto assets = std::make_shared<MemoryAssetBundle>();
  assets->add("assets/confidants/amy.json", R"({"id": "amy", "name": "amy"})");
  assets->add("assets/confidants/zed.json", R"({"id": "zed", "name": "Zed"})");
  // Wrong type for romance here and cut-off JSON in the next file: both are left out of the
  // result, and the load still finishes.
  assets->add("assets/confidants/beth.json", R"({"id": "beth", "name": "Beth", "romance": "yes"})");
  assets->add("assets/confidants/half.json", R"({"id": "half")");
  // U+FF21 comes after U+1F319 in code points, but before it in UTF-16 code units.
  assets->add("assets/confidants/wide.json", R"({"id": "wide", "name": "\uFF21"})");
  // This surrogate pair starts with D83C, which is below FF21, so moon sorts before wide.
  assets->add("assets/confidants/moon.json", R"({"id": "moon", "name": "\uD83C\uDF19"})");
  assets->add("assets/confidants/eve.json", R"({"id": "eve", "name": "Eve"})");
  assets->add("assets/confidants/eve2.json", R"({"id": "eve2", "name": "Eve"})");
  // The folder name merely begins like the right one, so Ann must not be loaded.
  assets->add("assets/confidants_old/ann.json", R"({"id": "ann", "name": "Ann"})");
  AssetBundle::setInstance(assets);
  VirtualScheduler scheduler;
  const std::vector<Confidant> confidants = runToCompletion(scheduler, loadConfidants());
  AssetBundle::setInstance(nullptr);
  std::vector<std::string> ids;
  for (const Confidant& confidant : confidants) ids.push_back(confidant.id);
  // Capitals sort before small letters, which puts "Zed" ahead of "amy"; the two files named "Eve"
  // both stay, as eve then eve2.
  EXPECT_EQ(ids, (std::vector<std::string>{"eve", "eve2", "zed", "amy", "moon", "wide"}));
}

TEST(ConfidantFiles, NoFolderGivesNoConfidants) {
  AssetBundle::setInstance(std::make_shared<MemoryAssetBundle>());
  VirtualScheduler scheduler;
  EXPECT_TRUE(runToCompletion(scheduler, loadConfidants()).empty());
  AssetBundle::setInstance(nullptr);
}

// The shipped confidants: one file each, all readable, each with a name and an arcana, some of
// them romances, none sharing a rank variable.
TEST(ShippedConfidants, EveryFileLoadsAsABondOfItsOwn) {
  namespace fs = std::filesystem;
  // Counted straight from disk, apart from the loader, so a file that the loader skips shows up as
  // a difference in size.
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(test::sourceRoot() / kConfidantFolder))
    files += entry.path().extension() == ".json" ? 1 : 0;
  AssetBundle::setInstance(std::make_shared<FileAssetBundle>(test::sourceRoot()));
  VirtualScheduler scheduler;
  const std::vector<Confidant> confidants = runToCompletion(scheduler, loadConfidants());
  AssetBundle::setInstance(nullptr);
  EXPECT_EQ(confidants.size(), files);
  std::set<std::string> variables;
  std::size_t romances = 0;
  for (const Confidant& confidant : confidants) {
    SCOPED_TRACE(confidant.id);
    // "?" is the default for a missing key, so these two checks require an id and a name in the
    // file.
    EXPECT_NE(confidant.id, "?");
    EXPECT_NE(confidant.name, "?");
    EXPECT_FALSE(confidant.arcana.empty());
    // insert reports false for a value already present, so two files with the same id fail here,
    // as they would share one rank.
    EXPECT_TRUE(variables.insert(confidant.rankVariable()).second);
    romances += confidant.romance ? 1 : 0;
  }
  EXPECT_GE(romances, 1u);
  EXPECT_LT(romances, confidants.size());
}

}  // namespace
}  // namespace zv::world
