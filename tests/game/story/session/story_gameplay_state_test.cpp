/*
 * Exercises one visit to the story screen: the state that takes in what the story controller and
 * its scenes report and turns it into characters on stage, panel highlights, questions and battles
 * to start. The fixture wires it to a real controller and replaces the outward hooks with counters
 * and lists, so tests can see which calls reach the screen. Time is virtual: microtasks must be
 * run before a started or resumed playback shows its effect, and timers move only when the test
 * advances the clock. Closing the visit cuts it off from the story.
 */
#include "game/story/session/story_gameplay_state.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/async/task_scope.h"
#include "core/async/virtual_scheduler.h"
#include "core/log/log_capture.h"
#include "game/story/story_variables.h"

namespace zv {
namespace {

// Without a speaker the line belongs to nobody on stage.
StoryBeat storyStateLine(std::string text, std::optional<std::string> speaker = std::nullopt) {
  StoryBeat beat{.type = BeatType::dialogue, .speaker = std::move(speaker)};
  beat.text = std::move(text);
  return beat;
}

// The variable is the name under which the answer is later stored in the story state.
StoryBeat storyStateQuestion(std::string variable) {
  StoryBeat beat{.type = BeatType::question};
  beat.text = "Your name?";
  beat.questionKind = "text";
  beat.questionVariable = std::move(variable);
  return beat;
}

// One visit over a real story controller on virtual time, its hooks counted.
class StoryGameplayStateTest : public ::testing::Test {
 protected:
  // The variable catalogue is shared by the whole process, so it is reset before and after each
  // test to keep variables from leaking between them. The controller must exist before the visit
  // can be wired to it.
  StoryGameplayStateTest() {
    StoryVariablesCatalog::resetInstance();
    StoryVariablesCatalog::instance().loadFromMap(Json{{"variables", Json::array()}});
    story = std::make_unique<StoryController>(scheduler, StoryVariablesCatalog::instance());
    visit = std::make_unique<StoryGameplayState>(scheduler);
    visit->wire(*story,
                StoryGameplayHooks{.changed = [this] { ++changes; },
                                   .saveState = [this](const StoryState&) { ++saves; },
                                   .episodeComplete =
                                       [this](const StoryEpisode& episode, bool victory) {
                                         completed.push_back(episode.id + (victory ? ":won" : ":lost"));
                                       },
                                   .startBattle = [this](const StoryScene& scene) { battles.push_back(scene.id); },
                                   .refreshMatch = [this] { ++refreshes; }});
  }
  // The visit closes first so that cancelling playback and disposing of the controller cannot call
  // back into it. The catalogue goes last, after the controller that was built on it.
  ~StoryGameplayStateTest() override {
    visit->close();
    tasks.cancelAll();
    story->dispose();
    StoryVariablesCatalog::resetInstance();
  }

  void play(std::vector<StoryBeat> beats) {
    StoryEpisode episode{.id = "ep_state", .title = "The Visit"};
    episode.scenes.push_back(StoryScene{
        .id = "opening", .type = SceneType::dialogue, .background = std::string("library"), .beats = std::move(beats)});
    story->loadEpisode(std::move(episode));
    // Playback is spawned rather than awaited, because it stops at the first beat until the test
    // advances or answers. Running the microtasks brings it to that beat without moving the clock.
    tasks.spawn(story->startPlayback(), "state test playback");
    scheduler.runMicrotasks();
  }

