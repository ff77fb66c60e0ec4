/*
 * Checks how story records, from a whole episode down to a trigger or a question option, are read
 * from JSON and written back. A test parses a short JSON text, then looks at the fields, at the
 * keys that toJson gives, at the log, or at the path that a type error reports. Three tables run
 * the type words of beats, triggers and scenes, which treat a word they do not know in different
 * ways, and a fourth runs texts whose read must fail. The tests share nothing but one constant
 * episode text, so they can run in any order.
 */
#include "game/story/story_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json/json.h"
#include "core/log/log_capture.h"
#include "support/record_json.h"

namespace zv {
namespace {

using test::keysOf;
using test::readRecord;
using test::roundTrip;
using test::typeErrorPath;

// A battle episode with every record and most fields away from their defaults, so a round trip
// that drops or swaps a field shows.
constexpr const char* kFullEpisode = R"({
  "id": "ep_probe", "title": "Probe", "description": "All of it", "order": 4, "unlockCondition": "flag:ready",
  "isDemoContent": true,
  "scenes": [
    {"id": "talk", "type": "dialogue", "background": "library", "beats": [
      {"id": "b1", "type": "dialogue", "speaker": "fool", "expression": "curious", "text": "Hello {name}",
       "textEffect": "typewriter", "autoAdvanceMs": 1200, "dismissOnAction": "placeChampion",
       "condition": "var:gold >= 2", "setFlag": "met_fool", "setVar": "gold += 1", "pauseGame": true,
       "nextBeat": "b2"},
      {"id": "b2", "type": "choice", "text": "Which?", "choices": [
        {"text": "Left", "nextBeat": "b3", "setFlag": "went_left", "setVar": "courage += 1", "condition": "flag:x"},
        {"text": "Right"}]},
      {"type": "question", "text": "Your name?", "questionKind": "choice", "questionVariable": "answer",
       "questionOptions": [{"label": "One", "value": "1"}, {"label": "Two", "value": "2"}], "questionHint": "pick"},
      {"type": "action", "action": "spawn_unit", "actionParams": {"cardId": "unit_black_021", "position": [3, 4]}},
      {"type": "tutorialHighlight", "target": "hand", "filter": "playable"},
      {"type": "waitForAction", "waitAction": "playCard"},
      {"type": "sceneTransition", "background": "courtyard"},
      {"type": "characterEnter", "character": "empress", "expression": "serene", "position": "left"},
      {"type": "characterExit", "character": "empress", "position": "left"},
      {"type": "effect", "effectType": "flash", "effectParams": {"color": "gold", "durationMs": 300}},
      {"type": "illustration", "illustrationPath": "cards/fool.svg", "illustrationCaption": "The {their} card",
       "illustrationPosition": "top", "illustrationScale": 1.25, "illustrationTransition": "slide"},
      {"type": "cameraFocus", "focusTarget": "champion", "focusParams": {"edge": 2}, "focusZoom": 1.5,
       "focusDurationMs": 900},
      {"type": "battleCommentary", "text": "Ouch", "displayDurationMs": 2500, "commentaryStyle": "excited"},
      {"type": "emoteBubble", "emoteUnitId": "unit_black_022", "emoteType": "angry", "emotePlayer": "opponent"}
    ]},
    {"id": "fight", "type": "battle", "background": "battle_arena",
     "battleConfig": {"opponent": "arcana_00_the_fool", "opponentDeck": "fool_deck", "playerDeck": "starter",
                      "disableFeatures": ["mulligan"], "forceStartingHand": ["unit_black_021"], "skipSetup": true,
                      "playerFlow": 5, "opponentFlow": 3, "briefing": true, "singleTileUnits": true,
                      "battleId": "story_probe"},
     "preBattleBeats": [{"type": "narrator", "text": "Begin."}],
     "battleBeats": [
       {"id": "hurt", "trigger": {"type": "unitHpBelow", "turn": 2, "player": "player", "phase": "battlePhase",
                                  "unitId": "any", "cardId": "c1", "threshold": 5, "conditionId": "k",
                                  "killerUnitId": "any", "cycle": 3, "comparison": "gte", "itemId": "eq_1"},
        "beats": [{"type": "battleCommentary", "text": "Careful"}], "oneShot": false, "pausesGameFlow": false,
        "pausesAI": false, "pausesAnimations": true, "delayMs": 400, "priority": 7, "forceAdvance": true}],
     "postBattleBeats": {"victory": [{"type": "narrator", "text": "Won."}],
                         "defeat": [{"type": "narrator", "text": "Lost."}]}}
  ]
})";

