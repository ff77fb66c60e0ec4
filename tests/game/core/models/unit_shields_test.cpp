/*
 * Pins down how a board unit's shields soak damage, grant bonuses and expire, and how the unit
 * then takes damage and heals. Small builders and fixtures create a 10 HP unit, and each test
 * changes it and reads back its HP, shield list, statuses or shield bonus group. Shields sit
 * newest first, and a hit walks that list, leaving the part no shield absorbed as the return
 * value. The HP operations are a separate step that does not look at shields, so absorption and HP
 * loss are tested apart. The remaining tests cover the shield factories, the text and JSON forms,
 * the fog copy and healing through runes.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "game/core/models/shield.h"
#include "game/core/models/unit_on_board.h"
#include "game/match/match_ids.h"
#include "support/param_names.h"
#include "support/record_json.h"
#include "support/unit_ability_sources.h"

namespace zv {
namespace {

using Ids = std::vector<std::string>;
using test::keysOf;

// Builds a full shield, with current and maximum points both set to value. Leaving out the filter
// makes it universal, so it absorbs a hit of any manifest. No duration is set, which matters for
// the timed type: such a shield counts as endless. The fixed display name is what the breakdown
// test expects back.
ShieldInstance shieldOf(std::string id, ShieldType type, int value,
                        std::optional<std::vector<std::string>> filter = std::nullopt) {
  ShieldInstance shield{.id = std::move(id), .type = type, .currentValue = value, .maxValue = value};
  shield.manifestFilter = std::move(filter);
  shield.displayName = "Shield";
  return shield;
}

CardRef cardWith(CardStats stats, std::vector<CardEffect> effects = {}) {
  return makeCardRef(CardModel{.id = "u", .name = "Guard", .stats = std::move(stats), .effects = std::move(effects)});
}

// GoogleTest builds a new fixture object for every test, so each one starts with an unshielded
// unit at 10 HP and with its own id source. The HP figures in the tests below all count from that
// 10, unless the test sets hp itself.
class UnitShields : public ::testing::Test {
 protected:
  UnitRef unit = makeUnit(cardWith(CardStats{.hp = 10}), "unit_1", Player::player1, {4, 4});
  MatchIds ids;
};

// An older fire-only shield of 5 under a newer universal shield of 3.
class UnitTwoShields : public UnitShields {
 protected:
  void SetUp() override {
    // The order of the two addShield calls matters: each new shield goes to the front, so the
    // universal one ends up at index 0 and meets a hit before the fire one.
    unit->addShield(shieldOf("fire", ShieldType::permanent, 5, Ids{"fire"}));
    ShieldInstance universal = shieldOf("universal", ShieldType::permanent, 3);
    universal.grantedStats = {{"def", 2}};
    unit->addShield(universal);
  }
};

// The slash hit of 6 loses 3 to the universal shield, which breaks and is removed together with
// its DEF grant. The fire shield's filter does not match slash, so it is passed over with its 5
// points intact and the other 3 damage come back as the result.
TEST_F(UnitTwoShields, NewestFirstAndASlashHitPassesTheFireShield) {
  ASSERT_EQ(unit->shields.size(), 2u);
  EXPECT_EQ(unit->shields[0].id, "universal");
  EXPECT_EQ(unit->bonuses[BonusSource::shield].def, 2);
  EXPECT_EQ(unit->processShieldedDamage(6, "slash"), 3);
  ASSERT_EQ(unit->shields.size(), 1u);
  EXPECT_EQ(unit->shields[0].id, "fire");
  EXPECT_EQ(unit->shields[0].currentValue, 5);
  EXPECT_EQ(unit->bonuses[BonusSource::shield].def, 0);
}

// Both shields accept fire. The universal one takes 3 of the 6 and breaks, the remaining 3 lower
// the fire shield from 5 to 2, and nothing gets through.
TEST_F(UnitTwoShields, AFireHitBreaksTheNewerAndWearsTheOlder) {
  EXPECT_EQ(unit->processShieldedDamage(6, "fire"), 0);
  ASSERT_EQ(unit->shields.size(), 1u);
  EXPECT_EQ(unit->shields[0].id, "fire");
  EXPECT_EQ(unit->shields[0].currentValue, 2);
}

// ShieldPreview holds the absorbed amount first and the amount getting through second. For 20 fire
// damage the shields can give 3 + 5 = 8, so 12 get through. A negative hit absorbs nothing and is
// handed back as it is, not raised to zero. The final comparison proves that the preview works
// without wearing down the real shields.
TEST_F(UnitTwoShields, ThePreviewChangesNothing) {
  const std::vector<ShieldInstance> before = unit->shields;
  EXPECT_EQ(unit->previewShieldedDamage(6, "fire"), (ShieldPreview{6, 0}));
  EXPECT_EQ(unit->previewShieldedDamage(6, "slash"), (ShieldPreview{3, 3}));
  EXPECT_EQ(unit->previewShieldedDamage(20, "fire"), (ShieldPreview{8, 12}));
  EXPECT_EQ(unit->previewShieldedDamage(0, "fire"), (ShieldPreview{0, 0}));
  EXPECT_EQ(unit->previewShieldedDamage(-2, "fire"), (ShieldPreview{0, -2}));
  EXPECT_EQ(unit->shields, before);
}

// A hit with no manifest cannot satisfy a filter, so only the universal shield soaks it: 4 - 3
// leaves 1, and the fire shield keeps its 5 points.
TEST_F(UnitTwoShields, AHitWithoutManifestReachesOnlyUnfilteredShields) {
  EXPECT_EQ(unit->processShieldedDamage(4, std::nullopt), 1);
  ASSERT_EQ(unit->shields.size(), 1u);
  EXPECT_EQ(unit->shields[0].currentValue, 5);
}

TEST_F(UnitTwoShields, NoDamageTouchesNoShield) {
  const std::vector<ShieldInstance> before = unit->shields;
  EXPECT_EQ(unit->processShieldedDamage(0, "fire"), 0);
  // A negative amount is returned unchanged instead of being clamped to zero, which matches what
  // the preview does.
  EXPECT_EQ(unit->processShieldedDamage(-3, "fire"), -3);
  EXPECT_EQ(unit->shields, before);
}

TEST_F(UnitShields, AHitOfExactlyAShieldsPointsBreaksItAndDropsItsGrants) {
  ShieldInstance shield = shieldOf("s", ShieldType::permanent, 4);
  shield.grantedStats = {{"atk", 2}, {"hp", 9}};
  shield.grantedAbilities = {"taunt"};
  unit->addShield(shield);
  EXPECT_EQ(unit->bonuses[BonusSource::shield].atk, 2);
  // The card sets no ATK of its own, so this 2 comes from the shield alone and shows that the
  // shield group feeds the effective value.
  EXPECT_EQ(unit->effectiveAtkWithItems(), 2);
  EXPECT_TRUE(unit->hasAnyAbility("taunt"));
  EXPECT_EQ(unit->processShieldedDamage(3, "slash"), 0);
  EXPECT_EQ(unit->bonuses[BonusSource::shield].atk, 2);  // a worn shield still grants all it grants
  // The first hit left 4 - 3 = 1 point, so this one brings the shield to exactly zero. Zero
  // already counts as broken: the shield is removed and the bonus group loses its ATK and ability
  // in the same call.
  EXPECT_EQ(unit->processShieldedDamage(1, "slash"), 0);
  EXPECT_TRUE(unit->shields.empty());
  EXPECT_EQ(unit->bonuses[BonusSource::shield].atk, 0);
  EXPECT_FALSE(unit->hasAnyAbility("taunt"));
}

// The list reads empty, full, behind. The hit of 2 first meets the empty shield, which absorbs
// nothing but is removed, and then the full one, which drops from 3 to 1. No damage is left at
// that point, so the walk ends and the zero-point shield at the back survives. Shields at zero are
// therefore removed only when a hit gets to them, not by a general sweep.
TEST_F(UnitShields, AnEmptyShieldTheHitReachesBreaksAndOnesBehindTheHitStay) {
  unit->addShield(shieldOf("behind", ShieldType::permanent, 0));
  unit->addShield(shieldOf("full", ShieldType::permanent, 3));
  unit->addShield(shieldOf("empty", ShieldType::permanent, 0));
  EXPECT_EQ(unit->processShieldedDamage(2, "slash"), 0);
  ASSERT_EQ(unit->shields.size(), 2u);
  EXPECT_EQ(unit->shields[0].id, "full");
  EXPECT_EQ(unit->shields[0].currentValue, 1);
  EXPECT_EQ(unit->shields[1].id, "behind");
}

TEST_F(UnitShields, TheGroupSumsEveryShieldsGrants) {
  ShieldInstance first = shieldOf("a", ShieldType::permanent, 1);
  // Stat keys are case sensitive: the "ATK" entry of 50 must be ignored, so the ATK total is 1 + 1
  // = 2. The three vision keys land in the group's vision, stealthVision and invisibilityVision
  // fields.
  first.grantedStats = {{"atk", 1},
                        {"def", 2},
                        {"speed", 3},
                        {"move", 4},
                        {"visionRange", 5},
                        {"stealthVisionRange", 6},
                        {"invisibilityVisionRange", 7},
                        {"ATK", 50}};
  first.grantedManifestAtk = {{"fire", 1}};
  first.grantedManifestDef = {{"void", 2}};
  first.grantedAbilities = {"flying"};
  ShieldInstance second = shieldOf("b", ShieldType::permanent, 1);
  second.grantedStats = {{"atk", 1}};
  second.grantedManifestAtk = {{"fire", 2}, {"stab", 1}};
  second.grantedAbilities = {"flying", "hover"};
  unit->addShield(first);
  unit->addShield(second);
  EXPECT_EQ(unit->bonuses[BonusSource::shield].atk, 2);
  EXPECT_EQ(unit->bonuses[BonusSource::shield].def, 2);
  EXPECT_EQ(unit->bonuses[BonusSource::shield].speed, 3);
  EXPECT_EQ(unit->bonuses[BonusSource::shield].move, 4);
  EXPECT_EQ(unit->bonuses[BonusSource::shield].vision, 5);
  EXPECT_EQ(unit->bonuses[BonusSource::shield].stealthVision, 6);
  EXPECT_EQ(unit->bonuses[BonusSource::shield].invisibilityVision, 7);
  // Manifest grants are added key by key, so fire gives 1 + 2 = 3 while stab, present on one
  // shield only, keeps its 1.
  EXPECT_EQ(unit->bonuses[BonusSource::shield].manifestAtk, (StatMap{{"fire", 3}, {"stab", 1}}));
  EXPECT_EQ(unit->bonuses[BonusSource::shield].manifestDef, (StatMap{{"void", 2}}));
  // Both shields grant flying, yet it is listed once: abilities are merged without duplicates.
  EXPECT_EQ(unit->bonuses[BonusSource::shield].grantedAbilities, (Ids{"flying", "hover"}));
  EXPECT_EQ(unit->getEffectiveManifestAtk("fire"), 3);
}

// --- The shield clock -----------------------------------------------------------------------------

TEST_F(UnitShields, ADecayingShieldLosesAPointEachPostCombat) {
  unit->addShield(createDecayingShield(ids, {.value = 1}));
  unit->addShield(createDecayingShield(ids, {.value = 3}));
  // The ids are read before the clock runs, because a shield that expires is gone from the list
  // afterwards. The one-point shield was added first and so sits at index 1.
  const std::string one = unit->shields[1].id;
  const std::string three = unit->shields[0].id;
  // A tick takes one point from each decaying shield and returns the ids of those that ran out.
  // The first ends the one-point shield and moves the other from 3 to 2, the second ends none, and
  // the third ends the last.
  EXPECT_EQ(unit->tickShieldsBattlePhase(), Ids{one});
  EXPECT_EQ(unit->shields[0].currentValue, 2);
  EXPECT_EQ(unit->tickShieldsBattlePhase(), Ids{});
  EXPECT_EQ(unit->tickShieldsBattlePhase(), Ids{three});
  EXPECT_TRUE(unit->shields.empty());
}

// The clock lowers the remaining duration from 2 to 1 to 0 and leaves the 9 points alone. The DEF
// grant holds in full until the tick that removes the shield.
TEST_F(UnitShields, ATimedShieldLastsItsPhasesWhateverItsPoints) {
  unit->addShield(createTimedShield(ids, {.value = 9, .grantedStats = {{"def", 1}}}, 2));
  EXPECT_EQ(unit->tickShieldsBattlePhase(), Ids{});
  EXPECT_EQ(unit->shields[0].currentValue, 9);
  EXPECT_EQ(unit->shields[0].remainingDuration, 1);
  EXPECT_EQ(unit->bonuses[BonusSource::shield].def, 1);
  EXPECT_EQ(unit->tickShieldsBattlePhase().size(), 1u);
  EXPECT_EQ(unit->bonuses[BonusSource::shield].def, 0);
}

TEST_F(UnitShields, PermanentShieldsAndTimedOnesWithoutDurationNeverRunOut) {
  unit->addShield(createPermanentShield(ids, {.value = 2}));
  // shieldOf leaves the duration unset, and the clock treats a timed shield without one as endless
  // rather than as already expired.
  unit->addShield(shieldOf("t", ShieldType::timed, 2));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(unit->tickShieldsBattlePhase(), Ids{});
  EXPECT_EQ(unit->shields.size(), 2u);
  EXPECT_EQ(unit->shields[1].currentValue, 2);
}

TEST(ShieldFactories, FillEveryFieldFromTheirArguments) {
  MatchIds ids;
  const ShieldInstance shield = createTimedShield(ids,
                                                  {.value = 4,
                                                   .appliedBattlePhase = 7,
                                                   .displayName = "Aegis",
                                                   .sourceCardId = "card_1",
                                                   .manifestFilter = Ids{"fire"},
                                                   .grantedAbilities = {"taunt"}},
                                                  3);
  // The id source is new in this test, so the first shield it numbers is shield_1.
  EXPECT_EQ(shield.id, "shield_1");
  EXPECT_EQ(shield.type, ShieldType::timed);
  EXPECT_EQ(shield.currentValue, 4);
  EXPECT_EQ(shield.maxValue, 4);
  EXPECT_EQ(shield.remainingDuration, 3);
  EXPECT_EQ(shield.appliedBattlePhase, 7);
  EXPECT_EQ(shield.displayName, "Aegis");
  EXPECT_EQ(shield.sourceCardId, "card_1");
  EXPECT_EQ(shield.manifestFilter, Ids{"fire"});
  // The granted ability alone is enough for hasBonuses, since this shield has no stat grants.
  EXPECT_TRUE(shield.hasBonuses());
  EXPECT_EQ(createPermanentShield(ids, {.value = 2}).remainingDuration, std::nullopt);
  EXPECT_FALSE(createDecayingShield(ids, {.value = 2}).hasBonuses());
  EXPECT_NE(createPermanentShield(ids, {.value = 1}).id, createPermanentShield(ids, {.value = 1}).id);
}

// --- Texts and JSON -------------------------------------------------------------------------------

TEST(ShieldText, DurationAndSummaryNameTheKind) {
  ShieldInstance timed = shieldOf("shield_1", ShieldType::timed, 3, Ids{"fire", "shock"});
  timed.remainingDuration = 2;
  // Current points are lowered below the maximum so that the text shows which number comes first:
  // 2/3 is current over maximum. Several filter entries are joined with a plus sign, and a shield
  // without a filter prints as universal.
  timed.currentValue = 2;
  EXPECT_EQ(timed.durationDisplay(), "2 phases");
  EXPECT_EQ(timed.toString(), "Shield(shield_1: 2/3 timed [fire+shock])");
  timed.remainingDuration.reset();
  EXPECT_EQ(timed.durationDisplay(), "∞");
  EXPECT_EQ(shieldOf("d", ShieldType::decaying, 3).durationDisplay(), "3 (decays)");
  const ShieldInstance permanent = shieldOf("p", ShieldType::permanent, 5);
  EXPECT_EQ(permanent.durationDisplay(), "Permanent");
  EXPECT_EQ(permanent.toString(), "Shield(p: 5/5 permanent [universal])");
}

TEST(ShieldJson, WritesTheFixedKeysWithNullsAndGrantsOnlyWhenPresent) {
  ShieldInstance bare{.id = "s", .type = ShieldType::decaying, .currentValue = 2, .maxValue = 3};
  const Json json = bare.toJson();
  // The comparison includes the key order. Unset optional fields are still written, as null, while
  // the four grant keys are left out when they hold nothing.
  EXPECT_EQ(keysOf(json), (Ids{"id", "type", "currentValue", "maxValue", "remainingDuration", "manifestFilter",
                               "appliedBattlePhase", "sourceCardId", "displayName"}));
  EXPECT_TRUE(json["remainingDuration"].is_null());
  EXPECT_TRUE(json["displayName"].is_null());
  EXPECT_EQ(json["type"], "decaying");

  bare.manifestFilter = Ids{"fire"};
  bare.grantedStats = {{"atk", 1}};
  bare.grantedManifestAtk = {{"fire", 1}};
  bare.grantedManifestDef = {{"fire", 2}};
  bare.grantedAbilities = {"taunt"};
  const Json full = bare.toJson();
  EXPECT_EQ(keysOf(full), (Ids{"id", "type", "currentValue", "maxValue", "remainingDuration", "manifestFilter",
                               "appliedBattlePhase", "sourceCardId", "displayName", "grantedStats",
                               "grantedManifestAtk", "grantedManifestDef", "grantedAbilities"}));
  EXPECT_EQ(full["manifestFilter"], Json::array({"fire"}));
  EXPECT_EQ(full["grantedManifestDef"], (Json{{"fire", 2}}));
}

// The breakdown follows the list order, newest first. Its keys differ from those of toJson: the
// current points appear as "value", and "duration" carries the display text instead of a number. A
// universal shield has a null filter along with isUniversal set to true.
TEST_F(UnitTwoShields, TheBreakdownDescribesEachShieldInOrder) {
  const std::vector<Json> breakdown = unit->getShieldBreakdown();
  ASSERT_EQ(breakdown.size(), 2u);
  EXPECT_EQ(breakdown[0], (Json{{"id", "universal"},
                                {"type", "permanent"},
                                {"value", 3},
                                {"maxValue", 3},
                                {"isUniversal", true},
                                {"manifestFilter", nullptr},
                                {"duration", "Permanent"},
                                {"displayName", "Shield"}}));
  EXPECT_EQ(breakdown[1]["isUniversal"], false);
  EXPECT_EQ(breakdown[1]["manifestFilter"], Json::array({"fire"}));
}

TEST(ShieldFog, CopiesShareNoCollection) {
  ShieldInstance original = shieldOf("s", ShieldType::permanent, 3, Ids{"fire"});
  original.grantedStats = {{"atk", 1}};
  ShieldInstance copy = original.copyForFog();
  EXPECT_EQ(copy, original);
  // The original is changed after copying. If the copy shared either collection, it would now show
  // shock or an ATK of 4.
  original.manifestFilter->push_back("shock");
  original.grantedStats["atk"] = 4;
  EXPECT_EQ(copy.manifestFilter, Ids{"fire"});
  EXPECT_EQ(copy.grantedStats, (StatMap{{"atk", 1}}));
}

// --- Damage intake --------------------------------------------------------------------------------

TEST_F(UnitShields, TakeDamageSubtractsBaseDefenceButCostsAtLeastOne) {
  unit->def = 5;
  unit->bonuses[BonusSource::buff].def = 10;  // only the base DEF counts
  // 3 - 5 would be negative, so the minimum of 1 applies and HP goes from 10 to 9. The next hit
  // costs 8 - 5 = 3 and leaves 6. With the buff's 10 DEF counted in, that second hit would also
  // have cost just 1.
  EXPECT_EQ(unit->takeDamage(3), 1);
  EXPECT_EQ(unit->hp, 9);
  EXPECT_EQ(unit->takeDamage(8), 3);
  EXPECT_EQ(unit->hp, 6);
}

// All three operations return the size of the hit, not the HP lost: 10 damage against 4 HP returns
// 10 while HP stops at 0. A caller that needs the real loss must compare HP before and after.
TEST_F(UnitShields, DamageStopsAtZeroButReportsTheWholeHit) {
  unit->hp = 4;
  EXPECT_EQ(unit->takeDamage(10), 10);
  EXPECT_EQ(unit->hp, 0);
  unit->hp = 4;
  EXPECT_EQ(unit->takeRawDamage(7), 7);
  EXPECT_EQ(unit->hp, 0);
  unit->hp = 4;
  EXPECT_EQ(unit->applyDamage(7), 7);
  EXPECT_EQ(unit->hp, 0);
}

// The full 3 come off HP and the shield keeps its 5 points. For shields to count, the hit has to
// go through processShieldedDamage first, with the remainder passed on to one of these operations.
TEST_F(UnitShields, ShieldsAreNotConsultedByTheDamageOperations) {
  unit->addShield(createPermanentShield(ids, {.value = 5}));
  EXPECT_EQ(unit->takeRawDamage(3), 3);
  EXPECT_EQ(unit->hp, 7);
  EXPECT_EQ(unit->shields[0].currentValue, 5);
}

// Runs the same test once per place a unit can get an ability from, so immunity must work
// whichever of them supplies it.
class UnitDamageImmunity : public UnitShields, public ::testing::WithParamInterface<test::AbilitySource> {};

TEST_P(UnitDamageImmunity, ADamageImmuneUnitTakesNothingFromAnyOperation) {
  test::abilitiesOf(*unit, GetParam()).push_back("damage_immune");
  unit->statuses.push_back("Stealthed");
  ASSERT_TRUE(unit->isDamageImmune());
  EXPECT_EQ(unit->takeDamage(5), 0);
  EXPECT_EQ(unit->takeRawDamage(5), 0);
  EXPECT_EQ(unit->applyDamage(5), 0);
  EXPECT_EQ(unit->hp, 10);
  // The hits did no damage, so concealment stays as well, even after applyDamage.
  EXPECT_TRUE(unit->hasStatus("Stealthed"));
  // A removal listed in one bonus group cancels the ability whatever its source, and the same unit
  // then takes the full 5.
  unit->bonuses[BonusSource::buff].removedAbilities = {"damage_immune"};
  EXPECT_FALSE(unit->isDamageImmune());
  EXPECT_EQ(unit->takeRawDamage(5), 5);
}

INSTANTIATE_TEST_SUITE_P(Sources, UnitDamageImmunity, ::testing::ValuesIn(test::kAbilitySources),
                         zv::test::printedName);

TEST_F(UnitShields, ApplyDamageOfOneBreaksConcealmentAndOfZeroDoesNot) {
  unit->statuses = {"Stealthed", "Invisible", "flying", "Stealthed"};
  EXPECT_EQ(unit->applyDamage(0), 0);
  EXPECT_EQ(unit->statuses, (Ids{"Stealthed", "Invisible", "flying", "Stealthed"}));
  EXPECT_EQ(unit->applyDamage(1), 1);
  // A damaging applyDamage drops one entry of each concealment status. The second "Stealthed"
  // stays in the list, and unrelated statuses keep their order.
  EXPECT_EQ(unit->statuses, (Ids{"flying", "Stealthed"}));
  EXPECT_EQ(unit->hp, 9);
  // takeRawDamage lowers HP without touching concealment, so the leftover "Stealthed" is still
  // there.
  unit->takeRawDamage(1);
  EXPECT_EQ(unit->statuses, (Ids{"flying", "Stealthed"}));
}

// --- Healing --------------------------------------------------------------------------------------

TEST_F(UnitShields, HealingCapsAtMaximumHpUnlessOverhealIsAllowed) {
  // 8 + 5 = 13 is cut to the maximum of 10, but stands when overheal is allowed. The permanent HP
  // bonus of 2 then raises the maximum itself, so the same heal ends at 12.
  unit->hp = 8;
  unit->heal(5);
  EXPECT_EQ(unit->hp, 10);
  unit->hp = 8;
  unit->heal(5, /*allowOverheal=*/true);
  EXPECT_EQ(unit->hp, 13);
  unit->bonuses[BonusSource::permanent].hp = 2;
  unit->hp = 8;
  unit->heal(5);
  EXPECT_EQ(unit->hp, 12);
}

