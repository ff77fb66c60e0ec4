/*
 * Checks how the effect entries on a card turn into chain effects. The trigger text decides kind
 * and speed, passive kinds are dropped, and what remains becomes effect objects carrying the card,
 * the unit and the owner they came from. Everything goes through static EffectParser calls on
 * cards and units built by hand, so no match is set up. The helper functions supply a fixed card
 * id and name, which the expected ids and display names depend on.
 */
#include "game/chain/effect_parser.h"
#include "support/param_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zv {
namespace {

// The type defaults to "unit" and matters, because card type takes part in deciding speed. The id
// and name are spelled out again in the test of ids and names, so change them together.
CardRef cardWith(std::vector<CardEffect> effects, std::string type = "unit") {
  return makeCardRef(CardModel{
      .id = "unit_ember_knight", .name = "Ember Knight", .type = std::move(type), .effects = std::move(effects)});
}

// Fills in only trigger and effect; a test that needs more sets the other fields on the returned
// entry before building the card.
CardEffect effectParserEntry(std::string trigger, std::string effect = "deal_damage") {
  return CardEffect{.trigger = std::move(trigger), .effect = std::move(effect)};
}

// The cardType feeds only the speed; the kind is worked out from the trigger alone.
struct TriggerCase {
  std::string trigger;
  std::string cardType;
  EffectType type;
  SpellSpeed speed;
  friend void PrintTo(const TriggerCase& c, std::ostream* out) { *out << c.trigger << " " << c.cardType; }
};

class EffectParserTriggerTable : public testing::TestWithParam<TriggerCase> {};

// Kind and speed come from two separate calls and need not agree: "on_negate_summon" is a counter
// at speed 1, while "on_counter_spell" is an optional trigger at speed 3. Do not derive one from
// the other.
TEST_P(EffectParserTriggerTable, DecidesKindAndSpeedFromTheTrigger) {
  const auto& c = GetParam();
  EXPECT_EQ(EffectParser::_parseEffectType(c.trigger), c.type) << c.trigger;
  EXPECT_EQ(EffectParser::_parseSpellSpeed(c.trigger, c.cardType), c.speed) << c.trigger;
}

// Near-twins show where the rules divide. "when_attacked" is mandatory at speed 1, yet
// "when_opponent_attacks" is speed 2, and the ending "_optional" makes "when_ally_dies_optional"
// optional. "When_attacked" with a capital loses its mandatory kind. "counter" alone gives the
// counter kind, but inside "on_counter_spell" it does not, whereas "negate" does so inside a
// longer trigger.
INSTANTIATE_TEST_SUITE_P(
    Triggers, EffectParserTriggerTable,
    testing::Values(
        TriggerCase{"when_opponent_attacks", "unit", EffectType::triggerMandatory, SpellSpeed::speed2},
        TriggerCase{"negate_activation", "unit", EffectType::counter, SpellSpeed::speed3},
        TriggerCase{"on_turn_start", "unit", EffectType::triggerOptional, SpellSpeed::speed1},
        TriggerCase{"when_attacked", "unit", EffectType::triggerMandatory, SpellSpeed::speed1},
        TriggerCase{"when_ally_dies_optional", "unit", EffectType::triggerOptional, SpellSpeed::speed1},
        TriggerCase{"counter", "spell", EffectType::counter, SpellSpeed::speed3},
        TriggerCase{"on_counter_spell", "spell", EffectType::triggerOptional, SpellSpeed::speed3},
        // "contains" beats the keyword lists: these start like triggers but are a counter and a quick effect.
        TriggerCase{"on_negate_summon", "unit", EffectType::counter, SpellSpeed::speed1},
        TriggerCase{"when_quick_draw", "unit", EffectType::quick, SpellSpeed::speed2},
        TriggerCase{"during_either_turn", "unit", EffectType::quick, SpellSpeed::speed2},
        TriggerCase{"in_response", "unit", EffectType::quick, SpellSpeed::speed2},
        TriggerCase{"on_summon", "trap", EffectType::triggerMandatory, SpellSpeed::speed2},
        TriggerCase{"end_of_battle_phase", "unit", EffectType::triggerMandatory, SpellSpeed::speed1},
        TriggerCase{"if_damaged", "unit", EffectType::triggerOptional, SpellSpeed::speed1},
        TriggerCase{"activated_ability", "unit", EffectType::ignition, SpellSpeed::speed1},
        TriggerCase{"once_per_turn", "unit", EffectType::ignition, SpellSpeed::speed1},
        TriggerCase{"main_phase", "unit", EffectType::ignition, SpellSpeed::speed1},
        TriggerCase{"battle_ability", "unit", EffectType::triggerOptional, SpellSpeed::speed1},
        // Keywords compare exactly and case-sensitively.
        TriggerCase{"When_attacked", "unit", EffectType::triggerOptional, SpellSpeed::speed1},
        TriggerCase{"passive", "unit", EffectType::passive, SpellSpeed::speed1},
        TriggerCase{"continuous", "socket", EffectType::passive, SpellSpeed::speed1}),
    zv::test::printedName);

TEST(EffectParser, PassiveAndContinuousEffectsGiveNoChainEffect) {
  EXPECT_TRUE(
      EffectParser::getCardEffects(cardWith({effectParserEntry("passive", "flying")}), Player::player1).empty());
  EXPECT_TRUE(
      EffectParser::getCardEffects(cardWith({effectParserEntry("continuous", "buff_atk")}), Player::player1).empty());
  // Of three entries only the middle one survives, so positions in the result do not match
  // positions in the card's effect list.
  const auto mixed =
      EffectParser::getCardEffects(cardWith({effectParserEntry("passive", "flying"),
                                             effectParserEntry("on_summon", "heal"), effectParserEntry("continuous")}),
                                   Player::player2);
  ASSERT_EQ(mixed.size(), 1u);
  EXPECT_EQ(mixed[0]->action, "heal");
}

TEST(EffectParser, AParsedEffectCarriesItsOriginInItsIdAndName) {
  // Sets the optional fields as well, so that the checks below can tell a copied field from a
  // default one.
  auto source = effectParserEntry("on_hit", "deal_damage");
  source.description = "Burns the foe";
  source.target = "enemy_unit";
  source.value = Json{{"amount", 3}, {"manifest", "fire"}};
  source.overheal = true;
  const auto card = cardWith({source});
  const auto unit = makeUnit(card, "player2_unit_4", Player::player2, Position{3, 4});

  const auto effect = EffectParser::parseCardEffect(source, Player::player2, card, unit);
  // The parser returns a pointer, and every check below dereferences it, so a null must end the
  // test here.
  ASSERT_NE(effect, nullptr);
  // The id joins card id, trigger and effect with underscores: "unit_ember_knight", "on_hit" and
  // "deal_damage".
  EXPECT_EQ(effect->id, "unit_ember_knight_on_hit_deal_damage");
  // The name is the card's name, " - " and the effect keyword formatted for display.
  EXPECT_EQ(effect->name, "Ember Knight - Deal Damage");
  EXPECT_EQ(effect->description, "Burns the foe");
  EXPECT_EQ(effect->type, EffectType::triggerMandatory);
  EXPECT_EQ(effect->speed, SpellSpeed::speed1);
  EXPECT_EQ(effect->sourceCard, card);
  EXPECT_EQ(effect->sourceUnit, unit);
  EXPECT_EQ(effect->owner, Player::player2);
  EXPECT_EQ(effect->trigger, "on_hit");
  EXPECT_EQ(effect->target, "enemy_unit");
  EXPECT_EQ(effect->action, "deal_damage");
  // The value passes through whole, including keys such as "manifest" beside the amount.
  EXPECT_EQ(effect->value, source.value);
  EXPECT_TRUE(effect->overheal);
  // Parsing leaves the target position and context data unset, since a card entry says nothing
  // about the situation in which it is used.
  EXPECT_FALSE(effect->targetPosition.has_value());
  EXPECT_FALSE(effect->contextData.has_value());
}

// Ids are not unique: two entries with the same trigger and effect on one card share theirs. Code
// that must tell such twins apart has to compare the effect objects, as the last check does.
TEST(EffectParser, TwinEntriesGiveTwoEffectsWithOneId) {
  const auto effects = EffectParser::getCardEffects(
      cardWith({effectParserEntry("on_kill", "gain_gold"), effectParserEntry("on_kill", "gain_gold")}),
      Player::player1);
  ASSERT_EQ(effects.size(), 2u);
  EXPECT_EQ(effects[0]->id, effects[1]->id);
  EXPECT_NE(effects[0], effects[1]);
}

TEST(EffectParser, EachCollectionMakesNewEffects) {
  const auto card = cardWith({effectParserEntry("on_summon")});
  // Nothing is cached between calls, so an effect from one collection does not equal its
  // counterpart from another. Whoever compares by object must keep the list it first got.
  EXPECT_NE(EffectParser::getCardEffects(card, Player::player1)[0],
            EffectParser::getCardEffects(card, Player::player1)[0]);
}

TEST(EffectParser, UnitEffectsBelongToTheOwnerAndNeutralUnitsOfferNone) {
  const auto card = cardWith({effectParserEntry("when_attacked", "retaliate")});
  // No owner marks a unit as neutral. Its card does have a usable effect, so the empty result
  // comes from the missing owner and not from the card.
  const auto neutral = makeUnit(card, "neutral_unit_1", std::nullopt, Position{7, 7});
  EXPECT_TRUE(EffectParser::getUnitEffects(neutral).empty());
  // A null unit gives an empty list too, so callers need no check of their own.
  EXPECT_TRUE(EffectParser::getUnitEffects(nullptr).empty());

  const auto owned = makeUnit(card, "player1_unit_2", Player::player1, Position{12, 7});
  const auto effects = EffectParser::getUnitEffects(owned);
  ASSERT_EQ(effects.size(), 1u);
  // The caller passes no owner here; it is read from the unit, and the unit itself becomes the
  // effect's source.
  EXPECT_EQ(effects[0]->owner, Player::player1);
  EXPECT_EQ(effects[0]->sourceUnit, owned);
}

TEST(EffectParser, FastEffectsAreSpeedTwoAndThreeInOrder) {
  // The four entries have speeds 3, 1, 2 and 1, so the filter should keep the first and the third.
  const auto effects =
      EffectParser::getCardEffects(cardWith({effectParserEntry("counter", "negate"), effectParserEntry("on_summon"),
                                             effectParserEntry("in_response", "heal"), effectParserEntry("on_death")}),
                                   Player::player1);
  const auto fast = EffectParser::getFastEffects(effects);
  ASSERT_EQ(fast.size(), 2u);
  // The filter returns the same effect objects and not copies, which keeps comparison by object
  // valid after filtering.
  EXPECT_EQ(fast[0], effects[0]);
  EXPECT_EQ(fast[1], effects[2]);
}

struct NameCase {
  std::string keyword;
  std::string name;
  friend void PrintTo(const NameCase& c, std::ostream* out) { *out << c.name; }
};

class EffectParserNames : public testing::TestWithParam<NameCase> {};

TEST_P(EffectParserNames, FormatsTheKeywordForDisplay) {
  EXPECT_EQ(EffectParser::_formatEffectName(GetParam().keyword), GetParam().name);
}

// Each underscore becomes one space, so a double one leaves two spaces and a leading one leaves a
// space in front. Only the first letter of each word is raised and the rest is kept, which is how
// "gain_hP" becomes "Gain HP". Empty input gives empty output.
INSTANTIATE_TEST_SUITE_P(Keywords, EffectParserNames,
                         testing::Values(NameCase{"deal_damage", "Deal Damage"}, NameCase{"heal", "Heal"},
                                         NameCase{"buff__atk", "Buff  Atk"}, NameCase{"", ""},
                                         NameCase{"_trail", " Trail"}, NameCase{"gain_hP", "Gain HP"}),
                         zv::test::printedName);

}  // namespace
}  // namespace zv