// Equality can only compare what the first read kept: entries lost there would be missing on both
// sides. The two size checks cover that gap by counting the scenes and the beats of the first
// scene against the text above.
TEST(StoryScript, AFullEpisodeReadsBackEqualFromWhatItWrites) {
  const auto episode = readRecord<StoryEpisode>(kFullEpisode);
  // Stops the test on a wrong count, because the next line indexes into the scenes.
  ASSERT_EQ(episode.scenes.size(), 2u);
  EXPECT_EQ(episode.scenes[0].beats.size(), 14u);
  EXPECT_EQ(roundTrip(episode), episode);
  // Writing the read-back record again gives the same text: nothing drifts over repeated saves.
  EXPECT_EQ(roundTrip(episode).toJson().dump(), episode.toJson().dump());
}

// The text gives little beyond the keys these records cannot be read without, so nearly all fields
// take their defaults. The values are checked on the copy that was written and read again: a
// default must survive being written out as an explicit key, not just appear when the key is
// absent.
TEST(StoryScript, ARoundTripKeepsTheDefaults) {
  const auto episode = readRecord<StoryEpisode>(R"({"id": "e", "title": "T", "scenes": [
      {"id": "s", "type": "battle", "battleConfig": {"opponent": "fool"},
       "beats": [{"type": "illustration"}],
       "battleBeats": [{"id": "b", "trigger": {"type": "firstBlood"}}]}]})");
  const auto back = roundTrip(episode);
  EXPECT_EQ(back, episode);
  EXPECT_EQ(back.order, 1);
  EXPECT_EQ(back.description, "");
  EXPECT_EQ(back.scenes[0].beats[0].illustrationPosition, "center");
  EXPECT_EQ(back.scenes[0].beats[0].illustrationTransition, "fade");
  // Refers into back, which lives to the end of the test. This battle beat names an id and a
  // trigger and nothing else, so the flags below are all defaults, and pausesAnimations is the one
  // pause flag that starts out false.
  const BattleBeat& battleBeat = back.scenes[0].battleBeats[0];
  EXPECT_TRUE(battleBeat.oneShot);
  EXPECT_TRUE(battleBeat.pausesGameFlow);
  EXPECT_TRUE(battleBeat.pausesAI);
  EXPECT_FALSE(battleBeat.pausesAnimations);
  EXPECT_EQ(battleBeat.priority, 0);
  // An absent postBattleBeats has to come back as none. It must not turn into a record with two
  // empty lists on the way through the writer.
  EXPECT_FALSE(back.scenes[0].postBattleBeats.has_value());
}

// One row of the beat type table. The word is held as Json, so a row can also stand for a missing
// key. The name becomes part of the test's name, so it must be unique in its table and made of
// letters and digits.
struct BeatTypeCase {
  const char* name;
  Json type;  // null: no "type" key
  BeatType expected;
  const char* warning;  // empty: no line
  // GoogleTest finds this by argument-dependent lookup and prints the row's name in a failure
  // message instead of the raw bytes of the struct.
  friend void PrintTo(const BeatTypeCase& c, std::ostream* out) { *out << c.name; }
};

class StoryBeatTypeWord : public ::testing::TestWithParam<BeatTypeCase> {};

// An unknown beat word does not fail the read: the beat becomes dialogue and one warning line is
// logged. This differs from triggers and scenes, whose tests below expect a silent fallback, and
// from a word that is not text at all, which fails the episode in the failing-read table.
TEST_P(StoryBeatTypeWord, ReadsAsItsTypeOrWarnsAndFallsBackToDialogue) {
  Json beat = Json::object();
  // A null row leaves the key out instead of writing a null, so the row tests a beat without any
  // type key.
  if (!GetParam().type.is_null()) beat["type"] = GetParam().type;
  // Must be alive before fromJson runs on the next line, since the warning is logged during the
  // read.
  log::ScopedCapture capture;
  EXPECT_EQ(StoryBeat::fromJson(beat).type, GetParam().expected);
  // Held as std::string so that the comparison further down is by content and not by pointer.
  const std::string warning = GetParam().warning;
  if (warning.empty()) {
    // Looks for the beat reader's tag alone, while the other branch wants exactly one captured
    // line in total.
    EXPECT_EQ(capture.count("[StoryBeat]"), 0u);
  } else {
    // Stops the row when no line was logged, because the next two lines read the first one.
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(capture.lines()[0].text, warning);
    EXPECT_EQ(capture.lines()[0].level, log::Level::Warning);
  }
}