// Deliberate: the clamp applies to the sum, so an ordinary heal brings an overhealed unit down.
TEST_F(UnitShields, AnOrdinaryHealBringsAnOverhealedUnitDownToItsMaximum) {
  unit->hp = 13;
  unit->heal(1);
  EXPECT_EQ(unit->hp, 10);
}

// The unit absorbs fire and shock for 2 HP each time. The effect is built with the on_damaged
// trigger, which processOnDamaged requires before it heals.
class UnitRuneAbsorption : public ::testing::Test {
 protected:
  static CardEffect rune(Json valueMap) {
    return CardEffect{.trigger = "on_damaged", .effect = "rune_absorption", .valueMap = std::move(valueMap)};
  }
  UnitRef unit =
      makeUnit(cardWith(CardStats{.hp = 10}, {rune(Json{{"absorb_types", {"fire", "shock"}}, {"heal_amount", 2}})}),
               "unit_1", Player::player1, {4, 4});
};

// Fire heals 5 + 2 = 7, while slash and a missing manifest match nothing. A unit at 0 HP is not
// brought back by its rune, and at 9 HP the heal of 2 is capped at the maximum of 10.
TEST_F(UnitRuneAbsorption, HealsAfterDamageOfAnAbsorbedManifestWhileAlive) {
  unit->hp = 5;
  unit->processOnDamaged("fire");
  EXPECT_EQ(unit->hp, 7);
  unit->processOnDamaged("slash");
  unit->processOnDamaged(std::nullopt);
  EXPECT_EQ(unit->hp, 7);
  unit->hp = 0;
  unit->processOnDamaged("shock");
  EXPECT_EQ(unit->hp, 0);
  unit->hp = 9;
  unit->processOnDamaged("shock");
  EXPECT_EQ(unit->hp, 10);
}

