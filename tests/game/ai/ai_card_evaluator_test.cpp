/*
 * Fixes the rules by which the AI rates a card: role, movement, targets, priority, threat, timing,
 * synergies, spell damage and the worth of stealth. Small builders make neutral cards, so a single
 * added number, keyword or tag explains the result of a case. Rules that need just the card run
 * from parameter tables or plain tests; rules that depend on the board set up a match and pass the
 * evaluator a view for the asking side. The log level is shared by the whole process, so the
 * fixtures that raise it put it back in TearDown.
 */
#include "game/ai/ai_card_evaluator.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/log/log_capture.h"
#include "game/ai/ai_board_view.h"
#include "game/ai/ai_decision_logger.h"
#include "support/ai_sides.h"
#include "support/match_builder.h"
#include "support/param_names.h"

namespace zv {
namespace {

using test::CardBuilder;
using test::unitCard;

using test::kAI;
using test::kEnemy;

// A unit card with exactly these numbers and nothing else that the rules read.
CardBuilder statCard(std::string name, int atk, int def, int hp) {
  // Speed, move, cost and rarity are pinned to values that earn no bonus of their own. Speed
  // matters most: a utility unit with speed 5 would change its movement style.
  return unitCard(std::move(name)).atk(atk).def(def).hp(hp).speed(0).move(0).cost(3).card([](CardModel& card) {
    card.rarity = "rare";
  });
}

// The description is left empty unless a case needs it; for damage spells its wording takes part
// in choosing the role.
CardEffect keyword(std::string effect, std::string description = "") {
  return CardEffect{.trigger = "on_play", .effect = std::move(effect), .description = std::move(description)};
}

// The card has no stats at all, so the role must come from its effects, and rules that read stats
// have to cope with their absence.
CardBuilder aiCardEvaluatorSpellCard(std::string name, std::vector<CardEffect> effects = {}) {
  CardModel card{.id = "spell_" + name, .name = name, .type = "spell", .cost = 2, .rarity = "rare"};
  card.effects = std::move(effects);
  return CardBuilder(std::move(card));
}

CardBuilder tagged(CardBuilder builder, const std::function<void(AITags&)>& edit) {
  builder.card([&](CardModel& card) {
    // Tags are created just when missing, so wrapping a card that is already tagged adds to its
    // tags and does not wipe them.
    if (!card.aiTags) card.aiTags = AITags{};
    edit(*card.aiTags);
  });
  return builder;
}

// --- Roles ----------------------------------------------------------------------------------------

struct RoleCase {
  std::string label;
  CardRef card;
  AIRole role;
  // GoogleTest would otherwise print a failing case as raw bytes; the label names it.
  friend void PrintTo(const RoleCase& c, std::ostream* out) { *out << c.label; }
};

class RoleInference : public ::testing::TestWithParam<RoleCase> {};

TEST_P(RoleInference, TheFirstMatchingRuleDecides) {
  EXPECT_EQ(AICardEvaluator::getRole(*GetParam().card), GetParam().role);
}

// Several rows sit on either side of an edge. With 5 attack and 3 defence, 3 hit points make a
// finisher and 4 an attacker. The berserker at 5/2/1 has the frailty of a finisher too, but high
// attack with low defence is tested first. A healing keyword outranks both the stats and the glass
// cannon rule, and its case is ignored. An explicit role wins over everything, yet it must be
// spelt exactly: "Support" turns into attacker, although 2 attack against 4 defence would have
// made a defender.
INSTANTIATE_TEST_SUITE_P(
    Units, RoleInference,
    ::testing::Values(
        RoleCase{"Atk4Def2", statCard("Raider", 4, 2, 5), AIRole::attacker},
        RoleCase{"GlassCannon", statCard("Glass", 5, 3, 3), AIRole::finisher},
        RoleCase{"SturdyHitter", statCard("Sturdy", 5, 3, 4), AIRole::attacker},
        RoleCase{"Even", statCard("Even", 2, 2, 5), AIRole::utility},
        RoleCase{"HighAtkLowDefBeforeFinisher", statCard("Berserker", 5, 2, 1), AIRole::attacker},
        RoleCase{"Wall", statCard("Wall", 2, 3, 8), AIRole::defender},
        RoleCase{"Healer", statCard("Healer", 3, 3, 5).effect(keyword("Heal_Allies")), AIRole::support},
        RoleCase{"Buffer", statCard("Buffer", 3, 3, 5).effect(keyword("boost_attack")), AIRole::support},
        RoleCase{"Stunner", statCard("Stunner", 3, 3, 5).effect(keyword("stun_target")), AIRole::control},
        RoleCase{"HealBeatsGlassCannon", statCard("Medic", 5, 3, 3).effect(keyword("restore_hp")), AIRole::support},
        RoleCase{"AtkOverDef", statCard("Skirmisher", 3, 1, 5), AIRole::attacker},
        RoleCase{"DefOverAtk", statCard("Bulwark", 3, 4, 5), AIRole::defender},
        RoleCase{"Trap", test::trapCard("Snare"), AIRole::control},
        RoleCase{"Equipment", test::itemCard("Sword"), AIRole::support},
        RoleCase{"PossessedItem", test::itemCard("Heirloom").item([](ItemConfig& item) { item.possessed = true; }),
                 AIRole::utility},
        RoleCase{"NoStats", unitCard("Ghost").card([](CardModel& card) { card.stats.reset(); }), AIRole::utility},
        RoleCase{"ExplicitCapitalisedRoleIsUnknown",
                 tagged(statCard("Odd", 2, 4, 5), [](AITags& tags) { tags.role = "Support"; }), AIRole::attacker},
        RoleCase{"ExplicitRoleWins", tagged(statCard("Medic", 5, 1, 5), [](AITags& tags) { tags.role = "support"; }),
                 AIRole::support},
        RoleCase{"ExplicitEquipment", tagged(statCard("Relic", 1, 1, 1), [](AITags& tags) { tags.role = "equipment"; }),
                 AIRole::equipment}),
    [](const auto& info) { return info.param.label; });

// A damage spell is control unless its description speaks of a lethal or finishing blow, in any
// case. An effect that no rule knows decides nothing and hands over to the next: teleport alone
// ends as utility, teleport followed by a heal as support.
INSTANTIATE_TEST_SUITE_P(
    Spells, RoleInference,
    ::testing::Values(
        RoleCase{"NoEffects", aiCardEvaluatorSpellCard("Blank"), AIRole::utility},
        RoleCase{"LethalDamage", aiCardEvaluatorSpellCard("Execute", {keyword("deal_damage", "A LETHAL blow")}),
                 AIRole::finisher},
        RoleCase{"FinishingDamage", aiCardEvaluatorSpellCard("Coup", {keyword("Deal_Damage", "Finishes the weak")}),
                 AIRole::finisher},
        RoleCase{"PlainDamage", aiCardEvaluatorSpellCard("Bolt", {keyword("deal_damage", "Burns a unit")}),
                 AIRole::control},
        RoleCase{"SocketBreaker", aiCardEvaluatorSpellCard("Shatter", {keyword("destroy_zephyn_socket")}),
                 AIRole::control},
        RoleCase{"Swap", aiCardEvaluatorSpellCard("Swap", {keyword("swap_positions")}), AIRole::control},
        RoleCase{"Economy", aiCardEvaluatorSpellCard("Tithe", {keyword("gain_flow")}), AIRole::utility},
        RoleCase{"Structure", aiCardEvaluatorSpellCard("Barricade", {keyword("summon_structure")}), AIRole::support},
        RoleCase{"Debuff", aiCardEvaluatorSpellCard("Curse", {keyword("apply_debuff")}), AIRole::control},
        RoleCase{"Shield", aiCardEvaluatorSpellCard("Aegis", {keyword("grant_shield")}), AIRole::support},
        RoleCase{"Draw", aiCardEvaluatorSpellCard("Insight", {keyword("draw_cards")}), AIRole::utility},
        RoleCase{"LaterEffectDecides", aiCardEvaluatorSpellCard("Blink", {keyword("teleport"), keyword("heal_unit")}),
                 AIRole::support},
        RoleCase{"NothingMatches", aiCardEvaluatorSpellCard("Odd", {keyword("teleport")}), AIRole::utility}),
    [](const auto& info) { return info.param.label; });

// --- Movement and targets -------------------------------------------------------------------------

TEST(AICardEvaluatorMovement, ExplicitTagsMustNameAStyleExactly) {
  // With 1 attack against 4 defence the stats alone would make this card defensive. The aggressive
  // answer shows that an unknown word falls back to a fixed style and not to the inferred one.
  EXPECT_EQ(AICardEvaluator::getMovementStyle(
                *tagged(statCard("A", 1, 4, 5), [](AITags& tags) { tags.movement = "Defensive"; }).build()),
            AIMovementStyle::aggressive);
  // The opposite proof: 5 attack and 1 defence would infer aggressive, so defensive can come from
  // the tag alone.
  EXPECT_EQ(AICardEvaluator::getMovementStyle(
                *tagged(statCard("B", 5, 1, 5), [](AITags& tags) { tags.movement = "defensive"; }).build()),
            AIMovementStyle::defensive);
}

TEST(AICardEvaluatorMovement, TheRoleSetsTheStyle) {
  EXPECT_EQ(AICardEvaluator::getMovementStyle(*statCard("Raider", 4, 2, 5).build()), AIMovementStyle::aggressive);
  EXPECT_EQ(AICardEvaluator::getMovementStyle(*statCard("Wall", 2, 3, 5).build()), AIMovementStyle::defensive);
  EXPECT_EQ(AICardEvaluator::getMovementStyle(*test::trapCard("Snare").build()), AIMovementStyle::cautious);
  // Both scouts have even stats and so the utility role. Speed then decides, with the edge between
  // 4 and 5.
  EXPECT_EQ(AICardEvaluator::getMovementStyle(*statCard("Scout", 2, 2, 5).speed(5).build()), AIMovementStyle::flanking);
  EXPECT_EQ(AICardEvaluator::getMovementStyle(*statCard("Scout", 2, 2, 5).speed(4).build()), AIMovementStyle::cautious);
  EXPECT_EQ(AICardEvaluator::getMovementStyle(
                *tagged(statCard("Flask", 2, 2, 5), [](AITags& tags) { tags.role = "consumable"; }).build()),
            AIMovementStyle::stationary);
}

TEST(AICardEvaluatorTargets, AnExplicitListKeepsItsOrderAndReadsEveryWord) {
  const CardRef card = tagged(statCard("Hunter", 4, 1, 5), [](AITags& tags) {
    // The four words give four entries. Capitals are accepted, the unknown "moon" becomes `any`
    // and is not dropped, and the repeated word stays twice, so positions in the result match
    // positions in the tag.
    tags.targetPreference = std::vector<std::string>{"KING", "ally_king", "moon", "KING"};
  });
  EXPECT_EQ(AICardEvaluator::getTargetPreferences(*card),
            (std::vector<AITargetPreference>{AITargetPreference::champion, AITargetPreference::allyChampion,
                                             AITargetPreference::any, AITargetPreference::champion}));
}

TEST(AICardEvaluatorTargets, WithoutATagTheRoleSetsThePreferences) {
  using enum AITargetPreference;
  // An attacker goes for the champion before the castle and ordinary units. The expectations
  // compare whole lists, so a changed order fails as well as a changed entry.
  EXPECT_EQ(AICardEvaluator::getTargetPreferences(*statCard("Raider", 4, 2, 5).build()),
            (std::vector<AITargetPreference>{champion, castle, unit}));
  // A defender's list names its own side, not enemies.
  EXPECT_EQ(AICardEvaluator::getTargetPreferences(*statCard("Wall", 2, 3, 5).build()),
            (std::vector<AITargetPreference>{allyUnit, allyChampion}));
  EXPECT_EQ(AICardEvaluator::getTargetPreferences(*test::trapCard("Snare").build()),
            (std::vector<AITargetPreference>{unit, building, champion}));
  EXPECT_EQ(AICardEvaluator::getTargetPreferences(*statCard("Even", 2, 2, 5).build()),
            (std::vector<AITargetPreference>{any}));
}

// --- Priority, threat, must-remove ----------------------------------------------------------------

struct ScaleCase {
  std::string label;
  CardRef card;
  // The expected score. Both the priority and the threat tables use this struct, so what the
  // number means depends on the suite that reads it.
  int value;
  friend void PrintTo(const ScaleCase& c, std::ostream* out) { *out << c.label; }
};

class Priority : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(Priority, AddsUpTheCardsMeritsWithinOneToTen) {
  EXPECT_EQ(AICardEvaluator::getPriority(*GetParam().card), GetParam().value);
}

// Equal attack and defence also make the card a utility, so it earns none of the extra threat that
// finishers and control cards get.
CardBuilder rarityCard(std::string rarity, int cost = 3) {
  // Stats that add to 9, so the efficiency is 3.0 at cost 3 and earns nothing.
  return statCard("Plain", 3, 3, 3).cost(cost).card([rarity](CardModel& card) { card.rarity = rarity; });
}

// Scores start from 5. Legendary adds 2, epic 1 and common takes 1 away; cost 5 adds 1. At cost 1
// the low cost takes 1 and the efficiency of 9 stats for 1 flow gives it back, hence 5 again. A
// free card follows the same sum if it has stats, and stays at 4 without them, so a cost of zero
// must not be divided by. Explicit values skip the sum but not the limits: 15 becomes 10 and 0
// becomes 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, Priority,
    ::testing::Values(
        ScaleCase{"ExplicitAboveTen", tagged(rarityCard("rare"), [](AITags& tags) { tags.priority = 15; }), 10},
        ScaleCase{"ExplicitZero", tagged(rarityCard("rare"), [](AITags& tags) { tags.priority = 0; }), 1},
        ScaleCase{"Plain", rarityCard("rare"), 5}, ScaleCase{"LegendaryAnyCase", rarityCard("Legendary"), 7},
        ScaleCase{"Epic", rarityCard("epic"), 6}, ScaleCase{"Common", rarityCard("COMMON"), 4},
        ScaleCase{"HighCost", rarityCard("rare", 5), 6}, ScaleCase{"LowCostAndEfficient", rarityCard("rare", 1), 5},
        ScaleCase{"FreeWithStatsIsEfficient", rarityCard("rare", 0), 5},
        ScaleCase{"FreeWithoutStatsIsNot", statCard("Nothing", 0, 0, 0).cost(0), 4},
        ScaleCase{"Stealth", rarityCard("rare").stats([](CardStats& stats) { stats.stealth = true; }), 6},
        ScaleCase{"DetectionCountsOnce", rarityCard("rare").stats([](CardStats& stats) {
                    // Both kinds of detection are set, yet the card rises from 5 to 6 and not to
                    // 7.
                    stats.stealthVisionRange = 2;
                    stats.invisibilityVisionRange = 1;
                  }),
                  6},
        ScaleCase{"MajorArcanaLegendaryClamps", statCard("Star", 9, 9, 9).cost(6).card([](CardModel& card) {
                    // Legendary at cost 6 already brings 5 + 2 + 1 = 8, and 27 stats for 6 flow is
                    // an efficiency of 4.5. With the arcana flag on top the sum runs into the
                    // upper limit.
                    card.isMajorArcana = true;
                    card.rarity = "legendary";
                  }),
                  10},
        ScaleCase{"NoStats", aiCardEvaluatorSpellCard("Bolt").cost(2), 5}),
    [](const auto& info) { return info.param.label; });

class ThreatLevel : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(ThreatLevel, AddsUpWhatMakesTheCardDangerous) {
  EXPECT_EQ(AICardEvaluator::getThreatLevel(*GetParam().card), GetParam().value);
}

// Threat also starts from 5. An attack of 5 adds 2, and a control or finisher role adds 1, so the
// glass cannon reaches 5 + 2 + 1 = 8. The finisher bonus follows the role, whether it was inferred
// or set by a tag. An explicit 12 is cut to 10.
INSTANTIATE_TEST_SUITE_P(
    Cases, ThreatLevel,
    ::testing::Values(
        ScaleCase{"ExplicitClamps", tagged(rarityCard("rare"), [](AITags& tags) { tags.threatLevel = 12; }), 10},
        ScaleCase{"Plain", rarityCard("rare"), 5}, ScaleCase{"HighAtk", statCard("Brute", 5, 1, 5), 7},
        ScaleCase{"Control", statCard("Stunner", 3, 3, 5).effect(keyword("freeze_unit")), 6},
        ScaleCase{"Finisher", statCard("Glass", 5, 3, 3), 8},
        ScaleCase{"ExplicitFinisherCounts", tagged(rarityCard("rare"), [](AITags& tags) { tags.role = "finisher"; }),
                  6},
        // Deliberate: the threat rule reads the rarity as written, unlike the priority rule.
        ScaleCase{"LegendaryLowerCase", rarityCard("legendary"), 6},
        ScaleCase{"LegendaryCapitalised", rarityCard("Legendary"), 5},
        ScaleCase{"MajorArcanaHitter",
                  statCard("Tower", 5, 1, 5).card([](CardModel& card) { card.isMajorArcana = true; }), 10}),
    [](const auto& info) { return info.param.label; });

TEST(AICardEvaluatorMustRemove, AnExplicitTagOrAThreatOfNineMarksACard) {
  EXPECT_TRUE(AICardEvaluator::getMustRemove(
      *tagged(rarityCard("rare"), [](AITags& tags) { tags.mustRemove = true; }).build()));
  // An explicit false does not overrule the threat.
  EXPECT_TRUE(AICardEvaluator::getMustRemove(*tagged(rarityCard("rare"), [](AITags& tags) {
                                                tags.mustRemove = false;
                                                tags.threatLevel = 9;
                                              }).build()));
  // Eight lies just below the limit of nine, which pins the edge from the other side.
  EXPECT_FALSE(
      AICardEvaluator::getMustRemove(*tagged(rarityCard("rare"), [](AITags& tags) { tags.threatLevel = 8; }).build()));
  // No tag here: the inferred threat of this card is 10, as in the table above, and that alone
  // marks it.
  EXPECT_TRUE(AICardEvaluator::getMustRemove(
      *statCard("Tower", 5, 1, 5).card([](CardModel& card) { card.isMajorArcana = true; }).build()));
}

// --- Tracing --------------------------------------------------------------------------------------

class AICardEvaluatorTrace : public ::testing::Test {
 protected:
  // The level is static state. Left at verbose, it would make later tests in the same process
  // write lines that they do not expect.
  void TearDown() override { AIDecisionLogger::setLogLevel(AILogLevel::normal); }