// Snake case is accepted as a second spelling: "wait_for_action" gives waitForAction, and
// "question", with no underscore, is the same in both. Capitals are not folded, so "WaitForAction"
// is unknown although it differs from a valid word in its first letter alone. A missing type is
// treated like an unknown one, and the message then shows the word as "null". The expected texts
// are whole lines, so a change of wording in the reader must be repeated here.
INSTANTIATE_TEST_SUITE_P(
    Table, StoryBeatTypeWord,
    ::testing::Values(BeatTypeCase{"CamelCase", "tutorialHighlight", BeatType::tutorialHighlight, ""},
                      BeatTypeCase{"SnakeCase", "wait_for_action", BeatType::waitForAction, ""},
                      BeatTypeCase{"SnakeCaseOfOneWord", "question", BeatType::question, ""},
                      BeatTypeCase{"AlreadyCamel", "emoteBubble", BeatType::emoteBubble, ""},
                      BeatTypeCase{"Capitalised", "WaitForAction", BeatType::dialogue,
                                   "[StoryBeat] WARNING: Unknown beat type \"WaitForAction\", defaulting to dialogue"},
                      BeatTypeCase{"Missing", nullptr, BeatType::dialogue,
                                   "[StoryBeat] WARNING: Unknown beat type \"null\", defaulting to dialogue"},
                      BeatTypeCase{"Unknown", "monologue", BeatType::dialogue,
                                   "[StoryBeat] WARNING: Unknown beat type \"monologue\", defaulting to dialogue"}),
    [](const auto& info) { return std::string(info.param.name); });

// Has no warning column, unlike the beat table, because a trigger word that is not known falls
// back without a log line.
struct TriggerTypeCase {
  const char* name;
  Json type;
  TriggerType expected;
  friend void PrintTo(const TriggerTypeCase& c, std::ostream* out) { *out << c.name; }
};

class StoryTriggerTypeWord : public ::testing::TestWithParam<TriggerTypeCase> {};

// Unknown and missing words both become custom. The capture must stay empty for all rows, the
// fallback ones included, so adding a warning to the trigger reader would fail this test.
TEST_P(StoryTriggerTypeWord, ReadsAsItsTypeOrCustom) {
  Json trigger = Json::object();
  if (!GetParam().type.is_null()) trigger["type"] = GetParam().type;
  log::ScopedCapture capture;
  EXPECT_EQ(StoryTrigger::fromJson(trigger).type, GetParam().expected);
  EXPECT_TRUE(capture.lines().empty());
}

// A doubled underscore gives the same result as a single one: "setup__castle" reads as
// setupCastle, the empty piece between the underscores adding nothing. The first piece keeps its
// letters as written, so the capital in "Battle_start" leads to custom.
INSTANTIATE_TEST_SUITE_P(Table, StoryTriggerTypeWord,
                         ::testing::Values(TriggerTypeCase{"CamelCase", "firstBlood", TriggerType::firstBlood},
                                           TriggerTypeCase{"SnakeCase", "unit_hp_below", TriggerType::unitHpBelow},
                                           TriggerTypeCase{"DoubleUnderscore", "setup__castle",
                                                           TriggerType::setupCastle},
                                           TriggerTypeCase{"CapitalFirstPiece", "Battle_start", TriggerType::custom},
                                           TriggerTypeCase{"Unknown", "unit_teleported", TriggerType::custom},
                                           TriggerTypeCase{"Missing", nullptr, TriggerType::custom}),
                         [](const auto& info) { return std::string(info.param.name); });

// The word is Json here as well, which lets one row hold a number instead of text.
struct SceneTypeCase {
  const char* name;
  Json type;
  SceneType expected;
  friend void PrintTo(const SceneTypeCase& c, std::ostream* out) { *out << c.name; }
};

class StorySceneTypeWord : public ::testing::TestWithParam<SceneTypeCase> {};

