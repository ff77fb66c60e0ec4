/*
 * These tests pin down how an AI personality is read from JSON, written back, and turned into
 * phase, stance, role and controller answers. Most reader tests start from a small or a full JSON
 * file, change one part, pass it through read() and compare the resulting record or the path of
 * the refused member. Version 2 files supply their own character and meta, while version 1 files
 * have them inferred from the name, description and id. The writer tests run on a fixture that
 * swaps the process clock, because toJson() stamps times. The last tests build config structs
 * directly and check their helper methods.
 */
#include "game/ai/ai_personality.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/json/json.h"
#include "core/time/clock.h"
#include "core/time/local_time.h"
#include "support/param_names.h"
#include "support/record_json.h"

namespace zv {
namespace {

// The smallest version-2 file: an id and the seven required groups, every key left to its default.
Json minimalFile() {
  // The groups are present but empty because the reader refuses a missing or null group, while a
  // missing key inside a group takes its default. Callers get their own copy and change it freely.
  // The pairs form a JSON object because each inner list has two elements and starts with a
  // string.
  return Json{{"version", 2},
              {"id", "probe"},
              {"strategy", Json::object()},
              {"targeting", Json::object()},
              {"positioning", Json::object()},
              {"economy", Json::object()},
              {"cardPreferences", Json::object()},
              {"riskTolerance", Json::object()},
              {"timing", Json::object()}};
}

// Every field away from its default, so a round trip that drops or swaps one shows.
constexpr const char* kFullFile = R"({
  "id": "arcana_07_the_chariot", "version": 2, "author": "studio", "enabled": false,
  "createdAt": "2025-03-04T10:11:12.000", "updatedAt": "2025-03-05T10:11:12.000",
  "character": {
    "name": "Vessa", "title": "The Chariot", "archetype": "noble_commander", "gender": "female", "age": "young",
    "appearance": {"avatarPath": "a.png", "portraitPath": "p.png", "primaryColor": "#112233",
                   "secondaryColor": "#445566", "accentColor": "#778899", "isTemp": true},
    "personality": {"traits": ["driven"], "likes": ["speed"], "dislikes": ["walls"], "speechStyle": "clipped"},
    "lore": {"shortBio": "bio", "backstory": "past", "motivation": "win", "faction": "sun"},
    "voiceLines": {"greeting": ["g"], "turnStart": ["t"], "attacking": ["a"], "takingDamage": ["d"],
                   "winning": ["w"], "losing": ["l"], "thinking": ["h"], "taunt": ["x"],
                   "lowHealth": ["o"], "killConfirm": ["k"]}
  },
  "meta": {"difficulty": 5, "recommendedFor": ["veterans"], "counters": ["turtles"], "counteredBy": ["traps"],
           "tags": ["rush"], "unlockCondition": "beat_chapter_2", "isUnlocked": false, "storyChapter": 2,
           "statAccuracy": 0.95},
  "strategy": {"aggressionLevel": 0.9, "retreatHealthThreshold": 0.1, "structureHealthThreshold": 0.2,
               "preferredStance": "aggressive", "adaptiveStance": false, "championProtection": 0.25,
               "threatMapAwareness": 0.75, "stealthPlanningWeight": 0.125, "goalPersistence": 0.875,
               "goalMaxTurns": 6},
  "targeting": {"championPriority": 2.5, "castlePriority": 0.5, "unitPriority": 1.5, "lowHpBonus": 1.25,
                "highThreatBonus": 1.75, "killSecureBonus": 2.0},
  "positioning": {"forwardBias": 1.5, "flankingBonus": 0.25, "clusterPenalty": 0.75,
                  "championProximityWeight": 0.5, "safetyWeight": 0.25, "stealthPositionBonus": 1.0},
  "economy": {"flowEfficiencyTarget": 0.5, "saveForBigUnits": true, "maxFlowToHold": 1, "preferCheapUnits": true},
  "cardPreferences": {"unitPriority": 1.5, "spellPriority": 0.5, "trapPriority": 0.25,
                      "preferredRoles": ["attacker", "finisher"], "avoidedRoles": ["defender"]},
  "riskTolerance": {"suicideAttackThreshold": 0.75, "tradeWillingness": 1.5, "counterAttackTolerance": 0.875},
  "timing": {"earlyGameAggression": 1.5, "midGameAggression": 1.25, "lateGameAggression": 0.75,
             "turnThresholds": [2, 5]},
  "territory": {"territoryWeight": 0.5, "visionWeight": 0.25, "antiTurtleWeight": 2.0, "centerControlWeight": 0.5,
                "earlyDeploymentUrgency": 1.5, "minDeploymentRatio": 0.5, "stealthAwareness": 0.75,
                "invisibilityAwareness": 0.25}
})";

