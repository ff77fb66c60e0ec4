/*
 * Pins down how JSON records turn into story beats and which key path a malformed record reports.
 * Three thin helpers parse a text and pass it to the reader under test, so most cases are a JSON
 * literal beside the beat, effect string or path it must give. Single lines and choices come
 * first, then lists of beats, then effects, which are first turned into a variable change and then
 * into the beats that apply it. The tests share no state and can run in any order.
 */
#include "world/world_beats.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/record_json.h"

namespace zv::world {
namespace {

using test::typeErrorPath;

StoryBeat beatOf(std::string_view text) { return worldBeatFromJson(parseJson(text)); }
std::vector<StoryBeat> effectBeats(std::string_view text) { return beatsFromEffect(parseJson(text)); }
std::optional<std::string> effectText(std::string_view text) { return effectTextOf(parseJson(text)); }

TEST(WorldBeat, ALineWithoutASpeakerOrByTheNarratorIsANarratorLine) {
  // Four spellings of one case: the speaker key missing, empty, "narrator" or null. Each must
  // leave speaker unset, not holding an empty string or the word itself.
  for (const char* text : {R"({"text": "Wind."})", R"({"speaker": "", "text": "Wind."})",
                           R"({"speaker": "narrator", "text": "Wind."})", R"({"speaker": null, "text": "Wind."})"}) {
    SCOPED_TRACE(text);
    const StoryBeat beat = beatOf(text);
    EXPECT_EQ(beat.type, BeatType::narrator);
    EXPECT_EQ(beat.speaker, std::nullopt);
    EXPECT_EQ(beat.text, "Wind.");
    EXPECT_EQ(beat.textEffect, "typewriter");
  }
}

TEST(WorldBeat, ALineBySomeoneKeepsEveryKey) {
  const StoryBeat beat = beatOf(R"({"id": "greet", "condition": "flag:met", "speaker": "cipher", "text": "Again?",
    "expression": "smirk", "nextBeat": "end", "setFlag": "greeted", "setVar": "link.cipher+=1"})");
  StoryBeat expected;
  expected.id = "greet";
  expected.type = BeatType::dialogue;
  expected.speaker = "cipher";
  expected.expression = "smirk";
  expected.text = "Again?";
  expected.textEffect = "typewriter";
  expected.nextBeat = "end";
  expected.condition = "flag:met";
  expected.setFlag = "greeted";
  expected.setVar = "link.cipher+=1";
  EXPECT_EQ(beat, expected);
  // No key of the record asks for a pause, so the flag must stay off.
  EXPECT_FALSE(beat.pauseGame);
}

TEST(WorldBeat, ALineWithoutTextShowsAnEmptyLine) { EXPECT_EQ(beatOf(R"({"speaker": "zephyr"})").text, ""); }

// The presence of "options" decides the type. The speaker, expression, nextBeat, setFlag and
// setVar in this record are dropped from the beat, while the same keys inside an option are kept
// there.
TEST(WorldBeat, AChoiceKeepsOnlyItsIdTextConditionAndOptions) {
  const StoryBeat beat = beatOf(R"({"id": "ask", "condition": "day>=2", "speaker": "zephyr", "text": "Well?",
    "expression": "grin", "nextBeat": "later", "setFlag": "asked", "setVar": "x=1",
    "options": [
      {"text": "Duel!", "nextBeat": "duel", "setFlag": "brave", "setVar": "courage+=1", "condition": "flag:ready"},
      {}
    ]})");
  StoryBeat expected;
  expected.id = "ask";
  expected.type = BeatType::choice;
  expected.text = "Well?";
  expected.condition = "day>=2";
  // The empty option {} is not skipped: it becomes a choice with empty text and nothing else set,
  // so options keep their count and positions.
  expected.choices = std::vector<StoryChoice>{
      {.text = "Duel!", .nextBeat = "duel", .setFlag = "brave", .setVar = "courage+=1", .condition = "flag:ready"},
      {.text = ""},
  };
  EXPECT_EQ(beat, expected);
}

TEST(WorldBeat, AChoiceMayHaveNoTextAndNoOptions) {
  const StoryBeat beat = beatOf(R"({"options": []})");
  EXPECT_EQ(beat.type, BeatType::choice);
  // Unlike a spoken line, where missing text becomes "", a choice keeps it unset, so the two
  // readings must not be merged.
  EXPECT_EQ(beat.text, std::nullopt);
  EXPECT_EQ(beat.choices, std::vector<StoryChoice>{});
}