// The most lenient of the three type words: whatever is not exactly "battle" in these rows gives a
// dialogue scene, with no warning and no type error. A number is accepted too, whereas a number as
// a beat's type fails the whole read.
TEST_P(StorySceneTypeWord, MatchesExactlyAndNeverFails) {
  // A braced pair whose first item is text builds an object, here with the single key id. The id
  // has to be there because a scene without one fails to read, which would hide what the row is
  // about.
  Json scene{{"id", "s"}};
  if (!GetParam().type.is_null()) scene["type"] = GetParam().type;
  log::ScopedCapture capture;
  EXPECT_EQ(StoryScene::fromJson(scene).type, GetParam().expected);
  EXPECT_TRUE(capture.lines().empty());
}

// "Battle" with a capital is not matched and gives dialogue, so the comparison is case sensitive.
// The number 3 and the missing key end in the same place.
INSTANTIATE_TEST_SUITE_P(Table, StorySceneTypeWord,
                         ::testing::Values(SceneTypeCase{"Battle", "battle", SceneType::battle},
                                           SceneTypeCase{"Capitalised", "Battle", SceneType::dialogue},
                                           SceneTypeCase{"Number", 3, SceneType::dialogue},
                                           SceneTypeCase{"Missing", nullptr, SceneType::dialogue}),
                         [](const auto& info) { return std::string(info.param.name); });

// One text that must not read, together with the place the error has to name. Each text is broken
// in a single spot, so the path cannot come from some other fault.
struct FailingReadCase {
  const char* name;
  const char* episode;
  const char* path;  // where the type error points
  friend void PrintTo(const FailingReadCase& c, std::ostream* out) { *out << c.name; }
};

class StoryEpisodeFailingRead : public ::testing::TestWithParam<FailingReadCase> {};

// A fault deep inside a scene is not skipped or replaced by a default: the read of the episode
// throws. The path starts at the episode, so nested readers must pass on where they were called
// from. The lambda needs no capture because GetParam is static.
TEST_P(StoryEpisodeFailingRead, FailsTheWholeEpisodeAtTheField) {
  EXPECT_EQ(typeErrorPath([] { readRecord<StoryEpisode>(GetParam().episode); }), GetParam().path);
}

