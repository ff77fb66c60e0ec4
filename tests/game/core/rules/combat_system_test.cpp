/*
 * Checks the combat arithmetic with exact numbers: basic and manifest damage, counter damage,
 * whether an attack is legal, and the forecast that joins these into one exchange. Tests build
 * units with unitOf or manifestCard at chosen cells, pass them to the rule functions and compare
 * results. Distance is the sum of the steps along both axes, so the cells given to the two units
 * decide which attacks reach. Bonuses, buffs and shields are put on a unit after it is built and
 * before the rule is called. The one global is the shield id counter, and no expectation depends
 * on an id.
 */
#include "game/core/rules/combat_system.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/log/log_capture.h"
#include "game/core/models/shield.h"
#include "game/match/match_ids.h"
#include "support/match_builder.h"
#include "support/param_names.h"

namespace zv {
namespace {

using test::CardBuilder;
using test::unitCard;

// The id comes from the cell alone, so two units built for the same cell share an id. The owner
// defaults to player1, and tests pass player2 for the opposing side.
UnitRef unitOf(CardRef card, Position position, std::optional<Player> owner = Player::player1,
               UnitCategory category = UnitCategory::unit) {
  return makeUnit(std::move(card), "unit_" + position.toString(), owner, position, UnitOptions{.category = category});
}

// A unit card that strikes with the manifests, in list order, each at its own range.
CardBuilder manifestCard(std::string name, std::vector<std::string> manifests,
                         const std::function<void(CardStats&)>& atk, std::vector<int> ranges = {}) {
  return unitCard(std::move(name)).stats([&](CardStats& stats) {
    // The callback runs before the manifest list is assigned, so a list written by the callback
    // would be overwritten.
    atk(stats);
    stats.basicAttackManifests = manifests;
    // Without ranges the config map is left as the builder made it. When ranges are given there
    // must be at least one per manifest, because they are paired by index: {"fire", "stab"} with
    // {1, 3} gives fire a range of 1 and stab a range of 3.
    if (ranges.empty()) return;
    stats.manifestAttackConfigs.emplace();
    for (std::size_t i = 0; i < manifests.size(); ++i)
      stats.manifestAttackConfigs->insert_or_assign(manifests[i], ManifestAttackConfig{.range = ranges[i]});
  });
}

// Names the shields of this file's units, one counter for all, as a match would.
MatchIds shieldIds;

// No filter is set, so this shield also absorbs plain physical damage. Its id is drawn from the
// shared counter.
ShieldInstance universalShield(int value) {
  return createPermanentShield(shieldIds, ShieldOptions{.value = value, .displayName = "Ward"});
}

// Absorbs only damage dealt through a manifest named in the filter; other damage passes and leaves
// it unused. Plain attacks count as "physical" here.
ShieldInstance filteredShield(int value, std::vector<std::string> filter) {
  return createPermanentShield(shieldIds,
                               ShieldOptions{.value = value, .displayName = "Ward", .manifestFilter = filter});
}

// --- Flat and manifest damage ---------------------------------------------------------------------

struct FlatCase {
  // The attacker's card ATK. itemAtk is kept apart because it goes into the unit's item bonus and
  // not onto the card.
  int atk;
  int def;
  int itemAtk;
  int expected;
  // GoogleTest finds this friend by argument-dependent lookup and uses it to print the case;
  // without it a failure would show raw bytes.
  friend void PrintTo(const FlatCase& c, std::ostream* out) {
    *out << "atk " << c.atk << " def " << c.def << " item atk " << c.itemAtk;
  }
};

class FlatDamage : public ::testing::TestWithParam<FlatCase> {};

// For a unit without manifests the total, the breakdown and the options must agree, with the whole
// amount under the key "physical".
TEST_P(FlatDamage, IsAtkWithItemsOverDefAndNeverBelowOne) {
  const FlatCase& c = GetParam();
  const UnitRef attacker = unitOf(unitCard("Knight").atk(c.atk), {5, 5});
  attacker->bonuses[BonusSource::item].atk = c.itemAtk;
  const UnitRef target = unitOf(unitCard("Goblin").def(c.def), {5, 6}, Player::player2);
  EXPECT_EQ(calculateBasicAttackDamage(*attacker, *target), c.expected);
  EXPECT_EQ(getBasicAttackDamageBreakdown(*attacker, *target), (StatMap{{"physical", c.expected}}));
  EXPECT_EQ(getAttackDamageOptions(*attacker, *target), (StatMap{{"physical", c.expected}}));
}

// In order: 5 - 2 = 3; 2 - 5 is negative and becomes 1; 3 - 3 = 0 becomes 1; even 0 against 0
// deals 1; and 2 + 3 from items - 2 = 3.
INSTANTIATE_TEST_SUITE_P(Cases, FlatDamage,
                         ::testing::Values(FlatCase{5, 2, 0, 3}, FlatCase{2, 5, 0, 1}, FlatCase{3, 3, 0, 1},
                                           FlatCase{0, 0, 0, 1}, FlatCase{2, 2, 3, 3}),
                         zv::test::printedName);

// Both manifests come to 4 - 1 = 3, so only list order can separate them. Two attackers with the
// same stats and reversed lists show that position decides, not the name.
TEST(ManifestDamage, OnATieTheManifestEarlierInTheListWins) {
  const UnitRef target = unitOf(unitCard("Goblin").stats([](CardStats& s) {
    s.slashDef = 1;
    s.stabDef = 1;
  }),
                                {5, 6}, Player::player2);
  const auto both = [](CardStats& s) {
    s.slashAtk = 4;
    s.stabAtk = 4;
  };
  const UnitRef slashFirst = unitOf(manifestCard("Duelist", {"slash", "stab"}, both), {5, 5});
  const UnitRef stabFirst = unitOf(manifestCard("Lancer", {"stab", "slash"}, both), {5, 5});
  EXPECT_EQ(calculateBasicAttackDamage(*slashFirst, *target), 3);
  EXPECT_EQ(getBasicAttackDamageBreakdown(*slashFirst, *target), (StatMap{{"slash", 3}}));
  EXPECT_EQ(getBasicAttackDamageBreakdown(*stabFirst, *target), (StatMap{{"stab", 3}}));
}

// The range filter comes before the comparison of damage. At distance 2 fire (9, range 1) drops
// out and stab (3, range 3) wins, and the total, breakdown and selected manifest all have to agree
// on it.
TEST(ManifestDamage, TheStrongestManifestInRangeIsChosenAndOneOutOfRangeIgnored) {
  // Fire hits hardest but reaches one cell only; the target stands two away.
  const UnitRef archer = unitOf(manifestCard("Archer", {"fire", "stab"},
                                             [](CardStats& s) {
                                               s.fireAtk = 9;
                                               s.stabAtk = 3;
                                             },
                                             {1, 3}),
                                {5, 5});
  const UnitRef target = unitOf(unitCard("Goblin"), {5, 7}, Player::player2);
  EXPECT_EQ(calculateBasicAttackDamage(*archer, *target), 3);
  EXPECT_EQ(getBasicAttackDamageBreakdown(*archer, *target), (StatMap{{"stab", 3}}));
  // The options list every manifest in list order, out of range or not.
  EXPECT_EQ(getAttackDamageOptions(*archer, *target), (StatMap{{"fire", 9}, {"stab", 3}}));
  EXPECT_EQ(getSelectedManifestForAttack(*archer, *target), "stab");
}

// The minimum of 1 applies only once some manifest reaches. Here slash has no range of its own set
// and does not reach distance 2, so the result is 0, the breakdown is empty and no manifest is
// selected.
TEST(ManifestDamage, NoManifestInRangeDealsNothingAndHasNoBreakdown) {
  const UnitRef swordsman = unitOf(manifestCard("Swordsman", {"slash"}, [](CardStats& s) { s.slashAtk = 5; }), {5, 5});
  const UnitRef target = unitOf(unitCard("Goblin"), {5, 7}, Player::player2);
  EXPECT_EQ(calculateBasicAttackDamage(*swordsman, *target), 0);
  EXPECT_TRUE(getBasicAttackDamageBreakdown(*swordsman, *target).empty());
  EXPECT_EQ(getSelectedManifestForAttack(*swordsman, *target), std::nullopt);
}

TEST(ManifestDamage, ACombatConditionCountsInTheBasicAttackButNotInAChosenManifest) {
  const UnitRef raider = unitOf(manifestCard("Raider", {"crush"}, [](CardStats& s) { s.crushAtk = 3; }), {5, 5});
  // The +2 crush modifier counts by itself, and the matching target type makes the basic attack
  // add it a second time. The chosen-manifest path leaves out that second share: 3 + 2 - 1 = 4.
  raider->addBuff(BuffDebuffInstance{.id = "siege",
                                     .name = "Siege Fury",
                                     .manifestAtkModifiers = {{"crush", 2}},
                                     .combatCondition = CombatCondition{.targetType = "building"}});
  const UnitRef tower = unitOf(unitCard("Tower").stats([](CardStats& s) { s.crushDef = 1; }), {5, 6}, Player::player2,
                               UnitCategory::building);
  EXPECT_EQ(calculateBasicAttackDamage(*raider, *tower), 6);  // 3 + 2 + 2 again against a building, - 1
  EXPECT_EQ(calculateSingleManifestDamage(*raider, *tower, "crush"), 4);
  // A manifest the attacker lacks still deals 1.
  EXPECT_EQ(calculateSingleManifestDamage(*raider, *tower, "void"), 1);
}

// Each refusal lacks just one requirement: Single has attack but one manifest, while Unarmed lists
// two manifests but has no manifest attack. For Pair it is enough that one of the two, slash, has
// a value.
TEST(ManifestDamage, MultipleOptionsNeedManifestAtkAndTwoBasicManifests) {
  const auto slash = [](CardStats& s) { s.slashAtk = 2; };
  EXPECT_TRUE(hasMultipleAttackOptions(*unitOf(manifestCard("Pair", {"slash", "stab"}, slash), {1, 1})));
  EXPECT_FALSE(hasMultipleAttackOptions(*unitOf(manifestCard("Single", {"slash"}, slash), {1, 1})));
  EXPECT_FALSE(
      hasMultipleAttackOptions(*unitOf(manifestCard("Unarmed", {"slash", "stab"}, [](CardStats&) {}), {1, 1})));
  // A card without manifests attacks physically, so there is no manifest to name even though the
  // target is adjacent.
  EXPECT_EQ(getSelectedManifestForAttack(*unitOf(unitCard("Plain"), {1, 1}), *unitOf(unitCard("Foe"), {1, 2})),
            std::nullopt);
}

// --- Counter damage -------------------------------------------------------------------------------

TEST(CounterDamage, ABuildingNeverStrikesBack) {
  // The tower has ATK 6 and the knight stands next to it, so neither power nor distance explains
  // the 0; only the building category does.
  const UnitRef attacker = unitOf(unitCard("Knight"), {5, 5});
  const UnitRef tower = unitOf(unitCard("Tower").atk(6), {5, 6}, Player::player2, UnitCategory::building);
  EXPECT_EQ(calculateCounterDamage(*tower, *attacker), 0);
}

struct PlainCounterCase {
  // Becomes the suffix of the generated test name, so it must be unique within the suite and use
  // only letters, digits and underscores.
  const char* name;
  int defenderAtk;
  int defenderRange;
  Position attackerAt;
  int expected;
  friend void PrintTo(const PlainCounterCase& c, std::ostream* out) { *out << c.name; }
};

class PlainCounter : public ::testing::TestWithParam<PlainCounterCase> {};

// The roles are turned round compared with the damage tests: the defender strikes, so its range
// and ATK count, against the DEF of 1 of the original attacker.
TEST_P(PlainCounter, FollowsTheDefendersOwnRangeAndAtk) {
  const PlainCounterCase& c = GetParam();
  const UnitRef defender =
      unitOf(unitCard("Guard").atk(c.defenderAtk).attackRange(c.defenderRange), {5, 5}, Player::player2);
  const UnitRef attacker = unitOf(unitCard("Archer").def(1), c.attackerAt);
  EXPECT_EQ(calculateCounterDamage(*defender, *attacker), c.expected);
}

// Adjacent gives 4 - 1 = 3. The cell (6, 6) is one step away on each axis, which makes distance 2
// and puts it beyond range 1. ATK 0 gives no counter at all, while ATK 1 against DEF 1 is raised
// from 0 to 1, so the minimum applies only to a defender that has attack.
INSTANTIATE_TEST_SUITE_P(Cases, PlainCounter,
                         ::testing::Values(PlainCounterCase{"Adjacent", 4, 1, {5, 6}, 3},
                                           PlainCounterCase{"OutOfReach", 4, 1, {5, 8}, 0},
                                           PlainCounterCase{"DiagonalCountsTwo", 4, 1, {6, 6}, 0},
                                           PlainCounterCase{"LongReach", 4, 3, {5, 8}, 3},
                                           PlainCounterCase{"NoAtk", 0, 1, {5, 6}, 0},
                                           PlainCounterCase{"WeakStillDealsOne", 1, 1, {5, 6}, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// At distance 1 both slash (2) and stab (5) reach, and 5 is reported. At distance 2 only stab
// reaches, and at distance 3 neither does, which gives 0.
TEST(CounterDamage, AManifestDefenderAnswersWithItsBestManifestInReach) {
  const UnitRef defender = unitOf(manifestCard("Spearman", {"slash", "stab"},
                                               [](CardStats& s) {
                                                 s.slashAtk = 2;
                                                 s.stabAtk = 5;
                                                 // Names the weaker manifest on purpose: if this
                                                 // field chose the damage, the adjacent counter would
                                                 // be 2 and not 5.
                                                 s.retaliateManifest = "slash";
                                               },
                                               {1, 2}),
                                  {5, 5}, Player::player2);
  const UnitRef near = unitOf(unitCard("Near"), {5, 6});
  const UnitRef far = unitOf(unitCard("Far"), {5, 7});
  const UnitRef outOfReach = unitOf(unitCard("Gone"), {5, 8});
  // The damage is the best in reach by damage, whichever manifest retaliates.
  EXPECT_EQ(calculateCounterDamage(*defender, *near), 5);
  EXPECT_EQ(calculateCounterDamage(*defender, *far), 5);
  EXPECT_EQ(calculateCounterDamage(*defender, *outOfReach), 0);
}

// --- Legality -------------------------------------------------------------------------------------

struct LegalityCase {
  const char* name;
  // A factory and not a finished unit, so the attacker is built inside the running test and no
  // case can pass changed state to another.
  std::function<UnitRef()> attacker;
  Position targetAt;
  bool allowed;
  const char* line;  // the console line's tail after the attacker's name
  friend void PrintTo(const LegalityCase& c, std::ostream* out) { *out << c.name; }
};

// Starts from an adjacent-range knight at (5, 5), which the optional edit changes after
// construction. An empty std::function throws when called, hence the test before the call.
UnitRef plainAttacker(const std::function<void(UnitOnBoard&)>& edit = {}, CardBuilder card = unitCard("Knight")) {
  UnitRef unit = unitOf(card, {5, 5});
  if (edit) edit(*unit);
  return unit;
}

class Legality : public ::testing::TestWithParam<LegalityCase> {};

TEST_P(Legality, ChecksInOrderAndNamesTheFirstFailure) {
  const LegalityCase& c = GetParam();
  const UnitRef attacker = c.attacker();
  const UnitRef target = unitOf(unitCard("Goblin"), c.targetAt, Player::player2);
  // Has to be in place before canAttack runs, since the checks below read the lines it gathers.
  // The channel is opened at Debug level so that trace lines are let through.
  log::ScopedCapture capture;
  const log::Channel traces(log::processSink(), log::Level::Debug);
  EXPECT_EQ(canAttack(*attacker, *target, traces), c.allowed);
  if (c.allowed) {
    EXPECT_FALSE(capture.contains("canAttack FAILED"));
  } else {
    // The expected text is the fixed prefix, the attacker's card name and the case's tail. On a
    // mismatch the gathered lines are printed, which shows the reason that was really given.
    EXPECT_TRUE(capture.contains(std::string("[CombatSystem] canAttack FAILED: ") + attacker->card->name + c.line))
        << ::testing::PrintToString(capture.texts());
  }
}

// A refused case must also give the right reason, so a check that fails for another cause is still
// caught. Distance 0 is refused although it is below the range of 1, which means the range check
// has a lower bound as well.
INSTANTIATE_TEST_SUITE_P(
    Cases, Legality,
    ::testing::Values(
        LegalityCase{"Adjacent", [] { return plainAttacker(); }, {5, 6}, true, ""},
        LegalityCase{"AlreadyAttacked",
                     [] { return plainAttacker([](UnitOnBoard& u) { u.hasAttacked = true; }); },
                     {5, 6},
                     false,
                     " hasAttacked=true"},
        LegalityCase{"TooFar",
                     [] { return plainAttacker(); },
                     {5, 8},
                     false,
                     " at Position(5, 5) → Goblin at Position(5, 8), attackDistance=3, attackRange=1"},
        LegalityCase{"SameCell",
                     [] { return plainAttacker(); },
                     {5, 5},
                     false,
                     " at Position(5, 5) → Goblin at Position(5, 5), attackDistance=0, attackRange=1"},
        LegalityCase{
            "NoAtk", [] { return plainAttacker({}, unitCard("Knight").atk(0)); }, {5, 6}, false, " effectiveAtk=0"},
        LegalityCase{"ItemAtkCounts",
                     [] {
                       // Card ATK 0 plus 1 from the item gives an effective ATK of 1, which is
                       // enough to attack; compare the NoAtk case.
                       return plainAttacker([](UnitOnBoard& u) { u.bonuses[BonusSource::item].atk = 1; },
                                            unitCard("Knight").atk(0));
                     },
                     {5, 6},
                     true,
                     ""},
        // The unit's own range decides, never a manifest's.
        LegalityCase{
            "ManifestRangeIgnored",
            [] {
              // Stab could reach 4 cells, yet distance 2 is refused because the unit's own
              // attackRange is 1.
              return unitOf(manifestCard("Archer", {"stab"}, [](CardStats& s) { s.stabAtk = 3; }, {4}), {5, 5});
            },
            {5, 7},
            false,
            " at Position(5, 5) → Goblin at Position(5, 7), attackDistance=2, attackRange=1"},
        LegalityCase{"NoManifestList",
                     [] {
                       // Slash attack marks the card as a manifest fighter, so an empty manifest
                       // list stops it; the plain ATK of 4 does not serve as a fallback.
                       return unitOf(manifestCard("Brute", {}, [](CardStats& s) { s.slashAtk = 3; }).atk(4), {5, 5});
                     },
                     {5, 6},
                     false,
                     " has no attack manifests"},
        LegalityCase{"NoPowerInListedManifests",
                     [] {
                       // The power sits in slash, which is not listed, and the listed fire has
                       // none. Only listed manifests count.
                       return unitOf(manifestCard("Mage", {"fire"}, [](CardStats& s) { s.slashAtk = 3; }), {5, 5});
                     },
                     {5, 6},
                     false,
                     " has no attack power"},
        LegalityCase{"ManifestWithPower",
                     [] {
                       return unitOf(manifestCard("Mage", {"fire"}, [](CardStats& s) { s.fireAtk = 3; }), {5, 5});
                     },
                     {5, 6},
                     true,
                     ""}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Forecast -------------------------------------------------------------------------------------

class Forecast : public ::testing::Test {
 protected:
  // A knight of ATK 3 against a guard of 10 HP that strikes back for 2.
  UnitRef knight(CardBuilder card = unitCard("Knight").atk(3).hp(10)) { return unitOf(card, {5, 5}); }
  // Stands one cell from the knight, so both can strike at range 1. A card passed in replaces the
  // default entirely, so a test that relies on HP or ATK must set it again.
  UnitRef guard(CardBuilder card = unitCard("Guard").atk(2).hp(10)) { return unitOf(card, {5, 6}, Player::player2); }
};

// The comparison uses a whole CombatResult, with the fields not named here left at their defaults.
// The text form is checked character for character, so adding or reordering a field there breaks
// this test.
TEST_F(Forecast, APlainExchangeReportsBothBlows) {
  const CombatResult result = predictCombat(*knight(), *guard());
  EXPECT_EQ(result,
            (CombatResult{.toDefender = 3, .toAttacker = 2, .damageBreakdown = {{"physical", 3}}, .attackCount = 1}));
  EXPECT_EQ(result.toString(),
            "CombatResult(toDefender: 3, toAttacker: 2, defenderDied: false, attackerDied: false, defenderShielded: 0, "
            "attackerShielded: 0, firstStrike: false, doubleStrike: false, lifesteal: 0)");
}

TEST_F(Forecast, AFirstStrikeThatKillsTakesNoCounterButOneThatDoesNotTakesItAll) {
  const UnitRef striker = knight(unitCard("Duelist").atk(5).passive("first_strike"));
  // Without a shield, attackerShielded would be 0 in any case. With one, the 0 below shows that
  // the counter is never played out, not merely that it was absorbed.
  striker->addShield(universalShield(3));
  const CombatResult kill = predictCombat(*striker, *guard(unitCard("Guard").atk(2).hp(4)));
  EXPECT_TRUE(kill.firstStrike);
  EXPECT_TRUE(kill.defenderDied);
  EXPECT_EQ(kill.toAttacker, 0);
  EXPECT_EQ(kill.attackerShielded, 0);

  // 5 damage against 9 HP leaves the guard standing, so its counter of 4 arrives in full. First
  // strike cancels a counter only by killing.
  const CombatResult survive = predictCombat(*knight(unitCard("Duelist").atk(5).passive("first_strike")),
                                             *guard(unitCard("Guard").atk(4).hp(9)));
  EXPECT_FALSE(survive.defenderDied);
  EXPECT_EQ(survive.toAttacker, 4);
}

// The same kill, 5 damage against 4 HP, but without the passive: the dead guard's counter of 2
// still lands.
TEST_F(Forecast, WithoutFirstStrikeAKillStillTakesTheCounter) {
  const CombatResult result = predictCombat(*knight(unitCard("Knight").atk(5)), *guard(unitCard("Guard").atk(2).hp(4)));
  EXPECT_TRUE(result.defenderDied);
  EXPECT_EQ(result.toAttacker, 2);
}

struct DoubleStrikeCase {
  int reduction;
  int expected;
  friend void PrintTo(const DoubleStrikeCase& c, std::ostream* out) { *out << "reduction " << c.reduction; }
};

// Forecast already derives from ::testing::Test, so the parameter is added through
// WithParamInterface; TestWithParam would bring in a second Test base.
class ForecastDoubleStrike : public Forecast, public ::testing::WithParamInterface<DoubleStrikeCase> {};

// Two blows of 3 make 6, and the reduction is then taken once: 6 - 2 = 4. Reducing each blow first
// would give 2. A reduction of 9 takes the total below zero, and it is raised to 1.
TEST_P(ForecastDoubleStrike, TheCountComesBeforeTheAuraReduction) {
  const UnitRef defender = guard();
  defender->bonuses[BonusSource::aura].damageReduction = GetParam().reduction;
  const CombatResult result = predictCombat(*knight(unitCard("Twinblade").atk(3).passive("double_strike")), *defender);
  EXPECT_EQ(result.attackCount, 2);
  EXPECT_TRUE(result.doubleStrike);
  EXPECT_EQ(result.toDefender, GetParam().expected);
  // The basic forecast reports the breakdown of one blow.
  EXPECT_EQ(result.damageBreakdown, (StatMap{{"physical", 3}}));
}

INSTANTIATE_TEST_SUITE_P(Cases, ForecastDoubleStrike,
                         ::testing::Values(DoubleStrikeCase{0, 6}, DoubleStrikeCase{2, 4}, DoubleStrikeCase{9, 1}),
                         zv::test::printedName);

// The guard's counter of 2 less 5 is raised to 1. The tower's counter is 0 to begin with and has
// to stay 0, so the minimum must not be applied to a counter that never happens.
TEST_F(Forecast, TheAttackersReductionLowersACounterToNoLessThanOneAndLeavesNoneAtNone) {
  const UnitRef attacker = knight();
  attacker->bonuses[BonusSource::aura].damageReduction = 5;
  EXPECT_EQ(predictCombat(*attacker, *guard()).toAttacker, 1);
  const UnitRef tower = unitOf(unitCard("Tower").atk(4), {5, 6}, Player::player2, UnitCategory::building);
  EXPECT_EQ(predictCombat(*attacker, *tower).toAttacker, 0);
}

TEST_F(Forecast, OutOfRangeManifestsPreviewThePhysicalShieldAndAReductionMakesItOne) {
  const UnitRef swordsman = unitOf(manifestCard("Swordsman", {"slash"}, [](CardStats& s) { s.slashAtk = 5; }), {5, 5});
  const UnitRef far = unitOf(unitCard("Goblin").atk(0), {5, 7}, Player::player2);
  EXPECT_EQ(predictCombat(*swordsman, *far).toDefender, 0);

  // This lifts the damage from 0 to 1, as the minimum is applied after a reduction. With no
  // manifest in reach the shields are matched as "physical", so the filtered shield takes that 1
  // and nothing gets through.
  far->bonuses[BonusSource::aura].damageReduction = 1;
  far->addShield(filteredShield(4, {"physical"}));
  const CombatResult result = predictCombat(*swordsman, *far);
  EXPECT_TRUE(result.damageBreakdown.empty());
  EXPECT_EQ(result.defenderShielded, 1);
  EXPECT_EQ(result.toDefender, 0);
}

// The blow of 5 loses 2 to the universal shield, leaving 3. The counter of 4 is a slash, which the
// attacker's filter accepts, so 3 is absorbed and 1 gets through.
TEST_F(Forecast, ShieldsOnBothSidesTakeTheirShareWithoutChangingAnything) {
  const UnitRef attacker = knight(unitCard("Knight").atk(5));
  attacker->addShield(filteredShield(3, {"slash"}));
  const UnitRef defender = unitOf(manifestCard("Swordsman", {"slash"}, [](CardStats& s) { s.slashAtk = 4; }).hp(10),
                                  {5, 6}, Player::player2);
  defender->addShield(universalShield(2));
  const CombatResult result = predictCombat(*attacker, *defender);
  EXPECT_EQ(result.defenderShielded, 2);
  EXPECT_EQ(result.toDefender, 3);
  // The counter meets the attacker's shield with the defender's first manifest.
  EXPECT_EQ(result.attackerShielded, 3);
  EXPECT_EQ(result.toAttacker, 1);
  // A forecast only reads the units, so shield values and HP must be the same as before the call.
  EXPECT_EQ(attacker->shields.front().currentValue, 3);
  EXPECT_EQ(defender->shields.front().currentValue, 2);
  EXPECT_EQ(defender->hp, 10);
}

TEST_F(Forecast, LifestealCountsTheWholeHitAndSavesAnAttackerFromTheCounter) {
  // Full HP: the forecast does not cap the heal. 2 HP + 3 stolen - 4 counter leaves it standing.
  const UnitRef vampire = knight(unitCard("Vampire").atk(3).hp(2).passive("lifesteal"));
  const CombatResult result = predictCombat(*vampire, *guard(unitCard("Guard").atk(4).hp(10)));
  EXPECT_EQ(result.lifesteal, 3);
  EXPECT_EQ(result.toAttacker, 4);
  EXPECT_FALSE(result.attackerDied);
  EXPECT_EQ(vampire->hp, 2);
}

// The counter of 2 brings 2 HP to exactly 0, and 0 counts as dead.
TEST_F(Forecast, AnAttackerThatTakesAsMuchAsItHasDies) {
  const CombatResult result = predictCombat(*knight(unitCard("Knight").atk(3).hp(2)), *guard());
  EXPECT_TRUE(result.attackerDied);
}

TEST_F(Forecast, AChosenManifestIsReportedAfterCountAndReductionAndGuardsByThatManifest) {
  const UnitRef mage = unitOf(manifestCard("Mage", {"fire", "shock"},
                                           [](CardStats& s) {
                                             s.fireAtk = 6;
                                             s.shockAtk = 2;
                                           })
                                  .passive("double_strike"),
                              {5, 5});
  const UnitRef defender = guard(unitCard("Guard").atk(2).hp(20).stats([](CardStats& s) { s.shockDef = 1; }));
  defender->bonuses[BonusSource::aura].damageReduction = 1;
  // Accepts fire only, so the same defender shows both outcomes: shock passes it untouched, while
  // fire loses 5.
  defender->addShield(filteredShield(5, {"fire"}));
  const CombatResult result = predictCombatWithManifest(*mage, *defender, "shock");
  EXPECT_EQ(result.damageBreakdown, (StatMap{{"shock", 1}}));  // (2 - 1) x 2 - 1
  EXPECT_EQ(result.defenderShielded, 0);
  EXPECT_EQ(result.toDefender, 1);
  // 6 x 2 - 1 = 11, of which the shield takes 5 and leaves 6. The breakdown holds the amount
  // before shields, and here covers both blows, unlike the basic forecast's.
  const CombatResult fire = predictCombatWithManifest(*mage, *defender, "fire");
  EXPECT_EQ(fire.damageBreakdown, (StatMap{{"fire", 11}}));
  EXPECT_EQ(fire.defenderShielded, 5);
  EXPECT_EQ(fire.toDefender, 6);
}

}  // namespace
}  // namespace zv
