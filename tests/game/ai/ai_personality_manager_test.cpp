/*
 * Tests the catalogue that reads a fixed list of personality files through the asset bundle and
 * answers lookups from what it stored. Tests add files to an in-memory bundle, run the load to its
 * end, then check the stored records, their order and the log lines. The id written inside a file
 * is the key, not the file name, and a file that fails is logged and skipped while the pass goes
 * on. Lookups before a load find nothing, and after a full load a second one doesn't read the
 * files again. The last test covers the shared instance and uses no bundle.
 */
#include "game/ai/ai_personality_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/assets/asset_bundle.h"
#include "core/async/virtual_scheduler.h"
#include "core/async/wait.h"
#include "core/json/json.h"
#include "core/log/log_capture.h"

namespace zv {
namespace {

constexpr std::string_view kAiPersonalityManagerTag = "[AIPersonalityManager]";

// Builds the smallest file in format 2 that still loads. The groups may be empty, but they must be
// there: a file without "strategy" is rejected in the broken-file test below.
std::string personalityFile(std::string_view id, std::string_view name, bool enabled = true) {
  const Json file{{"version", 2},
                  {"id", id},
                  {"enabled", enabled},
                  {"character", {{"name", name}}},
                  {"strategy", Json::object()},
                  {"targeting", Json::object()},
                  {"positioning", Json::object()},
                  {"economy", Json::object()},
                  {"cardPreferences", Json::object()},
                  {"riskTolerance", Json::object()},
                  {"timing", Json::object()}};
  return file.dump();
}

// Keeps the order of the list, so comparing its result checks the catalogue's order as well as its
// contents.
std::vector<std::string> idsOf(const std::vector<AIPersonalityRef>& personalities) {
  std::vector<std::string> ids;
  for (const auto& personality : personalities) ids.push_back(personality->id);
  return ids;
}

// The catalogue's own lines, without the asset bundle's.
std::vector<std::string> catalogueLines(const log::ScopedCapture& capture) {
  std::vector<std::string> lines;
  for (const auto& text : capture.texts())
    if (text.starts_with(kAiPersonalityManagerTag)) lines.push_back(text);
  return lines;
}

// A catalogue over in-memory personality files; the process-wide asset bundle is restored afterwards.
class AIPersonalityManagerTest : public ::testing::Test {
 protected:
  // The bundle is shared, not copied, so files added after SetUp, even between two loads, are
  // visible to the manager.
  void SetUp() override { AssetBundle::setInstance(assets); }
  void TearDown() override { AssetBundle::setInstance(nullptr); }

  // The fileId only picks the path. The id inside the contents is given separately, which lets
  // tests make the two differ.
  void addFile(std::string_view fileId, const std::string& contents) {
    assets->add(AIPersonalityManager::assetPath(fileId), contents);
  }
  void addEveryFile() {
    for (const auto id : AIPersonalityManager::kPersonalityIds)
      addFile(id, personalityFile(id, "Name of " + std::string(id)));
  }
  // loadAll() is asynchronous; running it to completion on the virtual scheduler means a test can
  // check results as soon as this returns.
  void load() { runToCompletion(scheduler, manager.loadAll()); }