// Paths join keys with dots and give list places in brackets counted from zero: the 2 in ["a", 2]
// is reported as forceStartingHand[1]. A required key that is missing is reported under its own
// path, as if it stood there. Integer fields refuse any number written as a real, even a whole one
// such as 2.0 or 1500.0. With a key and its alias both present, a camelCase value of the wrong
// kind fails and the good alias does not rescue it. When the alias is the one at fault, the path
// shows the alias as spelled in the text.
INSTANTIATE_TEST_SUITE_P(
    Table, StoryEpisodeFailingRead,
    ::testing::Values(
        FailingReadCase{"NoTitle", R"({"id": "e"})", "title"},
        FailingReadCase{"IdNotText", R"({"id": 3, "title": "T"})", "id"},
        FailingReadCase{"OrderWrittenAsReal", R"({"id": "e", "title": "T", "order": 2.0})", "order"},
        FailingReadCase{"SceneWithoutId", R"({"id": "e", "title": "T", "scenes": [{"type": "battle"}]})",
                        "scenes[0].id"},
        FailingReadCase{"SceneNotAnObject", R"({"id": "e", "title": "T", "scenes": ["talk"]})", "scenes[0]"},
        FailingReadCase{"BeatTypeNotText", R"({"id": "e", "title": "T", "scenes": [{"id": "s",
            "beats": [{"type": 4}]}]})",
                        "scenes[0].beats[0].type"},
        FailingReadCase{"DurationWrittenAsReal", R"({"id": "e", "title": "T", "scenes": [{"id": "s",
            "beats": [{"type": "cameraFocus", "focusDurationMs": 1500.0}]}]})",
                        "scenes[0].beats[0].focusDurationMs"},
        FailingReadCase{"ScaleWrittenAsText", R"({"id": "e", "title": "T", "scenes": [{"id": "s",
            "beats": [{"illustrationScale": "2"}]}]})",
                        "scenes[0].beats[0].illustrationScale"},
        FailingReadCase{"ChoiceWithoutText", R"({"id": "e", "title": "T", "scenes": [{"id": "s",
            "beats": [{"type": "choice", "choices": [{"setFlag": "x"}]}]}]})",
                        "scenes[0].beats[0].choices[0].text"},
        FailingReadCase{"ParamsNotAMap", R"({"id": "e", "title": "T", "scenes": [{"id": "s",
            "beats": [{"type": "action", "action": "endTurn", "actionParams": [1]}]}]})",
                        "scenes[0].beats[0].actionParams"},
        FailingReadCase{"CamelKeyOfWrongKindBesideItsAlias", R"({"id": "e", "title": "T", "scenes": [{"id": "s",
            "beats": [{"autoAdvanceMs": "soon", "auto_advance_ms": 500}]}]})",
                        "scenes[0].beats[0].autoAdvanceMs"},
        FailingReadCase{"AliasOfWrongKind", R"({"id": "e", "title": "T", "scenes": [{"id": "s",
            "beats": [{"emote_type": 7}]}]})",
                        "scenes[0].beats[0].emote_type"},
        FailingReadCase{"BattleBeatWithoutTrigger", R"({"id": "e", "title": "T", "scenes": [{"id": "s",
            "battleBeats": [{"id": "b"}]}]})",
                        "scenes[0].battleBeats[0].trigger"},
        FailingReadCase{"TriggerTurnWrittenAsReal", R"({"id": "e", "title": "T", "scenes": [{"id": "s",
            "battleBeats": [{"id": "b", "trigger": {"type": "turnStart", "turn": 2.5}}]}]})",
                        "scenes[0].battleBeats[0].trigger.turn"},
        FailingReadCase{"BattleConfigWithoutOpponent", R"({"id": "e", "title": "T", "scenes": [{"id": "s",
            "battleConfig": {"skipSetup": true}}]})",
                        "scenes[0].battleConfig.opponent"},
        FailingReadCase{"StartingHandWithANumber", R"({"id": "e", "title": "T", "scenes": [{"id": "s",
            "battleConfig": {"opponent": "fool", "forceStartingHand": ["a", 2]}}]})",
                        "scenes[0].battleConfig.forceStartingHand[1]"},
        FailingReadCase{"DefeatNotAList", R"({"id": "e", "title": "T", "scenes": [{"id": "s",
            "postBattleBeats": {"defeat": {"type": "narrator"}}}]})",
                        "scenes[0].postBattleBeats.defeat"}),
    [](const auto& info) { return std::string(info.param.name); });

// Writers give null for a field that holds nothing, so readers must take null as if the key were
// not there. Without that rule a written record could not be read back. The text has nulls for a
// number, a type word, a text with a default, a list and a flag, and none of them may raise a type
// error.
TEST(StoryScript, NullCountsAsAnAbsentKey) {
  const auto episode = readRecord<StoryEpisode>(
      R"({"id": "e", "title": "T", "order": null, "scenes": [{"id": "s", "type": null, "beats": [
          {"type": "narrator", "illustrationPosition": null, "choices": null, "pauseGame": null}]}]})");
  // The default order is 1, not 0, so this shows that the null led to the default and was not
  // converted to a number.
  EXPECT_EQ(episode.order, 1);
  const StoryBeat& beat = episode.scenes[0].beats[0];
  EXPECT_EQ(beat.illustrationPosition, "center");
  EXPECT_FALSE(beat.choices.has_value());
  EXPECT_FALSE(beat.pauseGame);
}

// The rule for number kinds runs one way: a real field takes an integer, while an integer field
// refuses a real. Both values are stored as reals and written as reals, so 2 in the text comes out
// as 2.0.
TEST(StoryScript, AnIntegerScaleReadsAsAReal) {
  // The beat is an illustration and still reads focusZoom: the fields of a beat are read whatever
  // its type is.
  const auto beat = readRecord<StoryBeat>(R"({"type": "illustration", "illustrationScale": 2, "focusZoom": 3})");
  ASSERT_TRUE(beat.illustrationScale.has_value());
  EXPECT_EQ(*beat.illustrationScale, 2.0);
  EXPECT_TRUE(beat.toJson()["illustrationScale"].is_number_float());
  EXPECT_TRUE(beat.toJson()["focusZoom"].is_number_float());
}

