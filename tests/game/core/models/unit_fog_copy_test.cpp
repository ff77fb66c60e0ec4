/*
 * Checks the copy of a unit that copyForFog makes for a side that has seen it, and
 * fogCopyIsCurrent, which tells whether such a copy still matches the live unit. The fixture fills
 * the unit's collections, and the tests take a copy, change the live unit and then compare the
 * two. Two records stand apart: the buff bonuses are rebuilt from the copied lists, and gold
 * scaling is not copied at all. For that reason a difference in either of them leaves a copy
 * current.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "game/core/models/unit_on_board.h"
#include "support/match_builder.h"

namespace zv {
namespace {

using test::itemCard;
using test::unitCard;

// One attack per gold, at most 5, added to fire. A treasury of 3 therefore gives 3, and one of 5
// reaches the cap exactly.
CardEffect goldScaling() {
  CardEffect effect;
  effect.trigger = "passive";
  effect.effect = "gold_scaling_atk";
  effect.valueMap = Json{{"gold_per_atk", 1}, {"max_atk_bonus", 5}, {"manifest", "fire"}};
  return effect;
}

BuffDebuffInstance buffOf(std::string name, int atk) {
  BuffDebuffInstance buff;
  // The id must be built before the name is moved away on the next line. Tests rely on its form,
  // for example when they remove "bd_Weak".
  buff.id = "bd_" + name;
  buff.name = std::move(name);
  buff.statModifiers["atk"] = atk;
  return buff;
}

// A unit with something in every kind of collection a sighting copies.
class UnitFogCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    live->statuses = {"Stealthed", "flying"};
    live->hp = 7;
    // Fire attack is made up of three sources: 4 here, 1 from the item record below and 3 from
    // gold scaling. The live unit thus has 8 and a copy 5.
    live->setManifestAtk("fire", 4);
    live->bonuses[BonusSource::item].manifestAtk["fire"] = 1;
    live->equippedItems.emplace(0, EquippedItem(itemCard("Blade"), {.currentCooldown = 2, .killStacks = 1}));
    live->addBuff(buffOf("Rage", 3));
    live->addDebuff(buffOf("Weak", -1));
    ShieldInstance shield{.id = "shield_1", .currentValue = 4, .maxValue = 4};
    shield.grantedStats["def"] = 2;
    live->addShield(shield);
    // The argument is the owner's gold; 3 gold at one attack each stays below the cap of 5.
    live->refreshGoldScalingBonuses(3);
    live->buildupCounters["stealth_buildup"] = 2;
  }

  UnitRef live = makeUnit(unitCard("Scout").effect(goldScaling()), "player2_unit_1", Player::player2, {4, 4});
};

TEST_F(UnitFogCopy, IsASeparateUnitWithTheSameStateButNoGoldScaling) {
  const UnitRef copy = live->copyForFog();
  // Stops the test if both handles name one unit, since every comparison after it would then pass
  // without proving anything.
  ASSERT_NE(copy, live);
  EXPECT_EQ(copy->instanceId, live->instanceId);
  EXPECT_EQ(copy->owner, live->owner);
  EXPECT_EQ(copy->position, live->position);
  EXPECT_EQ(copy->hp, 7);
  EXPECT_EQ(copy->statuses, live->statuses);
  EXPECT_EQ(copy->buffs, live->buffs);
  EXPECT_EQ(copy->debuffs, live->debuffs);
  EXPECT_EQ(copy->shields, live->shields);
  EXPECT_EQ(copy->equippedItems.at(0).currentCooldown, 2);
  EXPECT_EQ(copy->buildupCounters, live->buildupCounters);
  // These totals draw on the buffs, debuffs and shield bonuses together, so they match only if the
  // copied lists and the records derived from them agree.
  EXPECT_EQ(copy->effectiveAtkWithItems(), live->effectiveAtkWithItems());
  EXPECT_EQ(copy->effectiveDefWithItems(), live->effectiveDefWithItems());
  EXPECT_EQ(copy->basicAttackManifests, live->basicAttackManifests);
  // What the enemy saw does not include the owner's treasury.
  EXPECT_EQ(live->getEffectiveManifestAtk("fire"), 8);
  EXPECT_EQ(copy->getEffectiveManifestAtk("fire"), 5);
}

TEST_F(UnitFogCopy, LaterChangesToTheLiveUnitDoNotReachTheCopy) {
  const UnitRef copy = live->copyForFog();
  // Read through the unit's const side, which leaves the lists as the copy took them.
  const int rageStacks = std::as_const(*live).buffs[0].stacks;
  const int weakStacks = std::as_const(*live).debuffs[0].stacks;
  // Edits in place of the lists the copy was taken with, before anything is added or removed.
  live->buffs[0].stacks = rageStacks + 2;
  live->debuffs[0].stacks = weakStacks + 2;
  live->shields[0].maxValue = 9;
  live->applyDamage(3);
  live->addStatusEffect("berserk");
  live->addBuff(buffOf("Fury", 5));
  live->removeDebuff("bd_Weak");
  // This damage runs through the live shields; the copy has to go on showing 4 of 4.
  live->processShieldedDamage(3, std::nullopt);
  // The item is changed inside its slot, not replaced, so a copy that shared the item with the
  // live unit would change along with it.
  live->equippedItems.at(0).currentCooldown = 0;
  live->equippedItems.at(0).killStacks = 4;
  live->setManifestAtk("fire", 9);
  live->bonuses[BonusSource::item].manifestAtk["fire"] = 6;
  live->buildupCounters["stealth_buildup"] = 3;

  EXPECT_EQ(copy->hp, 7);
  EXPECT_EQ(copy->statuses, (std::vector<std::string>{"Stealthed", "flying"}));
  // The sizes are asserted first because the lines below index into the lists. One buff also means
  // that the later "Fury" did not reach the copy, and one debuff that "Weak" is still in it.
  ASSERT_EQ(copy->buffs.size(), 1u);
  ASSERT_EQ(copy->debuffs.size(), 1u);
  ASSERT_EQ(copy->shields.size(), 1u);
  EXPECT_EQ(copy->buffs[0].stacks, rageStacks);
  EXPECT_EQ(copy->debuffs[0].stacks, weakStacks);
  EXPECT_EQ(copy->shields[0].currentValue, 4);
  EXPECT_EQ(copy->shields[0].maxValue, 4);
  EXPECT_EQ(copy->equippedItems.at(0).currentCooldown, 2);
  EXPECT_EQ(copy->equippedItems.at(0).killStacks, 1);
  EXPECT_EQ(copy->getManifestAtk("fire"), 4);
  EXPECT_EQ(copy->bonuses[BonusSource::item].manifestAtk.at("fire"), 1);
  EXPECT_EQ(copy->buildupCounters.at("stealth_buildup"), 2);
  // The unit's own 2, plus 3 from Rage, minus 1 from Weak. Neither the extra stacks nor Fury's 5
  // count here.
  EXPECT_EQ(copy->effectiveAtkWithItems(), 2 + 3 - 1);
}

TEST_F(UnitFogCopy, RebuildsTheBuffBonusesFromTheCopiedBuffs) {
  // A bonus group out of step with the buff list is not carried into the copy.
  live->bonuses[BonusSource::buff].atk = 40;
  const UnitRef copy = live->copyForFog();
  // Rage's 3 and Weak's -1 add up to 2, so the 40 was not taken over.
  EXPECT_EQ(copy->bonuses[BonusSource::buff].atk, 2);
}

// A side keeps its copy of a unit while the copy still shows the unit as it is; every change a
// later sighting would see makes the copy out of date.
struct FogChange {
  const char* name;
  // Receives the live unit after the copy was taken, and has to leave it different from the state
  // SetUp made.
  std::function<void(UnitOnBoard&)> change;

  friend void PrintTo(const FogChange& c, std::ostream* out) { *out << c.name; }
};

class FogCopyCurrency : public UnitFogCopy, public ::testing::WithParamInterface<FogChange> {};

// The copy is first confirmed as current; otherwise the later "out of date" could have a cause
// other than the change.
TEST_P(FogCopyCurrency, AChangeTheSideWouldSeeMakesTheCopyOutOfDate) {
  const UnitRef copy = live->copyForFog();
  ASSERT_TRUE(live->fogCopyIsCurrent(*copy));
  GetParam().change(*live);
  EXPECT_FALSE(live->fogCopyIsCurrent(*copy));
  // Guards the opposite direction: a field that the check compares but copyForFog does not carry
  // over would make even a new copy look out of date.
  EXPECT_TRUE(live->fogCopyIsCurrent(*live->copyForFog())) << "a new copy shows the changed unit";
}

// Each case makes one kind of change, so the name of a failing case points to what was overlooked.
// The cases depend on SetUp for what they index, such as two statuses, item slot 0 and "bd_Weak",
// and on their values being new: fire goes to 5 because it was 4. Setting a value that is already
// there would fail the test. StatusOrder makes the order of the statuses count as well.
INSTANTIATE_TEST_SUITE_P(
    UnitFogCopy, FogCopyCurrency,
    ::testing::Values(
        FogChange{"HitPoints", [](UnitOnBoard& u) { u.hp -= 1; }},
        FogChange{"Anchor",
                  [](UnitOnBoard& u) {
                    // One step away from the {4, 4} where the fixture places the unit.
                    u.position = {4, 5};
                  }},
        FogChange{"Owner", [](UnitOnBoard& u) { u.owner = Player::player1; }},
        FogChange{"MoveFlag", [](UnitOnBoard& u) { u.hasMoved = true; }},
        FogChange{"AttackFlag", [](UnitOnBoard& u) { u.hasAttacked = true; }},
        FogChange{"Tapped", [](UnitOnBoard& u) { u.isTapped = true; }},
        FogChange{"Level", [](UnitOnBoard& u) { u.level = 2; }},
        FogChange{"Experience", [](UnitOnBoard& u) { u.exp = 3; }},
        FogChange{"BaseAttack", [](UnitOnBoard& u) { u.atk += 1; }},
        FogChange{"VisionRange", [](UnitOnBoard& u) { u.visionRange += 1; }},
        FogChange{"ExtraAttacks", [](UnitOnBoard& u) { u.extraAttacks = 1; }},
        FogChange{"Size", [](UnitOnBoard& u) { u.width = 2; }},
        FogChange{"BlocksVision", [](UnitOnBoard& u) { u.blocksVision = true; }},
        FogChange{"Feral", [](UnitOnBoard& u) { u.feralBehavior = FeralBehavior::hostile; }},
        FogChange{"Status", [](UnitOnBoard& u) { u.statuses.push_back("berserk"); }},
        FogChange{"StatusOrder", [](UnitOnBoard& u) { std::swap(u.statuses[0], u.statuses[1]); }},
        FogChange{"ManifestAttack", [](UnitOnBoard& u) { u.setManifestAtk("fire", 5); }},
        FogChange{"Effectiveness", [](UnitOnBoard& u) { u.effectiveness["healing"] = 2; }},
        FogChange{"Buildup", [](UnitOnBoard& u) { u.buildupCounters["stealth_buildup"] = 3; }},
        FogChange{"ItemCooldown", [](UnitOnBoard& u) { u.equippedItems.at(0).currentCooldown = 0; }},
        FogChange{"ItemKillStacks", [](UnitOnBoard& u) { u.equippedItems.at(0).killStacks = 2; }},
        FogChange{"ShieldValue", [](UnitOnBoard& u) { u.shields[0].currentValue = 1; }},
        FogChange{"NewBuff", [](UnitOnBoard& u) { u.addBuff(buffOf("Fury", 1)); }},
        FogChange{"BuffStacks", [](UnitOnBoard& u) { u.buffs[0].stacks += 1; }},
        FogChange{"DebuffRemoved", [](UnitOnBoard& u) { u.removeDebuff("bd_Weak"); }},
        FogChange{"ItemRecord", [](UnitOnBoard& u) { u.bonuses[BonusSource::item].manifestAtk["fire"] = 2; }},
        FogChange{"AuraRecord", [](UnitOnBoard& u) { u.bonuses[BonusSource::aura].heal = 1; }},
        FogChange{"PermanentRecord", [](UnitOnBoard& u) { u.bonuses[BonusSource::permanent].hp = 1; }},
        FogChange{"SocketRecord",
                  [](UnitOnBoard& u) { u.bonuses[BonusSource::socket].grantedAbilities.push_back("flying"); }}),
    [](const auto& info) { return std::string(info.param.name); });

// What a copy takes from elsewhere than the unit's own fields does not make it out of date: the
// buff record it rebuilds from the buffs, and the gold scaling it never shows.
TEST_F(UnitFogCopy, StaysCurrentWhenOnlyTheBuffRecordOrTheGoldScalingDiffer) {
  const UnitRef copy = live->copyForFog();
  // Out of step with the lists, which still add up to 2, so only the record differs from the copy.
  live->bonuses[BonusSource::buff].atk = 40;
  live->refreshGoldScalingBonuses(5);
  // Confirms that the gold scaling really moved, from 4 + 1 + 3 = 8 to 4 + 1 + 5 = 10. Without
  // that the last check could pass with nothing changed.
  ASSERT_EQ(live->getEffectiveManifestAtk("fire"), 10);
  EXPECT_TRUE(live->fogCopyIsCurrent(*copy));
}

}  // namespace
}  // namespace zv