  std::shared_ptr<MemoryAssetBundle> assets = std::make_shared<MemoryAssetBundle>();
  VirtualScheduler scheduler;
  AIPersonalityManager manager;
};

// The list starts at arcana 01, so an index is one less than the arcana's number: index 20 holds
// 21. Index 21 is arcana_eris, and the fool, number 00, comes last. This order decides load order
// and the order in which personalities are offered.
TEST_F(AIPersonalityManagerTest, TheFileListEndsWithTheFoolAfterTheFixedArcana) {
  const auto& ids = AIPersonalityManager::kPersonalityIds;
  EXPECT_EQ(ids.front(), "arcana_01_the_magician");
  EXPECT_EQ(ids[20], "arcana_21_the_world");
  EXPECT_EQ(ids[21], "arcana_eris");
  EXPECT_EQ(ids.back(), "arcana_00_the_fool");
  EXPECT_EQ(AIPersonalityManager::assetPath("arcana_13_death"), "assets/ai_personalities/arcana_13_death.json");
}

TEST_F(AIPersonalityManagerTest, LoadingTwiceReadsTheFilesOnceAndThenOnlyReportsTheCount) {
  addEveryFile();
  log::ScopedCapture capture;
  load();
  const std::vector<std::string> lines = catalogueLines(capture);
  // Two opening lines, one "Loaded" line for each of the 23 files, one summary line and one line
  // for each stored personality make 49. So the last file's line is at index 2 + 22 = 24, the
  // summary at 25 and the listing starts at 26.
  ASSERT_EQ(lines.size(), 2u + 23u + 1u + 23u);
  EXPECT_EQ(lines[0], "[AIPersonalityManager] Loading AI personalities...");
  EXPECT_EQ(lines[1], "[AIPersonalityManager] Found 23 personality files");
  EXPECT_EQ(lines[2], "[AIPersonalityManager] Loaded: arcana_01_the_magician (Name of arcana_01_the_magician)");
  EXPECT_EQ(lines[24], "[AIPersonalityManager] Loaded: arcana_00_the_fool (Name of arcana_00_the_fool)");
  EXPECT_EQ(lines[25], "[AIPersonalityManager] Loaded 23 personalities:");
  EXPECT_EQ(lines[26], "[AIPersonalityManager]   - arcana_01_the_magician: Name of arcana_01_the_magician (enabled)");
  EXPECT_TRUE(manager.isLoaded());

  std::vector<std::string> expectedOrder(AIPersonalityManager::kPersonalityIds.begin(),
                                         AIPersonalityManager::kPersonalityIds.end());
  EXPECT_EQ(idsOf(manager.enabled()), expectedOrder);
  EXPECT_EQ(manager.enabled().front()->id, "arcana_01_the_magician");

  // A file that changes after the pass is not read again.
  addFile("arcana_13_death", personalityFile("late_arrival", "Late"));
  capture.clear();
  load();
  // Compares the whole capture, not just the catalogue's lines, so a log line from any other
  // source during the second load would fail the test too.
  EXPECT_EQ(capture.texts(), std::vector<std::string>{"[AIPersonalityManager] Already loaded 23 personalities"});
  EXPECT_EQ(manager.getPersonality("late_arrival"), nullptr);
  EXPECT_EQ(manager.all().size(), 23u);
}

// Only one of the listed files exists here. The others fail to load, and that neither stops the
// pass nor affects this record.
TEST_F(AIPersonalityManagerTest, AFileIsStoredUnderTheIdInsideIt) {
  addFile("arcana_05_the_hierophant", personalityFile("balanced_standard", "Standard"));
  load();
  EXPECT_EQ(manager.getPersonality("arcana_05_the_hierophant"), nullptr);
  ASSERT_NE(manager.getPersonality("balanced_standard"), nullptr);
  EXPECT_EQ(manager.getPersonality("balanced_standard")->character.name, "Standard");
}

// The files are read in the order twin, between, twin. The third replaces the first record without
// moving it, so the order stays twin, between while the name becomes "Second twin".
TEST_F(AIPersonalityManagerTest, ALaterFileWithAStoredIdKeepsTheEarlierPlaceWithTheLaterRecord) {
  addFile("arcana_02_the_high_priestess", personalityFile("twin", "First twin"));
  addFile("arcana_03_the_empress", personalityFile("between", "Between"));
  addFile("arcana_04_the_emperor", personalityFile("twin", "Second twin"));
  load();
  EXPECT_EQ(idsOf(manager.enabled()), (std::vector<std::string>{"twin", "between"}));
  EXPECT_EQ(manager.getPersonality("twin")->character.name, "Second twin");
}

// The enabled flag filters only what enabled() offers. Lookup by id still finds the record, and
// the summary lists it as disabled.
TEST_F(AIPersonalityManagerTest, ADisabledPersonalityIsStoredAndFoundButNotOffered) {
  addFile("arcana_01_the_magician", personalityFile("arcana_01_the_magician", "Magician", false));
  addFile("arcana_02_the_high_priestess", personalityFile("arcana_02_the_high_priestess", "Priestess"));
  log::ScopedCapture capture;
  load();
  ASSERT_NE(manager.getPersonality("arcana_01_the_magician"), nullptr);
  EXPECT_EQ(idsOf(manager.enabled()), std::vector<std::string>{"arcana_02_the_high_priestess"});
  EXPECT_TRUE(capture.contains("[AIPersonalityManager]   - arcana_01_the_magician: Magician (disabled)"));
  EXPECT_TRUE(capture.contains("[AIPersonalityManager]   - arcana_02_the_high_priestess: Priestess (enabled)"));
}

// Covers four ways to fail: an absent file, text that isn't JSON, JSON whose top level is a list,
// and a map without its groups. The two good files stand before and after the broken ones, so the
// pass must go on past an error.
TEST_F(AIPersonalityManagerTest, ABrokenFileIsReportedWithItsErrorAndTheOthersStillLoad) {
  addFile("arcana_01_the_magician", personalityFile("arcana_01_the_magician", "Magician"));
  addFile("arcana_02_the_high_priestess", "{ not json");
  addFile("arcana_03_the_empress", "[1, 2]");
  addFile("arcana_04_the_emperor", R"({"version": 2, "id": "no_groups"})");
  addFile("arcana_05_the_hierophant", personalityFile("arcana_05_the_hierophant", "Hierophant"));
  log::ScopedCapture capture;
  load();
  EXPECT_EQ(idsOf(manager.enabled()), (std::vector<std::string>{"arcana_01_the_magician", "arcana_05_the_hierophant"}));
  EXPECT_TRUE(capture.contains(
      "[AIPersonalityManager] ERROR loading assets/ai_personalities/arcana_06_the_lovers.json: Unable to load asset: "
      "assets/ai_personalities/arcana_06_the_lovers.json"));
  // Only the start of the line is checked, so the wording of the JSON parser's message is left
  // free.
  EXPECT_TRUE(capture.contains(
      "[AIPersonalityManager] ERROR loading assets/ai_personalities/arcana_02_the_high_priestess.json: "));
  // The empty path in the message means the top level of the file, where a map was needed.
  EXPECT_TRUE(
      capture.contains("[AIPersonalityManager] ERROR loading assets/ai_personalities/arcana_03_the_empress.json: Type "
                       "error in personality "
                       "file at \"\": expected map, found list"));
  EXPECT_TRUE(capture.contains(
      "[AIPersonalityManager] ERROR loading assets/ai_personalities/arcana_04_the_emperor.json: Type error in "
      "AIPersonality at \"strategy\": expected map, found nothing (missing)"));
  // 21 failed files, each with its error line followed by the trace line.
  const std::vector<std::string> lines = catalogueLines(capture);
  std::size_t errors = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!lines[i].starts_with("[AIPersonalityManager] ERROR loading ")) continue;
    ++errors;
    // The trace line is read at i + 1, so this stops the test before it reads past the end when an
    // error line is the last one.
    ASSERT_LT(i + 1, lines.size());
    EXPECT_EQ(lines[i + 1], "[AIPersonalityManager] Stack trace: (not recorded)");
  }
  // Of the 23 listed files 2 load, 3 are broken and 18 were never added: 3 + 18 = 21.
  EXPECT_EQ(errors, 21u);
}

