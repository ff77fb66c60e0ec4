/*
 * Checks how CardStats is read from JSON, written back and queried for values derived from its
 * members. One ordered key table drives the full-record tests: it supplies the keys of a generated
 * document and the order expected of toJson. Malformed documents run through a parameterized suite
 * that compares the path reported by the type error. The remaining tests read small documents,
 * each with hp because a record without it is rejected, and then check attack configurations,
 * manifest maps, terrain predicates, animation ids and defaults. Each test builds its own records,
 * so none depends on another having run.
 */
#include "models/card_stats.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/param_names.h"
#include "support/record_json.h"

namespace zv {
namespace {

using test::readRecord;
using test::roundTrip;
using test::typeErrorPath;

// Order matters here, since the vector is compared element by element with the keys of the written
// record. A key added to or moved in the output of toJson needs the same change here, and an added
// or removed one also changes the count asserted below. Spelling is mixed, with camelCase beside
// snake_case, and has to match the JSON exactly.
const std::vector<std::string> kStatsKeys = {
    "atk",
    "def",
    "slashAtk",
    "stabAtk",
    "crushAtk",
    "fireAtk",
    "shockAtk",
    "magicAtk",
    "psychicAtk",
    "voidAtk",
    "poisonAtk",
    "slashDef",
    "stabDef",
    "crushDef",
    "fireDef",
    "shockDef",
    "magicDef",
    "psychicDef",
    "voidDef",
    "poisonDef",
    "healingEffectiveness",
    "weaponEffectiveness",
    "slashEffectiveness",
    "stabEffectiveness",
    "crushEffectiveness",
    "fireEffectiveness",
    "shockEffectiveness",
    "magicEffectiveness",
    "psychicEffectiveness",
    "voidEffectiveness",
    "poisonEffectiveness",
    "hp",
    "speed",
    "move",
    "visionRange",
    "attackRange",
    "level",
    "is_structure",
    "skipBattlePhaseTurn",
    "autoNova",
    "canMove",
    "movementTerrain",
    "placementTerrain",
    "is_castle",
    "isHeroUnit",
    "heroRank",
    "zodiacSign",
    "suit",
    "basicAttackManifests",
    "retaliateManifest",
    "item_slots",
    "item_slot_types",
    "uses_projectile",
    "melee_attack_type",
    "projectile_attack_type",
    "manifestAttackConfigs",
    "highVision",
    "blocksVision",
    "stealth",
    "stealthVisionRange",
    "invisibilityVisionRange",
    "nightVision",
    "width",
    "height",
    "canRotate",
    "gold_on_kill",
};

// Every number set to a distinct non-default value and every flag flipped, so that a member that is
// not read, not written or written under another key shows.
Json fullStatsDocument() {
  // With the 32-cell limit, numbering starts at 33: atk gets 33, def 34, and so on up to 98 for
  // gold_on_kill. The loop gives even text, list and flag keys a number, so the assignments after
  // it must replace those with values of the right type. A new non-numeric key therefore needs its
  // own assignment below, while highVision is numeric and keeps its 89.
  Json doc = Json::object();
  // Footprint sides must fit the largest board; every other number lies above them.
  std::int64_t next = kMaxFootprintSide + 1;
  for (const auto& key : kStatsKeys) doc[key] = next++;
  doc["width"] = 2;
  doc["height"] = 3;
  for (const char* flag : {"is_structure", "skipBattlePhaseTurn", "autoNova", "canMove", "is_castle", "isHeroUnit",
                           "uses_projectile", "blocksVision", "stealth", "nightVision", "canRotate"})
    doc[flag] = true;
  doc["movementTerrain"] = {"water", "river"};
  doc["placementTerrain"] = {"coast"};
  doc["heroRank"] = "queen";
  doc["zodiacSign"] = "leo";
  doc["suit"] = "hearts";
  doc["basicAttackManifests"] = {"slash", "fire"};
  doc["retaliateManifest"] = "fire";
  doc["item_slot_types"] = {"weapon", "any"};
  doc["melee_attack_type"] = "claw";
  doc["projectile_attack_type"] = "arrow";
  // Each configuration spells out all four members, including the null sound_type, because the
  // written value is compared with this input as a whole. A member left out here would come back
  // filled in and break the equality.
  doc["manifestAttackConfigs"] =
      parseJson(R"({"fire":{"range":3,"is_projectile":true,"gfx_type":"flame","sound_type":"roar"},
                    "slash":{"range":1,"is_projectile":false,"gfx_type":"cut","sound_type":null}})");
  return doc;
}

// The literal 66 is a separate check on the table: a key dropped from both the table and toJson
// would still leave the two lists equal. Values are then compared key by key, with the key in the
// failure message, against a document that is rebuilt identically on each call because its counter
// is local.
TEST(CardStats, EveryKeyIsReadAndWrittenBackInTableOrder) {
  const CardStats stats = CardStats::fromJson(fullStatsDocument());
  const Json written = stats.toJson();
  ASSERT_EQ(kStatsKeys.size(), 66u);
  EXPECT_EQ(test::keysOf(written), kStatsKeys);
  for (const auto& key : kStatsKeys) EXPECT_EQ(written[key], fullStatsDocument()[key]) << key;
  EXPECT_EQ(roundTrip(stats), stats);
}

// Shows what toJson emits for members the input left out: the key stays present, holding null for
// an optional member, an empty array for basicAttackManifests, 1 for each footprint side and 0 for
// item_slots. Null keeps an unset atk distinct from an atk of 0.
TEST(CardStats, MinimalStatsAreWrittenWithEveryKeyAndTheDefaults) {
  const auto stats = readRecord<CardStats>(R"({"hp": 7.9})");
  EXPECT_EQ(stats.hp, 7) << "a fraction is truncated toward zero";
  const Json written = stats.toJson();
  EXPECT_EQ(test::keysOf(written), kStatsKeys);
  EXPECT_TRUE(written["atk"].is_null());
  EXPECT_TRUE(written["blocksVision"].is_null());
  EXPECT_TRUE(written["manifestAttackConfigs"].is_null());
  EXPECT_EQ(written["basicAttackManifests"], Json::array());
  EXPECT_EQ(written["width"], 1);
  EXPECT_EQ(written["height"], 1);
  EXPECT_EQ(written["item_slots"], 0);
  EXPECT_EQ(roundTrip(stats), stats);
}

// One rejected document with the path its error must carry, written with dots for nested members
// and brackets for list positions. The name becomes the test's suffix, so it must be unique and
// purely alphanumeric for GoogleTest; PrintTo shows that same name in place of the raw bytes of
// the struct.
struct StatsFailure {
  const char* name;
  const char* document;
  const char* path;
  friend void PrintTo(const StatsFailure& c, std::ostream* out) { *out << c.name; }
};

class CardStatsFailures : public ::testing::TestWithParam<StatsFailure> {};

// Parsing happens outside the callable, so only an error raised by fromJson can supply the path.
TEST_P(CardStatsFailures, ABrokenMemberFailsTheWholeRecordNamingIt) {
  const Json document = parseJson(GetParam().document);
  EXPECT_EQ(typeErrorPath([&] { CardStats::fromJson(document); }), GetParam().path);
}

// Types are not coerced: 1 is no flag, false is no number and "5" is no hp. Fractions may be
// truncated, but a number outside the 64-bit range, such as 1e300, is an error. Footprint sides
// are accepted from 1 to 32, so 0 and 33 probe just past both ends. The height
// 18446744073709551615 is 2^64 - 1, which would turn into -1 if it were wrapped into a signed
// 64-bit integer; it has to be reported as an error on height.
INSTANTIATE_TEST_SUITE_P(
    Members, CardStatsFailures,
    ::testing::Values(StatsFailure{"EmptyStats", "{}", "hp"}, StatsFailure{"NullHp", R"({"hp":null})", "hp"},
                      StatsFailure{"HpAsText", R"({"hp":"5"})", "hp"},
                      StatsFailure{"CamelCaseMemberAsText", R"({"hp":5,"attackRange":"far"})", "attackRange"},
                      StatsFailure{"FlagAsNumber", R"({"hp":5,"is_structure":1})", "is_structure"},
                      StatsFailure{"OptionalFlagAsText", R"({"hp":5,"blocksVision":"no"})", "blocksVision"},
                      StatsFailure{"TerrainHoldsNumber", R"({"hp":5,"movementTerrain":["water",1]})",
                                   "movementTerrain[1]"},
                      StatsFailure{"ManifestAttackAsFlag", R"({"hp":5,"voidAtk":false})", "voidAtk"},
                      StatsFailure{"ConfigWithoutGfxType", R"({"hp":5,"manifestAttackConfigs":{"slash":{"range":2}}})",
                                   "manifestAttackConfigs.slash.gfx_type"},
                      StatsFailure{"ConfigNotAnObject", R"({"hp":5,"manifestAttackConfigs":{"slash":3}})",
                                   "manifestAttackConfigs.slash"},
                      StatsFailure{"ConfigsAsList", R"({"hp":5,"manifestAttackConfigs":[]})", "manifestAttackConfigs"},
                      StatsFailure{"HpBeyond64Bits", R"({"hp":1e300})", "hp"},
                      // No board is wider than 32 cells; a footprint covers at least its anchor.
                      StatsFailure{"WidthBeyondTheLargestBoard", R"({"hp":5,"width":33})", "width"},
                      StatsFailure{"WidthOfAHundredThousand", R"({"hp":5,"width":100000})", "width"},
                      StatsFailure{"HeightAsLargestUnsigned", R"({"hp":5,"height":18446744073709551615})", "height"},
                      StatsFailure{"ZeroWidth", R"({"hp":5,"width":0})", "width"},
                      StatsFailure{"NegativeHeight", R"({"hp":5,"height":-2})", "height"}),
    [](const auto& info) { return std::string(info.param.name); });

// Both bounds are inclusive: 32 and 1 are the extreme sides a record may hold, complementing the
// rejected 33 and 0 above.
TEST(CardStats, FootprintSidesUpToTheLargestBoardAreRead) {
  const auto stats = CardStats::fromJson(parseJson(R"({"hp":5,"width":32,"height":1})"));
  EXPECT_EQ(stats.width, kMaxFootprintSide);
  EXPECT_EQ(stats.height, 1);
}

// With no stored configuration, the result is derived from the unit: attackRange 3 is carried over
// and makes the attack a projectile, and the manifest word serves as the visual type because no
// projectile_attack_type is set.
TEST(CardStats, AttackConfigIsInferredForABasicManifest) {
  const auto stats = readRecord<CardStats>(R"({"hp":5,"attackRange":3,"basicAttackManifests":["fire"]})");
  const auto config = stats.getAttackConfig("fire");
  ASSERT_TRUE(config.has_value());
  EXPECT_EQ(config->range, 3);
  EXPECT_TRUE(config->isProjectile);
  EXPECT_EQ(config->gfxType, "fire");
  EXPECT_FALSE(config->soundType.has_value());
  EXPECT_FALSE(stats.manifestAttackConfigs.has_value()) << "an inferred configuration is never stored";
}

// Inference applies only to words listed in basicAttackManifests, matched exactly. An empty
// optional is the answer for others, so callers must check it before use.
TEST(CardStats, AttackConfigIsNullForAManifestTheUnitDoesNotUse) {
  const auto stats = readRecord<CardStats>(R"({"hp":5,"attackRange":3,"basicAttackManifests":["fire"]})");
  EXPECT_FALSE(stats.getAttackConfig("slash").has_value());
  EXPECT_FALSE(stats.getAttackConfig("Fire").has_value()) << "manifest words are case-sensitive";
}

// A stored entry replaces inference entirely instead of being merged with it. For "fire",
// inference would give range 4 and a projectile, yet the entry yields its own defaults of range 1
// and no projectile. The entry for "void" is found although the unit does not list that word.
TEST(CardStats, ConfiguredManifestWinsOverInferenceEvenWhenNotABasicManifest) {
  const auto stats = readRecord<CardStats>(R"({"hp":5,"attackRange":4,"basicAttackManifests":["fire"],
      "manifestAttackConfigs":{"fire":{"gfx_type":"flame"},"void":{"range":2,"gfx_type":"rift"}}})");
  // The outer parentheses are required: the preprocessor would otherwise split the macro arguments
  // at the comma inside the braces.
  EXPECT_EQ(stats.getAttackConfig("fire"), (ManifestAttackConfig{.range = 1, .gfxType = "flame"}));
  EXPECT_EQ(stats.getAttackConfig("void"), (ManifestAttackConfig{.range = 2, .gfxType = "rift"}));
}