  VirtualScheduler scheduler;
  std::unique_ptr<StoryController> story;
  std::unique_ptr<StoryGameplayState> visit;
  TaskScope tasks;
  int changes = 0;
  int saves = 0;
  int refreshes = 0;
  std::vector<std::string> completed;
  std::vector<std::string> battles;
};

// Both spellings of the far places work, with or without an underscore. An unknown or empty word
// falls back to the center.
TEST(StoryGameplayPositionTest, PlaceWordsInAnyCase) {
  const std::vector<std::pair<std::string, CharacterPosition>> cases = {
      {"left", CharacterPosition::left},        {"RIGHT", CharacterPosition::right},
      {"far_left", CharacterPosition::farLeft}, {"farRight", CharacterPosition::farRight},
      {"FARLEFT", CharacterPosition::farLeft},  {"far_right", CharacterPosition::farRight},
      {"middle", CharacterPosition::center},    {"", CharacterPosition::center},
  };
  for (const auto& [word, position] : cases) EXPECT_EQ(parseStoryPosition(word), position) << word;
}

TEST_F(StoryGameplayStateTest, TheStageFollowsTheStoryAndTheDebugLinesFollowPlayback) {
  play({storyStateLine("Welcome.", "eris"), storyStateLine("Indeed.")});
  // Speaking is derived from the current line's speaker, not passed in: eris says the first line,
  // so kael is on stage but silent.
  visit->characterChanged("eris", "happy", "LEFT", true);
  visit->characterChanged("kael", "neutral", "far_right", true);
  const StageCharacters stage = visit->stageCharacters();
  ASSERT_EQ(stage.size(), 2u);
  EXPECT_TRUE(stage.at("eris").isSpeaking);
  EXPECT_EQ(stage.at("eris").position, CharacterPosition::left);
  EXPECT_EQ(stage.at("kael").position, CharacterPosition::farRight);
  EXPECT_FALSE(stage.at("kael").isSpeaking);
  // A false last argument takes the character off the stage, so the empty expression and place do
  // not matter.
  visit->characterChanged("kael", "", "", false);
  EXPECT_EQ(visit->characters.size(), 1u);
  EXPECT_EQ(visit->debugLines(), (std::vector<std::string>{"The Visit", "Scene: opening (dialogue)", "Beat: 1/2",
                                                           "BG: library", "Characters: 1"}));
  story->advanceDialogue();
  scheduler.runMicrotasks();
  EXPECT_EQ(visit->debugLines()[2], "Beat: 2/2");
  EXPECT_GT(saves, 0);
  // During a battle the fourth line tells of the battle, where the background stood before.
  visit->battleInProgress = true;
  EXPECT_EQ(visit->debugLines()[3], "IN BATTLE");
}

TEST_F(StoryGameplayStateTest, AnAnsweredQuestionLandsInTheStoryStateAndLeavesTheStage) {
  play({storyStateQuestion("player_name"), storyStateLine("Hello.")});
  ASSERT_TRUE(visit->pendingQuestion.has_value());
  visit->answerQuestion("Rowan");
  scheduler.runMicrotasks();
  EXPECT_FALSE(visit->pendingQuestion.has_value());
  EXPECT_EQ(story->storyState().variables().value("player_name", std::string()), "Rowan");
}

TEST_F(StoryGameplayStateTest, TheEpisodeEndsOnceWhateverTheStorySays) {
  const StoryEpisode episode{.id = "ep_state", .title = "The Visit"};
  visit->episodeCompleted(episode, true);
  // The first result stands. A second report, even with the opposite outcome, does not reach the
  // hook again.
  visit->episodeCompleted(episode, false);
  EXPECT_EQ(completed, (std::vector<std::string>{"ep_state:won"}));
}

TEST_F(StoryGameplayStateTest, ClearPanelsLeavesTheEndTurnGlowWhichEndsFourSecondsAfterItsLastActivation) {
  visit->highlight("handArea", true);
  visit->highlight("playerFlow", true);
  visit->highlight("endTurnButton", true);
  // The flow and the end-turn button have flags of their own, so highlighting them leaves the
  // panel highlight where it was.
  EXPECT_EQ(visit->highlightedPanel, "handArea");
  visit->highlight("clearPanels", true);
  EXPECT_FALSE(visit->highlightedPanel.has_value());
  EXPECT_FALSE(visit->playerFlowHighlighted);
  EXPECT_TRUE(visit->endTurnHighlighted);
  visit->highlight("somethingElse", true);

  scheduler.advanceBy(3000);
  // The first activation at 0 ms would end at 4000 ms; this one at 3000 ms moves the end to 7000
  // ms. The glow is therefore still lit at 6500 ms and gone at 7100 ms.
  visit->highlight("endTurnButton", true);  // the glow gets its full time again
  scheduler.advanceBy(3500);
  EXPECT_TRUE(visit->endTurnHighlighted);
  EXPECT_TRUE(visit->isEndTurnGlowTimerRunning());
  // The pulse breathes between its ends every 800 ms.
  const EndTurnGlow glow = visit->endTurnGlow();
  EXPECT_GE(glow.opacity, 0.3);
  EXPECT_LE(glow.opacity, 0.8);
  scheduler.advanceBy(600);
  EXPECT_FALSE(visit->endTurnHighlighted);
  EXPECT_FALSE(visit->isEndTurnGlowTimerRunning());
  // Once the timer has ended, the pulse rests at its low end instead of stopping halfway.
  EXPECT_EQ(visit->endTurnGlow().opacity, 0.3);
}

TEST(StoryGameplayGlowTest, TheGlowGrowsWithThePulse) {
  // The pulse runs from 0 to 1, and opacity, spread and blur all grow with it.
  const EndTurnGlow low = EndTurnGlow::at(0);
  const EndTurnGlow high = EndTurnGlow::at(1);
  EXPECT_DOUBLE_EQ(low.opacity, 0.3);
  EXPECT_DOUBLE_EQ(low.spread, 1);
  EXPECT_DOUBLE_EQ(low.blur, 8);
  EXPECT_DOUBLE_EQ(high.opacity, 0.8);
  EXPECT_DOUBLE_EQ(high.spread, 4);
  EXPECT_DOUBLE_EQ(high.blur, 20);
}

TEST_F(StoryGameplayStateTest, ABattleSceneWaitsForTheRunningBattleAndChampionPlacementRefreshesTheMatch) {
  const StoryScene first{.id = "duel_1", .type = SceneType::battle};
  const StoryScene second{.id = "duel_2", .type = SceneType::battle};
  const StoryScene talk{.id = "talk", .type = SceneType::dialogue};
  log::ScopedCapture logs;
  // A scene that is not a battle is only logged as complete; it neither starts nor holds anything.
  visit->battleSceneReady(talk);
  visit->battleSceneReady(first);
  EXPECT_EQ(battles, (std::vector<std::string>{"duel_1"}));
  // The hook here just records the scene id, so the test itself marks the battle as running.
  visit->battleInProgress = true;
  visit->battleSceneId = "duel_1";
  // The running battle's own scene again is no later battle.
  visit->battleSceneReady(first);
  EXPECT_FALSE(visit->heldBattleScene.has_value());
  visit->battleSceneReady(second);
  EXPECT_EQ(battles.size(), 1u);
  // Taking the held scene also empties the slot, so the same battle cannot be started twice.
  EXPECT_EQ(visit->takeHeldBattleScene()->id, "duel_2");
  EXPECT_FALSE(visit->takeHeldBattleScene().has_value());
  // An episode that ended meanwhile starts no held battle.
  visit->battleSceneReady(second);
  visit->episodeCompleted(StoryEpisode{.id = "ep_state"}, true);
  EXPECT_FALSE(visit->takeHeldBattleScene().has_value());
  EXPECT_TRUE(logs.contains("[StoryGameplay] Scene complete: talk"));

  visit->storyAction("shake_screen", Json{{"intensity", 2}});
  // Of the two actions only the champion placement touches the match; the screen shake must not
  // refresh it.
  EXPECT_EQ(refreshes, 0);
  visit->storyAction("begin_champion_placement", std::nullopt);
  EXPECT_EQ(refreshes, 1);
  EXPECT_TRUE(logs.contains("[StoryGameplay] Action: begin_champion_placement, params: null"));
}

TEST_F(StoryGameplayStateTest, AfterClosingNothingChangesTheVisit) {
  play({storyStateLine("Welcome.", "eris")});
  visit->highlight("endTurnButton", true);
  visit->close();
  EXPECT_FALSE(visit->isShown());
  EXPECT_FALSE(visit->isEndTurnGlowTimerRunning());
  EXPECT_FALSE(story->onBackgroundChanged);
  // Counted after closing, so that any change reported by the closing itself does not disturb the
  // comparison.
  const int before = changes;
  // A copy, since a reference would follow the visit's own map and always compare equal.
  const StoryCharacterMap onStage = visit->characters;
  visit->showBackground("void");
  visit->characterChanged("eris", "happy", "left", true);
  visit->highlight("handArea", true);
  visit->episodeCompleted(StoryEpisode{.id = "x"}, true);
  EXPECT_EQ(changes, before);
  EXPECT_NE(visit->background, std::optional<std::string>("void"));
  EXPECT_EQ(visit->characters, onStage);
  EXPECT_TRUE(completed.empty());
}

}  // namespace
}  // namespace zv
