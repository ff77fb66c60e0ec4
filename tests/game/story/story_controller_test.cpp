/*
 * Plays small scripted episodes through a StoryController on virtual time and checks what the host
 * would be told and what state remains. Builder functions assemble beats, scenes and episodes, and
 * the fixture turns the controller's callbacks into strings in one journal, so a test can compare
 * both the content and the order of calls. Playback and battle results run as spawned tasks that
 * move on when the test runs microtasks or advances the clock. A typical step is therefore a
 * controller call, then settle(), then the expectations. The battle tests build on a second
 * fixture that first brings a battle scene to the point where the host has taken over.
 */
#include "game/story/story_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/async/task_scope.h"
#include "core/async/virtual_scheduler.h"
#include "core/log/log_capture.h"

namespace zv {
namespace {

// A line without a speaker puts no character entry in the journal, which lets many tests compare
// the whole journal with a short list.
StoryBeat dialogue(std::string text, std::optional<std::string> speaker = std::nullopt) {
  StoryBeat beat{.type = BeatType::dialogue, .speaker = std::move(speaker)};
  beat.text = std::move(text);
  return beat;
}

StoryBeat beatOf(BeatType type) { return StoryBeat{.type = type}; }

StoryBeat waitFor(std::string action) {
  StoryBeat beat = beatOf(BeatType::waitForAction);
  beat.waitAction = std::move(action);
  return beat;
}

StoryBeat highlight(std::string target) {
  StoryBeat beat = beatOf(BeatType::tutorialHighlight);
  beat.target = std::move(target);
  return beat;
}

StoryBeat choiceOf(std::vector<StoryChoice> choices) {
  StoryBeat beat = beatOf(BeatType::choice);
  beat.choices = std::move(choices);
  return beat;
}

StoryBeat storyControllerActionBeat(std::string action) {
  StoryBeat beat = beatOf(BeatType::action);
  beat.action = std::move(action);
  return beat;
}

// Without a background the scene announces none and the one already in force stays.
StoryScene dialogueScene(std::string id, std::vector<StoryBeat> beats, std::optional<std::string> background = {}) {
  return StoryScene{
      .id = std::move(id), .type = SceneType::dialogue, .background = std::move(background), .beats = std::move(beats)};
}

// An absent post means there is no result list at all, so playback goes straight on after the
// battle. The finale cases cover both forms.
StoryScene battleScene(std::string id, std::vector<StoryBeat> preBattle, std::vector<BattleBeat> battleBeats = {},
                       std::optional<PostBattleBeats> post = {}) {
  StoryScene scene{.id = std::move(id), .type = SceneType::battle};
  scene.battleConfig = BattleConfig{.opponent = "Rival", .battleId = "story_ep01_first_duel"};
  scene.preBattleBeats = std::move(preBattle);
  scene.battleBeats = std::move(battleBeats);
  scene.postBattleBeats = std::move(post);
  return scene;
}

BattleBeat battleBeatOn(std::string id, TriggerType trigger, std::vector<StoryBeat> beats) {
  BattleBeat battleBeat{.id = std::move(id), .trigger = StoryTrigger{.type = trigger}, .beats = std::move(beats)};
  // Set here so that a sequence neither pauses the game nor adds pause entries to the journal;
  // tests about pausing switch it back on for their own beat.
  battleBeat.pausesGameFlow = false;
  return battleBeat;
}

// The id is fixed because the expected "episodeComplete:ep01:..." entries and the progress lookups
// are written against it.
StoryEpisode episodeOf(std::vector<StoryScene> scenes) {
  return StoryEpisode{.id = "ep01", .title = "First Light", .scenes = std::move(scenes)};
}

// Player2's knight dies to player1's archer. Sending this same event twice tells the first death,
// which also raises first blood, from later ones.
const StoryGameEvent kDeath = StoryGameEvent::unitDeath("knight", Player::player2, "archer", Player::player1);

// A controller on virtual time whose slots write what they were called with into one journal.
class StoryControllerTest : public ::testing::Test {
 protected:
  StoryControllerTest() {
    // The catalog is one instance shared by the whole process, so leftovers of an earlier test
    // have to go. The empty variable list also keeps the start of playback from seeding anything,
    // which would add a "stateChanged" entry to the journal.
    StoryVariablesCatalog::resetInstance();
    StoryVariablesCatalog::instance().loadFromMap(Json{{"variables", Json::array()}});
    controller = std::make_unique<StoryController>(scheduler, StoryVariablesCatalog::instance());
    auto& c = *controller;
    c.onCharacterChanged = [this](const std::string& name, const std::string& expression, const std::string& position,
                                  bool visible) {
      journal.push_back(fmt::format("character:{}:{}:{}:{}", name, expression, position, visible));
    };
    c.onBackgroundChanged = [this](const std::string& background) { journal.push_back("background:" + background); };
    c.onHighlight = [this](const std::string& target, const std::optional<std::string>& filter, bool on) {
      journal.push_back(fmt::format("highlight:{}:{}:{}", target, filter.value_or("-"), on));
    };
    c.onIllustration = [this](const std::string& path, const std::optional<std::string>& caption,
                              const std::string& position, double scale, const std::string& transition, bool show) {
      journal.push_back(fmt::format("illustration:{}:{}:{}:{}:{}:{}", path, caption.value_or("-"), position, scale,
                                    transition, show));
    };
    c.onAction = [this](const std::string& action, const std::optional<Json>& params) {
      journal.push_back(fmt::format("action:{}:{}", action, params ? params->dump() : "-"));
      // Hands out the future of whichever completer the member holds at the time of the call. A
      // test can swap in a new one between two beats and so release each beat separately.
      return hostAction.future();
    };
    c.onGamePause = [this](bool paused) { journal.push_back(fmt::format("pause:{}", paused)); };
    c.onSceneComplete = [this](const StoryScene& scene) { journal.push_back("sceneComplete:" + scene.id); };
    c.onEpisodeComplete = [this](const StoryEpisode& episode, bool victory) {
      journal.push_back(fmt::format("episodeComplete:{}:{}", episode.id, victory));
    };
    c.onStateChanged = [this] { journal.push_back("stateChanged"); };
    c.onQuestion = [this](const StoryBeat& beat) {
      journal.push_back("question:" + beat.questionVariable.value_or(""));
    };
    // Completed from the start, so an action beat passes without help. A test that wants the beat
    // to wait replaces the completer before it plays.
    hostAction.complete();
  }
  ~StoryControllerTest() override {
    // The tasks go first because they run inside the controller, and the catalog goes last because
    // the controller was built on it.
    tasks.cancelAll();
    controller.reset();
    StoryVariablesCatalog::resetInstance();
  }

