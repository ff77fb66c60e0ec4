/*
 * Pins the scores the AI gives to card effects, from inferring an effect's intent to rating battle
 * and activated abilities. Effects are built from JSON or directly, a match is set up around a
 * caster of player1, and the evaluator judges them through a board view of that side. In these
 * tests -1.0 means the ability is refused, 0.0 that it brings nothing now, and higher values are
 * better. Scores also depend on an optional personality, on the goal manager and on what the side
 * can see or remember, so tests change the match first and then score again. The stealth tests
 * also read the verbose trace to check which rule applied.
 */
#include "game/ai/ai_effect_evaluator.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/json/json.h"
#include "core/log/log_capture.h"
#include "game/ai/ai_board_view.h"
#include "game/ai/ai_card_evaluator.h"
#include "game/ai/ai_decision_logger.h"
#include "game/ai/ai_goal_manager.h"
#include "game/ai/ai_personality.h"
#include "game/core/systems/activated_ability_system.h"
#include "support/match_builder.h"
#include "support/param_names.h"

namespace zv {
namespace {

using test::unitCard;

// Takes the same route from JSON text as parsed card data, so wrongly typed members stay in the
// effect for the evaluator to meet.
CardEffect evaluatorEffectFrom(std::string_view json) { return CardEffect::fromJson(parseJson(json)); }

// A battle ability of that keyword with the extra members of `rest` (a JSON object's inside).
CardEffect evaluatorBattleEffect(std::string_view keyword, std::string_view rest = "") {
  std::string json = R"({"trigger": "battle_ability", "effect": ")" + std::string(keyword) + "\"";
  // The text is inserted unescaped, so it must be valid JSON members without outer braces. The
  // comma is added only when there is something to follow it, since a trailing comma would not be
  // valid JSON.
  if (!rest.empty()) json += ", " + std::string(rest);
  return evaluatorEffectFrom(json + "}");
}

ActivatedAbility evaluatorActivatedFrom(const CardEffect& effect) { return ActivatedAbility::fromEffect(effect); }

// --- Intent -----------------------------------------------------------------------------------------

struct EffectIntentCase {
  const char* keyword;
  const char* intent;
  // The keyword alone identifies a case, so failures show it and leave out the expected intent.
  friend void PrintTo(const EffectIntentCase& c, std::ostream* out) { *out << c.keyword; }
};

class AIEffectIntentTest : public ::testing::TestWithParam<EffectIntentCase> {};

// Many keywords contain words that fit several intents, so the order of the rules decides.
// apply_debuff contains "buff" but must be a debuff, aura_damage_reduction contains "damage" but
// is a buff, and stealth_vision is detection, not stealth.
TEST_P(AIEffectIntentTest, TheKeywordNamesTheIntentByTheFirstRuleThatMatches) {
  EXPECT_EQ(AIEffectEvaluator::inferIntent(evaluatorBattleEffect(GetParam().keyword)), GetParam().intent);
}

// The near pairs guard the borders between rules: destroying a socket is control while destroying
// a unit is damage, and sacrifice_hp_draw counts by its draw. Heal_All shows that case does not
// matter, and shout, which no rule matches, falls through to utility.
INSTANTIATE_TEST_SUITE_P(
    Keywords, AIEffectIntentTest,
    ::testing::Values(EffectIntentCase{"heal_target", "heal"}, EffectIntentCase{"Heal_All", "heal"},
                      EffectIntentCase{"aura_damage_reduction", "buff"}, EffectIntentCase{"prevent_damage", "control"},
                      EffectIntentCase{"destroy_zephyn_socket", "control"},
                      EffectIntentCase{"destroy_two_zephyn_sockets", "control"},
                      EffectIntentCase{"destroy_unit", "damage"}, EffectIntentCase{"line_aoe_damage", "damage"},
                      EffectIntentCase{"thorns", "damage"}, EffectIntentCase{"apply_debuff", "debuff"},
                      EffectIntentCase{"freeze", "debuff"}, EffectIntentCase{"apply_buff_self", "buff"},
                      EffectIntentCase{"rally", "buff"}, EffectIntentCase{"summon_token", "summon"},
                      EffectIntentCase{"gain_flow", "resource"}, EffectIntentCase{"draw_cards", "resource"},
                      EffectIntentCase{"sacrifice_hp_draw", "resource"}, EffectIntentCase{"push_back", "control"},
                      EffectIntentCase{"immobilize", "control"}, EffectIntentCase{"stealth_vision", "detection"},
                      EffectIntentCase{"grant_invisibility_vision", "detection"},
                      EffectIntentCase{"gain_stealth", "stealth"}, EffectIntentCase{"turn_invisible", "stealth"},
                      EffectIntentCase{"reveal_area", "detection"}, EffectIntentCase{"shout", "utility"}),
    zv::test::printedName);

// The keyword alone would give damage in both halves. A numeric hint is passed over without an
// exception, and the keyword decides again.
TEST(AIEffectIntent, AnIntentHintThatIsATextWinsAndAnyOtherKindIsIgnored) {
  EXPECT_EQ(
      AIEffectEvaluator::inferIntent(evaluatorBattleEffect("line_aoe_damage", R"("ai_hint": {"intent": "buff"})")),
      "buff");
  EXPECT_EQ(AIEffectEvaluator::inferIntent(evaluatorBattleEffect("line_aoe_damage", R"("ai_hint": {"intent": 3})")),
            "damage");
}

// --- Battle abilities ----------------------------------------------------------------------------------

class AIEffectBattleTest : public test::MatchTest {
 protected:
  AIEffectBattleTest() {
    // Five flow is enough for tests that do not care about costs; the cost tests overwrite it.
    match.player(Player::player1).flow = 5;
    user = match.unit(Player::player1, {10, 7}, unitCard("Caster"));
  }

