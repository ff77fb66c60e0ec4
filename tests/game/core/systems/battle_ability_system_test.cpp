/*
 * Pins down how a card's battle ability is read, checked, paid for and carried out. The reading
 * tests turn a CardEffect straight into a BattleAbility with no match involved; the rest put a
 * unit carrying the effect on a board and call BattleAbilitySystem through a shared fixture that
 * owns the match and a fake source of token cards. A use is expected to refuse for the same reason
 * the check gives, and to refuse before payment, so the refusal tests compare Flow, hp, hand,
 * units and action flags with their earlier values. Expected lists of cells and units are compared
 * in order, which makes the order of the results part of what is fixed here.
 */
#include "game/core/systems/battle_ability_system.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json/json.h"
#include "core/log/log_capture.h"
#include "game/core/models/tile_upgrade.h"
#include "support/match_builder.h"
#include "support/token_cards.h"

namespace zv {
namespace {

using test::MatchTest;
using test::unitCard;

// The value map is present even when no parameters are given, as an empty object. A test that
// wants parameters taken from another field has to reset it first.
CardEffect battle(std::string keyword, Json valueMap = Json::object(), Json cost = nullptr) {
  return CardEffect{.trigger = "battle_ability",
                    .effect = std::move(keyword),
                    .valueMap = std::move(valueMap),
                    .cost = std::move(cost)};
}

// Takes the effect by value so that a fresh battle(...) can be passed straight in and handed back
// with the structured cost attached.
CardEffect withCostConfig(CardEffect effect, EffectCost cost) {
  effect.costConfig = std::move(cost);
  return effect;
}

BattleAbility read(const CardEffect& effect) { return BattleAbility::fromEffect(effect); }

// Keeps the order of the units, so comparing the result with a list of ids checks the order of the
// targets as well as their number.
std::vector<std::string> ids(const std::vector<UnitRef>& units) {
  std::vector<std::string> out;
  for (const UnitRef& unit : units) out.push_back(unit->instanceId);
  return out;
}

using Cells = std::vector<Position>;

// --- Reading an ability -----------------------------------------------------------------------------

struct BattleCostCase {
  std::string name;
  Json cost;
  // When set, it wins over the cost map: CostConfigAsWritten has "discard" in the map and still
  // reads as pay_gold 3.
  std::optional<EffectCost> costConfig;
  // The type expected after reading. Short words from a cost map are translated, "flow" to
  // "pay_flow" and "hp" to "sacrifice_hp", while the structured types listed below come through as
  // written.
  std::string type;
  int amount;
  // GoogleTest finds this by argument-dependent lookup and prints the case name on a failure
  // instead of the raw bytes of the struct.
  friend void PrintTo(const BattleCostCase& c, std::ostream* out) { *out << c.name; }
};

class BattleAbilityCost : public ::testing::TestWithParam<BattleCostCase> {};

TEST_P(BattleAbilityCost, IsReadFromTheCostConfigOrTheCostMap) {
  const BattleCostCase& c = GetParam();
  CardEffect effect = battle("apply_buff_self", Json::object(), c.cost);
  // battle() has no parameter for the structured cost, so it is set afterwards; nullopt leaves the
  // cost map as the source.
  effect.costConfig = c.costConfig;
  const BattleAbility ability = read(effect);
  EXPECT_EQ(ability.costType, c.type);
  EXPECT_EQ(ability.costAmount, c.amount);
  EXPECT_FALSE(ability.isVariableCost);
}

// The map cases spell the amount as "count", "amount" or "value", and all three are read. MapTap
// gives none of them and gets 1. An unknown type does not wipe the amount: gold 4 reads as type
// "none" with amount 4, so the type has to be looked at before the amount means anything.
INSTANTIATE_TEST_SUITE_P(
    Cases, BattleAbilityCost,
    ::testing::Values(
        BattleCostCase{"NoCost", nullptr, std::nullopt, "none", 0},
        // The same text costs a card on an activated ability; in battle it costs nothing.
        BattleCostCase{"PlainTextCostsNothing", "discard", std::nullopt, "none", 0},
        BattleCostCase{"MapDiscard", Json{{"type", "discard"}, {"count", 2}}, std::nullopt, "discard_card", 2},
        BattleCostCase{"MapFlow", Json{{"type", "flow"}, {"amount", 3}}, std::nullopt, "pay_flow", 3},
        BattleCostCase{"MapHp", Json{{"type", "hp"}, {"value", 2}}, std::nullopt, "sacrifice_hp", 2},
        BattleCostCase{"MapTap", Json{{"type", "tap"}}, std::nullopt, "tap", 1},
        BattleCostCase{"GoldIsNoBattleCost", Json{{"type", "gold"}, {"amount", 4}}, std::nullopt, "none", 4},
        BattleCostCase{"CostConfigAsWritten", "discard", EffectCost{.type = "pay_gold", .amount = 3}, "pay_gold", 3},
        BattleCostCase{"CostConfigFlow", nullptr, EffectCost{.type = "pay_flow", .amount = 2}, "pay_flow", 2}),
    [](const auto& info) { return info.param.name; });

// The limits come from params, not from the amount: min 2 beats amount 1, and costAmount becomes
// that least value. The type is folded into plain "pay_flow", so isVariableCost is what tells the
// two kinds of Flow cost apart.
TEST(BattleAbilityReading, VariableFlowCostTakesItsLimitsFromTheParameters) {
  const BattleAbility ability = read(
      withCostConfig(battle("heal_target"),
                     EffectCost{.type = "pay_flow_variable", .amount = 1, .params = Json{{"min", 2}, {"max", 5}}}));
  EXPECT_EQ(ability.costType, "pay_flow");
  EXPECT_TRUE(ability.isVariableCost);
  EXPECT_EQ(ability.costAmount, 2);
  EXPECT_EQ(ability.variableMin, 2);
  EXPECT_EQ(ability.variableMax, 5);
  EXPECT_EQ(ability.scaleEffect, 1);
}

// With no limits given, the amount 3 serves as both, so the range shrinks to 3..3. The scale stays
// at 1 when it is not given.
TEST(BattleAbilityReading, VariableFlowCostWithoutParametersUsesTheAmount) {
  const BattleAbility ability =
      read(withCostConfig(battle("heal_target"), EffectCost{.type = "pay_flow_variable", .amount = 3}));
  EXPECT_EQ(ability.costAmount, 3);
  EXPECT_EQ(ability.variableMin, 3);
  EXPECT_EQ(ability.variableMax, 3);
  EXPECT_EQ(ability.scaleEffect, 1);
}

TEST(BattleAbilityReading, GettersFallBackToTheirDefaults) {
  const BattleAbility ability = read(battle("line_aoe_damage"));
  EXPECT_EQ(ability.lineDamage(), 2);
  // The accessor supplies the default of 1; the range field itself stays empty, as the last
  // expectation shows, so reading the field directly needs a check first.
  EXPECT_EQ(ability.abilityRange(), 1);
  EXPECT_EQ(ability.healAmount(), 0);
  EXPECT_EQ(ability.lineDamageType(), "fire");
  EXPECT_FALSE(ability.hitsFriendly());
  EXPECT_EQ(ability.tokenId(), std::nullopt);
  EXPECT_EQ(ability.placementType(), "adjacent");
  EXPECT_EQ(ability.range, std::nullopt);
}

// The two amounts have opposite priorities. lineDamage() takes "damage" from the map before
// intValue, giving 4 and not 9, while healAmount() takes intValue 9 before "heal_amount" 6. The
// fraction in 4.7 is cut off, not rounded.
TEST(BattleAbilityReading, GettersPreferTheirFirstSource) {
  CardEffect effect = battle("line_aoe_damage", Json{{"damage", 4.7},
                                                     {"heal_amount", 6},
                                                     {"range", 3},
                                                     {"damage_type", "shock"},
                                                     {"hits_friendly", true},
                                                     {"token_id", "token_imp"},
                                                     {"placement", "anywhere"}});
  effect.intValue = 9;
  const BattleAbility ability = read(effect);
  EXPECT_EQ(ability.lineDamage(), 4);
  EXPECT_EQ(ability.healAmount(), 9);
  EXPECT_EQ(ability.abilityRange(), 3);
  EXPECT_EQ(ability.lineDamageType(), "shock");
  EXPECT_TRUE(ability.hitsFriendly());
  EXPECT_EQ(ability.tokenId(), "token_imp");
  EXPECT_EQ(ability.placementType(), "anywhere");

  // With "damage" gone from the map, intValue 9 is next in line, ahead of the built-in default of
  // 2.
  effect.valueMap = Json::object();
  EXPECT_EQ(read(effect).lineDamage(), 9);
}

// A target_in_range condition overrides the map's range, so 2 wins over 5. Its exclude_structures
// flag is copied into params, the same place it lands when the value map carries it.
TEST(BattleAbilityReading, RangeConditionSetsTheRangeAndTheStructureExclusion) {
  CardEffect effect = battle("apply_debuff", Json{{"range", 5}});
  effect.effectCondition =
      EffectCondition{.type = "target_in_range", .params = Json{{"range", 2}, {"exclude_structures", true}}};
  const BattleAbility ability = read(effect);
  EXPECT_EQ(ability.range, 2);
  EXPECT_EQ(ability.params.value("exclude_structures", false), true);

  // A condition that names no range leaves the map's 5 standing instead of clearing it.
  effect.effectCondition = EffectCondition{.type = "target_in_range", .params = Json::object()};
  EXPECT_EQ(read(effect).range, 5);
}

TEST(BattleAbilityReading, ParametersComeFromTheValueMapThenAMapValue) {
  CardEffect effect = battle("apply_buff_self", Json{{"name", "Rage"}});
  effect.value = Json{{"name", "Calm"}};
  EXPECT_EQ(read(effect).params, (Json{{"name", "Rage"}}));
  // The map has to go before value is looked at, because "Rage" from the map hides "Calm" as long
  // as both are there.
  effect.valueMap.reset();
  EXPECT_EQ(read(effect).params, (Json{{"name", "Calm"}}));
  // A plain number cannot serve as parameters, so params becomes an empty object rather than null
  // or 3.
  effect.value = 3;
  EXPECT_EQ(read(effect).params, Json::object());
}

// Either the effect keyword or the target text can ask for a target: apply_buff_self needs none by
// itself, but does once its target is "target_enemy_unit". A line asks for a direction and not for
// a placement, although both are given as a clicked cell.
TEST(BattleAbilityReading, TheInputTheControllerAsksForFollowsTheEffect) {
  EXPECT_TRUE(read(battle("heal_target")).requiresTargeting());
  EXPECT_TRUE(read(battle("damage_target")).requiresTargeting());
  EXPECT_TRUE(read(battle("apply_debuff")).requiresTargeting());
  CardEffect aimed = battle("apply_buff_self");
  aimed.target = "target_enemy_unit";
  EXPECT_TRUE(read(aimed).requiresTargeting());
  EXPECT_FALSE(read(battle("apply_buff_self")).requiresTargeting());
  EXPECT_TRUE(read(battle("summon_token")).requiresPlacement());
  EXPECT_TRUE(read(battle("line_aoe_damage")).requiresDirectionSelection());
  EXPECT_FALSE(read(battle("line_aoe_damage")).requiresPlacement());
}

// --- On a board -------------------------------------------------------------------------------------

class BattleAbilityTest : public MatchTest {
 protected:
  // Some cases read the abilities' traces.
  BattleAbilityTest() { match->context().setLowestLogLevel(log::Level::Debug); }