TEST(WorldBeat, AKeyThatHoldsNoTextIsAnError) {
  // Indexes in a path count from zero: in [{}, "no"] the first option is valid and the second
  // fails as options[1]. The "expression" case shows that a choice still checks the kind of a key
  // it then drops.
  const struct {
    const char* text;
    const char* path;
  } cases[] = {
      {R"({"speaker": 5})", "speaker"},
      {R"({"text": ["a"]})", "text"},
      {R"({"setVar": 1})", "setVar"},
      {R"({"nextBeat": false})", "nextBeat"},
      {R"({"options": [], "expression": {}})", "expression"},
      {R"({"options": "yes"})", "options"},
      {R"({"options": [{}, "no"]})", "options[1]"},
      {R"({"options": [{"text": 2}]})", "options[0].text"},
      {R"({"options": [{"condition": true}]})", "options[0].condition"},
  };
  for (const auto& c : cases) EXPECT_EQ(typeErrorPath([&] { beatOf(c.text); }), c.path) << c.text;
}

TEST(WorldDialogue, ReadsEachBeatInOrderAndNoneAsEmpty) {
  EXPECT_TRUE(beatsFromJson(Json()).empty());
  const std::vector<StoryBeat> beats =
      beatsFromJson(parseJson(R"([{"id": "a", "text": "One."}, {"id": "b", "options": []}])"));
  ASSERT_EQ(beats.size(), 2u);
  EXPECT_EQ(beats[0].id, "a");
  EXPECT_EQ(beats[1].type, BeatType::choice);
}

// A path starts where the reading starts. A bare list begins with the index, as in [1].speaker,
// while readBeats puts the key in front, as in dialogue[1]. The name "Npc" given to the reader is
// not part of the path.
TEST(WorldDialogue, NamesTheFailingBeatFromTheRecordThatHoldsIt) {
  EXPECT_EQ(typeErrorPath([] { beatsFromJson(parseJson(R"([{}, {"speaker": 1}])")); }), "[1].speaker");
  EXPECT_EQ(typeErrorPath([] { beatsFromJson(parseJson(R"([{}, 3])")); }), "[1]");
  const Json npc = parseJson(R"({"dialogue": [{"text": "Hi"}, {"options": [{"nextBeat": 4}]}]})");
  EXPECT_EQ(typeErrorPath([&] { readBeats(JsonReader(npc, "Npc"), "dialogue"); }), "dialogue[1].options[0].nextBeat");
  const Json notAList = parseJson(R"({"dialogue": "Hello"})");
  EXPECT_EQ(typeErrorPath([&] { readBeats(JsonReader(notAList, "Npc"), "dialogue"); }), "dialogue");
}