  log::ScopedCapture capture;
};

TEST_F(AICardEvaluatorTrace, TheReasoningIsWrittenAtTheVerboseLevelOnly) {
  // Legendary at cost 5 gives 5 + 2 + 1 = 8, the sum spelt out in the first expected line.
  const CardRef card = rarityCard("legendary", 5);
  AICardEvaluator::getPriority(*card);
  AICardEvaluator::getRole(*card);
  // This has to be checked before the level is raised, as the capture keeps gathering lines for
  // the whole test.
  EXPECT_TRUE(capture.texts().empty());

  AIDecisionLogger::setLogLevel(AILogLevel::verbose);
  AICardEvaluator::getPriority(*card);
  AICardEvaluator::getRole(*statCard("Raider", 4, 2, 5).build());
  // This one call writes two lines. The threat rule first asks for the card's role, and that
  // inference logs its own reason ahead of the threat sum.
  AICardEvaluator::getThreatLevel(*statCard("Brute", 5, 1, 5).build());
  EXPECT_EQ(capture.texts(),
            (std::vector<std::string>{"[AICardEvaluator] Plain: Priority calc: legendary +2, high cost +1 -> 8",
                                      "[AICardEvaluator] Raider: High ATK (4) low DEF (2) -> attacker",
                                      "[AICardEvaluator] Brute: High ATK (5) low DEF (1) -> attacker",
                                      "[AICardEvaluator] Brute: Threat calc: high ATK +2 -> 7"}));
}

TEST_F(AICardEvaluatorTrace, ASpellRoleNamesTheKeywordInLowerCase) {
  AIDecisionLogger::setLogLevel(AILogLevel::verbose);
  // The mixed-case keyword comes out in lower case, the form in which it is matched. Two lines are
  // expected: one from the rule that matched, one with the resulting role.
  AICardEvaluator::getRole(*aiCardEvaluatorSpellCard("Shatter", {keyword("Destroy_Zephyn_Socket")}).build());
  EXPECT_EQ(capture.texts(), (std::vector<std::string>{
                                 "[AICardEvaluator] Shatter: destroy_zephyn_socket spell -> control",
                                 "[AICardEvaluator] Shatter: Spell role inference -> control",
                             }));
}

// --- Conditions -----------------------------------------------------------------------------------

// Player 1 asks; it sees the whole board unless a test says otherwise.
class CastConditions : public test::MatchTest {
 protected:
  // Full sight is the starting point, so a test that needs fog must take sight away itself.
  CastConditions() { match.seesEverything(kAI); }
  void TearDown() override {
    AIDecisionLogger::setLogLevel(AILogLevel::normal);
    // The override hides the base version, which therefore has to be called by hand.
    test::MatchTest::TearDown();
  }

