/*
 * Checks what a unit gains from a kill, both in the OnKillResult that comes back and on the killer
 * itself, whose permanent bonuses, hp and buffs the system changes directly. killerWith places a
 * Knight carrying the effects, victim supplies enemies, and kill passes both to the system with a
 * turn number and the match's ids. The killer keeps its state from one kill to the next, so caps,
 * stacks and refreshes are tested by killing again, while the trace starts afresh at each kill.
 * Tables cover permanent gains, bounties and single keywords.
 */
#include "game/core/systems/on_kill_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json/json.h"
#include "support/match_builder.h"

namespace zv {
namespace {

using test::unitCard;

// Settings such as max_stacks go in extra, since they belong beside value and not inside it. They
// are written last, so an extra entry named value would replace the argument. A null value leads
// to the keyword's default.
CardEffect onKill(const std::string& keyword, Json value = nullptr, Json extra = Json::object()) {
  Json json = {{"trigger", "on_kill"}, {"effect", keyword}, {"value", std::move(value)}};
  for (const auto& [key, entry] : extra.items()) json[key] = entry;
  return CardEffect::fromJson(json);
}

// A player 1 killer whose card carries the given on-kill effects, an enemy victim beside it, and
// the trace lines the system printed.
class OnKill : public test::MatchTest {
 protected:
  OnKill() {
    system.onLog = [this](const std::string& line) { lines.push_back(line); };
  }

  // The effects go on the card in list order, and the order of the messages depends on it. The
  // returned reference lets a test change the unit before a kill and inspect it afterwards. The
  // cell is fixed, so call this once in a test.
  UnitRef killerWith(std::vector<CardEffect> effects) {
    test::CardBuilder card = unitCard("Knight");
    for (CardEffect& effect : effects) card.effect(std::move(effect));
    return match.unit(Player::player1, {10, 7}, card);
  }
  // Each victim on a cell of its own, as the fallen ones before it would have left the board.
  UnitRef victim(test::CardBuilder card = unitCard("Goblin")) {
    // Counts up from {9, 0}. Tests that place their own victim use {9, 7}, a cell this would reach
    // on its eighth call.
    return match.unit(Player::player2, {9, _victims++}, card);
  }

  // No combat is fought: dead is simply named as the victim. Clearing the trace first means that
  // logged and lines speak of the latest kill only, so trace checks must come before the next
  // call.
  OnKillResult kill(const UnitRef& killer, const UnitRef& dead, int turn = 3) {
    lines.clear();
    return system.processOnKillEffects(*killer, *dead, turn, match->ids());
  }
  bool logged(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }

  OnKillSystem system;
  std::vector<std::string> lines;

