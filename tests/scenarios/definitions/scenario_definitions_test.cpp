/*
 * Checks the scenario library, which joins the built-in scenarios with battle files read from the
 * asset bundle. Most tests put JSON texts into an in-memory bundle, run the asynchronous loader to
 * its end on a virtual scheduler, and then query the library. Files added to the bundle reach the
 * library only through a reload, so the order is add, reload, look. The bundle and the library are
 * reached through static functions and shared by the tests of a process, so the fixture resets
 * both around each test.
 */
#include "scenarios/definitions/scenario_definitions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/assets/asset_bundle.h"
#include "core/async/task_scope.h"
#include "core/async/virtual_scheduler.h"
#include "core/async/wait.h"
#include "core/log/log_capture.h"
#include "scenarios/definitions/battle_scenario_loader.h"
#include "scenarios/definitions/story_battle_scenarios.h"
#include "support/test_paths.h"

namespace zv {
namespace {

// Builds a small valid battle file. The extra text is pasted right after the name, so it must
// begin with a comma: for id "a" and extra , "category": "Puzzles" the result is {"id": "a",
// "name": "Battle a", "category": "Puzzles"}. Nothing is escaped, so an id must not contain quotes
// or backslashes.
std::string battleFile(const std::string& id, const std::string& extra = "") {
  return R"({"id": ")" + id + R"(", "name": "Battle )" + id + "\"" + extra + "}";
}

// Keeps the order and any duplicates of the list, so tests can compare both the order and the
// number of entries.
std::vector<std::string> idsOf(const std::vector<ScenarioRef>& scenarios) {
  std::vector<std::string> ids;
  for (const ScenarioRef& scenario : scenarios) ids.push_back(scenario->id);
  return ids;
}

// An in-memory asset bundle in place of the shipped assets, and a library that has read no battle
// file yet.
class ScenarioLibraryTest : public ::testing::Test {
 protected:
  // The members are built before this runs, so the bundle exists when it is installed. The reset
  // drops battle files an earlier test may have loaded.
  void SetUp() override {
    AssetBundle::setInstance(assets);
    ScenarioLibrary::resetForTesting();
  }
  // Clears the shared state again, so that no later test sees this one's files. It also takes back
  // the bundle that the shipped-files test installs in place of the fixture's.
  void TearDown() override {
    ScenarioLibrary::resetForTesting();
    AssetBundle::setInstance(nullptr);
  }

  // Gives the loader's own result, which lets a test look at the files without the built-in
  // scenarios in front of them.
  std::vector<ScenarioRef> loadCatalog() { return runToCompletion(scheduler, loadBattleScenarioCatalog()); }
  void reload() { runToCompletion(scheduler, ScenarioLibrary::loadJsonBattles()); }
  // Used as the offset of the first battle file in the joined list, so the tests that add files do
  // not depend on the exact number of built-ins.
  std::size_t builtInCount() const { return ScenarioLibrary::builtInScenarios().size(); }

