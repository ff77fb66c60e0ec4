/*
 * Runs the destroy effect keys through the fixture's resolve() and checks the message, the board
 * and the scrap pile afterwards. Each test puts its units on the match first, resolves a key
 * against them, then reads the match back. Where an effect has to leave things alone, a
 * matchSnapshot taken before the call must equal one taken after it, which catches changes beyond
 * the unit under test. The table suites run one body per row, so a new rule usually needs a new
 * row and not a new test.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/chain/effect_resolver.h"
#include "game/game_state.h"
#include "support/param_names.h"
#include "support/resolver_fixture.h"

namespace zv {
namespace {

using test::matchSnapshot;
using test::ResolverTest;
using test::unitCard;

class DestroyActions : public ResolverTest {};

TEST_F(DestroyActions, DestroyTargetTakesTheUnitOffTheBoardToTheScrapPile) {
  const UnitRef ogre = match.unit(Player::player2, {4, 4}, unitCard("Ogre"));

  const auto result = resolve("destroy_target", nullptr, {.target = ogre});

  EXPECT_EQ(result.message, "Destroyed Ogre");
  // The ref is still dereferenced here and below, so taking a unit off the board must not end the
  // life of the unit object.
  EXPECT_FALSE(match->isOnBoard(*ogre));
  // This has to be an ASSERT: back() on an empty pile is undefined, so the test must stop here.
  ASSERT_FALSE(match.player(Player::player2).scrapPile.empty());
  EXPECT_EQ(match.player(Player::player2).scrapPile.back(), ogre->card);
}

TEST_F(DestroyActions, DestroyTargetThatIsGoneFizzles) {
  const UnitRef ogre = match.unit(Player::player2, {4, 4}, unitCard("Ogre"));
  // Leaves a ref that is not null but whose unit is off the board, which is the state a target is
  // in when it dies before the effect resolves.
  ASSERT_TRUE(match->removeUnit(ogre));
  // Taken after the removal, so that the removal itself does not count as a change.
  const Json before = matchSnapshot(match.state());
  EXPECT_EQ(resolve("destroy_target", nullptr, {.target = ogre}).message, "Effect fizzled: Target no longer exists");
  // The conditional key must give the same missing-target message and not its own "Condition not
  // met" text, so absence takes priority over the comparison.
  EXPECT_EQ(resolve("destroy_if_condition", Json{{"stat", "hp"}, {"comparison", ">"}, {"value", 0}}, {.target = ogre})
                .message,
            "Effect fizzled: Target no longer exists");
  EXPECT_EQ(matchSnapshot(match.state()), before);
}

// The condition goes to the resolver as the effect's value. It is plain Json, so a row can also
// hold something that is not an object, as the last one does with 3.
struct ConditionCase {
  Json condition;
  bool destroyed;
  friend void PrintTo(const ConditionCase& c, std::ostream* out) { *out << c.condition; }
};

class DestroyIfCondition : public ResolverTest, public testing::WithParamInterface<ConditionCase> {};

// The goblin has its own ATK 2, HP 6, speed 1; items lift its effective ATK to 5.
TEST_P(DestroyIfCondition, ComparesTheUnitsOwnStat) {
  const UnitRef goblin = match.unit(Player::player2, {4, 4}, unitCard("Goblin").atk(2).hp(6).speed(1));
  // Pulls own and effective ATK apart. The row "ATK <= 2" destroys the goblin because 2 <= 2
  // holds; with the effective 5 it would survive.
  goblin->bonuses[BonusSource::item].atk = 3;
  const Json before = matchSnapshot(match.state());

  const auto result = resolve("destroy_if_condition", GetParam().condition, {.target = goblin});

  // A condition that does not hold is still a successful resolution, unlike a fizzle for a missing
  // target.
  EXPECT_TRUE(result.success);
  if (GetParam().destroyed) {
    EXPECT_EQ(result.message, "Destroyed Goblin (condition met)");
    EXPECT_FALSE(match->isOnBoard(*goblin));
  } else {
    EXPECT_EQ(result.message, "Condition not met for Goblin - not destroyed");
    EXPECT_EQ(matchSnapshot(match.state()), before);
  }
}

// The values sit on the goblin's own stats, so strict and inclusive comparisons part: 2 < 2 fails
// while 6 >= 6 holds. The rows also fix the aliases (attack, health, spd), that an unknown stat
// such as "luck" equals 0, and that a condition without a value, or one that is no object,
// destroys nothing.
INSTANTIATE_TEST_SUITE_P(Conditions, DestroyIfCondition,
                         testing::Values(ConditionCase{{{"stat", "ATK"}, {"comparison", "<="}, {"value", 2}}, true},
                                         // "=" is not one of the comparison words, so it never holds.
                                         ConditionCase{{{"stat", "ATK"}, {"comparison", "="}, {"value", 2}}, false},
                                         ConditionCase{{{"stat", "attack"}, {"comparison", "lt"}, {"value", 2}}, false},
                                         ConditionCase{{{"stat", "health"}, {"comparison", "gte"}, {"value", 6}}, true},
                                         ConditionCase{{{"stat", "hp"}, {"comparison", ">"}, {"value", 6}}, false},
                                         ConditionCase{{{"stat", "spd"}, {"comparison", "eq"}, {"value", 1}}, true},
                                         ConditionCase{{{"stat", "speed"}, {"comparison", "!="}, {"value", 1}}, false},
                                         ConditionCase{{{"stat", "luck"}, {"comparison", "=="}, {"value", 0}}, true},
                                         ConditionCase{{{"stat", "atk"}, {"comparison", "<="}}, false},
                                         ConditionCase{3, false}),
                         zv::test::printedName);

class DestroySummonedUnit : public ResolverTest {
 protected:
  // GoogleTest builds a new fixture for each test, so both units are back on the board whatever an
  // earlier test destroyed.
  void SetUp() override {
    summoned = match.unit(Player::player2, {4, 4}, unitCard("Imp"));
    target = match.unit(Player::player2, {4, 8}, unitCard("Bat"));
  }

  UnitRef summoned;
  UnitRef target;
};

TEST_F(DestroySummonedUnit, DestroysTheUnitWhoseSummonOpenedTheWindow) {
  // Both units are alive and both are offered, so this shows the order of preference: summonedUnit
  // from the context wins over the target.
  const auto result = resolve("destroy_summoned_unit", nullptr,
                              {.target = target, .effectContext = ContextData{{"summonedUnit", summoned}}});
  EXPECT_EQ(result.message, "Destroyed Imp (Shadow Ambush)");
  EXPECT_FALSE(match->isOnBoard(*summoned));
  EXPECT_TRUE(match->isOnBoard(*target));
}

TEST_F(DestroySummonedUnit, FallsBackToTheTargetAndFizzlesWithNeither) {
  ASSERT_TRUE(match->removeUnit(summoned));
  // The context still names the removed Imp, so finding the key is not enough; the resolver must
  // also notice that the unit is gone.
  const ContextData summon{{"summonedUnit", summoned}};
  EXPECT_EQ(resolve("destroy_summoned_unit", nullptr, {.target = target, .linkContext = summon}).message,
            "Destroyed Bat (Shadow Ambush)");

  // The call above destroyed the Bat, so the same arguments now offer two units that are both off
  // the board.
  const Json before = matchSnapshot(match.state());
  EXPECT_EQ(resolve("destroy_summoned_unit", nullptr, {.target = target, .linkContext = summon}).message,
            "Effect fizzled: Summoned unit no longer exists or not found");
  EXPECT_EQ(matchSnapshot(match.state()), before);
}

struct InertCase {
  std::string action;
  std::string message;
  Json data;
  friend void PrintTo(const InertCase& c, std::ostream* out) { *out << c.action; }
};

class InertDestroyActions : public ResolverTest, public testing::WithParamInterface<InertCase> {};

// These keys keep their announced outcome but touch nothing on the board.
TEST_P(InertDestroyActions, LeaveTheBoardAsItWas) {
  // Gives the effect a unit it could hit, on the board and named in the link context; on an empty
  // board an unchanged snapshot would prove little.
  const UnitRef attacker = match.unit(Player::player2, {4, 4});
  const Json before = matchSnapshot(match.state());

  const auto result = resolve(GetParam().action, nullptr, {.linkContext = ContextData{{"attacker", attacker}}});

  EXPECT_EQ(result.message, GetParam().message);
  EXPECT_EQ(result.data, GetParam().data);
  EXPECT_EQ(matchSnapshot(match.state()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, InertDestroyActions,
    testing::Values(InertCase{"destroy_all_attacking_units", "Mirror Force activated - all attackers destroyed",
                              Json{{"destroyAllAttackers", true}}},
                    InertCase{"destroy_zephyn_socket", "Effect fizzled: No socket target specified", nullptr},
                    InertCase{"revive_corpse", "Effect fizzled: Corpse system not yet implemented", nullptr}),
    zv::test::printedName);

}  // namespace
}  // namespace zv