// For choices, questionOptions and forceStartingHand, no list and an empty list are different
// values. The reader keeps them apart, and the writer gives null for none, which reads back as
// none.
TEST(StoryScript, AbsentListsThatMayBeNoneStayNone) {
  const auto beat = readRecord<StoryBeat>(R"({"type": "choice"})");
  EXPECT_FALSE(beat.choices.has_value());
  EXPECT_FALSE(beat.questionOptions.has_value());
  EXPECT_TRUE(beat.toJson()["choices"].is_null());
  // An explicit empty list must stay present and empty. Reading it as none would lose the
  // difference on the next save.
  const auto empty = readRecord<StoryBeat>(R"({"type": "choice", "choices": []})");
  ASSERT_TRUE(empty.choices.has_value());
  EXPECT_TRUE(empty.choices->empty());

  const auto config = readRecord<BattleConfig>(R"({"opponent": "fool"})");
  EXPECT_FALSE(config.forceStartingHand.has_value());
  // disableFeatures has no such third state: an absent key simply gives an empty list.
  EXPECT_TRUE(config.disableFeatures.empty());
}

// Covers which spelling counts when a text holds both, and that an alias alone fills the same
// field. Most aliases are the snake_case form of the key, but setFlag has "flag" and
// questionVariable has "questionVar", which no general conversion of case would find.
TEST(StoryScript, TheCamelCaseKeyWinsOverItsAliasAndTheAliasStandsInAlone) {
  const auto trigger = readRecord<StoryTrigger>(
      R"({"type": "unit_death", "unitId": "unit_a", "unit_id": "unit_b", "card_id": "card_c",
          "condition_id": "cond", "killer_unit_id": "killer", "item_id": "item"})");
  // Both spellings are in the text with different values, so the result shows which was taken. The
  // four fields after it are given by alias alone.
  EXPECT_EQ(trigger.unitId, "unit_a");
  EXPECT_EQ(trigger.cardId, "card_c");
  EXPECT_EQ(trigger.conditionId, "cond");
  EXPECT_EQ(trigger.killerUnitId, "killer");
  EXPECT_EQ(trigger.itemId, "item");

  const auto choice = readRecord<StoryChoice>(R"({"text": "Go", "flag": "brave"})");
  EXPECT_EQ(choice.setFlag, "brave");
  // The alias comes first in this text, while in the trigger above the camelCase key came first.
  // The camelCase key wins in both, so the position in the text does not decide.
  const auto both = readRecord<StoryChoice>(R"({"text": "Go", "flag": "brave", "setFlag": "bold"})");
  EXPECT_EQ(both.setFlag, "bold");
  // A null camelCase key counts as absent and lets the alias through. This is unlike a camelCase
  // key of the wrong kind, which stops the read.
  const auto nullCamel = readRecord<StoryChoice>(R"({"text": "Go", "flag": "brave", "setFlag": null})");
  EXPECT_EQ(nullCamel.setFlag, "brave");

  const auto beat = readRecord<StoryBeat>(
      R"({"type": "emote_bubble", "emote_unit_id": "u", "emote_type": "happy", "emote_player": "player",
          "questionVar": "answer", "auto_advance_ms": 800})");
  EXPECT_EQ(beat.emoteUnitId, "u");
  EXPECT_EQ(beat.emoteType, "happy");
  EXPECT_EQ(beat.emotePlayer, "player");
  EXPECT_EQ(beat.questionVariable, "answer");
  EXPECT_EQ(beat.autoAdvanceMs, 800);
}

// Aliases exist for reading alone. A record read from aliases is written with camelCase keys, so
// one read and write converts a text to the main spelling, and a writer that gave both would leave
// two keys to drift apart.
TEST(StoryScript, AliasesAreNeverWritten) {
  const auto beat = readRecord<StoryBeat>(R"({"type": "question", "questionVar": "answer", "auto_advance_ms": 5})");
  const Json written = beat.toJson();
  EXPECT_FALSE(written.contains("questionVar"));
  EXPECT_FALSE(written.contains("auto_advance_ms"));
  // written is const, and indexing a const Json by a key it lacks is undefined, so these reads
  // depend on the writer giving the key.
  EXPECT_EQ(written["questionVariable"], "answer");
  EXPECT_EQ(written["autoAdvanceMs"], 5);
  const Json choice = readRecord<StoryChoice>(R"({"text": "Go", "flag": "brave"})").toJson();
  EXPECT_FALSE(choice.contains("flag"));
  EXPECT_EQ(choice["setFlag"], "brave");
}