// For void, the first effect heals the default 1 and the second 2, as 2.9 loses its fraction,
// giving 2 + 1 + 2 = 5. The others add nothing: absorb_types is a bare string instead of a list,
// the list holds only 7, there is no value map, or the trigger is passive.
TEST_F(UnitRuneAbsorption, EachMatchingEffectHealsOnceWithADefaultOfOne) {
  const UnitRef twice =
      makeUnit(cardWith(CardStats{.hp = 10},
                        {rune(Json{{"absorb_types", Json::array({"void"})}}),
                         rune(Json{{"absorb_types", Json::array({"void"})}, {"heal_amount", 2.9}}),
                         rune(Json{{"absorb_types", "void"}}), rune(Json{{"absorb_types", Json::array({7})}}),
                         CardEffect{.trigger = "on_damaged", .effect = "rune_absorption"},
                         CardEffect{.trigger = "passive",
                                    .effect = "rune_absorption",
                                    .valueMap = Json{{"absorb_types", Json::array({"void"})}}}}),
               "unit_2", Player::player1, {1, 1});
  twice->hp = 2;
  twice->processOnDamaged("void");
  EXPECT_EQ(twice->hp, 5);
  // The number 7 in the list matches the manifest text "7", so that effect heals its default of 1
  // and HP goes from 5 to 6.
  twice->processOnDamaged("7");
  EXPECT_EQ(twice->hp, 6);
}

}  // namespace
}  // namespace zv