  // Each call starts from empty conditions, so just the fields set by the edit can make the card
  // fail. The view is built at the call, and a test may change the match between two checks.
  bool check(const std::function<void(AIConditions&)>& edit) const {
    AIConditions conditions;
    edit(conditions);
    const CardRef card = tagged(aiCardEvaluatorSpellCard("Bolt"), [&](AITags& tags) { tags.conditions = conditions; });
    return AICardEvaluator::checkConditions(*card, AIBoardView(match.state(), kAI));
  }

  // The maximum is 10 and the current value is lowered afterwards, so each point is a tenth: 5
  // means 50 per cent.
  UnitRef enemyChampionAt(int hp, Position cell = {2, 7}) {
    UnitRef champion = match.champion(kEnemy, cell, unitCard("Queen").hp(10).hero());
    champion->hp = hp;
    return champion;
  }

  log::ScopedCapture capture;
};

TEST_F(CastConditions, ACardWithoutConditionsAlwaysPasses) {
  const AIBoardView view(match.state(), kAI);
  // Two ways to have no conditions: this card carries no tags at all, and the next one has tags
  // with the conditions left unset.
  EXPECT_TRUE(AICardEvaluator::checkConditions(*aiCardEvaluatorSpellCard("Bolt").build(), view));
  EXPECT_TRUE(AICardEvaluator::checkConditions(
      *tagged(aiCardEvaluatorSpellCard("Bolt"), [](AITags& tags) { tags.role = "control"; }).build(), view));
}

TEST_F(CastConditions, FlowMustReachTheMinimum) {
  match.player(kAI).flow = 2;
  // Two flow fails a minimum of 3 and exactly 3 passes, so the bound itself is allowed.
  EXPECT_FALSE(check([](AIConditions& c) { c.minFlow = 3; }));
  match.player(kAI).flow = 3;
  EXPECT_TRUE(check([](AIConditions& c) { c.minFlow = 3; }));
}

TEST_F(CastConditions, OwnUnitsCountChampionAndCastleIncluded) {
  match.champion(kAI, {13, 7});
  // The champion counts as one ally, and the castle placed next lifts the count to the required
  // two.
  EXPECT_FALSE(check([](AIConditions& c) { c.minAllies = 2; }));
  match.castle(kAI, {14, 7});
  EXPECT_TRUE(check([](AIConditions& c) { c.minAllies = 2; }));
  EXPECT_TRUE(check([](AIConditions& c) { c.maxAllies = 3; }));
  match.unit(kAI, {12, 6});
  match.unit(kAI, {12, 8});
  // Champion, castle and two units make four, over the limit of 3. The check below passes with a
  // limit of 4, so the upper bound is inclusive and the enemy unit is not counted.
  EXPECT_FALSE(check([](AIConditions& c) { c.maxAllies = 3; }));
  // Enemy units are no allies.
  match.unit(kEnemy, {2, 7});
  EXPECT_TRUE(check([](AIConditions& c) { c.maxAllies = 4; }));
}

TEST_F(CastConditions, TheEnemyChampionMustBeBelowTheShareOfItsHitPoints) {
  // The reason for a refusal is logged at the verbose level alone, and the test wants to read it.
  AIDecisionLogger::setLogLevel(AILogLevel::verbose);
  UnitRef champion = enemyChampionAt(5);
  // Equal is not below.
  EXPECT_FALSE(check([](AIConditions& c) { c.enemyKingHpPercentBelow = 0.5; }));
  EXPECT_TRUE(capture.contains("[AICardEvaluator] Bolt: FAIL enemy_champion_hp (50% >= 50%)"));
  champion->hp = 4;
  EXPECT_TRUE(check([](AIConditions& c) { c.enemyKingHpPercentBelow = 0.5; }));
}

TEST_F(CastConditions, TheEnemyChampionIsReadAsTheSideLastSawIt) {
  UnitRef champion = enemyChampionAt(4);
  // Memory must be taken while the champion is at 4, before sight is cleared and before it heals.
  // A reading of the live unit would find 90 per cent and fail the check below.
  match.remember(kAI, champion).sees(kAI, {});
  // Healed out of sight: the side still knows it at 4 of 10.
  champion->hp = 9;
  EXPECT_TRUE(check([](AIConditions& c) { c.enemyKingHpPercentBelow = 0.5; }));
}

TEST_F(CastConditions, WithoutAKnownEnemyChampionTheHealthTestPasses) {
  // Nothing known means the test is skipped and not failed, so such a card can still be cast
  // before the champion is found.
  EXPECT_TRUE(check([](AIConditions& c) { c.enemyKingHpPercentBelow = 0.5; }));
  // In place but never seen: nothing to read.
  enemyChampionAt(9);
  // At 9 of 10 a visible champion would fail the condition. Passing shows that its health is not
  // read through the fog.
  match.sees(kAI, {});
  EXPECT_TRUE(check([](AIConditions& c) { c.enemyKingHpPercentBelow = 0.5; }));
}

TEST_F(CastConditions, OpponentSocketsAreTestedOnlyWhenAskedFor) {
  EXPECT_FALSE(check([](AIConditions& c) { c.opponentHasSockets = true; }));
  EXPECT_TRUE(check([](AIConditions& c) { c.opponentHasSockets = false; }));
  const CardRef socket = aiCardEvaluatorSpellCard("Hidden Socket");
  // The card has to be in the hand before it can be socketed. The assertion then stops the test if
  // the set-up fails, so the last expectation does not report a misleading cause.
  match.hand(kEnemy, {socket});
  ASSERT_TRUE(match.player(kEnemy).socketCard(socket, 2, 1, std::nullopt));
  EXPECT_TRUE(check([](AIConditions& c) { c.opponentHasSockets = true; }));
}

TEST_F(CastConditions, TheFirstFailureStopsTheChecks) {
  AIDecisionLogger::setLogLevel(AILogLevel::verbose);
  match.player(kAI).flow = 1;
  // Both conditions fail here, as the opponent has no sockets either. The log must end with the
  // flow line, which proves that the second one was not looked at.
  EXPECT_FALSE(check([](AIConditions& c) {
    c.minFlow = 2;
    c.opponentHasSockets = true;
  }));
  EXPECT_EQ(capture.texts(), (std::vector<std::string>{"[AICardEvaluator] Bolt: Checking conditions...",
                                                       "[AICardEvaluator] Bolt: FAIL min_flow (1 < 2)"}));
}

// --- Cast timing ----------------------------------------------------------------------------------

struct TimingCase {
  std::string label;
  CardRef card;
  AICastTiming timing;
  friend void PrintTo(const TimingCase& c, std::ostream* out) { *out << c.label; }
};

class CastTiming : public ::testing::TestWithParam<TimingCase> {};

TEST_P(CastTiming, AnsweringSpellsWaitAndTheRestGoFirst) {
  EXPECT_EQ(AICardEvaluator::getCastTiming(*GetParam().card), GetParam().timing);
}

// The target is optional because a heal without one is a case of its own in the table below.
CardEffect healing(std::optional<std::string> target) {
  CardEffect effect = keyword("heal_unit");
  effect.target = std::move(target);
  return effect;
}

// A negating or countering keyword waits for something to answer, in any letter case. A heal waits
// just when its target names an ally, and that word is compared as written, so "target_ALLY" does
// not match. A misspelt explicit tag yields `any`; it does not fall back to what the effects
// suggest.
INSTANTIATE_TEST_SUITE_P(
    Cases, CastTiming,
    ::testing::Values(
        TimingCase{"Explicit", tagged(aiCardEvaluatorSpellCard("A"), [](AITags& tags) { tags.castTiming = "late"; }),
                   AICastTiming::late},
        TimingCase{"ExplicitMisspelt",
                   tagged(aiCardEvaluatorSpellCard("A"), [](AITags& tags) { tags.castTiming = "Late"; }),
                   AICastTiming::any},
        TimingCase{"Negate", aiCardEvaluatorSpellCard("Denial", {keyword("negate_spell")}), AICastTiming::reactive},
        TimingCase{"Counter", aiCardEvaluatorSpellCard("Riposte", {keyword("Counter_Attack")}), AICastTiming::reactive},
        TimingCase{"HealAlly", aiCardEvaluatorSpellCard("Mend", {healing("target_ally_unit")}), AICastTiming::reactive},
        TimingCase{"HealWithoutTarget", aiCardEvaluatorSpellCard("Mend", {healing(std::nullopt)}),
                   AICastTiming::proactive},
        TimingCase{"HealTargetComparedAsWritten", aiCardEvaluatorSpellCard("Mend", {healing("target_ALLY")}),
                   AICastTiming::proactive},
        TimingCase{"NoMatch", aiCardEvaluatorSpellCard("Bolt", {keyword("deal_damage")}), AICastTiming::proactive},
        TimingCase{"NoEffects", aiCardEvaluatorSpellCard("Blank"), AICastTiming::proactive}),
    [](const auto& info) { return info.param.label; });

// --- Synergies ------------------------------------------------------------------------------------

CardBuilder partnerCard(std::string id, std::vector<std::string> synergies = {},
                        std::optional<std::string> combo = std::nullopt) {
  // The id doubles as the name, since partners are found by id. Without partners the synergy list
  // stays unset and is not stored as an empty one.
  return tagged(statCard(id, 2, 2, 5).id(id), [&](AITags& tags) {
    if (!synergies.empty()) tags.synergies = synergies;
    tags.comboWith = combo;
  });
}

TEST(AICardEvaluatorSynergy, EitherSideNamingTheOtherIsEnough) {
  const CardRef sun = partnerCard("sun", {"moon"});
  const CardRef moon = partnerCard("moon", {"sun"});
  const CardRef star = partnerCard("star");
  const CardRef comet = partnerCard("comet", {}, "star");
  EXPECT_TRUE(AICardEvaluator::cardsSynergize(*sun, *moon));
  // Neither card names the other: star has no partners, and sun names moon.
  EXPECT_FALSE(AICardEvaluator::cardsSynergize(*star, *sun));
  // This sun has no list of its own, so the match rests on moon naming the id "sun", and it is a
  // different object from the one above.
  EXPECT_TRUE(AICardEvaluator::cardsSynergize(*moon, *partnerCard("sun").build()));
  // Comet names star through its combo tag. The pair is asked in both orders, as the card that
  // does the naming may be either argument.
  EXPECT_TRUE(AICardEvaluator::cardsSynergize(*star, *comet));
  EXPECT_TRUE(AICardEvaluator::cardsSynergize(*comet, *star));
  EXPECT_EQ(AICardEvaluator::getSynergies(*sun), (std::vector<std::string>{"moon"}));
  EXPECT_TRUE(AICardEvaluator::getSynergies(*statCard("Plain", 1, 1, 1).build()).empty());
}

class SynergyScore : public test::MatchTest {
 protected:
  double score(const CardRef& card) const {
    // Scores are taken for the AI side, so partners count when they are on its own board or in its
    // own hand.
    return AICardEvaluator::evaluateSynergiesForCard(*card, AIBoardView(match.state(), kAI));
  }
};

TEST_F(SynergyScore, PartnersOnTheBoardCountMoreThanPartnersInHand) {
  const CardRef card = partnerCard("sun", {"moon"});
  match.unit(kAI, {12, 6}, partnerCard("moon"));
  match.unit(kAI, {12, 8}, partnerCard("moon"));
  // The enemy's partners and copies of the card itself count for nothing.
  match.unit(kEnemy, {2, 7}, partnerCard("moon"));
  // The hand holds one real partner, the rated card itself and a second copy of it. The copy lists
  // moon as its partner too, but a card is no partner to its own kind.
  match.hand(kAI, {partnerCard("moon"), card, partnerCard("sun", {"moon"})});
  // Two partners on the board at 1.5 and one in hand at 0.75 give 3.75.
  EXPECT_DOUBLE_EQ(score(card), 1.5 + 1.5 + 0.75);
}

TEST_F(SynergyScore, AComboPartnerAtHandAddsTheComboBonusOnce) {
  const CardRef card = partnerCard("comet", {}, "star");
  match.unit(kAI, {12, 6}, partnerCard("star"));
  match.hand(kAI, {partnerCard("star")});
  // Star counts once on the board and once in hand, but the combo bonus of 2.0 is paid a single
  // time: 4.25 in all.
  EXPECT_DOUBLE_EQ(score(card), 1.5 + 0.75 + 2.0);
}

struct RelicCase {
  std::string keyword;
  std::string trigger;
  int cost;
  bool combo;
  // The whole expected score: board and hand are empty in these cases, so nothing but the relic
  // can add to it.
  double bonus;
  friend void PrintTo(const RelicCase& c, std::ostream* out) {
    *out << c.keyword << " " << c.trigger << " cost " << c.cost << (c.combo ? " combo" : "");
  }
};

// The match set-up and the score helper come from the parent fixture; the second base adds the
// parameters without a second test base class.
class RelicSynergy : public SynergyScore, public ::testing::WithParamInterface<RelicCase> {};

TEST_P(RelicSynergy, AGameStartRelicFavoursTheCardsItHelps) {
  const RelicCase& relic = GetParam();
  CardModel relicCard{.id = "relic_test", .name = "Test Relic", .type = "relic"};
  relicCard.effects.push_back(CardEffect{.trigger = relic.trigger, .effect = relic.keyword});
  match.player(kAI).relicCard = makeCardRef(std::move(relicCard));
  // The combo partner "missing" is nowhere in the match. The card is thus a combo card for the
  // relic rule without collecting the ordinary combo bonus of 2.0.
  const CardRef card = relic.combo ? partnerCard("comet", {}, "missing").cost(relic.cost).build()
                                   : partnerCard("comet").cost(relic.cost).build();
  EXPECT_DOUBLE_EQ(score(card), relic.bonus);
}

// More flow helps dear cards: 0.5 from cost 4 up, 0.25 at cost 3 and nothing at 2. Extra draws
// help combo cards whatever they cost, as the row at cost 1 shows. The same keyword under another
// trigger earns nothing, and neither does a relic keyword that the rule does not know.
INSTANTIATE_TEST_SUITE_P(Relics, RelicSynergy,
                         ::testing::Values(RelicCase{"increase_max_flow", "on_game_start", 7, false, 0.5},
                                           RelicCase{"increase_max_flow", "on_game_start", 4, false, 0.5},
                                           RelicCase{"increase_max_flow", "on_game_start", 3, false, 0.25},
                                           RelicCase{"increase_max_flow", "on_game_start", 2, false, 0.0},
                                           RelicCase{"increase_max_flow", "on_play", 7, false, 0.0},
                                           RelicCase{"draw_cards", "on_game_start", 1, true, 0.5},
                                           RelicCase{"draw_cards", "on_game_start", 1, false, 0.0},
                                           RelicCase{"gain_gold", "on_game_start", 7, true, 0.0}),
                         zv::test::printedName);

// --- Spell damage ---------------------------------------------------------------------------------

CardEffect damage(Json value, std::optional<std::string> manifest = std::nullopt, std::string trigger = "on_play") {
  // The value is JSON because cards may hold a number, a text or null there, and all three are
  // tested.
  CardEffect effect{.trigger = std::move(trigger), .effect = "deal_damage", .value = std::move(value)};
  // Without a manifest the value map stays unset, which is how plain damage without a type is
  // written.
  if (manifest) effect.valueMap = Json{{"damage_type", *manifest}};
  return effect;
}

TEST(AICardEvaluatorSpellDamage, TheFirstOnPlayDamageEffectGivesTheDamage) {
  EXPECT_EQ(AICardEvaluator::getBaseSpellDamage(*aiCardEvaluatorSpellCard("Bolt", {damage(3)}).build()), 3);
  // A number written as text counts as that number, while the null in the next case counts as 0.
  EXPECT_EQ(AICardEvaluator::getBaseSpellDamage(*aiCardEvaluatorSpellCard("Bolt", {damage("4")}).build()), 4);
  EXPECT_EQ(AICardEvaluator::getBaseSpellDamage(*aiCardEvaluatorSpellCard("Bolt", {damage(nullptr)}).build()), 0);
  // Damage behind another trigger is not dealt when the spell is played, so it is left out.
  EXPECT_EQ(AICardEvaluator::getBaseSpellDamage(
                *aiCardEvaluatorSpellCard("Bolt", {damage(3, std::nullopt, "activated_ability")}).build()),
            0);
  // The search passes over effects of other kinds: the heal comes first, and the 6 is still found.
  EXPECT_EQ(
      AICardEvaluator::getBaseSpellDamage(*aiCardEvaluatorSpellCard("Bolt", {keyword("heal_unit"), damage(6)}).build()),
      6);
}

TEST(AICardEvaluatorSpellDamage, TheTargetsDefenceAgainstTheManifestTakesItsShare) {
  // The defence is set for fire alone, so that the same target can be tried with a matching
  // manifest, another one and none.
  const UnitRef target =
      makeUnit(unitCard("Knight").stats([](CardStats& stats) { stats.fireDef = 5; }), "knight", kEnemy, {2, 7});
  // Three less a defence of 5 would fall below zero, but a spell that deals damage keeps at least
  // 1.
  EXPECT_EQ(
      AICardEvaluator::getEffectiveSpellDamage(*aiCardEvaluatorSpellCard("Fire", {damage(3, "fire")}).build(), *target),
      1);
  // Nine less 5 leaves 4, which shows that the defence is subtracted in full.
  EXPECT_EQ(
      AICardEvaluator::getEffectiveSpellDamage(*aiCardEvaluatorSpellCard("Fire", {damage(9, "fire")}).build(), *target),
      4);
  // The fire defence does nothing against shock, so the 3 points arrive whole.
  EXPECT_EQ(AICardEvaluator::getEffectiveSpellDamage(*aiCardEvaluatorSpellCard("Shock", {damage(3, "shock")}).build(),
                                                     *target),
            3);
  EXPECT_EQ(AICardEvaluator::getEffectiveSpellDamage(*aiCardEvaluatorSpellCard("Plain", {damage(3)}).build(), *target),
            3);
  // With no damage on play there is nothing to reduce, and the minimum of 1 must not turn this
  // zero into a hit.
  EXPECT_EQ(AICardEvaluator::getEffectiveSpellDamage(
                *aiCardEvaluatorSpellCard("Late", {damage(3, "fire", "activated_ability")}).build(), *target),
            0);
}

// --- Stealth context ------------------------------------------------------------------------------

// Player 1 asks with no units of its own, so a stealthed or invisible enemy stays hidden from it
// and is known only from memory.
class StealthContext : public test::MatchTest {
 protected:
  StealthContext() { match.seesEverything(kAI); }