 private:
  int _victims = 0;
};

TEST_F(OnKill, ACappedPermanentBuffFillsToTheCapThenStops) {
  // max_stacks limits the size of the stat's bonus, not the number of kills that add to it.
  UnitRef killer = killerWith({onKill("permanent_buff", {{"slashAtk", 1}, {"stabAtk", 1}}, {{"max_stacks", 10}})});
  // Starting at 9 leaves room for one more point under the cap of 10. The bonus is kept under
  // slash and stab, although the card writes slashAtk and stabAtk.
  killer->bonuses[BonusSource::permanent].manifestAtk = {{"slash", 9}, {"stab", 9}};

  const OnKillResult first = kill(killer, victim());
  // The reported gains keep the card's own keys, unlike the bonus map checked next.
  EXPECT_EQ(first.permanentStatGains, (StatMap{{"slashAtk", 1}, {"stabAtk", 1}}));
  EXPECT_EQ(killer->bonuses[BonusSource::permanent].manifestAtk, (StatMap{{"slash", 10}, {"stab", 10}}));
  EXPECT_EQ(first.messages, std::vector<std::string>{"Knight absorbed power: +1 Slash ATK, +1 Stab ATK"});
  EXPECT_TRUE(logged("[OnKillSystem]     -> Permanent buff: +1 Slash ATK, +1 Stab ATK"));
  // The level after this kill, 9 + 1, and not the amount gained.
  EXPECT_EQ(first.currentStatBonus, 10);
  EXPECT_EQ(first.maxStacks, 10);
  EXPECT_EQ(first.permanentBuffSourceCardId, killer->card->id);
  EXPECT_TRUE(first.hasEffects());

  const OnKillResult second = kill(killer, victim());
  EXPECT_TRUE(logged("[OnKillSystem]       Stat slashAtk at max stacks (10 >= 10)"));
  EXPECT_TRUE(logged("[OnKillSystem]       Stat stabAtk at max stacks (10 >= 10)"));
  EXPECT_TRUE(logged("[OnKillSystem]     -> Permanent buff: At max stacks, no buff applied"));
  // A stat at its cap is left out of the gains rather than listed with 0.
  EXPECT_TRUE(second.permanentStatGains.empty());
  EXPECT_TRUE(second.messages.empty());
  EXPECT_EQ(killer->bonuses[BonusSource::permanent].manifestAtk, (StatMap{{"slash", 10}, {"stab", 10}}));
  // The overlay still learns where the stack stands.
  EXPECT_EQ(second.currentStatBonus, 10);
  EXPECT_EQ(second.permanentBuffSourceCardId, killer->card->id);
  // The stack figures are filled in for display, but they do not count as an effect.
  EXPECT_FALSE(second.hasEffects());
}

struct PermanentGainCase {
  const char* name;
  // Used as the effect's value just as it is, so it may also be something other than a map.
  Json gains;
  Json maxStacks;  // null: no cap
  int kills;
  // What the killer holds afterwards.
  int atk = 0;
  // Compared with the current hp, not with the bonus. The Knight has 10 when no gain touches its
  // hp.
  int hp = 10;
  // Keyed by the short names such as slash and crush, not by the card's slashAtk or strikeAtk.
  StatMap manifestAtk{};
  StatMap manifestDef{};
  friend void PrintTo(const PermanentGainCase& c, std::ostream* out) { *out << c.name; }
};

class PermanentGains : public OnKill, public testing::WithParamInterface<PermanentGainCase> {};

TEST_P(PermanentGains, GrowTheKillersPermanentBonusesWithinTheCap) {
  const PermanentGainCase& c = GetParam();
  Json extra = Json::object();
  // Without a cap the key is left out, so the card looks like one that never mentions max_stacks.
  if (!c.maxStacks.is_null()) extra["max_stacks"] = c.maxStacks;
  UnitRef killer = killerWith({onKill("permanent_buff", c.gains, extra)});
  // Starting from 2 shows that gains add to what is held and that the cap counts it as well. A
  // case must include this 2 in its atk even if it gains none, as the field's default of 0 would
  // fail.
  killer->bonuses[BonusSource::permanent].atk = 2;
  for (int i = 0; i < c.kills; ++i) kill(killer, victim());
  EXPECT_EQ(killer->bonuses[BonusSource::permanent].atk, c.atk);
  EXPECT_EQ(killer->hp, c.hp);
  EXPECT_EQ(killer->bonuses[BonusSource::permanent].manifestAtk, c.manifestAtk);
  EXPECT_EQ(killer->bonuses[BonusSource::permanent].manifestDef, c.manifestDef);
}

// With 2 already held, a gain of 3 under a cap of 4 adds only 2, while three uncapped kills reach
// 2 + 3 * 3 = 11. slashDef climbs 2, 4, 5 and stays at 5. strikeAtk and crushAtk both land on
// crush, making 2, and two kills of +2 hp lift the current hp from 10 to 14. An unknown stat, a
// number given as text and a value that is no map change nothing, and 1.9 counts as 1.
INSTANTIATE_TEST_SUITE_P(
    OnKill, PermanentGains,
    testing::Values(
        PermanentGainCase{
            .name = "OnlyTheRoomLeftUnderTheCap", .gains = {{"atk", 3}}, .maxStacks = 4, .kills = 1, .atk = 4},
        PermanentGainCase{.name = "TheFullAmountEveryKillWithoutACap",
                          .gains = {{"atk", 3}},
                          .maxStacks = nullptr,
                          .kills = 3,
                          .atk = 11},
        PermanentGainCase{.name = "DefenceKeysStopAtTheCapToo",
                          .gains = {{"slashDef", 2}},
                          .maxStacks = 5,
                          .kills = 4,
                          .atk = 2,
                          .manifestDef = {{"slash", 5}}},
        PermanentGainCase{.name = "StrikeCountsAsCrush",
                          .gains = {{"strikeAtk", 1}, {"crushAtk", 1}},
                          .maxStacks = nullptr,
                          .kills = 1,
                          .atk = 2,
                          .manifestAtk = {{"crush", 2}}},
        PermanentGainCase{.name = "HitPointsRaiseTheCurrentHpWithTheMaximum",
                          .gains = {{"hp", 2}},
                          .maxStacks = nullptr,
                          .kills = 2,
                          .atk = 2,
                          .hp = 14},
        PermanentGainCase{.name = "UnknownStatsChangeNothing",
                          .gains = {{"luck", 5}, {"atk", "3"}},
                          .maxStacks = nullptr,
                          .kills = 1,
                          .atk = 2},
        PermanentGainCase{.name = "ANonMapValueGainsNothing", .gains = 3, .maxStacks = nullptr, .kills = 1, .atk = 2},
        PermanentGainCase{
            .name = "FractionsAreTruncated", .gains = {{"atk", 1.9}}, .maxStacks = nullptr, .kills = 1, .atk = 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OnKill, PermanentBuffMessagesNameEveryStatTheWayThePanelDoes) {
  // strikeDef is shown as Crush DEF, in line with strike counting as crush in the bonuses.
  // poisonAtk has no label and appears as the card writes it, and a negative amount carries its
  // own sign instead of a plus.
  UnitRef killer = killerWith({onKill(
      "permanent_buff",
      {{"atk", 1}, {"hp", 1}, {"speed", 1}, {"move", -1}, {"strikeDef", 2}, {"fireAtk", 1}, {"poisonAtk", 1}})});
  const OnKillResult result = kill(killer, victim());
  EXPECT_EQ(result.messages, std::vector<std::string>{"Knight absorbed power: +1 ATK, +1 HP, +1 Speed, -1 Move, "
                                                      "+2 Crush DEF, +1 Fire ATK, +1 poisonAtk"});
}

struct BountyCase {
  const char* name;
  // Ignored when neutral is set, as is category, because the victim is then placed through
  // match.neutral.
  Player victimSide;
  UnitCategory category;
  bool castle;
  bool neutral;
  // Written into the victim's card stats, not the killer's.
  int goldOnKill;
  // The total of the bounty and the killer's 2 gold of loot, where these are paid.
  int expectedGold;
  std::vector<std::string> expectedMessages;
  friend void PrintTo(const BountyCase& c, std::ostream* out) { *out << c.name; }
};

class Bounties : public OnKill, public testing::WithParamInterface<BountyCase> {};

TEST_P(Bounties, PayTheVictimsGoldAndLootedBonusWhereTheyApply) {
  const BountyCase& c = GetParam();
  // The killer carries the same loot effect in all cases, so a total of 0 means that the loot was
  // refused as well as the bounty.
  UnitRef killer = killerWith({onKill("gain_gold", 2)});
  test::CardBuilder card = c.castle ? test::castleCard("Fort") : unitCard("Goblin");
  card.stats([&c](CardStats& stats) { stats.goldOnKill = c.goldOnKill; });
  // Placed by hand on a fixed cell, since victim() can only make player 2 units of the default
  // category.
  const UnitRef dead =
      c.neutral ? match.neutral({9, 7}, card) : match.unit(c.victimSide, {9, 7}, card, {.category = c.category});
  const OnKillResult result = kill(killer, dead);
  EXPECT_EQ(result.goldEarned, c.expectedGold);
  EXPECT_EQ(result.messages, c.expectedMessages);
}

// A champion and a castle pay neither bounty nor loot, even with 5 gold on the card. An ordinary
// enemy pays 3 + 2 = 5 and a neutral unit 2 + 2 = 4. A unit of the killer's own side loses only
// the bounty, which leaves the loot of 2. A bounty of -4 counts as 0 and is not taken out of the
// loot.
INSTANTIATE_TEST_SUITE_P(
    OnKill, Bounties,
    testing::Values(
        BountyCase{"EnemyChampionPaysNothing", Player::player2, UnitCategory::champion, false, false, 5, 0, {}},
        BountyCase{"EnemyCastlePaysNothing", Player::player2, UnitCategory::building, true, false, 5, 0, {}},
        BountyCase{"EnemyUnitPaysBountyAndLoot",
                   Player::player2,
                   UnitCategory::unit,
                   false,
                   false,
                   3,
                   5,
                   {"Earned 3 gold for defeating Goblin", "Knight loots 2 bonus gold"}},
        BountyCase{"OwnUnitPaysOnlyTheLoot",
                   Player::player1,
                   UnitCategory::unit,
                   false,
                   false,
                   3,
                   2,
                   {"Knight loots 2 bonus gold"}},
        BountyCase{"NeutralUnitPaysItsBounty",
                   Player::player1,
                   UnitCategory::unit,
                   false,
                   true,
                   2,
                   4,
                   {"Earned 2 gold for defeating Goblin", "Knight loots 2 bonus gold"}},
        BountyCase{"ANegativeBountyCountsAsNone",
                   Player::player2,
                   UnitCategory::unit,
                   false,
                   false,
                   -4,
                   2,
                   {"Knight loots 2 bonus gold"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OnKill, ANeutralVictimWithABountyIsWorthGoldOnItsOwn) {
  // Without effects on the killer, the gold can only come from the victim's card, so the bounty
  // does not depend on gain_gold.
  UnitRef killer = killerWith({});
  const OnKillResult result =
      kill(killer, match.neutral({9, 7}, unitCard("Wolf").stats([](CardStats& stats) { stats.goldOnKill = 2; })));
  EXPECT_EQ(result.goldEarned, 2);
  EXPECT_EQ(result.messages, std::vector<std::string>{"Earned 2 gold for defeating Wolf"});
  EXPECT_TRUE(logged("[OnKillSystem]   Base gold from victim: +2"));
  EXPECT_TRUE(result.hasEffects());
}

TEST_F(OnKill, KillingAChampionStillRunsTheOtherEffects) {
  UnitRef killer = killerWith({onKill("rampage"), onKill("gain_gold", 3)});
  const OnKillResult result = kill(killer, match.champion(Player::player2, {9, 7}));
  // The champion cancels the loot of 3 along with its message, but the rampage on the same card
  // still counts.
  EXPECT_EQ(result.goldEarned, 0);
  EXPECT_EQ(result.extraAttacks, 1);
  EXPECT_EQ(result.messages, std::vector<std::string>{"Knight goes on a rampage! +1 attack(s)"});
}

// One effect alone: its message, its log line, and the field it fills.
struct KeywordCase {
  const char* name;
  CardEffect effect;
  std::vector<std::string> messages;
  std::string logLine;  // empty: only the "Processing effect" line
  // A pointer to a member lets one table check different result fields. It can only name int
  // fields, so flags and buffs have tests of their own.
  int OnKillResult::*field;
  int amount;
  friend void PrintTo(const KeywordCase& c, std::ostream* out) { *out << c.name; }
};

class Keywords : public OnKill, public testing::WithParamInterface<KeywordCase> {};

TEST_P(Keywords, FillTheirFieldWithTheAmountOrItsDefault) {
  const KeywordCase& c = GetParam();
  UnitRef killer = killerWith({c.effect});
  const OnKillResult result = kill(killer, victim());
  EXPECT_EQ(result.messages, c.messages);
  EXPECT_EQ(result.*(c.field), c.amount);
  // Logged before the keyword is judged, so it is expected for an unknown keyword too.
  EXPECT_TRUE(logged("[OnKillSystem]   Processing effect: " + c.effect.effect));
  if (!c.logLine.empty()) {
    EXPECT_TRUE(logged("[OnKillSystem] " + c.logLine)) << c.logLine;
  }
  // Works because the card has this single effect and the victim is expected to bring no gold. An
  // amount of 0 must therefore leave the whole result without effects.
  EXPECT_EQ(result.hasEffects(), c.amount >= 1);
}

// Without a value these keywords count 1, except heal_on_kill, which heals nothing and writes no
// message. 2.9 is cut to 2, and the text "4" is not parsed but takes the default 1. explode is
// known on death but not on a kill, so it is only logged; its row names extraAttacks merely to
// have a field that should stay 0.
INSTANTIATE_TEST_SUITE_P(
    OnKill, Keywords,
    testing::Values(
        KeywordCase{"RampageCountsOne",
                    onKill("rampage"),
                    {"Knight goes on a rampage! +1 attack(s)"},
                    "    -> Rampage: +1 extra attacks",
                    &OnKillResult::extraAttacks,
                    1},
        KeywordCase{"RampageTruncates",
                    onKill("rampage", 2.9),
                    {"Knight goes on a rampage! +2 attack(s)"},
                    "    -> Rampage: +2 extra attacks",
                    &OnKillResult::extraAttacks,
                    2},
        KeywordCase{"RampageTextTakesTheDefault",
                    onKill("rampage", "4"),
                    {"Knight goes on a rampage! +1 attack(s)"},
                    "",
                    &OnKillResult::extraAttacks,
                    1},
        KeywordCase{"DrawCard",
                    onKill("draw_card"),
                    {"Knight draws 1 card(s)"},
                    "    -> Draw 1 card(s)",
                    &OnKillResult::cardsToDraw,
                    1},
        KeywordCase{"DrawCards",
                    onKill("draw_cards", 2),
                    {"Knight draws 2 card(s)"},
                    "    -> Draw 2 card(s)",
                    &OnKillResult::cardsToDraw,
                    2},
        KeywordCase{"HealOnKill",
                    onKill("heal_on_kill", 3),
                    {"Knight heals for 3 HP"},
                    "    -> Heal 3 HP",
                    &OnKillResult::healAmount,
                    3},
        KeywordCase{"HealOnKillWithoutValueHealsNothing", onKill("heal_on_kill"), {}, "", &OnKillResult::healAmount, 0},
        KeywordCase{"GainFlow",
                    onKill("gain_flow"),
                    {"Knight absorbs 1 flow"},
                    "    -> Gain flow: +1",
                    &OnKillResult::flowGain,
                    1},
        KeywordCase{"GainGold",
                    onKill("gain_gold"),
                    {"Knight loots 1 bonus gold"},
                    "    -> Gain gold: +1",
                    &OnKillResult::goldEarned,
                    1},
        KeywordCase{"UnknownKeywordIsOnlyLogged",
                    onKill("explode", 3),
                    {},
                    "    -> Unknown on_kill effect: explode",
                    &OnKillResult::extraAttacks,
                    0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OnKill, DirectPermanentKeywordsGrowAtOnceWithoutACap) {
  // The two permanent_buff_atk effects give the default 1 and then 2. They add up to 3 in the
  // bonus and in the reported gains, but keep separate messages in card order.
  UnitRef killer = killerWith({onKill("permanent_buff_atk"), onKill("permanent_buff_def", 2), onKill("gain_hp_on_kill"),
                               onKill("permanent_buff_atk", 2)});
  const OnKillResult result = kill(killer, victim());
  EXPECT_EQ(killer->bonuses[BonusSource::permanent].atk, 3);
  EXPECT_EQ(killer->bonuses[BonusSource::permanent].def, 2);
  EXPECT_EQ(killer->bonuses[BonusSource::permanent].hp, 1);
  // The current hp rises together with the maximum, so a killer at full health stays at full
  // health.
  EXPECT_EQ(killer->hp, 11);
  EXPECT_EQ(killer->maxHp(), 11);
  EXPECT_EQ(result.permanentStatGains, (StatMap{{"atk", 3}, {"def", 2}, {"hp", 1}}));
  EXPECT_EQ(result.messages,
            (std::vector<std::string>{"Knight gained +1 permanent ATK", "Knight gained +2 permanent DEF",
                                      "Knight gained +1 max HP", "Knight gained +2 permanent ATK"}));
  EXPECT_TRUE(logged("[OnKillSystem]     -> Permanent HP gain: +1"));
}

TEST_F(OnKill, ReturnAndTrampleAreFlagsWithTheirMessages) {
  // Both results are bools, which the int pointer in the Keywords table cannot reach.
  UnitRef killer = killerWith({onKill("move_to_target_tile"), onKill("return_to_hand")});
  const OnKillResult result = kill(killer, victim());
  EXPECT_TRUE(result.moveToTargetTile);
  EXPECT_TRUE(result.returnToHand);
  EXPECT_EQ(result.messages, (std::vector<std::string>{"Knight tramples into position", "Knight returns to hand"}));
  EXPECT_TRUE(result.hasEffects());
}

TEST_F(OnKill, OnlyOnKillEffectsRunAndTheyRunInCardOrder) {
  UnitRef killer = killerWith(
      {CardEffect{.trigger = "on_death", .effect = "rampage"}, onKill("gain_flow", 2), onKill("rampage", 1)});
  const OnKillResult result = kill(killer, victim());
  EXPECT_EQ(result.extraAttacks, 1);
  EXPECT_EQ(result.messages,
            (std::vector<std::string>{"Knight absorbs 2 flow", "Knight goes on a rampage! +1 attack(s)"}));
  EXPECT_EQ(lines.front(), "[OnKillSystem] Processing on-kill effects for Knight killing Goblin");
}

TEST_F(OnKill, ApplyBuffBuildsABuffFromItsValueMap) {
  // The map mixes key styles on purpose of coverage: manifest_atk and manifestDef are both read.
  // The fire entry is kept, while slash is dropped because its amount is text.
  UnitRef killer = killerWith({onKill("apply_buff", {{"name", "Fury"},
                                                     {"category", "Physical"},
                                                     {"duration_mode", "turn_based"},
                                                     {"duration", 3.8},
                                                     {"icon_id", "buff_fury"},
                                                     {"vfx_apply", "fury_burst"},
                                                     {"manifest_atk", {{"fire", 2}, {"slash", "x"}}},
                                                     {"manifestDef", {{"stab", 1}}},
                                                     {"stats", {{"atk", 1}}},
                                                     {"combat_condition", {{"target_karma", "black"}}}})});
  // Turn 5 differs from the default 3, so the turn checks below prove that the argument is passed
  // through.
  const OnKillResult result = kill(killer, victim(), 5);

  // An ASSERT, because front() on an empty vector is undefined and the test must stop before it.
  ASSERT_EQ(killer->buffs.size(), 1u);
  const BuffDebuffInstance& buff = killer->buffs.front();
  EXPECT_EQ(buff.name, "Fury");
  EXPECT_EQ(buff.category, BuffDebuffCategory::magical);  // the category word must match exactly
  EXPECT_EQ(buff.durationMode, DurationMode::turnBased);
  // The duration of 3.8 is cut to 3, and the maximum starts at the same figure.
  EXPECT_EQ(buff.remainingDuration, 3);
  EXPECT_EQ(buff.maxDuration, 3);
  EXPECT_EQ(buff.manifestAtkModifiers, (StatMap{{"fire", 2}}));
  EXPECT_EQ(buff.manifestDefModifiers, (StatMap{{"stab", 1}}));
  EXPECT_EQ(buff.statModifiers, (StatMap{{"atk", 1}}));
  EXPECT_EQ(buff.combatCondition, CombatCondition{.targetKarma = "black"});
  EXPECT_EQ(buff.sourceCardId, killer->card->id);
  EXPECT_EQ(buff.sourceName, "Knight");
  EXPECT_EQ(buff.appliedTurn, 5);
  // Gets the same turn number as appliedTurn.
  EXPECT_EQ(buff.appliedBattlePhase, 5);
  EXPECT_EQ(buff.applyVfxId, "fury_burst");
  EXPECT_TRUE(buff.id.starts_with("bd_"));
  // Shows that the buff counts in the unit's computed attack and is not merely stored.
  EXPECT_EQ(killer->getEffectiveManifestAtk("fire"), 2);

  EXPECT_TRUE(result.buffApplied);
  EXPECT_EQ(result.buffId, buff.id);
  EXPECT_EQ(result.buffName, "Fury");
  EXPECT_EQ(result.buffIconId, "buff_fury");
  EXPECT_EQ(result.buffApplyVfx, "fury_burst");
  // The text lists attack by damage type, then defence, then plain stats, and leaves out the
  // dropped slash entry.
  EXPECT_EQ(result.messages,
            std::vector<std::string>{"Knight gained Fury (+2 fire ATK, +1 stab DEF, +1 ATK) for 3 turns"});
  EXPECT_TRUE(
      logged("[OnKillSystem]     -> apply_buff: Applied \"Fury\" to Knight (+2 fire ATK, +1 stab DEF, +1 ATK) "
             "for 3 turns"));
}

TEST_F(OnKill, ApplyBuffDefaultsToAPermanentMagicalBuff) {
  // An empty map is still a valid value, unlike a number, so the buff is applied with defaults
  // throughout.
  UnitRef killer = killerWith({onKill("apply_buff", Json::object())});
  const OnKillResult result = kill(killer, victim());
  ASSERT_EQ(killer->buffs.size(), 1u);
  EXPECT_EQ(killer->buffs.front().name, "Buff");
  EXPECT_EQ(killer->buffs.front().category, BuffDebuffCategory::magical);
  EXPECT_EQ(killer->buffs.front().durationMode, DurationMode::permanent);
  // A permanent buff holds no duration at all rather than 0.
  EXPECT_EQ(killer->buffs.front().remainingDuration, std::nullopt);
  // With no modifiers and no duration, both the bracketed list and the turn count are left out of
  // the message.
  EXPECT_EQ(result.messages, std::vector<std::string>{"Knight gained Buff"});
}

TEST_F(OnKill, RefreshDurationStackingRefreshesTheBuffInsteadOfStacking) {
  UnitRef killer = killerWith({onKill(
      "apply_buff",
      {{"name", "Bloodlust"}, {"duration", 4}, {"duration_mode", "turn_based"}, {"stacking", "refresh_duration"}})});
  const OnKillResult first = kill(killer, victim());
  ASSERT_EQ(killer->buffs.size(), 1u);
  // Run down by hand from 4 to 1, as no turns pass in this test. Without this the refresh back to
  // 4 could not be told from a buff left alone.
  killer->buffs.front().remainingDuration = 1;

  const OnKillResult second = kill(killer, victim());
  ASSERT_EQ(killer->buffs.size(), 1u);
  EXPECT_EQ(killer->buffs.front().stacks, 1);
  EXPECT_EQ(killer->buffs.front().remainingDuration, 4);
  EXPECT_EQ(second.messages, std::vector<std::string>{"Knight's Bloodlust refreshed (4 turns)"});
  EXPECT_TRUE(logged("[OnKillSystem]     -> apply_buff: Refreshed existing \"Bloodlust\" duration to 4 turns"));
  // A refresh keeps the instance already on the unit, so its id stays the same, and buffApplied is
  // set although no buff was added.
  EXPECT_EQ(second.buffId, first.buffId);
  EXPECT_TRUE(second.buffApplied);
}

TEST_F(OnKill, WithoutRefreshStackingASecondKillAddsAStackToTheSameBuff) {
  // No stacking key is given here, so the second kill takes the default path and adds a stack.
  UnitRef killer = killerWith({onKill("apply_buff", {{"name", "Frenzy"}, {"stats", {{"atk", 1}}}})});
  const OnKillResult first = kill(killer, victim());
  const OnKillResult second = kill(killer, victim());
  ASSERT_EQ(killer->buffs.size(), 1u);
  EXPECT_EQ(killer->buffs.front().stacks, 2);
  // The unit's own 2, plus 1 for each of the two stacks.
  EXPECT_EQ(killer->effectiveAtkWithItems(), 2 + 2);
  // The id that the overlay is told is the one still on the unit.
  EXPECT_EQ(second.buffId, first.buffId);
  EXPECT_EQ(second.buffId, killer->buffs.front().id);
}

TEST_F(OnKill, AnApplyBuffThatIsNotAMapIsLoggedAndLeavesTheBuffFieldsEmpty) {
  // The first effect succeeds and the second has a number where a map is needed, so the result
  // mixes both outcomes.
  UnitRef killer =
      killerWith({onKill("apply_buff", {{"name", "Fury"}, {"icon_id", "buff_fury"}}), onKill("apply_buff", 7)});
  const OnKillResult result = kill(killer, victim());
  EXPECT_TRUE(logged("[OnKillSystem]     -> apply_buff: Invalid value (not a Map)"));
  // Stays true from the first effect while the fields below are emptied by the second. Code that
  // reads the result must therefore not take buffApplied as proof that buffId is set.
  EXPECT_TRUE(result.buffApplied);
  // The last apply_buff decides the fields.
  EXPECT_EQ(result.buffId, std::nullopt);
  EXPECT_EQ(result.buffName, std::nullopt);
  EXPECT_EQ(result.buffIconId, std::nullopt);
  EXPECT_EQ(result.buffApplyVfx, std::nullopt);
  EXPECT_EQ(killer->buffs.size(), 1u);
  EXPECT_TRUE(result.hasEffects());
}

TEST_F(OnKill, AMalformedCombatConditionLeavesTheBuffUnconditional) {
  // target_karma should be text, and the number makes the condition unusable. Only the condition
  // is dropped: the buff itself is still applied and then holds in all fights.
  UnitRef killer = killerWith({onKill("apply_buff", {{"name", "Fury"}, {"combatCondition", {{"target_karma", 3}}}})});
  kill(killer, victim());
  ASSERT_EQ(killer->buffs.size(), 1u);
  EXPECT_EQ(killer->buffs.front().combatCondition, std::nullopt);
}

TEST_F(OnKill, AKillWithNothingToEarnHasNoEffects) {
  UnitRef killer = killerWith({});
  const OnKillResult result = kill(killer, victim());
  EXPECT_FALSE(result.hasEffects());
  EXPECT_TRUE(result.messages.empty());
  // Comparing the whole vector shows that the header is the only line, with no gold line for a
  // victim that has no bounty.
  EXPECT_EQ(lines, std::vector<std::string>{"[OnKillSystem] Processing on-kill effects for Knight killing Goblin"});
}

TEST_F(OnKill, WithoutALogCallbackNothingIsPrinted) {
  // Takes away the callback set by the fixture. The system has to check for this before it logs,
  // and the effects must run just the same.
  system.onLog = nullptr;
  UnitRef killer = killerWith({onKill("rampage")});
  EXPECT_EQ(kill(killer, victim()).extraAttacks, 1);
  EXPECT_TRUE(lines.empty());
}

}  // namespace
}  // namespace zv
