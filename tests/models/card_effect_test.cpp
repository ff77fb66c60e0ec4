/*
 * Checks how a card effect is read from JSON, written back, and asked for the values derived from
 * it. Small effects are built by adding members to a two-key document, while one large document
 * sets every key to show that nothing is lost. The writer emits all keys in a fixed order with
 * null for unset ones, so the tests compare key lists as well as values. Broken documents are
 * judged by the path of the member that failed, and the remaining tests settle which source wins
 * when several members could supply a value or a manifest.
 */
#include "models/card_effect.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/record_json.h"

namespace zv {
namespace {

using test::readRecord;
using test::roundTrip;
using test::typeErrorPath;

// The members are pasted in right after the effect word, so a non-empty text has to start with a
// comma: `,"value":7` gives {"trigger":"on_play","effect":"e","value":7}. An empty text leaves the
// bare effect. The word "e" is accepted because this reader does not check words against a
// vocabulary; reading a whole card does.
CardEffect effectWith(const char* members) {
  return CardEffect::fromJson(parseJson(std::string(R"({"trigger":"on_play","effect":"e")") + members + "}"));
}

// The order counts, because the written keys are compared with this list as a sequence. A new
// member needs its key here, at the place where the writer puts it, and a value in the full
// document below.
const std::vector<std::string> kEffectKeys = {"trigger",
                                              "effect",
                                              "description",
                                              "target",
                                              "target_filter",
                                              "radius",
                                              "value",
                                              "int_value",
                                              "value_map",
                                              "stat_mods",
                                              "conditional_values",
                                              "condition",
                                              "effect_condition",
                                              "phase_condition",
                                              "duration",
                                              "frequency",
                                              "max_stacks",
                                              "cost",
                                              "cost_config",
                                              "vfx",
                                              "sfx",
                                              "projectile",
                                              "abilityVfxConfig",
                                              "notification_popup",
                                              "player_vfx",
                                              "chained_effects",
                                              "chain_condition",
                                              "action_log",
                                              "tags",
                                              "icon_id",
                                              "dev_notes",
                                              "ai_hint",
                                              "overheal",
                                              "abilities",
                                              "stat"};

// Every key set, each nested record with a non-default value, to catch a member that is not read
// or not written.
constexpr const char* kFullEffect = R"({
  "trigger": "on_play", "effect": "deal_damage", "description": "Deal 3 damage.",
  "target": "enemy_unit", "target_filter": {"require_manifest": ["fire"], "exclude_structures": true},
  "radius": 2, "value": "3", "int_value": 3, "value_map": {"base": 3},
  "stat_mods": {"stat_changes": {"atk": 2}, "stackable": true},
  "conditional_values": [{"condition": "hp_below_half", "value": 5, "else_value": 2.5, "description": "x"}],
  "condition": {"type": "adjacent"},
  "effect_condition": {"type": "hp_below", "params": {"percent": 50}},
  "phase_condition": "battle", "duration": "end_of_turn", "frequency": "once_per_turn", "max_stacks": 3,
  "cost": {"type": "discard", "count": 1},
  "cost_config": {"type": "pay_gold", "amount": 4, "is_cost": false},
  "vfx": {"vfx_id": "fireball", "duration_ms": 500, "custom_position": {"x": 0.5}},
  "sfx": {"sfx_id": "whoosh", "pitch": 1.2},
  "projectile": {"type": "orb", "homing": true},
  "abilityVfxConfig": {"castEffectId": "cast", "useProjectile": true},
  "notification_popup": {"show": true}, "player_vfx": {"color": "#00ff00"},
  "chained_effects": [{"trigger": "on_play", "effect": "draw_card", "value": 1}],
  "chain_condition": "if_killed", "action_log": {"format": "{amount}"},
  "tags": ["burn", "aoe"], "icon_id": "fire_icon", "dev_notes": "strong", "ai_hint": {"priority": 8},
  "overheal": true, "abilities": ["flying"], "stat": "atk"
})";

