/*
 * Checks the shipped story files for mistakes that would only show up while playing: unknown
 * variables, characters, cards or pictures, triggers that can't fire, and figures standing on top
 * of each other. The suite loads all episodes and the variable catalogue once, through the real
 * loader services, and keeps the episodes and the log lines in static members that the tests only
 * read. Most tests then walk episodes, scenes and beats and name the episode or the offending
 * value in each failure, so that a content author can find it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "core/assets/asset_bundle.h"
#include "core/async/virtual_scheduler.h"
#include "core/async/wait.h"
#include "core/json/json.h"
#include "core/log/log_capture.h"
#include "game/story/story_state.h"
#include "game/story/story_variables.h"
#include "services/story_loader_service.h"
#include "support/test_paths.h"

namespace zv {
namespace {

// The speakers and stage characters the dialogue views know by name and colour.
const std::set<std::string> kKnownCharacters = {"eris", "empress", "fool", "magician", "narrator", "player"};
// Variables that question beats fill with text; the numeric catalogue does not define them.
const std::set<std::string> kTextVariables = {"player_name", "player_gender", "test_answer"};

// Every beat of an episode, wherever it is played from.
void forEachBeat(const StoryEpisode& episode, const std::function<void(const StoryBeat&)>& visit) {
  // Beats sit in five lists: the scene itself, before the battle, inside each battle beat, and
  // after a victory or a defeat. A new list of beats in a scene has to be added here too, or the
  // checks built on this walk would pass over it in silence.
  for (const auto& scene : episode.scenes) {
    for (const auto& beat : scene.beats) visit(beat);
    for (const auto& beat : scene.preBattleBeats) visit(beat);
    for (const auto& battleBeat : scene.battleBeats)
      for (const auto& beat : battleBeat.beats) visit(beat);
    if (scene.postBattleBeats) {
      for (const auto& beat : scene.postBattleBeats->victory) visit(beat);
      for (const auto& beat : scene.postBattleBeats->defeat) visit(beat);
    }
  }
}

// Gives the first battle scene, or nullptr if there is none. The pointer refers into the episode
// and is valid only as long as that is.
const StoryScene* battleScene(const StoryEpisode& episode) {
  for (const auto& scene : episode.scenes)
    if (scene.type == SceneType::battle) return &scene;
  return nullptr;
}

// The shipped story assets, read as the game reads them, with every line they log.
class ShippedStory : public ::testing::Test {
 protected:
  // The order matters. The asset bundle is set first and the two services are reset, so that they
  // load from it and not from an earlier test's state. The capture starts before the loading, and
  // because it ends with this function its lines are copied to the heap for the tests.
  static void SetUpTestSuite() {
    AssetBundle::setInstance(std::make_shared<FileAssetBundle>(test::sourceRoot()));
    StoryLoaderService::resetInstance();
    StoryVariablesCatalog::resetInstance();
    log::ScopedCapture capture;
    VirtualScheduler scheduler;
    episodes = runToCompletion(scheduler, StoryLoaderService::instance().getAllEpisodes());
    runToCompletion(scheduler, StoryVariablesCatalog::instance().ensureLoaded());
    lines = new std::vector<log::CapturedLine>(capture.lines());
  }
  static void TearDownTestSuite() {
    // Clears the shared data and the process-wide services, so that suites running later in the
    // same process start without them.
    delete lines;
    lines = nullptr;
    episodes.reset();
    StoryLoaderService::resetInstance();
    StoryVariablesCatalog::resetInstance();
    AssetBundle::setInstance(nullptr);
  }

  // The reference stays valid for the whole suite because the episodes are held in a static
  // member. An unknown id throws, which fails the calling test.
  static const StoryEpisode& episode(const std::string& id) {
    for (const auto& e : *episodes)
      if (e->id == id) return *e;
    throw std::runtime_error("no shipped episode " + id);
  }

  static inline StoryEpisodeListRef episodes;
  static inline std::vector<log::CapturedLine>* lines = nullptr;
};

TEST_F(ShippedStory, EveryEpisodeAndTheVariableCatalogueLoadWithoutAWarning) {
  // Only Info passes, so a line of any other level fails as well, not just warnings and errors.
  for (const auto& line : *lines) EXPECT_EQ(line.level, log::Level::Info) << line.text;
  std::vector<std::string> ids;
  for (const auto& e : *episodes) ids.push_back(e->id);
  // The vectors are compared in order, so adding an episode or changing the order in which the
  // loader returns them means updating this list.
  EXPECT_EQ(ids, (std::vector<std::string>{"ep_00_test", "ep_01_awakening", "ep_demo_tutorial"}));
  EXPECT_TRUE(StoryVariablesCatalog::instance().isLoaded());
  EXPECT_FALSE(StoryVariablesCatalog::instance().definitions().empty());
}

TEST_F(ShippedStory, TheFreshPlayersEpisodesAreTheShippedOnes) {
  const StoryState fresh = StoryState::initial();
  for (const auto& [id, progress] : fresh.episodeProgress()) {
    VirtualScheduler scheduler;
    const auto loaded = runToCompletion(scheduler, StoryLoaderService::instance().loadEpisode(id));
    // The message and the next line need a loaded episode, so a missing one ends the test here.
    ASSERT_NE(loaded, nullptr) << id;
    EXPECT_EQ(loaded->id, id) << "an episode's own id names its file";
  }
}

TEST_F(ShippedStory, OnlyTheDemoTutorialIsDemoContent) {
  // Compares two truths, so it fails both when another episode is marked as demo content and when
  // the tutorial is not.
  for (const auto& e : *episodes) EXPECT_EQ(e->isDemoContent, e->id == "ep_demo_tutorial") << e->id;
}

TEST_F(ShippedStory, TheTestEpisodeUsesEveryBeatType) {
  std::set<BeatType> used;
  forEachBeat(episode("ep_00_test"), [&used](const StoryBeat& beat) { used.insert(beat.type); });
  // Walks the table of beat types instead of a written list, so a type added there fails this test
  // until the test episode uses it.
  for (const auto& [type, name] : kBeatTypeTable.entries) EXPECT_TRUE(used.contains(type)) << name;
}

TEST_F(ShippedStory, TheFirstEpisodeTalksThenFightsTheFoolWithSetUpAndFirstBloodBeats) {
  const StoryEpisode& awakening = episode("ep_01_awakening");
  ASSERT_GE(awakening.scenes.size(), 2u);
  EXPECT_EQ(awakening.scenes.front().type, SceneType::dialogue);
  EXPECT_FALSE(awakening.scenes.front().beats.empty());
  const StoryScene* battle = battleScene(awakening);
  // The asserts come before each dereference: a missing battle or configuration ends the test
  // instead of reading through an empty value.
  ASSERT_NE(battle, nullptr);
  ASSERT_TRUE(battle->battleConfig.has_value());
  EXPECT_EQ(battle->battleConfig->opponent, "arcana_00_the_fool");
  EXPECT_EQ(battle->battleConfig->battleId, "story_ep01_first_duel");
  EXPECT_FALSE(battle->battleConfig->skipSetup) << "the set-up beats need the placement to happen";

  std::set<TriggerType> triggers;
  for (const auto& battleBeat : battle->battleBeats) triggers.insert(battleBeat.trigger.type);
  EXPECT_TRUE(triggers.contains(TriggerType::setupChampion));
  EXPECT_TRUE(triggers.contains(TriggerType::setupCastle));
  EXPECT_TRUE(triggers.contains(TriggerType::firstBlood));
  ASSERT_TRUE(battle->postBattleBeats.has_value());
  EXPECT_FALSE(battle->postBattleBeats->victory.empty());
  EXPECT_FALSE(battle->postBattleBeats->defeat.empty());
}

TEST_F(ShippedStory, BattleBeatsWaitForEventsTheMatchRaises) {
  // Only these kinds of event reach a story battle; a trigger of any other kind would never fire.
  const std::set<TriggerType> raised = {
      TriggerType::turnStart,      TriggerType::phaseChange,     TriggerType::unitSummoned,
      TriggerType::unitDeath,      TriggerType::unitKill,        TriggerType::firstBlood,
      TriggerType::spellCast,      TriggerType::attackDeclared,  TriggerType::setupChampion,
      TriggerType::setupCastle,    TriggerType::sunPhaseStart,   TriggerType::moonPhaseStart,
      TriggerType::unitHpBelow,    TriggerType::championHpBelow, TriggerType::unitCount,
      TriggerType::playerFlowBelow};
  for (const auto& e : *episodes) {
    for (const auto& scene : e->scenes) {
      // Holds in both directions: a battle needs a configuration, and no other kind of scene may
      // carry one.
      EXPECT_EQ(scene.type == SceneType::battle, scene.battleConfig.has_value()) << e->id << " " << scene.id;
      // The set starts afresh in each scene, so a battle beat id may come back in another scene
      // but not within the same one.
      std::set<std::string> ids;
      for (const auto& battleBeat : scene.battleBeats) {
        EXPECT_TRUE(raised.contains(battleBeat.trigger.type)) << e->id << " " << battleBeat.id;
        EXPECT_TRUE(ids.insert(battleBeat.id).second) << "repeated battle beat id " << battleBeat.id;
        // A trigger that names no side counts as "any"; a misspelt side is caught by the check
        // below.
        const std::string side = battleBeat.trigger.player.value_or("any");
        EXPECT_TRUE(side == "player" || side == "opponent" || side == "any") << battleBeat.id;
      }
    }
  }
}

TEST_F(ShippedStory, EveryAssignmentAndConditionIsWellFormedAndNamesAKnownVariable) {
  const auto& catalogue = StoryVariablesCatalog::instance();
  const std::regex condition{std::string(kStoryVarConditionPattern)};
  // Answers every variable lookup with the fallback, so assignments can be parsed without a
  // player's saved values. Only the form and the name matter here, not the resulting number.
  const StoryNumberReader zero = [](std::string_view, StoryNumber fallback) { return fallback; };
  const auto checkAssignment = [&](const std::string& where, const std::optional<std::string>& setVar) {
    if (!setVar) return;
    const auto parsed = parseSetVar(*setVar, zero);
    // Inside a lambda this assert returns from the lambda alone: it protects the access to parsed
    // below, and the remaining beats are still checked.
    ASSERT_TRUE(parsed.has_value()) << where << ": " << *setVar;
    EXPECT_TRUE(catalogue.definitions().contains(parsed->name)) << where << ": " << *setVar;
  };
  for (const auto& e : *episodes) {
    // Flags are gathered over the whole episode and compared only after every beat was visited, so
    // one may be tested earlier in the files than it is set. A flag set only in another episode
    // counts as unset.
    std::set<std::string> flagsSet;
    std::vector<std::string> flagsTested;
    const auto checkCondition = [&](const std::optional<std::string>& text) {
      if (!text) return;
      std::string rest;
      if (text->starts_with("flag:") || text->starts_with("!flag:")) {
        // Cuts after the first colon, which handles the plain and the negated form alike: in
        // "!flag:met" the colon is at index 5, so the name starts at 6 and is "met".
        flagsTested.push_back(text->substr(text->find(':') + 1));
        return;
      }
      ASSERT_TRUE(text->starts_with("var:") || text->starts_with("!var:")) << e->id << ": " << *text;
      rest = text->substr(text->find(':') + 1);
      std::smatch match;
      // The whole rest must match, not just a part of it. The match refers to the characters of
      // rest, which therefore has to stay alive and unchanged while the name is read.
      ASSERT_TRUE(std::regex_match(rest, match, condition)) << e->id << ": " << *text;
      const std::string name = match[1].str();
      // Conditions may also test the text variables, whereas an assignment above must name a
      // variable of the numeric catalogue.
      EXPECT_TRUE(catalogue.definitions().contains(name) || kTextVariables.contains(name)) << e->id << ": " << *text;
    };
    forEachBeat(*e, [&](const StoryBeat& beat) {
      checkAssignment(e->id, beat.setVar);
      checkCondition(beat.condition);
      if (beat.setFlag) flagsSet.insert(*beat.setFlag);
      for (const auto& choice : beat.choices.value_or(std::vector<StoryChoice>{})) {
        checkAssignment(e->id, choice.setVar);
        checkCondition(choice.condition);
        if (choice.setFlag) flagsSet.insert(*choice.setFlag);
      }
    });
    // Runs after the walk, when the set of flags is complete.
    for (const auto& flag : flagsTested) EXPECT_TRUE(flagsSet.contains(flag)) << e->id << " tests unset flag " << flag;
  }
}

TEST_F(ShippedStory, SpeakersAreKnownCharactersAndPicturesExist) {
  const auto& assets = AssetBundle::instance();
  for (const auto& e : *episodes) {
    forEachBeat(*e, [&](const StoryBeat& beat) {
      // A missing speaker or character falls back to the narrator, who is in the known set, so
      // beats without one pass.
      const std::string speaker = beat.speaker.value_or("narrator");
      const std::string character = beat.character.value_or("narrator");
      EXPECT_TRUE(kKnownCharacters.contains(speaker)) << e->id << ": " << speaker;
      EXPECT_TRUE(kKnownCharacters.contains(character)) << e->id << ": " << character;
      const std::string picture = "assets/story/illustrations/" + beat.illustrationPath.value_or("");
      // The path is built even when the beat has no picture; the first half of the condition then
      // lets it pass without looking at the disk.
      EXPECT_TRUE(!beat.illustrationPath || assets.exists(picture)) << picture;
      // A beat missing the field its kind needs would pass without effect.
      EXPECT_TRUE(beat.type != BeatType::question || beat.questionVariable) << e->id;
      EXPECT_TRUE(beat.type != BeatType::choice || (beat.choices && !beat.choices->empty())) << e->id;
      EXPECT_TRUE(beat.type != BeatType::waitForAction || beat.waitAction) << e->id;
      EXPECT_TRUE(beat.type != BeatType::illustration || beat.illustrationPath) << e->id;
      EXPECT_TRUE(beat.type != BeatType::action || beat.action) << e->id;
    });
  }
}

TEST_F(ShippedStory, ForcedStartingHandsNameShippedCards) {
  std::set<std::string> cardIds;
  const auto& assets = AssetBundle::instance();
  for (const auto& path : assets.listAssets("assets/cards/")) {
    if (!path.ends_with(".json")) continue;
    const auto text = assets.loadText(path);
    ASSERT_TRUE(text.has_value()) << path;
    const Json card = parseJson(*text);
    // JSON files without a text id are passed over rather than reported, since this test only
    // needs the ids that hands can refer to.
    if (card.is_object() && card.contains("id") && card["id"].is_string())
      cardIds.insert(card["id"].get<std::string>());
  }
  // With no ids at all, every forced hand would fail one card at a time; stopping here gives one
  // clear failure instead.
  ASSERT_FALSE(cardIds.empty());
  for (const auto& e : *episodes) {
    for (const auto& scene : e->scenes) {
      if (!scene.battleConfig) continue;
      // A battle that doesn't force a hand yields an empty list and is not checked further.
      for (const auto& id : scene.battleConfig->forceStartingHand.value_or(std::vector<std::string>{}))
        EXPECT_TRUE(cardIds.contains(id)) << e->id << ": " << id;
    }
  }
}

}  // namespace
}  // namespace zv

namespace zv {
namespace {

// Plays the beats on a stage of who stands where, as the story controller does: an entrance takes
// its place, an exit leaves, a speaker not on stage steps in at the centre. Adds a failure for a
// beat after which two characters share a place, where their figures and names would be drawn
// over each other.
void storyContentPlayStage(std::map<std::string, std::string>& stage, const std::vector<StoryBeat>& beats,
                           const std::string& where) {
  for (const StoryBeat& beat : beats) {
    if (beat.type == BeatType::characterEnter && beat.character) {
      // Assigning by name also moves a character who is already on stage, so entering a second
      // time leaves one entry with the new place.
      stage[*beat.character] = beat.position.value_or("center");
    } else if (beat.type == BeatType::characterExit && beat.character) {
      stage.erase(*beat.character);
    } else if (beat.type == BeatType::dialogue && beat.speaker && !stage.contains(*beat.speaker)) {
      stage[*beat.speaker] = "center";
    }
    // Turns the stage round, from place to name, so that a second character at the same place
    // fails to insert. With eris at "center" and fool speaking from off stage, fool is put at
    // "center" too; eris is inserted first, fool is refused, and the failure names both.
    std::map<std::string, std::string> byPlace;
    for (const auto& [name, place] : stage) {
      const auto [taken, fresh] = byPlace.emplace(place, name);
      EXPECT_TRUE(fresh) << where << ": " << taken->second << " and " << name << " both stand at " << place;
      // Stops at the first clash, because the same pair would otherwise be reported again after
      // each following beat.
      if (!fresh) return;
    }
  }
}

TEST_F(ShippedStory, NoTwoCharactersEverShareAPlaceOnStage) {
  for (const auto& e : *episodes) {
    // The stage lives as long as the episode: whoever has not left by the end of a scene is still
    // standing there in the next.
    std::map<std::string, std::string> stage;
    for (const auto& scene : e->scenes) {
      const std::string where = e->id + "/" + scene.id;
      storyContentPlayStage(stage, scene.beats, where);
      storyContentPlayStage(stage, scene.preBattleBeats, where + " before the battle");
      // The battle's beats come in any order: each from the stage the battle starts on.
      for (const auto& battleBeat : scene.battleBeats) {
        // Works on a copy, so one battle beat's entrances neither affect the next nor stay for the
        // scenes after the battle.
        std::map<std::string, std::string> during = stage;
        storyContentPlayStage(during, battleBeat.beats, where + "/" + battleBeat.id);
      }
      if (scene.postBattleBeats) {
        // The defeat is played on a copy and before the victory, which changes the stage itself.
        // Swapping the two would start the defeat from the victory's outcome; as it stands, the
        // next scene carries on from the victory.
        std::map<std::string, std::string> afterDefeat = stage;
        storyContentPlayStage(afterDefeat, scene.postBattleBeats->defeat, where + " after a defeat");
        storyContentPlayStage(stage, scene.postBattleBeats->victory, where + " after a victory");
      }
    }
  }
}

}  // namespace
}  // namespace zv