// Gives the tests a short call that lets a type error pass through, so the error tests can wrap it
// in a lambda and catch the refusal.
AIPersonality read(const Json& json) { return AIPersonality::fromJson(json); }

// The built-in default carries its own id and a named character, which a file without a character
// does not inherit. Both are replaced here, so the comparison covers the groups, meta and the
// remaining members in one step.
TEST(AIPersonality, AMinimalVersion2FileTakesEveryDefault) {
  AIPersonality expected = AIPersonality::defaultPersonality();
  expected.id = "probe";
  expected.character = AICharacter{};
  EXPECT_EQ(read(minimalFile()), expected);
}

// Spells out the fallback's numbers as literals, so that a changed default shows here even though
// the test above, which compares defaults with defaults, would still pass.
TEST(AIPersonality, TheBuiltInDefaultIsTheBalancedFallback) {
  const AIPersonality p = AIPersonality::defaultPersonality();
  // The text joins the id with the character's full name, so this line also checks name and title.
  EXPECT_EQ(p.toString(), "AIPersonality(default: Default, The Balanced)");
  EXPECT_EQ(p.author, "system");
  EXPECT_TRUE(p.enabled);
  EXPECT_EQ(p.createdAt, std::nullopt);
  EXPECT_EQ(p.character.archetype, CharacterArchetype::coolStrategist);
  EXPECT_EQ(p.character.lore.shortBio, "Fallback balanced personality");
  EXPECT_EQ(p.character.appearance.primaryColor, "#808080");
  EXPECT_EQ(p.meta.difficulty, 3);
  // Difficulty 3 goes with accuracy 0.6, the same one-fifth ratio that a version 2 meta uses to
  // derive a missing accuracy.
  EXPECT_EQ(p.meta.statAccuracy, 0.6);
  EXPECT_EQ(p.strategy.goalMaxTurns, 4);
  EXPECT_EQ(p.targeting.lowHpBonus, 1.2);
  EXPECT_EQ(p.positioning.championProximityWeight, 1.2);
  EXPECT_EQ(p.economy.flowEfficiencyTarget, 0.85);
  EXPECT_EQ(p.economy.maxFlowToHold, 3);
  EXPECT_EQ(p.riskTolerance.suicideAttackThreshold, 0.35);
  // Turns up to 3 are early, 4 to 7 are mid and later ones are late, as the phase cases further
  // down show.
  EXPECT_EQ(p.timing.turnThresholds, (std::vector<std::int64_t>{3, 7}));
  EXPECT_EQ(p.territory.centerControlWeight, 1.5);
  EXPECT_EQ(p.territory.minDeploymentRatio, 0.3);
}

// The separator belongs to the title: with an empty title the name stands alone, with no trailing
// comma.
TEST(AICharacter, FullNameJoinsTheTitleOnlyWhenThereIsOne) {
  AICharacter character;
  character.name = "Vessa";
  EXPECT_EQ(character.fullName(), "Vessa");
  character.title = "The Chariot";
  EXPECT_EQ(character.fullName(), "Vessa, The Chariot");
}

// Older files call the champion "king"; the champion key wins whenever it holds a value.
struct LegacyKeyCase {
  // The group names the top-level key to replace and members is the JSON text put there. Each case
  // states both expected values, so the group it leaves alone must still show its default, 1.0 for
  // the priority or 1.2 for the proximity weight.
  const char* group;
  const char* members;
  double championPriority;
  double championProximityWeight;
  // GoogleTest finds this friend through argument-dependent lookup and uses it to print the
  // parameter, which would otherwise appear as raw bytes.
  friend void PrintTo(const LegacyKeyCase& c, std::ostream* out) { *out << c.group << " " << c.members; }
};

class AIPersonalityLegacyKeys : public ::testing::TestWithParam<LegacyKeyCase> {};

