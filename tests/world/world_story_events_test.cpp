/*
 * Checks how story events are loaded from their asset folder: which files count, what missing keys
 * default to, how events are ordered and which files are passed over. A fixture shares an
 * in-memory bundle with the loader, so each test adds files first and then loads on a virtual
 * scheduler. The final test calls the parser directly to see the key path of an error that the
 * folder loader swallows.
 */
#include "world/world_story_events.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/assets/asset_bundle.h"
#include "core/async/virtual_scheduler.h"
#include "core/async/wait.h"
#include "core/log/log_capture.h"
#include "support/record_json.h"

namespace zv::world {
namespace {

using test::typeErrorPath;

// Gives each test its own empty bundle. SetUp shares the pointer and does not copy the files, so
// those a test adds afterwards are visible to the loader; TearDown clears the instance so the next
// test starts without it.
class StoryEventFiles : public ::testing::Test {
 protected:
  void SetUp() override { AssetBundle::setInstance(assets); }
  void TearDown() override { AssetBundle::setInstance(nullptr); }

  std::vector<StoryEvent> load() { return runToCompletion(scheduler, loadStoryEvents()); }
  // Runs a fresh load on each call, so it reflects files added since an earlier one.
  std::vector<std::string> loadedIds() {
    std::vector<std::string> ids;
    for (const StoryEvent& event : load()) ids.push_back(event.id);
    return ids;
  }

  std::shared_ptr<MemoryAssetBundle> assets = std::make_shared<MemoryAssetBundle>();
  VirtualScheduler scheduler;
};

TEST_F(StoryEventFiles, AnEventWithoutKeysIsNamedByItsPathFiresOnceAndAlways) {
  assets->add("assets/story_events/arrival.json", "{}");
  const std::vector<StoryEvent> events = load();
  ASSERT_EQ(events.size(), 1u);
  // The path stands in for the missing id, and the flag is built from that id. Moving such a file
  // would therefore change the flag that marks the event as fired.
  EXPECT_EQ(events[0].id, "assets/story_events/arrival.json");
  EXPECT_EQ(events[0].when, std::nullopt);
  EXPECT_TRUE(events[0].beats.empty());
  EXPECT_TRUE(events[0].once);
  EXPECT_EQ(events[0].firedFlag(), "event.assets/story_events/arrival.json");
}

TEST_F(StoryEventFiles, ReadsItsKeysAndBeatsInTheWorldFormat) {
  assets->add("assets/story_events/festival.json", R"({"id": "festival", "when": "day>=3 && !flag:festival_seen",
    "once": false, "beats": [{"speaker": "empress", "text": "The lanterns rise tonight."}, {"text": "Music."}]})");
  const std::vector<StoryEvent> events = load();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].id, "festival");
  EXPECT_EQ(events[0].when, "day>=3 && !flag:festival_seen");
  EXPECT_FALSE(events[0].once);
  ASSERT_EQ(events[0].beats.size(), 2u);
  // Neither beat states a type: the one with a speaker reads as dialogue, the one without as
  // narration.
  EXPECT_EQ(events[0].beats[0].type, BeatType::dialogue);
  EXPECT_EQ(events[0].beats[0].speaker, "empress");
  EXPECT_EQ(events[0].beats[1].type, BeatType::narrator);
  EXPECT_EQ(events[0].firedFlag(), "event.festival");
}

TEST_F(StoryEventFiles, SortsByIdInTextOrderWhateverTheFileNames) {
  assets->add("assets/story_events/1.json", R"({"id": "b"})");
  assets->add("assets/story_events/2.json", R"({"id": "a"})");
  assets->add("assets/story_events/3.json", R"({"id": "Zed"})");
  assets->add("assets/story_events/4.json", R"({"id": "a", "once": false})");
  const std::vector<StoryEvent> events = load();
  ASSERT_EQ(events.size(), 4u);
  // Capital letters come before small ones in plain text order, so "Zed" leads. Both events called
  // "a" stay, unlike the catalogues, where a later file replaces an earlier one of the same id.
  EXPECT_EQ(loadedIds(), (std::vector<std::string>{"Zed", "a", "a", "b"}));
  // Events of one id keep their listing order.
  EXPECT_TRUE(events[1].once);
  EXPECT_FALSE(events[2].once);
}

TEST_F(StoryEventFiles, SkipsWhatCannotBeReadWithoutAWord) {
  // Besides the good file, the one in chapter_two loads, since subfolders are searched. The others
  // fail in turn on cut-off JSON, a list at the top, text for once, a number for when, a numeric
  // speaker, the .txt ending, and lying beside the folder instead of in it.
  assets->add("assets/story_events/good.json", R"({"id": "good"})");
  assets->add("assets/story_events/half.json", R"({"id": "half")");
  assets->add("assets/story_events/list.json", R"([{"id": "list"}])");
  assets->add("assets/story_events/once.json", R"({"id": "once", "once": "yes"})");
  assets->add("assets/story_events/when.json", R"({"id": "when", "when": 3})");
  assets->add("assets/story_events/beats.json", R"({"id": "beats", "beats": [{"speaker": 2}]})");
  assets->add("assets/story_events/notes.txt", R"({"id": "notes"})");
  assets->add("assets/story_events.json", R"({"id": "beside"})");
  assets->add("assets/story_events/chapter_two/later.json", R"({"id": "later"})");
  log::ScopedCapture capture;
  EXPECT_EQ(loadedIds(), (std::vector<std::string>{"good", "later"}));
  EXPECT_TRUE(capture.lines().empty());
}

// An absent folder is an ordinary empty result and not an error, so a world without events needs
// no placeholder file.
TEST_F(StoryEventFiles, NoFolderGivesNoEvents) { EXPECT_TRUE(load().empty()); }

TEST(StoryEvent, AKeyOfTheWrongKindNamesIt) {
  // The second argument is the id to use when the object has none. It does not appear in the
  // error, whose path starts at the event's own keys.
  EXPECT_EQ(typeErrorPath([] { StoryEvent::fromJson(parseJson(R"({"id": 4})"), "p"); }), "id");
  EXPECT_EQ(typeErrorPath([] { StoryEvent::fromJson(parseJson(R"({"beats": {}})"), "p"); }), "beats");
  EXPECT_EQ(typeErrorPath([] { StoryEvent::fromJson(parseJson(R"({"beats": [{"text": 1}]})"), "p"); }),
            "beats[0].text");
}

}  // namespace
}  // namespace zv::world
