/*
 * Tests how a unit on the board is built from its card and how its derived values are worked out.
 * The helpers make a card and place a unit on it; a test then writes to the unit's base fields or
 * to its per-source bonus records and reads back a sum, a map, a choice of manifest or a level.
 * Construction does not apply passives or gold scaling, so tests of those call applyCardPassives
 * or refreshGoldScalingBonuses first. The sums are worked out from the records at each call, so a
 * test can change a record and ask again. Several tests push values to the ends of the int range,
 * where results must stop instead of wrapping.
 */
#include "game/core/models/unit_on_board.h"

#include "support/param_names.h"
#include "support/unit_ability_sources.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zv {
namespace {

// Passing no stats at all differs from passing stats with unset fields: the two lead to different
// unit defaults, so the optional is handed on as it is.
CardRef cardWith(std::optional<CardStats> stats, std::vector<CardEffect> effects = {}) {
  return makeCardRef(CardModel{
      .id = "unit_test", .name = "Tester", .type = "unit", .stats = std::move(stats), .effects = std::move(effects)});
}

// The unit stands at {7, 7}, and the range tests below count their distances from that cell.
UnitRef unitWith(std::optional<CardStats> stats, std::vector<CardEffect> effects = {}) {
  return makeUnit(cardWith(std::move(stats), std::move(effects)), "unit_1", Player::player1, {7, 7});
}

// The keyword goes into the effect field, and the value map holds its settings, such as the feral
// word or the gold rate. Left out, the map is unset, which is not the same as an empty object.
CardEffect cardPassive(std::string keyword, std::optional<Json> valueMap = std::nullopt) {
  return CardEffect{.trigger = "passive", .effect = std::move(keyword), .valueMap = std::move(valueMap)};
}

// Sets just the range of each manifest's attack configuration. A manifest left out has no
// configuration and falls back to range 1.
TextKeyedMap<ManifestAttackConfig> ranges(std::initializer_list<std::pair<std::string, int>> entries) {
  TextKeyedMap<ManifestAttackConfig> out;
  for (const auto& [manifest, range] : entries) out.emplace(manifest, ManifestAttackConfig{.range = range});
  return out;
}

// --- Construction ---------------------------------------------------------------------------------

TEST(UnitConstruction, CardWithoutStatsGivesTheUnitDefaults) {
  // These are the values a unit gets from a card with no stats block. Vision is 3 here but 5 for a
  // card that has stats without a vision, so the two fallbacks must stay apart.
  const UnitRef unit = unitWith(std::nullopt);
  EXPECT_EQ(unit->hp, 1);
  EXPECT_EQ(unit->atk, 0);
  EXPECT_EQ(unit->def, 0);
  EXPECT_EQ(unit->speed, 0);
  EXPECT_EQ(unit->move, 2);
  EXPECT_EQ(unit->attackRange, 1);
  EXPECT_EQ(unit->visionRange, 3);
  EXPECT_EQ(unit->level, 1);
  EXPECT_EQ(unit->width, 1);
  EXPECT_EQ(unit->height, 1);
  EXPECT_TRUE(unit->manifestAtk.empty());
  EXPECT_TRUE(unit->manifestDef.empty());
  EXPECT_TRUE(unit->effectiveness.empty());
  EXPECT_EQ(unit->maxHp(), 1);
  EXPECT_TRUE(unit->isNonStructure());
  EXPECT_FALSE(unit->isCastle());
}

TEST(UnitConstruction, StatsWithoutVisionGiveFiveAndANamedVisionWins) {
  // The first unit gets the fallback of 5 and the second its card's own 2.
  EXPECT_EQ(unitWith(CardStats{.hp = 4})->visionRange, 5);
  EXPECT_EQ(unitWith(CardStats{.hp = 4, .visionRange = 2})->visionRange, 2);
  // The last argument of makeUnit sets board properties that do not come from the card. Its vision
  // of 1 replaces the 5 that stats without a vision would give.
  const UnitRef wall =
      makeUnit(cardWith(CardStats{.hp = 3, .isStructure = true}), "player1_wall_0", Player::player1, {2, 2},
               {.blocksMovement = true,
                .blocksVision = true,
                .category = UnitCategory::building,
                .visionRange = 1,
                .zIndex = 5});
  EXPECT_EQ(wall->visionRange, 1);
  EXPECT_EQ(wall->zIndex, 5);
  EXPECT_TRUE(wall->blocksMovement);
  EXPECT_TRUE(wall->blocksVision);
  EXPECT_EQ(wall->category, UnitCategory::building);
  EXPECT_FALSE(wall->isNonStructure());
  // The named vision also replaces the 3 of a card without stats, so it comes before either
  // fallback.
  EXPECT_EQ(makeUnit(cardWith(std::nullopt), "w", std::nullopt, {0, 0}, {.visionRange = 1})->visionRange, 1);
}

TEST(UnitConstruction, CopiesTheCardNumbersManifestsAndFootprint) {
  // One manifest number is set in each group, so the comparisons with whole maps also show that
  // manifests the card leaves unset get no entry of their own.
  CardStats stats{.atk = 3,
                  .def = 2,
                  .slashAtk = 4,
                  .fireDef = 2,
                  .fireEffectiveness = 3,
                  .hp = 12,
                  .speed = 5,
                  .move = 3,
                  .attackRange = 2,
                  .level = 2,
                  .zodiacSign = "Leo",
                  .suit = "wands",
                  .basicAttackManifests = {"slash"},
                  .width = 2,
                  .height = 3};
  const UnitRef unit = unitWith(stats);
  EXPECT_EQ(unit->hp, 12);
  EXPECT_EQ(unit->atk, 3);
  EXPECT_EQ(unit->def, 2);
  EXPECT_EQ(unit->speed, 5);
  EXPECT_EQ(unit->move, 3);
  EXPECT_EQ(unit->attackRange, 2);
  EXPECT_EQ(unit->level, 2);
  EXPECT_EQ(unit->manifestAtk, (StatMap{{"slash", 4}}));
  EXPECT_EQ(unit->manifestDef, (StatMap{{"fire", 2}}));
  EXPECT_EQ(unit->effectiveness, (StatMap{{"fire", 3}}));
  EXPECT_EQ(unit->basicAttackManifests, (std::vector<std::string>{"slash"}));
  EXPECT_EQ(unit->zodiacSign, "Leo");
  EXPECT_EQ(unit->suit, "wands");
  EXPECT_EQ(unit->width, 2);
  EXPECT_EQ(unit->height, 3);
  EXPECT_TRUE(unit->statuses.empty());
  EXPECT_FALSE(unit->feralBehavior.has_value());
}

// The two fallbacks run in opposite directions. For the suit the card comes first: "cups" beats
// the "swords" of the stats. For the basic manifests the stats come first, and the card's list
// steps in because the stats name none.
TEST(UnitConstruction, CardSuitWinsOverTheStatsSuitAndBasicManifestsFallBackToTheCard) {
  const CardRef card = makeCardRef(CardModel{.id = "c",
                                             .suit = "cups",
                                             .stats = CardStats{.hp = 1, .suit = "swords"},
                                             .basicAttackManifests = std::vector<std::string>{"crush"}});
  const UnitRef unit = makeUnit(card, "unit_2", Player::player2, {1, 1});
  EXPECT_EQ(unit->suit, "cups");
  EXPECT_EQ(unit->basicAttackManifests, (std::vector<std::string>{"crush"}));
}

TEST(UnitConstruction, ReadsRealCardJsonTruncatingFractions) {
  const CardModel card = CardModel::fromJson(parseJson(R"({"id": "u", "name": "U", "type": "unit", "karma": "x",
      "cost": 1, "rarity": "common", "card_number": "1", "description": "", "effects": [],
      "stats": {"hp": 6.9, "slashAtk": 2.9, "atk": -2.9}})"));
  const UnitRef unit = makeUnit(makeCardRef(card), "unit_3", Player::player1, {0, 0});
  EXPECT_EQ(unit->hp, 6);
  EXPECT_EQ(unit->atk, -2);
  EXPECT_EQ(unit->getManifestAtk("slash"), 2);
}

// --- Card passives --------------------------------------------------------------------------------

TEST(UnitCardPassives, AddsEachPassiveKeywordOnceAndSkipsOtherTriggers) {
  // The list holds a repeat, an empty keyword and an effect with another trigger. Just "flying"
  // and "stealth" reach the status list, in card order.
  const UnitRef unit =
      unitWith(CardStats{.hp = 3}, {cardPassive("flying"), cardPassive(""), cardPassive("flying"),
                                    CardEffect{.trigger = "on_kill", .effect = "heal"}, cardPassive("stealth")});
  unit->applyCardPassives();
  EXPECT_EQ(unit->statuses, (std::vector<std::string>{"flying", "stealth"}));
  EXPECT_FALSE(unit->feralBehavior.has_value());
}

// One value map on a feral passive and the behaviour it should lead to. An unset map and an empty
// object are separate cases because they reach the lookup in different ways.
struct FeralCase {
  std::optional<Json> valueMap;
  FeralBehavior expected;
  // Prints the JSON itself, since these cases have no name field to show in a failure.
  friend void PrintTo(const FeralCase& c, std::ostream* out) {
    *out << (c.valueMap ? c.valueMap->dump() : "no value map");
  }
};

class UnitFeralBehavior : public ::testing::TestWithParam<FeralCase> {};

// The word sets feralBehavior, while the status list receives the keyword "feral" whatever the
// word is.
TEST_P(UnitFeralBehavior, FollowsTheFeralBehaviourWord) {
  const UnitRef unit = unitWith(CardStats{.hp = 3}, {cardPassive("feral", GetParam().valueMap)});
  unit->applyCardPassives();
  EXPECT_EQ(unit->feralBehavior, GetParam().expected);
  EXPECT_EQ(unit->statuses, (std::vector<std::string>{"feral"}));
}

// The words are matched exactly in their underscore spelling: "retaliateOnly", which is how the
// enumerator is spelt, does not match. A missing, unknown or non-text word ends in hostile, so a
// mistake in card data gives an aggressive unit and no error.
INSTANTIATE_TEST_SUITE_P(Words, UnitFeralBehavior,
                         ::testing::Values(FeralCase{std::nullopt, FeralBehavior::hostile},
                                           FeralCase{Json::object(), FeralBehavior::hostile},
                                           FeralCase{Json{{"feral_behavior", "passive"}}, FeralBehavior::passive},
                                           FeralCase{Json{{"feral_behavior", "retaliate_only"}},
                                                     FeralBehavior::retaliateOnly},
                                           FeralCase{Json{{"feral_behavior", "hostile_after_attacked"}},
                                                     FeralBehavior::hostileAfterAttacked},
                                           FeralCase{Json{{"feral_behavior", "retaliateOnly"}}, FeralBehavior::hostile},
                                           FeralCase{Json{{"feral_behavior", 3}}, FeralBehavior::hostile}),
                         zv::test::printedName);

// The second passive overwrites the behaviour set by the first, while the status stays listed
// once. The order of effects on the card therefore matters.
TEST(UnitCardPassives, TheLaterOfTwoFeralPassivesDecides) {
  const UnitRef unit = unitWith(CardStats{.hp = 3}, {cardPassive("feral", Json{{"feral_behavior", "passive"}}),
                                                     cardPassive("feral", Json{{"feral_behavior", "retaliate_only"}})});
  unit->applyCardPassives();
  EXPECT_EQ(unit->feralBehavior, FeralBehavior::retaliateOnly);
  EXPECT_EQ(unit->statuses, (std::vector<std::string>{"feral"}));
}

// --- Gold scaling ---------------------------------------------------------------------------------

struct GoldCase {
  // One set of scaling options, an amount of gold and the fire bonus that should follow.
  const char* name;
  Json valueMap;
  int gold;
  std::optional<int> fireBonus;  // unset: no entry at all
  friend void PrintTo(const GoldCase& c, std::ostream* out) { *out << c.name; }
};

class UnitGoldScaling : public ::testing::TestWithParam<GoldCase> {};

// The bonus is gold divided by the rate in whole numbers, held to the cap, and stored under the
// manifest the passive names.
TEST_P(UnitGoldScaling, GivesGoldOverGoldPerPointUpToTheCap) {
  const UnitRef unit = unitWith(CardStats{.hp = 3}, {cardPassive("gold_scaling_atk", GetParam().valueMap)});
  // This entry belongs to a manifest the passive does not name. The refresh must clear the record
  // before filling it, or the 9 on "stab" would survive.
  unit->bonuses[BonusSource::goldScaling].manifestAtk["stab"] = 9;  // left from an earlier refresh
  unit->refreshGoldScalingBonuses(GetParam().gold);
  if (GetParam().fireBonus) {
    EXPECT_EQ(unit->bonuses[BonusSource::goldScaling].manifestAtk, (StatMap{{"fire", *GetParam().fireBonus}}));
  } else {
    // A bonus of zero is stored as no entry rather than as a 0, so a map comparison or a lookup by
    // key sees nothing there.
    EXPECT_TRUE(unit->bonuses[BonusSource::goldScaling].manifestAtk.empty());
  }
}

// Without options the rate is 3 and the cap 5: 7 gold gives 7 / 3 = 2, and 100 gives 33, cut to 5.
// In OwnRate the 2.7 is truncated to 2 before dividing, so 9 gold gives 4 and not 3. A rate of 0
// gives nothing instead of dividing by zero, and a rate given as text falls back to 3, so 6 gold
// gives 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnitGoldScaling,
    ::testing::Values(
        GoldCase{"Gold7", Json{{"manifest", "fire"}}, 7, 2},
        GoldCase{"Gold100Capped", Json{{"manifest", "fire"}}, 100, 5},
        GoldCase{"Gold2NoEntry", Json{{"manifest", "fire"}}, 2, std::nullopt},
        GoldCase{"NegativeGold", Json{{"manifest", "fire"}}, -9, std::nullopt},
        GoldCase{"OwnRate", Json{{"manifest", "fire"}, {"gold_per_atk", 2.7}, {"max_atk_bonus", 9}}, 9, 4},
        GoldCase{"RateZero", Json{{"manifest", "fire"}, {"gold_per_atk", 0}}, 100, std::nullopt},
        GoldCase{"RateNotANumber", Json{{"manifest", "fire"}, {"gold_per_atk", "2"}}, 6, 2},
        GoldCase{"NoManifest", Json::object(), 100, std::nullopt},
        GoldCase{"ManifestNotText", Json{{"manifest", 4}}, 100, std::nullopt},
        GoldCase{"NegativeCapGivesNothing", Json{{"manifest", "fire"}, {"max_atk_bonus", -1}}, 100, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Each passive gives 9 / 3 = 3, and the sum of 6 is above the default cap of 5. The cap therefore
// holds for one passive at a time and not for the total.
TEST(UnitGoldScalingSum, PassivesOnOneManifestAddUp) {
  const UnitRef unit = unitWith(CardStats{.hp = 3}, {cardPassive("gold_scaling_atk", Json{{"manifest", "fire"}}),
                                                     cardPassive("gold_scaling_atk", Json{{"manifest", "fire"}})});
  unit->refreshGoldScalingBonuses(9);
  EXPECT_EQ(unit->bonuses[BonusSource::goldScaling].manifestAtk, (StatMap{{"fire", 6}}));
}

// --- Effective stats ------------------------------------------------------------------------------

using StatGetter = int (UnitOnBoard::*)() const;

// A base stat of the unit, or one number of one of its bonus records, and the sum that counts it.
struct BonusCase {
  // Also compared as text further down to tell one row of the table from another, so names must
  // differ among rows with the same getter.
  const char* name;
  // Set for a base stat, in which case source stays unset. Otherwise source and bonus are set
  // together and this stays null.
  int UnitOnBoard::*base = nullptr;
  std::optional<BonusSource> source{};
  int UnitBonus::*bonus = nullptr;
  StatGetter getter = nullptr;

  // The source decides which of the two member pointers is followed. A case with neither part
  // filled would follow a null member pointer, so rows are built with baseCase or recordCase. The
  // result is a reference, which lets a test write to the field as well.
  int& field(UnitOnBoard& unit) const { return source ? unit.bonuses[*source].*bonus : unit.*base; }
  friend void PrintTo(const BonusCase& c, std::ostream* out) { *out << c.name; }
};

// Makes a row for a field of the unit itself. Leaving the source unset is what sends field() to
// the base pointer.
constexpr BonusCase baseCase(const char* name, int UnitOnBoard::*base, StatGetter getter) {
  return BonusCase{name, base, std::nullopt, nullptr, getter};
}

// Makes a row for one number in the bonus record of one source.
constexpr BonusCase recordCase(const char* name, BonusSource source, int UnitBonus::*bonus, StatGetter getter) {
  return BonusCase{name, nullptr, source, bonus, getter};
}

// Runs once for each row of kBonusCases, both for the plain sum and for the extremes.
class UnitEffectiveStatSums : public ::testing::TestWithParam<BonusCase> {};

// Comparing with the value read beforehand keeps the test independent of the defaults. A group
// missing from the sum would leave the result unchanged, and one counted twice would raise it by
// 6.
TEST_P(UnitEffectiveStatSums, CountEveryGroupOfTheStat) {
  const UnitRef unit = unitWith(CardStats{.hp = 3});
  const int before = ((*unit).*GetParam().getter)();
  GetParam().field(*unit) += 3;
  EXPECT_EQ(((*unit).*GetParam().getter)(), before + 3);
}

// These pointers also group the table: rows that share a getter are the parts of one sum. Base
// move and move with items are therefore two separate groups, although they share some fields.
constexpr auto kAtk = &UnitOnBoard::effectiveAtkWithItems;
constexpr auto kDef = &UnitOnBoard::effectiveDefWithItems;
constexpr auto kSpeed = &UnitOnBoard::effectiveSpeedWithItems;
constexpr auto kVision = &UnitOnBoard::effectiveVisionWithItems;
constexpr auto kMoveAll = &UnitOnBoard::effectiveMoveWithItems;
constexpr auto kMoveBase = &UnitOnBoard::effectiveMove;

// A source that is new in one of these sums needs a row here. Without it neither the plain test
// nor the test of the extremes would touch that source. Vision has no permanent row, and
// effectiveMove has just its base and socket rows, because those sums leave the other sources out.
constexpr BonusCase kBonusCases[] = {
    baseCase("AtkBase", &UnitOnBoard::atk, kAtk),
    recordCase("AtkSocket", BonusSource::socket, &UnitBonus::atk, kAtk),
    recordCase("AtkItem", BonusSource::item, &UnitBonus::atk, kAtk),
    recordCase("AtkEquipment", BonusSource::equipment, &UnitBonus::atk, kAtk),
    recordCase("AtkShield", BonusSource::shield, &UnitBonus::atk, kAtk),
    recordCase("AtkBuff", BonusSource::buff, &UnitBonus::atk, kAtk),
    recordCase("AtkPermanent", BonusSource::permanent, &UnitBonus::atk, kAtk),
    baseCase("DefBase", &UnitOnBoard::def, kDef),
    recordCase("DefSocket", BonusSource::socket, &UnitBonus::def, kDef),
    recordCase("DefItem", BonusSource::item, &UnitBonus::def, kDef),
    recordCase("DefEquipment", BonusSource::equipment, &UnitBonus::def, kDef),
    recordCase("DefShield", BonusSource::shield, &UnitBonus::def, kDef),
    recordCase("DefBuff", BonusSource::buff, &UnitBonus::def, kDef),
    recordCase("DefPermanent", BonusSource::permanent, &UnitBonus::def, kDef),
    baseCase("SpeedBase", &UnitOnBoard::speed, kSpeed),
    recordCase("SpeedSocket", BonusSource::socket, &UnitBonus::speed, kSpeed),
    recordCase("SpeedItem", BonusSource::item, &UnitBonus::speed, kSpeed),
    recordCase("SpeedEquipment", BonusSource::equipment, &UnitBonus::speed, kSpeed),
    recordCase("SpeedShield", BonusSource::shield, &UnitBonus::speed, kSpeed),
    recordCase("SpeedBuff", BonusSource::buff, &UnitBonus::speed, kSpeed),
    recordCase("SpeedPermanent", BonusSource::permanent, &UnitBonus::speed, kSpeed),
    baseCase("VisionBase", &UnitOnBoard::visionRange, kVision),
    recordCase("VisionSocket", BonusSource::socket, &UnitBonus::vision, kVision),
    recordCase("VisionItem", BonusSource::item, &UnitBonus::vision, kVision),
    recordCase("VisionEquipment", BonusSource::equipment, &UnitBonus::vision, kVision),
    recordCase("VisionShield", BonusSource::shield, &UnitBonus::vision, kVision),
    recordCase("VisionBuff", BonusSource::buff, &UnitBonus::vision, kVision),
    baseCase("MoveBase", &UnitOnBoard::move, kMoveBase),
    recordCase("MoveSocket", BonusSource::socket, &UnitBonus::move, kMoveBase),
    baseCase("MoveAllBase", &UnitOnBoard::move, kMoveAll),
    recordCase("MoveAllSocket", BonusSource::socket, &UnitBonus::move, kMoveAll),
    recordCase("MoveAllItem", BonusSource::item, &UnitBonus::move, kMoveAll),
    recordCase("MoveAllEquipment", BonusSource::equipment, &UnitBonus::move, kMoveAll),
    recordCase("MoveAllShield", BonusSource::shield, &UnitBonus::move, kMoveAll),
    recordCase("MoveAllBuff", BonusSource::buff, &UnitBonus::move, kMoveAll),
    recordCase("MoveAllPermanent", BonusSource::permanent, &UnitBonus::move, kMoveAll)};

INSTANTIATE_TEST_SUITE_P(Groups, UnitEffectiveStatSums, ::testing::ValuesIn(kBonusCases),
                         [](const auto& info) { return std::string(info.param.name); });

constexpr int kUnitOnBoardIntMax = std::numeric_limits<int>::max();
constexpr int kUnitOnBoardIntMin = std::numeric_limits<int>::min();

// Every group of the same sum at the same extreme: the sum holds at that end of the int range.
void setEveryGroupOf(UnitOnBoard& unit, int (UnitOnBoard::*getter)() const, int value) {
  // Writes to the rows of one getter only, so fields that belong just to other sums keep their
  // values.
  for (const BonusCase& c : kBonusCases)
    if (c.getter == getter) c.field(unit) = value;
}

// With several groups at the largest int, a plain int addition would overflow, which is undefined
// behaviour in C++. The getters must hold the result at the end of the range instead.
TEST_P(UnitEffectiveStatSums, HoldAtTheEndsOfTheIntRange) {
  const UnitRef unit = unitWith(CardStats{.hp = 3});
  setEveryGroupOf(*unit, GetParam().getter, kUnitOnBoardIntMax);
  EXPECT_EQ(((*unit).*GetParam().getter)(), kUnitOnBoardIntMax);
  setEveryGroupOf(*unit, GetParam().getter, kUnitOnBoardIntMin);
  EXPECT_EQ(((*unit).*GetParam().getter)(), kUnitOnBoardIntMin);
  // A large bonus and an equally large malus cancel out, whichever comes first.
  setEveryGroupOf(*unit, GetParam().getter, 0);
  // The row under test gets the large bonus and the first other row of the same sum gets the
  // malus. Across the rows the bonus stands both before and after the malus in the table.
  GetParam().field(*unit) = kUnitOnBoardIntMax;
  for (const BonusCase& c : kBonusCases) {
    // The getter must match so that the malus lands in the same sum, and the name must differ so
    // that it does not overwrite the bonus just set. Each getter has at least two rows, so a
    // partner is found.
    if (c.getter == GetParam().getter && std::string_view(c.name) != GetParam().name) {
      // The negated maximum is used rather than the smallest int, which is one further from zero
      // and would leave a sum of -1.
      c.field(*unit) = -kUnitOnBoardIntMax;
      break;
    }
  }
  EXPECT_EQ(((*unit).*GetParam().getter)(), 0);
}

TEST(UnitEffectiveStats, SomeGroupsDeliberatelyStayOutOfTheSums) {
  // The base values are 3 move, 4 vision and 2 atk, so a group that wrongly joined a sum would
  // shift one of the expectations below.
  const UnitRef unit = unitWith(CardStats{.atk = 2, .hp = 3, .move = 3, .visionRange = 4});
  // Items move only the "with items" move; vision has no permanent part; auras add no flat stats.
  unit->bonuses[BonusSource::item].move = 2;
  // The permanent move stays out of effectiveMove too, which remains 3. The sum with items is 3 +
  // 2 + 1 = 6.
  unit->bonuses[BonusSource::permanent].move = 1;
  unit->bonuses[BonusSource::aura].damageReduction = 4;
  unit->bonuses[BonusSource::aura].heal = 4;
  EXPECT_EQ(unit->effectiveMove(), 3);
  EXPECT_EQ(unit->effectiveMoveWithItems(), 6);
  EXPECT_EQ(unit->effectiveVisionWithItems(), 4);
  EXPECT_EQ(unit->effectiveAtkWithItems(), 2);
}

// A debuff of 4 on an atk of 1 gives -3. Code that uses the sum as damage, or as a number of
// steps, has to set its own lower limit.
TEST(UnitEffectiveStats, AreNotClampedAtZero) {
  const UnitRef unit = unitWith(CardStats{.atk = 1, .hp = 3});
  unit->bonuses[BonusSource::buff].atk = -4;
  EXPECT_EQ(unit->effectiveAtkWithItems(), -3);
}

// The maximum starts from the card's 10 and not from the 4 points left: 10 + 2 + 3 = 15.
TEST(UnitMaxHp, AddsPermanentAndEquipmentHitPointsToTheCardHp) {
  const UnitRef unit = unitWith(CardStats{.hp = 10});
  unit->hp = 4;
  unit->bonuses[BonusSource::permanent].hp = 2;
  unit->bonuses[BonusSource::equipment].hp = 3;
  EXPECT_EQ(unit->maxHp(), 15);
  // Without stats there is no card number to start from, so the unit's current hit points serve
  // instead. The maximum of such a unit moves with its hp field.
  const UnitRef statless = unitWith(std::nullopt);
  statless->hp = 7;
  EXPECT_EQ(statless->maxHp(), 7);
}

// Card numbers are 64 bits wide and unit fields are ints, so there are two places to hold the
// range: when the card value is copied and when the bonuses are added to it.
TEST(UnitMaxHp, HoldsAtTheEndsOfTheIntRange) {
  const UnitRef unit = unitWith(CardStats{.hp = std::numeric_limits<std::int64_t>::max()});
  EXPECT_EQ(unit->hp, kUnitOnBoardIntMax);
  unit->bonuses[BonusSource::permanent].hp = kUnitOnBoardIntMax;
  unit->bonuses[BonusSource::equipment].hp = kUnitOnBoardIntMax;
  EXPECT_EQ(unit->maxHp(), kUnitOnBoardIntMax);
  const UnitRef low = unitWith(CardStats{.hp = std::numeric_limits<std::int64_t>::min()});
  low->bonuses[BonusSource::permanent].hp = kUnitOnBoardIntMin;
  EXPECT_EQ(low->maxHp(), kUnitOnBoardIntMin);
}

// Covers both ways to a manifest sum, the lookup of one key and the building of the whole map. The
// atk side reaches the upper end and the def side the lower one.
TEST(UnitManifestValues, SumsHoldAtTheEndsOfTheIntRange) {
  const UnitRef unit = unitWith(CardStats{.fireAtk = std::numeric_limits<std::int64_t>::max(), .hp = 3});
  unit->bonuses[BonusSource::buff].manifestAtk["fire"] = kUnitOnBoardIntMax;
  // Just the single lookup counts this record. The map leaves gold scaling out, yet still reaches
  // the limit through the card value and the buff.
  unit->bonuses[BonusSource::goldScaling].manifestAtk["fire"] = kUnitOnBoardIntMax;
  unit->manifestDef["fire"] = kUnitOnBoardIntMin;
  unit->bonuses[BonusSource::shield].manifestDef["fire"] = kUnitOnBoardIntMin;
  EXPECT_EQ(unit->getEffectiveManifestAtk("fire"), kUnitOnBoardIntMax);
  EXPECT_EQ(unit->effectiveManifestAtk().at("fire"), kUnitOnBoardIntMax);
  EXPECT_EQ(unit->getEffectiveManifestDef("fire"), kUnitOnBoardIntMin);
  EXPECT_EQ(unit->effectiveManifestDef().at("fire"), kUnitOnBoardIntMin);
}

// One base move, the statuses on the unit and whether its card can move through water, with the
// move expected after the cap.
struct WaterCase {
  const char* name;
  int move;
  std::vector<std::string> statuses;
  bool waterMovement;
  int expected;
  friend void PrintTo(const WaterCase& c, std::ostream* out) { *out << c.name; }
};

class UnitWaterCap : public ::testing::TestWithParam<WaterCase> {};

// No bonuses are set, so the move with and without items must agree. The case where they differ is
// tested separately below.
TEST_P(UnitWaterCap, HoldsAWaterloggedWalkerToOneMovePoint) {
  const auto& c = GetParam();
  CardStats stats{.hp = 3, .move = c.move};
  // The terrain comes from the card, while waterlogged, flying and hover come from the unit's
  // status list.
  if (c.waterMovement) stats.movementTerrain = std::vector<std::string>{"water"};
  const UnitRef unit = unitWith(stats);
  unit->statuses = c.statuses;
  EXPECT_EQ(unit->effectiveMove(), c.expected);
  EXPECT_EQ(unit->effectiveMoveWithItems(), c.expected);
}

// The cap is an upper limit and not a fixed value, so a move of 0 stays 0. Flying, hover and water
// movement each lift it, and the Hover case lists its statuses the other way round to show that
// their order does not matter.
INSTANTIATE_TEST_SUITE_P(Cases, UnitWaterCap,
                         ::testing::Values(WaterCase{"Held", 3, {"waterlogged"}, false, 1},
                                           WaterCase{"HeldAtZero", 0, {"waterlogged"}, false, 0},
                                           WaterCase{"HeldAtOne", 1, {"waterlogged"}, false, 1},
                                           WaterCase{"Flying", 3, {"waterlogged", "flying"}, false, 3},
                                           WaterCase{"Hover", 3, {"hover", "waterlogged"}, false, 3},
                                           WaterCase{"WaterMovement", 3, {"waterlogged"}, true, 3},
                                           WaterCase{"Dry", 3, {}, false, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// Base 3 plus socket 1 is 4, capped to 1, and the buff of -1 then brings it to 0. Capping once at
// the end would give 4 - 1 = 3, held to 1, and the unit could still move.
TEST(UnitWaterCapOrder, CapsBeforeAndAfterTheOtherBonusesSoAHeldUnitCanEndAtZero) {
  const UnitRef unit = unitWith(CardStats{.hp = 3, .move = 3});
  unit->statuses = {"waterlogged"};
  unit->bonuses[BonusSource::socket].move = 1;
  unit->bonuses[BonusSource::buff].move = -1;
  EXPECT_EQ(unit->effectiveMove(), 1);
  EXPECT_EQ(unit->effectiveMoveWithItems(), 0);
  // canMove goes by the move with items, which is 0, and not by effectiveMove, which is still 1.
  EXPECT_FALSE(unit->canMove());
}

// Each flag is put back before the next one is set, so every refusal has a single cause. The last
// one on this unit comes from the move sum: 2 - 2 = 0.
TEST(UnitCanMove, RefusesMovedTappedBuildingsAndUnitsWithoutMovePoints) {
  const UnitRef unit = unitWith(CardStats{.hp = 3, .move = 2});
  EXPECT_TRUE(unit->canMove());
  unit->hasMoved = true;
  EXPECT_FALSE(unit->canMove());
  unit->hasMoved = false;
  unit->isTapped = true;
  EXPECT_FALSE(unit->canMove());
  unit->isTapped = false;
  unit->bonuses[BonusSource::buff].move = -2;
  EXPECT_FALSE(unit->canMove());

  // The castle has 4 move and has neither moved nor been tapped, so the refusal must come from it
  // being a building.
  const UnitRef castle = makeUnit(cardWith(CardStats{.hp = 30, .move = 4, .isCastle = true}), "castle", Player::player1,
                                  {0, 7}, {.category = UnitCategory::building});
  EXPECT_FALSE(castle->canMove());
  EXPECT_TRUE(castle->isCastle());
}

// There are two ways to have an attack: units without manifest atk need a flat atk above zero, and
// units with it need a basic manifest whose effective atk is above zero.
TEST(UnitCanDeclareAttacks, NeedsRangeAndAnAttackAboveZero) {
  const UnitRef noRange = unitWith(CardStats{.atk = 9, .hp = 3, .attackRange = 0});
  EXPECT_FALSE(noRange->canDeclareAttacks());

  const UnitRef flat = unitWith(CardStats{.atk = 0, .hp = 3});
  EXPECT_FALSE(flat->canDeclareAttacks());
  // The test looks at the atk with bonuses, so an item alone can make a unit with 0 atk able to
  // attack.
  flat->bonuses[BonusSource::item].atk = 1;
  EXPECT_TRUE(flat->canDeclareAttacks());

  // Flat atk 5 does not help here. Once the unit has manifest atk, just the manifests in its basic
  // list count, and that list is empty.
  const UnitRef manifestsOnly = unitWith(CardStats{.atk = 5, .slashAtk = 3, .hp = 3});
  manifestsOnly->basicAttackManifests.clear();
  EXPECT_FALSE(manifestsOnly->canDeclareAttacks());

  const UnitRef manifests = unitWith(CardStats{.atk = 5, .slashAtk = 3, .hp = 3, .basicAttackManifests = {"slash"}});
  EXPECT_TRUE(manifests->canDeclareAttacks());
  // The debuff brings slash to 3 - 3 = 0 while the base entry stays in the map, so the flat atk of
  // 5 does not step in. Gold scaling then adds 1, which shows that this test uses the sum that
  // counts it.
  manifests->bonuses[BonusSource::buff].manifestAtk["slash"] = -3;
  EXPECT_FALSE(manifests->canDeclareAttacks());
  manifests->bonuses[BonusSource::goldScaling].manifestAtk["slash"] = 1;
  EXPECT_TRUE(manifests->canDeclareAttacks());
}

// The status predicate and the ability test are two different questions on purpose: a debuff that
// takes flying away answers the ability test, not the status list.
TEST(UnitFlyingStatus, HasFlyingReadsOnlyTheStatusList) {
  // The first half grants flying through a record alone and the second removes it through a record
  // alone. Neither changes the answer, because hasFlying does not look at the bonus records.
  const UnitRef unit = unitWith(CardStats{.hp = 3});
  unit->bonuses[BonusSource::buff].grantedAbilities = {"flying"};
  EXPECT_FALSE(unit->hasFlying());
  unit->statuses = {"flying"};
  unit->bonuses[BonusSource::buff].removedAbilities = {"flying"};
  EXPECT_TRUE(unit->hasFlying());
}

// Two sources grant flying at the end, the status list and an item, and one removal outweighs
// both. It does not matter that the item's grant is written after the removal.
TEST(UnitFlyingAbility, ARemovedAbilityBeatsEveryGrantingSource) {
  const UnitRef unit = unitWith(CardStats{.hp = 3});
  unit->statuses = {"flying"};
  EXPECT_TRUE(unit->hasAnyAbility("flying"));
  unit->bonuses[BonusSource::buff].removedAbilities = {"flying"};
  unit->bonuses[BonusSource::item].grantedAbilities = {"flying"};
  EXPECT_FALSE(unit->hasAnyAbility("flying"));
}

class UnitAbilitySources : public ::testing::TestWithParam<test::AbilitySource> {};

// abilitiesOf gives a reference to the list of the source under test, so pushing to it changes the
// unit. Asking for a second ability shows that the query compares names and not just whether a
// list is filled.
TEST_P(UnitAbilitySources, EachSourceGrantsAnAbility) {
  const UnitRef unit = unitWith(CardStats{.hp = 3});
  EXPECT_FALSE(unit->hasAnyAbility("lifesteal"));
  test::abilitiesOf(*unit, GetParam()).push_back("lifesteal");
  EXPECT_TRUE(unit->hasAnyAbility("lifesteal"));
  EXPECT_FALSE(unit->hasAnyAbility("flying"));
}

// The table of sources lives in a support header, so a source added there is tested here without a
// further change.
INSTANTIATE_TEST_SUITE_P(Sources, UnitAbilitySources, ::testing::ValuesIn(test::kAbilitySources),
                         zv::test::printedName);

// A unit of size 1 covers just its own cell. At size 2 the position is the corner with the
// smallest coordinates, and the cells are listed row by row from there.
TEST(UnitFootprint, CoversTheRectangleOfItsSize) {
  const UnitRef single = unitWith(CardStats{.hp = 3});
  EXPECT_EQ(single->getOccupiedPositions(), (std::vector<Position>{{7, 7}}));
  EXPECT_TRUE(single->occupiesPosition({7, 7}));
  EXPECT_FALSE(single->occupiesPosition({7, 8}));

  const UnitRef big = unitWith(CardStats{.hp = 3, .width = 2, .height = 2});
  big->position = {5, 5};
  EXPECT_TRUE(big->isMultiTile());
  EXPECT_EQ(big->getOccupiedPositions(), (std::vector<Position>{{5, 5}, {5, 6}, {6, 5}, {6, 6}}));
  EXPECT_TRUE(big->occupiesPosition({6, 6}));
  EXPECT_FALSE(big->occupiesPosition({7, 7}));
}

// --- Manifests ------------------------------------------------------------------------------------

TEST(UnitManifestValues, SettingZeroRemovesTheEntry) {
  // Storing zero erases the key instead of keeping a 0, and reading an absent key gives 0, so both
  // forms read alike. Negative values such as -2 are kept.
  const UnitRef unit = unitWith(CardStats{.fireAtk = 2, .fireDef = 1, .hp = 3});
  EXPECT_TRUE(unit->hasManifestStats());
  unit->setManifestAtk("fire", 0);
  EXPECT_FALSE(unit->manifestAtk.contains("fire"));
  EXPECT_EQ(unit->getManifestAtk("fire"), 0);
  // The unit still has 1 fire def at this point, so hasManifestStats looks at manifest atk and not
  // at def.
  EXPECT_FALSE(unit->hasManifestStats());
  unit->setManifestDef("fire", 0);
  EXPECT_TRUE(unit->manifestDef.empty());
  unit->setManifestDef("void", -2);
  EXPECT_EQ(unit->getManifestDef("void"), -2);
}

// The single lookup gives 2 + 1 + 3 = 6, while the map gives 2 + 1 = 3. Code that shows or
// compares the map must not expect the gold bonus in it.
TEST(UnitManifestValues, TheAtkMapLeavesGoldScalingOutButTheSingleSumCountsIt) {
  const UnitRef unit = unitWith(CardStats{.fireAtk = 2, .hp = 3});
  unit->bonuses[BonusSource::buff].manifestAtk["fire"] = 1;
  unit->bonuses[BonusSource::goldScaling].manifestAtk["fire"] = 3;
  EXPECT_EQ(unit->getEffectiveManifestAtk("fire"), 6);
  EXPECT_EQ(unit->effectiveManifestAtk(), (StatMap{{"fire", 3}}));
}

TEST(UnitManifestValues, MapsSumEveryGroupInOrderAndAppendNewKeys) {
  const UnitRef unit = unitWith(CardStats{.slashAtk = 1, .slashDef = 1, .slashEffectiveness = 1, .hp = 3});
  // Seven sources add 1 each to the card's 1, which makes 8. Gold scaling is left off this list
  // because the map and the single lookup would then disagree about atk.
  for (const BonusSource source : {BonusSource::socket, BonusSource::item, BonusSource::equipment, BonusSource::shield,
                                   BonusSource::buff, BonusSource::permanent, BonusSource::aura}) {
    unit->bonuses[source].manifestAtk["slash"] += 1;
    unit->bonuses[source].manifestDef["slash"] += 1;
  }
  // The unit has no base entry for "void" or for "fire" effectiveness, so these show that a bonus
  // can bring in a key the card does not have.
  unit->bonuses[BonusSource::item].manifestAtk["void"] = 2;
  unit->bonuses[BonusSource::item].effectiveness["fire"] = 2;
  unit->bonuses[BonusSource::equipment].effectiveness["slash"] = 1;
  EXPECT_EQ(unit->effectiveManifestAtk(), (StatMap{{"slash", 8}, {"void", 2}}));
  EXPECT_EQ(unit->getEffectiveManifestAtk("slash"), 8);
  EXPECT_EQ(unit->effectiveManifestDef(), (StatMap{{"slash", 8}}));
  EXPECT_EQ(unit->getEffectiveManifestDef("slash"), 8);
  EXPECT_EQ(unit->effectiveEffectiveness(), (StatMap{{"slash", 2}, {"fire", 2}}));
  EXPECT_EQ(unit->getEffectiveEffectiveness("fire"), 2);
  // This getter reads the unit's own value alone, so the item's 2 does not appear in it.
  EXPECT_EQ(unit->getEffectiveness("fire"), 0);
  EXPECT_EQ(unit->manifestAtk, (StatMap{{"slash", 1}}));  // the maps are new objects
}

// Provides an archer at {7, 7} whose slash reaches 1 cell and whose fire reaches 3, so a target's
// distance decides which of them is left.
class UnitManifestRanges : public ::testing::Test {
 protected:
  UnitRef archer = unitWith(CardStats{.slashAtk = 2,
                                      .fireAtk = 4,
                                      .hp = 3,
                                      .basicAttackManifests = {"slash", "fire"},
                                      .manifestAttackConfigs = ranges({{"slash", 1}, {"fire", 3}})});
};

// Distance is the sum of the row and column differences: {8, 8} is 1 + 1 = 2 away, which is too
// far for slash although it is a diagonal neighbour. At {7, 11} the distance is 4 and nothing
// reaches, while {7, 10} is exactly 3 and still counts. The unit's own cell is at distance 0 and
// within both ranges.
TEST_F(UnitManifestRanges, KeepTheManifestsWhoseRangeReachesTheCell) {
  EXPECT_EQ(archer->getAttackRangeForManifest("fire"), 3);
  EXPECT_EQ(archer->getManifestsInRange({7, 9}), (std::vector<std::string>{"fire"}));
  EXPECT_EQ(archer->getManifestsInRange({8, 8}), (std::vector<std::string>{"fire"}));
  EXPECT_EQ(archer->getManifestsInRange({7, 8}), (std::vector<std::string>{"slash", "fire"}));
  EXPECT_EQ(archer->getManifestsInRange({7, 7}), (std::vector<std::string>{"slash", "fire"}));
  EXPECT_TRUE(archer->getManifestsInRange({7, 11}).empty());
  EXPECT_FALSE(archer->canAttackPosition({7, 11}));
  EXPECT_TRUE(archer->canAttackPosition({7, 10}));
}

// Fire keeps its range of 3 but is no longer in the basic list, and "void" has atk 9 without ever
// being in it. Neither is offered, so the list is the gate and a high atk cannot open it.
TEST_F(UnitManifestRanges, ManifestsOutsideTheBasicAttackNeverReach) {
  archer->basicAttackManifests = {"slash"};
  archer->setManifestAtk("void", 9);
  EXPECT_EQ(archer->getManifestsInRange({7, 8}), (std::vector<std::string>{"slash"}));
  EXPECT_TRUE(archer->getManifestsInRange({7, 9}).empty());
}

TEST_F(UnitManifestRanges, AManifestWithoutAttackConfigurationHasRangeOne) {
  // The card's attackRange of 4 is not used as a fallback. The range per manifest comes from its
  // own configuration, and without one it is 1.
  const CardRef card = makeCardRef(CardModel{.id = "c",
                                             .stats = CardStats{.hp = 3, .attackRange = 4},
                                             .basicAttackManifests = std::vector<std::string>{"crush"}});
  const UnitRef unit = makeUnit(card, "unit_9", Player::player1, {0, 0});
  EXPECT_EQ(unit->getAttackRangeForManifest("crush"), 1);
  EXPECT_EQ(unitWith(std::nullopt)->getAttackRangeForManifest("slash"), 1);
}

// The big unit covers {5, 5} to {6, 6}, so {7, 7} is 1 + 1 = 2 from its nearest cell and within
// the slash range of 2. Measured from its position the distance would be 4.
TEST_F(UnitManifestRanges, MeasureFromTheNearestCellOfAMultiTileFootprint) {
  const UnitRef big = unitWith(CardStats{.slashAtk = 1,
                                         .hp = 3,
                                         .basicAttackManifests = {"slash"},
                                         .manifestAttackConfigs = ranges({{"slash", 2}}),
                                         .width = 2,
                                         .height = 2});
  big->position = {5, 5};
  EXPECT_EQ(big->getManifestsInRange({7, 7}), (std::vector<std::string>{"slash"}));

  const UnitRef target = unitWith(CardStats{.hp = 3});
  target->position = {8, 6};
  // From {6, 6} to {8, 6} is 2 in both directions, so it does not matter which of the two units is
  // asked.
  EXPECT_EQ(big->minAttackDistanceToUnit(*target), 2);
  EXPECT_EQ(target->minAttackDistanceToUnit(*big), 2);
  EXPECT_EQ(big->getManifestsInRangeOfUnit(*target), (std::vector<std::string>{"slash"}));
  // One row further the distance is 3 and slash no longer reaches. The archer at {7, 7} is 2 + 1 =
  // 3 from this cell.
  target->position = {9, 6};
  EXPECT_TRUE(big->getManifestsInRangeOfUnit(*target).empty());
  EXPECT_EQ(archer->minAttackDistanceToUnit(*target), 3);
}

// Both manifests have atk 3, so the order of the basic list decides, and swapping the list swaps
// the answer. With the buff stab has 4, which wins although it is listed second. A later manifest
// must be strictly stronger to replace an earlier one.
TEST(UnitBestManifest, EqualMaximaGoToTheFirstListed) {
  const UnitRef unit =
      unitWith(CardStats{.slashAtk = 3, .stabAtk = 3, .hp = 3, .basicAttackManifests = {"stab", "slash"}});
  EXPECT_EQ(unit->selectBestManifestForTarget({7, 8}), "stab");
  unit->basicAttackManifests = {"slash", "stab"};
  EXPECT_EQ(unit->selectBestManifestForTarget({7, 8}), "slash");
  unit->bonuses[BonusSource::buff].manifestAtk["stab"] = 1;
  EXPECT_EQ(unit->selectBestManifestForTarget({7, 8}), "stab");
}

// Crush has no atk, yet it is returned because nothing else is in range to compare it with. With
// two candidates the strongest must be above zero, and here both are at 0. Callers therefore
// cannot take a returned manifest as proof of a positive atk.
TEST(UnitBestManifest, OneManifestInRangeIsChosenWhateverItsAtkButSeveralAtZeroGiveNone) {
  const UnitRef unit = unitWith(CardStats{.slashAtk = 1, .hp = 3, .basicAttackManifests = {"crush"}});
  EXPECT_EQ(unit->selectBestManifestForTarget({7, 8}), "crush");
  unit->basicAttackManifests = {"crush", "fire"};
  EXPECT_EQ(unit->selectBestManifestForTarget({7, 8}), std::nullopt);
  // Crush and fire both reach the cell, so this answer depends on more than range: without a
  // manifest worth choosing, the cell cannot be attacked.
  EXPECT_FALSE(unit->canAttackPosition({7, 8}));
}

TEST(UnitBestManifest, ForAUnitMeasuresToItsFootprint) {
  const UnitRef unit = unitWith(CardStats{.slashAtk = 1,
                                          .fireAtk = 2,
                                          .hp = 3,
                                          .basicAttackManifests = {"slash", "fire"},
                                          .manifestAttackConfigs = ranges({{"slash", 2}, {"fire", 2}})});
  const UnitRef big = unitWith(CardStats{.hp = 3, .width = 3, .height = 3});
  // A unit of size 3 is centred on its position, unlike one of size 2. Its nearest column is 9,
  // which is 2 from the attacker at column 7 and just in range, and fire wins with 2 against 1.
  big->position = {7, 10};  // covers columns 9 to 11
  EXPECT_EQ(unit->selectBestManifestForUnit(*big), "fire");
  // The footprint now begins at column 11, a distance of 4, which is beyond both ranges.
  big->position = {7, 12};
  EXPECT_EQ(unit->selectBestManifestForUnit(*big), std::nullopt);
}

// At distance 1 the named slash is used although fire has 5 atk against 1. At distance 2 slash no
// longer reaches, so the choice falls back to the best manifest in range, which is fire. At
// distance 5 nothing reaches and there is no retaliation.
TEST(UnitRetaliateManifest, UsesTheCardsRetaliationManifestOnlyWhenItReaches) {
  const UnitRef unit = unitWith(CardStats{.slashAtk = 1,
                                          .fireAtk = 5,
                                          .hp = 3,
                                          .basicAttackManifests = {"slash", "fire"},
                                          .retaliateManifest = "slash",
                                          .manifestAttackConfigs = ranges({{"slash", 1}, {"fire", 3}})});
  EXPECT_EQ(unit->selectRetaliateManifest({7, 8}), "slash");
  EXPECT_EQ(unit->selectRetaliateManifest({7, 9}), "fire");
  EXPECT_EQ(unit->selectRetaliateManifest({7, 12}), std::nullopt);
}

// --- Experience -----------------------------------------------------------------------------------

CardStats hero(std::optional<std::int64_t> level) {
  // The level stays optional because an unset one differs from level 1: it makes the experience
  // step 0.
  return CardStats{.atk = 2, .def = 1, .hp = 10, .level = level, .isHeroUnit = true};
}

// Card level 1 gives steps of 10, and the entry at index n - 1 is the total needed for level n. A
// total of 35 passes the 20 for level 2 and the 30 for level 3 but not the 40 for level 4. Two
// levels at 1 atk, 1 def and 2 hp each give atk 4, def 3 and hp 14.
TEST(UnitExperience, AHeroAtCardLevelOneGaining35ReachesLevelThree) {
  const UnitRef unit = unitWith(hero(1));
  EXPECT_EQ(unit->expThresholds(), (std::array<int, 5>{10, 20, 30, 40, 50}));
  EXPECT_EQ(unit->expForNextLevel(), 20);
  EXPECT_TRUE(unit->gainExp(35));
  EXPECT_EQ(unit->level, 3);
  EXPECT_EQ(unit->exp, 35);
  EXPECT_EQ(unit->atk, 4);
  EXPECT_EQ(unit->def, 3);
  EXPECT_EQ(unit->hp, 14);
  EXPECT_EQ(unit->maxHp(), 14);
  EXPECT_EQ(unit->expForNextLevel(), 40);
  // Experience is a running total that is not spent on a level, so 35 + 4 = 39 stays one short of
  // 40. The return value tells whether a level was gained, not whether the points were added.
  EXPECT_FALSE(unit->gainExp(4));
  EXPECT_EQ(unit->level, 3);
  EXPECT_EQ(unit->exp, 39);
}

// Steps of 20 put level 3 at 60. Reaching a threshold exactly is enough: 59 does not level up, and
// one more point does.
TEST(UnitExperience, CardLevelTwoStartsAtTwoAndStepsByTwenty) {
  const UnitRef unit = unitWith(hero(2));
  EXPECT_EQ(unit->level, 2);
  EXPECT_EQ(unit->expForNextLevel(), 60);
  EXPECT_FALSE(unit->gainExp(59));
  EXPECT_TRUE(unit->gainExp(1));
  EXPECT_EQ(unit->level, 3);
}

// 500 is far above the last threshold of 50, and the loop over levels stops at 5. From there
// expForNextLevel answers 0, which means no further level and not that one is due.
TEST(UnitExperience, ATopLevelHeroKeepsGainingWithoutLeveling) {
  const UnitRef unit = unitWith(hero(1));
  EXPECT_TRUE(unit->gainExp(500));
  EXPECT_EQ(unit->level, 5);
  EXPECT_EQ(unit->expForNextLevel(), 0);
  EXPECT_FALSE(unit->canLevelUp());
  // The points are still added, from 500 to 510, although the answer is false.
  EXPECT_FALSE(unit->gainExp(10));
  EXPECT_EQ(unit->exp, 510);
  const int atk = unit->atk;
  // levelUp guards the top level itself, so a direct call adds neither a level nor stats.
  unit->levelUp();
  EXPECT_EQ(unit->level, 5);
  EXPECT_EQ(unit->atk, atk);
}

// An unset card level makes the step 0, so all five thresholds are 0 and already met. Even a gain
// of 0 points then runs through the levels to the top.
TEST(UnitExperience, AHeroWithoutCardLevelJumpsToTheTopAtOnce) {
  const UnitRef unit = unitWith(hero(std::nullopt));
  EXPECT_EQ(unit->expThresholds(), (std::array<int, 5>{0, 0, 0, 0, 0}));
  EXPECT_TRUE(unit->gainExp(0));
  EXPECT_EQ(unit->level, 5);
}

TEST(UnitExperience, NonHeroesAndCastlesGainNothing) {
  // The second card has the hero flag and is also a castle, so the castle test must come before
  // the hero flag counts. For both units the points are dropped and not stored for later.
  for (const CardStats& stats :
       {CardStats{.hp = 4, .level = 1}, CardStats{.hp = 30, .level = 1, .isCastle = true, .isHeroUnit = true}}) {
    const UnitRef unit = unitWith(stats);
    EXPECT_FALSE(unit->gainExp(35));
    EXPECT_EQ(unit->exp, 0);
    EXPECT_EQ(unit->level, 1);
    EXPECT_EQ(unit->hp, stats.hp);
  }
  const UnitRef statless = unitWith(std::nullopt);
  EXPECT_FALSE(statless->gainExp(35));
  EXPECT_FALSE(statless->canLevelUp());
  // A card without stats cannot supply a step, so a fixed table is used. The unit still cannot
  // level up, whatever the table says.
  EXPECT_EQ(statless->expThresholds(), (std::array<int, 5>{0, 10, 25, 50, 100}));
}

// Both units are level 3, so the hero is worth 3 * 10 = 30 and the other 3 * 5 = 15.
TEST(UnitExperience, AKillIsWorthTenPerLevelForAHeroAndFiveOtherwise) {
  const UnitRef heroUnit = unitWith(hero(3));
  EXPECT_EQ(heroUnit->expValueOnKill(), 30);
  const UnitRef other = unitWith(CardStats{.hp = 3, .level = 3});
  EXPECT_EQ(other->expValueOnKill(), 15);
}

TEST(UnitExperience, ExtremeCardLevelsNeitherOverflowNorLevelUp) {
  // The card level is 64 bits wide and is held to the int range when the unit is built. The level
  // is already above the top one, so a gain of any size adds no level.
  const UnitRef top = unitWith(hero(std::numeric_limits<std::int64_t>::max()));
  EXPECT_EQ(top->level, kUnitOnBoardIntMax);
  EXPECT_EQ(top->expValueOnKill(), kUnitOnBoardIntMax);
  EXPECT_FALSE(top->gainExp(kUnitOnBoardIntMax));
  // The level is held to the int range before it is multiplied by 10. The product then fits into
  // 64 bits, while ten times the raw card level would overflow.
  EXPECT_EQ(hero(std::numeric_limits<std::int64_t>::max()).expToLevel(), std::int64_t{kUnitOnBoardIntMax} * 10);
  // A card level far below 1 climbs no more levels from one gain than a level-0 hero can.
  const UnitRef bottom = unitWith(hero(std::numeric_limits<std::int64_t>::min()));
  EXPECT_EQ(bottom->expValueOnKill(), kUnitOnBoardIntMin);
  // The total starts at the largest int, so the next gain would overflow if it were simply added.
  // It stays at the limit instead.
  bottom->exp = kUnitOnBoardIntMax;
  EXPECT_TRUE(bottom->gainExp(kUnitOnBoardIntMax));
  EXPECT_EQ(bottom->exp, kUnitOnBoardIntMax);
  // The thresholds of such a level are met at once, and there are billions of levels below the
  // top. One gain therefore climbs at most kMaxUnitLevel levels, which also bounds the time the
  // loop takes.
  EXPECT_EQ(bottom->level, kUnitOnBoardIntMin + kMaxUnitLevel);
}

// The step is 10 per card level and needs both the hero flag and a level; missing either gives 0.
// For a non-hero the gains are unset rather than an empty map, so callers must test the optional
// before reading it.
TEST(CardStatsExperience, StepAndGainsBelongToHeroes) {
  EXPECT_EQ(hero(3).expToLevel(), 30);
  EXPECT_EQ(hero(std::nullopt).expToLevel(), 0);
  EXPECT_EQ((CardStats{.hp = 1, .level = 3}).expToLevel(), 0);
  EXPECT_EQ(hero(1).getGainsForLevel(), (TextKeyedMap<std::int64_t>{{"atk", 1}, {"def", 1}, {"hp", 2}}));
  EXPECT_EQ((CardStats{.hp = 1}).getGainsForLevel(), std::nullopt);
}

}  // namespace
}  // namespace zv