TEST_F(AIPersonalityManagerTest, WithEveryFileBrokenTheCatalogueIsLoadedButEmpty) {
  // "null" is valid JSON, so these files parse and fail only afterwards, because the top level is
  // not a map.
  for (const auto id : AIPersonalityManager::kPersonalityIds) addFile(id, "null");
  log::ScopedCapture capture;
  load();
  EXPECT_TRUE(manager.isLoaded());
  EXPECT_TRUE(manager.enabled().empty());
  EXPECT_TRUE(manager.all().empty());
  // The fallback personality is the caller's business, not stored here.
  EXPECT_EQ(manager.getPersonality("default"), nullptr);
  EXPECT_EQ(catalogueLines(capture).back(), "[AIPersonalityManager] Loaded 0 personalities:");
  // Failures of single files are dealt with one by one, so even 23 of them don't count as a
  // failure of the whole pass, and isLoaded() is still true.
  EXPECT_FALSE(capture.contains("ERROR loading personalities"));
}

// The older format is converted on reading: the top-level name moves to character.name and
// kingPriority becomes championPriority. The file gives no archetype, so the conversion supplies
// coldAssassin, and the record keeps its own id.
TEST_F(AIPersonalityManagerTest, AFileWithoutVersionIsReadAsTheFirstFormat) {
  addFile("arcana_08_strength",
          R"({"id": "king_hunter", "name": "Hunter", "strategy": {}, "targeting": {"kingPriority": 2.0},
              "positioning": {}, "economy": {}, "cardPreferences": {}, "riskTolerance": {}, "timing": {}})");
  load();
  const AIPersonalityRef hunter = manager.getPersonality("king_hunter");
  ASSERT_NE(hunter, nullptr);
  EXPECT_EQ(hunter->character.name, "Hunter");
  EXPECT_EQ(hunter->character.archetype, CharacterArchetype::coldAssassin);
  EXPECT_EQ(hunter->targeting.championPriority, 2.0);
  EXPECT_EQ(manager.getPersonality("balanced_standard"), nullptr);
}

// The files are there but no load has run, so a lookup doesn't start one. Callers have to finish
// loadAll() first.
TEST_F(AIPersonalityManagerTest, LookupsBeforeLoadingAnswerFromTheEmptyCatalogue) {
  addEveryFile();
  EXPECT_FALSE(manager.isLoaded());
  EXPECT_EQ(manager.getPersonality("arcana_01_the_magician"), nullptr);
  EXPECT_TRUE(manager.enabled().empty());
}

TEST(AIPersonalityManagerInstance, TheSharedHandleIsTheProcessCatalogueAndTestsCanReplaceIt) {
  auto replacement = std::make_shared<AIPersonalityManager>();
  AIPersonalityManager::setInstance(replacement);
  EXPECT_EQ(&AIPersonalityManager::instance(), replacement.get());
  EXPECT_EQ(AIPersonalityManager::sharedInstance().get(), replacement.get());

  AIPersonalityManager::setInstance(nullptr);
  // The local handle keeps the replaced manager alive, so its address can't be reused and the
  // comparison really shows a different object.
  EXPECT_NE(&AIPersonalityManager::instance(), replacement.get());
  EXPECT_FALSE(AIPersonalityManager::instance().isLoaded());
  // After the reset both accessors must still lead to one and the same manager, or a load made
  // through one would not be seen through the other.
  EXPECT_EQ(AIPersonalityManager::sharedInstance().get(), &AIPersonalityManager::instance());
}

}  // namespace
}  // namespace zv
