/*
 * Resolves the damage effects, from a single hit to board-wide, area, vengeful and spirit-release
 * damage, and checks who is hit and for how much. The shared fixture puts a Mage of player1 and a
 * Golem of player2 on the board and turns presentation on, so hitsplats and visual effects can be
 * checked beside hit points. The actions differ in which units they count as victims, whether
 * defence applies and what a missing value means, and the tests pin those differences down with
 * units placed to be spared. Counts in the messages therefore often include the fixture's own
 * units.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/chain/effect_resolver.h"
#include "game/game_state.h"
#include "support/param_names.h"
#include "support/resolver_fixture.h"

namespace zv {
namespace {

using test::matchSnapshot;
using test::ResolverTest;
using test::unitCard;

// The damage type sits in the card's effect, not in the value passed to resolve(), so a plain
// number together with this card becomes fire damage. The on_spirit_released entry names the
// visual effect that the spirit release test expects.
CardRef fireSpell() {
  CardEffect fireball{.trigger = "on_play", .effect = "deal_damage"};
  fireball.valueMap = Json{{"damage_type", "fire"}};
  return unitCard("Fireball").effect(fireball).card([](CardModel& card) {
    card.vfxConfig = Json{{"on_spirit_released", {{"vfx_id", "wisp_burst"}}}};
  });
}

// Builds a position as a JSON object with row and col, the form in which the spirit tests hand
// over effectPosition.
Json cell(int row, int col) { return Json{{"row", row}, {"col", col}}; }

class DamageActions : public ResolverTest {
 protected:
  DamageActions() { withPresentation(); }

  // "<unit id>-<amount>" for every damage number shown, in the order shown.
  std::vector<std::string> damageShown() const {
    std::vector<std::string> shown;
    for (const auto& [id, event] : hitsplats.hitsplats()) {
      // Other kinds, such as blocked, are left out, and a hitsplat without a value is listed as 0.
      if (event.type == HitsplatType::damage || event.type == HitsplatType::rawDamage) {
        shown.push_back(event.unitInstanceId + "-" + std::to_string(event.value.value_or(0)));
      }
    }
    return shown;
  }

  // Member initialisers run after the ResolverTest base is built, so match can be used here, and
  // before the constructor body that turns presentation on. Derived fixtures inherit both units,
  // which matters when they count hits.
  UnitRef mage = match.unit(Player::player1, {10, 7}, unitCard("Mage"));
  UnitRef golem = match.unit(Player::player2, {4, 7}, unitCard("Golem").hp(20));
};

// Defence 6 against 4 damage would leave nothing, but a typed hit is raised to at least 1, so the
// Golem goes from 20 to 19.
TEST_F(DamageActions, DealDamageOfAManifestIsSoftenedByDefenceButLandsForOne) {
  golem->setManifestDef("fire", 6);
  const auto result = resolve("deal_damage", 4, {.target = golem, .source = mage, .sourceCard = fireSpell()});

  EXPECT_EQ(result.message, "Dealt 1 fire damage to Golem");
  EXPECT_EQ(golem->hp, 19);
  EXPECT_EQ(result.data, (Json{{"killed", false}, {"damage_type", "fire"}}));
  ASSERT_EQ(hitsplats.hitsplats().size(), 1u);
  const HitsplatEvent& shown = hitsplats.hitsplats().begin()->second;
  EXPECT_EQ(shown.type, HitsplatType::damage);
  EXPECT_EQ(shown.manifest, "fire");
  EXPECT_EQ(shown.sourceInstanceId, mage->instanceId);
  ASSERT_EQ(vfx.calls.size(), 1u);
  EXPECT_TRUE(vfx.calls.front().damage);
  EXPECT_EQ(vfx.calls.front().effectId, "default_damage");
  // The effect starts where the source unit stands.
  EXPECT_EQ(vfx.calls.front().source, mage->position);
}

// Without a value the result depends on the type: the fire card gives 1, an untyped hit gives 0.
// Both calls hit the same Golem, so 19 is 20 - 1 - 0, and the hit for 0 still shows a number. The
// first call also uses the shorter key "damage".
TEST_F(DamageActions, DealDamageWithoutAValue) {
  EXPECT_EQ(resolve("damage", nullptr, {.target = golem, .sourceCard = fireSpell()}).message,
            "Dealt 1 fire damage to Golem");
  EXPECT_EQ(resolve("deal_damage", nullptr, {.target = golem}).message, "Dealt 0 damage to Golem");
  EXPECT_EQ(golem->hp, 19);
  EXPECT_EQ(damageShown().back(), golem->instanceId + "-0");
}

// Immunity comes from an ability granted by a buff. It keeps the hit points at 20, while the
// message and the hitsplat still name the full 7.
TEST_F(DamageActions, DealDamageToAnImmuneTargetShowsTheAmountButTakesNothing) {
  golem->addBuff(BuffDebuffInstance{.id = "ward", .name = "Ward", .grantedAbilities = {"damage_immune"}});
  const auto result = resolve("deal_damage", 7, {.target = golem});
  EXPECT_EQ(result.message, "Dealt 7 damage to Golem");
  EXPECT_EQ(golem->hp, 20);
  EXPECT_EQ(damageShown(), (std::vector<std::string>{golem->instanceId + "-7"}));
}

TEST_F(DamageActions, DealDamageRemovesADestroyedTarget) {
  const auto result = resolve("deal_damage", 25, {.target = golem});
  EXPECT_EQ(result.message, "Dealt 25 damage to Golem (destroyed)");
  EXPECT_EQ(result.data["killed"], true);
  EXPECT_FALSE(match->isOnBoard(*golem));
}

// The three hits are Golem (20 to 17), champion (20 to 17) and Imp, which dies with 2 hit points.
// The castle, the neutral Boar and the own Mage are spared, and no visual effect is played without
// a source card.
TEST_F(DamageActions, DamageAllEnemiesHitsTheChampionButNoBuildingOrNeutral) {
  const UnitRef champion = match.champion(Player::player2, {1, 7});
  const UnitRef castle = match.castle(Player::player2, {1, 10});
  const UnitRef boar = match.neutral({7, 7}, unitCard("Boar"));
  const UnitRef imp = match.unit(Player::player2, {4, 9}, unitCard("Imp").hp(2));

  const auto result = resolve("damage_all_enemies", 3, {.source = mage});

  EXPECT_EQ(result.message, "Dealt 3 damage to 3 enemy units (1 destroyed)");
  EXPECT_EQ(result.data, (Json{{"killed", 1}}));
  EXPECT_EQ(golem->hp, 17);
  EXPECT_EQ(champion->hp, 17);
  EXPECT_EQ(castle->hp, 30);
  EXPECT_EQ(boar->hp, 10);
  EXPECT_EQ(mage->hp, 10);
  EXPECT_FALSE(match->isOnBoard(*imp));
  EXPECT_EQ(damageShown().size(), 3u);
  EXPECT_TRUE(vfx.calls.empty());
}

// Unlike damage_all_enemies, this action also hits neutral units, so the Boar drops from 10 to 7.
// With Golem and Imp that makes three hits. The others are each spared for one reason: Rogue is
// stealthed, Fogged stands outside the visible cells, Tower is a building and Mage is on the own
// side.
TEST_F(DamageActions, DamageAllVisibleEnemiesHitsOnlyWhatTheSideMakesOut) {
  const UnitRef boar = match.neutral({6, 5}, unitCard("Boar"));
  const UnitRef rogue = match.unit(Player::player2, {5, 7}, unitCard("Rogue"));
  const UnitRef fogged = match.unit(Player::player2, {2, 2}, unitCard("Fogged"));
  const UnitRef imp = match.unit(Player::player2, {4, 9}, unitCard("Imp").hp(2));
  const UnitRef tower =
      match.unit(Player::player2, {3, 12}, unitCard("Tower").structure(), {.category = UnitCategory::building});
  rogue->addStatusEffect("Stealthed");
  // The cells of Rogue and Tower are listed on purpose: if they were left out, the fog alone would
  // explain why those two are spared.
  match->visiblePositions[Player::player1] =
      PositionSet{golem->position, boar->position, rogue->position, imp->position, tower->position, mage->position};

  const auto result = resolve("damage_all_visible_enemies", 3, {.source = mage});

  EXPECT_EQ(result.message, "Dealt 3 damage to 3 visible enemy units (1 destroyed)");
  EXPECT_EQ(result.data, (Json{{"killed", 1}}));
  EXPECT_TRUE(logged("Plague Storm: Dealt 3 damage to 3 visible enemies"));
  EXPECT_EQ(golem->hp, 17);
  EXPECT_EQ(boar->hp, 7);
  EXPECT_FALSE(match->isOnBoard(*imp));
  EXPECT_EQ(rogue->hp, 10);
  EXPECT_EQ(fogged->hp, 10);
  EXPECT_EQ(tower->hp, 10);
  EXPECT_EQ(mage->hp, 10);
  // The Boar was placed before the Imp but is shown last, so the opponent's units are hit before
  // the neutral ones.
  EXPECT_EQ(damageShown(),
            (std::vector<std::string>{golem->instanceId + "-3", imp->instanceId + "-3", boar->instanceId + "-3"}));
}

// No visible cells are set for the side, which counts as seeing nothing. The action still succeeds
// with a count of 0 and does not fizzle.
TEST_F(DamageActions, DamageAllVisibleEnemiesInFullFogHitsNobody) {
  const auto result = resolve("damage_all_visible_enemies", 3, {.source = mage});
  EXPECT_EQ(result.message, "Dealt 3 damage to 0 visible enemy units (0 destroyed)");
  EXPECT_EQ(golem->hp, 20);
}

// Three calls give only two effects, because the last one has no source card to take an effect
// from. The second has a card but no source unit, so the effect falls on {7, 7}.
TEST_F(DamageActions, DamageAllVisibleEnemiesShowsTheStormAtTheSourceOrTheBoardCentre) {
  const CardRef storm = unitCard("Plague Storm");
  resolve("damage_all_visible_enemies", 1, {.source = mage, .sourceCard = storm});
  resolve("damage_all_visible_enemies", 1, {.sourceCard = storm});
  resolve("damage_all_visible_enemies", 1, {.source = mage});

  ASSERT_EQ(vfx.calls.size(), 2u);
  EXPECT_EQ(vfx.calls[0].effectId, "burst_plague_storm");
  EXPECT_FALSE(vfx.calls[0].damage);
  EXPECT_EQ(vfx.calls[0].target, mage->position);
  EXPECT_EQ(vfx.calls[1].target, (Position{7, 7}));
}

class AreaDamage : public DamageActions {
 protected:
  // Stands at {7, 7}, three rows from both the Mage at {10, 7} and the Golem at {4, 7}. A range of
  // 2 leaves those two out, a range of 3 or more takes them in.
  UnitRef caster = match.unit(Player::player1, {7, 7}, unitCard("Caster"));
};

// Distance is counted in rows plus columns: {8, 8} is 1 + 1 = 2 and inside, {9, 8} is 2 + 1 = 3
// and outside. Near and Ally are the two hits, since the area does not ask for the side. Champion
// and Tower stand right beside the caster and are still spared, as is the caster itself.
TEST_F(AreaDamage, HitsWithinTheRangeOfBothSidesAndNeverChampions) {
  const UnitRef near = match.unit(Player::player2, {8, 8}, unitCard("Near"));  // distance 2
  const UnitRef far = match.unit(Player::player2, {9, 8}, unitCard("Far"));    // distance 3
  const UnitRef ally = match.unit(Player::player1, {7, 6}, unitCard("Ally"));  // distance 1
  const UnitRef champion = match.champion(Player::player2, {6, 7});
  const UnitRef tower =
      match.unit(Player::player2, {7, 8}, unitCard("Tower").structure(), {.category = UnitCategory::building});
  near->hp = 3;

  const auto result = resolve("deal_damage_area", Json{{"damage", 3}, {"range", 2}}, {.source = caster});

  EXPECT_EQ(result.message, "Dealt 3 damage to 2 units within range 2 (1 destroyed)");
  EXPECT_FALSE(match->isOnBoard(*near));
  EXPECT_EQ(far->hp, 10);
  EXPECT_EQ(ally->hp, 7);
  EXPECT_EQ(champion->hp, 20);
  EXPECT_EQ(tower->hp, 10);
  EXPECT_EQ(caster->hp, 10);
  EXPECT_EQ(result.data, (Json{{"killed", 1}, {"damage_type", nullptr}}));
}

// Area damage has no minimum of 1, unlike deal_damage. The Golem's defence of 5 swallows all 3
// points, the Mage takes 3 - 1 = 2. Both count in the message, but only the Mage gets a damage
// number.
TEST_F(AreaDamage, ADamageTypeIsReducedByBaseDefenceAndANullHitStillCounts) {
  golem->setManifestDef("fire", 5);
  mage->setManifestDef("fire", 1);
  const auto result = resolve("deal_damage_area", Json{{"damage", 3}, {"damage_type", "fire"}}, {.source = caster});
  EXPECT_EQ(result.message, "Dealt 3 fire damage to 2 units (0 destroyed)");
  EXPECT_EQ(golem->hp, 20);
  EXPECT_EQ(mage->hp, 8);
  EXPECT_EQ(damageShown(), (std::vector<std::string>{mage->instanceId + "-2"}));
}

// Hidden is at distance 4 and within range, but the Wall in the same row shields it. The Tower
// stands even further behind that Wall and is hit all the same, because a structure as target is
// not shielded. The five hits are Mage, Golem, Wall, Tower and Open.
TEST_F(AreaDamage, StructuresBlockTheLineUnlessTheTargetIsOne) {
  const UnitRef wall =
      match.unit(Player::player2, {7, 9}, unitCard("Wall").structure(), {.category = UnitCategory::building});
  const UnitRef hidden = match.unit(Player::player2, {7, 11}, unitCard("Hidden"));
  const UnitRef tower =
      match.unit(Player::player2, {7, 12}, unitCard("Tower").structure(), {.category = UnitCategory::building});
  const UnitRef open = match.unit(Player::player2, {9, 7}, unitCard("Open"));

  const auto result = resolve("deal_damage_area",
                              Json{{"damage", 2}, {"range", 5}, {"blocked_by_walls", true}, {"hits_structures", true}},
                              {.source = caster});

  EXPECT_EQ(result.message, "Dealt 2 damage to 5 units within range 5 (0 destroyed)");
  EXPECT_EQ(hidden->hp, 10);
  EXPECT_EQ(open->hp, 8);
  EXPECT_EQ(wall->hp, 8);
  EXPECT_EQ(tower->hp, 8);
}

// Only the Mage's cell is visible to the caster's side, so the Golem is spared although no range
// is set.
TEST_F(AreaDamage, RequiresVisibilityLimitsTheHitsToCellsTheSourceSideSees) {
  match->visiblePositions[Player::player1] = PositionSet{Position{10, 7}};
  const auto result =
      resolve("deal_damage_area", Json{{"damage", 1}, {"requires_visibility", true}}, {.source = caster});
  EXPECT_EQ(result.message, "Dealt 1 damage to 1 units (0 destroyed)");
  EXPECT_EQ(mage->hp, 9);
  EXPECT_EQ(golem->hp, 20);
}

// A plain number stands for the damage alone: no range, no type, no sight limit. Mage and Golem
// are both hit, and the caster is left out as the source.
TEST_F(AreaDamage, ANumberHitsEveryNonChampionWithoutLimits) {
  EXPECT_EQ(resolve("deal_damage_area", 2, {.source = caster}).message, "Dealt 2 damage to 2 units (0 destroyed)");
  EXPECT_EQ(caster->hp, 10);
  EXPECT_EQ(mage->hp, 8);
}

// The amount comes from the dead unit in the event: attack 4 takes the Golem from 20 to 16. The
// second call gives the attack as a plain number and through effectContext instead, and 16 is just
// enough to destroy the Golem.
TEST_F(DamageActions, DamageKillerReadsTheDeadUnitsAttack) {
  const UnitRef fallen = match.unit(Player::player1, {11, 7}, unitCard("Fallen").atk(4));
  const ContextData death{{"killerUnit", golem}, {"deadUnit", fallen}};

  const auto result = resolve("damage_killer", "equal_to_unit_atk", {.linkContext = death});

  EXPECT_EQ(result.message, "Dealt 4 vengeful damage to Golem");
  EXPECT_EQ(result.data, (Json{{"killed", false}, {"damage", 4}}));
  EXPECT_TRUE(logged("Using dead unit ATK from unit: 4"));
  EXPECT_EQ(golem->hp, 16);

  const ContextData counted{{"killerUnit", golem}, {"deadUnitAtk", Json(16)}};
  EXPECT_EQ(resolve("damage_killer", "equal_to_unit_atk", {.effectContext = counted}).message,
            "Dealt 16 vengeful damage to Golem (destroyed)");
  EXPECT_FALSE(match->isOnBoard(*golem));
}

// With no killer in the event the target is hit, and with no attack to read the damage is 3. The
// same 3 applies when the value is missing, so two calls leave 20 - 6 = 14.
TEST_F(DamageActions, DamageKillerFallsBackToTheTargetAndThreeDamage) {
  EXPECT_EQ(resolve("damage_killer", "equal_to_unit_atk", {.target = golem}).message,
            "Dealt 3 vengeful damage to Golem");
  EXPECT_EQ(resolve("damage_killer", nullptr, {.target = golem}).message, "Dealt 3 vengeful damage to Golem");
  EXPECT_EQ(golem->hp, 14);
}

class SpiritRelease : public DamageActions {
 protected:
  // Builds the event data of a release: the cell, the owner, who decides which units count as
  // enemies since the calls name no source unit, and the bonus.
  ContextData at(int row, int col, int bonus = 0) {
    return ContextData{
        {"effectPosition", cell(row, col)}, {"itemOwner", Player::player1}, {"effectivenessBonus", Json(bonus)}};
  }
};

// The Ogre spans 2x2 cells but takes a single hit of 2, from 10 to 8. Together with the Golem that
// makes two enemies; the neutral Boar is not one of them. The 2 is the default amount, as no value
// is passed, and the visual effect comes from the card's on_spirit_released entry.
TEST_F(SpiritRelease, NearbyEnemiesAreHitOnceHoweverManyCellsTheyCover) {
  const UnitRef ogre = match.unit(Player::player2, {5, 5}, unitCard("Ogre").size(2, 2));
  const UnitRef boar = match.neutral({3, 7}, unitCard("Boar"));
  const UnitRef ally = match.unit(Player::player1, {5, 8}, unitCard("Ally"));

  const auto result =
      resolve("deal_damage_to_enemies_nearby", nullptr, {.sourceCard = fireSpell(), .linkContext = at(4, 6)});

  EXPECT_EQ(result.message, "Spirit released, dealt 2 damage to 2 adjacent enemies (0 destroyed)");
  EXPECT_EQ(ogre->hp, 8);
  EXPECT_EQ(golem->hp, 18);
  EXPECT_EQ(boar->hp, 10);
  EXPECT_EQ(ally->hp, 10);
  ASSERT_EQ(vfx.calls.size(), 1u);
  EXPECT_EQ(vfx.calls.front().effectId, "wisp_burst");
  EXPECT_TRUE(vfx.calls.front().damage);
}

TEST_F(SpiritRelease, NearbyWithoutEnemiesSucceedsEmpty) {
  const auto result = resolve("deal_damage_to_enemies_nearby", 2, {.linkContext = at(12, 12)});
  EXPECT_EQ(result.message, "Spirit released but no adjacent enemies to damage");
  EXPECT_TRUE(result.data.is_null());
}

// The bonus of 2 brings damage and healing to 5 each. The Ally at 7 would reach 12 but stops at
// its full 10, while the wounded neutral Boar is neither hurt nor healed.
TEST_F(SpiritRelease, LightBurstHurtsEnemiesAndHealsAlliesWithTheBonus) {
  const UnitRef ally = match.unit(Player::player1, {5, 8}, unitCard("Ally"));
  const UnitRef boar = match.neutral({3, 7}, unitCard("Boar"));
  ally->hp = 7;
  boar->hp = 4;

  const auto result = resolve("spirit_light_burst", 1, {.linkContext = at(4, 8, 2)});

  EXPECT_EQ(result.message, "Spirit light burst: 5 shock damage to 1 enemies (0 killed), healed 1 allies for 5");
  EXPECT_EQ(golem->hp, 15);
  EXPECT_EQ(ally->hp, 10);
  EXPECT_EQ(boar->hp, 4);
  EXPECT_EQ(result.data,
            (Json{{"damage", 5}, {"healing", 5}, {"enemies_hit", 1}, {"allies_healed", 1}, {"killed", 0}}));
  EXPECT_EQ(vfx.calls.front().effectId, "lightning_burst");
}

// The Ally already has full hit points, so it does not count as healed, though the message still
// names the healing amount of 3. A base damage of 20 is exactly the Golem's hit points.
TEST_F(SpiritRelease, LightBurstReadsItsSettingsAndSkipsAlliesAtTheirCeiling) {
  match.unit(Player::player1, {5, 8}, unitCard("Ally"));
  const auto result =
      resolve("spirit_light_burst", Json{{"base_damage", 20}, {"damage_type", "void"}}, {.linkContext = at(4, 8)});
  EXPECT_EQ(result.message, "Spirit light burst: 20 void damage to 1 enemies (1 killed), healed 0 allies for 3");
  EXPECT_FALSE(match->isOnBoard(*golem));
}

TEST_F(SpiritRelease, LightBurstWithNobodyAroundSucceedsEmpty) {
  EXPECT_EQ(resolve("spirit_light_burst", nullptr, {.linkContext = at(12, 12)}).message,
            "Spirit light burst released but no adjacent units affected");
}

struct DamageRefusal {
  // The key to resolve, and the text expected after the "Effect fizzled: " prefix. PrintTo makes
  // gtest show a case by its action alone.
  std::string action;
  std::string message;
  friend void PrintTo(const DamageRefusal& c, std::ostream* out) { *out << c.action; }
};

class DamageRefusals : public DamageActions, public testing::WithParamInterface<DamageRefusal> {};

TEST_P(DamageRefusals, FizzleWithoutChangingTheMatch) {
  // Takes away the last valid victim before the snapshot, so that damage_killer cannot fall back
  // to the target either.
  ASSERT_TRUE(match->removeUnit(golem));
  const Json before = matchSnapshot(match.state());
  // Both keys are present but hold plain strings where a cell object and a unit are expected. A
  // value of the wrong kind has to be treated like a missing one.
  const ContextData wrongKind{{"effectPosition", Json("4,6")}, {"killerUnit", Json("golem")}};
  const auto result = resolve(GetParam().action, 3, {.target = golem, .linkContext = wrongKind});
  EXPECT_EQ(result.message, "Effect fizzled: " + GetParam().message);
  EXPECT_EQ(matchSnapshot(match.state()), before);
  EXPECT_TRUE(hitsplats.hitsplats().empty());
  EXPECT_TRUE(vfx.calls.empty());
}

INSTANTIATE_TEST_SUITE_P(Values, DamageRefusals,
                         testing::Values(DamageRefusal{"deal_damage", "Target no longer exists"},
                                         DamageRefusal{"damage_killer", "Killer unit no longer exists or not found"},
                                         DamageRefusal{"deal_damage_to_enemies_nearby",
                                                       "No position for spirit release effect"},
                                         DamageRefusal{"spirit_light_burst", "No position for spirit light burst"}),
                         zv::test::printedName);

}  // namespace
}  // namespace zv