TEST_P(AIPersonalityLegacyKeys, TheChampionKeyWinsOverTheKingKey) {
  Json file = minimalFile();
  // The assignment replaces the whole group instead of merging into it, so keys the case does not
  // list are absent and fall back to their defaults.
  file[GetParam().group] = parseJson(GetParam().members);
  const AIPersonality p = read(file);
  EXPECT_EQ(p.targeting.championPriority, GetParam().championPriority);
  EXPECT_EQ(p.positioning.championProximityWeight, GetParam().championProximityWeight);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, AIPersonalityLegacyKeys,
    ::testing::Values(LegacyKeyCase{"targeting", R"({"kingPriority": 0.7})", 0.7, 1.2},
                      LegacyKeyCase{"targeting", R"({"kingPriority": 0.7, "championPriority": 0.9})", 0.9, 1.2},
                      LegacyKeyCase{"targeting", R"({"championPriority": null, "kingPriority": 0.7})", 0.7, 1.2},
                      LegacyKeyCase{"targeting", R"({"kingPriority": null})", 1.0, 1.2},
                      LegacyKeyCase{"positioning", R"({"kingProximityWeight": 0.4})", 1.0, 0.4},
                      LegacyKeyCase{"positioning", R"({"kingProximityWeight": 0.4, "championProximityWeight": 2})", 1.0,
                                    2.0}),
    zv::test::printedName);

// Walks through the sources of the accuracy in order of strength: a stated value, then one derived
// from the difficulty, then the default.
TEST(AIPersonalityMeta, StatAccuracyFollowsTheDifficultyOnlyInsideAVersion2Meta) {
  Json file = minimalFile();
  // With no accuracy given, difficulty 4 yields 4 / 5 = 0.8.
  file["meta"] = Json{{"difficulty", 4}};
  EXPECT_EQ(read(file).meta.statAccuracy, 0.8);

  // A stated accuracy wins over the 0.8 that the same difficulty would yield.
  file["meta"] = Json{{"difficulty", 4}, {"statAccuracy", 0.25}};
  EXPECT_EQ(read(file).meta.statAccuracy, 0.25);

  // An empty meta still counts as a meta, but its difficulty falls back to 3 and so the result is
  // 0.6.
  file["meta"] = Json::object();
  EXPECT_EQ(read(file).meta.statAccuracy, 0.6);

  file.erase("meta");
  const AIPersonality withoutMeta = read(file);
  EXPECT_EQ(withoutMeta.meta.difficulty, 3);
  EXPECT_EQ(withoutMeta.meta.statAccuracy, 0.6);
}

// Compares whole records, so a null that altered any compared member would fail the test. Only
// optional objects are set to null as a whole; a required group such as timing may hold null
// members but must itself be an object.
TEST(AIPersonality, NullReadsAsAbsentForMembersAndWholeObjects) {
  Json file = minimalFile();
  file["author"] = nullptr;
  file["enabled"] = nullptr;
  file["createdAt"] = nullptr;
  // An object whose listed members are null must equal a character that is absent altogether,
  // nested appearance included.
  file["character"] = Json{{"name", nullptr}, {"appearance", nullptr}, {"archetype", nullptr}};
  file["meta"] = nullptr;
  file["territory"] = nullptr;
  file["strategy"] = Json{{"goalMaxTurns", nullptr}, {"preferredStance", nullptr}};
  file["timing"] = Json{{"turnThresholds", nullptr}};
  EXPECT_EQ(read(file), read(minimalFile()));
}

// Rounding down would turn -2.7 into -3, so the negative case tells truncation from flooring. It
// also shows that a negative value is kept and not clamped. This leniency belongs to goalMaxTurns;
// maxFlowToHold, for example, refuses even 3.0.
TEST(AIPersonality, GoalMaxTurnsTruncatesAnyNumberTowardZero) {
  Json file = minimalFile();
  file["strategy"] = Json{{"goalMaxTurns", 2.7}};
  EXPECT_EQ(read(file).strategy.goalMaxTurns, 2);
  file["strategy"] = Json{{"goalMaxTurns", -2.7}};
  EXPECT_EQ(read(file).strategy.goalMaxTurns, -2);
}

// Widening goes one way: an integer is accepted where a real is expected, but the error cases
// below refuse 3.0 where an integer is expected.
TEST(AIPersonality, RealMembersAcceptIntegers) {
  Json file = minimalFile();
  file["riskTolerance"] = Json{{"tradeWillingness", 2}};
  EXPECT_EQ(read(file).riskTolerance.tradeWillingness, 2.0);
}

// Each case changes one member of a valid file; the reader must refuse it and name that member.
struct FormatErrorCase {
  const char* name;
  // A dotted path from the root of the file to the member that is changed, such as
  // character.voiceLines.taunt.
  const char* member;
  const char* value;  // JSON text; empty removes the member
  // The path the reader must report. It can go deeper than the changed member, because a bad list
  // element is reported with its index, as in meta.tags[1].
  const char* path;
  friend void PrintTo(const FormatErrorCase& c, std::ostream* out) { *out << c.name; }
};

