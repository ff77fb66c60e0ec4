/*
 * Checks how StoryProgressService holds the current story state and when that state reaches the
 * disk. The fixture ties the process-wide service to the sandbox's virtual scheduler, so the delay
 * of timed saves is stepped through exactly. A test changes the state through the service and then
 * reads the autosave file directly, to see whether the change was written, is still waiting or was
 * dropped. Two helpers run tasks: one drives a task to its end, the other proves that it ends
 * without any time passing. Achievements, profiles, slots and load warnings are checked through
 * the same path.
 */
#include "services/story_progress_service.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/async/task_scope.h"
#include "services/story_save_models.h"
#include "support/story_save_sandbox.h"

namespace zv {
namespace {

// Keeps the set's own iteration order, which the comparisons below depend on.
std::vector<std::string> storyProgressServiceIdsOf(const StoryState::TextSet& set) { return {set.begin(), set.end()}; }

class StoryProgressServiceTest : public ::testing::Test {
 protected:
  // The service gets the sandbox's scheduler, so a timed save comes due only when a test moves
  // that clock.
  void SetUp() override { StoryProgressService::configureInstance(saves.scheduler()); }
  // Runs while the sandbox still exists, so a save that is still waiting is dropped before its
  // scheduler goes away.
  void TearDown() override { StoryProgressService::resetInstance(); }

  // Looks the instance up on each call instead of keeping a reference, so it stays usable after a
  // test has reset and configured the service again.
  StoryProgressService& progress() { return StoryProgressService::instance(); }
  // Drives a task to its end and hands back its result or its exception. Where the position of a
  // waiting timer matters, use start instead.
  template <typename T>
  T run(Task<T> task) {
    return saves.run(std::move(task));
  }
  // Runs a step that finishes without waiting, leaving every timer where it is.
  template <typename T>
  void start(Task<T> task) {
    // The task is passed as a parameter, so the coroutine frame owns it until it has finished. A
    // capture would live in the temporary lambda, which is gone at the end of this statement.
    scope.spawn([](Task<T> inner) -> Task<void> { co_await std::move(inner); }(std::move(task)));
    // Runs what is ready now without moving the clock.
    saves.scheduler().runMicrotasks();
    // A step that is still waiting fails the test here. The assertion returns from this helper
    // only, so the test body goes on after it.
    ASSERT_EQ(scope.activeCount(), 0u);
  }
  // Reads the file and not the service, so it shows what was really saved. A missing file makes
  // value() throw.
  StoryState autosave(const char* name = "story_autosave.json") { return decodeStoryState(saves.read(name).value()); }
  std::vector<std::string> progressLines() {
    std::vector<std::string> lines;
    for (const auto& text : saves.log().texts())
      if (text.starts_with("[StoryProgress]")) lines.push_back(text);
    return lines;
  }

