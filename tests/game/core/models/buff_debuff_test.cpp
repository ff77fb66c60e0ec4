/*
 * Checks a buff or debuff on a unit and the condition that can limit it to certain combat targets.
 * The instance tests cover its id, stacks, duration countdown, short text, JSON form and the copy
 * made for fog. The condition tests cover reading and writing JSON, the text form and isMet, which
 * compares the set fields with a live unit. Many cases sit in parameter tables, so a new rule
 * often needs just another row.
 */
#include "game/core/models/buff_debuff.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/core/models/unit_on_board.h"
#include "game/match/match_ids.h"
#include "support/param_names.h"
#include "support/record_json.h"

namespace zv {
namespace {

using test::keysOf;
using test::typeErrorPath;

// Both kinds of id draw on one counter, so the first shield after two buffs gets number 3 and not
// 1. The numbers follow the order of the calls.
TEST(BuffDebuffIds, ShareTheMatchCounterWithShields) {
  MatchIds ids;
  EXPECT_EQ(generateBuffDebuffId(ids), "bd_1");
  EXPECT_EQ(generateBuffDebuffId(ids), "bd_2");
  EXPECT_EQ(generateShieldId(ids), "shield_3");
}

// One call of addStacks: the starting count and cap, the number added, the expected return value
// and the count afterwards.
struct StackCase {
  const char* name;
  int stacks;
  std::optional<int> maxStacks;
  int added;
  bool changed;
  int after;
  friend void PrintTo(const StackCase& c, std::ostream* out) { *out << c.name; }
};

class BuffDebuffAddStacks : public ::testing::TestWithParam<StackCase> {};

// The count is set directly on the instance, which allows starting points above the cap that
// addStacks would not produce itself.
TEST_P(BuffDebuffAddStacks, StaysWithinTheCapAndNeverLowersACount) {
  const auto& c = GetParam();
  BuffDebuffInstance instance{.name = "Rage", .stacks = c.stacks, .maxStacks = c.maxStacks};
  EXPECT_EQ(instance.addStacks(c.added), c.changed);
  EXPECT_EQ(instance.stacks, c.after);
}

// The result is true when the count really changed. 2 plus 5 with a cap of 3 is clamped to 3 and
// is a change; 3 plus 1 with the same cap is not. A count of 5 above a cap of 3 is kept, zero and
// negative amounts do nothing, and a cap of 0 does not push a count of 1 down.
INSTANTIATE_TEST_SUITE_P(Cases, BuffDebuffAddStacks,
                         ::testing::Values(StackCase{"NoCap", 1, std::nullopt, 3, true, 4},
                                           StackCase{"BelowCap", 1, 3, 1, true, 2},
                                           StackCase{"ClampedAtCap", 2, 3, 5, true, 3},
                                           StackCase{"AtCap", 3, 3, 1, false, 3},
                                           StackCase{"AboveCapKept", 5, 3, 1, false, 5},
                                           StackCase{"ZeroAdded", 1, std::nullopt, 0, false, 1},
                                           StackCase{"NegativeAdded", 2, 3, -1, false, 2},
                                           StackCase{"InvertedCapHoldsOne", 1, 0, 2, false, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BuffDebuffInstanceRecord, EffectiveModifiersCountOncePerStack) {
  BuffDebuffInstance instance{.stacks = 3,
                              .statModifiers = {{"atk", -2}, {"speed", 1}},
                              .manifestAtkModifiers = {{"fire", 2}},
                              .manifestDefModifiers = {{"void", -1}}};
  // Each modifier is multiplied by the stack count: -2 attack with 3 stacks gives -6.
  EXPECT_EQ(instance.getEffectiveStatModifiers(), (StatMap{{"atk", -6}, {"speed", 3}}));
  EXPECT_EQ(instance.getEffectiveManifestAtkModifiers(), (StatMap{{"fire", 6}}));
  EXPECT_EQ(instance.getEffectiveManifestDefModifiers(), (StatMap{{"void", -3}}));
  // The stored modifiers stay per stack. If a getter wrote its result back, the next call would
  // multiply by the stacks again.
  EXPECT_EQ(instance.statModifiers, (StatMap{{"atk", -2}, {"speed", 1}}));
}

// The remaining duration goes back to maxDuration. An instance without maxDuration has nothing to
// go back to, so its remaining 1 stays as it is.
TEST(BuffDebuffInstanceRecord, RefreshRestoresTheDurationGivenAtCreation) {
  BuffDebuffInstance timed{.durationMode = DurationMode::turnBased, .remainingDuration = 1, .maxDuration = 3};
  timed.refreshDuration();
  EXPECT_EQ(timed.remainingDuration, 3);
  BuffDebuffInstance untimed{.durationMode = DurationMode::turnBased, .remainingDuration = 1};
  untimed.refreshDuration();
  EXPECT_EQ(untimed.remainingDuration, 1);
}

// One call of tickTurn: the count before, whether it reports expiry, and the count after.
struct TickCase {
  const char* name;
  DurationMode mode;
  std::optional<int> count;
  bool expired;
  std::optional<int> after;
  friend void PrintTo(const TickCase& c, std::ostream* out) { *out << c.name; }
};

class BuffDebuffTickTurn : public ::testing::TestWithParam<TickCase> {};

// The return value tells the caller that the instance has run out in this very tick. The remaining
// modes keep their count even when they have one.
TEST_P(BuffDebuffTickTurn, CountsDownOnlyTurnBasedAndStackingCounts) {
  const auto& c = GetParam();
  BuffDebuffInstance instance{.durationMode = c.mode, .remainingDuration = c.count};
  EXPECT_EQ(instance.tickTurn(), c.expired);
  EXPECT_EQ(instance.remainingDuration, c.after);
}

// Expiry is reported on the step from 1 to 0. A count already at 0 stays there and returns false,
// so a further tick does not report the same expiry twice. A missing count never runs out.
INSTANTIATE_TEST_SUITE_P(Cases, BuffDebuffTickTurn,
                         ::testing::Values(TickCase{"TurnBasedTwo", DurationMode::turnBased, 2, false, 1},
                                           TickCase{"TurnBasedOne", DurationMode::turnBased, 1, true, 0},
                                           TickCase{"TurnBasedZero", DurationMode::turnBased, 0, false, 0},
                                           TickCase{"TurnBasedMissing", DurationMode::turnBased, std::nullopt, false,
                                                    std::nullopt},
                                           TickCase{"StackingOne", DurationMode::stacking, 1, true, 0},
                                           TickCase{"BattleBased", DurationMode::battleBased, 1, false, 1},
                                           TickCase{"EndOfTurn", DurationMode::endOfTurn, 1, false, 1},
                                           TickCase{"UntilAction", DurationMode::untilAction, 1, false, 1},
                                           TickCase{"Permanent", DurationMode::permanent, 1, false, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

struct DisplayCase {
  DurationMode mode;
  std::optional<int> count;
  const char* display;
  // Mode and count together name the case, since several modes appear with the same count.
  friend void PrintTo(const DisplayCase& c, std::ostream* out) {
    *out << kDurationModeTable.name(c.mode) << " " << (c.count ? std::to_string(*c.count) : "none");
  }
};

class BuffDebuffDurationDisplay : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(BuffDebuffDurationDisplay, ShowsTheShortFormOfEachMode) {
  BuffDebuffInstance instance{.durationMode = GetParam().mode, .remainingDuration = GetParam().count};
  EXPECT_EQ(instance.durationDisplay(), GetParam().display);
}

// T stands behind turn-based and stacking counts and B behind battle-based ones, with a question
// mark when the count is missing. The other three modes show a fixed text and ignore the count
// they are given here.
INSTANTIATE_TEST_SUITE_P(Modes, BuffDebuffDurationDisplay,
                         ::testing::Values(DisplayCase{DurationMode::permanent, 3, "∞"},
                                           DisplayCase{DurationMode::turnBased, 3, "3T"},
                                           DisplayCase{DurationMode::stacking, 2, "2T"},
                                           DisplayCase{DurationMode::turnBased, std::nullopt, "?T"},
                                           DisplayCase{DurationMode::battleBased, 1, "1B"},
                                           DisplayCase{DurationMode::battleBased, std::nullopt, "?B"},
                                           DisplayCase{DurationMode::endOfTurn, 0, "EOT"},
                                           DisplayCase{DurationMode::untilAction, 1, "Act"}),
                         zv::test::printedName);

// A stack count of 1 and a permanent duration are the defaults, and both are left out of the text.
// With 2 stacks and 3 turns left, the name is followed by x2 and then by the duration in brackets.
TEST(BuffDebuffInstanceText, NamesStacksAndDurationUnlessPermanent) {
  EXPECT_EQ((BuffDebuffInstance{.name = "Ward"}).toString(), "BuffDebuff(Ward)");
  EXPECT_EQ(
      (BuffDebuffInstance{.name = "Rage", .durationMode = DurationMode::turnBased, .remainingDuration = 3, .stacks = 2})
          .toString(),
      "BuffDebuff(Rage x2 (3T))");
  EXPECT_EQ((BuffDebuffInstance{.name = "Rage", .durationMode = DurationMode::endOfTurn}).toString(),
            "BuffDebuff(Rage (EOT))");
}

TEST(BuffDebuffInstanceJson, LeavesOutUnsetFieldsAndEmptyCollections) {
  const BuffDebuffInstance bare{.id = "bd_1", .name = "Ward"};
  // These ten keys are written even when just id and name were given, so a reader can count on
  // them. The rest appear when they are set.
  EXPECT_EQ(keysOf(bare.toJson()),
            (std::vector<std::string>{"id", "type", "category", "name", "durationMode", "stacks", "canBeDispelled",
                                      "visibleToEnemy", "appliedTurn", "appliedBattlePhase"}));
  EXPECT_EQ(bare.toJson()["type"], "buff");
  EXPECT_EQ(bare.toJson()["durationMode"], "permanent");
}

// Each optional field gets a value, so a key lost or moved when the writer changes breaks the
// comparison below. A new field should be added both here and in the key list.
TEST(BuffDebuffInstanceJson, WritesEveryKeyInOrderWhenSet) {
  const BuffDebuffInstance full{.id = "bd_2",
                                .type = BuffDebuffType::debuff,
                                .category = BuffDebuffCategory::curse,
                                .name = "Hex",
                                .description = "Weakened",
                                .sourceCardId = "aura:card_1",
                                .sourceName = "Witch",
                                .iconId = "hex",
                                .durationMode = DurationMode::battleBased,
                                .remainingDuration = 2,
                                .maxDuration = 2,
                                .stacks = 2,
                                .maxStacks = 3,
                                .canBeDispelled = false,
                                .statModifiers = {{"atk", -1}},
                                .manifestAtkModifiers = {{"fire", -1}},
                                .manifestDefModifiers = {{"fire", -2}},
                                .grantedAbilities = {"cursed"},
                                .removedAbilities = {"flying"},
                                .dotDamage = 1,
                                .dotManifest = "void",
                                .combatCondition = CombatCondition{.targetType = "unit"},
                                .appliedTurn = 4,
                                .appliedBattlePhase = 4,
                                .applyVfxId = "a",
                                .tickVfxId = "t",
                                .expireVfxId = "e",
                                .onExpireEffect = "destroy_unit"};
  const Json json = full.toJson();
  // The order is compared as well as the set of names, so the writer must keep emitting the keys
  // in this sequence.
  EXPECT_EQ(keysOf(json), (std::vector<std::string>{"id",
                                                    "type",
                                                    "category",
                                                    "name",
                                                    "description",
                                                    "sourceCardId",
                                                    "sourceName",
                                                    "iconId",
                                                    "durationMode",
                                                    "remainingDuration",
                                                    "maxDuration",
                                                    "stacks",
                                                    "maxStacks",
                                                    "canBeDispelled",
                                                    "statModifiers",
                                                    "manifestAtkModifiers",
                                                    "manifestDefModifiers",
                                                    "grantedAbilities",
                                                    "removedAbilities",
                                                    "dotDamage",
                                                    "dotManifest",
                                                    "visibleToEnemy",
                                                    "combatCondition",
                                                    "appliedTurn",
                                                    "appliedBattlePhase",
                                                    "applyVfxId",
                                                    "tickVfxId",
                                                    "expireVfxId",
                                                    "onExpireEffect"}));
  EXPECT_EQ(json["type"], "debuff");
  EXPECT_EQ(json["category"], "curse");
  EXPECT_EQ(json["statModifiers"], (Json{{"atk", -1}}));
  // The nested condition keeps its own snake_case keys, although the keys of the record around it
  // are in camelCase.
  EXPECT_EQ(json["combatCondition"], (Json{{"target_type", "unit"}}));
  EXPECT_EQ(json["canBeDispelled"], false);
}

TEST(BuffDebuffInstanceFog, CopiesAreIndependent) {
  BuffDebuffInstance original{.name = "Rage", .statModifiers = {{"atk", 2}}, .grantedAbilities = {"flying"}};
  BuffDebuffInstance copy = original.copyForFog();
  // Equality comes first, to show that the copy lost nothing. The original is changed only
  // afterwards.
  EXPECT_EQ(copy, original);
  // The map and the list are the members where sharing would show: a change in the original must
  // not reach the copy that was made earlier.
  original.statModifiers["atk"] = 5;
  original.grantedAbilities.push_back("hover");
  EXPECT_EQ(copy.statModifiers, (StatMap{{"atk", 2}}));
  EXPECT_EQ(copy.grantedAbilities, (std::vector<std::string>{"flying"}));
}

// --- Combat conditions ----------------------------------------------------------------------------

TEST(CombatConditionJson, ReadsTheSnakeCaseKeysAndWritesOnlySetOnes) {
  // Seven known keys and one unknown one. The minimum is written as the integer 0, to show that
  // whole numbers are accepted for a fraction and that zero counts as set.
  const Json json = parseJson(R"({"target_karma": "dark", "target_type": "champion", "target_subtype": "beast",
      "target_min_hp_percent": 0, "target_max_hp_percent": 0.5, "target_has_status": "Stealthed",
      "target_not_status": "flying", "other": 1})");
  const CombatCondition condition = CombatCondition::fromJson(json);
  EXPECT_EQ(condition.targetKarma, "dark");
  EXPECT_EQ(condition.targetMinHpPercent, 0.0);
  EXPECT_EQ(condition.targetMaxHpPercent, 0.5);
  EXPECT_EQ(condition.targetNotStatus, "flying");
  // The expected output is the input with two changes: the unknown key is dropped, and the integer
  // 0 becomes 0.0 because the field holds a floating-point number.
  Json expected = json;
  expected.erase("other");
  expected["target_min_hp_percent"] = 0.0;
  EXPECT_EQ(condition.toJson(), expected);
  // Looks at the stored kind of number, which a comparison by value need not tell apart.
  EXPECT_TRUE(condition.toJson()["target_min_hp_percent"].is_number_float());
  // With no keys there is nothing to write, so an empty condition survives the round trip as an
  // empty object.
  EXPECT_EQ(CombatCondition::fromJson(Json::object()).toJson(), Json::object());
}

// A value of the wrong kind is an error that names its key. It is not treated as missing, since a
// dropped field would make the condition hold for more targets.
TEST(CombatConditionJson, RefusesAKeyOfTheWrongKind) {
  EXPECT_EQ(typeErrorPath([] { CombatCondition::fromJson(Json{{"target_type", 3}}); }), "target_type");
  EXPECT_EQ(typeErrorPath([] {
              CombatCondition::fromJson(Json{{"target_max_hp_percent", "half"}});
            }),
            "target_max_hp_percent");
}

TEST(CombatConditionText, JoinsOnePhrasePerSetField) {
  EXPECT_EQ(CombatCondition{}.toString(), "always");
  // 25.5 percent is shown as 25, so the text does not round to the nearest whole number.
  EXPECT_EQ((CombatCondition{.targetMinHpPercent = 0.255}).toString(), "target HP >= 25%");
  // In double arithmetic 0.29 times 100 falls just short of 29. Cutting off the product would
  // print 28, so the conversion has to allow for that tiny error.
  EXPECT_EQ((CombatCondition{.targetMaxHpPercent = 0.29}).toString(), "target HP <= 29%");
  // With all seven fields set, the phrases follow a fixed order and are joined by a comma and a
  // space.
  EXPECT_EQ((CombatCondition{.targetKarma = "light",
                             .targetType = "building",
                             .targetSubtype = "golem",
                             .targetMinHpPercent = 0.1,
                             .targetMaxHpPercent = 0.75,
                             .targetHasStatus = "flying",
                             .targetNotStatus = "Stealthed"})
                .toString(),
            "vs light karma, vs building, vs golem, target HP >= 10%, target HP <= 75%, target has flying, "
            "target not Stealthed");
}

class CombatConditionTarget : public ::testing::Test {
 protected:
  // Built anew for each test, so changes to category, hit points or statuses stay within one test.
  // The base maximum is 10 hit points.
  UnitRef target =
      makeUnit(makeCardRef(CardModel{.id = "t", .subtype = "beast", .karma = "dark", .stats = CardStats{.hp = 10}}),
               "unit_2", Player::player2, {3, 3});
};

TEST_F(CombatConditionTarget, WithoutFieldsAlwaysHolds) { EXPECT_TRUE(CombatCondition{}.isMet(*target)); }

TEST_F(CombatConditionTarget, ComparesKarmaCategoryAndSubtypeExactly) {
  EXPECT_TRUE((CombatCondition{.targetKarma = "dark"}).isMet(*target));
  // The comparison is case-sensitive, so "Dark" does not match the card's "dark".
  EXPECT_FALSE((CombatCondition{.targetKarma = "Dark"}).isMet(*target));
  EXPECT_TRUE((CombatCondition{.targetType = "unit"}).isMet(*target));
  EXPECT_FALSE((CombatCondition{.targetType = "champion"}).isMet(*target));
  // The type is compared with the unit's own category, which can change on the board while its
  // card stays the same.
  target->category = UnitCategory::champion;
  EXPECT_TRUE((CombatCondition{.targetType = "champion"}).isMet(*target));
  EXPECT_TRUE((CombatCondition{.targetSubtype = "beast"}).isMet(*target));
  // All set fields must hold together: the karma matches here, but the subtype does not, so the
  // whole condition fails.
  EXPECT_FALSE((CombatCondition{.targetKarma = "dark", .targetSubtype = "golem"}).isMet(*target));
}

TEST_F(CombatConditionTarget, HitPointBoundsAreInclusiveFractionsOfMaximumHp) {
  const CombatCondition atMostHalf{.targetMaxHpPercent = 0.5};
  // 5 of 10 is exactly one half, and the upper bound includes it.
  target->hp = 5;
  EXPECT_TRUE(atMostHalf.isMet(*target));
  // The bonus raises the maximum from 10 to 100, and the fraction is taken from that total. 51 of
  // 100 is just above one half and fails, while 50 passes again.
  target->bonuses[BonusSource::permanent].hp = 90;  // maximum 100
  target->hp = 51;
  EXPECT_FALSE(atMostHalf.isMet(*target));
  target->hp = 50;
  EXPECT_TRUE(atMostHalf.isMet(*target));
  // Still at 50 of 100, the lower bound of 0.5 holds as well, so both bounds include their own
  // value. A bound of 0.51 is already too high.
  EXPECT_TRUE((CombatCondition{.targetMinHpPercent = 0.5}).isMet(*target));
  EXPECT_FALSE((CombatCondition{.targetMinHpPercent = 0.51}).isMet(*target));
  // This replaces the bonus of 90, so the maximum is 10 minus 10. With a maximum of zero there is
  // no fraction to compare, and the bound counts as not met, even though 0 hit points might seem
  // to be below one half.
  target->bonuses[BonusSource::permanent].hp = -10;  // maximum 0
  target->hp = 0;
  EXPECT_FALSE(atMostHalf.isMet(*target));
}

TEST_F(CombatConditionTarget, TestsTheStatusListOnly) {
  const CombatCondition stealthed{.targetHasStatus = "Stealthed"};
  const CombatCondition notStealthed{.targetNotStatus = "Stealthed"};
  // An ability granted by a buff has the same name but is not in the status list. The condition
  // that asks for the status therefore fails, and the one that forbids it holds.
  target->bonuses[BonusSource::buff].grantedAbilities = {"Stealthed"};
  EXPECT_FALSE(stealthed.isMet(*target));
  EXPECT_TRUE(notStealthed.isMet(*target));
  // Once the name is in the status list, both answers turn round.
  target->statuses = {"Stealthed"};
  EXPECT_TRUE(stealthed.isMet(*target));
  EXPECT_FALSE(notStealthed.isMet(*target));
}

}  // namespace
}  // namespace zv