// Label and value stand in for each other, so an option may give just one of them. With neither,
// both are empty text and the read still succeeds: no key of an option is required.
TEST(StoryScript, AQuestionOptionFillsOneSideFromTheOther) {
  const auto labelOnly = readRecord<QuestionOption>(R"({"label": "Mira"})");
  EXPECT_EQ(labelOnly.label, "Mira");
  EXPECT_EQ(labelOnly.value, "Mira");
  const auto valueOnly = readRecord<QuestionOption>(R"({"value": "3"})");
  EXPECT_EQ(valueOnly.label, "3");
  EXPECT_EQ(valueOnly.value, "3");
  const auto empty = readRecord<QuestionOption>("{}");
  EXPECT_EQ(empty.label, "");
  EXPECT_EQ(empty.value, "");
  // Filling in covers an absent side, not a wrong one. A numeric label fails at "label" although a
  // usable value stands next to it.
  EXPECT_EQ(test::typeErrorPath([] { readRecord<QuestionOption>(R"({"label": 1, "value": "x"})"); }), "label");
}

// Parameter maps are kept as Json as they came, with no fixed set of keys. The keys are given as
// value, player, scale on purpose: a sorted map would return player, scale, value and fail.
TEST(StoryScript, RawParameterMapsKeepTheirKeyOrderAndNumberKinds) {
  const auto beat = readRecord<StoryBeat>(
      R"({"type": "action", "action": "setFlow", "actionParams": {"value": 2, "player": "p1", "scale": 2.0}})");
  ASSERT_TRUE(beat.actionParams.has_value());
  EXPECT_EQ(keysOf(*beat.actionParams), (std::vector<std::string>{"value", "player", "scale"}));
  // The numbers 2 and 2.0 are equal in value, so the kinds are checked directly. The map must not
  // turn one into the other.
  EXPECT_TRUE((*beat.actionParams)["value"].is_number_integer());
  EXPECT_TRUE((*beat.actionParams)["scale"].is_number_float());
}