  // The journal is cleared between loading and starting, so it holds only what playback itself
  // reports. Entries from a setStoryState() before this call are dropped as well.
  void play(StoryEpisode episode) {
    controller->loadEpisode(std::move(episode));
    journal.clear();
    tasks.spawn(controller->startPlayback(), "story test playback");
    scheduler.runMicrotasks();
  }
  // Runs what the last call set going; completed waits resume on a later step.
  void settle() { scheduler.runMicrotasks(); }
  // Spawned instead of awaited, because the result may have to wait for a battle sequence that is
  // still on screen and the test must be able to go on and finish it.
  void battleEnded(bool victory) {
    tasks.spawn(controller->onBattleComplete(victory), "story test battle result");
    settle();
  }
  std::size_t count(const std::string& entry) const { return std::ranges::count(journal, entry); }
  // Gives the text only while the controller waits for input, so an empty result can mean that
  // nothing waits or that the waiting beat has no text. The text is the script's own, with
  // placeholders such as {name} left in.
  std::string shownText() const {
    const StoryBeat* beat = controller->currentBeat();
    return beat && controller->isWaitingForInput() ? beat->text.value_or("") : "";
  }

  // Declared before the controller that runs on it, so it is destroyed after it.
  VirtualScheduler scheduler;
  std::unique_ptr<StoryController> controller;
  std::vector<std::string> journal;
  Completer<void> hostAction;
  TaskScope tasks;
};

TEST_F(StoryControllerTest, ADialogueEpisodeEndsWithOneVictoryThenAStateChange) {
  play(episodeOf({dialogueScene("intro", {dialogue("Hello"), dialogue("Again")})}));
  EXPECT_EQ(shownText(), "Hello");
  controller->advanceDialogue();
  settle();
  EXPECT_EQ(shownText(), "Again");
  controller->advanceDialogue();
  settle();

  EXPECT_EQ(count("episodeComplete:ep01:true"), 1u);
  // Stops the test before the index below; with a single entry the unsigned size() - 2 would wrap
  // round to a huge value.
  ASSERT_GE(journal.size(), 2u);
  EXPECT_EQ(journal[journal.size() - 2], "episodeComplete:ep01:true");
  EXPECT_EQ(journal.back(), "stateChanged");
  EXPECT_FALSE(controller->isPlaying());
  EXPECT_FALSE(controller->isWaitingForInput());
  EXPECT_EQ(controller->storyState().getEpisodeProgress("ep01").status, EpisodeStatus::completed);
}

TEST_F(StoryControllerTest, ABeatWhoseConditionFailsAppliesNothing) {
  StoryBeat skipped = dialogue("Hidden");
  // No beat sets this flag, so the condition is false and the flag, the variable and the pause set
  // below must all be left out along with the text.
  skipped.condition = "flag:never";
  skipped.setFlag = "seen_hidden";
  skipped.setVar = "gold += 5";
  skipped.pauseGame = true;
  play(episodeOf({dialogueScene("intro", {skipped, dialogue("Shown")})}));

  EXPECT_EQ(shownText(), "Shown");
  EXPECT_FALSE(controller->storyState().hasFlag("seen_hidden"));
  // Looks for the key itself, since a skipped "gold += 5" must not even create the variable.
  EXPECT_FALSE(controller->storyState().variables().contains("gold"));
  EXPECT_EQ(count("pause:true"), 0u);
  EXPECT_EQ(count("stateChanged"), 0u);
}

TEST_F(StoryControllerTest, AFlagAndAVariableAreReportedBeforeTheBeatShows) {
  StoryBeat beat = dialogue("Rich");
  beat.setFlag = "met_merchant";
  beat.setVar = "gold += 5";
  play(episodeOf({dialogueScene("intro", {beat})}));

  // One report for the flag and one for the variable, even though both come from the same beat.
  EXPECT_EQ(journal, (std::vector<std::string>{"stateChanged", "stateChanged"}));
  EXPECT_EQ(shownText(), "Rich");
  EXPECT_TRUE(controller->storyState().hasFlag("met_merchant"));
  // A variable that does not exist yet counts from zero, so "gold += 5" gives 5.
  EXPECT_EQ(controller->storyState().getVar("gold"), StoryNumber(5));
}

TEST_F(StoryControllerTest, ABattleScenePlaysItsBeatsThenWaitsForTheResultAndPlaysTheDefeatList) {
  PostBattleBeats post{.victory = {dialogue("Won")}, .defeat = {dialogue("Lost")}};
  play(episodeOf(
      {battleScene("duel", {dialogue("Ready?")}, {}, post), dialogueScene("after", {dialogue("Next day")}, "inn")}));
  EXPECT_EQ(shownText(), "Ready?");
  controller->advanceDialogue();
  settle();
  // The scene is reported complete when its opening beats are done, which is the host's cue to run
  // the battle. Playback then rests until onBattleComplete() brings the result.
  EXPECT_EQ(count("sceneComplete:duel"), 1u);
  EXPECT_FALSE(controller->isPlaying());

  battleEnded(false);
  EXPECT_EQ(shownText(), "Lost");
  EXPECT_TRUE(controller->battleCompleted());
  controller->advanceDialogue();
  settle();
  EXPECT_EQ(shownText(), "Next day");
  EXPECT_EQ(count("background:inn"), 1u);
  // Still one: playing the defeat list does not report the scene a second time.
  EXPECT_EQ(count("sceneComplete:duel"), 1u);
  // The battle result belongs to its scene and is cleared once the next scene has begun.
  EXPECT_FALSE(controller->battleCompleted());
}

// With no result list there is nothing to wait for, so a single battleEnded() carries playback to
// the next scene. A defeat does not end the episode while scenes remain.
TEST_F(StoryControllerTest, ALostBattleWithoutBeatsMovesOnToTheNextScene) {
  play(episodeOf({battleScene("duel", {}), dialogueScene("after", {dialogue("Next day")})}));
  EXPECT_EQ(count("sceneComplete:duel"), 1u);
  battleEnded(false);
  EXPECT_EQ(shownText(), "Next day");
  EXPECT_TRUE(controller->isPlaying());
}

struct FinaleCase {
  const char* name;
  bool victory;
  bool withList;
  // Lets GoogleTest print the case name in a failure message instead of the raw bytes of the
  // struct.
  friend void PrintTo(const FinaleCase& c, std::ostream* out) { *out << c.name; }
};

class StoryControllerFinale : public StoryControllerTest, public ::testing::WithParamInterface<FinaleCase> {};

TEST_P(StoryControllerFinale, AnEpisodeEndingOnABattleReportsThatBattlesResult) {
  std::optional<PostBattleBeats> post;
  if (GetParam().withList) post = PostBattleBeats{.victory = {dialogue("Won")}, .defeat = {dialogue("Lost")}};
  // The first scene has no beats and the battle has no opening beats, so play() runs straight to
  // the wait for the result.
  play(episodeOf({dialogueScene("intro", {}), battleScene("finale", {}, {}, post)}));
  battleEnded(GetParam().victory);
  if (GetParam().withList) {
    EXPECT_EQ(shownText(), GetParam().victory ? "Won" : "Lost");
    controller->advanceDialogue();
    settle();
  }
  EXPECT_EQ(count(fmt::format("episodeComplete:ep01:{}", GetParam().victory)), 1u);
  // Checks the opposite outcome too. For LostWithList the entry ending in "false" must appear once
  // and the one ending in "true" not at all, so a defeat cannot also be reported as a victory.
  EXPECT_EQ(count(fmt::format("episodeComplete:ep01:{}", !GetParam().victory)), 0u);
  EXPECT_EQ(controller->storyState().getEpisodeProgress("ep01").victoryAchieved, GetParam().victory);
}

INSTANTIATE_TEST_SUITE_P(Table, StoryControllerFinale,
                         ::testing::Values(FinaleCase{"LostWithoutList", false, false},
                                           FinaleCase{"LostWithList", false, true},
                                           FinaleCase{"WonWithoutList", true, false},
                                           FinaleCase{"WonWithList", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The call must leave the running dialogue alone: its line stays on screen, no result is recorded
// and the episode does not end.
TEST_F(StoryControllerTest, ABattleResultOutsideABattleSceneDoesNothing) {
  play(episodeOf({dialogueScene("intro", {dialogue("Hello")})}));
  battleEnded(true);
  EXPECT_EQ(shownText(), "Hello");
  EXPECT_FALSE(controller->battleCompleted());
  EXPECT_EQ(count("episodeComplete:ep01:true"), 0u);
}

TEST_F(StoryControllerTest, AScenesOwnBackgroundIsAnnouncedAndOneWithoutKeepsThePrevious) {
  controller->loadEpisode(episodeOf(
      {dialogueScene("a", {}, "forest"), dialogueScene("b", {}), dialogueScene("c", {dialogue("End")}, "castle")}));
  journal.clear();
  tasks.spawn(controller->startPlayback());
  settle();
  // Scenes a and b have no beats, so one settle() passes through all three scenes. Scene b adds no
  // entry between forest and castle.
  EXPECT_EQ(journal, (std::vector<std::string>{"background:forest", "background:castle"}));
  EXPECT_EQ(controller->playbackState()->currentBackground, "castle");
}

TEST_F(StoryControllerTest, ASceneWithoutBackgroundKeepsTheOneInForce) {
  play(episodeOf({dialogueScene("a", {}, "forest"), dialogueScene("b", {dialogue("Still here")})}));
  EXPECT_EQ(shownText(), "Still here");
  EXPECT_EQ(controller->playbackState()->currentBackground, "forest");
  EXPECT_EQ(count("background:forest"), 1u);
}

// The first line would end by itself at 2000 ms but is advanced by hand at 500. The clock then
// runs on to 5500, past the old deadline, and the second line, which has no timer, must still be
// there.
TEST_F(StoryControllerTest, AnAutoAdvanceTimerEndsOnlyTheWaitOfItsOwnBeat) {
  StoryBeat timed = dialogue("Quick");
  timed.autoAdvanceMs = 2000;
  play(episodeOf({dialogueScene("intro", {timed, dialogue("Second")})}));
  scheduler.advanceBy(500);
  controller->advanceDialogue();
  settle();
  EXPECT_EQ(shownText(), "Second");
  scheduler.advanceBy(5000);
  EXPECT_EQ(shownText(), "Second");
}

TEST_F(StoryControllerTest, AnAutoAdvanceTimerEndsTheDialogueAtItsTime) {
  StoryBeat timed = dialogue("Quick");
  timed.autoAdvanceMs = 2000;
  play(episodeOf({dialogueScene("intro", {timed, dialogue("Second")})}));
  scheduler.advanceBy(1999);
  EXPECT_EQ(shownText(), "Quick");
  // The step from 1999 to 2000 ms is the deadline. No settle() is needed, since advancing the
  // clock also runs what the timer releases.
  scheduler.advanceBy(1);
  EXPECT_EQ(shownText(), "Second");
}

TEST_F(StoryControllerTest, SpeakersAndCharactersComeAndGo) {
  StoryBeat enter = beatOf(BeatType::characterEnter);
  enter.character = "Ayla";
  enter.position = "left";
  StoryBeat smile = dialogue("Hi", "Ayla");
  smile.expression = "happy";
  StoryBeat exitGhost = beatOf(BeatType::characterExit);
  // Ghost never entered. Its exit is still reported, with the default expression and position, but
  // it leaves no entry among the visible characters.
  exitGhost.character = "Ghost";
  play(episodeOf({dialogueScene("intro", {enter, smile, dialogue("Who?", "Bren"), exitGhost, dialogue("Quiet")})}));
  controller->advanceDialogue();
  settle();
  controller->advanceDialogue();
  settle();

  // Ayla's smile changes only her expression and keeps the "left" from her entrance. Bren speaks
  // without having entered, so he appears as neutral in the center. The last line has no speaker
  // and adds nothing.
  EXPECT_EQ(journal,
            (std::vector<std::string>{"character:Ayla:neutral:left:true", "character:Ayla:happy:left:true",
                                      "character:Bren:neutral:center:true", "character:Ghost:neutral:center:false"}));
  const auto& characters = controller->playbackState()->visibleCharacters;
  ASSERT_EQ(characters.size(), 2u);
  EXPECT_EQ(characters.at("Ayla"), (CharacterState{"Ayla", "happy", "left", true}));
}

TEST_F(StoryControllerTest, AChoiceAppliesTheChosenOptionAndIgnoresAnIndexOutsideTheList) {
  StoryBeat choice = choiceOf({StoryChoice{.text = "Fight", .setFlag = "brave"},
                               StoryChoice{.text = "Flee", .setFlag = "coward", .setVar = "shame += 1"}});
  play(episodeOf({dialogueScene("intro", {choice, dialogue("After")})}));
  EXPECT_TRUE(controller->isWaitingForInput());

  // Two options make 0 and 1 the valid indexes, so 2 is one past the end and -1 lies before the
  // start. Neither may end the wait or change the state.
  controller->selectChoice(2);
  controller->selectChoice(-1);
  settle();
  EXPECT_TRUE(controller->isWaitingForInput());
  EXPECT_EQ(controller->currentBeat()->type, BeatType::choice);
  EXPECT_EQ(count("stateChanged"), 0u);

  controller->selectChoice(1);
  settle();
  EXPECT_TRUE(controller->storyState().hasFlag("coward"));
  EXPECT_FALSE(controller->storyState().hasFlag("brave"));
  EXPECT_EQ(controller->storyState().getVar("shame"), StoryNumber(1));
  EXPECT_EQ(shownText(), "After");
}

TEST_F(StoryControllerTest, AQuestionStoresTheAnswerInItsVariable) {
  StoryBeat question = beatOf(BeatType::question);
  question.questionVariable = "player_name";
  play(episodeOf({dialogueScene("intro", {question, dialogue("Hello {name}")})}));
  EXPECT_EQ(journal, (std::vector<std::string>{"question:player_name"}));
  // An open question does not count as waiting for input. The host answers it through
  // submitQuestion(), not advanceDialogue().
  EXPECT_FALSE(controller->isWaitingForInput());
  controller->submitQuestion("Mira");
  settle();
  EXPECT_EQ(controller->storyState().variables().value("player_name", ""), "Mira");
  EXPECT_EQ(shownText(), "Hello {name}");
}

TEST_F(StoryControllerTest, ActionAndEffectBeatsWaitForTheHost) {
  hostAction = Completer<void>();
  StoryBeat action = storyControllerActionBeat("spawnUnit");
  action.actionParams = Json{{"cardId", "knight"}};
  StoryBeat effect = beatOf(BeatType::effect);
  effect.effectType = "shake";
  effect.effectParams = Json{{"intensity", 2}};
  play(episodeOf({dialogueScene("intro", {action, effect, dialogue("Done")})}));
  // Only the first beat has reached the host. The effect must not start while the action's future
  // is open.
  EXPECT_EQ(journal, (std::vector<std::string>{R"(action:spawnUnit:{"cardId":"knight"})"}));

  // The copy shares its completion with the original, so completing it releases the action beat
  // even after the member is replaced. The replacement has to come first, because the effect beat
  // asks for its future during the settle() below and would otherwise get a completed one and pass
  // at once.
  Completer<void> first = hostAction;
  hostAction = Completer<void>();
  first.complete();
  settle();
  // An effect reaches the host through the same callback under the name "effect", with its type
  // merged into the parameters.
  EXPECT_EQ(journal.back(), R"(action:effect:{"type":"shake","intensity":2})");
  EXPECT_EQ(shownText(), "");
  hostAction.complete();
  settle();
  EXPECT_EQ(shownText(), "Done");
}

TEST_F(StoryControllerTest, TimedBeatsHoldTheirBeatForTheirTime) {
  StoryBeat emote = beatOf(BeatType::emoteBubble);
  emote.emoteType = "angry";
  StoryBeat focus = beatOf(BeatType::cameraFocus);
  focus.focusTarget = "castle";
  focus.focusDurationMs = 300;
  StoryBeat comment = beatOf(BeatType::battleCommentary);  // no text: passes at once
  play(episodeOf({dialogueScene("intro", {emote, comment, focus, dialogue("End")})}));
  // The bubble sets no duration and holds for 1500 ms. At 1500 the empty commentary passes and the
  // camera focus begins, which ends 300 ms later at 1800.
  scheduler.advanceBy(1499);
  EXPECT_EQ(controller->currentBeat()->type, BeatType::emoteBubble);
  scheduler.advanceBy(1);
  EXPECT_EQ(controller->currentBeat()->type, BeatType::cameraFocus);
  scheduler.advanceBy(300);
  EXPECT_EQ(shownText(), "End");
}

struct IllustrationCase {
  const char* name;
  const char* path;
  const char* shown;  // empty when refused
  friend void PrintTo(const IllustrationCase& c, std::ostream* out) { *out << c.name; }
};

class StoryControllerIllustration : public StoryControllerTest,
                                    public ::testing::WithParamInterface<IllustrationCase> {};

// Both outcomes share the first half of the test: whether or not the picture is shown, its beat
// waits for input and one advance leads to the next line.
TEST_P(StoryControllerIllustration, APathFromTheScriptIsShownNormalisedOrRefusedWhileTheBeatStillWaits) {
  // Opened before playback starts, because the refusal is logged while the beat is being played.
  log::ScopedCapture capture;
  StoryBeat picture = beatOf(BeatType::illustration);
  picture.illustrationPath = GetParam().path;
  picture.illustrationCaption = "Gold: {gold}";
  // Supplies the value for {gold} in the caption, which the host should receive as "Gold: 3".
  controller->setStoryState(controller->storyState().withVariable("gold", 3));
  play(episodeOf({dialogueScene("intro", {picture, dialogue("After")})}));
  EXPECT_TRUE(controller->isWaitingForInput());
  EXPECT_EQ(controller->currentBeat()->type, BeatType::illustration);
  controller->advanceDialogue();
  settle();
  EXPECT_EQ(shownText(), "After");

  const std::string shown = GetParam().shown;
  if (shown.empty()) {
    // A refused path reaches the host neither to show nor to hide, so the journal stays empty.
    EXPECT_TRUE(journal.empty());
    EXPECT_TRUE(capture.contains("[StoryController] Refused"));
  } else {
    // The picture is shown with its caption and, once the beat is advanced, hidden again with the
    // same normalised path but no caption.
    EXPECT_EQ(journal, (std::vector<std::string>{fmt::format("illustration:{}:Gold: 3:center:1:fade:true", shown),
                                                 fmt::format("illustration:{}:-:center:1:fade:false", shown)}));
  }
}

// In the second case the backslash becomes a slash and the "." segment disappears, which gives the
// same path as the plain case. A path that starts at the root or contains ".." is refused instead
// of being rewritten.
INSTANTIATE_TEST_SUITE_P(
    Table, StoryControllerIllustration,
    ::testing::Values(IllustrationCase{"Plain", "assets/story/cg/dawn.png", "assets/story/cg/dawn.png"},
                      IllustrationCase{"Normalised", "assets\\story/./cg/dawn.png", "assets/story/cg/dawn.png"},
                      IllustrationCase{"Absolute", "/etc/passwd", ""},
                      IllustrationCase{"ParentSegment", "assets/../../secret.png", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The player does what a later beat waits for while the first line is still up. The action is kept
// and playback runs forward to that wait without stopping, settling each choice and question on
// the way with a default.
TEST_F(StoryControllerTest, AnActionAheadOfItsWaitSkipsTheDialogueBetween) {
  // The condition of this option is false, yet fast-forwarding takes the first entry of the list,
  // so "picked_a" is the flag to expect.
  StoryBeat choice = choiceOf({StoryChoice{.text = "A", .setFlag = "picked_a", .condition = "flag:never"},
                               StoryChoice{.text = "B", .setFlag = "picked_b"}});
  StoryBeat question = beatOf(BeatType::question);
  question.questionVariable = "answer";
  question.questionKind = "text";
  play(episodeOf({dialogueScene("setup", {dialogue("Place your castle"), highlight("castle_zone"), dialogue("Skipped"),
                                          choice, question, waitFor("placeCastle"), dialogue("Well done")})}));
  EXPECT_EQ(shownText(), "Place your castle");

  controller->onActionPerformed("placeCastle");
  // Checked before settle(): the current line is released within the call itself, not on a later
  // step.
  EXPECT_FALSE(controller->isWaitingForInput());
  settle();
  EXPECT_EQ(shownText(), "Well done");
  EXPECT_FALSE(controller->isFastForwarding());
  // Reaching the wait uses up the kept action and ends the fast-forward, so "Well done" is shown
  // normally.
  EXPECT_TRUE(controller->preCompletedActions().empty());
  EXPECT_TRUE(controller->storyState().hasFlag("picked_a"));
  // A skipped text question gets "Player" as its answer, so the variable exists for later beats.
  EXPECT_EQ(controller->storyState().variables().value("answer", ""), "Player");
  EXPECT_EQ(count("highlight:castle_zone:-:false"), 1u);
  EXPECT_TRUE(controller->playbackState()->activeHighlights.empty());
}

TEST_F(StoryControllerTest, AFastForwardedChoiceQuestionWithoutOptionsStoresTheEmptyText) {
  StoryBeat question = beatOf(BeatType::question);
  question.questionVariable = "oath";
  question.questionKind = "choice";
  play(episodeOf({dialogueScene("setup", {dialogue("Wait"), question, waitFor("placeChampion"), dialogue("End")})}));
  controller->onActionPerformed("placeChampion");
  settle();
  EXPECT_EQ(shownText(), "End");
  // The fallback "unset" tells a stored empty answer from a variable that was never written.
  EXPECT_EQ(controller->storyState().variables().value("oath", "unset"), "");
  // A question passed in fast-forward is answered without asking the host.
  EXPECT_EQ(count("question:oath"), 0u);
}

TEST_F(StoryControllerTest, TheAwaitedActionEndsItsWaitOnceAndARepeatIsKeptForTheNextWait) {
  play(episodeOf(
      {dialogueScene("setup", {waitFor("endTurn"), dialogue("Between"), waitFor("endTurn"), dialogue("End")})}));
  EXPECT_TRUE(controller->playbackState()->isWaitingForAction);
  // Both calls come before settle(), so playback has not reached the second wait yet. The first
  // call ends the current wait; the second is kept, skips "Between" and is then used up by the
  // second wait.
  controller->onActionPerformed("endTurn");
  controller->onActionPerformed("endTurn");
  settle();
  EXPECT_FALSE(controller->playbackState()->isWaitingForAction);
  // The awaited action's name stays behind after the wait is over, so isWaitingForAction is the
  // field that tells whether a wait is open.
  EXPECT_EQ(controller->playbackState()->waitingForActionType, "endTurn");
  EXPECT_EQ(shownText(), "End");
}

TEST_F(StoryControllerTest, AStopReleasesAChoiceWithoutApplyingItAndCancelsEveryTimer) {
  StoryBeat timed = dialogue("Tick");
  timed.autoAdvanceMs = 4000;
  play(episodeOf(
      {dialogueScene("intro", {timed, choiceOf({StoryChoice{.text = "A", .setFlag = "a"}}), dialogue("Never")})}));
  controller->advanceDialogue();
  settle();
  ASSERT_EQ(controller->currentBeat()->type, BeatType::choice);

  controller->stopPlayback();
  settle();
  // Runs out any timer still pending, including a leftover 4000 ms one from the first line, to
  // show that nothing moves playback after the stop.
  scheduler.runUntilIdle();
  EXPECT_FALSE(controller->storyState().hasFlag("a"));
  EXPECT_FALSE(controller->isPlaying());
  EXPECT_FALSE(controller->isWaitingForInput());
  // A stop leaves the position where it was; only the waiting and playing states end.
  EXPECT_EQ(controller->currentBeat()->type, BeatType::choice);
  EXPECT_EQ(journal.back(), "pause:false");
  // The playback task has really finished and is not left hanging on a choice nobody will make.
  EXPECT_EQ(tasks.activeCount(), 0u);
}

TEST_F(StoryControllerTest, DisposeReleasesATimedWaitAndItsTimer) {
  StoryBeat focus = beatOf(BeatType::cameraFocus);
  focus.focusTarget = "castle";
  play(episodeOf({dialogueScene("intro", {focus, dialogue("Never")})}));
  // The focus beat sets no duration but still runs on a timer, the only one pending here.
  EXPECT_EQ(scheduler.pendingOneShotTimers(), 1u);
  controller->dispose();
  // Checked before settle(), because dispose() has to cancel the timer within the call. The
  // waiting task itself finishes on the next step.
  EXPECT_EQ(scheduler.pendingOneShotTimers(), 0u);
  settle();
  EXPECT_EQ(tasks.activeCount(), 0u);
  EXPECT_EQ(shownText(), "");
}

TEST_F(StoryControllerTest, SeedingAddsOnlyTheVariablesTheStateLacks) {
  // Replaces the fixture's empty list in the same catalog instance the controller was built with,
  // before playback starts and seeds from it.
  StoryVariablesCatalog::instance().loadFromMap(
      Json::parse(R"({"variables": [{"id": "gold", "defaultValue": 0}, {"id": "honor", "defaultValue": 10}]})"));
  controller->setStoryState(controller->storyState().withVariable("gold", 7));
  play(episodeOf({dialogueScene("intro", {dialogue("Hello")})}));
  EXPECT_EQ(controller->storyState().getVar("gold"), StoryNumber(7));
  EXPECT_EQ(controller->storyState().getVar("honor"), StoryNumber(10));
  // Gold keeps its 7 rather than taking the default 0, honor is added with 10, and the whole
  // seeding makes a single report.
  EXPECT_EQ(journal, (std::vector<std::string>{"stateChanged"}));
}

TEST_F(StoryControllerTest, BattleRewardsAreTrimmedAndBlankEntriesSkipped) {
  controller->applyBattleRewards({}, {});
  EXPECT_TRUE(journal.empty());
  // After trimming, one flag and two changes remain, so gold becomes 4 + 1 = 5. The whole batch is
  // reported once, while the call with two empty lists above reports nothing.
  controller->applyBattleRewards({"  won_duel ", "", "   "}, {" gold += 4", "gold += 1", " "});
  EXPECT_EQ(journal, (std::vector<std::string>{"stateChanged"}));
  EXPECT_TRUE(controller->storyState().hasFlag("won_duel"));
  EXPECT_EQ(controller->storyState().flags().size(), 1u);
  EXPECT_EQ(controller->storyState().getVar("gold"), StoryNumber(5));
}

TEST_F(StoryControllerTest, LoadingRefusesAnEpisodeWithoutScenesAndKeepsThePlayback) {
  controller->loadEpisode(episodeOf({dialogueScene("intro", {dialogue("Hello")})}));
  journal.clear();
  log::ScopedCapture capture;
  controller->loadEpisode(StoryEpisode{.id = "empty", .title = "Empty"});
  EXPECT_TRUE(capture.contains("[StoryController] Episode has no scenes: empty"));
  // The refused load must leave the earlier episode in place, not a half-replaced state.
  EXPECT_EQ(controller->playbackState()->episode->id, "ep01");
  EXPECT_TRUE(journal.empty());
}

// ----- Battle beats -----

class StoryBattleBeats : public StoryControllerTest {
 protected:
  // A battle scene reached and handed to the host, its match screen ready.
  void enterBattle(std::vector<BattleBeat> battleBeats, std::optional<PostBattleBeats> post = {}) {
    // Without opening beats the battle is handed over within play(). The second scene keeps the
    // episode from ending when the battle result arrives.
    play(episodeOf({battleScene("duel", {}, std::move(battleBeats), std::move(post)),
                    dialogueScene("after", {dialogue("Next day")})}));
    // A fatal failure here returns from this helper only, not from the test that called it.
    ASSERT_EQ(count("sceneComplete:duel"), 1u);
    // Events that arrive before this call are held back, so tests that send one and expect a beat
    // at once need it first.
    controller->markBattleUiReady();
    journal.clear();
  }
};

TEST_F(StoryBattleBeats, TheHigherPriorityPlaysFirstAndTheOtherWaitsItsTurn) {
  BattleBeat low = battleBeatOn("low", TriggerType::unitDeath, {dialogue("Low")});
  low.priority = 1;
  BattleBeat high = battleBeatOn("high", TriggerType::unitDeath, {dialogue("High")});
  high.priority = 5;
  enterBattle({low, high});
  // The first death also fires first blood; spend it so only unit-death beats match below.
  controller->onGameEvent(kDeath);
  settle();
  EXPECT_EQ(shownText(), "High");
  ASSERT_EQ(controller->pendingBattleBeats().size(), 1u);
  EXPECT_EQ(controller->pendingBattleBeats().front().id, "low");
  // A beat counts as triggered as soon as its event matches it, even while it still waits in the
  // queue.
  EXPECT_TRUE(controller->storyState().triggeredBattleBeats().contains("low"));

  controller->advanceDialogue();
  settle();
  EXPECT_EQ(shownText(), "Low");
  EXPECT_TRUE(controller->pendingBattleBeats().empty());
  controller->advanceDialogue();
  settle();
  EXPECT_FALSE(controller->isPlaying());
  // The completer lives as long as the whole run of queued beats and is dropped only when the
  // queue is empty.
  EXPECT_FALSE(controller->sequenceCompleter().has_value());
}

TEST_F(StoryBattleBeats, ASequenceThatPausesTheGameLocksInputForExactlyItsLockTime) {
  BattleBeat pausing = battleBeatOn("intro", TriggerType::turnStart, {dialogue("Listen")});
  pausing.pausesGameFlow = true;
  enterBattle({pausing});
  controller->onGameEvent(StoryGameEvent::turnStart(Player::player1, 1));
  // Both entries are there without settle(), so the game is already paused when onGameEvent()
  // returns.
  EXPECT_EQ(journal, (std::vector<std::string>{"stateChanged", "pause:true"}));
  EXPECT_TRUE(controller->isGameFlowPaused());
  EXPECT_TRUE(controller->isStoryInputLocked());
  // The lock lasts 1500 ms: still on at 1499, off at 1500. The pause is separate and holds until
  // the line is advanced and the sequence ends.
  scheduler.advanceBy(1499);
  EXPECT_TRUE(controller->isStoryInputLocked());
  scheduler.advanceBy(1);
  EXPECT_FALSE(controller->isStoryInputLocked());
  EXPECT_TRUE(controller->isGameFlowPaused());

  controller->advanceDialogue();
  settle();
  EXPECT_FALSE(controller->isGameFlowPaused());
  EXPECT_EQ(journal.back(), "pause:false");
  EXPECT_EQ(count("pause:true"), 1u);
  EXPECT_EQ(count("pause:false"), 1u);
}

TEST_F(StoryBattleBeats, ADelayedSequenceStartsItsBeatsAfterItsDelay) {
  BattleBeat delayed = battleBeatOn("late", TriggerType::turnStart, {dialogue("Later")});
  delayed.delayMs = 800;
  enterBattle({delayed});
  controller->onGameEvent(StoryGameEvent::turnStart(Player::player1, 1));
  settle();
  // The controller already counts as playing during the delay, although no line shows until 800 ms
  // have passed.
  EXPECT_TRUE(controller->isPlaying());
  scheduler.advanceBy(799);
  EXPECT_EQ(shownText(), "");
  scheduler.advanceBy(1);
  EXPECT_EQ(shownText(), "Later");
}

TEST_F(StoryBattleBeats, EventsBeforeTheScreenIsReadyReplayInArrivalOrderOnce) {
  play(episodeOf({battleScene("duel", {},
                              {battleBeatOn("turn", TriggerType::turnStart, {highlight("turn")}),
                               battleBeatOn("spell", TriggerType::spellCast, {highlight("spell")})})}));
  // The scene lists the turn beat first, but the spell event arrives first. Seeing the spell
  // highlight before the turn one therefore proves that arrival order decides.
  controller->onGameEvent(StoryGameEvent::spellCast("bolt", Player::player1));
  controller->onGameEvent(StoryGameEvent::turnStart(Player::player1, 1));
  EXPECT_EQ(controller->bufferedEvents().size(), 2u);
  journal.clear();

  controller->markBattleUiReady();
  settle();
  EXPECT_EQ(count("highlight:spell:-:true"), 1u);
  EXPECT_EQ(count("highlight:turn:-:true"), 1u);
  // The counts above make sure both entries exist; a missing one would be found at end() and could
  // make this comparison pass for the wrong reason.
  EXPECT_LT(std::ranges::find(journal, "highlight:spell:-:true"), std::ranges::find(journal, "highlight:turn:-:true"));
  EXPECT_TRUE(controller->bufferedEvents().empty());
  const auto before = journal.size();
  // The buffer is empty by now, so a repeated ready signal must not replay anything.
  controller->markBattleUiReady();
  settle();
  EXPECT_EQ(journal.size(), before);
}

TEST_F(StoryBattleBeats, TheFirstDeathFiresFirstBloodBeforeTheDeathBeats) {
  BattleBeat death = battleBeatOn("death", TriggerType::unitDeath, {highlight("death")});
  death.oneShot = false;
  BattleBeat blood = battleBeatOn("blood", TriggerType::firstBlood, {highlight("blood")});
  blood.oneShot = false;
  blood.trigger.killerUnitId = "archer";  // not consulted for first blood
  enterBattle({death, blood});
  controller->onGameEvent(kDeath);
  settle();
  // One death plays two sequences in turn, first blood and then the death beat. Each reports the
  // state change, its highlight and the scene's completion, so this entry repeats for battle
  // sequences.
  EXPECT_EQ(journal, (std::vector<std::string>{"stateChanged", "highlight:blood:-:true", "sceneComplete:duel",
                                               "stateChanged", "highlight:death:-:true", "sceneComplete:duel"}));
  EXPECT_TRUE(controller->firstBloodSent());

  journal.clear();
  // First blood is spent even though its beat is not one-shot; the death beat is free to fire
  // again.
  controller->onGameEvent(kDeath);
  settle();
  EXPECT_EQ(count("highlight:blood:-:true"), 0u);
  EXPECT_EQ(count("highlight:death:-:true"), 1u);
}

TEST_F(StoryBattleBeats, FirstBloodCarriesTheDeadUnitAndItsKiller) {
  // Matches only if first blood passes on the details of the death: in kDeath the fallen knight
  // belongs to player2, the opponent's side.
  StoryTrigger byArcher{.type = TriggerType::firstBlood, .player = "opponent", .unitId = "knight"};
  BattleBeat blood = battleBeatOn("blood", TriggerType::firstBlood, {highlight("blood")});
  blood.trigger = byArcher;
  enterBattle({blood});
  controller->onGameEvent(kDeath);
  settle();
  EXPECT_EQ(count("highlight:blood:-:true"), 1u);
}

TEST_F(StoryBattleBeats, ASpentOneShotBeatNeverFiresAgainAfterSavingAndLoading) {
  enterBattle({battleBeatOn("intro", TriggerType::turnStart, {highlight("intro")})});
  controller->onGameEvent(StoryGameEvent::turnStart(Player::player1, 1));
  settle();
  EXPECT_EQ(count("highlight:intro:-:true"), 1u);

  // Goes through JSON to show that the record of fired beats is part of what is saved. The journal
  // is not cleared, so the count must stay at 1 after the turn 2 event.
  const StoryState saved = StoryState::fromJson(controller->storyState().toJson());
  controller->setStoryState(saved);
  controller->onGameEvent(StoryGameEvent::turnStart(Player::player1, 2));
  settle();
  EXPECT_EQ(count("highlight:intro:-:true"), 1u);
}

TEST_F(StoryBattleBeats, AForcedBeatCutsTheLineOnScreenAndPlaysNext) {
  BattleBeat talk = battleBeatOn("talk", TriggerType::turnStart, {dialogue("Long speech"), dialogue("Tail")});
  BattleBeat forced = battleBeatOn("forced", TriggerType::unitSummoned, {dialogue("Look out!")});
  forced.forceAdvance = true;
  forced.pausesGameFlow = true;
  enterBattle({talk, forced});
  controller->onGameEvent(StoryGameEvent::turnStart(Player::player1, 1));
  settle();
  ASSERT_EQ(shownText(), "Long speech");
  // A copy, because the controller drops its own completer at the end of the sequence. The copy
  // shares the completion and can still be asked afterwards.
  const Completer<void> sequence = *controller->sequenceCompleter();

  controller->onGameEvent(StoryGameEvent::unitSummoned("wolf", Player::player2));
  settle();
  EXPECT_EQ(shownText(), "Look out!");
  EXPECT_EQ(count("pause:true"), 1u);
  controller->advanceDialogue();
  settle();
  EXPECT_EQ(shownText(), "Tail");
  // The forced beat is played inside the running sequence. After it the interrupted beat goes on
  // with its next line, and anyone waiting for the sequence still waits.
  EXPECT_FALSE(sequence.isCompleted());
  // The pause came from the forced beat, but it stays on through "Tail" until the whole sequence
  // ends.
  EXPECT_TRUE(controller->isGameFlowPaused());
  controller->advanceDialogue();
  settle();
  EXPECT_TRUE(sequence.isCompleted());
  EXPECT_FALSE(controller->isGameFlowPaused());
  EXPECT_EQ(count("pause:false"), 1u);
}

TEST_F(StoryBattleBeats, TheBattleResultWaitsForTheSequenceThatIsPlaying) {
  enterBattle({battleBeatOn("talk", TriggerType::turnStart, {dialogue("Hold on")})},
              PostBattleBeats{.victory = {dialogue("Victory!")}});
  controller->onGameEvent(StoryGameEvent::turnStart(Player::player1, 1));
  settle();
  battleEnded(true);
  EXPECT_EQ(shownText(), "Hold on");
  // The result is not recorded until the running line is finished, so the victory list cannot cut
  // into it.
  EXPECT_FALSE(controller->battleCompleted());

  controller->advanceDialogue();
  settle();
  EXPECT_EQ(shownText(), "Victory!");
  controller->advanceDialogue();
  settle();
  EXPECT_EQ(shownText(), "Next day");
}

TEST_F(StoryBattleBeats, AStopForgetsTheBattleBeatStateButNotFirstBloodAndReloadingForgetsBoth) {
  BattleBeat talk = battleBeatOn("talk", TriggerType::unitDeath, {dialogue("Ouch")});
  talk.oneShot = false;
  enterBattle({talk});
  controller->onGameEvent(kDeath);
  // The second death finds "talk" still on screen, so the beat, which may repeat, is queued once.
  // This gives the stop something to forget.
  controller->onGameEvent(kDeath);
  settle();
  ASSERT_EQ(controller->pendingBattleBeats().size(), 1u);
  controller->stopPlayback();
  settle();
  EXPECT_FALSE(controller->isBattleUiReady());
  EXPECT_TRUE(controller->pendingBattleBeats().empty());
  EXPECT_FALSE(controller->sequenceCompleter().has_value());
  EXPECT_TRUE(controller->firstBloodSent());
  // The stop clears only what belongs to the running battle. The fired beats and first blood
  // survive it, and loading an episode resets them.
  EXPECT_TRUE(controller->storyState().triggeredBattleBeats().contains("talk"));

  controller->loadEpisode(episodeOf({battleScene("duel", {})}));
  EXPECT_FALSE(controller->firstBloodSent());
  EXPECT_TRUE(controller->storyState().triggeredBattleBeats().empty());
  EXPECT_EQ(controller->playbackState()->beatIndex, 0u);
}

TEST_F(StoryBattleBeats, EventsOutsideABattleSceneAreDropped) {
  play(episodeOf({dialogueScene("intro", {dialogue("Hello")})}));
  controller->markBattleUiReady();
  // Outside a battle scene the death is neither buffered nor counted, so a later battle can still
  // have its first blood.
  controller->onGameEvent(kDeath);
  EXPECT_TRUE(controller->bufferedEvents().empty());
  EXPECT_FALSE(controller->firstBloodSent());
}

TEST_F(StoryBattleBeats, ADuelHostPlaysBattleBeatsWithoutStartingPlayback) {
  // Loading alone places the controller in the first scene, which is enough for battle events and
  // the result to work. startPlayback() is left out on purpose, and the episode still completes
  // after the victory line.
  controller->loadEpisode(
      StoryEpisode{.id = "duel",
                   .title = "Duel",
                   .scenes = {battleScene("duel_battle", {},
                                          {battleBeatOn("taunt", TriggerType::turnStart, {dialogue("Is that all?")})},
                                          PostBattleBeats{.victory = {dialogue("Well fought")}})}});
  controller->markBattleUiReady();
  controller->onGameEvent(StoryGameEvent::turnStart(Player::player2, 1));
  settle();
  EXPECT_EQ(shownText(), "Is that all?");
  controller->advanceDialogue();
  settle();
  battleEnded(true);
  EXPECT_EQ(shownText(), "Well fought");
  controller->advanceDialogue();
  settle();
  EXPECT_EQ(count("episodeComplete:duel:true"), 1u);
}

}  // namespace
}  // namespace zv
