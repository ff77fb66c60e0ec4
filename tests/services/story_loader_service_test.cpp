/*
 * Drives StoryLoaderService over in-memory asset files and checks which results it keeps, what it
 * logs and how it copes with bad input. The fixture swaps in a memory bundle and resets the
 * process-wide loader around a test. A test then writes episode and manifest files, runs a load or
 * a listing to its end on a virtual scheduler, and compares the records and the captured log
 * lines. To tell a cached answer from a fresh read, tests add, remove or replace files between two
 * calls.
 */
#include "services/story_loader_service.h"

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

// The scenes stay empty, since these tests look at ids, titles and order. With the default order
// of 1, episodes tie when sorted and so keep their manifest order.
std::string episodeFile(std::string_view id, std::string_view title, std::int64_t order = 1) {
  return Json{{"id", id}, {"title", title}, {"order", order}, {"scenes", Json::array()}}.dump();
}

// Takes the id stored inside the record, which can differ from the file name the episode was
// loaded by.
std::vector<std::string> idsOf(const StoryEpisodeList& episodes) {
  std::vector<std::string> ids;
  for (const auto& episode : episodes) ids.push_back(episode->id);
  return ids;
}

// The loader's own lines, without the asset bundle's.
std::vector<std::string> loaderLines(const log::ScopedCapture& capture) {
  std::vector<std::string> lines;
  for (const auto& text : capture.texts())
    if (text.starts_with("[StoryLoaderService]")) lines.push_back(text);
  return lines;
}

// A fresh process-wide loader over in-memory episode files; both are restored afterwards.
class StoryLoaderServiceTest : public ::testing::Test {
 protected:
  // The reset follows the swap, so nothing cached by an earlier test is carried over to the new
  // set of files.
  void SetUp() override {
    AssetBundle::setInstance(assets);
    StoryLoaderService::resetInstance();
  }
  void TearDown() override {
    StoryLoaderService::resetInstance();
    AssetBundle::setInstance(nullptr);
  }

  // The name passed here picks the file. The id inside the contents is independent of it, and one
  // test makes the two differ.
  void addEpisode(std::string_view fileId, const std::string& contents) {
    assets->add(StoryLoaderService::episodePath(fileId), contents);
  }
  // A braced list of strings arrives as a JSON array, even with a single element. That matters
  // because a manifest whose "episodes" is plain text counts as broken.
  void addManifest(const Json& ids) {
    assets->add(std::string(StoryLoaderService::kManifestPath), Json{{"episodes", ids}}.dump());
  }
  // Drives the loader's task to its end before returning. A failed load shows up as null rather
  // than as an exception.
  StoryEpisodeRef load(std::string id) {
    return runToCompletion(scheduler, StoryLoaderService::instance().loadEpisode(std::move(id)));
  }
  StoryEpisodeListRef all() { return runToCompletion(scheduler, StoryLoaderService::instance().getAllEpisodes()); }

  // Shared with AssetBundle, so a file added or removed through this pointer during a test changes
  // what the next read finds.
  std::shared_ptr<MemoryAssetBundle> assets = std::make_shared<MemoryAssetBundle>();
  VirtualScheduler scheduler;
};

TEST_F(StoryLoaderServiceTest, LoadsAnEpisodeOnceAndHandsOutTheSameRecord) {
  addEpisode("ep_01_awakening", episodeFile("ep_01_awakening", "Awakening"));
  log::ScopedCapture capture;
  const auto first = load("ep_01_awakening");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->title, "Awakening");
  EXPECT_EQ(loaderLines(capture), std::vector<std::string>{"[StoryLoaderService] Loaded episode: Awakening"});

  capture.clear();
  // With the file gone, a second read could give only null and an error line. Getting the first
  // record back with a silent log therefore shows that it came from the cache.
  assets->remove(StoryLoaderService::episodePath("ep_01_awakening"));
  EXPECT_EQ(load("ep_01_awakening"), first);
  EXPECT_TRUE(capture.lines().empty());
}

// A failure must not be remembered. The same id is asked for twice and its file appears in
// between; had the null been cached, the second load would still return null.
TEST_F(StoryLoaderServiceTest, AFailedLoadCachesNothingSoTheFileIsReadAgain) {
  log::ScopedCapture capture;
  EXPECT_EQ(load("ep_late"), nullptr);
  EXPECT_EQ(loaderLines(capture),
            std::vector<std::string>{"[StoryLoaderService] Error loading episode ep_late: Unable to load asset: "
                                     "assets/story/episodes/ep_late.json"});
  addEpisode("ep_late", episodeFile("ep_late", "Late"));
  const auto episode = load("ep_late");
  ASSERT_NE(episode, nullptr);
  EXPECT_EQ(episode->title, "Late");
}

struct BrokenEpisodeCase {
  const char* name;
  const char* contents;
  const char* error;  // what the error line says after the id
  // GoogleTest finds this overload by argument-dependent lookup and prints the case name in a
  // failure instead of the raw bytes of the struct.
  friend void PrintTo(const BrokenEpisodeCase& c, std::ostream* out) { *out << c.name; }
};