class AIPersonalityFormatErrors : public ::testing::TestWithParam<FormatErrorCase> {};

// Starts from the full file, so the one changed member is the only thing the reader can object to.
TEST_P(AIPersonalityFormatErrors, TheReaderRefusesAndNamesTheMember) {
  Json file = parseJson(kFullFile);
  const std::string value = GetParam().value;
  // A pointer is walked down the tree so that the final edit lands in the file itself and not in a
  // copy of a nested object.
  Json* target = &file;
  std::string member = GetParam().member;
  // Each pass takes one name off the front. For character.voiceLines.taunt the pointer moves to
  // character, then to voiceLines, and the loop ends with taunt left as the member to change.
  for (auto dot = member.find('.'); dot != std::string::npos; dot = member.find('.')) {
    // On a mutable object the subscript inserts a null for an unknown key, so a case must name
    // groups that exist in the full file.
    target = &(*target)[member.substr(0, dot)];
    member = member.substr(dot + 1);
  }
  // Empty text stands for removal because it is not valid JSON; a null member is written as the
  // text null instead.
  if (value.empty()) {
    target->erase(member);
  } else {
    (*target)[member] = parseJson(value);
  }
  // The read has to happen inside the lambda, so that the refusal is raised while the helper is
  // there to turn it into a path.
  EXPECT_EQ(test::typeErrorPath([&] { read(file); }), GetParam().path);
}

// Several cases mark the edge of what is tolerated. A whole real such as 2.0 or 3.0 is refused for
// integer members, and 1e300 is refused for goalMaxTurns because no 64-bit integer can hold it. An
// archetype given as a number is refused, although an unknown word is accepted and falls back. The
// closing lambda makes each name the test's suffix, so names must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Members, AIPersonalityFormatErrors,
    ::testing::Values(
        FormatErrorCase{"MissingId", "id", "", "id"}, FormatErrorCase{"NumericId", "id", "7", "id"},
        FormatErrorCase{"RealVersion", "version", "2.0", "version"},
        FormatErrorCase{"TextVersion", "version", R"("2")", "version"},
        FormatErrorCase{"MissingStrategy", "strategy", "", "strategy"},
        FormatErrorCase{"NullTiming", "timing", "null", "timing"},
        FormatErrorCase{"ListEconomy", "economy", "[]", "economy"},
        FormatErrorCase{"TextTerritory", "territory", R"("none")", "territory"},
        FormatErrorCase{"RealMaxFlow", "economy.maxFlowToHold", "3.0", "economy.maxFlowToHold"},
        FormatErrorCase{"RealDifficulty", "meta.difficulty", "4.0", "meta.difficulty"},
        FormatErrorCase{"RealChapter", "meta.storyChapter", "1.5", "meta.storyChapter"},
        FormatErrorCase{"HugeGoalTurns", "strategy.goalMaxTurns", "1e300", "strategy.goalMaxTurns"},
        FormatErrorCase{"NumberInTags", "meta.tags", "[\"rush\", 3]", "meta.tags[1]"},
        FormatErrorCase{"TextThreshold", "timing.turnThresholds", R"([3, "7"])", "timing.turnThresholds[1]"},
        FormatErrorCase{"RealThreshold", "timing.turnThresholds", "[3.0, 7]", "timing.turnThresholds[0]"},
        FormatErrorCase{"TextFlag", "enabled", R"("yes")", "enabled"},
        FormatErrorCase{"NumberAuthor", "author", "1", "author"},
        FormatErrorCase{"NumberUpdatedAt", "updatedAt", "20250305", "updatedAt"},
        FormatErrorCase{"TextReal", "targeting.lowHpBonus", R"("high")", "targeting.lowHpBonus"},
        FormatErrorCase{"NumberArchetype", "character.archetype", "2", "character.archetype"},
        FormatErrorCase{"ListAppearance", "character.appearance", "[]", "character.appearance"},
        FormatErrorCase{"TextRoles", "cardPreferences.preferredRoles", R"("attacker")",
                        "cardPreferences.preferredRoles"},
        FormatErrorCase{"TextVoiceLines", "character.voiceLines.taunt", R"("x")", "character.voiceLines.taunt"}),
    [](const auto& info) { return std::string(info.param.name); });

// A higher version number is no error; the file is read by the version 2 rules.
TEST(AIPersonality, AnyVersionFromTwoUpReadsAsVersion2) {
  Json file = parseJson(kFullFile);
  const AIPersonality version2 = read(file);
  file["version"] = 3;
  EXPECT_EQ(read(file), version2);
  // Without this check the equality above would also hold if both files were read by the version 1
  // rules, which ignore the character.
  EXPECT_EQ(version2.character.name, "Vessa");
}