  test::StorySaveSandbox saves;
  // Declared after the sandbox and therefore destroyed before it, so leftover tasks are let go
  // while the scheduler still exists.
  TaskScope scope;
};

TEST_F(StoryProgressServiceTest, TheFirstUseLoadsTheStoryAutosaveOnce) {
  saves.put("story_autosave.json", encodeStorySave(StoryState::initial().withFlag("saved")));
  // No call to initialize comes first: asking for the state is enough to trigger the load. The
  // explicit call that follows finds the work done, hence a single log line.
  EXPECT_TRUE(run(progress().getState()).hasFlag("saved"));
  run(progress().initialize());
  EXPECT_EQ(progressLines(), (std::vector<std::string>{"[StoryProgress] Initialized: 3 episodes tracked"}));
  EXPECT_EQ(progress().activeProfile(), StorySaveProfile::storyMode);
}

// A change restarts the wait of 2000 ms. The changes come at 0, 1000 and 2000, so the write is due
// at 4000: at 3999 the file is still as before, and one more millisecond writes the last state.
TEST_F(StoryProgressServiceTest, ABurstOfChangesIsWrittenOnceTwoSecondsAfterTheLast) {
  run(progress().initialize());
  const auto before = saves.read("story_autosave.json");
  auto& clock = saves.scheduler();
  start(progress().updateState(StoryState::initial().withFlag("one")));
  clock.advanceBy(1000);
  start(progress().updateState(StoryState::initial().withFlag("two")));
  clock.advanceBy(1000);
  start(progress().updateState(StoryState::initial().withFlag("three")));
  clock.advanceBy(1999);
  EXPECT_EQ(saves.read("story_autosave.json"), before);
  clock.advanceBy(1);
  EXPECT_EQ(autosave(), StoryState::initial().withFlag("three"));
}

TEST_F(StoryProgressServiceTest, ASaveForcedRightAfterAChangeIsTheOnlyWrite) {
  run(progress().initialize());
  start(progress().updateState(StoryState::initial().withFlag("now")));
  start(progress().forceSave());
  EXPECT_TRUE(autosave().hasFlag("now"));
  // A marker text stands in the file while the clock passes the 2000 ms delay. If the forced save
  // had left the timer running, the marker would be overwritten.
  saves.put("story_autosave.json", "written by hand");
  saves.scheduler().advanceBy(5000);
  EXPECT_EQ(saves.read("story_autosave.json"), "written by hand");
}

TEST_F(StoryProgressServiceTest, SwitchingProfileSavesTheOldOneAndLoadsTheNew) {
  run(progress().useProfile(StorySaveProfile::storyMode));
  // This change is still waiting for its timer, so the switch itself has to write it before the
  // other profile takes over.
  start(progress().updateState(StoryState::initial().withFlag("story")));
  run(progress().useProfile(StorySaveProfile::demo));
  EXPECT_TRUE(autosave().hasFlag("story"));
  EXPECT_EQ(progress().saveService().autosaveFile(), "demo_autosave.json");
  EXPECT_FALSE(run(progress().getState()).hasFlag("story"));
  EXPECT_TRUE(saves.has("demo_autosave.json"));

  saves.put("story_autosave.json", "untouched");
  const auto demo = saves.read("demo_autosave.json");
  // Choosing the profile that is already active must neither save nor load; both files stay
  // exactly as they were.
  run(progress().useProfile(StorySaveProfile::demo));
  EXPECT_EQ(saves.read("story_autosave.json"), "untouched");
  EXPECT_EQ(saves.read("demo_autosave.json"), demo);
}

TEST_F(StoryProgressServiceTest, WinningTheAwakeningUnlocksItsAchievementsOnceInOrder) {
  run(progress().initialize());
  saves.log().clear();
  const auto state = run(progress().completeEpisode("ep_01_awakening", true));
  EXPECT_EQ(progressLines(), (std::vector<std::string>{"[StoryProgress] Achievement unlocked: first_victory",
                                                       "[StoryProgress] Achievement unlocked: tutorial_complete"}));
  EXPECT_EQ(storyProgressServiceIdsOf(state.unlockedAchievements()),
            (std::vector<std::string>{"first_victory", "tutorial_complete"}));
  EXPECT_EQ(state.getEpisodeProgress("ep_01_awakening").status, EpisodeStatus::completed);
  // The completion is already on disk when the task has finished, with the achievements included.
  EXPECT_EQ(autosave(), state);

  saves.log().clear();
  // Both achievements are held by now, so completing the episode again announces nothing.
  run(progress().completeEpisode("ep_01_awakening", true));
  EXPECT_TRUE(progressLines().empty());
}

// An episode's end and the achievements it unlocks.
struct AchievementCase {
  const char* name;
  const char* episodeId;
  bool victory;
  std::vector<std::string> unlocked;
  friend void PrintTo(const AchievementCase& c, std::ostream* out) { *out << c.name; }
};

class StoryProgressAchievements : public StoryProgressServiceTest,
                                  public ::testing::WithParamInterface<AchievementCase> {};

// The service is not initialized first, so completing an episode has to load the state by itself.
// A lost episode still counts as completed; it just unlocks nothing.
TEST_P(StoryProgressAchievements, FollowTheEpisodeAndItsOutcome) {
  const auto state = run(progress().completeEpisode(GetParam().episodeId, GetParam().victory));
  EXPECT_EQ(storyProgressServiceIdsOf(state.unlockedAchievements()), GetParam().unlocked);
  EXPECT_EQ(state.getEpisodeProgress(GetParam().episodeId).status, EpisodeStatus::completed);
}

// In these cases a win gives first_victory, and the episode id decides what comes on top. The id
// with "fool" in lower case adds fool_defeated, while the one with "FOOL" does not.
INSTANTIATE_TEST_SUITE_P(
    Episodes, StoryProgressAchievements,
    ::testing::Values(AchievementCase{"AwakeningWon", "ep_01_awakening", true, {"first_victory", "tutorial_complete"}},
                      AchievementCase{"AwakeningLost", "ep_01_awakening", false, {}},
                      AchievementCase{"FoolWon", "ep_04_the_fool", true, {"first_victory", "fool_defeated"}},
                      AchievementCase{"FoolLost", "ep_04_the_fool", false, {}},
                      // Deliberate: the fool test is case-sensitive.
                      AchievementCase{"CapitalFoolWon", "ep_04_FOOL", true, {"first_victory"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoryProgressServiceTest, AStaleStateHandedBackKeepsTheAchievementsUnlockedMeanwhile) {
  // Copied before the episode is completed, so this state knows of no achievements when it is
  // handed back.
  const auto controllerCopy = run(progress().getState()).startEpisode("ep_01_awakening");
  run(progress().completeEpisode("ep_01_awakening", true));
  // The new flag is taken over, but the achievements missing from the copy are put back from the
  // state the service holds.
  run(progress().updateState(controllerCopy.withFlag("after")));
  const auto state = run(progress().getState());
  EXPECT_TRUE(state.hasFlag("after"));
  EXPECT_EQ(storyProgressServiceIdsOf(state.unlockedAchievements()),
            (std::vector<std::string>{"first_victory", "tutorial_complete"}));
  EXPECT_EQ(autosave(), state);

  // A reset is the exception to that rule: it has to clear the achievements in memory and on disk.
  run(progress().resetAllProgress());
  EXPECT_TRUE(run(progress().getState()).unlockedAchievements().empty());
  EXPECT_TRUE(autosave().unlockedAchievements().empty());
}

TEST_F(StoryProgressServiceTest, ResettingWritesTheInitialStateAtOnce) {
  run(progress().initialize());
  start(progress().updateState(StoryState::initial().startEpisode("ep_01_awakening")));
  // Uses start, so no time passes and the write cannot come from the timer of the change before
  // it.
  start(progress().resetAllProgress());
  EXPECT_EQ(autosave().episodeProgress(), StoryState::initial().episodeProgress());
  EXPECT_FALSE(autosave().currentPosition().has_value());
  EXPECT_EQ(progressLines().back(), "[StoryProgress] All progress reset");
}

// The first load wins over a state set before it. Otherwise a state built without knowledge of the
// save would replace the player's progress.
TEST_F(StoryProgressServiceTest, AStateHandedInBeforeTheFirstLoadGivesWayToTheAutosave) {
  saves.put("story_autosave.json", encodeStorySave(StoryState::initial().withFlag("saved")));
  start(progress().updateState(StoryState::initial().withFlag("early")));
  const auto state = run(progress().getState());
  EXPECT_TRUE(state.hasFlag("saved"));
  EXPECT_FALSE(state.hasFlag("early"));
}

TEST_F(StoryProgressServiceTest, LoadingAMissingSlotRaisesAndChangesNothing) {
  run(progress().initialize());
  start(progress().updateState(StoryState::initial().withFlag("current")));
  // Caught by hand because the message is checked too, which EXPECT_THROW cannot do. The call to
  // FAIL covers the case where nothing is thrown.
  try {
    run(progress().loadSaveSlot(9));
    FAIL() << "a missing slot loaded";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Save slot not found: 9");
  }
  EXPECT_TRUE(run(progress().getState()).hasFlag("current"));
}

TEST_F(StoryProgressServiceTest, ALoadedSlotIsInTheAutosaveAtOnce) {
  const auto slotState = StoryState::initial().startEpisode("ep_demo_tutorial");
  saves.put("slot_2.json", encodeStorySave(slotState, "Two"));
  run(progress().initialize());
  // No time passes here either, so loading a slot writes the autosave directly instead of leaving
  // that to the timer.
  start(progress().loadSaveSlot(2));
  EXPECT_EQ(autosave(), slotState);
  EXPECT_EQ(run(progress().getState()), slotState);
}

TEST_F(StoryProgressServiceTest, SlotsTakeTheCurrentStateAndKeepTheirNames) {
  run(progress().updateState(run(progress().getState()).withFlag("first")));
  const auto slot = run(progress().createSaveSlot("Mine"));
  EXPECT_EQ(slot.id, 1);
  run(progress().updateState(run(progress().getState()).withFlag("second")));
  // No name is passed, so the slot has to keep the one it was created with while its state is
  // replaced.
  run(progress().saveToSlot(1));
  const auto slots = run(progress().getSaveSlots());
  ASSERT_EQ(slots.size(), 1u);
  EXPECT_EQ(slots[0].slotName, "Mine");
  EXPECT_TRUE(autosave("slot_1.json").hasFlag("second"));
  run(progress().renameSaveSlot(1, "Ours"));
  EXPECT_EQ(run(progress().getSaveSlots())[0].slotName, "Ours");
  run(progress().deleteSaveSlot(1));
  EXPECT_TRUE(run(progress().getSaveSlots()).empty());
}

TEST_F(StoryProgressServiceTest, AFailedTimedSaveIsLoggedAndTheStateStays) {
  run(progress().initialize());
  saves.refuse("story_autosave.json");
  start(progress().updateState(StoryState::initial().withFlag("unsaved")));
  // The timed save has no caller to report to, so its failure ends up in the log and the state
  // stays in memory. A forced save has a caller, and there the same failure is thrown.
  saves.scheduler().advanceBy(2000);
  EXPECT_TRUE(saves.log().contains("[StoryProgress] Timed save failed: "));
  EXPECT_TRUE(run(progress().getState()).hasFlag("unsaved"));
  EXPECT_THROW(run(progress().forceSave()), FileSystemError);
}

TEST_F(StoryProgressServiceTest, TheStoryScreensLearnThatTheAutosaveWasRestored) {
  const auto good = StoryState::initial().withFlag("good");
  saves.put("story_autosave.json", "{ broken");
  saves.put(".backup/story_autosave.json.bak", encodeStorySave(good));
  EXPECT_EQ(run(progress().getState()), good);
  // The warning outlives the load until it is dismissed, so a screen opened later can still show
  // it.
  ASSERT_TRUE(progress().loadWarning().has_value());
  EXPECT_EQ(progress().loadWarning()->recovery, StorySaveWarning::Recovery::restoredBackup);
  progress().dismissLoadWarning();
  EXPECT_EQ(progress().loadWarning(), std::nullopt);
}

TEST_F(StoryProgressServiceTest, ResettingTheServiceDropsATimedSaveNotYetDue) {
  run(progress().initialize());
  const auto before = saves.read("story_autosave.json");
  start(progress().updateState(StoryState::initial().withFlag("lost")));
  // The change is still waiting at this point. Resetting discards it instead of writing it, even
  // though the clock then passes the due time.
  StoryProgressService::resetInstance();
  saves.scheduler().advanceBy(5000);
  EXPECT_EQ(saves.read("story_autosave.json"), before);
  StoryProgressService::configureInstance(saves.scheduler());
  EXPECT_FALSE(progress().isInitialized());
}

}  // namespace
}  // namespace zv
