/*
 * Follows an activated ability from its card text to its effect on a match. The first half reads a
 * card effect into an ability with a cost, a frequency and parameters; the second half runs the
 * system on a board. There, canUseAbility judges whether a use is allowed in a given phase, and
 * useAbility pays the cost, carries out the keyword and counts the use. Counts are kept per unit
 * and ability index until resetTurnUsage clears them, so what one call uses up decides the answer
 * of the next check.
 */
#include "game/core/systems/activated_ability_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/json/json.h"
#include "support/match_builder.h"

namespace zv {
namespace {

using test::MatchTest;
using test::unitCard;

// Makes an effect with the trigger that marks it as activated. A null cost means free, and an
// unset frequency falls back to once per main phase. The fixed description turns up again in the
// result message of a use.
CardEffect activated(std::string keyword, Json cost = nullptr, std::optional<std::string> frequency = std::nullopt) {
  return CardEffect{.trigger = "activated_ability",
                    .effect = std::move(keyword),
                    .description = "Does its thing",
                    .frequency = std::move(frequency),
                    .cost = std::move(cost)};
}

// --- Reading an ability -----------------------------------------------------------------------------

struct CostCase {
  std::string name;
  Json cost;
  // When set, this takes precedence over the plain cost value.
  std::optional<EffectCost> costConfig;
  AbilityCostType type;
  // Amount read from the cost; for a tap, or when there is no cost, it is 0 rather than 1.
  int amount;
  friend void PrintTo(const CostCase& c, std::ostream* out) { *out << c.name; }
};

class ActivatedAbilityCost : public ::testing::TestWithParam<CostCase> {};

TEST_P(ActivatedAbilityCost, IsReadFromTheCostConfigOrTheCostValue) {
  const CostCase& c = GetParam();
  CardEffect effect = activated("draw_cards", c.cost);
  effect.costConfig = c.costConfig;
  const ActivatedAbility ability = ActivatedAbility::fromEffect(effect);
  // Comparing table names instead of the enumerators lets a failure show readable words.
  EXPECT_EQ(kAbilityCostTypeTable.name(ability.costType), kAbilityCostTypeTable.name(c.type));
  EXPECT_EQ(ability.costAmount, c.amount);
}

// A cost given as text has a fixed amount: 1 for a discard, 0 for a tap. A cost given as a map may
// name its amount "count", "amount" or "value"; a fraction is cut, so 2.9 becomes 2, and a map
// without any of them costs 1. An unknown word in a map makes the type none but keeps the amount,
// here 4, so the type has to be looked at before the amount. In "CostConfigWins" the text says
// tap, yet the config's 4 gold is what counts.
INSTANTIATE_TEST_SUITE_P(
    Cases, ActivatedAbilityCost,
    ::testing::Values(
        CostCase{"NoCost", nullptr, std::nullopt, AbilityCostType::none, 0},
        CostCase{"TextDiscard", "discard", std::nullopt, AbilityCostType::discardCard, 1},
        CostCase{"TextDiscardCard", "discard_card", std::nullopt, AbilityCostType::discardCard, 1},
        CostCase{"TextTap", "tap", std::nullopt, AbilityCostType::tap, 0},
        CostCase{"OtherTextCostsNothing", "pay_flow", std::nullopt, AbilityCostType::none, 0},
        CostCase{"NumberCostsNothing", 5, std::nullopt, AbilityCostType::none, 0},
        CostCase{"MapCount", Json{{"type", "discard"}, {"count", 2}}, std::nullopt, AbilityCostType::discardCard, 2},
        CostCase{"MapAmount", Json{{"type", "flow"}, {"amount", 3}}, std::nullopt, AbilityCostType::payFlow, 3},
        CostCase{"MapValueTruncated", Json{{"type", "gold"}, {"value", 2.9}}, std::nullopt, AbilityCostType::payGold,
                 2},
        CostCase{"MapWithoutAmountCostsOne", Json{{"type", "hp"}}, std::nullopt, AbilityCostType::sacrificeHp, 1},
        CostCase{"MapUnknownWord", Json{{"type", "mana"}, {"amount", 4}}, std::nullopt, AbilityCostType::none, 4},
        CostCase{"CostConfigWins", "tap", EffectCost{.type = "pay_gold", .amount = 4}, AbilityCostType::payGold, 4},
        CostCase{"CostConfigTap", nullptr, EffectCost{.type = "tap", .amount = 0}, AbilityCostType::tap, 0}),
    [](const auto& info) { return info.param.name; });

struct FrequencyCase {
  std::string name;
  std::optional<std::string> frequency;
  AbilityFrequency expected;
  // Uses allowed per turn, which can differ from 1 even when the kind is oncePerTurn.
  int uses;
  friend void PrintTo(const FrequencyCase& c, std::ostream* out) { *out << c.name; }
};

class ActivatedAbilityFrequencyReading : public ::testing::TestWithParam<FrequencyCase> {};

TEST_P(ActivatedAbilityFrequencyReading, GivesTheKindAndTheUsesPerTurn) {
  const FrequencyCase& c = GetParam();
  const ActivatedAbility ability = ActivatedAbility::fromEffect(activated("draw_cards", nullptr, c.frequency));
  EXPECT_EQ(kAbilityFrequencyTable.name(ability.frequency), kAbilityFrequencyTable.name(c.expected));
  EXPECT_EQ(ability.maxUsesPerTurn, c.uses);
}

// A number before "_per_turn" sets the uses and gives the kind oncePerTurn, even inside longer
// text: "up_to_12_per_turn" allows 12. Eleven digits do not fit an int, so that case falls back to
// 1 use while keeping its kind. "twice_per_turn" holds no digits and is treated like any unknown
// word, as once per main phase.
INSTANTIATE_TEST_SUITE_P(
    Cases, ActivatedAbilityFrequencyReading,
    ::testing::Values(FrequencyCase{"None", std::nullopt, AbilityFrequency::oncePerMainPhase, 1},
                      FrequencyCase{"OncePerTurn", "once_per_turn", AbilityFrequency::oncePerTurn, 1},
                      FrequencyCase{"OncePerMainPhase", "once_per_main_phase", AbilityFrequency::oncePerMainPhase, 1},
                      FrequencyCase{"Unlimited", "unlimited", AbilityFrequency::unlimited, 999},
                      FrequencyCase{"ThreePerTurn", "3_per_turn", AbilityFrequency::oncePerTurn, 3},
                      FrequencyCase{"ZeroPerTurn", "0_per_turn", AbilityFrequency::oncePerTurn, 0},
                      FrequencyCase{"DigitsInsideText", "up_to_12_per_turn", AbilityFrequency::oncePerTurn, 12},
                      FrequencyCase{"TooLongToParse", "99999999999_per_turn", AbilityFrequency::oncePerTurn, 1},
                      FrequencyCase{"WordsAreNotDigits", "twice_per_turn", AbilityFrequency::oncePerMainPhase, 1},
                      FrequencyCase{"Unknown", "daily", AbilityFrequency::oncePerMainPhase, 1}),
    [](const auto& info) { return info.param.name; });

TEST(ActivatedAbilityReading, TakesParametersFromTheFirstValueMemberPresent) {
  CardEffect effect = activated("discard_for_flow");
  effect.intValue = 3;
  effect.valueMap = Json{{"flow_gain", 2}};
  // The integer is wrapped under the key "value" and hides the map; only after it is reset does
  // the map come through, unchanged.
  EXPECT_EQ(ActivatedAbility::fromEffect(effect).params, (Json{{"value", 3}}));

  effect.intValue.reset();
  EXPECT_EQ(ActivatedAbility::fromEffect(effect).params, (Json{{"flow_gain", 2}}));

  CardEffect plain = activated("draw_cards");
  plain.value = 4;
  EXPECT_EQ(ActivatedAbility::fromEffect(plain).params, (Json{{"value", 4}}));
  // Text is not taken over as a parameter, so the result is an empty object rather than null.
  plain.value = "lots";
  EXPECT_EQ(ActivatedAbility::fromEffect(plain).params, Json::object());
}

// Stat modifiers take the place of the value but add no parameters themselves, so even a plain 5
// does not come through.
TEST(ActivatedAbilityReading, StatModsHideTheValue) {
  CardEffect effect = activated("tap_for_buff");
  effect.statMods = StatModTemplate{.statChanges = {{"atk", 2}}};
  effect.value = 5;
  EXPECT_EQ(ActivatedAbility::fromEffect(effect).params, Json::object());
}

TEST(ActivatedAbilityReading, TokenAndPlacementComeFromTheParameters) {
  CardEffect effect = activated("summon_token");
  effect.valueMap = Json{{"token_id", "token_wisp"}};
  const ActivatedAbility ability = ActivatedAbility::fromEffect(effect);
  EXPECT_EQ(ability.tokenId(), "token_wisp");
  // The map names no placement, so this is the default.
  EXPECT_EQ(ability.placementType(), "adjacent");
  EXPECT_EQ(ability.description, "Does its thing");
}

// --- The system on a board --------------------------------------------------------------------------

class ActivatedAbilityTest : public MatchTest {
 protected:
  ActivatedAbilityTest() {
    // Gathers each line the system writes, so tests can check both the wording and the order.
    system.onLog = [this](const std::string& line) { logLines.push_back(line); };
  }

