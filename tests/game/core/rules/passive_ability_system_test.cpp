/*
 * Pins down where a unit's passive abilities come from and what can take them away: one on the
 * card stays, while one granted through a bonus yields to a debuff that names it. The attack count
 * and the lifesteal heal depend on the same abilities, so they are checked here as well.
 */
#include "game/core/rules/passive_ability_system.h"

#include <gtest/gtest.h>

#include <string>

#include "game/core/models/buff_debuff.h"
#include "support/match_builder.h"

namespace zv {
namespace {

using test::unitCard;

// Builds a debuff that takes away just the one named ability; the fields not set here keep their
// defaults.
BuffDebuffInstance disarm(std::string ability) {
  return BuffDebuffInstance{
      .id = "disarm", .type = BuffDebuffType::debuff, .name = "Disarmed", .removedAbilities = {std::move(ability)}};
}

TEST(PassiveAbilities, ACardsOwnPassiveSurvivesADebuffThatRemovesIt) {
  const UnitRef twinblade = makeUnit(unitCard("Twinblade").passive("double_strike"), "u1", Player::player1, {5, 5});
  twinblade->addDebuff(disarm("double_strike"));
  EXPECT_TRUE(PassiveAbilitySystem::hasDoubleStrike(*twinblade));
  // Double strike means two attacks; a unit that has lost it, like the knight in the next test, is
  // back to one.
  EXPECT_EQ(PassiveAbilitySystem::getAttackCount(*twinblade), 2);
}

TEST(PassiveAbilities, AnAbilityFromAnItemIsLostUnderSuchADebuff) {
  const UnitRef knight = makeUnit(unitCard("Knight"), "u1", Player::player1, {5, 5});
  knight->bonuses[BonusSource::item].grantedAbilities = {"double_strike", "first_strike"};
  EXPECT_TRUE(PassiveAbilitySystem::hasDoubleStrike(*knight));
  knight->addDebuff(disarm("double_strike"));
  EXPECT_FALSE(PassiveAbilitySystem::hasDoubleStrike(*knight));
  EXPECT_EQ(PassiveAbilitySystem::getAttackCount(*knight), 1);
  // Only the named ability goes; the first strike granted by the same item is untouched.
  EXPECT_TRUE(PassiveAbilitySystem::hasFirstStrike(*knight));
}

TEST(PassiveAbilities, EachWrapperAsksForItsOwnKeyword) {
  const UnitRef unit = makeUnit(unitCard("Seraph")
                                    .passive("hover")
                                    .passive("flying")
                                    .passive("immunity")
                                    .passive("lifesteal")
                                    .passive("first_strike"),
                                "u1", Player::player1, {5, 5});
  const UnitRef plain = makeUnit(unitCard("Plain"), "u2", Player::player1, {5, 6});
  // The wrappers share one signature, so plain function pointers can be looped over. The first
  // unit holds all five keywords and the second none.
  for (auto has :
       {&PassiveAbilitySystem::hasHover, &PassiveAbilitySystem::hasFlying, &PassiveAbilitySystem::hasImmunity,
        &PassiveAbilitySystem::hasLifesteal, &PassiveAbilitySystem::hasFirstStrike}) {
    EXPECT_TRUE(has(*unit));
    EXPECT_FALSE(has(*plain));
  }
  EXPECT_FALSE(PassiveAbilitySystem::hasDoubleStrike(*unit));
}

class Lifesteal : public ::testing::Test {
 protected:
  UnitRef vampire = makeUnit(unitCard("Vampire").hp(10).passive("lifesteal"), "u1", Player::player1, {5, 5});
};

TEST_F(Lifesteal, HealsTheDamageUpToTheMaximumAndAnswersTheGain) {
  vampire->hp = 4;
  EXPECT_EQ(PassiveAbilitySystem::applyLifesteal(*vampire, 3), 3);
  EXPECT_EQ(vampire->hp, 7);
  // From 7 of 10 only 3 of the 5 points fit, and the answer is the 3 really gained, not the damage
  // passed in.
  EXPECT_EQ(PassiveAbilitySystem::applyLifesteal(*vampire, 5), 3);
  EXPECT_EQ(vampire->hp, 10);
}

TEST_F(Lifesteal, AtFullHpOrWithoutDamageNothingIsGained) {
  EXPECT_EQ(PassiveAbilitySystem::applyLifesteal(*vampire, 4), 0);
  vampire->hp = 5;
  // The unit is 5 below its maximum here, so the zero comes from the damage alone.
  EXPECT_EQ(PassiveAbilitySystem::applyLifesteal(*vampire, 0), 0);
  EXPECT_EQ(vampire->hp, 5);
}

TEST(LifestealWithout, AUnitWithoutLifestealHealsNothing) {
  const UnitRef knight = makeUnit(unitCard("Knight").hp(10), "u1", Player::player1, {5, 5});
  // Leaves room for 7 points, so a gain of 0 can only come from the absent passive.
  knight->hp = 3;
  EXPECT_EQ(PassiveAbilitySystem::applyLifesteal(*knight, 4), 0);
  EXPECT_EQ(knight->hp, 3);
}

}  // namespace
}  // namespace zv