class StoryLoaderBrokenEpisode : public StoryLoaderServiceTest,
                                 public ::testing::WithParamInterface<BrokenEpisodeCase> {};

// Whatever is wrong with the contents, the caller gets null and the log gets one line with the id
// and the reason.
TEST_P(StoryLoaderBrokenEpisode, IsLoggedAndComesBackAsNone) {
  addEpisode("ep_bad", GetParam().contents);
  log::ScopedCapture capture;
  EXPECT_EQ(load("ep_bad"), nullptr);
  const auto lines = loaderLines(capture);
  // Must stop the test on a wrong count, because the checks below index the first line.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("[StoryLoaderService] Error loading episode ep_bad: ")) << lines[0];
  EXPECT_NE(lines[0].find(GetParam().error), std::string::npos) << lines[0];
}

// The cases fail at increasing depth: text that does not parse, a root of the wrong type, a field
// of the wrong type and a field missing far down. An order of 2.0 is refused although its value is
// whole, so an integer has to be written as one. In the last case the beat has no trigger, and the
// message must give the full path with list indices, scenes[0].battleBeats[0].trigger.
INSTANTIATE_TEST_SUITE_P(
    Table, StoryLoaderBrokenEpisode,
    ::testing::Values(BrokenEpisodeCase{"NotJson", R"({"id": "ep_bad",)", "parse"},
                      BrokenEpisodeCase{"NotAnObject", R"(["ep_bad"])", "expected map, found list"},
                      BrokenEpisodeCase{"FailedRead", R"({"id": "ep_bad", "title": "Bad", "order": 2.0})",
                                        "Type error in StoryEpisode at \"order\""},
                      BrokenEpisodeCase{"DeepFailure",
                                        R"({"id": "ep_bad", "title": "Bad", "scenes": [{"id": "s",
                                            "battleBeats": [{"id": "b"}]}]})",
                                        "\"scenes[0].battleBeats[0].trigger\""}),
    [](const auto& info) { return std::string(info.param.name); });

class StoryLoaderUnsafeId : public StoryLoaderServiceTest, public ::testing::WithParamInterface<const char*> {};

// The message tells the two failures apart: a refused id gets its own reason, while a missing file
// would be reported as an asset that cannot be loaded.
TEST_P(StoryLoaderUnsafeId, IsRefusedWithoutLookingForTheFile) {
  const std::string id = GetParam();
  // A file stands exactly where the id would lead, so only the refusal keeps it from loading.
  addEpisode(id, episodeFile("stolen", "Stolen"));
  log::ScopedCapture capture;
  EXPECT_EQ(load(id), nullptr);
  EXPECT_EQ(loaderLines(capture), std::vector<std::string>{"[StoryLoaderService] Error loading episode " + id +
                                                           ": the id is not a plain episode name"});
}

// Slashes in both directions, a drive prefix and parent steps are all refused. The last value has
// no separator at all, yet two dots in a row are enough to refuse it.
INSTANTIATE_TEST_SUITE_P(Table, StoryLoaderUnsafeId,
                         ::testing::Values("", "..", "../secret", "/etc/passwd", "world/ep_01", "world\\ep_01",
                                           "C:ep_01", "ep..01"));

TEST_F(StoryLoaderServiceTest, AnEpisodeIsCachedUnderTheIdItWasAskedFor) {
  addEpisode("ep_file_name", episodeFile("ep_own_id", "Renamed"));
  addManifest({"ep_file_name"});
  // Listing also fills the episode cache, under the manifest's id ep_file_name and not under the
  // ep_own_id found in the contents.
  const auto listed = all();
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ(listed->front()->id, "ep_own_id");
  // Asking by its own id looks for a file of that name, which does not exist.
  EXPECT_EQ(load("ep_own_id"), nullptr);
  // Served from the cache that the listing filled, so it is the same record and not an equal copy.
  EXPECT_EQ(load("ep_file_name"), listed->front());
}

// With orders a=2, b=1 and c=2, b comes first, and a stays ahead of c because the manifest names
// it earlier. An unstable sort could swap those two.
TEST_F(StoryLoaderServiceTest, SortsByOrderKeepingManifestOrderForTies) {
  addEpisode("a", episodeFile("a", "A", 2));
  addEpisode("b", episodeFile("b", "B", 1));
  addEpisode("c", episodeFile("c", "C", 2));
  addManifest({"a", "b", "c"});
  EXPECT_EQ(idsOf(*all()), (std::vector<std::string>{"b", "a", "c"}));
}