  // A player 1 unit at (10, 7) whose card holds the abilities, after a passive that must not count.
  UnitRef unitWith(std::vector<CardEffect> abilities, int hp = 10) {
    // The flying passive comes before the abilities on the card, so an index that counted passives
    // too would be off by one in every test using this helper. The unit has 10 hit points unless
    // told otherwise.
    test::CardBuilder card = unitCard("Adept").hp(hp).passive("flying");
    for (CardEffect& ability : abilities) card.effect(std::move(ability));
    return match.unit(Player::player1, {10, 7}, card);
  }

  // Asks without using anything up. The phase is an argument here and is not read from the match,
  // so a test can try any phase without moving the match to it.
  AbilityCheckResult check(const UnitRef& unit, int index = 0, GamePhase phase = GamePhase::mainPhase) const {
    return system.canUseAbility(*unit, index, match.state(), phase);
  }

  // The whole line has to match, including the prefix and the indent after it.
  bool logged(const std::string& line) const {
    return std::find(logLines.begin(), logLines.end(), line) != logLines.end();
  }

  PlayerState& one() { return match.player(Player::player1); }

  ActivatedAbilitySystem system;
  std::vector<std::string> logLines;
};

TEST_F(ActivatedAbilityTest, ListsOnlyActivatedEffectsInCardOrder) {
  // The on_kill effect in the middle is skipped, so heal_self has index 1 and not 2. The same
  // numbering is used by canUseAbility and useAbility.
  const UnitRef unit = unitWith(
      {activated("draw_cards"), CardEffect{.trigger = "on_kill", .effect = "gain_flow"}, activated("heal_self")});
  const std::vector<ActivatedAbility> abilities = ActivatedAbilitySystem::getActivatedAbilities(*unit);
  ASSERT_EQ(abilities.size(), 2u);
  EXPECT_EQ(abilities[0].effect, "draw_cards");
  EXPECT_EQ(abilities[1].effect, "heal_self");
  EXPECT_TRUE(ActivatedAbilitySystem::hasActivatedAbilities(*unit));
  EXPECT_FALSE(ActivatedAbilitySystem::hasActivatedAbilities(*match.unit(Player::player1, {10, 8})));
}

struct UsesCase {
  std::string name;
  std::optional<std::string> frequency;
  GamePhase phase;
  // Number of uses that succeed before the check refuses; 0 means that the very first check
  // already does.
  int allowedUses;
  std::string refusal;
  friend void PrintTo(const UsesCase& c, std::ostream* out) { *out << c.name; }
};

class ActivatedAbilityFrequency : public ActivatedAbilityTest, public ::testing::WithParamInterface<UsesCase> {};

TEST_P(ActivatedAbilityFrequency, AllowsItsUsesThenRefuses) {
  const UsesCase& c = GetParam();
  // This ability is free and its keyword leaves the unit able to act again, so only the phase and
  // the use count can end the loop.
  const UnitRef unit = unitWith({activated("sacrifice_for_damage", nullptr, c.frequency)});
  int uses = 0;
  AbilityCheckResult result = check(unit, 0, c.phase);
  // The bound ends the loop even if the check never refuses; the count compared below would then
  // be too high and fail the test.
  while (result.canUse && uses <= kUnlimitedAbilityUses) {
    // useAbility is given no phase, so the phase rule is applied by the check before it.
    ASSERT_TRUE(system.useAbility(*unit, 0, match.state(), nullptr).success);
    ++uses;
    result = check(unit, 0, c.phase);
  }
  EXPECT_EQ(uses, c.allowedUses);
  EXPECT_EQ(result.reason, c.refusal);
}

// The once-per-main-phase kind is refused outside the main phase, while a per-turn kind also works
// in the battle and end phases. "Unlimited" is really a limit of 999, after which it is refused
// like the rest. "0_per_turn" gives the already-used reason without a single use having been made.
INSTANTIATE_TEST_SUITE_P(
    Cases, ActivatedAbilityFrequency,
    ::testing::Values(
        UsesCase{"NoneOnceInMainPhase", std::nullopt, GamePhase::mainPhase, 1, "Already used this ability this turn"},
        UsesCase{"NoneNotInBattle", std::nullopt, GamePhase::battlePhase, 0, "Can only use during Main Phase"},
        UsesCase{"NoneNotInStandby", std::nullopt, GamePhase::standbyPhase, 0, "Can only use during Main Phase"},
        UsesCase{"TwoPerTurnInBattle", "2_per_turn", GamePhase::battlePhase, 2, "Already used this ability this turn"},
        UsesCase{"OncePerTurnInEndPhase", "once_per_turn", GamePhase::endPhase, 1,
                 "Already used this ability this turn"},
        UsesCase{"TwicePerTurnIsMainPhaseOnly", "twice_per_turn", GamePhase::battlePhase, 0,
                 "Can only use during Main Phase"},
        UsesCase{"TwicePerTurnOnceInMain", "twice_per_turn", GamePhase::mainPhase, 1,
                 "Already used this ability this turn"},
        UsesCase{"ZeroPerTurnNever", "0_per_turn", GamePhase::mainPhase, 0, "Already used this ability this turn"},
        UsesCase{"Unlimited", "unlimited", GamePhase::battlePhase, 999, "Already used this ability this turn"}),
    [](const auto& info) { return info.param.name; });

TEST_F(ActivatedAbilityTest, CountsEachAbilityOfEachUnitApart) {
  const UnitRef unit = unitWith({activated("draw_cards"), activated("sacrifice_for_damage")});
  // Holds the same keyword at the same index, so only the instance id separates its count from the
  // first unit's.
  const UnitRef other = match.unit(Player::player1, {10, 8}, unitCard("Twin").effect(activated("draw_cards")));
  ASSERT_TRUE(system.useAbility(*unit, 0, match.state(), nullptr).success);
  EXPECT_EQ(system.usageTracker.getUsageCount(unit->instanceId, 0), 1);
  EXPECT_EQ(system.usageTracker.getUsageCount(unit->instanceId, 1), 0);
  EXPECT_TRUE(check(unit, 1).canUse);
  EXPECT_TRUE(check(other, 0).canUse);
}

TEST_F(ActivatedAbilityTest, ResetTurnUsageClearsEveryCount) {
  const UnitRef unit = unitWith({activated("draw_cards")});
  ASSERT_TRUE(system.useAbility(*unit, 0, match.state(), nullptr).success);
  ASSERT_FALSE(check(unit).canUse);
  system.resetTurnUsage();
  EXPECT_EQ(system.usageTracker.getUsageCount(unit->instanceId, 0), 0);
  // The reset empties the map instead of writing zeros, and an absent entry reads as 0.
  EXPECT_TRUE(system.usageTracker.usageCounts.empty());
  EXPECT_TRUE(check(unit).canUse);
  EXPECT_TRUE(logged("[ActivatedAbility] Reset all ability usage for new turn"));
}

TEST_F(ActivatedAbilityTest, RefusesAnIndexOutsideTheList) {
  const UnitRef unit = unitWith({activated("draw_cards")});
  // The card has one ability, so 0 is the only valid index; -1 and 1 are the nearest values on
  // either side.
  EXPECT_EQ(check(unit, -1).reason, "Invalid ability index");
  EXPECT_EQ(check(unit, 1).reason, "Invalid ability index");
  // useAbility tests the index itself, so a caller that skips the check gets the same message and
  // no use is counted.
  EXPECT_EQ(system.useAbility(*unit, 1, match.state(), nullptr).message, "Invalid ability index");
  EXPECT_TRUE(system.usageTracker.usageCounts.empty());
}

TEST_F(ActivatedAbilityTest, RefusesANeutralUnitBeforeAnyOtherTest) {
  const UnitRef wild = match.neutral({5, 5}, unitCard("Wild").effect(activated("draw_cards")));
  // The battle phase alone would be reason enough to refuse this ability, so the answer shows that
  // neutrality is tested before the phase.
  EXPECT_EQ(check(wild, 0, GamePhase::battlePhase).reason, "Neutral units cannot use abilities");
  const AbilityUseResult used = system.useAbility(*wild, 0, match.state(), nullptr);
  EXPECT_FALSE(used.success);
  EXPECT_EQ(used.message, "Neutral units cannot use abilities");
}

struct ActivatedAbilitySystemRefusalCase {
  std::string name;
  Json cost;
  std::string keyword;
  // Brings the match or the unit into the state that should be refused.
  std::function<void(test::TestMatch&, UnitOnBoard&)> setUp;
  std::string reason;
  friend void PrintTo(const ActivatedAbilitySystemRefusalCase& c, std::ostream* out) { *out << c.name; }
};

class ActivatedAbilityRefusal : public ActivatedAbilityTest,
                                public ::testing::WithParamInterface<ActivatedAbilitySystemRefusalCase> {};

TEST_P(ActivatedAbilityRefusal, NamesTheFirstFailedTest) {
  const ActivatedAbilitySystemRefusalCase& c = GetParam();
  // An unlimited frequency together with the default main phase keeps the use count and the phase
  // from refusing first.
  const UnitRef unit = unitWith({activated(c.keyword, c.cost, "unlimited")});
  // Has to run after the unit is placed, since it changes that very unit or the player who owns
  // it.
  c.setUp(match, *unit);
  EXPECT_EQ(check(unit).canUse, false);
  EXPECT_EQ(check(unit).reason, c.reason);
}

// Each case fails by a small margin or a single condition. A sacrifice has to leave at least 1 hit
// point, so paying 3 out of 3 is refused. "CostBeforeDeath" breaks two rules at once, a dead unit
// and no flow, and the answer names the cost, which fixes the order of those tests. A heal is also
// refused above the maximum, at 12 of 10, and not only exactly at it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ActivatedAbilityRefusal,
    ::testing::Values(
        ActivatedAbilitySystemRefusalCase{
            "TwoCardsToDiscard", Json{{"type", "discard"}, {"count", 2}}, "draw_cards",
            [](test::TestMatch& m, UnitOnBoard&) { m.hand(Player::player1, {unitCard("Only")}); },
            "Need 2 card(s) to discard"},
        ActivatedAbilitySystemRefusalCase{"TextDiscardWithEmptyHand", "discard", "draw_cards",
                                          [](test::TestMatch&, UnitOnBoard&) {}, "Need 1 card(s) to discard"},
        ActivatedAbilitySystemRefusalCase{"Flow", Json{{"type", "flow"}, {"amount", 3}}, "draw_cards",
                                          [](test::TestMatch& m, UnitOnBoard&) { m.player(Player::player1).flow = 2; },
                                          "Need 3 flow (have 2)"},
        ActivatedAbilitySystemRefusalCase{"Gold", Json{{"type", "gold"}, {"amount", 5}}, "draw_cards",
                                          [](test::TestMatch& m, UnitOnBoard&) { m.gold(Player::player1, 1); },
                                          "Need 5 gold (have 1)"},
        ActivatedAbilitySystemRefusalCase{"SacrificeWouldKill", Json{{"type", "hp"}, {"amount", 3}}, "draw_cards",
                                          [](test::TestMatch&, UnitOnBoard& u) { u.hp = 3; },
                                          "Not enough HP to sacrifice (would kill unit)"},
        ActivatedAbilitySystemRefusalCase{"TappedByAnyMeans", "tap", "draw_cards",
                                          [](test::TestMatch&, UnitOnBoard& u) { u.isTapped = true; },
                                          "Unit is already tapped"},
        ActivatedAbilitySystemRefusalCase{"Dead", nullptr, "draw_cards",
                                          [](test::TestMatch&, UnitOnBoard& u) { u.hp = 0; }, "Unit is dead"},
        ActivatedAbilitySystemRefusalCase{"CostBeforeDeath", Json{{"type", "flow"}, {"amount", 1}}, "draw_cards",
                                          [](test::TestMatch& m, UnitOnBoard& u) {
                                            u.hp = 0;
                                            m.player(Player::player1).flow = 0;
                                          },
                                          "Need 1 flow (have 0)"},
        ActivatedAbilitySystemRefusalCase{"NotYourTurn", nullptr, "draw_cards",
                                          [](test::TestMatch& m, UnitOnBoard&) { m->currentPlayer = Player::player2; },
                                          "Not your unit"},
        ActivatedAbilitySystemRefusalCase{"HealAtFullHp", nullptr, "heal_self", [](test::TestMatch&, UnitOnBoard&) {},
                                          "Already at full HP"},
        ActivatedAbilitySystemRefusalCase{"HealAboveMaximum", nullptr, "heal_self",
                                          [](test::TestMatch&, UnitOnBoard& u) { u.hp = 12; }, "Already at full HP"}),
    [](const auto& info) { return info.param.name; });

TEST_F(ActivatedAbilityTest, AllowsAHealOnePointBelowAMaximumRaisedByBonuses) {
  const UnitRef unit = unitWith({activated("heal_self")});
  // Raises the maximum from 10 to 12, so 12 is full and 11 leaves one point to heal. Measured
  // against the card's 10 alone, both would be refused.
  unit->bonuses[BonusSource::permanent].hp = 2;
  unit->hp = 12;
  EXPECT_FALSE(check(unit).canUse);
  unit->hp = 11;
  EXPECT_TRUE(check(unit).canUse);
  // An allowed use carries no reason at all, not an empty text.
  EXPECT_EQ(check(unit).reason, std::nullopt);
}

TEST_F(ActivatedAbilityTest, DiscardNeedsTheChosenCardFromTheHand) {
  const CardRef kept = unitCard("Kept");
  match.hand(Player::player1, {kept});
  const UnitRef unit = unitWith({activated("draw_cards", "discard")});

  // The hand does hold a card, so the check would pass; the use still fails because the player has
  // not chosen which card to give up.
  const AbilityUseResult none = system.useAbility(*unit, 0, match.state(), nullptr);
  EXPECT_FALSE(none.success);
  EXPECT_EQ(none.message, "Must select a card to discard");
  const AbilityUseResult stranger = system.useAbility(*unit, 0, match.state(), unitCard("Stranger"));
  EXPECT_EQ(stranger.message, "Card not in hand");

  // Nothing was paid or counted; only the opening log line was written.
  EXPECT_EQ(one().hand, std::vector<CardRef>{kept});
  EXPECT_TRUE(one().scrapPile.empty());
  EXPECT_EQ(system.usageTracker.getUsageCount(unit->instanceId, 0), 0);
  // The opening line is written before the card is examined, so each of the two refused uses
  // leaves one behind.
  EXPECT_EQ(logLines, (std::vector<std::string>{"[ActivatedAbility] Adept using ability: draw_cards",
                                                "[ActivatedAbility] Adept using ability: draw_cards"}));
}

TEST_F(ActivatedAbilityTest, DiscardsOnlyTheOneCardGivenWhateverTheAmount) {
  const CardRef first = unitCard("First");
  const CardRef second = unitCard("Second");
  match.hand(Player::player1, {first, second});
  // The count of 2 sets how many cards the hand must hold for the check to pass. The payment takes
  // just the card handed in, so one of the two stays in the hand.
  const UnitRef unit = unitWith({activated("discard_for_flow", Json{{"type", "discard"}, {"count", 2}})});
  ASSERT_TRUE(check(unit).canUse);

  const AbilityUseResult result = system.useAbility(*unit, 0, match.state(), second);
  EXPECT_TRUE(result.success);
  EXPECT_EQ(one().hand, std::vector<CardRef>{first});
  EXPECT_EQ(one().scrapPile, std::vector<CardRef>{second});
  EXPECT_TRUE(logged("[ActivatedAbility]   Discarded: Second"));
}

TEST_F(ActivatedAbilityTest, PaysFlowAndGoldFromTheOwner) {
  // Two abilities on one unit, told apart by index, one paid in flow and one in gold. Both are
  // unlimited, so neither use is refused on its count.
  const UnitRef unit = unitWith({activated("tap_for_buff", Json{{"type", "flow"}, {"amount", 2}}, "unlimited"),
                                 activated("tap_for_buff", Json{{"type", "gold"}, {"amount", 3}}, "unlimited")});
  one().flow = 5;
  one().maxFlow = 10;
  match.gold(Player::player1, 4);

  ASSERT_TRUE(system.useAbility(*unit, 0, match.state(), nullptr).success);
  ASSERT_TRUE(system.useAbility(*unit, 1, match.state(), nullptr).success);
  // 5 flow less 2 leaves 3, and 4 gold less 3 leaves 1; each payment touches only its own
  // resource.
  EXPECT_EQ(one().flow, 3);
  EXPECT_EQ(one().gold(), 1);
  EXPECT_TRUE(logged("[ActivatedAbility]   Paid 2 flow"));
  EXPECT_TRUE(logged("[ActivatedAbility]   Paid 3 gold"));
  EXPECT_TRUE(logged("[ActivatedAbility]   Would apply buff (needs buff system)"));
}

TEST_F(ActivatedAbilityTest, SacrificeLeavesTheRestOfTheHp) {
  CardEffect effect = activated("sacrifice_for_damage", Json{{"type", "hp"}, {"amount", 3}});
  effect.valueMap = Json{{"damage", 6}};
  const UnitRef unit = unitWith({effect});
  // One more than the cost, the lowest value at which the sacrifice is still allowed; 3 would be
  // refused.
  unit->hp = 4;
  ASSERT_TRUE(check(unit).canUse);

  const AbilityUseResult result = system.useAbility(*unit, 0, match.state(), nullptr);
  EXPECT_TRUE(result.success);
  EXPECT_EQ(unit->hp, 1);
  // The payment is reported in the result as well as taken from the unit. The 6 damage is only
  // written to the log.
  EXPECT_EQ(result.hpSacrificed, 3);
  EXPECT_TRUE(logged("[ActivatedAbility]   Sacrificed 3 HP"));
  EXPECT_TRUE(logged("[ActivatedAbility]   Would deal 6 damage (needs target selection)"));
}

TEST_F(ActivatedAbilityTest, TapCostTapsTheUnitAndRefusesTheNextUse) {
  // Because the uses are unlimited, the refusal after the first one has to come from the unit
  // being tapped.
  const UnitRef unit = unitWith({activated("tap_for_buff", "tap", "unlimited")});
  ASSERT_TRUE(system.useAbility(*unit, 0, match.state(), nullptr).success);
  EXPECT_TRUE(unit->isTapped);
  EXPECT_EQ(check(unit).reason, "Unit is already tapped");
}

TEST_F(ActivatedAbilityTest, DiscardForFlowMayRiseAboveTheMaximum) {
  CardEffect effect = activated("discard_for_flow");
  effect.valueMap = Json{{"flow_gain", 4}};
  const UnitRef unit = unitWith({effect});
  // One below the maximum, so a gain of 4 has to pass it: 9 + 4 = 13, with no cut at 10.
  one().flow = 9;
  one().maxFlow = 10;

  const AbilityUseResult result = system.useAbility(*unit, 0, match.state(), nullptr);
  EXPECT_EQ(result.flowGained, 4);
  EXPECT_EQ(one().flow, 13);
  // The message is the unit's name followed by the ability's description.
  EXPECT_EQ(result.message, "Adept: Does its thing");
  EXPECT_TRUE(logged("[ActivatedAbility]   Gained 4 flow"));
}

TEST_F(ActivatedAbilityTest, DrawCardsTriesEveryDrawWhenTheDeckRunsOut) {
  CardEffect effect = activated("draw_cards");
  // Asks for three draws from a deck of one card. The attempts go on after the deck is empty, so
  // the log shows one card drawn and two failures, while cardsDrawn counts only the card that
  // arrived.
  effect.intValue = 3;
  const UnitRef unit = unitWith({effect});
  const CardRef last = unitCard("Last Card");
  one().deck = {last};

  const AbilityUseResult result = system.useAbility(*unit, 0, match.state(), nullptr);
  EXPECT_EQ(result.cardsDrawn, 1);
  EXPECT_EQ(one().hand, std::vector<CardRef>{last});
  EXPECT_EQ(logLines,
            (std::vector<std::string>{
                "[ActivatedAbility] Adept using ability: draw_cards", "[ActivatedAbility]   Drew: Last Card",
                "[ActivatedAbility]   Deck empty, cannot draw", "[ActivatedAbility]   Deck empty, cannot draw"}));
}

TEST_F(ActivatedAbilityTest, HealSelfStopsAtTheMaximum) {
  CardEffect effect = activated("heal_self");
  // The heal reads "amount" from the map. With 9 of 10 hit points only 1 of the 5 fits, and the
  // result and the log both give that 1.
  effect.valueMap = Json{{"amount", 5}};
  const UnitRef unit = unitWith({effect});
  unit->hp = 9;

  const AbilityUseResult result = system.useAbility(*unit, 0, match.state(), nullptr);
  EXPECT_EQ(result.hpHealed, 1);
  EXPECT_EQ(unit->hp, 10);
  EXPECT_TRUE(logged("[ActivatedAbility]   Healed 1 HP (10/10)"));
}

TEST_F(ActivatedAbilityTest, SummonTokenOnlyPaysAndLeavesThePlacementToTheCaller) {
  CardEffect effect = activated("summon_token", Json{{"type", "flow"}, {"amount", 1}});
  effect.valueMap = Json{{"token_id", "token_wisp"}};
  const UnitRef unit = unitWith({effect});
  one().flow = 3;
  one().maxFlow = 10;
  // Taken after the unit is placed, so only a token put on the board by the ability could change
  // the number.
  const std::size_t unitsBefore = match->unitsById().size();

  const AbilityUseResult result = system.useAbility(*unit, 0, match.state(), nullptr);
  EXPECT_TRUE(result.success);
  EXPECT_EQ(one().flow, 2);
  EXPECT_EQ(match->unitsById().size(), unitsBefore);
  // The system's part ends with the payment; whoever calls it has to put the token on the board,
  // using the token id and placement type read from the ability.
  EXPECT_TRUE(logged("[ActivatedAbility]   summon_token: cost paid, spawning handled by game manager"));
}

TEST_F(ActivatedAbilityTest, UnknownKeywordStillPaysAndCountsTheUse) {
  // No frequency is given, so this counts as once per main phase, and the use recorded below is
  // the only one for the turn.
  const UnitRef unit = unitWith({activated("juggle", "tap")});
  const AbilityUseResult result = system.useAbility(*unit, 0, match.state(), nullptr);
  EXPECT_TRUE(result.success);
  // The tap is paid although the keyword does nothing: an unknown keyword is not refused and its
  // cost is not given back.
  EXPECT_TRUE(unit->isTapped);
  EXPECT_EQ(system.usageTracker.getUsageCount(unit->instanceId, 0), 1);
  EXPECT_TRUE(logged("[ActivatedAbility]   Unknown effect type: juggle"));
  EXPECT_EQ(result.flowGained + result.hpSacrificed + result.hpHealed + result.cardsDrawn, 0);
}

TEST_F(ActivatedAbilityTest, WritesNothingWithoutALogCallback) {
  // Clears the callback set by the fixture. Both a use and a reset write log lines, so both have
  // to cope with having nowhere to send them.
  system.onLog = nullptr;
  const UnitRef unit = unitWith({activated("draw_cards")});
  EXPECT_TRUE(system.useAbility(*unit, 0, match.state(), nullptr).success);
  system.resetTurnUsage();
  EXPECT_TRUE(logLines.empty());
}

}  // namespace
}  // namespace zv