TEST(CardEffect, MinimalEffectReadsWithEmptyDescriptionAndWritesEveryKey) {
  const auto effect = readRecord<CardEffect>(R"({"trigger":"passive","effect":"aura"})");
  // A missing description becomes an empty text and is written as one, while other unset members
  // such as the target are written as null.
  EXPECT_EQ(effect.description, "");
  EXPECT_FALSE(effect.overheal);
  const Json written = effect.toJson();
  EXPECT_EQ(test::keysOf(written), kEffectKeys);
  EXPECT_EQ(written["description"], "");
  EXPECT_TRUE(written["target"].is_null());
  EXPECT_TRUE(written["chained_effects"].is_null());
}

TEST(CardEffect, FullEffectSurvivesWritingAndReadingBack) {
  const auto effect = readRecord<CardEffect>(kFullEffect);
  const Json written = effect.toJson();
  EXPECT_EQ(test::keysOf(written), kEffectKeys);
  // A member that is neither read nor written would be equal on both sides of a round trip, so the
  // written values are also checked for null; the document sets every key, hence a null means the
  // value got lost.
  for (const auto& key : kEffectKeys) EXPECT_FALSE(written[key].is_null()) << key << " was not read or not written";
  EXPECT_EQ(roundTrip(effect), effect);
}

TEST(CardEffect, AnyMembersKeepValuesAsAuthored) {
  const auto effect = readRecord<CardEffect>(R"({"trigger":"t","effect":"e","value":2.0,"radius":null,"cost":"tap"})");
  EXPECT_TRUE(effect.value.is_number_float()) << "2.0 stays a real";
  EXPECT_TRUE(effect.radius.is_null());
  // The cost takes whatever JSON it is given: a plain text here, an object in the full document
  // above.
  EXPECT_EQ(effect.cost, "tap");
  // The dumped texts are compared so that a 2.0 which turned into 2 on the way would show up.
  EXPECT_EQ(roundTrip(effect).toJson().dump(), effect.toJson().dump());
  EXPECT_NE(effect.toJson().dump().find(R"("value":2.0)"), std::string::npos);
}

TEST(CardEffect, ChainedEffectsNestToAnyDepth) {
  const auto effect = readRecord<CardEffect>(R"({"trigger":"on_play","effect":"a","chained_effects":[
      {"trigger":"on_play","effect":"b","chained_effects":[
        {"trigger":"on_play","effect":"c","chained_effects":[
          {"trigger":"on_kill","effect":"d","int_value":4,"overheal":true}]}]}]})");
  // The steps go from "a" to "b", then "c", then "d", so the reference ends at the innermost
  // effect, the one with the "on_kill" trigger.
  const CardEffect& third = effect.chainedEffects->at(0).chainedEffects->at(0).chainedEffects->at(0);
  // The innermost effect must equal the same object read on its own, which shows that depth
  // changes nothing in how members are read.
  EXPECT_EQ(third, readRecord<CardEffect>(R"({"trigger":"on_kill","effect":"d","int_value":4,"overheal":true})"));
  EXPECT_EQ(roundTrip(effect), effect);
}

struct EffectFailure {
  const char* name;
  const char* document;
  // Where the failure lies, counted from the effect: dots lead into objects and [n] is a list
  // index starting at zero, as in "tags[1]".
  const char* path;
  friend void PrintTo(const EffectFailure& c, std::ostream* out) { *out << c.name; }
};

class CardEffectFailures : public ::testing::TestWithParam<EffectFailure> {};

TEST_P(CardEffectFailures, ABrokenMemberFailsTheEffectNamingIt) {
  // Parsing happens outside the lambda, so that the path reported can only come from the reader
  // and not from a malformed test document.
  const Json document = parseJson(GetParam().document);
  EXPECT_EQ(typeErrorPath([&] { CardEffect::fromJson(document); }), GetParam().path);
}