struct InferenceCase {
  const char* name;
  const char* document;
  const char* manifest;
  ManifestAttackConfig expected;
  friend void PrintTo(const InferenceCase& c, std::ostream* out) { *out << c.name; }
};

class AttackConfigInference : public ::testing::TestWithParam<InferenceCase> {};

TEST_P(AttackConfigInference, FollowsRangeProjectileFlagAndAttackTypes) {
  const auto stats = readRecord<CardStats>(GetParam().document);
  EXPECT_EQ(stats.getAttackConfig(GetParam().manifest), GetParam().expected);
}

// An attack is a projectile if uses_projectile is set or the range exceeds 1, and that choice
// selects which attack type names the visual. At range 1 with the flag, "arrow" wins over "claw".
// At range 2 without the flag, "claw" is ignored and, with no projectile type given, the word
// "magic" is used. Lowercasing affects only this fallback visual: "Shock" must still be looked up
// with its capital.
INSTANTIATE_TEST_SUITE_P(
    Cases, AttackConfigInference,
    ::testing::Values(InferenceCase{"MeleeWithAttackType",
                                    R"({"hp":1,"basicAttackManifests":["slash"],"melee_attack_type":"claw"})",
                                    "slash",
                                    {.range = 1, .isProjectile = false, .gfxType = "claw"}},
                      InferenceCase{"MeleeWithoutAttackType",
                                    R"({"hp":1,"basicAttackManifests":["crush"]})",
                                    "crush",
                                    {.range = 1, .isProjectile = false, .gfxType = "crush"}},
                      InferenceCase{"ProjectileFlagAtRangeOne",
                                    R"({"hp":1,"basicAttackManifests":["stab"],"uses_projectile":true,
                          "projectile_attack_type":"arrow","melee_attack_type":"claw"})",
                                    "stab",
                                    {.range = 1, .isProjectile = true, .gfxType = "arrow"}},
                      InferenceCase{
                          "LongRangeIgnoresMeleeType",
                          R"({"hp":1,"basicAttackManifests":["magic"],"attackRange":2,"melee_attack_type":"claw"})",
                          "magic",
                          {.range = 2, .isProjectile = true, .gfxType = "magic"}},
                      InferenceCase{"VisualTypeIsTheWordInLowerCase",
                                    R"({"hp":1,"basicAttackManifests":["Shock"]})",
                                    "Shock",
                                    {.range = 1, .isProjectile = false, .gfxType = "shock"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Input order is deliberately different from the expected order: poisonAtk comes first in the
// document but fire precedes poison in the map. The zero slashAtk and the negative stabAtk are
// left out. Comparing dumped text also fixes the number format, whole for attack and defence but
// decimal for effectiveness, where 150 appears as 150.0.
TEST(CardStats, ManifestMapsHoldOnlyPositiveValuesInManifestOrder) {
  const auto stats = readRecord<CardStats>(R"({"hp":5,"poisonAtk":1,"slashAtk":0,"fireAtk":4,"stabAtk":-2,
      "voidDef":3,"crushDef":2,"poisonEffectiveness":2,"healingEffectiveness":150,"weaponEffectiveness":0})");
  EXPECT_EQ(json_maps::toJson(stats.manifestAtk()).dump(), R"({"fire":4,"poison":1})");
  EXPECT_EQ(json_maps::toJson(stats.manifestDef()).dump(), R"({"crush":2,"void":3})");
  EXPECT_EQ(json_maps::toJson(stats.effectiveness()).dump(), R"({"healing":150.0,"poison":2.0})");
}

// Presence of the list and the predicate are separate questions: an empty list has a value yet
// answers false, just as a missing one does.
TEST(CardStats, TerrainListsCountOnlyWhenNotEmpty) {
  const auto empty = readRecord<CardStats>(R"({"hp":5,"movementTerrain":[],"placementTerrain":[]})");
  EXPECT_TRUE(empty.movementTerrain.has_value()) << "an empty list is kept, not dropped";
  EXPECT_FALSE(empty.hasWaterMovement());
  EXPECT_FALSE(empty.hasPlacementTerrain());
  const auto set = readRecord<CardStats>(R"({"hp":5,"movementTerrain":["lava"],"placementTerrain":["river"]})");
  EXPECT_TRUE(set.hasWaterMovement()) << "whatever words it holds";
  EXPECT_TRUE(set.hasPlacementTerrain());
  EXPECT_FALSE(readRecord<CardStats>(R"({"hp":5})").hasWaterMovement());
}

// Being a hero does not grant item slots by itself; itemSlots stays 0. In the last check an empty
// optional would not equal false, so it proves that an explicit false was stored.
TEST(CardStats, UnsetAndExplicitMembersStayApart) {
  const auto hero = readRecord<CardStats>(R"({"hp":5,"isHeroUnit":true})");
  EXPECT_EQ(hero.itemSlots, 0);
  EXPECT_FALSE(hero.blocksVision.has_value());
  EXPECT_EQ(readRecord<CardStats>(R"({"hp":5,"blocksVision":false})").blocksVision, false);
}

struct VfxIdCase {
  const char* document;
  const char* expected;
  friend void PrintTo(const VfxIdCase& c, std::ostream* out) { *out << c.document; }
};

class AttackVfxId : public ::testing::TestWithParam<VfxIdCase> {};

// The id is "attack_" followed by a type chosen by uses_projectile: the melee type without the
// flag, falling back to "slash", and the projectile type with it, falling back to "generic". In
// the second case both types are set and the missing flag selects "bite". None of these cases sets
// attackRange.
TEST_P(AttackVfxId, NamesTheAttackAnimation) {
  EXPECT_EQ(readRecord<CardStats>(GetParam().document).effectiveAttackVfxId(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AttackVfxId,
    ::testing::Values(VfxIdCase{R"({"hp":1})", "attack_slash"},
                      VfxIdCase{R"({"hp":1,"melee_attack_type":"bite","projectile_attack_type":"orb"})", "attack_bite"},
                      VfxIdCase{R"({"hp":1,"uses_projectile":true})", "attack_generic"},
                      VfxIdCase{R"({"hp":1,"uses_projectile":true,"projectile_attack_type":"orb"})", "attack_orb"}),
    zv::test::printedName);

// Members left out of the initializer must default to the same values the reader gives to missing
// keys, or the two records would differ. Designated initializers have to follow declaration order
// and need an aggregate, so reordering these fields or adding a constructor to CardStats stops
// this from compiling.
TEST(CardStats, BuiltByNamedMembersEqualsTheSameStatsRead) {
  const CardStats wall{.def = 2, .hp = 10, .isStructure = true, .skipBattlePhaseTurn = true};
  EXPECT_EQ(wall, readRecord<CardStats>(R"({"def":2,"hp":10,"is_structure":true,"skipBattlePhaseTurn":true})"));
  EXPECT_EQ(wall.width, 1);
  EXPECT_EQ(wall.height, 1);
}

}  // namespace
}  // namespace zv
