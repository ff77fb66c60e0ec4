/*
 * Turns on-death effects written as JSON into card effects, kills a unit that carries them, and
 * checks the OnDeathResult that comes back. The onDeath helper builds an effect, die puts the
 * effects on a player 2 card and runs the system with a combat context, and the tests read the
 * summed fields, the player messages and the trace lines. The trace gathers in the fixture over
 * the whole test and is not cleared between deaths. Tables cover the conditions and the gold
 * shares, single tests the other keywords.
 */
#include "game/core/systems/on_death_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/json/json.h"
#include "support/match_builder.h"

namespace zv {
namespace {

using test::unitCard;

// A null value still writes the key, as JSON null, which is how the tests reach a keyword's
// default amount. The extra entries go in last, at the top level beside trigger and effect, so an
// extra entry with one of those keys would replace it.
CardEffect onDeath(const std::string& keyword, Json value = nullptr, Json extra = Json::object()) {
  Json json = {{"trigger", "on_death"}, {"effect", keyword}, {"value", std::move(value)}};
  for (const auto& [key, entry] : extra.items()) json[key] = entry;
  return CardEffect::fromJson(json);
}

// A player 2 unit whose card carries the given on-death effects, killed in combat by a player 1
// unit, and the trace lines the system printed.
class OnDeath : public test::MatchTest {
 protected:
  OnDeath() {
    // The body of the constructor runs after the members are built, so lines is ready before the
    // first trace line can arrive.
    system.onLog = [this](const std::string& line) { lines.push_back(line); };
  }

  // The effects keep their list order on the card, which the message order checks depend on. The
  // dying unit is placed on a fixed cell beside the killer, so a second call in one test would ask
  // for the same cell again.
  OnDeathResult die(std::vector<CardEffect> effects) {
    test::CardBuilder card = unitCard("Bomber");
    for (CardEffect& effect : effects) card.effect(std::move(effect));
    const UnitRef dying = match.unit(Player::player2, {9, 7}, card);
    return system.processOnDeathEffects(*dying, DeathContext::combat(killer));
  }
  // Compares whole lines, so the spaces that indent a trace line after its tag must match too.
  bool logged(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }

  // Needs match from the base class, which is built before this member. The name Knight turns up
  // again in the damage_killer message.
  UnitRef killer = match.unit(Player::player1, {10, 7}, unitCard("Knight"));
  OnDeathSystem system;
  std::vector<std::string> lines;
};

TEST_F(OnDeath, ACombatContextNamesTheKillerAndTheDamage) {
  const DeathContext context = DeathContext::combat(killer);
  EXPECT_TRUE(context.byDamage);
  EXPECT_TRUE(context.byCombat);
  EXPECT_FALSE(context.bySpell);
  EXPECT_FALSE(context.byDestroy);
  EXPECT_EQ(context.killer, killer);

  // With no effects the header and the context line are still logged, and comparing the whole
  // vector shows that nothing follows them.
  die({});
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "[OnDeathSystem] Processing on-death effects for Bomber",
                       "[OnDeathSystem]   Context: byDamage=true, byCombat=true, bySpell=false, byDestroy=false"}));
}

struct ConditionCase {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // letters, digits or underscores.
  const char* name;
  Json condition;
  bool applies;
  std::string extraLog;  // empty: none
  friend void PrintTo(const ConditionCase& c, std::ostream* out) { *out << c.name; }
};

class DeathConditions : public OnDeath, public testing::WithParamInterface<ConditionCase> {};

TEST_P(DeathConditions, DecideWhetherTheEffectRunsInACombatDeath) {
  const ConditionCase& c = GetParam();
  const OnDeathResult result = die({onDeath("draw_card", nullptr, {{"condition", c.condition}})});
  // draw_card without a value draws one card, so 1 means the effect ran and 0 that its condition
  // stopped it.
  EXPECT_EQ(result.cardsToDraw, c.applies ? 1 : 0);
  // A text condition is logged as the bare word; dump would put a second pair of quotes around it.
  // Maps and numbers have no plain text, so they are expected as dumped JSON.
  const std::string skipped = "[OnDeathSystem]     -> Condition \"" +
                              (c.condition.is_string() ? c.condition.get<std::string>() : c.condition.dump()) +
                              "\" not met, skipping";
  EXPECT_EQ(logged(skipped), !c.applies);
  if (!c.extraLog.empty()) {
    EXPECT_TRUE(logged("[OnDeathSystem] " + c.extraLog));
  }
}