  double score(const CardEffect& effect, const std::vector<UnitRef>& targets = {},
               const std::vector<Position>& placements = {}, const AIPersonality* personality = nullptr) {
    // The view is built anew on each call, so changes to the match between two scores are taken
    // into account. The personality may be null, which is the default here.
    return AIEffectEvaluator::scoreBattleAbility(effect, *user, AIBoardView(match.state(), Player::player1),
                                                 personality, goals, targets, placements);
  }
  // An own champion of 10 printed HP, at `hp`.
  UnitRef woundedChampion(int hp) {
    UnitRef champion = match.champion(Player::player1, {12, 7}, unitCard("Queen").hp(10).hero());
    champion->hp = hp;
    return champion;
  }

  UnitRef user;
  // Holds no goals until a test calls updateGoals, so most scores here are taken without a plan.
  AIGoalManager goals;
};

// At 4 of 10 HP the full 3 points are healed: 3 * 8 = 24, tripled for the champion to 72. At 2 HP
// another 20 is added after the tripling, giving 92. A hint priority scales the result by priority
// / 5, so 10 doubles it to 144 and 2.5 halves it to 36.
TEST_F(AIEffectBattleTest, AHealIsWorthEightAHealedPointTripledForAChampionAndMoreWhenNearlyDead) {
  const CardEffect heal = evaluatorBattleEffect("heal_target", R"("int_value": 3)");
  const UnitRef champion = woundedChampion(4);
  EXPECT_DOUBLE_EQ(score(heal, {champion}), 72.0);
  champion->hp = 2;
  EXPECT_DOUBLE_EQ(score(heal, {champion}), 92.0);

  champion->hp = 4;
  EXPECT_DOUBLE_EQ(
      score(evaluatorBattleEffect("heal_target", R"("int_value": 3, "ai_hint": {"priority": 10})"), {champion}), 144.0);
  EXPECT_DOUBLE_EQ(
      score(evaluatorBattleEffect("heal_target", R"("int_value": 3, "ai_hint": {"priority": 2.5})"), {champion}), 36.0);
}

// The enemy at 1 HP is in the target list and must not draw the heal, and the guard at 8 HP is not
// hurt enough. An empty target list is refused in the same way.
TEST_F(AIEffectBattleTest, AHealHasNoUseWithoutAnOwnUnitBelowFourFifths) {
  const CardEffect heal = evaluatorBattleEffect("heal_target");
  const UnitRef enemy = match.unit(Player::player2, {9, 7}, unitCard("Raider"));
  enemy->hp = 1;
  const UnitRef healthy = match.unit(Player::player1, {10, 8}, unitCard("Guard"));
  healthy->hp = 8;
  EXPECT_DOUBLE_EQ(score(heal, {enemy, healthy}), -1.0);
  EXPECT_DOUBLE_EQ(score(heal, {}), -1.0);

  // Without an amount the heal counts 3 points.
  healthy->hp = 5;
  // 3 * 8 = 24, without the tripling that only a champion gets.
  EXPECT_DOUBLE_EQ(score(heal, {enemy, healthy}), 24.0);
}

// The best target sets the score and the others add nothing: with the raider also listed, the
// champion still gives exactly 180 and the castle exactly 120. These fit 120 times the champion
// weight 1.5 and 60 times the castle weight 2.0.
TEST_F(AIEffectBattleTest, DamageIsWorthMostOnTheChampionThenTheCastleThenByThreat) {
  const CardEffect strike = evaluatorBattleEffect("damage_target");
  const UnitRef raider = match.unit(Player::player2, {9, 7}, unitCard("Raider"));
  const UnitRef champion = match.champion(Player::player2, {2, 7});
  const UnitRef castle = match.castle(Player::player2, {1, 9});
  AIPersonality keen = AIPersonality::defaultPersonality();
  keen.targeting.championPriority = 1.5;
  keen.targeting.castlePriority = 2.0;

  // The threat is read from the card evaluator, so a change to the threat scale does not break
  // this test; only the 15 and the factor 3 are fixed here.
  EXPECT_DOUBLE_EQ(score(strike, {raider}), 15.0 + 3.0 * AICardEvaluator::getThreatLevel(*raider->card));
  EXPECT_DOUBLE_EQ(score(strike, {raider, champion}, {}, &keen), 180.0);
  EXPECT_DOUBLE_EQ(score(strike, {castle, raider}, {}, &keen), 120.0);
  EXPECT_DOUBLE_EQ(score(strike, {}), -1.0);
}

TEST_F(AIEffectBattleTest, ADebuffSkipsTargetsThatCarryItAndFavoursChampionsStrongUnitsAndThreatsToOurs) {
  const CardEffect hex = evaluatorBattleEffect("apply_debuff", R"("value": {"name": "Withered"})");
  const UnitRef brute = match.unit(Player::player2, {9, 7}, unitCard("Brute").atk(6));
  const UnitRef imp = match.unit(Player::player2, {9, 8}, unitCard("Imp").atk(1));
  const int bruteThreat = AICardEvaluator::getThreatLevel(*brute->card);
  const int impThreat = AICardEvaluator::getThreatLevel(*imp->card);
  // The brute's 6 attack lifts its base from 40 to 60. Taking the maximum mirrors the evaluator's
  // choice of the best target without assuming which of the two wins.
  EXPECT_DOUBLE_EQ(score(hex, {imp, brute}), std::max(40.0 + 2.0 * impThreat, 60.0 + 2.0 * bruteThreat));

  // The name must match the one in the effect's value. With the brute already carrying it, the imp
  // is the best target left; once both carry it, the ability is refused.
  brute->debuffs.push_back(BuffDebuffInstance{.name = "Withered"});
  EXPECT_DOUBLE_EQ(score(hex, {brute, imp}), 40.0 + 2.0 * impThreat);
  imp->debuffs.push_back(BuffDebuffInstance{.name = "Withered"});
  EXPECT_DOUBLE_EQ(score(hex, {brute, imp}), -1.0);

  // Next to our champion the imp is worth 30 more.
  imp->debuffs.clear();
  // The imp at {9, 8} and the champion at {11, 8} are two cells apart, which still counts as a
  // threat to the champion: 40 + 30 = 70 before the imp's own threat is added.
  match.champion(Player::player1, {11, 8});
  EXPECT_DOUBLE_EQ(score(hex, {imp}), 70.0 + 2.0 * impThreat);
}

// The evaluator lets the error out instead of treating the ability as worthless, so a caller has
// to be ready for it. The type of the exception is left open.
TEST_F(AIEffectBattleTest, ADebuffNameThatIsNoTextReachesTheCaller) {
  const UnitRef imp = match.unit(Player::player2, {9, 8}, unitCard("Imp"));
  EXPECT_ANY_THROW(score(evaluatorBattleEffect("apply_debuff", R"("value": {"name": 4})"), {imp}));
}

TEST_F(AIEffectBattleTest, SummonsAndBuffsAreWorthLessOnceTheBoardIsFullOrWithoutAChampion) {
  const CardEffect summon = evaluatorBattleEffect("summon_token");
  // The caster is the only own unit at first, which gives 35. Two more bring the side to three and
  // the score down to 25. Without a free placement a summon is refused, however empty the board.
  EXPECT_DOUBLE_EQ(score(summon, {}, {{10, 6}}), 35.0);
  EXPECT_DOUBLE_EQ(score(summon, {}, {}), -1.0);
  match.unit(Player::player1, {13, 6});
  match.unit(Player::player1, {13, 8});
  EXPECT_DOUBLE_EQ(score(summon, {}, {{10, 6}}), 25.0);

  const CardEffect buff = evaluatorBattleEffect("apply_buff_self");
  EXPECT_DOUBLE_EQ(score(buff, {user}), 20.0);
  // The champion is placed while the argument list is evaluated, before the view is built, so it
  // is both on the board and among the targets. It lifts the buff from 20 to 35.
  EXPECT_DOUBLE_EQ(score(buff, {user, match.champion(Player::player1, {12, 7})}), 35.0);
  EXPECT_DOUBLE_EQ(score(buff, {}), -1.0);
}

// A numeric priority is the score itself here, not a multiplier as it is for heals. A priority
// given as text is ignored and leaves the default of 10. As a battle ability gain_flow has no rule
// of its own, though as an activated one it does.
TEST_F(AIEffectBattleTest, AnAbilityNoRuleScoresIsWorthItsHintPriorityOrTen) {
  EXPECT_DOUBLE_EQ(score(evaluatorBattleEffect("gain_flow")), 10.0);
  EXPECT_DOUBLE_EQ(score(evaluatorBattleEffect("push_back", R"("ai_hint": {"priority": 7})")), 7.0);
  EXPECT_DOUBLE_EQ(score(evaluatorBattleEffect("push_back", R"("ai_hint": {"priority": "high"})")), 10.0);
}

struct EffectCostCase {
  const char* cost;
  int flow;
  int handSize;
  bool affordable;
  friend void PrintTo(const EffectCostCase& c, std::ostream* out) {
    *out << "cost " << c.cost << " flow " << c.flow << " hand " << c.handSize;
  }
};

class AIEffectCostTest : public AIEffectBattleTest, public ::testing::WithParamInterface<EffectCostCase> {};

// gain_flow is worth the default 10.0 when it can be paid for, so the result depends on the cost
// alone.
TEST_P(AIEffectCostTest, AnAbilityWhoseCostTheSideCannotPayIsNeverUsed) {
  match.player(Player::player1).flow = GetParam().flow;
  // The hand is filled card by card because discard costs are checked against its size.
  for (int i = 0; i < GetParam().handSize; ++i) match.player(Player::player1).hand.push_back(unitCard("Card"));
  const double value = score(evaluatorBattleEffect("gain_flow", GetParam().cost));
  EXPECT_EQ(value, GetParam().affordable ? 10.0 : -1.0);
}

// A discard needs more cards in hand than it takes: for an amount of 1, one card is refused and
// two pass. Variable flow needs its minimum, read from params where given. Under the raw "cost"
// member, a flow payment without an amount passes at 0 flow, while a discard without one is still
// refused with a single card. Unknown types and a cost that is no object do not block the ability.
INSTANTIATE_TEST_SUITE_P(
    Costs, AIEffectCostTest,
    ::testing::Values(EffectCostCase{R"("cost_config": {"type": "pay_flow", "amount": 3})", 2, 0, false},
                      EffectCostCase{R"("cost_config": {"type": "pay_flow", "amount": 3})", 3, 0, true},
                      EffectCostCase{R"("cost_config": {"type": "pay_flow_variable", "amount": 1})", 0, 0, false},
                      EffectCostCase{R"("cost_config": {"type": "pay_flow_variable", "params": {"min": 2}})", 1, 0,
                                     false},
                      EffectCostCase{R"("cost_config": {"type": "discard_card", "amount": 1})", 0, 1, false},
                      EffectCostCase{R"("cost_config": {"type": "discard_card", "amount": 1})", 0, 2, true},
                      EffectCostCase{R"("cost_config": {"type": "sacrifice_hp", "amount": 9})", 0, 0, true},
                      EffectCostCase{R"("cost": {"type": "pay_flow", "amount": 4})", 3, 0, false},
                      EffectCostCase{R"("cost": {"type": "pay_flow"})", 0, 0, true},
                      EffectCostCase{R"("cost": {"type": "discard_card"})", 0, 1, false},
                      EffectCostCase{R"("cost": {"type": "pay_flow_variable", "params": {"min": 3}})", 2, 0, false},
                      EffectCostCase{R"("cost": {"type": "pay_gold", "amount": 99})", 0, 0, true},
                      EffectCostCase{R"("cost": "discard")", 0, 0, true}),
    zv::test::printedName);

// Differs from a hint priority of the wrong kind, which is ignored: a wrongly typed cost amount
// raises an error that the evaluator does not catch.
TEST_F(AIEffectBattleTest, ARawCostAmountThatIsNoNumberReachesTheCaller) {
  EXPECT_ANY_THROW(score(evaluatorBattleEffect("gain_flow", R"("cost": {"type": "pay_flow", "amount": "two"})")));
}

// --- Stealth ----------------------------------------------------------------------------------------

class AIEffectStealthTest : public AIEffectBattleTest {
 protected:
  // The tests below look for trace lines that are written only at the verbose level. That level is
  // process-wide, so the destructor must put it back.
  AIEffectStealthTest() { AIDecisionLogger::setLogLevel(AILogLevel::verbose); }
  ~AIEffectStealthTest() override { AIDecisionLogger::setLogLevel(AILogLevel::normal); }

