#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/models/unit_on_board.h"
#include "support/match_builder.h"

namespace zv {
namespace {

using test::itemCard;
using test::unitCard;

CardEffect goldScaling() {
  CardEffect effect;
  effect.trigger = "passive";
  effect.effect = "gold_scaling_atk";
  effect.valueMap = Json{{"gold_per_atk", 1}, {"max_atk_bonus", 5}, {"manifest", "fire"}};
  return effect;
}

BuffDebuffInstance buffOf(std::string name, int atk) {
  BuffDebuffInstance buff;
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
    live->setManifestAtk("fire", 4);
    live->bonuses[BonusSource::item].manifestAtk["fire"] = 1;
    live->equippedItems.emplace(0, EquippedItem(itemCard("Blade"), {.currentCooldown = 2, .killStacks = 1}));
    live->addBuff(buffOf("Rage", 3));
    live->addDebuff(buffOf("Weak", -1));
    ShieldInstance shield{.id = "shield_1", .currentValue = 4, .maxValue = 4};
    shield.grantedStats["def"] = 2;
    live->addShield(shield);
    live->refreshGoldScalingBonuses(3);
    live->buildupCounters["stealth_buildup"] = 2;
  }

  UnitRef live = makeUnit(unitCard("Scout").effect(goldScaling()), "player2_unit_1", Player::player2, {4, 4});
};

TEST_F(UnitFogCopy, IsASeparateUnitWithTheSameStateButNoGoldScaling) {
  const UnitRef copy = live->copyForFog();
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
  EXPECT_EQ(copy->effectiveAtkWithItems(), live->effectiveAtkWithItems());
  EXPECT_EQ(copy->effectiveDefWithItems(), live->effectiveDefWithItems());
  EXPECT_EQ(copy->basicAttackManifests, live->basicAttackManifests);
  // What the enemy saw does not include the owner's treasury.
  EXPECT_EQ(live->getEffectiveManifestAtk("fire"), 8);
  EXPECT_EQ(copy->getEffectiveManifestAtk("fire"), 5);
}

TEST_F(UnitFogCopy, LaterChangesToTheLiveUnitDoNotReachTheCopy) {
  const UnitRef copy = live->copyForFog();
  live->applyDamage(3);
  live->addStatusEffect("berserk");
  live->addBuff(buffOf("Fury", 5));
  live->removeDebuff("bd_Weak");
  live->processShieldedDamage(3, std::nullopt);
  live->equippedItems.at(0).currentCooldown = 0;
  live->equippedItems.at(0).killStacks = 4;
  live->setManifestAtk("fire", 9);
  live->bonuses[BonusSource::item].manifestAtk["fire"] = 6;
  live->buildupCounters["stealth_buildup"] = 3;

  EXPECT_EQ(copy->hp, 7);
  EXPECT_EQ(copy->statuses, (std::vector<std::string>{"Stealthed", "flying"}));
  ASSERT_EQ(copy->buffs.size(), 1u);
  ASSERT_EQ(copy->debuffs.size(), 1u);
  ASSERT_EQ(copy->shields.size(), 1u);
  EXPECT_EQ(copy->shields[0].currentValue, 4);
  EXPECT_EQ(copy->equippedItems.at(0).currentCooldown, 2);
  EXPECT_EQ(copy->equippedItems.at(0).killStacks, 1);
  EXPECT_EQ(copy->getManifestAtk("fire"), 4);
  EXPECT_EQ(copy->bonuses[BonusSource::item].manifestAtk.at("fire"), 1);
  EXPECT_EQ(copy->buildupCounters.at("stealth_buildup"), 2);
  EXPECT_EQ(copy->effectiveAtkWithItems(), 2 + 3 - 1);
}

TEST_F(UnitFogCopy, RebuildsTheBuffBonusesFromTheCopiedBuffs) {
  // A bonus group out of step with the buff list is not carried into the copy.
  live->bonuses[BonusSource::buff].atk = 40;
  const UnitRef copy = live->copyForFog();
  EXPECT_EQ(copy->bonuses[BonusSource::buff].atk, 2);
}

}  // namespace
}  // namespace zv