// Removing the version is enough to switch to the version 1 rules. The full file still holds a
// character, a meta and a creation time that differ from the defaults, so a value leaking through
// would be visible. The author, the enabled flag and the groups are read as before.
TEST(AIPersonality, AVersion1FileIgnoresCharacterAndMetaAndTakesItsNameAndDescription) {
  Json file = parseJson(kFullFile);
  file.erase("version");
  file["name"] = "Old Chariot";
  file["description"] = "From the first release";
  const AIPersonality p = read(file);
  EXPECT_EQ(p.character.name, "Old Chariot");
  EXPECT_EQ(p.character.title, "");
  EXPECT_EQ(p.character.archetype, CharacterArchetype::coolStrategist);
  EXPECT_EQ(p.character.appearance, CharacterAppearance{});
  EXPECT_EQ(p.character.lore.shortBio, "From the first release");
  // The file's own lore says sun, so neutral proves that only the short biography was filled, and
  // that from the description.
  EXPECT_EQ(p.character.lore.faction, "neutral");
  EXPECT_EQ(p.meta.difficulty, 3);
  EXPECT_EQ(p.meta.statAccuracy, 0.6);
  EXPECT_EQ(p.meta.storyChapter, std::nullopt);
  EXPECT_EQ(p.createdAt, std::nullopt);
  EXPECT_EQ(p.author, "studio");
  EXPECT_FALSE(p.enabled);
  EXPECT_EQ(p.strategy.goalMaxTurns, 6);
  EXPECT_EQ(p.territory.antiTurtleWeight, 2.0);

  // With no name either, the id serves as the name. Writing version 1 explicitly selects the same
  // rules as leaving the version out.
  file.erase("name");
  file["version"] = 1;
  EXPECT_EQ(read(file).character.name, "arcana_07_the_chariot");
}

// The older version relaxes only the character and meta; a missing group is refused under its own
// name, just as in version 2.
TEST(AIPersonality, AVersion1FileStillNeedsTheSevenGroups) {
  Json file = minimalFile();
  file.erase("version");
  file.erase("riskTolerance");
  EXPECT_EQ(test::typeErrorPath([&] { read(file); }), "riskTolerance");
}

// One id and the catalogue data it must produce; the file around it is the minimal one, so the id
// is the only source for these values.
struct LegacyIdCase {
  const char* id;
  std::vector<std::string> tags;
  std::int64_t difficulty;
  CharacterArchetype archetype;
  friend void PrintTo(const LegacyIdCase& c, std::ostream* out) { *out << c.id; }
};

class AIPersonalityLegacyIds : public ::testing::TestWithParam<LegacyIdCase> {};

// Each file has no version and no meta, so tags, difficulty and archetype can come only from a
// lookup on the id. For castle_siege the difficulty becomes 4, yet the accuracy stays at 0.6 and
// not the 0.8 that a version 2 meta would derive.
TEST_P(AIPersonalityLegacyIds, AVersion1FileInfersItsCatalogueDataFromTheId) {
  Json file = minimalFile();
  file.erase("version");
  file["id"] = GetParam().id;
  const AIPersonality p = read(file);
  EXPECT_EQ(p.meta.tags, GetParam().tags);
  EXPECT_EQ(p.meta.difficulty, GetParam().difficulty);
  EXPECT_EQ(p.character.archetype, GetParam().archetype);
  // Stat accuracy does not follow the inferred difficulty.
  EXPECT_EQ(p.meta.statAccuracy, 0.6);
}

// The first five ids are known. The last two show that the lookup is case-sensitive and that an
// unknown id is no error: both give no tags, difficulty 3 and the coolStrategist archetype.
INSTANTIATE_TEST_SUITE_P(
    Ids, AIPersonalityLegacyIds,
    ::testing::Values(
        LegacyIdCase{"aggressive_rush", {"rush", "early_game", "high_risk"}, 2, CharacterArchetype::hotBloodedAttacker},
        LegacyIdCase{
            "balanced_standard", {"balanced", "adaptive", "beginner_friendly"}, 3, CharacterArchetype::coolStrategist},
        LegacyIdCase{"castle_siege", {"siege", "late_game", "patient"}, 4, CharacterArchetype::patientSiegeMaster},
        LegacyIdCase{"defensive_turtle", {"defensive", "safe", "counter"}, 3, CharacterArchetype::stoicGuardian},
        LegacyIdCase{"king_hunter", {"assassin", "focused", "finisher"}, 4, CharacterArchetype::coldAssassin},
        LegacyIdCase{"Defensive_Turtle", {}, 3, CharacterArchetype::coolStrategist},
        LegacyIdCase{"arcana_13_death", {}, 3, CharacterArchetype::coolStrategist}),
    zv::test::printedName);