  // A sneak of speed 2 with the ambush passive, so it looks 6 cells around.
  UnitRef ambusher(Position at) {
    CardEffect ambush{.trigger = "on_battle_phase_start", .effect = "ambush_strike"};
    ambush.effectCondition = EffectCondition{.type = "not_visible_to_enemies"};
    return match.unit(Player::player1, at, unitCard("Sneak").speed(2).effect(ambush));
  }

  AIPersonality weighted(double weight) {
    AIPersonality personality = AIPersonality::defaultPersonality();
    // Only this weight departs from the default personality, so differences in score can be traced
    // to it.
    personality.strategy.stealthPlanningWeight = weight;
    return personality;
  }

  log::ScopedCapture capture;
};

// The score is low but not -1.0, so the ability remains usable. It also lies below the 8.0 that
// stealth without a plan earns in the next test.
TEST_F(AIEffectStealthTest, AnAlreadyHiddenUnitGainsLittleEvenWithAGoalWaiting) {
  const CardEffect hide = evaluatorBattleEffect("gain_stealth");
  user->statuses.push_back("Stealthed");
  EXPECT_DOUBLE_EQ(score(hide), 2.0);
  EXPECT_TRUE(capture.contains("Caster: already stealthed, skip re-stealth"));
}

TEST_F(AIEffectStealthTest, AnAmbusherCountsOnlyTheChampionsAndCastlesTheSideKnowsOfWithinReach) {
  const UnitRef sneak = ambusher({8, 7});
  const AIPersonality personality = weighted(2.0);
  // Rebuilds the board view on each call, since the test changes sight and memory between scores.
  // A view made once up front could miss those changes.
  const auto sneakScore = [&] {
    return AIEffectEvaluator::scoreBattleAbility(evaluatorBattleEffect("gain_stealth"), *sneak,
                                                 AIBoardView(match.state(), Player::player1), &personality, goals, {},
                                                 {});
  };
  const UnitRef champion = match.champion(Player::player2, {2, 7});

  // In reach but never seen: the side does not know it is there.
  match.sees(Player::player1, {});
  EXPECT_DOUBLE_EQ(sneakScore(), 8.0);
  EXPECT_TRUE(capture.contains("Sneak: stealth with no plan → low value"));

  match.seesEverything(Player::player1);
  // At {8, 7} the champion on {2, 7} is exactly six cells away, the edge of the reach. The value
  // 70 fits 35 times the weight of 2.0.
  EXPECT_DOUBLE_EQ(sneakScore(), 70.0);
  EXPECT_TRUE(capture.contains("Sneak: has Ambush passive + viable target → moderate stealth value"));

  // Seen where it stood, now out of sight: the memory of it counts.
  match.remember(Player::player1, champion, Position{2, 7}, 1);
  match.sees(Player::player1, {});
  EXPECT_DOUBLE_EQ(sneakScore(), 70.0);

  // Seven cells off is out of a speed-2 ambusher's reach.
  match.sees(Player::player1, {});
  // The champion itself still stands on {2, 7}; only the remembered cell moves to {1, 7}, 8 - 1 =
  // 7 cells away. The score drops back to 8.0, so the evaluator goes by what the side remembers
  // and not by the true position.
  match.remember(Player::player1, champion, Position{1, 7}, 1);
  EXPECT_DOUBLE_EQ(sneakScore(), 8.0);
}

TEST_F(AIEffectStealthTest, AWaitingStealthGoalMakesHidingWorthMost) {
  match.champion(Player::player2, {6, 7});
  match.seesEverything(Player::player1);
  const AIPersonality personality = weighted(0.75);
  const UnitRef sneak =
      match.unit(Player::player1, {10, 8}, unitCard("Shade").speed(3).effect(evaluatorBattleEffect("gain_stealth")));
  // Goals must be worked out before scoring, and with the champion already visible, because
  // scoring only looks up what the manager holds.
  goals.updateGoals(AIBoardView(match.state(), Player::player1), personality);
  // Stops the test here if no goal was made, since the score below would then come from another
  // rule and mislead. With the goal, 60 fits 80 times the weight of 0.75.
  ASSERT_NE(goals.getGoal(sneak->instanceId), nullptr);
  EXPECT_DOUBLE_EQ(
      AIEffectEvaluator::scoreBattleAbility(evaluatorBattleEffect("gain_stealth"), *sneak,
                                            AIBoardView(match.state(), Player::player1), &personality, goals, {}, {}),
      60.0);
  EXPECT_TRUE(capture.contains("Shade: stealth approach goal active → high priority activation (weight: 0.75)"));
}

// --- Activated abilities ---------------------------------------------------------------------------

class AIEffectActivatedTest : public AIEffectBattleTest {
 protected:
  double activated(const CardEffect& effect, const AIPersonality* personality = nullptr) {
    // The ability is derived from the same effect that is passed beside it, so the two cannot
    // disagree.
    return AIEffectEvaluator::scoreActivatedAbility(evaluatorActivatedFrom(effect), effect, *user,
                                                    AIBoardView(match.state(), Player::player1), personality, goals);
  }
  void handOf(int count) {
    // Clears first, so repeated calls set the hand size and do not add to it.
    match.player(Player::player1).hand.clear();
    for (int i = 0; i < count; ++i) match.player(Player::player1).hand.push_back(unitCard("Card"));
  }
};

// The value falls in steps, 18 at three cards and 10 at five, and reaches 0 at six. Zero means not
// worth doing now, which is different from the -1.0 of a refused ability.
TEST_F(AIEffectActivatedTest, DrawingIsWorthLessTheFullerTheHand) {
  const CardEffect draw{.trigger = "activated_ability", .effect = "draw_cards"};
  handOf(3);
  EXPECT_DOUBLE_EQ(activated(draw), 18.0);
  handOf(5);
  EXPECT_DOUBLE_EQ(activated(draw), 10.0);
  handOf(6);
  EXPECT_DOUBLE_EQ(activated(draw), 0.0);
}

// Flow counts as low at exactly half, 5 of 10, and no longer at 6 of 10. Three cards in hand are
// enough to spend it on.
TEST_F(AIEffectActivatedTest, FlowIsWorthGainingWhenLowWithCardsToSpendItOn) {
  const CardEffect gain{.trigger = "activated_ability", .effect = "gain_flow"};
  PlayerState& own = match.player(Player::player1);
  own.maxFlow = 10;
  own.flow = 5;
  handOf(3);
  EXPECT_DOUBLE_EQ(activated(gain), 15.0);
  own.flow = 6;
  EXPECT_DOUBLE_EQ(activated(gain), 0.0);
  // A pool that is full at 2 of 2 still scores 20 when the hint asks for low flow and three cards
  // are in hand.
  own.maxFlow = 2;
  own.flow = 2;
  EXPECT_DOUBLE_EQ(
      activated(evaluatorEffectFrom(
          R"({"trigger": "activated_ability", "effect": "gain_flow", "ai_hint": {"prefer_when": "low_flow"}})")),
      20.0);
  // With only two cards left, the plain ability is worth nothing at the same flow.
  handOf(2);
  EXPECT_DOUBLE_EQ(activated(gain), 0.0);
}

TEST_F(AIEffectActivatedTest, TheRestIsScoredByWhatTheSideSees) {
  const auto keyword = [](const char* word) { return CardEffect{.trigger = "activated_ability", .effect = word}; };
  // The caster has taken no damage yet, so healing it brings nothing; at 6 HP the same keyword
  // gives 20.
  EXPECT_DOUBLE_EQ(activated(keyword("heal_self")), 0.0);
  user->hp = 6;
  EXPECT_DOUBLE_EQ(activated(keyword("heal_self")), 20.0);
  EXPECT_DOUBLE_EQ(activated(keyword("apply_buff")), 15.0);
  // With no enemy in view, damage and debuffs are worth 0, while a token keeps a base value of 10.
  EXPECT_DOUBLE_EQ(activated(keyword("damage_adjacent")), 0.0);
  EXPECT_DOUBLE_EQ(activated(keyword("apply_debuff")), 0.0);
  EXPECT_DOUBLE_EQ(activated(keyword("summon_token")), 10.0);
  EXPECT_DOUBLE_EQ(activated(keyword("summon_wolf")), 12.0);
  EXPECT_DOUBLE_EQ(activated(keyword("push_back")), 5.0);
  EXPECT_DOUBLE_EQ(activated(keyword("shout")), 5.0);

  // The raider at {8, 7} is two cells from the caster at {10, 7}, and damage_adjacent still scores
  // it. The debuff rises to 18 and the token from 10 to 18.
  match.unit(Player::player2, {8, 7}, unitCard("Raider"));
  // The evaluator works from player1's view, so the raider has to be visible before it can raise
  // the scores.
  match.seesEverything(Player::player1);
  EXPECT_DOUBLE_EQ(activated(keyword("damage_adjacent")), 15.0);
  EXPECT_DOUBLE_EQ(activated(keyword("apply_debuff")), 18.0);
  EXPECT_DOUBLE_EQ(activated(keyword("summon_token")), 18.0);
}

// The score is 15 times the mean of the two awareness values, held between 0.3 and 1.5. A mean of
// 2.0 is cut to 1.5 and gives 22.5, and a mean of 0.1 is raised to 0.3 and gives 4.5.
TEST_F(AIEffectActivatedTest, DetectionFollowsTheMeanAwarenessHeldBetweenItsBounds) {
  const CardEffect detect{.trigger = "activated_ability", .effect = "stealth_vision"};
  AIPersonality personality = AIPersonality::defaultPersonality();
  personality.territory.stealthAwareness = 2.0;
  personality.territory.invisibilityAwareness = 2.0;
  EXPECT_DOUBLE_EQ(activated(detect, &personality), 22.5);
  personality.territory.stealthAwareness = 0.0;
  personality.territory.invisibilityAwareness = 0.2;
  EXPECT_DOUBLE_EQ(activated(detect, &personality), 4.5);
  // Invisibility awareness stays at 0.2, so the mean is 0.5, inside the bounds, and 15 * 0.5 =
  // 7.5.
  personality.territory.stealthAwareness = 0.8;
  EXPECT_DOUBLE_EQ(activated(detect, &personality), 7.5);
}

// apply_buff scores 15 in the test of the remaining keywords, so both refusals come from the hint
// and the cost. One flow does not cover a price of two.
TEST_F(AIEffectActivatedTest, NeverPreferredOrUnaffordableAbilitiesAreRefused) {
  EXPECT_DOUBLE_EQ(
      activated(evaluatorEffectFrom(
          R"({"trigger": "activated_ability", "effect": "apply_buff", "ai_hint": {"prefer_when": "never"}})")),
      -1.0);
  match.player(Player::player1).flow = 1;
  EXPECT_DOUBLE_EQ(
      activated(evaluatorEffectFrom(
          R"({"trigger": "activated_ability", "effect": "apply_buff", "cost_config": {"type": "pay_flow", "amount": 2}})")),
      -1.0);
  // A prefer_when that is no text raises an error, whereas an intent hint of the wrong kind is
  // ignored. This effect has no cost, so the single flow left plays no part.
  EXPECT_ANY_THROW(activated(evaluatorEffectFrom(
      R"({"trigger": "activated_ability", "effect": "apply_buff", "ai_hint": {"prefer_when": 1}})")));
}

}  // namespace
}  // namespace zv