// A required member fails in the same way whether it is missing or null. In the conditional values
// [{},3] the empty object at index 0 is accepted, so the path names index 1. Nested failures carry
// the whole route: the inner chained effect without an effect word is reported as
// "chained_effects[0].chained_effects[0].effect". No text is converted for typed members, so "3"
// is refused as int_value.
INSTANTIATE_TEST_SUITE_P(
    Members, CardEffectFailures,
    ::testing::Values(
        EffectFailure{"MissingTrigger", R"({"effect":"e"})", "trigger"},
        EffectFailure{"NullEffect", R"({"trigger":"t","effect":null})", "effect"},
        EffectFailure{"IntValueAsText", R"({"trigger":"t","effect":"e","int_value":"3"})", "int_value"},
        EffectFailure{"OverhealAsText", R"({"trigger":"t","effect":"e","overheal":"true"})", "overheal"},
        EffectFailure{"TagHoldsNumber", R"({"trigger":"t","effect":"e","tags":["a",2]})", "tags[1]"},
        EffectFailure{"FilterAsList", R"({"trigger":"t","effect":"e","target_filter":[]})", "target_filter"},
        EffectFailure{"StatModsChangeFraction",
                      R"({"trigger":"t","effect":"e","stat_mods":{"stat_changes":{"atk":1.5}}})",
                      "stat_mods.stat_changes.atk"},
        EffectFailure{"ConditionalValueNotObject", R"({"trigger":"t","effect":"e","conditional_values":[{},3]})",
                      "conditional_values[1]"},
        EffectFailure{"VfxWithoutDuration", R"({"trigger":"t","effect":"e","vfx":{"vfx_id":"x"}})", "vfx.duration_ms"},
        EffectFailure{"DeepChainBroken",
                      R"({"trigger":"t","effect":"e","chained_effects":[{"trigger":"t","effect":"e",
                          "chained_effects":[{"trigger":"t"}]}]})",
                      "chained_effects[0].chained_effects[0].effect"}),
    [](const auto& info) { return std::string(info.param.name); });

struct IntValueCase {
  const char* name;
  const char* document;
  // An empty optional means that the effect carries no usable integer, which is an ordinary answer
  // and not a failure.
  std::optional<std::int64_t> expected;
  friend void PrintTo(const IntValueCase& c, std::ostream* out) { *out << c.name; }
};

class EffectiveIntValue : public ::testing::TestWithParam<IntValueCase> {};

TEST_P(EffectiveIntValue, ReadsTheIntegerTheEffectCarries) {
  const auto effect = effectWith(GetParam().document);
  EXPECT_EQ(effect.effectiveIntValue(), GetParam().expected);
}