// A combat death sets byDamage and byCombat and names a killer, while bySpell and byDestroy stay
// false. Only a known condition that is false blocks the effect here: a map without a type, an
// unknown word and a number all let it run.
INSTANTIATE_TEST_SUITE_P(OnDeath, DeathConditions,
                         testing::Values(ConditionCase{"BySpellIsNotMet", "by_spell", false, ""},
                                         ConditionCase{"ByDestroyIsNotMet", "by_destroy", false, ""},
                                         ConditionCase{"ByCombatHolds", "by_combat", true, ""},
                                         ConditionCase{"ByDamageHolds", "by_damage", true, ""},
                                         ConditionCase{"HasKillerHolds", "has_killer", true, ""},
                                         ConditionCase{"AMapIsTestedByItsType", {{"type", "has_killer"}}, true, ""},
                                         ConditionCase{"AMapTypeCanFail", {{"type", "by_spell"}}, false, ""},
                                         ConditionCase{"AMapWithoutTypeHolds", {{"when", "by_spell"}}, true, ""},
                                         ConditionCase{"AnUnknownWordHoldsAndIsLogged", "by_magic", true,
                                                       "Unknown condition: by_magic"},
                                         ConditionCase{"ANumberHolds", 3, true, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OnDeath, WithoutAKillerHasKillerFails) {
  test::CardBuilder card = unitCard("Bomber");
  card.effect(onDeath("draw_card", nullptr, {{"condition", "has_killer"}}));
  const UnitRef dying = match.unit(Player::player2, {9, 7}, card);
  // die would name the killer, so this test calls the system itself with a context whose killer
  // keeps its default.
  EXPECT_EQ(system.processOnDeathEffects(*dying, DeathContext{.byDamage = true}).cardsToDraw, 0);
}

struct TransferCase {
  const char* name;
  // One entry for each transfer effect on the card, so {nullptr, nullptr} means two effects that
  // both use the default share.
  std::vector<Json> valueMaps;  // null: no value map
  int percent;
  friend void PrintTo(const TransferCase& c, std::ostream* out) { *out << c.name; }
};

class GoldTransfers : public OnDeath, public testing::WithParamInterface<TransferCase> {};

TEST_P(GoldTransfers, AddUpTheirPercentWithinZeroToAHundred) {
  std::vector<CardEffect> effects;
  // A null entry leaves value_map out altogether instead of sending it as null.
  for (const Json& map : GetParam().valueMaps)
    effects.push_back(
        onDeath("transfer_owner_gold_to_killer", nullptr, map.is_null() ? Json::object() : Json{{"value_map", map}}));
  const OnDeathResult result = die(effects);
  EXPECT_EQ(result.goldTransferPercent, GetParam().percent);
  // The transfer adds no player message; it shows only in the result and the trace.
  EXPECT_TRUE(result.messages.empty());
  EXPECT_EQ(result.hasEffects(), GetParam().percent > 0);
}

// The limits apply to the sum, not to a negative share alone: the default 50 plus -20 gives 30,
// while -20 by itself ends at 0 and 150 at 100. A fraction loses its decimals, and the text "10"
// is not parsed but takes the default 50.
INSTANTIATE_TEST_SUITE_P(OnDeath, GoldTransfers,
                         testing::Values(TransferCase{"HalfByDefault", {nullptr}, 50},
                                         TransferCase{"TwoDefaultsMakeAHundred", {nullptr, nullptr}, 100},
                                         TransferCase{"AboveAHundredIsCut", {Json{{"percent", 150}}}, 100},
                                         TransferCase{
                                             "ANegativeShareLowersTheSum", {nullptr, Json{{"percent", -20}}}, 30},
                                         TransferCase{"NeverBelowZero", {Json{{"percent", -20}}}, 0},
                                         TransferCase{"AFractionIsTruncated", {Json{{"percent", 25.9}}}, 25},
                                         TransferCase{"ATextPercentCountsAsHalf", {Json{{"percent", "10"}}}, 50}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OnDeath, GoldTransferLogsTheShare) {
  die({onDeath("transfer_owner_gold_to_killer", nullptr, {{"value_map", {{"percent", 30}}}})});
  EXPECT_TRUE(logged("[OnDeathSystem]     -> Transfer owner gold to killer: 30%"));
}

TEST_F(OnDeath, EachKeywordSumsItsAmountWithItsMessage) {
  const OnDeathResult result =
      die({onDeath("return_to_hand"), onDeath("damage_all_enemies"), onDeath("damage_all_enemies", 2.5),
           onDeath("damage_visible_non_structure_enemies", 3), onDeath("damage_killer", 4), onDeath("draw_cards", 2),
           onDeath("explode", 5, {{"radius", 2}})});
  EXPECT_TRUE(result.returnToHand);
  // The first effect has no value and counts 1, the second truncates 2.5 to 2, so the sum is 3.
  // Their messages stay separate, with their own amounts.
  EXPECT_EQ(result.damageAllEnemies, 3);
  EXPECT_EQ(result.damageVisibleEnemies, 3);
  EXPECT_EQ(result.damageToKiller, 4);
  EXPECT_EQ(result.cardsToDraw, 2);
  EXPECT_EQ(result.explosionDamage, 5);
  EXPECT_EQ(result.messages, (std::vector<std::string>{
                                 "Bomber returns to hand instead of being destroyed",
                                 "Bomber deals 1 damage to all enemies on death",
                                 "Bomber deals 2 damage to all enemies on death",
                                 "Bomber deals 3 damage to all visible enemy units on death",
                                 "Bomber deals 4 damage to Knight",
                                 "Owner draws 2 card(s) from Bomber's death",
                                 "Bomber explodes for 5 damage",
                             }));
  for (const char* line : {"    -> Return to hand", "    -> Damage all enemies: 1", "    -> Damage all enemies: 2",
                           "    -> Damage visible non-structure enemies: 3", "    -> Damage killer: 4",
                           "    -> Draw 2 card(s)", "    -> Explode: 5 damage, radius 2"})
    EXPECT_TRUE(logged(std::string("[OnDeathSystem] ") + line)) << line;
}

// Unlike draw_card and explode, this keyword has no default of one.
TEST_F(OnDeath, DamageKillerWithoutAValueDoesNothing) {
  const OnDeathResult result = die({onDeath("damage_killer")});
  EXPECT_EQ(result.damageToKiller, 0);
  EXPECT_TRUE(result.messages.empty());
  EXPECT_FALSE(result.hasEffects());
}

TEST_F(OnDeath, AnExplosionCountsAsAnEffectAndItsRadiusDefaultsToOne) {
  const OnDeathResult result = die({onDeath("explode")});
  EXPECT_EQ(result.explosionDamage, 1);
  EXPECT_TRUE(result.hasEffects());
  EXPECT_TRUE(logged("[OnDeathSystem]     -> Explode: 1 damage, radius 1"));
}

TEST_F(OnDeath, MessagesAloneAreNoEffect) {
  // An explicit 0 is kept and not replaced by the default 1. The message is still written, but
  // hasEffects goes by the amounts.
  const OnDeathResult result = die({onDeath("explode", 0)});
  EXPECT_EQ(result.messages, std::vector<std::string>{"Bomber explodes for 0 damage"});
  EXPECT_FALSE(result.hasEffects());
}

TEST_F(OnDeath, ASummonTokenNeedsAValue) {
  const OnDeathResult result = die({onDeath("summon_token"), onDeath("summon_token", "token_x")});
  EXPECT_EQ(result.tokensToSummon, std::vector<std::string>{"token_x"});
  EXPECT_EQ(result.messages, std::vector<std::string>{"Bomber summons a token on death"});
  EXPECT_TRUE(logged("[OnDeathSystem]     -> Summon token: token_x"));
  EXPECT_TRUE(result.hasEffects());
}

TEST_F(OnDeath, UnknownKeywordsAndOtherTriggersAreSkipped) {
  // onDeath would write the on_death trigger, so the second effect is built directly. Its keyword
  // draw_card is one the system knows, so the missing trace line below shows that the trigger
  // alone ruled it out.
  const OnDeathResult result = die({onDeath("haunt", 2), CardEffect{.trigger = "on_kill", .effect = "draw_card"}});
  EXPECT_FALSE(result.hasEffects());
  EXPECT_TRUE(result.messages.empty());
  EXPECT_TRUE(logged("[OnDeathSystem]     -> Unknown on_death effect: haunt"));
  EXPECT_FALSE(logged("[OnDeathSystem]   Processing effect: draw_card"));
}

}  // namespace
}  // namespace zv
