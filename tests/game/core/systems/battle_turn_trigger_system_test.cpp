/*
 * Runs BattleTurnTriggerSystem on units placed in a test match and checks the returned result, the
 * state left on the unit and the trace lines. Card effects come from small factory functions, and
 * the fixture answers visibility from a per-player set of cells, so a unit stays hidden until a
 * test spots it. One entry point serves a single unit at the start of a battle turn, where stat
 * buffs and self-heals fire. The other walks the match's unit list at the end of a phase, where
 * concealment counters grow, reset or turn into a status. Buffs, counters and statuses stay on the
 * unit between calls, so tests with several calls depend on their order.
 */
#include "game/core/systems/battle_turn_trigger_system.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/core/models/per_player.h"
#include "support/match_builder.h"
#include "support/param_names.h"

namespace zv {
namespace {

using test::MatchTest;
using test::unitCard;
using Lines = std::vector<std::string>;

// The text before the first colon of the description becomes the buff's name, so the default gives
// "Ambush". A duration left out reaches the system as nullopt, which ends up in the same mode as
// until_end_of_turn.
CardEffect buffStats(TextKeyedMap<std::int64_t> changes, std::string description = "Ambush: strike from hiding",
                     std::optional<std::string> duration = std::nullopt) {
  return CardEffect{.trigger = "on_battle_phase_start",
                    .effect = "buff_stats",
                    .description = std::move(description),
                    .statMods = StatModTemplate{.statChanges = std::move(changes)},
                    .duration = std::move(duration)};
}

// Without an amount the effect carries no intValue and the system heals 2, as the case from 5 to 7
// hit points shows.
CardEffect healSelf(std::optional<std::int64_t> amount = std::nullopt) {
  return CardEffect{.trigger = "on_battle_phase_start", .effect = "heal_self", .intValue = amount};
}

// The threshold is the number of unseen phase ends needed for the status. Left out, the tests
// expect 2 for stealth and 3 for invisibility. In these tests valueMap is filled only for
// invisibility, where its duration entry sets how long the status lasts.
CardEffect buildup(std::string keyword, std::optional<std::int64_t> threshold = std::nullopt,
                   std::optional<Json> valueMap = std::nullopt) {
  return CardEffect{
      .trigger = "on_battle_phase_end", .effect = std::move(keyword), .intValue = threshold, .valueMap = valueMap};
}

// Takes the effect by value, so it can wrap the result of another factory, as in
// unseenOnly(healSelf()), without touching an effect the caller still holds.
CardEffect unseenOnly(CardEffect effect) {
  effect.effectCondition = EffectCondition{.type = "not_visible_to_enemies"};
  return effect;
}

// The pointer leads into the unit's own buffs, so use it only until the next call that may add or
// remove one. The stealth test looks its charge up again after the second phase end for this
// reason.
const BuffDebuffInstance* findBuff(const UnitOnBoard& unit, const std::string& id) {
  for (const BuffDebuffInstance& buff : unit.buffs)
    if (buff.id == id) return &buff;
  return nullptr;
}

// A missing key counts as 0, so this does not tell an erased counter from one set to zero. It uses
// find because operator[] would insert an entry and needs a unit that is not const.
int counter(const UnitOnBoard& unit, const std::string& key) {
  const auto found = unit.buildupCounters.find(key);
  return found == unit.buildupCounters.end() ? 0 : found->second;
}

// Each side sees exactly the cells the test marks; everything else is fog.
class BattleTurnTriggers : public MatchTest {
 protected:
  // The callback captures the fixture, which owns both the system and the log, so the captured
  // pointer stays valid for as long as the system can call it.
  void SetUp() override {
    system.onLog = [this](const std::string& line) { log.push_back(line); };
  }

  // The lambda reads the sets when it is called, not when it is made, so marks changed by spot and
  // unspot show up in the next answer.
  VisibilityQuery query() {
    return [this](const Position& cell, Player viewer) { return seen[viewer].contains(cell); };
  }
  // Marks the cell the unit stands on, not the unit itself. The mark would stay behind if the unit
  // moved, and another unit on that cell would count as seen.
  void spot(const UnitRef& unit, Player by) { seen[by].insert(unit->position); }
  void unspot(const UnitRef& unit, Player by) { seen[by].erase(unit->position); }