  // The default cell (10, 5) leaves room for a line of three in all four directions on a board
  // whose last row is 14. The hp given here belongs to the card, so a test that needs a hurt unit
  // lowers unit->hp after placing it.
  UnitRef user(CardEffect ability, Position at = {10, 5}, Player owner = Player::player1, int hp = 10) {
    return match.unit(owner, at, unitCard("Mystic").hp(hp).effect(std::move(ability)));
  }

  // Puts the cell first because most tests choose only that. The defaults stand for a player who
  // picked nothing: no cell, no card to discard and no Flow amount.
  BattleAbilityResult use(const UnitRef& unit, std::optional<Position> cell = std::nullopt,
                          const CardRef& discard = nullptr, std::optional<int> chosenFlow = std::nullopt) {
    return BattleAbilitySystem::useBattleAbility(*unit, match.state(), discard, cell, tokens.lookup(), chosenFlow);
  }

  PlayerState& one() { return match.player(Player::player1); }

  // Sets the pool's limit along with its content, so the amounts used here, 2 to 5, stay within
  // it.
  void setFlow(int flow) {
    one().maxFlow = 10;
    one().flow = flow;
  }

  // Notes the ids it is asked for, which lets a refusal test show that no token card was even
  // looked up. It starts empty; the summoning fixture adds its own card.
  test::FakeTokenCards tokens;
};

// The card carries two battle abilities, and the order in which they were added decides:
// heal_target comes first, so summon_token is ignored.
TEST_F(BattleAbilityTest, OnlyTheFirstBattleAbilityOfTheCardCounts) {
  const UnitRef unit = match.unit(Player::player1, {10, 5},
                                  unitCard("Twofold").effect(battle("heal_target")).effect(battle("summon_token")));
  // Must stop the test on failure, because the next line dereferences the optional.
  ASSERT_TRUE(BattleAbilitySystem::hasBattleAbility(*unit));
  EXPECT_EQ(BattleAbilitySystem::getBattleAbility(*unit)->effect, "heal_target");
  const UnitRef plain = match.unit(Player::player1, {10, 6});
  EXPECT_FALSE(BattleAbilitySystem::hasBattleAbility(*plain));
  EXPECT_EQ(BattleAbilitySystem::getBattleAbility(*plain), std::nullopt);
}

// --- Token placements

TEST_F(BattleAbilityTest, PlacementsAreTheFreeCellsLeftRightAboveBelow) {
  const UnitRef unit = user(battle("summon_token"), {10, 5});
  EXPECT_EQ(BattleAbilitySystem::getValidTokenPlacements(*unit, match.state()),
            (Cells{{10, 4}, {10, 6}, {9, 5}, {11, 5}}));
  // An enemy on the right and a neutral unit above each take their cell out of the list; the two
  // that remain keep their relative order.
  match.unit(Player::player2, {10, 6});
  match.neutral({9, 5});
  EXPECT_EQ(BattleAbilitySystem::getValidTokenPlacements(*unit, match.state()), (Cells{{10, 4}, {11, 5}}));
}

TEST_F(BattleAbilityTest, ACornerOffersAtMostTwoPlacements) {
  const UnitRef unit = user(battle("summon_token"), {14, 0});
  // Row 14 is the last row and column 0 the first, so left and below fall off the board, leaving
  // right and then above.
  EXPECT_EQ(BattleAbilitySystem::getValidTokenPlacements(*unit, match.state()), (Cells{{14, 1}, {13, 0}}));
}

TEST(BattleAbilityPlacements, KeepToTheStandardBoardWhateverTheMatchSize) {
  // At a width of 16, column 15 exists in this match, yet the cell (3, 15) to the right of the
  // unit is not offered. A match of its own is needed here because the fixture's has the standard
  // size.
  test::TestMatch wide({.boardWidth = 16});
  const UnitRef unit = wide.unit(Player::player1, {3, 14}, unitCard("Edge").effect(battle("summon_token")));
  EXPECT_EQ(BattleAbilitySystem::getValidTokenPlacements(*unit, wide.state()), (Cells{{3, 13}, {2, 14}, {4, 14}}));
}

// --- Heal and debuff targets

TEST_F(BattleAbilityTest, HealTargetsAreLivingHurtUnitsInRangeTheUserAmongThem) {
  const UnitRef healer = user(battle("heal_target", Json{{"range", 2}}), {10, 5});
  // The user stands at distance 0 from itself and qualifies like the others, but only because it
  // is hurt; at full hp it would drop out.
  healer->hp = 8;
  const UnitRef hurt = match.unit(Player::player1, {10, 7});
  hurt->hp = 4;
  // In range and on the right side, but at full hp, so it must not appear in the result.
  const UnitRef full = match.unit(Player::player1, {10, 4});
  // An hp of 0 would count as hurt, so being alive is a condition of its own.
  const UnitRef fallen = match.unit(Player::player2, {9, 5});
  fallen->hp = 0;
  // Three columns away with a range of 2, so distance alone excludes it, however hurt it is.
  const UnitRef far = match.unit(Player::player1, {10, 8});
  far->hp = 1;
  // One row plus one column makes a distance of exactly 2, which is still in range. Enemies are
  // offered as well because the ability names no side.
  const UnitRef hurtEnemy = match.unit(Player::player2, {11, 6});
  hurtEnemy->hp = 2;

  const BattleAbility ability = *BattleAbilitySystem::getBattleAbility(*healer);
  EXPECT_EQ(ids(BattleAbilitySystem::getValidHealTargets(*healer, match.state(), ability)),
            (std::vector<std::string>{healer->instanceId, hurt->instanceId, hurtEnemy->instanceId}));
  (void)full;
}

struct TargetTextCase {
  std::string name;
  // Left empty, the text puts no limit on the side, the same as a text that names neither allies
  // nor enemies.
  std::optional<std::string> target;
  bool ally;
  bool enemy;
  friend void PrintTo(const TargetTextCase& c, std::ostream* out) { *out << c.name; }
};

// Uses WithParamInterface because the fixture already derives from testing::Test; TestWithParam
// would bring in that base a second time.
class BattleAbilityTargetText : public BattleAbilityTest, public ::testing::WithParamInterface<TargetTextCase> {};

// One heal ability is given to both searches, so the side must be settled by the target text and
// not by the effect keyword. The healer shows up in neither list: it is unhurt, which rules it out
// for healing, and it is the user, which rules it out for debuffs.
TEST_P(BattleAbilityTargetText, ChoosesTheSidesOfHealAndDebuffTargets) {
  const TargetTextCase& c = GetParam();
  CardEffect heal = battle("heal_target");
  heal.target = c.target;
  const UnitRef healer = user(heal, {10, 5});
  const UnitRef ally = match.unit(Player::player1, {10, 6});
  const UnitRef enemy = match.unit(Player::player2, {10, 4});
  // Both are lowered so that healing would accept either; what remains to tell them apart is their
  // side.
  ally->hp = 5;
  enemy->hp = 5;
  const BattleAbility ability = *BattleAbilitySystem::getBattleAbility(*healer);

  std::vector<std::string> expected;
  // The ally is added first because it was placed first, and the comparison depends on the order.
  if (c.ally) expected.push_back(ally->instanceId);
  if (c.enemy) expected.push_back(enemy->instanceId);
  EXPECT_EQ(ids(BattleAbilitySystem::getValidHealTargets(*healer, match.state(), ability)), expected);
  EXPECT_EQ(ids(BattleAbilitySystem::getValidDebuffTargets(*healer, match.state(), ability)), expected);
}

// Each side has three spellings that must be treated alike. "target_unit" names no side and so
// behaves like having no text.
INSTANTIATE_TEST_SUITE_P(Cases, BattleAbilityTargetText,
                         ::testing::Values(TargetTextCase{"None", std::nullopt, true, true},
                                           TargetTextCase{"TargetAlly", "target_ally", true, false},
                                           TargetTextCase{"AllyUnit", "ally_unit", true, false},
                                           TargetTextCase{"TargetAllyUnit", "target_ally_unit", true, false},
                                           TargetTextCase{"TargetEnemy", "target_enemy", false, true},
                                           TargetTextCase{"EnemyUnit", "enemy_unit", false, true},
                                           TargetTextCase{"TargetEnemyUnit", "target_enemy_unit", false, true},
                                           TargetTextCase{"Other", "target_unit", true, true}),
                         [](const auto& info) { return info.param.name; });

TEST_F(BattleAbilityTest, RangeCountsRowsAndColumnsSoADiagonalNeighbourIsTwoAway) {
  const UnitRef healer = user(battle("heal_target"), {10, 5});
  // |11 - 10| + |6 - 5| = 2, which is beyond the default range of 1, so even a touching diagonal
  // neighbour is left out of both searches.
  const UnitRef diagonal = match.unit(Player::player1, {11, 6});
  diagonal->hp = 3;
  const BattleAbility ability = *BattleAbilitySystem::getBattleAbility(*healer);
  EXPECT_TRUE(BattleAbilitySystem::getValidHealTargets(*healer, match.state(), ability).empty());
  EXPECT_TRUE(BattleAbilitySystem::getValidDebuffTargets(*healer, match.state(), ability).empty());
}

TEST_F(BattleAbilityTest, DebuffTargetsLeaveOutTheUserAndTheDead) {
  const UnitRef caster = user(battle("apply_debuff"), {10, 5});
  const UnitRef fallen = match.unit(Player::player2, {10, 6});
  fallen->hp = 0;
  // At full hp and still a valid target, since a debuff, unlike a heal, does not ask for a hurt
  // unit.
  const UnitRef healthy = match.unit(Player::player2, {10, 4});
  const BattleAbility ability = *BattleAbilitySystem::getBattleAbility(*caster);
  EXPECT_EQ(ids(BattleAbilitySystem::getValidDebuffTargets(*caster, match.state(), ability)),
            (std::vector<std::string>{healthy->instanceId}));
}

TEST_F(BattleAbilityTest, ASingleStackDebuffIsNotOfferedTwice) {
  const UnitRef caster = user(battle("apply_debuff", Json{{"name", "Hex"}, {"max_stacks", 1}}), {10, 5});
  const UnitRef hexed = match.unit(Player::player2, {10, 6});
  const UnitRef clean = match.unit(Player::player2, {10, 4});
  // The name "Hex" is what ties this debuff to the ability's parameters; the id has nothing to do
  // with it.
  hexed->addDebuff(BuffDebuffInstance{.id = "d1", .type = BuffDebuffType::debuff, .name = "Hex"});
  const BattleAbility ability = *BattleAbilitySystem::getBattleAbility(*caster);
  EXPECT_EQ(ids(BattleAbilitySystem::getValidDebuffTargets(*caster, match.state(), ability)),
            (std::vector<std::string>{clean->instanceId}));

  // Without the cap of one, the debuff stacks and the unit is offered again.
  const UnitRef stacking = match.unit(
      Player::player1, {2, 2},
      unitCard("Stacker").effect(battle("apply_debuff", Json{{"name", "Hex"}, {"max_stacks", 3}, {"range", 20}})));
  const BattleAbility stacks = *BattleAbilitySystem::getBattleAbility(*stacking);
  // The three are the caster, the hexed enemy and the clean one; the user itself is left out. The
  // farthest stands 8 rows and 4 columns away, 12 in all, well within the range of 20.
  EXPECT_EQ(BattleAbilitySystem::getValidDebuffTargets(*stacking, match.state(), stacks).size(), 3u);
}

// There are two ways for a card to count as a structure, by structure() and by the subtype
// "structure", and the exclusion has to catch both. The soldier at the same distance shows that
// the range did not do the work.
TEST_F(BattleAbilityTest, StructureExclusionLeavesOutStructureCards) {
  const UnitRef caster = user(battle("apply_debuff", Json{{"exclude_structures", true}, {"range", 3}}), {10, 5});
  const UnitRef tower = match.unit(Player::player2, {10, 6}, unitCard("Tower").structure());
  const UnitRef shrine = match.unit(Player::player2, {10, 4}, unitCard("Shrine").subtype("structure"));
  const UnitRef soldier = match.unit(Player::player2, {9, 5});
  const BattleAbility ability = *BattleAbilitySystem::getBattleAbility(*caster);
  EXPECT_EQ(ids(BattleAbilitySystem::getValidDebuffTargets(*caster, match.state(), ability)),
            (std::vector<std::string>{soldier->instanceId}));

  const UnitRef open =
      match.unit(Player::player1, {2, 2}, unitCard("Open").effect(battle("apply_debuff", Json{{"range", 30}})));
  // The same board without the flag: tower, shrine, soldier and the first caster make four, so
  // structures are ordinary targets unless the ability excludes them.
  const BattleAbility all = *BattleAbilitySystem::getBattleAbility(*open);
  EXPECT_EQ(BattleAbilitySystem::getValidDebuffTargets(*open, match.state(), all).size(), 4u);
  (void)tower;
  (void)shrine;
}

// --- Lines

class BattleAbilityLineTest : public BattleAbilityTest {
 protected:
  // Dereferences without a check, so the unit passed in must carry a battle ability.
  BattleAbility lineAbility(const UnitRef& unit) { return *BattleAbilitySystem::getBattleAbility(*unit); }
  // The ability is fetched afresh from the unit on each call, so the unit's card alone decides
  // length and stopping rules.
  Cells lineTo(const UnitRef& unit, Position clicked) {
    return BattleAbilitySystem::getLineFromClickedPosition(*unit, match.state(), lineAbility(unit), clicked);
  }
};

// A line of length 3 that runs off the board is shortened to the cells that exist, not refused.
TEST_F(BattleAbilityLineTest, UpwardFromRowOneHoldsOnlyRowZero) {
  const UnitRef unit = user(battle("line_aoe_damage", Json{{"line_length", 3}}), {1, 3});
  EXPECT_EQ(lineTo(unit, {0, 3}), (Cells{{0, 3}}));
}

TEST_F(BattleAbilityLineTest, ClickedCellPicksTheDirectionAndNeedNotLieOnTheLine) {
  const UnitRef unit = user(battle("line_aoe_damage"), {10, 5});
  // The click lies five columns away, but the line starts beside the user and is three cells long,
  // the default length. The click gives the direction and nothing more.
  EXPECT_EQ(lineTo(unit, {10, 10}), (Cells{{10, 6}, {10, 7}, {10, 8}}));
  EXPECT_EQ(lineTo(unit, {10, 0}), (Cells{{10, 4}, {10, 3}, {10, 2}}));
  EXPECT_EQ(lineTo(unit, {14, 5}), (Cells{{11, 5}, {12, 5}, {13, 5}}));
  // This cell and the next share neither row nor column with the user, and the third is the user's
  // own cell. None of them names a direction, and the answer is an empty line.
  EXPECT_TRUE(lineTo(unit, {11, 6}).empty());
  EXPECT_TRUE(lineTo(unit, {8, 3}).empty());
  EXPECT_TRUE(lineTo(unit, {10, 5}).empty());
}

TEST_F(BattleAbilityLineTest, ABlockedTileOrAMissingTileEndsTheLineBeforeIt) {
  const UnitRef unit = user(battle("line_aoe_damage"), {10, 5});
  // The obstacle is two steps to the right, so the line keeps (10, 6) and leaves out the blocked
  // cell itself.
  match.terrain({10, 7}, TileType::blocked);
  // A cell with no tile at all ends the downward line in the same way, after (11, 5).
  match.removeTile({12, 5});
  EXPECT_EQ(lineTo(unit, {10, 6}), (Cells{{10, 6}}));
  EXPECT_EQ(lineTo(unit, {11, 5}), (Cells{{11, 5}}));
}

TEST_F(BattleAbilityLineTest, UnitsNeverEndTheLineAndBuildingsOnlyWhenTheAbilitySaysSo) {
  const UnitRef open = user(battle("line_aoe_damage"), {10, 5});
  match.unit(Player::player2, {10, 6});
  // Marked as a building both on the card and by the unit's category. Without stops_at_structures
  // it sits inside the line like the soldier before it.
  match.unit(Player::player2, {10, 7}, unitCard("Keep").structure(), {.category = UnitCategory::building});
  EXPECT_EQ(lineTo(open, {10, 8}), (Cells{{10, 6}, {10, 7}, {10, 8}}));

  // Starts from another row so that the units of the first half are out of its way. To its right
  // an ordinary unit at (11, 8) is passed through and included, and the building at (11, 9) ends
  // the line before its own cell.
  const UnitRef stopped = user(battle("line_aoe_damage", Json{{"stops_at_structures", true}}), {11, 7});
  match.unit(Player::player2, {11, 8});
  match.unit(Player::player2, {11, 9}, unitCard("Gate").structure(), {.category = UnitCategory::building});
  EXPECT_EQ(lineTo(stopped, {11, 12}), (Cells{{11, 8}}));
}

// To the right, the river at (10, 7) ends the line after one cell. Upwards, the line crosses the
// bridged water at (8, 5) and includes it, then ends before the bare river at (7, 5), giving two
// cells out of a possible four.
TEST_F(BattleAbilityLineTest, WaterEndsALineThatStopsAtWaterUnlessABridgeSpansIt) {
  const UnitRef wet = user(battle("line_aoe_damage", Json{{"stops_at_water", true}, {"line_length", 4}}), {10, 5});
  match.terrain({10, 7}, TileType::river);
  match.terrain({9, 5}, TileType::grass);
  match.terrain({8, 5}, TileType::water);
  match.tile({8, 5}).upgrade = TileUpgrade::woodBridge();
  match.terrain({7, 5}, TileType::river);
  // Makes sure no upgrade spans this river; a bridge here would let the line run on.
  match.tile({7, 5}).upgrade.reset();
  EXPECT_EQ(lineTo(wet, {10, 9}), (Cells{{10, 6}}));
  EXPECT_EQ(lineTo(wet, {0, 5}), (Cells{{9, 5}, {8, 5}}));

  // Without stops_at_water, the water at (12, 6) is a cell like the others and the line keeps its
  // full three.
  const UnitRef dry = user(battle("line_aoe_damage"), {12, 5});
  match.terrain({12, 6}, TileType::water);
  EXPECT_EQ(lineTo(dry, {12, 9}), (Cells{{12, 6}, {12, 7}, {12, 8}}));
}

TEST_F(BattleAbilityLineTest, AllDirectionsJoinUpDownLeftRight) {
  const UnitRef unit = user(battle("line_aoe_damage", Json{{"line_length", 1}}), {10, 5});
  // The order here is up, down, left, right, unlike token placements, which come as left, right,
  // above, below.
  EXPECT_EQ(BattleAbilitySystem::getValidLineAoePositions(*unit, match.state(), lineAbility(unit)),
            (Cells{{9, 5}, {11, 5}, {10, 4}, {10, 6}}));
}

// --- Checking a use

TEST_F(BattleAbilityTest, CheckRefusesAUnitWithoutABattleAbility) {
  const UnitRef plain = match.unit(Player::player1, {10, 5});
  const BattleAbilityCheckResult check = BattleAbilitySystem::canUseBattleAbility(*plain, match.state());
  EXPECT_FALSE(check.canUse);
  EXPECT_EQ(check.reason, "Unit has no battle ability");
  // The use gives the same words as the check, even with no cell, card or Flow amount supplied.
  EXPECT_EQ(use(plain).message, "Unit has no battle ability");
}

struct BattleRefusalCase {
  std::string name;
  CardEffect ability;
  // Runs once the unit stands on the board, so it can change that unit, its owner's pool or hand,
  // and the cells around it.
  std::function<void(test::TestMatch&, UnitOnBoard&)> setUp;
  // Compared word for word with the text from both the check and the use.
  std::string reason;
  friend void PrintTo(const BattleRefusalCase& c, std::ostream* out) { *out << c.name; }
};

class BattleAbilityRefusal : public BattleAbilityTest, public ::testing::WithParamInterface<BattleRefusalCase> {};

// Runs the check and then the use on the same unit, and expects one reason from both. The values
// to compare with are recorded after setUp, so that its own changes do not count as changes made
// by the ability.
TEST_P(BattleAbilityRefusal, IsGivenByTheCheckAndTheUseAlikeWithNothingPaid) {
  const BattleRefusalCase& c = GetParam();
  const UnitRef unit = user(c.ability, {10, 5});
  c.setUp(match, *unit);
  const int flow = one().flow;
  const int hp = unit->hp;
  const std::size_t handSize = one().hand.size();
  const std::size_t units = match->unitsById().size();

  const BattleAbilityCheckResult check = BattleAbilitySystem::canUseBattleAbility(*unit, match.state());
  EXPECT_FALSE(check.canUse);
  EXPECT_EQ(check.reason, c.reason);
  EXPECT_TRUE(check.validPositions.empty());

  // The use is given a neighbouring cell, a card when the hand holds one, and 5 Flow. That way a
  // refusal cannot come from a choice that was not made, and must come from the rule under test.
  const CardRef anyCard = one().hand.empty() ? nullptr : one().hand.front();
  const BattleAbilityResult result = use(unit, Position{10, 4}, anyCard, 5);
  EXPECT_FALSE(result.success);
  EXPECT_EQ(result.message, c.reason);
  EXPECT_EQ(one().flow, flow);
  EXPECT_EQ(unit->hp, hp);
  EXPECT_EQ(one().hand.size(), handSize);
  EXPECT_EQ(match->unitsById().size(), units);
  EXPECT_FALSE(unit->hasMoved);
  EXPECT_FALSE(unit->hasAttacked);
  // Even the summoning case is turned away before the token card is asked for.
  EXPECT_TRUE(tokens.requestedIds().empty());
}

// Shared by the cases where the bare board is already enough to cause the refusal.
const auto noSetUp = [](test::TestMatch&, UnitOnBoard&) {};

// Several cases sit right on a boundary. A sacrifice of 3 from 3 hp would leave 0 and is refused.
// A discard of 0 cards still fails on an empty hand. The heal and debuff cases leave the user
// alone on the board: it is unhurt, so it cannot be healed, and it is never a debuff target of its
// own. Blocking all four neighbours empties the line in each direction.
INSTANTIATE_TEST_SUITE_P(
    Cases, BattleAbilityRefusal,
    ::testing::Values(
        BattleRefusalCase{"VariableFlowBelowTheLeast",
                          withCostConfig(battle("apply_buff_self"), EffectCost{.type = "pay_flow_variable",
                                                                               .params = Json{{"min", 2}, {"max", 5}}}),
                          [](test::TestMatch& m, UnitOnBoard&) {
                            // The fixture's setFlow() cannot be reached from a lambda at namespace
                            // scope, so the pool is filled by hand, one short of the minimum of 2.
                            m.player(Player::player1).maxFlow = 10;
                            m.player(Player::player1).flow = 1;
                          },
                          "Need 2 Flow, only have 1"},
        BattleRefusalCase{"EmptyHandEvenForNoCards",
                          battle("apply_buff_self", Json::object(), Json{{"type", "discard"}, {"count", 0}}), noSetUp,
                          "No cards in hand to discard"},
        BattleRefusalCase{"HandTooSmall",
                          battle("apply_buff_self", Json::object(), Json{{"type", "discard"}, {"count", 2}}),
                          [](test::TestMatch& m, UnitOnBoard&) { m.hand(Player::player1, {unitCard("Lone")}); },
                          "Need 2 cards to discard, only have 1"},
        BattleRefusalCase{"SacrificeEqualToHp",
                          battle("apply_buff_self", Json::object(), Json{{"type", "hp"}, {"amount", 3}}),
                          [](test::TestMatch&, UnitOnBoard& u) { u.hp = 3; }, "Would kill unit (need 3 HP, have 3)"},
        BattleRefusalCase{
            "NoFreeNeighbour", battle("summon_token", Json{{"token_id", "token_imp"}}),
            [](test::TestMatch& m, UnitOnBoard&) {
              // These are the four neighbours of (10, 5), where the test puts the user, so
              // occupying them leaves no placement.
              for (const Position cell : {Position{10, 4}, Position{10, 6}, Position{9, 5}, Position{11, 5}})
                m.unit(Player::player2, cell);
            },
            "No valid placement positions"},
        BattleRefusalCase{"NoHurtUnitInRange", battle("heal_target", Json{{"heal_amount", 3}}), noSetUp,
                          "No valid heal targets in range"},
        BattleRefusalCase{"NoDebuffTarget", battle("apply_debuff"), noSetUp, "No valid targets in range"},
        BattleRefusalCase{
            "HemmedInFlameWave", battle("line_aoe_damage"),
            [](test::TestMatch& m, UnitOnBoard&) { m.terrain({{10, 4}, {10, 6}, {9, 5}, {11, 5}}, TileType::blocked); },
            "No valid directions for flame wave"}),
    [](const auto& info) { return info.param.name; });

TEST_F(BattleAbilityTest, CheckAllowsAVariableCostAtItsLeastAmount) {
  const UnitRef unit = user(
      withCostConfig(battle("apply_buff_self"), EffectCost{.type = "pay_flow_variable", .params = Json{{"min", 2}}}));
  // Exactly the minimum, the lowest amount at which the check can still pass; with 1 it refuses.
  setFlow(2);
  const BattleAbilityCheckResult check = BattleAbilitySystem::canUseBattleAbility(*unit, match.state());
  EXPECT_TRUE(check.canUse);
  EXPECT_EQ(check.reason, std::nullopt);
  // A buff on oneself needs no cell, so the list is empty even though the use is allowed. An empty
  // list by itself is therefore no sign of a refusal.
  EXPECT_TRUE(check.validPositions.empty());
}

TEST_F(BattleAbilityTest, CheckOffersThePlacementsAndTheLineCells) {
  // In the corner (0, 0) only right and below exist, listed in the placement order.
  const UnitRef summoner = user(battle("summon_token"), {0, 0});
  EXPECT_EQ(BattleAbilitySystem::canUseBattleAbility(*summoner, match.state()).validPositions, (Cells{{0, 1}, {1, 0}}));
  // On row 0 the upward line is empty and adds nothing, which leaves down, left and right.
  const UnitRef burner = user(battle("line_aoe_damage", Json{{"line_length", 1}}), {0, 10});
  EXPECT_EQ(BattleAbilitySystem::canUseBattleAbility(*burner, match.state()).validPositions,
            (Cells{{1, 10}, {0, 9}, {0, 11}}));
}

TEST_F(BattleAbilityTest, CheckLooksNeitherAtTheTapCostNorAtWhoseTurnItIs) {
  const UnitRef unit = user(battle("apply_buff_self", Json::object(), Json{{"type", "tap"}}));
  // The unit is tapped although tapping is its cost, has already attacked, and it is the other
  // player's turn. The check still passes, so a true canUse says nothing about any of the three.
  unit->isTapped = true;
  unit->hasAttacked = true;
  match->currentPlayer = Player::player2;
  EXPECT_TRUE(BattleAbilitySystem::canUseBattleAbility(*unit, match.state()).canUse);
}

// --- Paying

TEST_F(BattleAbilityTest, DiscardNeedsTheChosenCardAndTakesOnlyIt) {
  const CardRef first = unitCard("First");
  const CardRef second = unitCard("Second");
  match.hand(Player::player1, {first, second});
  // The count of 2 is what the hand must hold for the check to pass, and it does. Paying then
  // moves just the one chosen card.
  const UnitRef unit = user(battle("apply_buff_self", Json::object(), Json{{"type", "discard"}, {"count", 2}}));

  EXPECT_EQ(use(unit).message, "Must select a card to discard");
  // This card was never put into the hand. It is turned down with its own message, and the hand
  // keeps both its cards.
  EXPECT_EQ(use(unit, std::nullopt, unitCard("Stranger")).message, "Card not in hand");
  EXPECT_EQ(one().hand.size(), 2u);
  EXPECT_FALSE(unit->hasMoved);

  const BattleAbilityResult result = use(unit, std::nullopt, first);
  EXPECT_TRUE(result.success);
  EXPECT_EQ(result.discardedCards, std::vector<CardRef>{first});
  EXPECT_EQ(one().hand, std::vector<CardRef>{second});
  // The discarded card ends up in its owner's scrap pile as well as in the result.
  EXPECT_EQ(one().scrapPile, std::vector<CardRef>{first});
}

TEST_F(BattleAbilityTest, SacrificeLeavesOneHpAboveTheCost) {
  const UnitRef unit = user(battle("apply_buff_self", Json::object(), Json{{"type", "hp"}, {"amount", 3}}));
  // One more than the cost: 4 - 3 leaves 1, the lowest hp a sacrifice may leave. With 3 the same
  // ability is refused.
  unit->hp = 4;
  const BattleAbilityResult result = use(unit);
  EXPECT_TRUE(result.success);
  EXPECT_EQ(result.hpSacrificed, 3);
  EXPECT_EQ(unit->hp, 1);
}

// The cost is read as type "tap", but the use succeeds without setting isTapped.
TEST_F(BattleAbilityTest, ATapCostIsNotPaidInBattle) {
  const UnitRef unit = user(battle("apply_buff_self", Json::object(), Json{{"type", "tap"}}));
  EXPECT_TRUE(use(unit).success);
  EXPECT_FALSE(unit->isTapped);
}

TEST_F(BattleAbilityTest, ANeutralUnitPaysFromPlayerOne) {
  const UnitRef wild = match.neutral({10, 5}, unitCard("Wild").effect(battle("apply_buff_self", Json::object(),
                                                                             Json{{"type", "flow"}, {"amount", 2}})));
  setFlow(3);
  // Player two gets plenty of Flow, so that a payment from the wrong pool would show. The 2 Flow
  // come out of player one's 3.
  match.player(Player::player2).flow = 9;
  const BattleAbilityResult result = use(wild);
  EXPECT_TRUE(result.success);
  EXPECT_EQ(result.flowPaid, 2);
  EXPECT_EQ(one().flow, 1);
  EXPECT_EQ(match.player(Player::player2).flow, 9);
}

// With 3 Flow the minimum of 2 is affordable, so the check passes. The chosen 4 lies within the
// limits of 2 to 5 but above what is held, which only the use itself can find out, as the check is
// never told the amount.
TEST_F(BattleAbilityTest, AChosenFlowAboveWhatThePlayerHoldsIsRefusedBeforePayment) {
  const UnitRef unit = user(withCostConfig(
      battle("apply_buff_self"), EffectCost{.type = "pay_flow_variable", .params = Json{{"min", 2}, {"max", 5}}}));
  setFlow(3);
  EXPECT_EQ(use(unit, std::nullopt, nullptr, 4).message, "Not enough Flow");
  EXPECT_EQ(one().flow, 3);
  EXPECT_FALSE(unit->hasMoved);
}

// A negative pick would otherwise pay Flow into the pool and heal by a negative amount.
TEST_F(BattleAbilityTest, ANegativeChosenFlowIsRefusedBeforePayment) {
  const UnitRef healer = user(withCostConfig(
      battle("heal_target"),
      EffectCost{.type = "pay_flow_variable", .params = Json{{"min", 1}, {"max", 5}, {"scale_effect", 3}}}));
  healer->hp = 5;
  setFlow(3);
  // The healer aims at its own cell and is hurt, so the target is valid and the amount alone is
  // the ground for refusal.
  const BattleAbilityResult result = use(healer, healer->position, nullptr, -2);
  EXPECT_FALSE(result.success);
  EXPECT_EQ(result.message, "Invalid Flow amount");
  EXPECT_EQ(result.flowPaid, 0);
  EXPECT_EQ(one().flow, 3);
  EXPECT_EQ(healer->hp, 5);
}

// --- Summoning a token

class BattleAbilitySummonTest : public BattleAbilityTest {
 protected:
  // Four Flow against a cost of 1 keeps payment from being the reason for a refusal in the tests
  // built on this fixture.
  BattleAbilitySummonTest() {
    tokens.add(unitCard("Imp").id("token_imp").hp(3).passive("flying"));
    setFlow(4);
  }
  // A paid use leaves 3 of the 4 Flow and a refused one all 4, which is how the tests tell them
  // apart. Parameters passed in replace the default as a whole, so they must name the token
  // themselves.
  UnitRef summoner(Json params = Json{{"token_id", "token_imp"}}) {
    return user(battle("summon_token", std::move(params), Json{{"type", "flow"}, {"amount", 1}}), {10, 5});
  }
};

TEST_F(BattleAbilitySummonTest, PlacesATokenOfTheUsersSideOnTheChosenCell) {
  const UnitRef unit = summoner();
  const BattleAbilityResult result = use(unit, Position{10, 6});
  ASSERT_TRUE(result.success);
  EXPECT_EQ(result.message, "Mystic summoned Imp at Position(10, 6)");
  // Has to stop the test on failure, because the lines below dereference the unit.
  ASSERT_NE(result.summonedUnit, nullptr);
  EXPECT_EQ(match->unitAt({10, 6}), result.summonedUnit);
  EXPECT_EQ(result.summonedUnit->owner, Player::player1);
  // rfind with position 0 can match nowhere but at the very start, so a result of 0 means the id
  // begins with this prefix.
  EXPECT_EQ(result.summonedUnit->instanceId.rfind("player1_token_", 0), 0u);
  // The passive was written on the token's card, so this shows that it reaches the unit made from
  // it.
  EXPECT_TRUE(result.summonedUnit->hasFlying());
  EXPECT_EQ(result.flowPaid, 1);
  EXPECT_EQ(one().flow, 3);
  // Summoning uses up both the move and the attack of the summoner.
  EXPECT_TRUE(unit->hasMoved);
  EXPECT_TRUE(unit->hasAttacked);
  EXPECT_EQ(tokens.requestedIds(), std::vector<std::string>{"token_imp"});
}

TEST_F(BattleAbilitySummonTest, ANeutralSummonerMakesANeutralToken) {
  const UnitRef wild =
      match.neutral({10, 5}, unitCard("Wild").effect(battle("summon_token", Json{{"token_id", "token_imp"}})));
  const BattleAbilityResult result = use(wild, Position{10, 4});
  ASSERT_TRUE(result.success);
  // A neutral user has no owner, so the token has none either, and its id starts with "neutral" in
  // place of a player's name.
  EXPECT_EQ(result.summonedUnit->owner, std::nullopt);
  EXPECT_EQ(result.summonedUnit->instanceId.rfind("neutral_token_", 0), 0u);
}

struct SummonFailureCase {
  std::string name;
  Json params;
  // Left empty for a player who chose no cell.
  std::optional<Position> cell;
  std::string message;
  friend void PrintTo(const SummonFailureCase& c, std::ostream* out) { *out << c.name; }
};

class BattleAbilitySummonFailure : public BattleAbilitySummonTest,
                                   public ::testing::WithParamInterface<SummonFailureCase> {};

TEST_P(BattleAbilitySummonFailure, IsRefusedBeforePaymentAndSummonsNothing) {
  const SummonFailureCase& c = GetParam();
  const UnitRef unit = summoner(c.params);
  const std::size_t units = match->unitsById().size();
  const BattleAbilityResult result = use(unit, c.cell);
  EXPECT_FALSE(result.success);
  EXPECT_EQ(result.message, c.message);
  EXPECT_EQ(result.flowPaid, 0);
  EXPECT_EQ(one().flow, 4);
  EXPECT_EQ(result.summonedUnit, nullptr);
  // Stays empty even in the cases where a cell was passed in, so a failed result does not echo the
  // choice.
  EXPECT_EQ(result.targetPosition, std::nullopt);
  EXPECT_EQ(match->unitsById().size(), units);
  EXPECT_FALSE(unit->hasMoved);
  EXPECT_FALSE(unit->hasAttacked);
}

// The last two cases name the free neighbour (10, 6), so the cell is in order and the token has to
// be the reason. (10, 7) is a free cell too, but two columns from the user.
INSTANTIATE_TEST_SUITE_P(Cases, BattleAbilitySummonFailure,
                         ::testing::Values(SummonFailureCase{"NoCell", Json{{"token_id", "token_imp"}}, std::nullopt,
                                                             "No target position selected"},
                                           SummonFailureCase{"NotBesideTheUser", Json{{"token_id", "token_imp"}},
                                                             Position{10, 7}, "Invalid placement position"},
                                           SummonFailureCase{"NoTokenId", Json::object(), Position{10, 6},
                                                             "No token ID specified in ability"},
                                           SummonFailureCase{"UnknownToken", Json{{"token_id", "token_ghost"}},
                                                             Position{10, 6}, "Token card not found: token_ghost"}),
                         [](const auto& info) { return info.param.name; });

// The placements do not look at the terrain, but a token the board refuses is never summoned, and
// the use is refused before it is paid for or any id is spent on the token.
TEST_F(BattleAbilitySummonTest, ABlockedCellTheMatchRefusesIsRefusedBeforePayment) {
  const UnitRef unit = summoner();
  match.terrain({10, 6}, TileType::blocked);
  // Index 1 is the right-hand neighbour in the order left, right, above, below. It is offered
  // despite being blocked, so the refusal that follows comes from the use and not from the list of
  // placements.
  ASSERT_EQ(BattleAbilitySystem::canUseBattleAbility(*unit, match.state()).validPositions.at(1), (Position{10, 6}));
  const std::size_t units = match->unitsById().size();
  // Read before the use and compared after it, to show that no id was drawn for the token that
  // could not be placed.
  const std::uint64_t idsGiven = match->ids().count();

  const BattleAbilityResult result = use(unit, Position{10, 6});
  EXPECT_FALSE(result.success);
  EXPECT_EQ(result.message, "Cannot place Imp at Position(10, 6)");
  EXPECT_EQ(result.summonedUnit, nullptr);
  EXPECT_EQ(result.flowPaid, 0);
  EXPECT_EQ(one().flow, 4);
  EXPECT_EQ(match->ids().count(), idsGiven);
  EXPECT_EQ(match->unitsById().size(), units);
  EXPECT_EQ(match->unitAt({10, 6}), nullptr);
  EXPECT_FALSE(unit->hasMoved);
}

// --- Healing and debuffs

TEST_F(BattleAbilityTest, HealScalesWithTheChosenFlow) {
  const UnitRef healer = user(withCostConfig(
      battle("heal_target", Json{{"range", 2}}),
      EffectCost{.type = "pay_flow_variable", .params = Json{{"min", 2}, {"max", 5}, {"scale_effect", 3}}}));
  // A maximum of 20 leaves room for the full 12; at the usual 10 the cap would hide the scaling.
  const UnitRef patient = match.unit(Player::player1, {10, 7}, unitCard("Patient").hp(20));
  patient->hp = 2;
  setFlow(5);
  // Has to be open before the use, since it collects what is logged during its lifetime.
  log::ScopedCapture capture;

  const BattleAbilityResult result = use(healer, Position{10, 7}, nullptr, 4);
  ASSERT_TRUE(result.success);
  EXPECT_EQ(result.healedAmount, 12);
  EXPECT_EQ(patient->hp, 14);
  EXPECT_EQ(result.flowPaid, 4);
  EXPECT_EQ(one().flow, 1);
  EXPECT_EQ(result.message, "Mystic healed Patient for 12 HP");
  EXPECT_EQ(result.targetPosition, (Position{10, 7}));
  EXPECT_EQ(result.targetUnitId, patient->instanceId);
  EXPECT_TRUE(capture.contains("[BattleAbility] Mystic healed Patient for 12 HP (cost: 4 Flow)"));
}

// The ability is worth 5, but the patient lacks only 2 of its 10 hp. The result reports the 2
// actually restored, not the 5 offered.
TEST_F(BattleAbilityTest, HealWithoutAChosenAmountUsesTheAbilityValueAndStopsAtTheMaximum) {
  CardEffect heal = battle("heal_target");
  heal.intValue = 5;
  const UnitRef healer = user(heal);
  const UnitRef patient = match.unit(Player::player1, {10, 6});
  patient->hp = 8;
  const BattleAbilityResult result = use(healer, Position{10, 6});
  EXPECT_EQ(result.healedAmount, 2);
  EXPECT_EQ(patient->hp, 10);
}

struct TargetFailureCase {
  std::string name;
  std::string keyword;
  std::optional<Position> cell;
  std::string message;
  friend void PrintTo(const TargetFailureCase& c, std::ostream* out) { *out << c.name; }
};

class BattleAbilityTargetFailure : public BattleAbilityTest, public ::testing::WithParamInterface<TargetFailureCase> {};

TEST_P(BattleAbilityTargetFailure, IsRefusedBeforePaymentAndTouchesNoUnit) {
  const TargetFailureCase& c = GetParam();
  // The same parameters and cost serve all keywords. The heal amount plays no part in the debuff
  // and damage cases.
  const UnitRef unit = user(battle(c.keyword, Json{{"heal_amount", 4}}, Json{{"type", "flow"}, {"amount", 2}}));
  // Gives the ability a hurt unit within reach, so the check passes and the refusal has to come
  // from the chosen cell or the keyword.
  const UnitRef near = match.unit(Player::player2, {10, 6});
  near->hp = 3;
  // One row and one column from the user makes a distance of 2, past the default range of 1.
  const UnitRef far = match.unit(Player::player2, {11, 6});
  far->hp = 3;
  setFlow(5);

  const BattleAbilityResult result = use(unit, c.cell);
  EXPECT_FALSE(result.success);
  EXPECT_EQ(result.message, c.message);
  EXPECT_EQ(result.flowPaid, 0);
  EXPECT_EQ(one().flow, 5);
  EXPECT_EQ(result.healedAmount, 0);
  EXPECT_EQ(result.targetUnitId, std::nullopt);
  EXPECT_EQ(far->hp, 3);
  EXPECT_TRUE(far->debuffs.empty());
  EXPECT_FALSE(unit->hasMoved);
}

// HealEmptyCell picks a cell in range with nobody on it, which has a message of its own apart from
// being out of range. The damage_target case aims at the unit in reach, so the keyword alone can
// be what refuses it.
INSTANTIATE_TEST_SUITE_P(
    Cases, BattleAbilityTargetFailure,
    ::testing::Values(TargetFailureCase{"HealNoCell", "heal_target", std::nullopt, "No target selected"},
                      TargetFailureCase{"HealEmptyCell", "heal_target", Position{9, 5}, "No unit at target position"},
                      TargetFailureCase{"HealTwoStepsAway", "heal_target", Position{11, 6}, "Target out of range"},
                      TargetFailureCase{"DebuffNoCell", "apply_debuff", std::nullopt, "No target selected"},
                      TargetFailureCase{"DebuffTwoStepsAway", "apply_debuff", Position{11, 6}, "Target out of range"},
                      TargetFailureCase{"DamageTargetHasNoRule", "damage_target", Position{10, 6},
                                        "Unknown battle ability effect: damage_target"}),
    [](const auto& info) { return info.param.name; });

TEST_F(BattleAbilityTest, DebuffIsBuiltFromTheParameters) {
  const UnitRef caster = user(battle("apply_debuff", Json{{"name", "Hex"},
                                                          {"category", "curse"},
                                                          {"duration_mode", "battle_based"},
                                                          {"duration", 2},
                                                          {"max_stacks", 1},
                                                          {"stats", {{"atk", -2.6}, {"def", -1}}},
                                                          {"icon_id", "icon_hex"}}));
  const UnitRef victim = match.unit(Player::player2, {10, 6}, unitCard("Victim"));
  // A turn number other than the starting one makes it visible that both applied fields below are
  // taken from it.
  match->turnNumber = 4;
  log::ScopedCapture capture;

  const BattleAbilityResult result = use(caster, Position{10, 6});
  ASSERT_TRUE(result.success);
  EXPECT_EQ(result.message, "Mystic applied Hex to Victim");
  EXPECT_EQ(result.targetUnitId, victim->instanceId);
  ASSERT_EQ(victim->debuffs.size(), 1u);
  const BuffDebuffInstance& hex = victim->debuffs.front();
  // Read after the use, so the number in the id is the match's counter as it stands once the
  // debuff has been made.
  EXPECT_EQ(hex.id, "debuff_" + caster->instanceId + "_" + std::to_string(match->instanceCounter()));
  EXPECT_EQ(hex.type, BuffDebuffType::debuff);
  EXPECT_EQ(hex.category, BuffDebuffCategory::curse);
  EXPECT_EQ(hex.durationMode, DurationMode::battleBased);
  // The single "duration" parameter fills both the remaining and the maximum duration.
  EXPECT_EQ(hex.remainingDuration, 2);
  EXPECT_EQ(hex.maxDuration, 2);
  EXPECT_EQ(hex.maxStacks, 1);
  // Fractions are cut toward zero: -2.6 becomes -2 and not -3.
  EXPECT_EQ(hex.statModifiers, (StatMap{{"atk", -2}, {"def", -1}}));
  EXPECT_EQ(hex.iconId, "icon_hex");
  EXPECT_EQ(hex.sourceCardId, caster->card->id);
  EXPECT_EQ(hex.sourceName, "Mystic");
  EXPECT_EQ(hex.appliedTurn, 4);
  EXPECT_EQ(hex.appliedBattlePhase, 4);
  EXPECT_TRUE(capture.contains("[BattleAbility] Mystic applied Hex to Victim for 2 turns"));
}

// Deliberate: only the mode names and "battle_based" / "turn_based" are understood, so
// "end_of_turn" counts down by turns.
TEST_F(BattleAbilityTest, DebuffDefaultsAndUnknownWords) {
  const UnitRef caster = user(battle("apply_debuff", Json{{"category", "arcane"}, {"duration_mode", "end_of_turn"}}));
  const UnitRef victim = match.unit(Player::player2, {10, 6});
  // Stops the test when the use fails, since there would be no debuff to look at below.
  ASSERT_TRUE(use(caster, Position{10, 6}).success);
  const BuffDebuffInstance& debuff = victim->debuffs.at(0);
  EXPECT_EQ(debuff.name, "Debuff");
  EXPECT_EQ(debuff.category, BuffDebuffCategory::magical);
  EXPECT_EQ(debuff.durationMode, DurationMode::turnBased);
  EXPECT_EQ(debuff.remainingDuration, 1);
  EXPECT_EQ(debuff.maxStacks, std::nullopt);
  EXPECT_TRUE(debuff.statModifiers.empty());
}

// Both ids share the prefix and the caster's id, so the counter at their end has to differ. It
// moves on with each debuff, whatever the clock says.
TEST_F(BattleAbilityTest, TwoDebuffsInOneMillisecondHaveDifferentIds) {
  const UnitRef caster = user(battle("apply_debuff", Json{{"name", "Hex"}}));
  const UnitRef first = match.unit(Player::player2, {10, 6});
  const UnitRef second = match.unit(Player::player2, {10, 4});
  ASSERT_TRUE(use(caster, Position{10, 6}).success);
  ASSERT_TRUE(use(caster, Position{10, 4}).success);
  EXPECT_NE(first->debuffs.at(0).id, second->debuffs.at(0).id);
}

TEST_F(BattleAbilityTest, BuffSelfAddsTheBuffAndItsStatusOnce) {
  const UnitRef unit =
      user(battle("apply_buff_self",
                  Json{{"name", "Rage"}, {"duration_mode", "battleBased"}, {"duration", 3}, {"stats", {{"atk", 2}}}}));
  log::ScopedCapture capture;
  const BattleAbilityResult result = use(unit);
  ASSERT_TRUE(result.success);
  EXPECT_EQ(result.message, "Mystic gained Rage");
  EXPECT_EQ(result.targetPosition, unit->position);
  EXPECT_EQ(result.targetUnitId, unit->instanceId);
  ASSERT_EQ(unit->buffs.size(), 1u);
  EXPECT_EQ(unit->buffs[0].type, BuffDebuffType::buff);
  EXPECT_EQ(unit->buffs[0].id.rfind("buff_" + unit->instanceId + "_", 0), 0u);
  // The stats are not merely stored with the buff: atk 2 also shows up in the unit's bonuses under
  // the buff source.
  EXPECT_EQ(unit->bonuses[BonusSource::buff].atk, 2);
  EXPECT_EQ(unit->statuses, std::vector<std::string>{"Rage"});
  EXPECT_TRUE(capture.contains("[BattleAbility] Mystic applied Rage to self for 3 battle phases"));

  // The second use succeeds, but the status list must still hold "Rage" just once.
  unit->hasMoved = false;
  ASSERT_TRUE(use(unit).success);
  EXPECT_EQ(unit->statuses, std::vector<std::string>{"Rage"});
}

// --- Flame Wave

TEST_F(BattleAbilityTest, FlameWaveReportsItsLineAndDealsNoDamage) {
  const UnitRef unit = user(battle("line_aoe_damage", Json{{"damage", 5}}));
  const UnitRef inTheWay = match.unit(Player::player2, {10, 6});
  log::ScopedCapture capture;

  // The click at (10, 9) lies one cell past the end of the line and is not among the affected
  // cells; it merely points to the right.
  const BattleAbilityResult result = use(unit, Position{10, 9});
  ASSERT_TRUE(result.success);
  EXPECT_EQ(result.message, "Mystic unleashed Flame Wave!");
  EXPECT_EQ(result.affectedPositions, (Cells{{10, 6}, {10, 7}, {10, 8}}));
  // Still at 10 hp although it stands on the first cell and the ability names 5 damage. The use
  // reports the affected cells and leaves the unit's hp alone.
  EXPECT_EQ(inTheWay->hp, 10);
  EXPECT_TRUE(unit->hasMoved);
  EXPECT_TRUE(unit->hasAttacked);
  EXPECT_TRUE(capture.contains("[BattleAbility] Mystic used Flame Wave targeting 3 tiles"));
}

TEST_F(BattleAbilityTest, FlameWaveAtADiagonalCellIsRefusedBeforePayment) {
  // An hp cost shows up on the user itself: a payment would lower it from 10 to 8.
  const UnitRef unit = user(battle("line_aoe_damage", Json::object(), Json{{"type", "hp"}, {"amount", 2}}));
  const BattleAbilityResult result = use(unit, Position{11, 6});
  EXPECT_FALSE(result.success);
  EXPECT_EQ(result.message, "Invalid direction");
  EXPECT_EQ(result.hpSacrificed, 0);
  EXPECT_EQ(unit->hp, 10);
  EXPECT_TRUE(result.affectedPositions.empty());
  EXPECT_FALSE(unit->hasAttacked);

  // Choosing no cell has its own message, apart from choosing one that gives no direction, and it
  // costs nothing either.
  EXPECT_EQ(use(unit).message, "No direction selected");
  EXPECT_EQ(unit->hp, 10);
}

}  // namespace
}  // namespace zv