// Loops over the table itself, so an archetype added to it is checked in both directions without a
// change here. Near misses in case or spelling, and no word at all, fall back to coolStrategist.
TEST(CharacterArchetypeJson, OnlyTheExactSnakeCaseWordNamesAnArchetype) {
  for (const auto& [archetype, word] : kCharacterArchetypeTable.entries) {
    EXPECT_EQ(CharacterArchetypeJson::fromJson(std::string(word)), archetype);
    EXPECT_EQ(CharacterArchetypeJson::toJson(archetype), word);
  }
  EXPECT_EQ(CharacterArchetypeJson::fromJson("Cold_Assassin"), CharacterArchetype::coolStrategist);
  EXPECT_EQ(CharacterArchetypeJson::fromJson("coldAssassin"), CharacterArchetype::coolStrategist);
  EXPECT_EQ(CharacterArchetypeJson::fromJson(std::nullopt), CharacterArchetype::coolStrategist);

  // The same fallback seen through the whole reader: an unknown word gives the default archetype
  // and no type error.
  Json file = minimalFile();
  file["character"] = Json{{"archetype", "COLD_ASSASSIN"}};
  EXPECT_EQ(read(file).character.archetype, CharacterArchetype::coolStrategist);
}

// The writer stamps times from the process clock, so the tests fix it.
class AIPersonalityWriter : public ::testing::Test {
 protected:
  // The instance is shared by the whole process, so it has to be in place before a test calls
  // toJson().
  void SetUp() override { Clock::setInstance(clock); }
  // Without this reset, tests that run later in the same process would still get this fixture's
  // clock.
  void TearDown() override { Clock::setInstance(nullptr); }

  // Shared with Clock, so the object that supplies the time written by toJson() also supplies the
  // expected time in the tests.
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
};

// Compares key lists in sequence, so it fails on a reordered key as well as on a missing or extra
// one. This works only while the JSON type keeps insertion order.
TEST_F(AIPersonalityWriter, KeysFollowTheFileOrderWithTheKingDuplicatesBesideTheChampionKeys) {
  const Json json = read(parseJson(kFullFile)).toJson();
  EXPECT_EQ(test::keysOf(json),
            (std::vector<std::string>{"id", "version", "author", "enabled", "createdAt", "updatedAt", "character",
                                      "meta", "strategy", "targeting", "positioning", "economy", "cardPreferences",
                                      "riskTolerance", "timing", "territory"}));
  // The type matters as much as the value, because the reader refuses a version written as 2.0.
  EXPECT_TRUE(json["version"].is_number_integer());
  EXPECT_EQ(json["version"], 2);
  EXPECT_EQ(test::keysOf(json["targeting"]),
            (std::vector<std::string>{"championPriority", "kingPriority", "castlePriority", "unitPriority",
                                      "lowHpBonus", "highThreatBonus", "killSecureBonus"}));
  // The duplicate carries the champion key's value, 2.5. On reading back the champion key wins, so
  // the pair still yields one value.
  EXPECT_EQ(json["targeting"]["kingPriority"], 2.5);
  EXPECT_EQ(test::keysOf(json["positioning"]),
            (std::vector<std::string>{"forwardBias", "flankingBonus", "clusterPenalty", "championProximityWeight",
                                      "kingProximityWeight", "safetyWeight", "stealthPositionBonus"}));
  EXPECT_EQ(json["positioning"]["kingProximityWeight"], 0.5);
  EXPECT_EQ(test::keysOf(json["meta"]),
            (std::vector<std::string>{"difficulty", "recommendedFor", "counters", "counteredBy", "tags",
                                      "unlockCondition", "isUnlocked", "storyChapter", "statAccuracy"}));
  EXPECT_EQ(test::keysOf(json["character"]),
            (std::vector<std::string>{"name", "title", "archetype", "gender", "age", "appearance", "personality",
                                      "lore", "voiceLines"}));
  EXPECT_EQ(json["character"]["archetype"], "noble_commander");
  EXPECT_EQ(test::keysOf(json["character"]["voiceLines"]),
            (std::vector<std::string>{"greeting", "turnStart", "attacking", "takingDamage", "winning", "losing",
                                      "thinking", "taunt", "lowHealth", "killConfirm"}));
  EXPECT_EQ(test::keysOf(json["strategy"]).back(), "goalMaxTurns");
  // The territory group has eight keys in the full file, and the writer must give back as many.
  EXPECT_EQ(test::keysOf(json["territory"]).size(), 8u);
}