  // One number is passed for both the turn and the battle phase, which is why the first test finds
  // 4 in appliedTurn and in appliedBattlePhase.
  BattleTurnTriggerResult turnStart(const UnitRef& unit, int turn = 3) {
    return system.processBattleTurnStart(*unit, turn, turn, query());
  }
  // Hands over the match's unit list rather than one unit, and no turn number; the stealth test
  // accordingly finds appliedTurn 0 on the buff gained here.
  BattleTurnTriggerResult phaseEnd() { return system.processBattlePhaseEnd(match->unitList(), query()); }

  // Compares whole lines, including the extra spaces after the prefix that indent the detail
  // lines. It checks neither the order of lines nor how often one occurs.
  bool logged(const std::string& line) const { return std::find(log.begin(), log.end(), line) != log.end(); }

  BattleTurnTriggerSystem system;
  PerPlayer<PositionSet> seen;
  Lines log;
};

// --- Battle turn start: stat buffs ----------------------------------------------------------------

TEST_F(BattleTurnTriggers, BuffStatsSplitsManifestsFromStatsAndNamesTheBuffBeforeTheColon) {
  // The end of each key picks its map: fireAtk becomes fire among the manifest attack modifiers,
  // slashDef becomes slash among the defence ones, and atk stays a plain stat. The name is cut at
  // the first colon and trimmed, so "  Ambush  : strike: twice" gives "Ambush" in spite of the
  // spaces and the second colon.
  UnitRef scout =
      match.unit(Player::player1, {12, 3},
                 unitCard("Scout")
                     .id("unit_scout")
                     .effect(buffStats({{"atk", 2}, {"fireAtk", 1}, {"slashDef", -1}}, "  Ambush  : strike: twice")));

  const BattleTurnTriggerResult result = turnStart(scout, 4);

  ASSERT_EQ(result.buffsApplied.size(), 1u);
  const BuffDebuffInstance& buff = result.buffsApplied[0];
  EXPECT_EQ(buff.id, "battle_turn_buff_stats_" + scout->instanceId);
  EXPECT_EQ(buff.name, "Ambush");
  // The buff's description is built from the changes, each with its sign, and not taken from the
  // card's description, which supplies only the name.
  EXPECT_EQ(buff.description, "+2 atk, +1 fireAtk, -1 slashDef");
  EXPECT_EQ(buff.statModifiers, (StatMap{{"atk", 2}}));
  EXPECT_EQ(buff.manifestAtkModifiers, (StatMap{{"fire", 1}}));
  EXPECT_EQ(buff.manifestDefModifiers, (StatMap{{"slash", -1}}));
  EXPECT_EQ(buff.type, BuffDebuffType::buff);
  EXPECT_EQ(buff.category, BuffDebuffCategory::physical);
  EXPECT_EQ(buff.sourceCardId, "unit_scout");
  EXPECT_EQ(buff.sourceName, "Scout");
  EXPECT_EQ(buff.iconId, "buff_ambush");
  EXPECT_EQ(buff.applyVfxId, "buff_stealth");
  EXPECT_EQ(buff.appliedTurn, 4);
  EXPECT_EQ(buff.appliedBattlePhase, 4);
  EXPECT_EQ(result.messages, (Lines{"Scout gains Ambush: +2 atk, +1 fireAtk, -1 slashDef"}));
  // The card gave no duration, so the trace names the word the system falls back to.
  EXPECT_TRUE(
      logged("[BattleTurnTriggerSystem]   Applied buff: +2 atk, +1 fireAtk, -1 slashDef to Scout "
             "(duration: until_end_of_turn)"));

  // The buff is on the unit and counts.
  ASSERT_EQ(scout->buffs.size(), 1u);
  // The two kinds of modifier are read in different ways: a plain stat from the unit's buff bonus,
  // a manifest attack through its effective value.
  EXPECT_EQ(scout->bonuses[BonusSource::buff].atk, 2);
  EXPECT_EQ(scout->getEffectiveManifestAtk("fire"), 1);
}

// The suffix match is case-sensitive. speedatk and magicdef end in atk and def but not in Atk or
// Def, so both keep their whole key and the manifest maps stay empty.
TEST_F(BattleTurnTriggers, LowerCaseSuffixesArePlainStats) {
  UnitRef scout =
      match.unit(Player::player1, {12, 3}, unitCard("Scout").effect(buffStats({{"speedatk", 1}, {"magicdef", 2}})));
  const BattleTurnTriggerResult result = turnStart(scout);
  ASSERT_EQ(result.buffsApplied.size(), 1u);
  EXPECT_EQ(result.buffsApplied[0].statModifiers, (StatMap{{"speedatk", 1}, {"magicdef", 2}}));
  EXPECT_TRUE(result.buffsApplied[0].manifestAtkModifiers.empty());
  EXPECT_TRUE(result.buffsApplied[0].manifestDefModifiers.empty());
}

// count is the expected value of both the remaining and the maximum duration; nullopt stands for
// the modes that carry no number.
struct DurationCase {
  std::optional<std::string> duration;
  DurationMode mode;
  std::optional<int> count;
  // GoogleTest finds this function by argument-dependent lookup and uses it whenever it prints the
  // parameter.
  friend void PrintTo(const DurationCase& c, std::ostream* out) { *out << (c.duration ? *c.duration : "no duration"); }
};

class BattleTurnBuffDuration : public BattleTurnTriggers, public testing::WithParamInterface<DurationCase> {};

// The buff is read right after it was made, so nothing has counted down yet and the remaining
// duration must equal the maximum.
TEST_P(BattleTurnBuffDuration, FollowsTheEffectsDurationWord) {
  const DurationCase& c = GetParam();
  UnitRef scout =
      match.unit(Player::player1, {12, 3}, unitCard("Scout").effect(buffStats({{"atk", 1}}, "Rush", c.duration)));
  const BattleTurnTriggerResult result = turnStart(scout);
  ASSERT_EQ(result.buffsApplied.size(), 1u);
  EXPECT_EQ(result.buffsApplied[0].durationMode, c.mode);
  EXPECT_EQ(result.buffsApplied[0].remainingDuration, c.count);
  EXPECT_EQ(result.buffsApplied[0].maxDuration, c.count);
}

// Only turn_based and battle_based get a number, and it is 1. A missing word and an unknown one
// both end as endOfTurn, so a misspelt duration on a card gives a short buff instead of an error.
INSTANTIATE_TEST_SUITE_P(Words, BattleTurnBuffDuration,
                         testing::Values(DurationCase{std::nullopt, DurationMode::endOfTurn, std::nullopt},
                                         DurationCase{"until_end_of_turn", DurationMode::endOfTurn, std::nullopt},
                                         DurationCase{"permanent", DurationMode::permanent, std::nullopt},
                                         DurationCase{"turn_based", DurationMode::turnBased, 1},
                                         DurationCase{"battle_based", DurationMode::battleBased, 1},
                                         DurationCase{"forever and a day", DurationMode::endOfTurn, std::nullopt}),
                         zv::test::printedName);

// Both calls build the same buff id from the unit's instanceId, so the second buff takes the place
// of the first. That leaves one buff with one stack, dated turn 4, and an attack bonus of 2
// instead of 4.
TEST_F(BattleTurnTriggers, ARepeatedBuffReplacesItsEarlierInstance) {
  UnitRef scout =
      match.unit(Player::player1, {12, 3}, unitCard("Scout").effect(buffStats({{"atk", 2}}, "Ambush", "permanent")));
  turnStart(scout, 1);
  turnStart(scout, 4);
  ASSERT_EQ(scout->buffs.size(), 1u);
  EXPECT_EQ(scout->buffs[0].stacks, 1);
  EXPECT_EQ(scout->buffs[0].appliedTurn, 4);
  EXPECT_EQ(scout->bonuses[BonusSource::buff].atk, 2);
}

// There are two separate early exits: no statMods at all, and statMods whose change map is empty.
// Both leave the result and the unit untouched, so only the trace line tells them apart.
TEST_F(BattleTurnTriggers, BuffStatsWithoutChangesMakesNothing) {
  CardEffect withoutMods = buffStats({});
  withoutMods.statMods.reset();
  UnitRef bare = match.unit(Player::player1, {12, 3}, unitCard("Bare").effect(withoutMods));
  UnitRef empty = match.unit(Player::player1, {12, 4}, unitCard("Empty").effect(buffStats({})));

  EXPECT_FALSE(turnStart(bare).hasEffects());
  EXPECT_FALSE(turnStart(empty).hasEffects());
  EXPECT_TRUE(bare->buffs.empty());
  EXPECT_TRUE(empty->buffs.empty());
  EXPECT_TRUE(logged("[BattleTurnTriggerSystem]   buff_stats has no stat_mods, skipping"));
  EXPECT_TRUE(logged("[BattleTurnTriggerSystem]   buff_stats stat_changes is empty, skipping"));
}

// --- Battle turn start: self-heal -----------------------------------------------------------------

struct HealCase {
  // hp is the value before the turn, and the maximum is 10 in each case. An empty amount leaves
  // the size of the heal to the system; an empty message expects no messages at all.
  int hp;
  std::optional<std::int64_t> amount;
  int expectedHp;
  std::optional<std::string> message;
  friend void PrintTo(const HealCase& c, std::ostream* out) {
    *out << "hp " << c.hp << " heal " << (c.amount ? std::to_string(*c.amount) : "none");
  }
};

class BattleTurnSelfHeal : public BattleTurnTriggers, public testing::WithParamInterface<HealCase> {};

// The heal is limited to the missing hit points, and the message names what was really gained.
// From 8 with a heal of 5 there is room for 2, so the unit ends at 10 and the text says 2.
TEST_P(BattleTurnSelfHeal, HealsUpToTheMaximumWithoutOverheal) {
  const HealCase& c = GetParam();
  UnitRef troll = match.unit(Player::player1, {12, 3}, unitCard("Troll").hp(10).effect(healSelf(c.amount)));
  // Set after the unit is built, because hp(10) on the card sets the maximum. This assignment is
  // not limited by it, which lets one case start at 13.
  troll->hp = c.hp;
  const BattleTurnTriggerResult result = turnStart(troll);
  EXPECT_EQ(troll->hp, c.expectedHp);
  EXPECT_EQ(result.messages, c.message ? Lines{*c.message} : Lines{});
  EXPECT_TRUE(result.buffsApplied.empty());
}

// Without an amount, 5 becomes 7. At 10 the gain is 0, and at 13 the cap pulls the unit down by 3;
// neither is a positive gain, so no message is sent.
INSTANTIATE_TEST_SUITE_P(Cases, BattleTurnSelfHeal,
                         testing::Values(HealCase{5, std::nullopt, 7, "Troll healed 2 HP"},
                                         HealCase{8, 5, 10, "Troll healed 2 HP"},
                                         HealCase{1, 4, 5, "Troll healed 4 HP"},
                                         HealCase{10, std::nullopt, 10, std::nullopt},
                                         // An overhealed unit comes down to its maximum, silently.
                                         HealCase{13, std::nullopt, 10, std::nullopt}),
                         zv::test::printedName);

// The maximum is 10 from the card, 2 permanent and 1 from equipment, 13 in all. From 4 a heal of
// 10 would reach 14, so it is cut to 9.
TEST_F(BattleTurnTriggers, SelfHealCountsPermanentAndEquipmentHitPointsInTheMaximum) {
  UnitRef troll = match.unit(Player::player1, {12, 3}, unitCard("Troll").hp(10).effect(healSelf(10)));
  troll->bonuses[BonusSource::permanent].hp = 2;
  troll->bonuses[BonusSource::equipment].hp = 1;
  troll->hp = 4;
  EXPECT_EQ(turnStart(troll).messages, (Lines{"Troll healed 9 HP"}));
  EXPECT_EQ(troll->hp, 13);
  EXPECT_TRUE(logged("[BattleTurnTriggerSystem]   Troll healed 9 HP (13/13)"));
}

// --- Battle turn start: conditions and the dead ---------------------------------------------------

TEST_F(BattleTurnTriggers, AnUnseenOnlyEffectIsSkippedWhileTheEnemySeesTheUnit) {
  UnitRef stalker =
      match.unit(Player::player1, {12, 3}, unitCard("Stalker").effect(unseenOnly(buffStats({{"atk", 3}}, "Ambush"))));
  // For a unit of player 1 the sight that matters is player 2's, so this mark alone makes the
  // condition fail.
  spot(stalker, Player::player2);
  // Its own side seeing it changes nothing.
  spot(stalker, Player::player1);

  const BattleTurnTriggerResult skipped = turnStart(stalker);
  EXPECT_FALSE(skipped.hasEffects());
  EXPECT_TRUE(stalker->buffs.empty());
  // The trace prints the plain answer of the visibility query, so visible=true means that the
  // not_visible_to_enemies condition has failed.
  EXPECT_TRUE(
      logged("[BattleTurnTriggerSystem]   Checking not_visible_to_enemies: position=Position(12, 3), "
             "visible=true"));
  EXPECT_TRUE(logged("[BattleTurnTriggerSystem]   Condition not met, skipping"));

  // The condition is evaluated afresh at each call, so the buff arrives at the next turn start
  // after the mark is gone.
  unspot(stalker, Player::player2);
  EXPECT_EQ(turnStart(stalker).messages, (Lines{"Stalker gains Ambush: +3 atk"}));
}

// A neutral unit has no single opposing player, so the system asks for one fixed viewer. Player
// 2's mark does not stop the heal from 5 to 7; once player 1 sees the wolf, the second call leaves
// it at 7.
TEST_F(BattleTurnTriggers, ANeutralUnitIsWatchedByPlayerOne) {
  UnitRef wolf = match.neutral({7, 4}, unitCard("Wolf").hp(10).effect(unseenOnly(healSelf())));
  wolf->hp = 5;
  spot(wolf, Player::player2);
  EXPECT_EQ(turnStart(wolf).messages, (Lines{"Wolf healed 2 HP"}));

  spot(wolf, Player::player1);
  EXPECT_FALSE(turnStart(wolf).hasEffects());
  EXPECT_EQ(wolf->hp, 7);
}

// Unknown names are treated in opposite ways: an unknown condition lets its effect run, while an
// unknown effect adds nothing to the result and leaves a trace line.
TEST_F(BattleTurnTriggers, UnknownConditionsCountAsMetAndUnknownEffectsAreLogged) {
  CardEffect odd = healSelf();
  odd.effectCondition = EffectCondition{.type = "moon_is_full"};
  UnitRef troll = match.unit(
      Player::player1, {12, 3},
      unitCard("Troll").effect(odd).effect(CardEffect{.trigger = "on_battle_phase_start", .effect = "summon_storm"}));
  // Makes room for the heal. At full hit points no message would appear even with the condition
  // counted as met.
  troll->hp = 1;
  EXPECT_EQ(turnStart(troll).messages, (Lines{"Troll healed 2 HP"}));
  EXPECT_TRUE(logged("[BattleTurnTriggerSystem] Processing heal_self from Troll"));
  EXPECT_TRUE(logged("[BattleTurnTriggerSystem]   Unknown condition type: moon_is_full, treating as met"));
  EXPECT_TRUE(logged("[BattleTurnTriggerSystem]   Unknown on_battle_phase_start effect: summon_storm"));
}

// The card has effects for both steps, and a threshold of 1 would give the status at once. Zero
// hit points stop both entry points before their first trace line, so the log stays empty and the
// heal cannot bring the unit back.
TEST_F(BattleTurnTriggers, ADeadUnitGetsNothingFromEitherStep) {
  UnitRef ghost = match.unit(
      Player::player1, {12, 3},
      unitCard("Ghost").effect(buffStats({{"atk", 1}})).effect(healSelf()).effect(buildup("stealth_buildup", 1)));
  ghost->hp = 0;

  EXPECT_FALSE(turnStart(ghost).hasEffects());
  EXPECT_FALSE(phaseEnd().hasEffects());
  EXPECT_EQ(ghost->hp, 0);
  EXPECT_TRUE(ghost->buffs.empty());
  EXPECT_TRUE(ghost->statuses.empty());
  EXPECT_TRUE(ghost->buildupCounters.empty());
  EXPECT_TRUE(log.empty());
}

// --- Battle phase end: stealth and invisibility buildups ------------------------------------------

TEST_F(BattleTurnTriggers, TwoUnseenBattlePhasesGiveStealth) {
  // The first unseen end lifts the counter from 0 to 1 and shows a charge buff. The second reaches
  // the threshold of 2, which gives the status and its own buff and sets the counter back to 0.
  UnitRef shade =
      match.unit(Player::player1, {12, 3}, unitCard("Shade").id("unit_shade").effect(buildup("stealth_buildup", 2)));
  const std::string id = shade->instanceId;

  const BattleTurnTriggerResult first = phaseEnd();
  EXPECT_EQ(first.messages, (Lines{"Shade gathers shadows (1/2)"}));
  EXPECT_EQ(counter(*shade, kStealthBuildupCounter), 1);
  EXPECT_FALSE(shade->hasStatus("Stealthed"));
  // The id joins a prefix with the unit's instanceId. Stealth and invisibility use different
  // prefixes, so both charges can stand on one unit without replacing each other.
  const BuffDebuffInstance* charge = findBuff(*shade, "shadow_charge_" + id);
  ASSERT_NE(charge, nullptr);
  EXPECT_EQ(charge->name, "Shadow Charge");
  EXPECT_EQ(charge->description, "Building stealth (1/2)");
  EXPECT_EQ(charge->iconId, "stealth_charge");
  EXPECT_EQ(charge->durationMode, DurationMode::permanent);
  EXPECT_EQ(charge->sourceCardId, "unit_shade");
  EXPECT_TRUE(logged("[BattleTurnTriggerSystem]   Shade unseen \u2014 shadow charge 1/2"));

  const BattleTurnTriggerResult second = phaseEnd();
  EXPECT_EQ(second.messages, (Lines{"Shade fades into the shadows \u2014 gained Stealth!"}));
  EXPECT_TRUE(shade->hasStatus("Stealthed"));
  EXPECT_EQ(counter(*shade, kStealthBuildupCounter), 0);
  // Only the status buff is reported. Reaching the threshold makes no charge for 2/2, which is why
  // the older charge still reads 1/2 further down.
  ASSERT_EQ(second.buffsApplied.size(), 1u);
  const BuffDebuffInstance& gained = second.buffsApplied[0];
  EXPECT_EQ(gained.id, "stealth_buildup_" + id);
  EXPECT_EQ(gained.name, "Stealthed");
  EXPECT_EQ(gained.description, "Hidden from enemies");
  EXPECT_EQ(gained.iconId, "stealth");
  EXPECT_EQ(gained.durationMode, DurationMode::permanent);
  EXPECT_EQ(gained.appliedTurn, 0);
  EXPECT_NE(findBuff(*shade, "stealth_buildup_" + id), nullptr);
  // The charge keeps showing its last count after the status is gained.
  charge = findBuff(*shade, "shadow_charge_" + id);
  ASSERT_NE(charge, nullptr);
  EXPECT_EQ(charge->description, "Building stealth (1/2)");
  EXPECT_TRUE(logged("[BattleTurnTriggerSystem]   Shade gained Stealth!"));
}

// Being seen at a phase end wipes the whole charge, not one step: the counter goes from 1 to 0,
// the charge buff is removed and a marker that lasts until the end of the turn takes its place.
// The message needs something to lose, so a second sighting is silent. The next unseen end starts
// again at 1/2.
TEST_F(BattleTurnTriggers, BeingSpottedBetweenUnseenPhasesResetsTheShadowCharge) {
  UnitRef shade = match.unit(Player::player1, {12, 3}, unitCard("Shade").effect(buildup("stealth_buildup", 2)));
  const std::string id = shade->instanceId;

  EXPECT_EQ(phaseEnd().messages, (Lines{"Shade gathers shadows (1/2)"}));

  spot(shade, Player::player2);
  const BattleTurnTriggerResult spotted = phaseEnd();
  EXPECT_EQ(spotted.messages, (Lines{"Shade was spotted \u2014 shadow charge reset"}));
  EXPECT_EQ(counter(*shade, kStealthBuildupCounter), 0);
  EXPECT_EQ(findBuff(*shade, "shadow_charge_" + id), nullptr);
  const BuffDebuffInstance* reset = findBuff(*shade, "shadow_charge_reset_" + id);
  ASSERT_NE(reset, nullptr);
  EXPECT_EQ(reset->name, "Shadow Charge Reset");
  EXPECT_EQ(reset->durationMode, DurationMode::endOfTurn);
  // Unlike the charge buff, the reset marker leaves description, source card and icon unset, so
  // code that shows buffs must cope with empty values here.
  EXPECT_EQ(reset->description, std::nullopt);
  EXPECT_EQ(reset->sourceCardId, std::nullopt);
  EXPECT_EQ(reset->iconId, std::nullopt);
  EXPECT_FALSE(shade->hasStatus("Stealthed"));

  // Seen again with nothing charged: nothing to say.
  EXPECT_FALSE(phaseEnd().hasEffects());

  unspot(shade, Player::player2);
  EXPECT_EQ(phaseEnd().messages, (Lines{"Shade gathers shadows (1/2)"}));
}

// The phase that has just ended already counts toward the threshold, so with 1 the unit goes
// straight to the status and no gathering message comes first.
TEST_F(BattleTurnTriggers, ThresholdOneConcealsAtTheFirstUnseenEnd) {
  UnitRef shade = match.unit(Player::player2, {2, 3}, unitCard("Shade").effect(buildup("stealth_buildup", 1)));
  EXPECT_EQ(phaseEnd().messages, (Lines{"Shade fades into the shadows \u2014 gained Stealth!"}));
  EXPECT_TRUE(shade->hasStatus("Stealthed"));
}

// The check for the status comes before the one for sight. An unseen end therefore adds nothing
// and a seen one resets nothing, and the counter stays at 2 through both.
TEST_F(BattleTurnTriggers, AConcealedUnitKeepsItsCounterAtEveryEnd) {
  UnitRef wraith = match.unit(Player::player1, {12, 3}, unitCard("Wraith").effect(buildup("invisibility_buildup")));
  wraith->statuses.push_back("Invisible");
  // This is one short of the default threshold of 3, so a single further count would show up as a
  // vanishing message.
  wraith->buildupCounters["invisibility_buildup"] = 2;

  EXPECT_FALSE(phaseEnd().hasEffects());
  spot(wraith, Player::player2);
  EXPECT_FALSE(phaseEnd().hasEffects());
  EXPECT_EQ(counter(*wraith, kInvisibilityBuildupCounter), 2);
  EXPECT_TRUE(logged("[BattleTurnTriggerSystem]   Wraith already Invisible, skipping buildup"));
}

// Two settings are at work. No threshold is given, so the default of 3 applies and the messages
// run 1/3, 2/3, then the status. The 3 in the value map is the length of the status in battle
// phases, whereas gained stealth is permanent.
TEST_F(BattleTurnTriggers, InvisibilityBuildsOverThreePhasesAndLastsTheValueMapsDuration) {
  UnitRef wraith =
      match.unit(Player::player1, {12, 3},
                 unitCard("Wraith").effect(buildup("invisibility_buildup", std::nullopt, Json{{"duration", 3}})));
  const std::string id = wraith->instanceId;

  EXPECT_EQ(phaseEnd().messages, (Lines{"Wraith grows more ethereal (1/3)"}));
  EXPECT_EQ(phaseEnd().messages, (Lines{"Wraith grows more ethereal (2/3)"}));
  const BuffDebuffInstance* charge = findBuff(*wraith, "spectral_charge_" + id);
  ASSERT_NE(charge, nullptr);
  EXPECT_EQ(charge->name, "Spectral Charge");
  EXPECT_EQ(charge->description, "Building invisibility (2/3)");

  const BattleTurnTriggerResult third = phaseEnd();
  EXPECT_EQ(third.messages, (Lines{"Wraith vanishes from sight \u2014 gained Invisibility!"}));
  EXPECT_TRUE(wraith->hasStatus("Invisible"));
  ASSERT_EQ(third.buffsApplied.size(), 1u);
  const BuffDebuffInstance& gained = third.buffsApplied[0];
  EXPECT_EQ(gained.id, "invisibility_buildup_" + id);
  EXPECT_EQ(gained.name, "Invisible");
  EXPECT_EQ(gained.description, "Invisible for 3 battle phases");
  EXPECT_EQ(gained.durationMode, DurationMode::battleBased);
  EXPECT_EQ(gained.remainingDuration, 3);
  EXPECT_EQ(gained.maxDuration, 3);
}

// valueMap goes onto the card as it stands, and phases is the duration expected once the system
// has read it.
struct InvisibilityDurationCase {
  Json valueMap;
  int phases;
  friend void PrintTo(const InvisibilityDurationCase& c, std::ostream* out) { *out << c.valueMap; }
};

class InvisibilityDuration : public BattleTurnTriggers, public testing::WithParamInterface<InvisibilityDurationCase> {};

// A threshold of 1 grants the status at the first phase end, so one call is enough to see the
// duration.
TEST_P(InvisibilityDuration, ReadsANumberAndFallsBackToTwo) {
  UnitRef wraith = match.unit(Player::player1, {12, 3},
                              unitCard("Wraith").effect(buildup("invisibility_buildup", 1, GetParam().valueMap)));
  const BattleTurnTriggerResult result = phaseEnd();
  ASSERT_EQ(result.buffsApplied.size(), 1u);
  EXPECT_EQ(result.buffsApplied[0].remainingDuration, GetParam().phases);
  EXPECT_EQ(result.buffsApplied[0].description,
            "Invisible for " + std::to_string(GetParam().phases) + " battle phases");
}

// A fraction is cut off, not rounded: 4.9 gives 4. A missing key, a string and a null each lead to
// the fallback of 2.
INSTANTIATE_TEST_SUITE_P(ValueMaps, InvisibilityDuration,
                         testing::Values(InvisibilityDurationCase{Json::object(), 2},
                                         InvisibilityDurationCase{Json{{"duration", 4.9}}, 4},
                                         InvisibilityDurationCase{Json{{"duration", "long"}}, 2},
                                         InvisibilityDurationCase{Json{{"duration", nullptr}}, 2}),
                         zv::test::printedName);

// Phase ends use the same fixed viewer for neutral units as turn starts do. While player 1 sees
// the lurker its counter is still 0, so there is nothing to reset and the call is silent.
TEST_F(BattleTurnTriggers, ANeutralUnitBuildsStealthOnlyWhilePlayerOneDoesNotSeeIt) {
  UnitRef lurker = match.neutral({7, 4}, unitCard("Lurker").effect(buildup("stealth_buildup", 2)));
  spot(lurker, Player::player1);
  EXPECT_FALSE(phaseEnd().hasEffects());

  unspot(lurker, Player::player1);
  spot(lurker, Player::player2);
  EXPECT_EQ(phaseEnd().messages, (Lines{"Lurker gathers shadows (1/2)"}));
}

// Results follow the unit list first and the card's effect order second, so both charges of First
// come before the one of Second. Messages and buffs keep the same order.
TEST_F(BattleTurnTriggers, PhaseEndVisitsUnitsInOrderAndPutsTheBuffsOnAfterTheWalk) {
  UnitRef first =
      match.unit(Player::player1, {12, 3},
                 unitCard("First").effect(buildup("stealth_buildup", 2)).effect(buildup("invisibility_buildup", 3)));
  UnitRef second = match.unit(Player::player2, {2, 3}, unitCard("Second").effect(buildup("stealth_buildup", 3)));
  // A conditioned buildup that fails is skipped with its trace.
  UnitRef watched =
      match.unit(Player::player2, {2, 5}, unitCard("Watched").effect(unseenOnly(buildup("stealth_buildup", 1))));
  // Player 1 is the viewer for a unit of player 2. Had the condition been ignored or met, a
  // threshold of 1 would have concealed Watched in this one call if it was unseen; here the trace
  // lines below show that the condition stopped it.
  spot(watched, Player::player1);

  const BattleTurnTriggerResult result = phaseEnd();
  EXPECT_EQ(result.messages,
            (Lines{"First gathers shadows (1/2)", "First grows more ethereal (1/3)", "Second gathers shadows (1/3)"}));
  ASSERT_EQ(result.buffsApplied.size(), 3u);
  EXPECT_EQ(result.buffsApplied[0].id, "shadow_charge_" + first->instanceId);
  EXPECT_EQ(result.buffsApplied[1].id, "spectral_charge_" + first->instanceId);
  EXPECT_EQ(result.buffsApplied[2].id, "shadow_charge_" + second->instanceId);
  EXPECT_EQ(first->buffs.size(), 2u);
  EXPECT_EQ(second->buffs.size(), 1u);
  EXPECT_TRUE(watched->buffs.empty());
  EXPECT_FALSE(watched->hasStatus("Stealthed"));
  EXPECT_TRUE(logged("[BattleTurnTriggerSystem] Processing end-of-phase stealth_buildup from Watched"));
  EXPECT_TRUE(logged("[BattleTurnTriggerSystem]   Condition not met, skipping"));
}

// Removes the callback that SetUp installed. The phase end must still do its work and return its
// message; with no threshold passed, stealth needs 2.
TEST_F(BattleTurnTriggers, WithoutALogCallbackNothingIsTraced) {
  system.onLog = nullptr;
  UnitRef shade = match.unit(Player::player1, {12, 3}, unitCard("Shade").effect(buildup("stealth_buildup")));
  EXPECT_EQ(phaseEnd().messages, (Lines{"Shade gathers shadows (1/2)"}));
  EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace zv