TEST_F(StoryLoaderServiceTest, BuildsTheListOnceAndHandsOutTheSameList) {
  addEpisode("a", episodeFile("a", "A"));
  addManifest({"a", "a", "missing"});
  log::ScopedCapture capture;
  const auto first = all();
  // Two of the three manifest entries survive. The size must hold before the elements are indexed
  // below.
  ASSERT_EQ(first->size(), 2u);
  // The id listed twice is the same record twice; the missing one is dropped with its own line.
  EXPECT_EQ((*first)[0], (*first)[1]);
  EXPECT_EQ(capture.count("[StoryLoaderService] Error loading episode missing: "), 1u);

  // Building the list again without a manifest would log an error and fall back, so the same list
  // with a silent log means that nothing was read.
  assets->remove(std::string(StoryLoaderService::kManifestPath));
  capture.clear();
  EXPECT_EQ(all(), first);
  EXPECT_TRUE(capture.lines().empty());
}

// An empty manifest is a valid answer, not a failure. The test episode's file exists, yet the
// fallback does not step in, and the empty list stays even after the manifest gains an entry.
TEST_F(StoryLoaderServiceTest, AnEmptyManifestGivesAnEmptyListThatIsKept) {
  addManifest(Json::array());
  addEpisode("ep_00_test", episodeFile("ep_00_test", "Test"));
  const auto first = all();
  EXPECT_TRUE(first->empty());
  addManifest({"ep_00_test"});
  EXPECT_EQ(all(), first);
}

struct BrokenManifestCase {
  const char* name;
  const char* contents;  // null: no manifest at all
  friend void PrintTo(const BrokenManifestCase& c, std::ostream* out) { *out << c.name; }
};

class StoryLoaderBrokenManifest : public StoryLoaderServiceTest,
                                  public ::testing::WithParamInterface<BrokenManifestCase> {};

TEST_P(StoryLoaderBrokenManifest, FallsBackToTheTestEpisodeForTheRestOfTheRun) {
  // The Missing case adds nothing here, so the loader finds no file at the manifest path.
  if (GetParam().contents != nullptr) assets->add(std::string(StoryLoaderService::kManifestPath), GetParam().contents);
  addEpisode("ep_00_test", episodeFile("ep_00_test", "Test"));
  // This file exists so that a partly used manifest would be noticed: its episode would then turn
  // up in the list.
  addEpisode("ep_01_awakening", episodeFile("ep_01_awakening", "Awakening"));
  log::ScopedCapture capture;
  const auto first = all();
  EXPECT_EQ(idsOf(*first), std::vector<std::string>{"ep_00_test"});
  EXPECT_EQ(capture.count("[StoryLoaderService] Error loading episode manifest: "), 1u);

  // A repaired manifest is not read again: the fallback list stays.
  addManifest({"ep_01_awakening"});
  EXPECT_EQ(all(), first);
}

// A manifest is taken whole or not at all. In the last case the first id is good, but the number
// after it discards the entire list. This differs from a broken episode file, which costs just its
// own entry. A list under another key, as in NoEpisodesKey, is not picked up either.
INSTANTIATE_TEST_SUITE_P(Table, StoryLoaderBrokenManifest,
                         ::testing::Values(BrokenManifestCase{"Missing", nullptr},
                                           BrokenManifestCase{"NoEpisodesKey", R"({"order": ["ep_01_awakening"]})"},
                                           BrokenManifestCase{"NotJson", "{episodes"},
                                           BrokenManifestCase{"NotAnObject", R"(["ep_01_awakening"])"},
                                           BrokenManifestCase{"EpisodesNotAList", R"({"episodes": "ep_01"})"},
                                           BrokenManifestCase{"AnIdThatIsNotText",
                                                              R"({"episodes": ["ep_01_awakening", 2]})"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Two steps fail here, the manifest and then the fallback episode, and each logs its line. The
// resulting empty list must not be kept, unlike the one from a valid empty manifest, so files that
// appear later are found by the next call.
TEST_F(StoryLoaderServiceTest, WithoutManifestOrTestEpisodeTheEmptyListIsNotKept) {
  log::ScopedCapture capture;
  const auto first = all();
  EXPECT_TRUE(first->empty());
  EXPECT_EQ(capture.count("[StoryLoaderService] Error loading episode manifest: "), 1u);
  EXPECT_EQ(capture.count("[StoryLoaderService] Error loading episode ep_00_test: "), 1u);

  addEpisode("ep_01_awakening", episodeFile("ep_01_awakening", "Awakening"));
  addManifest({"ep_01_awakening"});
  EXPECT_EQ(idsOf(*all()), std::vector<std::string>{"ep_01_awakening"});
}

TEST_F(StoryLoaderServiceTest, ABrokenEpisodeOnlyDropsItself) {
  addEpisode("a", episodeFile("a", "A"));
  // Parses as JSON but holds nothing except an id, which is not enough for an episode.
  addEpisode("b", R"({"id": "b"})");
  addEpisode("c", episodeFile("c", "C"));
  addManifest({"a", "b", "c"});
  EXPECT_EQ(idsOf(*all()), (std::vector<std::string>{"a", "c"}));
}

}  // namespace
}  // namespace zv