  // The fixture keeps its own handle to the installed bundle, so a test can add or remove files
  // between two reloads.
  std::shared_ptr<MemoryAssetBundle> assets = std::make_shared<MemoryAssetBundle>();
  VirtualScheduler scheduler;
};

TEST_F(ScenarioLibraryTest, BeforeAnyLoadItHoldsTheBuiltInScenariosEndingWithTheStoryBattles) {
  const auto scenarios = ScenarioLibrary::scenarios();
  // 126 is the full built-in list: the four story battles sit at indices 122 to 125, after 122
  // others. Adding a built-in scenario means changing this number and the 122 used below.
  ASSERT_EQ(scenarios->size(), 126u);
  const std::vector<std::string> ids = idsOf(*scenarios);
  EXPECT_EQ(std::vector<std::string>(ids.end() - 4, ids.end()),
            (std::vector<std::string>{"story_nocastle_duel", "story_custom_glade", "story_grand_battlefield",
                                      "story_rect_battlefield"}));
  EXPECT_EQ(ids.front(), "battle_ability_heal_target_basic");
  EXPECT_EQ(ScenarioLibrary::scenarios(), scenarios) << "repeated reads give the same list object";
  // The story list's own records, not copies of them.
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ((*scenarios)[122 + i], storyBattleScenarios()[i]);
}

TEST_F(ScenarioLibraryTest, TheLoaderReadsOnlyJsonFilesUnderTheBattlesFolderInListingOrder) {
  // The files are added out of order, b before a, yet the result starts with a, so the order comes
  // from the listing and not from insertion. B.JSON shows that the extension is compared exactly,
  // sub/c.json that subfolders are included, and battles.json beside the folder that a similar
  // path is not enough.
  assets->add("assets/battles/b.json", battleFile("b"));
  assets->add("assets/battles/B.JSON", battleFile("capital"));
  assets->add("assets/battles/notes.txt", battleFile("text"));
  assets->add("assets/battles/sub/c.json", battleFile("c"));
  assets->add("assets/battles/a.json", battleFile("a"));
  assets->add("assets/battles.json", battleFile("beside"));
  assets->add("assets/other/d.json", battleFile("d"));
  EXPECT_EQ(idsOf(loadCatalog()), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(ScenarioLibraryTest, AMalformedBattleFileIsSkippedWithItsPathAndTheReason) {
  struct Bad {
    std::string path;
    std::string text;
    std::string reason;
  };
  // The rows fail at different stages: a top level that is not a map, text that does not parse, a
  // missing id, a wrong type in a field, and a wrong type inside a list.
  const std::vector<Bad> bad = {
      {"assets/battles/a.json", R"([{"id": "in_a_list"}])", "expected a map at the top, found list"},
      {"assets/battles/b.json", "{not json", ""},
      {"assets/battles/c.json", R"({"name": "no id"})", "id"},
      {"assets/battles/d.json", R"({"id": "d", "playerFlow": "ten"})", "playerFlow"},
      {"assets/battles/e.json", R"({"id": "e", "boardUnits": [3]})", "boardUnits"},
  };
  for (const Bad& file : bad) assets->add(file.path, file.text);
  assets->add("assets/battles/ok.json", battleFile("ok"));

  // The capture has to exist before the load starts, because the log lines are written while the
  // files are read.
  log::ScopedCapture capture;
  EXPECT_EQ(idsOf(loadCatalog()), std::vector<std::string>{"ok"}) << "the good file still loads";
  for (const Bad& file : bad) {
    const std::string prefix = "[BattleLoader] skipped malformed battle \"" + file.path + "\": ";
    bool found = false;
    for (const std::string& line : capture.texts()) {
      if (!line.starts_with(prefix)) continue;
      found = true;
      EXPECT_GT(line.size(), prefix.size()) << "the error's text follows: " << line;
      EXPECT_NE(line.find(file.reason), std::string::npos) << line;
    }
    EXPECT_TRUE(found) << file.path;
  }
  // Each bad file was found above under its own path, so a total equal to their number means one
  // line for each and none for ok.json.
  EXPECT_EQ(capture.count("[BattleLoader]"), bad.size());
}

// A hand-edited board size is refused when the file is read, before any board is built: the line
// names the file, and every other scenario is still listed.
TEST_F(ScenarioLibraryTest, ABattleFileWithABoardNoMatchCanHoldIsSkippedAndTheRestStillLoad) {
  // Kept as text because the same characters go into the file and must come back in the error
  // message.
  const std::vector<std::string> sizes = {"-5", "0", "100000", "2147483647"};
  for (std::size_t i = 0; i < sizes.size(); ++i)
    assets->add("assets/battles/board_" + std::to_string(i) + ".json",
                battleFile("board_" + std::to_string(i), R"(, "customMap": true, "customBoardSize": )" + sizes[i]));
  assets->add("assets/battles/ok.json", battleFile("ok", R"(, "customMap": true, "customBoardSize": 11)"));

  log::ScopedCapture capture;
  reload();
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const std::string path = "assets/battles/board_" + std::to_string(i) + ".json";
    // The whole message is compared, including the range 6 to 64, so changing the limits or the
    // wording means updating this test.
    EXPECT_TRUE(capture.contains("[BattleLoader] skipped malformed battle \"" + path +
                                 "\": Type error in ScenarioDefinition at \"customBoardSize\": expected integer from 6 "
                                 "to 64, found " +
                                 sizes[i]))
        << ::testing::PrintToString(capture.texts());
    EXPECT_EQ(ScenarioLibrary::getById("board_" + std::to_string(i)), nullptr);
  }
  // Exactly one entry more than the built-ins: ok.json, whose size 11 lies within the range.
  ASSERT_EQ(ScenarioLibrary::scenarios()->size(), builtInCount() + 1);
  EXPECT_EQ(ScenarioLibrary::scenarios()->back()->id, "ok");
}

TEST_F(ScenarioLibraryTest, BattleFilesFollowTheBuiltInsAndNeverShadowThem) {
  const ScenarioRef builtIn = ScenarioLibrary::getById("thorns_melee_triggers");
  ASSERT_NE(builtIn, nullptr);
  const auto before = ScenarioLibrary::scenarios();
  // The digits at the start of the names fix the listing order, which decides which of the two
  // twins is found first.
  assets->add("assets/battles/1_reuse.json", battleFile("thorns_melee_triggers"));
  assets->add("assets/battles/2_twin.json", battleFile("twin", R"(, "description": "first")"));
  assets->add("assets/battles/3_twin.json", battleFile("twin", R"(, "description": "second")"));
  reload();

  const auto after = ScenarioLibrary::scenarios();
  EXPECT_NE(after, before) << "a reload drops the joined list";
  EXPECT_EQ(before->size(), 126u) << "a list handed out before the reload stays as it was";
  // Three entries are added, because a repeated id is not filtered out of the list. Lookup by id
  // returns the first match, and the built-ins come first.
  ASSERT_EQ(after->size(), builtInCount() + 3);
  EXPECT_EQ(idsOf(*after).back(), "twin");
  EXPECT_EQ((*after)[builtInCount()]->id, "thorns_melee_triggers") << "the reused id is listed";
  EXPECT_EQ(ScenarioLibrary::getById("thorns_melee_triggers"), builtIn) << "but the built-in record answers";
  EXPECT_EQ(ScenarioLibrary::getById("twin")->description, "first") << "the file listed first";
  EXPECT_EQ(ScenarioLibrary::getById("missing"), nullptr);
  EXPECT_EQ(ScenarioLibrary::getById("Twin"), nullptr) << "ids compare exactly";
}

TEST_F(ScenarioLibraryTest, CategoriesKeepTheirFirstPlaceAndABattleFileWithoutOneAddsGeneral) {
  EXPECT_EQ(ScenarioLibrary::categories(),
            (std::vector<std::string>{
                "Battle Abilities", "Tribute Summon", "Multi-Attack", "Item System", "Sun Knight's Blade",
                "Moonlit Ward Plate", "Spells - White", "Spells - Black", "Spells - Neutral", "Shield System",
                "Zephyn Sockets", "Scripted AI", "Water Movement", "Multi-Tile Units", "Gold System",
                "Counterfeiter's Dagger (Gold)", "Coin Forge (Gold)", "Thorns (Jack of Clubs)", "Story Battles"}));
  // The category of a.json exists already and adds nothing. Then b.json brings General, c.json
  // brings Puzzles, and d.json repeats General, so 19 categories become 21, with the new ones at
  // indices 19 and 20.
  assets->add("assets/battles/a.json", battleFile("a", R"(, "category": "Gold System")"));
  assets->add("assets/battles/b.json", battleFile("b"));
  assets->add("assets/battles/c.json", battleFile("c", R"(, "category": "Puzzles")"));
  assets->add("assets/battles/d.json", battleFile("d"));
  reload();
  const std::vector<std::string> categories = ScenarioLibrary::categories();
  ASSERT_EQ(categories.size(), 21u);
  EXPECT_EQ(categories[19], "General");
  EXPECT_EQ(categories[20], "Puzzles");
}

TEST_F(ScenarioLibraryTest, ReloadingReplacesTheBattleFilesInsteadOfAddingThemAgain) {
  assets->add("assets/battles/a.json", battleFile("a"));
  assets->add("assets/battles/b.json", battleFile("b"));
  reload();
  // The second reload sees the same two files. If it appended, the count below would be four above
  // the built-ins instead of two.
  reload();
  EXPECT_EQ(ScenarioLibrary::scenarios()->size(), builtInCount() + 2);

  // Two reloads under way at once: each replaces the whole list in one step.
  assets->remove("assets/battles/b.json");
  {
    TaskScope scope;
    scope.spawn(ScenarioLibrary::loadJsonBattles(), "first reload");
    scope.spawn(ScenarioLibrary::loadJsonBattles(), "second reload");
    // Runs both tasks to their end while the scope that holds them is still open. The checks that
    // follow need both reloads finished.
    scheduler.runUntilIdle();
  }
  // With a.json left, two reloads that each appended would give two entries here instead of one.
  EXPECT_EQ(ScenarioLibrary::scenarios()->size(), builtInCount() + 1);
  EXPECT_NE(ScenarioLibrary::getById("a"), nullptr);
  EXPECT_EQ(ScenarioLibrary::getById("b"), nullptr) << "a file gone from the listing is gone from the library";
}

TEST_F(ScenarioLibraryTest, EveryShippedBattleFileLoads) {
  // Replaces the in-memory bundle with one that reads the source tree, so this test covers the
  // real files.
  AssetBundle::setInstance(std::make_shared<FileAssetBundle>(test::sourceRoot()));
  std::size_t files = 0;
  // Counts the files on disk without using the loader, with the same rules: subfolders included
  // and the extension compared exactly.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(test::sourceRoot() / "assets" / "battles"))
    if (entry.is_regular_file() && entry.path().extension() == ".json") ++files;
  // Without this guard an empty or wrong folder would satisfy the count checks below with zero
  // files.
  ASSERT_GE(files, 1u);

  log::ScopedCapture capture;
  reload();
  // A skipped file is logged under this tag, so no line means that none was refused.
  EXPECT_EQ(capture.count("[BattleLoader]"), 0u);
  EXPECT_EQ(ScenarioLibrary::scenarios()->size(), builtInCount() + files);
  const ScenarioRef firstDuel = ScenarioLibrary::getById("story_ep01_first_duel");
  ASSERT_NE(firstDuel, nullptr) << "the battle the first episode names";
  EXPECT_EQ(firstDuel->category, "Story Battles");
  EXPECT_TRUE(firstDuel->pvpStandard);
  // The default is true, so the file has to switch this off explicitly.
  EXPECT_FALSE(firstDuel->skipSetup) << "the episode teaches the champion and castle placement";
}

}  // namespace
}  // namespace zv