TEST_F(AIPersonalityWriter, IntegersStayIntegersAndRealsStayReals) {
  const Json json = AIPersonality::defaultPersonality().toJson();
  EXPECT_TRUE(json["strategy"]["goalMaxTurns"].is_number_integer());
  EXPECT_TRUE(json["economy"]["maxFlowToHold"].is_number_integer());
  EXPECT_TRUE(json["meta"]["difficulty"].is_number_integer());
  EXPECT_TRUE(json["timing"]["turnThresholds"][0].is_number_integer());
  EXPECT_TRUE(json["targeting"]["championPriority"].is_number_float());
  // A real with a whole value keeps its fraction in the text, so it is still a float when the file
  // is parsed again.
  EXPECT_EQ(json["targeting"]["championPriority"].dump(), "1.0");
  // An unset optional is written as a null member and not left out. The reader treats null as
  // absent, so the round trip restores the unset state.
  EXPECT_TRUE(json["meta"]["unlockCondition"].is_null());
  EXPECT_TRUE(json["meta"]["storyChapter"].is_null());
}

// The expected text comes from the same conversion function and the same clock, so the test does
// not depend on the time zone of the machine. A stored creation time passes through unchanged,
// while updatedAt is replaced on every write.
TEST_F(AIPersonalityWriter, TimestampsAreLocalTimeWithoutAZoneAndCreatedAtIsKeptWhenStored) {
  const std::string now = localIsoTimestamp(clock->epochMicros());
  const Json fresh = AIPersonality::defaultPersonality().toJson();
  EXPECT_EQ(fresh["createdAt"], now);
  EXPECT_EQ(fresh["updatedAt"], now);

  const Json stored = read(parseJson(kFullFile)).toJson();
  EXPECT_EQ(stored["createdAt"], "2025-03-04T10:11:12.000");
  EXPECT_EQ(stored["updatedAt"], now);
}

TEST_F(AIPersonalityWriter, WritingAndReadingBackGivesTheSameRecord) {
  // The equality has to hold although toJson() stamps a new updatedAt in place of the stored one.
  const AIPersonality full = read(parseJson(kFullFile));
  EXPECT_EQ(test::roundTrip(full), full);

  // Without a stored creation time the copy carries the time of writing, and nothing else differs.
  const AIPersonality fallback = AIPersonality::defaultPersonality();
  AIPersonality copy = test::roundTrip(fallback);
  EXPECT_EQ(copy.createdAt, localIsoTimestamp(clock->epochMicros()));
  // Clearing the one member that writing filled in lets the plain equality check the rest of the
  // record.
  copy.createdAt.reset();
  EXPECT_EQ(copy, fallback);
}

// A list of thresholds, a turn, and the phase that turn must fall into.
struct TurnCase {
  std::vector<std::int64_t> thresholds;
  std::int64_t turn;
  AITimingPhase phase;
  friend void PrintTo(const TurnCase& c, std::ostream* out) {
    *out << "turn " << c.turn << " of " << c.thresholds.size() << " thresholds";
  }
};

class TimingConfigTurns : public ::testing::TestWithParam<TurnCase> {};

// The three aggression values differ, so a turn put into the wrong phase also shows as a wrong
// value. They are returned as stored, without arithmetic, which is why exact comparison is enough.
TEST_P(TimingConfigTurns, TheThresholdsSplitTheGameIntoItsThreePhases) {
  TimingConfig timing;
  timing.earlyGameAggression = 0.9;
  timing.midGameAggression = 1.0;
  timing.lateGameAggression = 1.1;
  timing.turnThresholds = GetParam().thresholds;
  EXPECT_EQ(timing.getPhaseForTurn(GetParam().turn), GetParam().phase);
  const double expected = GetParam().phase == AITimingPhase::early  ? 0.9
                          : GetParam().phase == AITimingPhase::late ? 1.1
                                                                    : 1.0;
  EXPECT_EQ(timing.getAggressionForTurn(GetParam().turn), expected);
}

