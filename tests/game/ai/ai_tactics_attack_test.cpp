/*
 * These tests check how the AI forecasts a blow, picks its overall stance, and chooses whom to
 * strike and with which manifest. Each test places units on a small match, adjusts HP, sight or
 * personality weights, and asks AITactics or CombatPrediction for an answer. Decisions about a
 * board go through an AIBoardView taken from the attacking side, so sight and memory affect them.
 * Target choice is tested twice: through the full choice, where shortcuts can overrule scores, and
 * through the score breakdown of a single pair. Captured Debug lines confirm the explanations the
 * choices write.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/log/log_capture.h"
#include "game/ai/ai_board_view.h"
#include "game/ai/ai_personality.h"
#include "game/ai/ai_tactics.h"
#include "game/ai/combat_prediction.h"
#include "game/game_state.h"
#include "support/match_builder.h"

namespace zv {
namespace {

using test::unitCard;

// The AI under test plays this side; the views are built for it, and its own castle and champion
// are the ones it defends.
constexpr Player kAttackSide = Player::player1;
constexpr Player kDefendSide = Player::player2;

// Sets only the AI tags on an otherwise ordinary unit card. The callback refers to the local
// parameter, so the builder has to run it before this function returns.
test::CardBuilder taggedAttackCard(std::string name, AITags tags) {
  test::CardBuilder card = unitCard(std::move(name));
  card.card([&tags](CardModel& model) { model.aiTags = tags; });
  return card;
}

// A unit that strikes with a choice of manifests, each at the given ATK.
test::CardBuilder manifestAttackCard(std::string name, std::vector<std::string> manifests, int slash, int fire) {
  // An ATK of zero is left unset and not stored as 0, which gives a card that lists manifests but
  // has no ATK for them. The basic attack value is separate and is added by the caller.
  return unitCard(std::move(name)).stats([&](CardStats& stats) {
    stats.basicAttackManifests = manifests;
    if (slash > 0) stats.slashAtk = slash;
    if (fire > 0) stats.fireAtk = fire;
  });
}

// --- Forecast -------------------------------------------------------------------------------------

TEST(CombatPrediction, AKillingBlowForecastsNoCounterAndASurvivorStrikesBack) {
  test::TestMatch match;
  // The striker's 5 ATK and 6 HP are the basis for all three forecasts, and the targets stand next
  // to it so that reach plays no part.
  const UnitRef striker = match.unit(kAttackSide, {8, 7}, unitCard("Striker").atk(5).hp(6));
  const UnitRef frail = match.unit(kDefendSide, {9, 7}, unitCard("Frail").atk(9).hp(3).def(1));
  const UnitRef sturdy = match.unit(kDefendSide, {8, 8}, unitCard("Sturdy").atk(4).hp(10).def(2).cost(3));
  const UnitRef wall =
      match.unit(kDefendSide, {8, 6}, unitCard("Wall").atk(4).hp(10), {.category = UnitCategory::building});

  // Damage is ATK minus DEF, 5 - 1 = 4, which covers the target's 3 HP. The target's 9 ATK would
  // kill the striker, so an unset counter here shows that a dead target does not answer.
  const CombatPrediction kill = CombatPrediction::predict(*striker, *frail);
  EXPECT_EQ(kill.attackerName, "Striker");
  EXPECT_EQ(kill.targetName, "Frail");
  EXPECT_EQ(kill.attackerAtk, 5);
  EXPECT_EQ(kill.targetDef, 1);
  EXPECT_EQ(kill.targetHp, 3);
  EXPECT_EQ(kill.predictedDamage, 4);
  EXPECT_TRUE(kill.willKill);
  // Unset means that no counter takes place, which differs from a counter of 0 damage as in the
  // next test.
  EXPECT_FALSE(kill.counterDamage);
  EXPECT_FALSE(kill.attackerHpAfter);

  // Here 5 - 2 = 3 damage leaves the target standing, so its 4 ATK comes back and the striker
  // drops from 6 to 2 HP.
  const CombatPrediction trade = CombatPrediction::predict(*striker, *sturdy);
  EXPECT_EQ(trade.predictedDamage, 3);
  EXPECT_FALSE(trade.willKill);
  EXPECT_EQ(trade.counterDamage, 4);
  EXPECT_EQ(trade.attackerHpAfter, 2);

  // A building does not strike back.
  const CombatPrediction siege = CombatPrediction::predict(*striker, *wall);
  EXPECT_FALSE(siege.counterDamage);
  EXPECT_FALSE(siege.attackerHpAfter);
}

// The counter is set but 0, while the HP after it stays unset. Code that reads the remaining HP
// must therefore test that value itself and not conclude from a set counter that it exists.
TEST(CombatPrediction, ACounterOfNoDamageLeavesTheAttackersHpUnset) {
  test::TestMatch match;
  const UnitRef striker = match.unit(kAttackSide, {8, 7}, unitCard("Striker").atk(2).hp(6));
  // Out of its own reach the target cannot answer.
  const UnitRef distant = match.unit(kDefendSide, {5, 7}, unitCard("Distant").atk(4).hp(10));
  const CombatPrediction prediction = CombatPrediction::predict(*striker, *distant);
  EXPECT_EQ(prediction.counterDamage, 0);
  EXPECT_FALSE(prediction.attackerHpAfter);
}

// --- Stance ---------------------------------------------------------------------------------------

class StrategicStanceTest : public test::MatchTest {
 protected:
  // Builds a new view for each call, so a test can change HP or sight between calls and ask again.
  StrategicStance stance() {
    return AITactics::evaluateStrategicStance(AIBoardView(match.state(), kAttackSide), &personality);
  }
  AIPersonality personality = AIPersonality::defaultPersonality();
};

// Turning off adaptiveStance skips the reading of the board, and the preferred word alone decides.
// Case does not matter, and a word that names no fixed stance, such as holding, ends at advancing.
TEST_F(StrategicStanceTest, AFixedStanceIsThePreferredOneWhateverTheBoard) {
  struct Case {
    const char* preferred;
    StrategicStance expected;
  };
  const Case cases[] = {{"Aggressive", StrategicStance::aggressive},
                        {"DEFENSIVE", StrategicStance::defensive},
                        {"holding", StrategicStance::advancing},
                        {"adaptive", StrategicStance::advancing}};
  // A board that would make an adaptive side defensive.
  match.castle(kAttackSide, {13, 7})->hp = 1;
  personality.strategy.adaptiveStance = false;
  for (const Case& c : cases) {
    personality.strategy.preferredStance = c.preferred;
    EXPECT_EQ(stance(), c.expected) << c.preferred;
  }
}

// Checks the order of the two rules: the side's own health is looked at first, and only when it is
// sound does a weak enemy champion bring out aggression.
TEST_F(StrategicStanceTest, AHurtOwnSideDefendsBeforeAHurtEnemyIsPressed) {
  personality.strategy.structureHealthThreshold = 0.5;
  const UnitRef castle = match.castle(kAttackSide, {13, 7}, test::castleCard().hp(20));
  const UnitRef enemyChampion = match.champion(kDefendSide, {1, 7}, unitCard("Foe").hp(10).hero());
  // Full sight makes the enemy champion's present HP count, so the changes below take effect
  // without any memory being recorded.
  match.seesEverything(kAttackSide);
  EXPECT_EQ(stance(), StrategicStance::advancing);

  castle->hp = 9;  // 0.45 of 20
  // The enemy at 1 of 10 HP would call for aggression, so the defensive answer proves which rule
  // comes first.
  enemyChampion->hp = 1;
  EXPECT_EQ(stance(), StrategicStance::defensive);

  castle->hp = 10;  // 0.5 is not below the threshold
  EXPECT_EQ(stance(), StrategicStance::aggressive);
}

TEST_F(StrategicStanceTest, TheEnemyChampionLastSeenHurtCountsWhileOutOfSight) {
  // The steps must stay in this order. The champion is hurt and recorded while in sight, then
  // sight shrinks to a cell far from it, and only then does it heal. The memory of 2 HP should
  // lead to aggression; reading the live 10 HP would give advancing.
  const UnitRef enemyChampion = match.champion(kDefendSide, {1, 7}, unitCard("Foe").hp(10).hero());
  enemyChampion->hp = 2;
  match.seesEverything(kAttackSide);
  match.remember(kAttackSide, enemyChampion, std::nullopt, 2);
  match.sees(kAttackSide, {{12, 7}});
  enemyChampion->hp = 10;  // healed since, unseen
  EXPECT_EQ(stance(), StrategicStance::aggressive);
}

TEST_F(StrategicStanceTest, AbsentStructuresCountAsWholeAndNoPersonalityIsTheDefaultOne) {
  // The board holds no castle and no champion. Counting a missing structure as having no health
  // would make the side defensive at once.
  EXPECT_EQ(stance(), StrategicStance::advancing);
  EXPECT_EQ(AITactics::evaluateStrategicStance(AIBoardView(match.state(), kAttackSide), nullptr),
            StrategicStance::advancing);
  // With 4 of 10 HP the own champion is at 0.4, low enough to defend under the built-in settings
  // that stand in for the null personality.
  match.champion(kAttackSide, {13, 7}, unitCard("Own").hp(10).hero())->hp = 4;
  EXPECT_EQ(AITactics::evaluateStrategicStance(AIBoardView(match.state(), kAttackSide), nullptr),
            StrategicStance::defensive);
}

// --- Target choice ------------------------------------------------------------------------------

class AttackTargetTest : public test::MatchTest {
 protected:
  // The match keeps its Debug lines, so the capture hears the choices explained.
  AttackTargetTest() {
    // Sight is opened before a test places its units, so later units can be missed only through
    // stealth or death and not through distance.
    match.seesEverything(kAttackSide);
    match->context().setLowestLogLevel(log::Level::Debug);
  }

  // Runs the complete choice, including the shortcuts for champions and castles that can settle it
  // regardless of score.
  UnitRef choose(const UnitRef& attacker, const std::vector<UnitRef>& targets) {
    return AITactics::chooseBestAttackTarget(*attacker, &personality, targets, AIBoardView(match.state(), kAttackSide));
  }
  // Scores one pair directly, with no view and no shortcuts. The result maps factor names to
  // values, and a factor whose condition fails is missing and not stored as 0.
  ScoreFactors factorsOf(const UnitRef& attacker, const UnitRef& target) {
    return AITactics::scoreAttackTarget(*attacker, personality, *target).breakdown;
  }

  // Tests edit this copy in place between calls to shift a single weight.
  AIPersonality personality = AIPersonality::defaultPersonality();
  // Members are built before the constructor body runs, so the capture already listens when the
  // log level is lowered.
  log::ScopedCapture capture;
};

// A list whose targets are all ruled out must behave like an empty one: null is returned and no
// report is written.
TEST_F(AttackTargetTest, DeadOrHiddenTargetsAreNeverChosenAndNothingIsLogged) {
  const UnitRef attacker = match.unit(kAttackSide, {8, 7}, unitCard("Raider").atk(3));
  const UnitRef dead = match.unit(kDefendSide, {9, 7}, unitCard("Fallen"));
  dead->hp = 0;
  // Next to the attacker a stealthed unit would be made out; three cells away it is not.
  const UnitRef lurker = match.concealed(kDefendSide, {5, 7});
  EXPECT_EQ(choose(attacker, {}), nullptr);
  EXPECT_EQ(choose(attacker, {dead, lurker}), nullptr);
  EXPECT_TRUE(capture.lines().empty());
}

// The prize is the stronger lure, since it must be removed and dies to one blow, and it comes
// first in the list. The champion is still taken, so the rule acts ahead of both score and order.
TEST_F(AttackTargetTest, ANonChampionAlwaysStrikesTheEnemyChampionInReach) {
  const UnitRef attacker = match.unit(kAttackSide, {8, 7}, unitCard("Raider").atk(3));
  const UnitRef prize = match.unit(kDefendSide, {9, 7}, taggedAttackCard("Prize", {.mustRemove = true}).hp(1));
  const UnitRef champion = match.champion(kDefendSide, {8, 8});
  EXPECT_EQ(choose(attacker, {prize, champion}), champion);
}

TEST_F(AttackTargetTest, AChampionHoldsBackOnlyFromAChampionWhoseAnswerWouldKillIt) {
  const UnitRef ours = match.champion(kAttackSide, {8, 7}, unitCard("Our Champion").atk(2).hp(20).hero());
  const UnitRef theirs = match.champion(kDefendSide, {9, 7}, unitCard("Their Champion").atk(9).hp(20).hero());
  // Its blow back (9) is below our 20 HP: strike.
  EXPECT_EQ(choose(ours, {theirs}), theirs);
  EXPECT_FALSE(capture.contains("CHAMPION ATTACK BLOCKED"));

  // The answer of 9 now equals our HP, and 9 - 9 = 0 counts as death, so the choice moves to the
  // harmless unit.
  ours->hp = 9;
  const UnitRef grunt = match.unit(kDefendSide, {8, 8}, unitCard("Grunt").hp(5));
  EXPECT_EQ(choose(ours, {theirs, grunt}), grunt);
  EXPECT_TRUE(capture.contains("CHAMPION ATTACK BLOCKED: Attacking Their Champion would kill our champion!"));
  // Direct scoring still describes the rejected champion. The heavy champion penalty takes the
  // place of the ordinary suicide factor, so the two are not added together.
  const ScoreFactors factors = factorsOf(ours, theirs);
  ASSERT_TRUE(factors.contains("is_champion"));
  ASSERT_TRUE(factors.contains("champion_suicide_attack"));
  EXPECT_DOUBLE_EQ(factors.at("champion_suicide_attack"),
                   -1000.0 * (0.8 * personality.strategy.championProtection + 0.6));
  EXPECT_FALSE(factors.contains("suicide_attack"));

  // A blow that kills their champion first is always struck.
  theirs->hp = 2;
  EXPECT_EQ(choose(ours, {grunt, theirs}), theirs);
}

// The limit is inclusive: at 0.5 the castle is taken outright even though a better scoring unit is
// listed first. At 0.49 it competes by score and loses to the unit that must be removed.
TEST_F(AttackTargetTest, ACastleIsStruckAtOnceFromHalfPriorityOnly) {
  const UnitRef attacker = match.unit(kAttackSide, {8, 7}, unitCard("Raider").atk(3));
  const UnitRef castle = match.castle(kDefendSide, {9, 7});
  const UnitRef prize = match.unit(kDefendSide, {8, 8}, taggedAttackCard("Prize", {.mustRemove = true}).hp(1));
  personality.targeting.castlePriority = 0.5;
  EXPECT_EQ(choose(attacker, {prize, castle}), castle);
  personality.targeting.castlePriority = 0.49;
  EXPECT_EQ(choose(attacker, {prize, castle}), prize);
  EXPECT_TRUE(capture.contains("CHOSEN: Prize"));
}

// With champions weighted at 2.0 and units at 0.7, an ordinary unit is not worth the attack and
// the answer is null. Raising the unit weight to 0.8 is enough to bring the attack back.
TEST_F(AttackTargetTest, AnObjectiveMindedPersonalityHoldsItsAttackForOrdinaryUnits) {
  const UnitRef attacker = match.unit(kAttackSide, {8, 7}, unitCard("Raider").atk(3));
  const UnitRef ordinary = match.unit(kDefendSide, {9, 7}, unitCard("Ordinary").atk(5));
  const UnitRef brute = match.unit(kDefendSide, {8, 8}, unitCard("Brute").atk(6));
  personality.targeting.championPriority = 2.0;
  personality.targeting.unitPriority = 0.7;
  EXPECT_EQ(choose(attacker, {ordinary}), nullptr);
  // A unit above 5 ATK is worth the blow.
  EXPECT_NE(choose(attacker, {ordinary, brute}), nullptr);
  personality.targeting.unitPriority = 0.8;
  EXPECT_EQ(choose(attacker, {ordinary}), ordinary);
}

// The twins have the same stats and are equally far from the attacker, so their totals tie and
// only the list order can decide. A choice that replaced the best target on an equal score would
// return the later one.
TEST_F(AttackTargetTest, EqualTotalsKeepTheEarlierTarget) {
  const UnitRef attacker = match.unit(kAttackSide, {8, 7}, unitCard("Raider").atk(3));
  const UnitRef left = match.unit(kDefendSide, {8, 6}, unitCard("Twin").hp(8));
  const UnitRef right = match.unit(kDefendSide, {8, 8}, unitCard("Twin").hp(8));
  EXPECT_EQ(choose(attacker, {left, right}), left);
  EXPECT_EQ(choose(attacker, {right, left}), right);
}

TEST_F(AttackTargetTest, TheReportNamesTheAttackerAndTheChosenTargetsFactors) {
  // The level is static and outlives the test, so it is raised just for this choice and set back
  // to normal right after it.
  AIDecisionLogger::setLogLevel(AILogLevel::verbose);
  const UnitRef attacker = match.unit(kAttackSide, {8, 7}, unitCard("Raider").atk(3));
  const UnitRef weak = match.unit(kDefendSide, {9, 7}, unitCard("Weak").hp(2));
  const UnitRef strong = match.unit(kDefendSide, {8, 8}, unitCard("Strong").hp(9));
  // A blow of 3 kills the unit with 2 HP but not the one with 9, which is why the report must
  // mention the kill factor for the chosen target.
  EXPECT_EQ(choose(attacker, {strong, weak}), weak);
  AIDecisionLogger::setLogLevel(AILogLevel::normal);
  EXPECT_TRUE(capture.contains("ATTACK TARGET for Raider"));
  EXPECT_TRUE(capture.contains("CHOSEN: Weak"));
  EXPECT_TRUE(capture.contains("will_kill"));
}

// Gives every weight a known value, so the expected factors below can be worked out by hand and do
// not move when the default personality changes. A championProtection of 0.5 makes the champion
// suicide multiplier 0.8 x 0.5 + 0.6 = 1.
class AttackTargetFactorTest : public AttackTargetTest {
 protected:
  AttackTargetFactorTest() {
    personality.targeting = {.championPriority = 1.5,
                             .castlePriority = 0.4,
                             .unitPriority = 0.9,
                             .lowHpBonus = 2.0,
                             .highThreatBonus = 0.5,
                             .killSecureBonus = 1.5};
    personality.riskTolerance = {
        .suicideAttackThreshold = 0.6, .tradeWillingness = 1.0, .counterAttackTolerance = 0.25};
    personality.strategy.championProtection = 0.5;
  }
};

// Four attackers differ in role, preference and ATK, and five targets each meet different
// conditions. The pairs are scored regardless of distance, so the units can be spread out over the
// board.
TEST_F(AttackTargetFactorTest, EachFactorEntersOnlyWhenItsConditionHolds) {
  const UnitRef raider =
      match.unit(kAttackSide, {8, 7},
                 taggedAttackCard("Raider", {.role = "attacker", .targetPreference = std::vector<std::string>{"unit"}})
                     .atk(4)
                     .hp(10));
  const UnitRef finisher =
      match.unit(kAttackSide, {10, 2}, taggedAttackCard("Finisher", {.role = "finisher"}).atk(4).hp(10));
  const UnitRef controller =
      match.unit(kAttackSide, {10, 12}, taggedAttackCard("Controller", {.role = "control"}).atk(1).hp(10));
  const UnitRef sieger =
      match.unit(kAttackSide, {12, 3},
                 taggedAttackCard("Sieger", {.targetPreference = std::vector<std::string>{"castle"}}).atk(4));

  const UnitRef champion = match.champion(kDefendSide, {9, 7}, unitCard("Foe Champion").hp(20).hero());
  const UnitRef castle = match.castle(kDefendSide, {1, 6});
  const UnitRef fodder = match.unit(kDefendSide, {8, 8}, unitCard("Fodder").hp(8).cost(3));
  fodder->hp = 3;  // share 0.375; a 4-damage blow kills
  const UnitRef menace =
      match.unit(kDefendSide, {10, 3}, taggedAttackCard("Menace", {.threatLevel = 8, .mustRemove = true}).hp(20));
  const UnitRef healer =
      match.unit(kDefendSide, {10, 11}, taggedAttackCard("Healer", {.role = "support", .threatLevel = 2}).hp(20));

  const ScoreFactors onChampion = factorsOf(raider, champion);
  // The champion is worth 200 x 1.5 = 300 to the raider and 160 x 1.5 = 240 to the controller.
  // Champions and castles have their own factors, so the general unit factor must not be added for
  // them.
  EXPECT_DOUBLE_EQ(onChampion.at("is_champion"), 200 * 1.5);
  EXPECT_FALSE(onChampion.contains("unit_priority"));
  EXPECT_DOUBLE_EQ(factorsOf(controller, champion).at("is_champion"), 160 * 1.5);

  // A preference for castles raises the base from 80 to 120, which at the 0.4 weight means 48
  // where the raider gets 32.
  EXPECT_DOUBLE_EQ(factorsOf(raider, castle).at("is_castle"), 80 * 0.4);
  EXPECT_DOUBLE_EQ(factorsOf(sieger, castle).at("is_castle"), 120 * 0.4);
  EXPECT_FALSE(factorsOf(raider, castle).contains("unit_priority"));

  const ScoreFactors onFodder = factorsOf(raider, fodder);
  // The kill is worth 30 x 1.5 = 45, and the card's cost adds 3 x 2 x 1.5 = 9. With 0.375 of its
  // HP left, the unit gives (1 - 0.375) x 15 x 2 = 18.75 for being weak.
  EXPECT_DOUBLE_EQ(onFodder.at("will_kill"), 30 * 1.5);
  EXPECT_DOUBLE_EQ(onFodder.at("kill_value"), 3 * 2 * 1.5);
  EXPECT_DOUBLE_EQ(onFodder.at("low_hp_target"), (1 - 0.375) * 15 * 2.0);
  // Damage is divided by the HP that remains, and the ratio may exceed 1: 4 damage against 3 HP is
  // not capped.
  EXPECT_DOUBLE_EQ(onFodder.at("damage_efficiency"), 4.0 / 3.0 * 5);
  EXPECT_DOUBLE_EQ(onFodder.at("unit_priority"), 0.9 * 5);
  // Being weak is not enough for this factor; it also needs the finisher role, as the next line
  // shows on the same target.
  EXPECT_FALSE(onFodder.contains("finisher_low_hp"));
  EXPECT_DOUBLE_EQ(factorsOf(finisher, fodder).at("finisher_low_hp"), 10);
  // The breakdown keeps the table's order.
  std::vector<std::string> order;
  for (const auto& [name, value] : onFodder) order.push_back(name);
  EXPECT_EQ(order, (std::vector<std::string>{"will_kill", "kill_value", "threat_level", "low_hp_target",
                                             "damage_efficiency", "unit_priority"}));

  const ScoreFactors onMenace = factorsOf(controller, menace);
  // The tagged threat of 8 gives 8 x 3 x 0.5 = 12, while the removal tag adds a flat 50 that no
  // weight changes.
  EXPECT_DOUBLE_EQ(onMenace.at("threat_level"), 8 * 3 * 0.5);
  EXPECT_DOUBLE_EQ(onMenace.at("must_remove"), 50);
  EXPECT_DOUBLE_EQ(onMenace.at("control_high_threat"), 10);
  // One point of damage against 20 full HP neither kills nor meets a weakened target, so both
  // factors stay out.
  EXPECT_FALSE(onMenace.contains("will_kill"));
  EXPECT_FALSE(onMenace.contains("low_hp_target"));

  EXPECT_DOUBLE_EQ(factorsOf(controller, healer).at("target_support"), 8);
  // The controller's extra for dangerous targets appears at threat 8 but not at threat 2.
  EXPECT_FALSE(factorsOf(controller, healer).contains("control_high_threat"));
}

TEST_F(AttackTargetFactorTest, CountersThatHurtOrKillAreWeighedByWhoStrikes) {
  // A survivor that answers with 8: 10 HP leaves 2 (below 3 = 0.3 x 10), 8 HP leaves 0.
  const UnitRef raider = match.unit(kAttackSide, {8, 7}, unitCard("Raider").atk(2).hp(10));
  const UnitRef champion = match.champion(kAttackSide, {8, 9}, unitCard("Own Champion").atk(2).hp(10).hero());
  const UnitRef brute = match.unit(kDefendSide, {8, 8}, unitCard("Brute").atk(8).hp(20));

  ScoreFactors factors = factorsOf(raider, brute);
  // Surviving with 2 HP costs an ordinary unit (1 - 0.25) x -15 = -11.25. The champion on the next
  // check pays five times that, since 6 x 0.5 + 2 = 5, for a total of -56.25.
  EXPECT_DOUBLE_EQ(factors.at("risky_counter"), (1 - 0.25) * -15 * 1);
  EXPECT_FALSE(factors.contains("suicide_attack"));
  factors = factorsOf(champion, brute);
  EXPECT_DOUBLE_EQ(factors.at("risky_counter"), (1 - 0.25) * -15 * (6 * 0.5 + 2));

  // At 8 HP the answer kills, so the suicide factor replaces the risky one instead of joining it.
  raider->hp = 8;
  factors = factorsOf(raider, brute);
  EXPECT_FALSE(factors.contains("risky_counter"));
  // At a threshold of 0.6 the cost is -20 x 0.4 = -8. At 0.5 the base doubles and the cost becomes
  // -40 x 0.5 = -20, so the base depends on the threshold as well as the factor in brackets.
  EXPECT_DOUBLE_EQ(factors.at("suicide_attack"), -20 * (1 - 0.6));
  personality.riskTolerance.suicideAttackThreshold = 0.5;
  EXPECT_DOUBLE_EQ(factorsOf(raider, brute).at("suicide_attack"), -40 * (1 - 0.5));

  champion->hp = 8;
  factors = factorsOf(champion, brute);
  EXPECT_FALSE(factors.contains("suicide_attack"));
  // With the fixture's multiplier of 1 the penalty is the full -1000, far beyond the positive
  // factors seen in these tests.
  EXPECT_DOUBLE_EQ(factors.at("champion_suicide_attack"), -1000 * (0.8 * 0.5 + 0.6));

  // A blow that kills leaves no counter to fear.
  brute->hp = 1;
  // The raider is still at 8 HP and the brute still has 8 ATK; only the kill removes the danger.
  factors = factorsOf(raider, brute);
  EXPECT_FALSE(factors.contains("risky_counter"));
  EXPECT_FALSE(factors.contains("suicide_attack"));
}

// --- Manifest choice ------------------------------------------------------------------------------

class AttackManifestTest : public test::MatchTest {
 protected:
  // Debug output is needed because the manifest scores are checked through the log, not through a
  // returned breakdown.
  AttackManifestTest() {
    match.seesEverything(kAttackSide);
    match->context().setLowestLogLevel(log::Level::Debug);
  }
  log::ScopedCapture capture;
};

TEST_F(AttackManifestTest, TheHighestDamageWinsAndEqualDamageKeepsTheEarlierManifest) {
  struct Case {
    std::vector<std::string> manifests;
    int slash;
    int fire;
    std::optional<std::string> expected;
  };
  // The first two rows hold the same values in a different order, so the tie must follow the
  // card's own listing. An empty result means that there is nothing to choose, not that the attack
  // is impossible.
  const Case cases[] = {
      {{"slash", "fire"}, 4, 4, "slash"},      {{"fire", "slash"}, 4, 4, "fire"},
      {{"slash", "fire"}, 3, 5, "fire"},       {{"slash"}, 4, 0, std::nullopt},  // a single manifest: no choice
      {{"slash", "fire"}, 0, 0, std::nullopt},  // no manifest ATK: a flat, "physical" blow
  };
  // One target serves all the rows, which works because choosing a manifest does not deal its
  // damage.
  const UnitRef target = match.unit(kDefendSide, {9, 7}, unitCard("Target").hp(4));
  int column = 0;
  for (const Case& c : cases) {
    const UnitRef attacker =
        match.unit(kAttackSide, {10, column++}, manifestAttackCard("Duelist", c.manifests, c.slash, c.fire).atk(2));
    EXPECT_EQ(AITactics::chooseBestAttackManifest(*attacker, *target, match->log()), c.expected)
        << c.manifests.front() << " " << c.slash << "/" << c.fire;
  }
  // These lines come from the cases where slash wins with 4. Each point of damage scores 10, hence
  // 40, and the extra 20 appears because 4 damage covers the target's 4 HP.
  EXPECT_TRUE(capture.contains("CHOSEN: slash (dmg: 4)"));
  EXPECT_TRUE(capture.contains("damage: +40.0"));
  EXPECT_TRUE(capture.contains("kill_bonus: +20.0"));
}

TEST_F(AttackManifestTest, TheTargetComesFirstThenItsManifest) {
  AIPersonality personality = AIPersonality::defaultPersonality();
  const UnitRef attacker =
      match.unit(kAttackSide, {8, 7}, manifestAttackCard("Duelist", {"slash", "fire"}, 2, 6).stats([](CardStats& s) {
        // The configs are optional, so the container has to be created before entries are
        // inserted. Both manifests get range 1 and the target is adjacent, which leaves damage, 6
        // against 2, to decide.
        s.manifestAttackConfigs.emplace();
        s.manifestAttackConfigs->insert_or_assign("slash", ManifestAttackConfig{.range = 1});
        s.manifestAttackConfigs->insert_or_assign("fire", ManifestAttackConfig{.range = 1});
      }));
  const UnitRef target = match.unit(kDefendSide, {9, 7}, unitCard("Target").hp(4));
  const AIBoardView view(match.state(), kAttackSide);
  // The pair lists the manifest first and the target second, although the target is chosen first.
  const auto [manifest, chosen] = AITactics::chooseBestAttackWithManifest(*attacker, &personality, {target}, view);
  EXPECT_EQ(chosen, target);
  EXPECT_EQ(manifest, "fire");

  // The same view and unit are used again, so the change in HP must be seen on the live unit. With
  // no target left there is no manifest either.
  target->hp = 0;
  const auto [noManifest, noTarget] = AITactics::chooseBestAttackWithManifest(*attacker, &personality, {target}, view);
  EXPECT_EQ(noTarget, nullptr);
  EXPECT_FALSE(noManifest);
}

}  // namespace
}  // namespace zv