// int_value comes first, so 3 beats the text "7". A text has to be a whole number with at most one
// sign and nothing around it: "+4" gives 4, while "+-4", "-" and " 7" give nothing. Twenty nines
// exceed the 64-bit range and also give nothing instead of a wrapped number. A JSON real is not
// accepted even when it is whole, so 7.0 differs from 7.
INSTANTIATE_TEST_SUITE_P(Values, EffectiveIntValue,
                         ::testing::Values(IntValueCase{"IntValueWinsOverValue", R"(,"int_value":3,"value":"7")", 3},
                                           IntValueCase{"IntegerText", R"(,"value":"7")", 7},
                                           IntValueCase{"NegativeText", R"(,"value":"-12")", -12},
                                           IntValueCase{"PlusSignedText", R"(,"value":"+4")", 4},
                                           IntValueCase{"TextWithFraction", R"(,"value":"2.5")", std::nullopt},
                                           IntValueCase{"TwoSigns", R"(,"value":"+-4")", std::nullopt},
                                           IntValueCase{"BareSign", R"(,"value":"-")", std::nullopt},
                                           IntValueCase{"EmptyText", R"(,"value":"")", std::nullopt},
                                           IntValueCase{"PaddedText", R"(,"value":" 7")", std::nullopt},
                                           IntValueCase{"TextBeyond64Bits", R"(,"value":"99999999999999999999")",
                                                        std::nullopt},
                                           IntValueCase{"Integer", R"(,"value":7)", 7},
                                           IntValueCase{"Real", R"(,"value":7.0)", std::nullopt},
                                           IntValueCase{"Flag", R"(,"value":true)", std::nullopt},
                                           IntValueCase{"Object", R"(,"value":{"amount":2})", std::nullopt},
                                           IntValueCase{"Nothing", "", std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ManifestCase {
  const char* name;
  const char* document;
  std::optional<std::string> expected;
  friend void PrintTo(const ManifestCase& c, std::ostream* out) { *out << c.name; }
};

class DamageManifest : public ::testing::TestWithParam<ManifestCase> {};

TEST_P(DamageManifest, IsTheDamageTypeWhenItNamesOneElseTheFirstManifestTag) {
  // Here the answer comes from a free function that looks at the value map and the tags, so the
  // trigger and effect words supplied by the helper play no part.
  EXPECT_EQ(getDamageManifest(effectWith(GetParam().document)), GetParam().expected);
}

// A damage type counts only if it is a known manifest word: "holy" is not, so the tags are
// searched in order, "spell" is passed over and "void" is the answer. A damage type of the wrong
// kind, such as 3, is treated the same way and raises no error. Words are matched with their exact
// case, and "physical" is not a manifest.
INSTANTIATE_TEST_SUITE_P(
    Effects, DamageManifest,
    ::testing::Values(
        ManifestCase{"DamageTypeWinsOverTags", R"(,"value_map":{"damage_type":"fire"},"tags":["shock"])", "fire"},
        ManifestCase{"UnknownDamageTypeFallsToTheTags",
                     R"(,"value_map":{"damage_type":"holy"},"tags":["spell","void"])", "void"},
        ManifestCase{"DamageTypeOfAnotherKindFallsToTheTags", R"(,"value_map":{"damage_type":3},"tags":["poison"])",
                     "poison"},
        ManifestCase{"CaseMatters", R"(,"value_map":{"damage_type":"Fire"},"tags":["Shock"])", std::nullopt},
        ManifestCase{"PhysicalIsNoManifest", R"(,"tags":["physical"])", std::nullopt},
        ManifestCase{"Nothing", "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CardEffect, EffectiveValueTakesTheFirstSetOfIntValueMapStatModsAndValue) {
  // The value map is returned as the whole object and hides the plain value 5.
  EXPECT_EQ(effectWith(R"(,"value_map":{"a":1},"value":5)").effectiveValue(), parseJson(R"({"a":1})"));
  EXPECT_EQ(effectWith(R"(,"int_value":2,"value_map":{"a":1})").effectiveValue(), Json(2));
  const CardEffect withMods = effectWith(R"(,"stat_mods":{"stat_changes":{"def":1}},"value":5)");
  // Stat modifications have no raw JSON to hand back, so the expected value is the record written
  // out again.
  EXPECT_EQ(withMods.effectiveValue(), withMods.statMods->toJson());
  // The plain value comes last and is returned unchanged, even when it is a word and not a number.
  EXPECT_EQ(effectWith(R"(,"value":"heal")").effectiveValue(), Json("heal"));
  EXPECT_TRUE(effectWith("").effectiveValue().is_null());
}

TEST(CardEffect, TargetFilterIsReadOnlyInItsDocumentedShape) {
  // The filter's contents are not checked when the effect is read, so the getter does the sorting:
  // the number 3 is skipped and the texts keep their order.
  EXPECT_EQ(effectWith(R"(,"target_filter":{"require_manifest":["fire",3,"shock"]})").filterRequiredManifests(),
            (std::vector<std::string>{"fire", "shock"}));
  // A single text is not taken as a list of one; the answer is empty.
  EXPECT_TRUE(effectWith(R"(,"target_filter":{"require_manifest":"fire"})").filterRequiredManifests().empty());
  EXPECT_TRUE(effectWith("").filterRequiredManifests().empty());

  EXPECT_TRUE(effectWith(R"(,"target_filter":{"exclude_structures":true})").filterExcludesStructures());
  // Only a real JSON true excludes structures. The text "true" and the number 1 are both read as
  // no.
  EXPECT_FALSE(effectWith(R"(,"target_filter":{"exclude_structures":"true"})").filterExcludesStructures());
  EXPECT_FALSE(effectWith(R"(,"target_filter":{"exclude_structures":1})").filterExcludesStructures());
  EXPECT_FALSE(effectWith("").filterExcludesStructures());
}

TEST(CardEffect, BuiltByNamedMembersEqualsTheSameEffectRead) {
  // Designated initialisers must follow the order in which the members are declared, and the
  // members left out take their defaults. Equality with the effect read from JSON therefore also
  // shows that the reader leaves missing members at those same defaults.
  const CardEffect built{.trigger = "on_play", .effect = "e", .target = "ally_unit", .intValue = 3};
  EXPECT_EQ(built, effectWith(R"(,"target":"ally_unit","int_value":3)"));
}

}  // namespace
}  // namespace zv