// Pins the full key list and its order for the record types used here. Whole lists are compared,
// so an added, missing or moved key fails, and a new field has to be entered here at the place
// where the writer puts it.
TEST(StoryScript, WritersGiveEveryKeyInItsOrderWithNullForNothing) {
  // A beat with nothing but its type is enough, because the writer does not choose keys by type: a
  // narrator beat still lists the emote, focus and question keys.
  const auto beat = readRecord<StoryBeat>(R"({"type": "narrator"})");
  const Json written = beat.toJson();
  EXPECT_EQ(keysOf(written), (std::vector<std::string>{"id",
                                                       "type",
                                                       "speaker",
                                                       "expression",
                                                       "text",
                                                       "textEffect",
                                                       "choices",
                                                       "nextBeat",
                                                       "action",
                                                       "actionParams",
                                                       "target",
                                                       "filter",
                                                       "waitAction",
                                                       "dismissOnAction",
                                                       "background",
                                                       "character",
                                                       "position",
                                                       "effectType",
                                                       "effectParams",
                                                       "illustrationPath",
                                                       "illustrationCaption",
                                                       "illustrationPosition",
                                                       "illustrationScale",
                                                       "illustrationTransition",
                                                       "focusTarget",
                                                       "focusParams",
                                                       "focusZoom",
                                                       "focusDurationMs",
                                                       "displayDurationMs",
                                                       "commentaryStyle",
                                                       "emoteUnitId",
                                                       "emoteType",
                                                       "emotePlayer",
                                                       "questionKind",
                                                       "questionVariable",
                                                       "questionOptions",
                                                       "questionHint",
                                                       "autoAdvanceMs",
                                                       "pauseGame",
                                                       "condition",
                                                       "setFlag",
                                                       "setVar"}));
  EXPECT_EQ(written["type"], "narrator");
  // A field with no value is written as null, while a field with a default is written with that
  // default, as the next two lines show.
  EXPECT_TRUE(written["speaker"].is_null());
  EXPECT_EQ(written["illustrationPosition"], "center");
  EXPECT_EQ(written["pauseGame"], false);

  // The full episode is used from here on because its battle scene holds the optional records.
  // They are dereferenced below without a check, so removing them from that text would break this
  // test.
  const auto episode = readRecord<StoryEpisode>(kFullEpisode);
  EXPECT_EQ(keysOf(episode.toJson()), (std::vector<std::string>{"id", "title", "description", "order",
                                                                "unlockCondition", "isDemoContent", "scenes"}));
  const StoryScene& battle = episode.scenes[1];
  EXPECT_EQ(keysOf(battle.toJson()), (std::vector<std::string>{"id", "type", "background", "beats", "battleConfig",
                                                               "preBattleBeats", "battleBeats", "postBattleBeats"}));
  EXPECT_EQ(battle.toJson()["type"], "battle");
  EXPECT_EQ(keysOf(battle.postBattleBeats->toJson()), (std::vector<std::string>{"victory", "defeat"}));
  // battleId is in this list because the full episode sets one. It is the exception to the rule of
  // writing null for nothing, and the next test covers it.
  EXPECT_EQ(
      keysOf(battle.battleConfig->toJson()),
      (std::vector<std::string>{"opponent", "opponentDeck", "playerDeck", "disableFeatures", "forceStartingHand",
                                "skipSetup", "playerFlow", "opponentFlow", "briefing", "singleTileUnits", "battleId"}));
  EXPECT_EQ(keysOf(battle.battleBeats[0].toJson()),
            (std::vector<std::string>{"id", "trigger", "beats", "oneShot", "pausesGameFlow", "pausesAI",
                                      "pausesAnimations", "delayMs", "priority", "forceAdvance"}));
  EXPECT_EQ(keysOf(battle.battleBeats[0].trigger.toJson()),
            (std::vector<std::string>{"type", "turn", "player", "phase", "unitId", "cardId", "threshold", "conditionId",
                                      "killerUnitId", "cycle", "comparison", "itemId"}));
  // The type is written as its camelCase word, which is the form the reader takes without
  // conversion.
  EXPECT_EQ(battle.battleBeats[0].trigger.toJson()["type"], "unitHpBelow");
  // The second choice, "Right", gives only a text in the episode, yet all five keys are written.
  EXPECT_EQ(keysOf(episode.scenes[0].beats[1].choices->at(1).toJson()),
            (std::vector<std::string>{"text", "nextBeat", "setFlag", "setVar", "condition"}));
  EXPECT_EQ(keysOf(episode.scenes[0].beats[2].questionOptions->at(0).toJson()),
            (std::vector<std::string>{"label", "value"}));

  // Built in code and not read from JSON, so it shows that the type defaults to dialogue in the
  // struct itself and not just in the reader.
  const Json dialogueScene = StoryScene{.id = "talk"}.toJson();
  EXPECT_TRUE(dialogueScene["battleConfig"].is_null());
  EXPECT_TRUE(dialogueScene["postBattleBeats"].is_null());
  EXPECT_EQ(dialogueScene["type"], "dialogue");
}

// With no battle id the key is left out altogether, while other fields without a value, such as
// playerFlow, are still written as null. Code that reads the written object must therefore ask
// whether battleId is there before indexing it.
TEST(StoryScript, ABattleConfigWritesItsBattleIdOnlyWhenItHasOne) {
  const Json without = BattleConfig{.opponent = "fool"}.toJson();
  EXPECT_FALSE(without.contains("battleId"));
  EXPECT_TRUE(without["playerFlow"].is_null());
  EXPECT_TRUE(without["forceStartingHand"].is_null());
  const Json with = BattleConfig{.opponent = "fool", .battleId = "story_nocastle_duel"}.toJson();
  EXPECT_EQ(with["battleId"], "story_nocastle_duel");
  // The missing key has to read back as no id, so that the two configs are equal again.
  EXPECT_EQ(roundTrip(BattleConfig{.opponent = "fool"}), BattleConfig{.opponent = "fool"});
}

// Extra keys are placed at three levels, in the episode, the scene and the beat. None of the
// readers may reject them, so a text with additional data still loads.
TEST(StoryScript, UnknownKeysAreIgnored) {
  const auto episode = readRecord<StoryEpisode>(R"({"id": "e", "title": "T", "author": "me", "scenes": [
      {"id": "s", "music": "calm", "beats": [{"type": "narrator", "voice": "deep"}]}]})");
  EXPECT_EQ(episode.scenes[0].beats[0].type, BeatType::narrator);
}

}  // namespace
}  // namespace zv
