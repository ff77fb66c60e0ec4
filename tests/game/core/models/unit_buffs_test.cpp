/*
 * Checks how a unit on the board holds buffs and debuffs and how they change its derived numbers.
 * The tests work on a fresh Knight, put instances into its two lists, then read back the lists,
 * the ids a call returns or the totals under BonusSource::buff. That group is a sum over both
 * lists, so some tests write a false number into it to see which calls rebuild it. Time passes
 * only through three separate calls, for turns, battle phases and the end of a turn, and the order
 * of those calls decides what is left.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "game/core/models/unit_on_board.h"

namespace zv {
namespace {

using Ids = std::vector<std::string>;

// The name stays "Rage" whatever the id, because merging goes by name and the tests tell the
// instances apart by id. One stack is worth 2 atk, and a fresh instance has 3 of 3 turns left, so
// a restored duration reads as 3. Without maxStacks there is no cap.
BuffDebuffInstance rage(std::string id, std::optional<int> maxStacks = std::nullopt) {
  return BuffDebuffInstance{.id = std::move(id),
                            .name = "Rage",
                            .durationMode = DurationMode::turnBased,
                            .remainingDuration = 3,
                            .maxDuration = 3,
                            .maxStacks = maxStacks,
                            .statModifiers = {{"atk", 2}}};
}

// The id doubles as the name, so instances with different ids stay apart and two with the same id
// merge. The count fills both the remaining and the maximum duration; nullopt means no count at
// all, which some modes treat differently from 0.
BuffDebuffInstance timed(std::string id, DurationMode mode, std::optional<int> count) {
  return BuffDebuffInstance{
      .id = id, .name = id, .durationMode = mode, .remainingDuration = count, .maxDuration = count};
}

// The card's atk of 1, slash of 2 and hp of 10 are the base of the expected totals below.
// googletest builds a new fixture object for each test, so changes to the unit do not carry over.
class UnitBuffs : public ::testing::Test {
 protected:
  UnitRef unit = makeUnit(
      makeCardRef(CardModel{.id = "u", .name = "Knight", .stats = CardStats{.atk = 1, .slashAtk = 2, .hp = 10}}),
      "unit_1", Player::player1, {4, 4});
};

// --- Adding and merging ---------------------------------------------------------------------------

TEST_F(UnitBuffs, RageAddedTwiceWithoutCapStacksIntoTheFirstInstance) {
  BuffDebuffInstance& first = unit->addBuff(rage("bd_a"));
  // Comparing addresses shows that addBuff returns the stored element and not a copy. It is done
  // before the next add, which may change the list the reference points into.
  EXPECT_EQ(&first, &unit->buffs[0]);
  // Lowered by hand so that the 3 read back below can only come from the merge.
  unit->buffs[0].remainingDuration = 1;
  const BuffDebuffInstance& merged = unit->addBuff(rage("bd_b"));
  ASSERT_EQ(unit->buffs.size(), 1u);
  EXPECT_EQ(&merged, &unit->buffs[0]);
  // The older instance survives a merge; the id "bd_b" disappears with the newcomer.
  EXPECT_EQ(merged.id, "bd_a");
  EXPECT_EQ(merged.stacks, 2);
  EXPECT_EQ(merged.remainingDuration, 3);
  // Two stacks of 2 atk give 4, and the card's own 1 brings the effective attack to 5.
  EXPECT_EQ(unit->bonuses[BonusSource::buff].atk, 4);
  EXPECT_EQ(unit->effectiveAtkWithItems(), 5);
}

TEST_F(UnitBuffs, AtItsStackLimitRageStaysButItsDurationIsRestored) {
  unit->addBuff(rage("bd_a", 3));
  unit->addBuff(rage("bd_b", 3));
  unit->addBuff(rage("bd_c", 3));
  EXPECT_EQ(unit->buffs[0].stacks, 3);
  unit->buffs[0].remainingDuration = 1;
  // The fourth add finds 3 of 3 stacks. Only the duration changes, from 1 back to 3, and the bonus
  // stays at 3 * 2 = 6.
  unit->addBuff(rage("bd_d", 3));
  ASSERT_EQ(unit->buffs.size(), 1u);
  EXPECT_EQ(unit->buffs[0].stacks, 3);
  EXPECT_EQ(unit->buffs[0].remainingDuration, 3);
  EXPECT_EQ(unit->bonuses[BonusSource::buff].atk, 6);
}

TEST_F(UnitBuffs, ACapOfOneOnlyRefreshesAndTheExistingCapStays) {
  unit->addBuff(rage("bd_a", 1));
  unit->buffs[0].remainingDuration = 1;
  // The newcomer brings a cap of 5, but the stored cap of 1 decides. A merge that took over the
  // new cap would show up in maxStacks below.
  unit->addBuff(rage("bd_b", 5));
  ASSERT_EQ(unit->buffs.size(), 1u);
  EXPECT_EQ(unit->buffs[0].stacks, 1);
  EXPECT_EQ(unit->buffs[0].maxStacks, 1);
  EXPECT_EQ(unit->buffs[0].remainingDuration, 3);

  unit->addBuff(timed("Ward", DurationMode::permanent, std::nullopt));
  // The helper sets no cap, so it is put on the stored instance directly. Ward sits at index 1
  // because Rage, with its different name, holds index 0.
  unit->buffs[1].maxStacks = 2;
  BuffDebuffInstance another = timed("Ward", DurationMode::permanent, std::nullopt);
  another.maxStacks = 9;
  // One stored stack plus these four would exceed the stored cap of 2, so the result is held at 2,
  // and the 9 set above is ignored.
  another.stacks = 4;
  unit->addBuff(another);
  EXPECT_EQ(unit->buffs[1].stacks, 2);
  EXPECT_EQ(unit->buffs[1].maxStacks, 2);
}

// The search for an instance to merge with stays within one list, so a debuff that shares the name
// "Rage" becomes an entry of its own.
TEST_F(UnitBuffs, BuffsAndDebuffsOfOneNameNeverMerge) {
  unit->addBuff(rage("bd_a"));
  BuffDebuffInstance curse = rage("bd_b");
  curse.type = BuffDebuffType::debuff;
  curse.statModifiers = {{"atk", -2}};
  curse.stacks = 2;
  unit->addDebuff(curse);
  EXPECT_EQ(unit->buffs.size(), 1u);
  ASSERT_EQ(unit->debuffs.size(), 1u);
  EXPECT_EQ(unit->debuffs[0].id, "bd_b");
  // One group sums both lists: a single stack of 2 from the buff and two stacks of -2 from the
  // debuff. Stacks set before the add are counted in full.
  EXPECT_EQ(unit->bonuses[BonusSource::buff].atk, 2 - 4);
}

// The buff uses each stat key once with a different number, so a value that lands in the wrong
// field is noticed. The debuff then overlaps it on slash, flying and lifesteal to test how the two
// are combined.
TEST_F(UnitBuffs, TheGroupSumsEveryStatManifestAndAbilityOnce) {
  unit->addBuff(BuffDebuffInstance{.id = "b1",
                                   .name = "Blessing",
                                   .statModifiers = {{"atk", 1},
                                                     {"def", 2},
                                                     {"speed", 3},
                                                     {"move", 4},
                                                     {"visionRange", 5},
                                                     {"stealthVisionRange", 6},
                                                     {"invisibilityVisionRange", 7},
                                                     {"hp", 50}},
                                   .manifestAtkModifiers = {{"slash", 1}, {"fire", 0}},
                                   .manifestDefModifiers = {{"void", 2}},
                                   .grantedAbilities = {"flying", "lifesteal"}});
  unit->addDebuff(BuffDebuffInstance{.id = "d1",
                                     .type = BuffDebuffType::debuff,
                                     .name = "Curse",
                                     .manifestAtkModifiers = {{"slash", -1}},
                                     .grantedAbilities = {"flying"},
                                     .removedAbilities = {"lifesteal"}});
  EXPECT_EQ(unit->bonuses[BonusSource::buff].atk, 1);
  EXPECT_EQ(unit->bonuses[BonusSource::buff].def, 2);
  EXPECT_EQ(unit->bonuses[BonusSource::buff].speed, 3);
  EXPECT_EQ(unit->bonuses[BonusSource::buff].move, 4);
  EXPECT_EQ(unit->bonuses[BonusSource::buff].vision, 5);
  EXPECT_EQ(unit->bonuses[BonusSource::buff].stealthVision, 6);
  EXPECT_EQ(unit->bonuses[BonusSource::buff].invisibilityVision, 7);
  // The hp modifier of 50 is expected to have no effect here: maxHp stays at the card's 10.
  EXPECT_EQ(unit->maxHp(), 10);
  // Slash adds up to 1 - 1 = 0 and fire was 0 from the start, yet both keys are expected to stay
  // in the map. Dropping zero entries while summing would break this comparison.
  EXPECT_EQ(unit->bonuses[BonusSource::buff].manifestAtk, (StatMap{{"slash", 0}, {"fire", 0}}));
  EXPECT_EQ(unit->bonuses[BonusSource::buff].manifestDef, (StatMap{{"void", 2}}));
  // Both instances grant flying, but it is listed once, in the order first met. Lifesteal appears
  // among the granted and the removed abilities at the same time; the conflict is settled only
  // when an ability is asked for.
  EXPECT_EQ(unit->bonuses[BonusSource::buff].grantedAbilities, (Ids{"flying", "lifesteal"}));
  EXPECT_EQ(unit->bonuses[BonusSource::buff].removedAbilities, (Ids{"lifesteal"}));
  EXPECT_TRUE(unit->hasAnyAbility("flying"));
  // A removal outweighs a grant, so the unit lacks lifesteal although the buff still grants it.
  EXPECT_FALSE(unit->hasAnyAbility("lifesteal"));

  // Taking the debuff away rebuilds the group from the buff alone: slash returns from 0 to 1, and
  // lifesteal counts again because nothing removes it any more.
  ASSERT_TRUE(unit->removeDebuff("d1").has_value());
  EXPECT_EQ(unit->bonuses[BonusSource::buff].manifestAtk, (StatMap{{"slash", 1}, {"fire", 0}}));
  EXPECT_TRUE(unit->hasAnyAbility("lifesteal"));
}

TEST_F(UnitBuffs, RemovingAnUnknownIdChangesNothing) {
  unit->addBuff(rage("bd_a"));
  unit->bonuses[BonusSource::buff].atk = 99;  // a stale group shows whether anything recalculated
  EXPECT_FALSE(unit->removeBuff("bd_x").has_value());
  // "bd_a" exists, but as a buff. Each removal call looks in its own list only, so this one must
  // find nothing.
  EXPECT_FALSE(unit->removeDebuff("bd_a").has_value());
  EXPECT_EQ(unit->buffs.size(), 1u);
  EXPECT_EQ(unit->bonuses[BonusSource::buff].atk, 99);
  const std::optional<BuffDebuffInstance> removed = unit->removeBuff("bd_a");
  ASSERT_TRUE(removed.has_value());
  EXPECT_EQ(removed->name, "Rage");
  // A successful removal sums the group anew from the lists. Merely subtracting the buff's 2 from
  // the stale 99 would leave 97.
  EXPECT_EQ(unit->bonuses[BonusSource::buff].atk, 0);
}

TEST_F(UnitBuffs, AddStatusEffectAddsEachWordOnce) {
  unit->addStatusEffect("berserk");
  unit->addStatusEffect("berserk");
  EXPECT_EQ(unit->statuses, (Ids{"berserk"}));
}

// Either sign is enough by itself, and even passive feral behaviour counts.
TEST_F(UnitBuffs, BerserkedByStatusOrAnyFeralBehaviour) {
  EXPECT_FALSE(unit->isBerserked());
  unit->feralBehavior = FeralBehavior::passive;
  EXPECT_TRUE(unit->isBerserked());
  // Cleared first, so that the last check rests on the status word alone.
  unit->feralBehavior.reset();
  unit->statuses = {"berserk"};
  EXPECT_TRUE(unit->isBerserked());
}

// --- Combat conditions ----------------------------------------------------------------------------

class UnitConditionalBuffs : public UnitBuffs {
 protected:
  // Both instances raise slash, but only the buff's condition names a target type. The debuff's
  // condition is left empty; its 5 is expected in the always-on total and not in the conditional
  // sum against the champion.
  void SetUp() override {
    unit->addBuff(BuffDebuffInstance{.id = "b1",
                                     .name = "Giant Slayer",
                                     .manifestAtkModifiers = {{"slash", 2}},
                                     .combatCondition = CombatCondition{.targetType = "champion"}});
    unit->addDebuff(BuffDebuffInstance{.id = "d1",
                                       .type = BuffDebuffType::debuff,
                                       .name = "Doubt",
                                       .manifestAtkModifiers = {{"slash", 5}},
                                       .combatCondition = CombatCondition{}});
  }
  // The category is what meets the "champion" condition. The soldier below is made without one, to
  // serve as the target that does not match.
  UnitRef champion = makeUnit(makeCardRef(CardModel{.id = "c", .stats = CardStats{.hp = 20}}), "champion_1",
                              Player::player2, {5, 4}, {.category = UnitCategory::champion, .zIndex = 15});
  UnitRef soldier =
      makeUnit(makeCardRef(CardModel{.id = "s", .stats = CardStats{.hp = 5}}), "unit_3", Player::player2, {4, 5});
};

// Deliberate: the always-on bonus already counts a conditional buff, so a met condition counts it
// twice and an unmet one still once.
TEST_F(UnitConditionalBuffs, CountTwiceAgainstAMatchingTargetAndOnceOtherwise) {
  // The card's 2, the buff's 2 and the debuff's 5 make 9, with no target involved.
  EXPECT_EQ(unit->getEffectiveManifestAtk("slash"), 2 + 2 + 5);
  EXPECT_EQ(unit->getCombatConditionalManifestAtk("slash", *champion), 2);
  EXPECT_EQ(unit->getCombatConditionalManifestAtk("slash", *soldier), 0);
  EXPECT_EQ(unit->getCombatConditionalManifestAtk("fire", *champion), 0);
  // The stack count is changed in place and nothing rebuilds the bonuses, yet the result follows
  // at once as 3 * 2 = 6. The conditional sum is therefore read from the instances themselves.
  unit->buffs[0].stacks = 3;
  EXPECT_EQ(unit->getCombatConditionalManifestAtk("slash", *champion), 6);
}

// --- Lifetimes ------------------------------------------------------------------------------------

TEST_F(UnitBuffs, ATurnBasedBuffOfTwoTurnsGoesAtTheSecondEndPhase) {
  unit->addBuff(rage("bd_a"));
  unit->buffs[0].remainingDuration = 2;
  // The first tick takes 2 to 1 and keeps the buff. The second takes 1 to 0, removes the buff in
  // that same call, returns its id and brings the bonus back to 0.
  EXPECT_EQ(unit->tickBuffsDebuffsTurn(), Ids{});
  EXPECT_EQ(unit->buffs[0].remainingDuration, 1);
  EXPECT_EQ(unit->bonuses[BonusSource::buff].atk, 2);
  EXPECT_EQ(unit->tickBuffsDebuffsTurn(), Ids{"bd_a"});
  EXPECT_TRUE(unit->buffs.empty());
  EXPECT_EQ(unit->bonuses[BonusSource::buff].atk, 0);
}

// Nearly all the instances start at 1, so the first clock that counts one also removes it. The
// permanent buff has a count as well, which none of the three calls may touch.
TEST_F(UnitBuffs, EachClockCountsOnlyItsOwnModes) {
  unit->addBuff(timed("turn", DurationMode::turnBased, 1));
  unit->addBuff(timed("stack", DurationMode::stacking, 1));
  unit->addBuff(timed("battle", DurationMode::battleBased, 1));
  unit->addBuff(timed("forever", DurationMode::permanent, 1));
  unit->addDebuff(timed("dturn", DurationMode::turnBased, 1));
  unit->addDebuff(timed("dbattle", DurationMode::battleBased, 2));

  // Expired ids come back with the buffs first and the debuffs after them, each in list order. The
  // stacking mode runs on the turn clock too.
  EXPECT_EQ(unit->tickBuffsDebuffsTurn(), (Ids{"turn", "stack", "dturn"}));
  EXPECT_EQ(unit->tickBuffsDebuffsBattlePhase(), (Ids{"battle"}));
  // With "dturn" gone, "dbattle" is at index 0. It began at 2 and has met one turn tick and one
  // battle tick; a 1 means only the battle tick counted.
  EXPECT_EQ(unit->debuffs[0].remainingDuration, 1);
  EXPECT_EQ(unit->tickBuffsDebuffsBattlePhase(), (Ids{"dbattle"}));
  EXPECT_EQ(unit->tickBuffsDebuffsTurn(), Ids{});
  EXPECT_EQ(unit->expireEndOfTurnBuffs(), Ids{});
  ASSERT_EQ(unit->buffs.size(), 1u);
  EXPECT_EQ(unit->buffs[0].id, "forever");
}

// One row of the table below: a mode, a starting count and whether the end of the turn removes it.
// PrintTo makes googletest report the name of a failing case instead of its raw bytes.
struct EndOfTurnCase {
  const char* name;
  DurationMode mode;
  std::optional<int> count;
  bool removed;
  friend void PrintTo(const EndOfTurnCase& c, std::ostream* out) { *out << c.name; }
};

class UnitEndOfTurnExpiry : public UnitBuffs, public ::testing::WithParamInterface<EndOfTurnCase> {};

// The same mode and count go into both lists, since buffs and debuffs are expected to follow one
// rule. Ids are returned with the buff before the debuff.
TEST_P(UnitEndOfTurnExpiry, RemovesWhatTheModeSaysRunsOut) {
  const auto& c = GetParam();
  unit->addBuff(timed("b", c.mode, c.count));
  unit->addDebuff(timed("d", c.mode, c.count));
  EXPECT_EQ(unit->expireEndOfTurnBuffs(), c.removed ? (Ids{"b", "d"}) : Ids{});
  EXPECT_EQ(unit->buffs.size(), c.removed ? 0u : 1u);
}

// An endOfTurn instance goes even at 5, and a permanent one stays even at 0. For turnBased a
// missing count means the same as 0, but untilAction without a count stays. The closing lambda
// turns the case names into test names, so they must be unique and contain no spaces.
INSTANTIATE_TEST_SUITE_P(
    Modes, UnitEndOfTurnExpiry,
    ::testing::Values(EndOfTurnCase{"PermanentStays", DurationMode::permanent, 0, false},
                      EndOfTurnCase{"EndOfTurnGoesWhateverItsCount", DurationMode::endOfTurn, 5, true},
                      EndOfTurnCase{"TurnBasedWithCountStays", DurationMode::turnBased, 1, false},
                      EndOfTurnCase{"TurnBasedAtZeroGoes", DurationMode::turnBased, 0, true},
                      EndOfTurnCase{"TurnBasedWithoutCountGoes", DurationMode::turnBased, std::nullopt, true},
                      EndOfTurnCase{"BattleBasedWithoutCountGoes", DurationMode::battleBased, std::nullopt, true},
                      EndOfTurnCase{"StackingAtZeroGoes", DurationMode::stacking, 0, true},
                      EndOfTurnCase{"UntilActionWithCountStays", DurationMode::untilAction, 3, false},
                      EndOfTurnCase{"UntilActionAtZeroGoes", DurationMode::untilAction, 0, true},
                      EndOfTurnCase{"UntilActionWithoutCountStays", DurationMode::untilAction, std::nullopt, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The turn clock passes over an instance that is already at 0, so it stays in the list until
// expireEndOfTurnBuffs takes it.
TEST_F(UnitBuffs, ATurnBasedBuffMadeAtZeroWaitsForTheEndOfTheBattleTurn) {
  unit->addBuff(timed("zero", DurationMode::turnBased, 0));
  EXPECT_EQ(unit->tickBuffsDebuffsTurn(), Ids{});
  EXPECT_EQ(unit->expireEndOfTurnBuffs(), Ids{"zero"});
}

TEST_F(UnitBuffs, AnUntilActionDebuffIsNeverCountedDown) {
  unit->addDebuff(timed("wait", DurationMode::untilAction, 3));
  // Four rounds are one more than the count of 3, so a clock that counted this mode even once per
  // round would have removed the debuff by the end.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(unit->tickBuffsDebuffsTurn(), Ids{});
    EXPECT_EQ(unit->tickBuffsDebuffsBattlePhase(), Ids{});
    EXPECT_EQ(unit->expireEndOfTurnBuffs(), Ids{});
  }
  EXPECT_EQ(unit->debuffs[0].remainingDuration, 3);
}

TEST_F(UnitBuffs, ClocksOnAUnitWithoutInstancesDoNotRecalculate) {
  // Empty lists add up to 0, so this 7 is false on purpose. It survives only as long as none of
  // the following calls rebuilds the group.
  unit->bonuses[BonusSource::buff].atk = 7;
  EXPECT_EQ(unit->tickBuffsDebuffsTurn(), Ids{});
  EXPECT_EQ(unit->tickBuffsDebuffsBattlePhase(), Ids{});
  EXPECT_EQ(unit->expireEndOfTurnBuffs(), Ids{});
  EXPECT_EQ(unit->dispelBuffs(BuffDebuffCategory::magical), Ids{});
  EXPECT_EQ(unit->cleanseDebuffs(BuffDebuffCategory::magical), Ids{});
  EXPECT_EQ(unit->removeBuffsByName("Rage"), 0);
  EXPECT_EQ(unit->bonuses[BonusSource::buff].atk, 7);
  // Unlike the calls above, this one brings the group back to 0 even when there is no instance to
  // drop.
  unit->clearAuraBonuses();
  EXPECT_EQ(unit->bonuses[BonusSource::buff].atk, 0);
}

// --- Bulk removal ---------------------------------------------------------------------------------

TEST_F(UnitBuffs, DispelTakesOnlyDispellableBuffsOfTheCategory) {
  // Each instance is worth 1 atk, so the bonus counts how many are left in both lists together.
  auto buff = [](std::string id, BuffDebuffCategory category, bool dispellable) {
    return BuffDebuffInstance{
        .id = id, .category = category, .name = id, .canBeDispelled = dispellable, .statModifiers = {{"atk", 1}}};
  };
  unit->addBuff(buff("magic", BuffDebuffCategory::magical, true));
  unit->addBuff(buff("sealed", BuffDebuffCategory::magical, false));
  unit->addBuff(buff("muscle", BuffDebuffCategory::physical, true));
  // The hex is magical and dispellable like "magic". Only its place in the debuff list keeps it
  // from dispelBuffs, and later cleanseDebuffs takes it.
  BuffDebuffInstance hex = buff("hex", BuffDebuffCategory::magical, true);
  hex.type = BuffDebuffType::debuff;
  unit->addDebuff(hex);
  EXPECT_EQ(unit->dispelBuffs(BuffDebuffCategory::magical), Ids{"magic"});
  EXPECT_EQ(unit->buffs.size(), 2u);
  EXPECT_EQ(unit->debuffs.size(), 1u);
  // Two buffs and the hex remain, hence 3; after the cleanse only the two buffs count.
  EXPECT_EQ(unit->bonuses[BonusSource::buff].atk, 3);
  EXPECT_EQ(unit->cleanseDebuffs(BuffDebuffCategory::curse), Ids{});
  EXPECT_EQ(unit->cleanseDebuffs(BuffDebuffCategory::magical), Ids{"hex"});
  EXPECT_EQ(unit->bonuses[BonusSource::buff].atk, 2);
}

TEST_F(UnitBuffs, RemovalByNameTakesEveryBuffOfTheNameAndTheStatus) {
  // Pushed straight into the list, because addBuff would merge two buffs of the same name into
  // one.
  unit->buffs.push_back(timed("Stealthed", DurationMode::permanent, std::nullopt));
  unit->buffs.push_back(timed("Stealthed", DurationMode::turnBased, 2));
  unit->debuffs.push_back(timed("Stealthed", DurationMode::permanent, std::nullopt));
  unit->statuses = {"Stealthed", "flying", "Stealthed"};
  EXPECT_EQ(unit->removeBuffsByName("Stealthed"), 2);
  EXPECT_TRUE(unit->buffs.empty());
  EXPECT_EQ(unit->debuffs.size(), 1u);
  // Only the first matching status word is taken per call, so the second "Stealthed" stays. The
  // returned number counts buffs, not statuses, as the next call shows: it removes "flying" and
  // still returns 0.
  EXPECT_EQ(unit->statuses, (Ids{"flying", "Stealthed"}));
  EXPECT_EQ(unit->removeBuffsByName("flying"), 0);
  EXPECT_EQ(unit->statuses, (Ids{"Stealthed"}));
}

TEST_F(UnitBuffs, AuraClearingDropsOnlyAuraMadeInstancesAndKeepsGoldScaling) {
  auto sourced = [](std::string id, std::optional<std::string> source) {
    BuffDebuffInstance instance = timed(id, DurationMode::permanent, std::nullopt);
    instance.sourceCardId = std::move(source);
    instance.statModifiers = {{"def", 1}};
    return instance;
  };
  // Only a source that starts with "aura:" marks an instance as made by an aura. The bare word
  // "aura", a missing source and a plain card id are the near misses that must stay.
  unit->buffs = {sourced("a1", "aura:card_7"), sourced("bare", "aura"), sourced("none", std::nullopt),
                 sourced("card", "card_7")};
  unit->debuffs = {sourced("a2", "aura:card_8")};
  unit->bonuses[BonusSource::aura].heal = 2;
  unit->bonuses[BonusSource::aura].damageReduction = 1;
  unit->bonuses[BonusSource::aura].manifestAtk = {{"fire", 1}};
  unit->bonuses[BonusSource::aura].manifestDef = {{"fire", 1}};
  unit->bonuses[BonusSource::goldScaling].manifestAtk = {{"fire", 3}};
  unit->clearAuraBonuses();
  EXPECT_EQ(unit->bonuses[BonusSource::aura].heal, 0);
  EXPECT_EQ(unit->bonuses[BonusSource::aura].damageReduction, 0);
  EXPECT_TRUE(unit->bonuses[BonusSource::aura].manifestAtk.empty());
  EXPECT_TRUE(unit->bonuses[BonusSource::aura].manifestDef.empty());
  EXPECT_EQ(unit->bonuses[BonusSource::goldScaling].manifestAtk, (StatMap{{"fire", 3}}));
  ASSERT_EQ(unit->buffs.size(), 3u);
  EXPECT_EQ(unit->buffs[0].id, "bare");
  EXPECT_TRUE(unit->debuffs.empty());
  // The three remaining buffs give 1 def each, and the dropped aura debuff no longer counts.
  EXPECT_EQ(unit->bonuses[BonusSource::buff].def, 3);
}

// --- Damage over time and the consistency check ---------------------------------------------------

TEST_F(UnitBuffs, DamageOverTimeComesFromDebuffsOnlyTimesTheirStacks) {
  unit->addDebuff(BuffDebuffInstance{.id = "poison",
                                     .type = BuffDebuffType::debuff,
                                     .name = "Poison",
                                     .stacks = 3,
                                     .dotDamage = 2,
                                     .dotManifest = "poison"});
  unit->addDebuff(BuffDebuffInstance{.id = "weak", .type = BuffDebuffType::debuff, .name = "Weak", .dotDamage = 0});
  unit->addDebuff(BuffDebuffInstance{.id = "none", .type = BuffDebuffType::debuff, .name = "None"});
  unit->addDebuff(BuffDebuffInstance{.id = "burn", .type = BuffDebuffType::debuff, .name = "Burn", .dotDamage = 1});
  unit->addBuff(BuffDebuffInstance{.id = "odd", .name = "Odd", .dotDamage = 5});
  const int hp = unit->hp;
  // Poison deals 2 * 3 stacks = 6 and Burn 1 * 1 = 1. Zero or absent damage yields no entry, and
  // the buff's 5 is left out. The Burn entry tells the fields apart: amount, instance id, then the
  // optional manifest.
  EXPECT_EQ(unit->calculateDoT(),
            (std::vector<DamageOverTimeTick>{{6, "poison", "poison"}, {1, "burn", std::nullopt}}));
  // The call only works out the ticks; taking the hit points is left to the caller.
  EXPECT_EQ(unit->hp, hp);
}

// Deliberate: the check compares against buffs alone, so a debuff on manifest ATK fails it.
TEST_F(UnitBuffs, TheConsistencyCheckLeavesDebuffsOut) {
  unit->addBuff(BuffDebuffInstance{.id = "b", .name = "Edge", .stacks = 2, .manifestAtkModifiers = {{"slash", 1}}});
  EXPECT_TRUE(unit->debugVerifyBuffState());
  // An extra entry of 0 counts as equal to a missing one, so the check still passes. Erasing slash
  // does not, because the buffs add up to 1 * 2 = 2 there.
  unit->bonuses[BonusSource::buff].manifestAtk["fire"] = 0;
  EXPECT_TRUE(unit->debugVerifyBuffState());
  unit->bonuses[BonusSource::buff].manifestAtk.erase("slash");
  EXPECT_FALSE(unit->debugVerifyBuffState());
  // Adding the debuff rebuilds the group, so slash is back, now as 2 - 1 = 1. The buffs alone give
  // 2, and the check fails for this new reason.
  unit->addDebuff(BuffDebuffInstance{
      .id = "d", .type = BuffDebuffType::debuff, .name = "Dull", .manifestAtkModifiers = {{"slash", -1}}});
  EXPECT_FALSE(unit->debugVerifyBuffState());
}

}  // namespace
}  // namespace zv