// A threshold is the last turn of its phase: with 3 and 7, turn 3 is early, 4 and 7 are mid and 8
// is late. Fewer than two thresholds make the whole game mid. With 2, 4 and 6 only the first two
// count, because turn 5 is already late although it lies below 6.
INSTANTIATE_TEST_SUITE_P(
    Turns, TimingConfigTurns,
    ::testing::Values(TurnCase{{3, 7}, 1, AITimingPhase::early}, TurnCase{{3, 7}, 3, AITimingPhase::early},
                      TurnCase{{3, 7}, 4, AITimingPhase::mid}, TurnCase{{3, 7}, 7, AITimingPhase::mid},
                      TurnCase{{3, 7}, 8, AITimingPhase::late}, TurnCase{{3, 7}, 20, AITimingPhase::late},
                      TurnCase{{5}, 1, AITimingPhase::mid}, TurnCase{{5}, 9, AITimingPhase::mid},
                      TurnCase{{}, 1, AITimingPhase::mid}, TurnCase{{2, 4, 6}, 5, AITimingPhase::late}),
    zv::test::printedName);

TEST(TimingConfig, ASingleThresholdReadFromAFileMakesEveryTurnTheMidGame) {
  Json file = minimalFile();
  // The braces around 5 make a JSON array with one element, which is the list form the reader
  // requires.
  file["timing"] = Json{{"midGameAggression", 1.4}, {"turnThresholds", {5}}};
  const TimingConfig timing = read(file).timing;
  // The turns run on both sides of the lone threshold 5, and none of them may leave the mid phase.
  for (std::int64_t turn = 1; turn <= 12; ++turn) EXPECT_EQ(timing.getAggressionForTurn(turn), 1.4) << turn;
}

// A word other than these two means advancing, including the empty string and the word adaptive.
// Case is ignored but spaces are not trimmed, so a leading space is enough to lose the match.
TEST(StrategyConfig, OnlyAggressiveAndDefensiveNameTheirStancesInAnyCase) {
  const std::vector<std::pair<std::string, StrategicStance>> cases = {
      {"aggressive", StrategicStance::aggressive}, {"AGGRESSIVE", StrategicStance::aggressive},
      {"Defensive", StrategicStance::defensive},   {"adaptive", StrategicStance::advancing},
      {"advancing", StrategicStance::advancing},   {"", StrategicStance::advancing},
      {" aggressive", StrategicStance::advancing},
  };
  for (const auto& [word, stance] : cases) {
    StrategyConfig strategy;
    strategy.preferredStance = word;
    EXPECT_EQ(strategy.preferredStanceEnum(), stance) << word;
  }
}

// Unlike the stance, a role is compared with its case, so the listed word Support does not match
// the support role. The two lists are separate: being avoided does not come from, or change, being
// preferred.
TEST(CardPreferencesConfig, RolesMatchTheirNamesExactly) {
  CardPreferencesConfig preferences;
  preferences.preferredRoles = {"attacker", "Support"};
  preferences.avoidedRoles = {"defender"};
  EXPECT_TRUE(preferences.isPreferredRole(AIRole::attacker));
  EXPECT_FALSE(preferences.isPreferredRole(AIRole::support));
  EXPECT_FALSE(preferences.isPreferredRole(AIRole::defender));
  EXPECT_TRUE(preferences.isAvoidedRole(AIRole::defender));
  EXPECT_FALSE(preferences.isAvoidedRole(AIRole::attacker));
}

TEST(AIPersonality, ItsControllerSettingsFollowItsStrategyAndAThirdSummonForCheapUnits) {
  // The strategy values are moved to known numbers first, so the expected settings show which
  // fields are copied from the strategy and which are fixed.
  AIPersonality personality = AIPersonality::defaultPersonality();
  personality.strategy.aggressionLevel = 0.8;
  personality.strategy.retreatHealthThreshold = 0.25;
  personality.strategy.structureHealthThreshold = 0.4;
  const AIConfig expected{.mode = AIMode::basic,
                          .delayMs = 500,
                          .thinkDelayMs = 250,
                          .aggression = 0.8,
                          .useSpells = true,
                          .useAbilities = true,
                          .holdReactiveSpells = true,
                          .maxUnitsPerTurn = 2,
                          .retreatThreshold = 0.25,
                          .structureThreshold = 0.4};
  EXPECT_EQ(personality.toAIConfig(), expected);

  // Only the unit limit may change, from 2 to 3; comparing the full struct shows that the other
  // settings stay as they were.
  personality.economy.preferCheapUnits = true;
  AIConfig cheap = expected;
  cheap.maxUnitsPerTurn = 3;
  EXPECT_EQ(personality.toAIConfig(), cheap);
}

}  // namespace
}  // namespace zv