  double modifier(const CardRef& card) const {
    return AICardEvaluator::getStealthContextModifier(*card, AIBoardView(match.state(), kAI));
  }

  void knownHiddenEnemies() {
    // Both units are concealed before they are remembered, so the memory carries the status that
    // the detection rule looks for.
    match.remember(kAI, match.concealed(kEnemy, {2, 5}, unitCard("Shade"), "Stealthed"));
    match.remember(kAI, match.concealed(kEnemy, {2, 9}, unitCard("Wisp"), "Invisible"));
  }

  // Both detection ranges are set, so the flag is the single difference between the two cards, and
  // the gap in their scores is the stealth bonus.
  static CardBuilder detector(bool stealthy) {
    return unitCard("Seer").stats([stealthy](CardStats& stats) {
      stats.stealth = stealthy;
      stats.stealthVisionRange = 2;
      stats.invisibilityVisionRange = 2;
    });
  }
};

TEST_F(StealthContext, ACardWithoutStatsScoresNothing) {
  EXPECT_DOUBLE_EQ(modifier(aiCardEvaluatorSpellCard("Bolt")), 0.0);
}

TEST_F(StealthContext, StealthPaysOnlyAgainstEnemiesWithoutDetection) {
  const CardRef stealthy = unitCard("Shade").stats([](CardStats& stats) { stats.stealth = true; });
  match.unit(kEnemy, {2, 7});
  EXPECT_DOUBLE_EQ(modifier(stealthy), 1.5);
  match.unit(kEnemy, {2, 3}, unitCard("Watcher").stats([](CardStats& stats) { stats.stealthVisionRange = 1; }));
  // One known detector cancels the whole bonus, even though the first enemy still cannot see
  // stealth.
  EXPECT_DOUBLE_EQ(modifier(stealthy), 0.0);
}

TEST_F(StealthContext, DetectionPaysAgainstKnownHiddenEnemies) {
  // Detection earns nothing until a hidden enemy is known; the same card is scored again after the
  // two are remembered.
  EXPECT_DOUBLE_EQ(modifier(detector(false)), 0.0);
  knownHiddenEnemies();
  // The stealthed enemy is worth 1.0 and the invisible one 1.5 to a card that detects both.
  EXPECT_DOUBLE_EQ(modifier(detector(false)), 2.5);
  // The two remembered enemies have no detection, so a stealthy detector adds the 1.5 for stealth
  // to the 2.5.
  EXPECT_DOUBLE_EQ(modifier(detector(true)), 4.0);
}

TEST_F(StealthContext, EachDetectionAnswersItsOwnKindOfHiding) {
  knownHiddenEnemies();
  // Each card detects one kind while both kinds are known, so a rule that mixed the two up would
  // give the wrong amount.
  const CardRef stealthSight = unitCard("Owl").stats([](CardStats& stats) { stats.stealthVisionRange = 1; });
  const CardRef invisibilitySight = unitCard("Lynx").stats([](CardStats& stats) { stats.invisibilityVisionRange = 1; });
  EXPECT_DOUBLE_EQ(modifier(stealthSight), 1.0);
  EXPECT_DOUBLE_EQ(modifier(invisibilitySight), 1.5);
}

TEST_F(StealthContext, NeutralUnitsAreNoOpponents) {
  UnitRef shade = match.neutral({2, 5}, unitCard("Feral Shade"));
  shade->addStatusEffect("Stealthed");
  // Remembered in the same way as an enemy would be. If ownership were ignored, this stealthed
  // unit would bring the detector 1.0.
  match.remember(kAI, shade);
  EXPECT_DOUBLE_EQ(modifier(detector(false)), 0.0);
}

}  // namespace
}  // namespace zv