// When two effect keys are present a fixed order decides, not their place in the record: warp wins
// over a cycle written before it. A null key counts as absent. Fractions are cut, so 25.9 gives 25
// and an amount of 2.7 gives 2, and a missing amount is 1.
TEST(EffectText, TheFirstEffectKeyPresentNamesTheEffect) {
  const struct {
    const char* effect;
    std::optional<std::string> text;
  } cases[] = {
      {R"({"warp": "academy_library"})", "warp.academy_library=1"},
      {R"({"warp": 7})", "warp.7=1"},
      {R"({"money": 25.9})", "money+=25"},
      {R"({"money": -3})", "money+=-3"},
      {R"({"item": "health_potion"})", "item.health_potion+=1"},
      {R"({"item": "health_potion", "amount": 2.7})", "item.health_potion+=2"},
      {R"({"card": "spell_diamonds_insight", "amount": 3})", "card.spell_diamonds_insight+=3"},
      {R"({"duel": "fool_rematch"})", "duel.fool_rematch=1"},
      {R"({"cycle": 2})", "cycle+=2"},
      {R"({"money": 5, "item": "golden_apple"})", "money+=5"},
      {R"({"cycle": 1, "warp": "earth"})", "warp.earth=1"},
      {R"({"warp": null, "duel": "fool_rematch"})", "duel.fool_rematch=1"},
      {R"({"text": "Nothing here."})", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(effectText(c.effect), c.text) << c.effect;
}

TEST(EffectText, ACountOfTheWrongKindOrBeyond64BitsIsAnError) {
  EXPECT_EQ(typeErrorPath([] { effectText(R"({"money": "lots"})"); }), "money");
  // 1e30 is a valid JSON number but far above the 64-bit limit of about 9.2e18, so it must be
  // refused before it is converted to an integer.
  EXPECT_EQ(typeErrorPath([] { effectText(R"({"money": 1e30})"); }), "money");
  EXPECT_EQ(typeErrorPath([] { effectText(R"({"item": "x", "amount": "two"})"); }), "amount");
  EXPECT_EQ(typeErrorPath([] { effectText(R"({"cycle": true})"); }), "cycle");
}

TEST(EffectBeats, WithoutOnceOneNarratorLineAppliesTheEffectAndCloses) {
  const std::vector<StoryBeat> beats = effectBeats(R"({"text": "A pouch of coins.", "money": 12})");
  ASSERT_EQ(beats.size(), 1u);
  EXPECT_EQ(beats[0].type, BeatType::narrator);
  EXPECT_EQ(beats[0].text, "A pouch of coins.");
  EXPECT_EQ(beats[0].setVar, "money+=12");
  EXPECT_EQ(beats[0].nextBeat, "end");
  // With neither a condition nor a flag, nothing in the beat records that it was shown, so the
  // effect applies again at each visit.
  EXPECT_EQ(beats[0].condition, std::nullopt);
  EXPECT_EQ(beats[0].setFlag, std::nullopt);
}

TEST(EffectBeats, WithOnceTheFirstVisitActsAndLaterVisitsShowTheDoneText) {
  const std::vector<StoryBeat> beats =
      effectBeats(R"({"text": "Inside: a potion.", "item": "health_potion", "once": "chest.fountain",
                      "doneText": "Empty."})");
  ASSERT_EQ(beats.size(), 2u);
  EXPECT_EQ(beats[0].id, "do");
  // The condition tests the same flag that this beat sets below. If the two names differed, the
  // guard would stay true and the potion could be taken again.
  EXPECT_EQ(beats[0].condition, "!flag:chest.fountain");
  EXPECT_EQ(beats[0].type, BeatType::narrator);
  EXPECT_EQ(beats[0].text, "Inside: a potion.");
  EXPECT_EQ(beats[0].setVar, "item.health_potion+=1");
  EXPECT_EQ(beats[0].setFlag, "chest.fountain");
  EXPECT_EQ(beats[0].nextBeat, "end");
  EXPECT_EQ(beats[1].type, BeatType::narrator);
  EXPECT_EQ(beats[1].text, "Empty.");
  // The later line must carry no effect, or a repeat visit would still give the item.
  EXPECT_EQ(beats[1].setVar, std::nullopt);
  // Without a doneText the later line reads "...". The record has no text either, yet the effect
  // alone is enough to produce both beats.
  EXPECT_EQ(effectBeats(R"({"once": "f", "cycle": 1})")[1].text, "...");
}

// With nothing to apply there is nothing to guard, so "once" is ignored: one beat, no flag. It
// also has no nextBeat, where a line with an effect goes to "end".
TEST(EffectBeats, OnceWithoutAnEffectIsAPlainLine) {
  const std::vector<StoryBeat> beats = effectBeats(R"({"text": "Just a rock.", "once": "rock"})");
  ASSERT_EQ(beats.size(), 1u);
  EXPECT_EQ(beats[0].setFlag, std::nullopt);
  EXPECT_EQ(beats[0].nextBeat, std::nullopt);
}

TEST(EffectBeats, NeitherAnEffectNorATextGivesNoBeats) {
  EXPECT_TRUE(effectBeats(R"({})").empty());
  // Empty text counts as no text, and neither "once" nor the "shop" key makes a beat by itself.
  EXPECT_TRUE(effectBeats(R"({"text": "", "once": "x", "shop": []})").empty());
  EXPECT_EQ(effectBeats(R"({"warp": "earth"})").size(), 1u);
}

TEST(EffectBeats, AKeyOfTheWrongKindIsAnError) {
  EXPECT_EQ(typeErrorPath([] { effectBeats(R"({"text": 1})"); }), "text");
  EXPECT_EQ(typeErrorPath([] { effectBeats(R"({"once": true, "money": 1})"); }), "once");
  // doneText is checked even though this record has no "once" and would not show it.
  EXPECT_EQ(typeErrorPath([] { effectBeats(R"({"doneText": [], "money": 1})"); }), "doneText");
}

}  // namespace
}  // namespace zv::world
