/*
 * Checks when a story trigger fires for a game event, and what a story event prints and stores.
 * Small builders set the fields a row is about and leave the rest at their defaults, so each row
 * of the first table isolates one matching rule. A parameterised test hands the trigger and event
 * of each row to TriggerMatcher::matches and compares the answer with the expected one. A second
 * table calls the matcher's side rule directly, with a player or with none. The closing tests
 * cover the text form of an event and the killer details kept in its data.
 */
#include "game/story/story_trigger.h"

#include <gtest/gtest.h>

#include <string>

#include "game/story/story_event.h"

namespace zv {
namespace {

// Leaves turn, value, phase and ids absent, which suits the rows about missing data. The effect
// differs by field: a threshold passes when the event has no value, while a trigger that asks for
// a turn or a phase does not fire when the event lacks it.
StoryGameEvent eventOf(TriggerType type, std::optional<Player> player = std::nullopt) {
  return StoryGameEvent{.type = type, .player = player};
}

// Carries the number a threshold is compared with. The rows using it set no player on the trigger,
// so the default side has no bearing on their result.
StoryGameEvent valued(TriggerType type, std::int64_t value, Player player = Player::player1) {
  return StoryGameEvent{.type = type, .player = player, .value = value};
}

// The default id serves the wildcard rows, where the owner decides. Rows that match by card id
// spell the id out.
StoryGameEvent unitEvent(TriggerType type, Player player, std::string unitId = "knight") {
  return StoryGameEvent{.type = type, .player = player, .unitId = std::move(unitId)};
}

// With nothing but a type set, the trigger fires on type alone. A unitHpBelow trigger without a
// threshold therefore fires even at value 50.
StoryTrigger triggerOf(TriggerType type) { return StoryTrigger{.type = type}; }

// The unit text is a card id, compared with regard to case, or a wildcard judged by the owner.
// "enemy_any" fires for player2 and for an ownerless wolf but not for player1, and "ally_any" is
// the reverse for the two players. "foo_any" names no side and fires for both, while
// "enemy_any_any" still refuses player1.
StoryTrigger withUnit(TriggerType type, std::string unitId) {
  StoryTrigger trigger = triggerOf(type);
  trigger.unitId = std::move(unitId);
  return trigger;
}

// The default {} means no comparison at all, not an empty text. The "below" types are strict: with
// threshold 5, value 4 fires and 5 does not. For unitCount, "gte" 3 fires at 3 and 7 but not at 2,
// and threshold 0 without a comparison fires at 0 but not at 1. An unrecognised "LTE" imposes
// nothing, so 12 passes a threshold of 0, and turnStart ignores the threshold.
StoryTrigger withThreshold(TriggerType type, std::int64_t threshold, std::optional<std::string> comparison = {}) {
  StoryTrigger trigger = triggerOf(type);
  trigger.threshold = threshold;
  trigger.comparison = std::move(comparison);
  return trigger;
}

// One row of the table. The name also becomes part of the test's name, so it must be unique within
// the table and made of characters GoogleTest accepts there.
struct MatchCase {
  const char* name;
  StoryTrigger trigger;
  StoryGameEvent event;
  bool fires;
  // GoogleTest finds this by argument-dependent lookup. Without it a failure would show the row as
  // raw bytes.
  friend void PrintTo(const MatchCase& c, std::ostream* out) { *out << c.name; }
};

class TriggerMatcherTable : public ::testing::TestWithParam<MatchCase> {};

// Comparing with the expected flag checks both directions, so a matcher that fires too readily
// fails the false rows.
TEST_P(TriggerMatcherTable, FiresExactlyWhenEveryNamedFieldAgrees) {
  EXPECT_EQ(TriggerMatcher::matches(GetParam().trigger, GetParam().event), GetParam().fires);
}

// Turn and side must both agree. Turn 3 with "player" does not fire on player2's turn 3, although
// the turn is right.
StoryTrigger turnTrigger(std::int64_t turn, std::optional<std::string> player = {}) {
  StoryTrigger trigger = triggerOf(TriggerType::turnStart);
  trigger.turn = turn;
  trigger.player = std::move(player);
  return trigger;
}

// The text is compared with the enumerator's own name: "mainPhase" matches GamePhase::mainPhase
// and the short "main" does not.
StoryTrigger phaseTrigger(std::string phase) {
  StoryTrigger trigger = triggerOf(TriggerType::phaseChange);
  trigger.phase = std::move(phase);
  return trigger;
}

// The sun and moon events are built without a side, so of "player", "opponent" and "any" just the
// last can hold for them. AnyOnMoon also shows that zephynPhaseStart(false) yields a
// moonPhaseStart event, since a different type would not fire.
StoryTrigger playerTrigger(TriggerType type, std::string player) {
  StoryTrigger trigger = triggerOf(type);
  trigger.player = std::move(player);
  return trigger;
}

// The killer is looked up in the event's data. "any" accepts the archer, and an event that carries
// no killer fails a trigger that names one.
StoryTrigger killTrigger(std::string killer) {
  StoryTrigger trigger = triggerOf(TriggerType::unitKill);
  trigger.killerUnitId = std::move(killer);
  return trigger;
}

// The card id decides here. With no player set on the trigger, a "bolt" cast by player2 still
// fires.
StoryTrigger cardTrigger(TriggerType type, std::string cardId) {
  StoryTrigger trigger = triggerOf(type);
  trigger.cardId = std::move(cardId);
  return trigger;
}

// The cycle is compared with the event's value, not its turn: cycle 2 fires at value 2 and not at
// 3.
StoryTrigger cycleTrigger(TriggerType type, std::int64_t cycle) {
  StoryTrigger trigger = triggerOf(type);
  trigger.cycle = cycle;
  return trigger;
}

// The trigger's itemId is matched against the event's cardId, so equip events have to put the item
// there.
StoryTrigger itemTrigger(TriggerType type, std::string item) {
  StoryTrigger trigger = triggerOf(type);
  trigger.itemId = std::move(item);
  return trigger;
}

// The knight belongs to player1 and its killer, the archer, to player2. The killer rows share this
// event, so the trigger's killer text is the sole difference between them.
const StoryGameEvent kKillByArcher = StoryGameEvent::unitKill("knight", Player::player1, "archer", Player::player2);

// Rows are filled by position: name, trigger, event, expected answer. Many come in pairs that
// differ in one value, so a failing row points to one rule. The closing lambda turns the row name
// into the test name.
INSTANTIATE_TEST_SUITE_P(
    Table, TriggerMatcherTable,
    ::testing::Values(
        MatchCase{"OtherTypeNeverFires", triggerOf(TriggerType::unitDeath), eventOf(TriggerType::unitKill), false},
        MatchCase{"BareTypeFires", triggerOf(TriggerType::setupCastle), eventOf(TriggerType::setupCastle), true},
        MatchCase{"TurnMatches", turnTrigger(3), StoryGameEvent::turnStart(Player::player2, 3), true},
        MatchCase{"OtherTurn", turnTrigger(3), StoryGameEvent::turnStart(Player::player1, 2), false},
        MatchCase{"TurnWithSideOfOtherPlayer", turnTrigger(3, "player"), StoryGameEvent::turnStart(Player::player2, 3),
                  false},
        MatchCase{"EventWithoutTurn", turnTrigger(3), eventOf(TriggerType::turnStart, Player::player1), false},
        MatchCase{"EnemyAnyOnPlayer2", withUnit(TriggerType::unitDeath, "enemy_any"),
                  unitEvent(TriggerType::unitDeath, Player::player2), true},
        MatchCase{"EnemyAnyOnPlayer1", withUnit(TriggerType::unitDeath, "enemy_any"),
                  unitEvent(TriggerType::unitDeath, Player::player1), false},
        MatchCase{"AllyAnyOnPlayer1", withUnit(TriggerType::unitDeath, "ally_any"),
                  unitEvent(TriggerType::unitDeath, Player::player1), true},
        MatchCase{"AllyAnyOnPlayer2", withUnit(TriggerType::unitDeath, "ally_any"),
                  unitEvent(TriggerType::unitDeath, Player::player2), false},
        MatchCase{"AnyOnPlayer1", withUnit(TriggerType::unitDeath, "any"),
                  unitEvent(TriggerType::unitDeath, Player::player1), true},
        MatchCase{"AnyOnPlayer2", withUnit(TriggerType::unitDeath, "any"),
                  unitEvent(TriggerType::unitDeath, Player::player2), true},
        MatchCase{"OtherAnySuffixOnPlayer1", withUnit(TriggerType::unitDeath, "foo_any"),
                  unitEvent(TriggerType::unitDeath, Player::player1), true},
        MatchCase{"OtherAnySuffixOnPlayer2", withUnit(TriggerType::unitDeath, "foo_any"),
                  unitEvent(TriggerType::unitDeath, Player::player2), true},
        MatchCase{"RepeatedSuffixStillNamesTheSide", withUnit(TriggerType::unitDeath, "enemy_any_any"),
                  unitEvent(TriggerType::unitDeath, Player::player1), false},
        MatchCase{"EnemyAnyOnNeutral", withUnit(TriggerType::unitDeath, "enemy_any"),
                  StoryGameEvent{.type = TriggerType::unitDeath, .unitId = "wolf"}, true},
        MatchCase{"CardIdUnitMatches", withUnit(TriggerType::unitDeath, "knight"),
                  unitEvent(TriggerType::unitDeath, Player::player2, "knight"), true},
        MatchCase{"CardIdUnitIsCaseSensitive", withUnit(TriggerType::unitDeath, "Knight"),
                  unitEvent(TriggerType::unitDeath, Player::player2, "knight"), false},
        MatchCase{"HpBelowFiresUnderTheThreshold", withThreshold(TriggerType::unitHpBelow, 5),
                  valued(TriggerType::unitHpBelow, 4), true},
        MatchCase{"HpBelowNotAtTheThreshold", withThreshold(TriggerType::unitHpBelow, 5),
                  valued(TriggerType::unitHpBelow, 5), false},
        MatchCase{"HpBelowWithoutThreshold", triggerOf(TriggerType::unitHpBelow), valued(TriggerType::unitHpBelow, 50),
                  true},
        MatchCase{"FlowBelow", withThreshold(TriggerType::playerFlowBelow, 2), valued(TriggerType::playerFlowBelow, 2),
                  false},
        MatchCase{"ChampionHpBelow", withThreshold(TriggerType::championHpBelow, 10),
                  valued(TriggerType::championHpBelow, 9), true},
        MatchCase{"EventWithoutValuePasses", withThreshold(TriggerType::unitHpBelow, 5),
                  eventOf(TriggerType::unitHpBelow, Player::player1), true},
        MatchCase{"CountZeroWithoutComparisonAtZero", withThreshold(TriggerType::unitCount, 0),
                  valued(TriggerType::unitCount, 0), true},
        MatchCase{"CountZeroWithoutComparisonAtOne", withThreshold(TriggerType::unitCount, 0),
                  valued(TriggerType::unitCount, 1), false},
        MatchCase{"CountGteAtThree", withThreshold(TriggerType::unitCount, 3, "gte"), valued(TriggerType::unitCount, 3),
                  true},
        MatchCase{"CountGteAtSeven", withThreshold(TriggerType::unitCount, 3, "gte"), valued(TriggerType::unitCount, 7),
                  true},
        MatchCase{"CountGteAtTwo", withThreshold(TriggerType::unitCount, 3, "gte"), valued(TriggerType::unitCount, 2),
                  false},
        MatchCase{"CountEq", withThreshold(TriggerType::unitCount, 2, "eq"), valued(TriggerType::unitCount, 3), false},
        MatchCase{"CountUpperCaseComparisonImposesNothing", withThreshold(TriggerType::unitCount, 0, "LTE"),
                  valued(TriggerType::unitCount, 12), true},
        MatchCase{"ThresholdOnTurnStartImposesNothing", withThreshold(TriggerType::turnStart, 1),
                  StoryGameEvent{.type = TriggerType::turnStart, .turn = 4, .value = 9}, true},
        MatchCase{"PhaseShortNameNeverFires", phaseTrigger("main"),
                  StoryGameEvent::phaseChange(GamePhase::mainPhase, Player::player1), false},
        MatchCase{"PhaseValueName", phaseTrigger("mainPhase"),
                  StoryGameEvent::phaseChange(GamePhase::mainPhase, Player::player1), true},
        MatchCase{"PhaseOnEventWithoutPhase", phaseTrigger("mainPhase"),
                  eventOf(TriggerType::phaseChange, Player::player1), false},
        MatchCase{"PlayerOnPlayer1", playerTrigger(TriggerType::spellCast, "player"),
                  StoryGameEvent::spellCast("bolt", Player::player1), true},
        MatchCase{"OpponentOnPlayer1", playerTrigger(TriggerType::spellCast, "opponent"),
                  StoryGameEvent::spellCast("bolt", Player::player1), false},
        MatchCase{"OpponentOnSun", playerTrigger(TriggerType::sunPhaseStart, "opponent"),
                  StoryGameEvent::zephynPhaseStart(true), false},
        MatchCase{"PlayerOnMoon", playerTrigger(TriggerType::moonPhaseStart, "player"),
                  StoryGameEvent::zephynPhaseStart(false), false},
        MatchCase{"AnyOnMoon", playerTrigger(TriggerType::moonPhaseStart, "any"),
                  StoryGameEvent::zephynPhaseStart(false), true},
        MatchCase{"CardMatches", cardTrigger(TriggerType::spellCast, "bolt"),
                  StoryGameEvent::spellCast("bolt", Player::player2), true},
        MatchCase{"OtherCard", cardTrigger(TriggerType::spellCast, "bolt"),
                  StoryGameEvent::spellCast("frost", Player::player2), false},
        MatchCase{"KillerAny", killTrigger("any"), kKillByArcher, true},
        MatchCase{"KillerCard", killTrigger("archer"), kKillByArcher, true},
        MatchCase{"OtherKiller", killTrigger("mage"), kKillByArcher, false},
        MatchCase{"KillerMissingFromData", killTrigger("archer"),
                  StoryGameEvent{.type = TriggerType::unitKill, .player = Player::player1}, false},
        MatchCase{"KillerIgnoredOnOtherTypes", [] {
                    StoryTrigger trigger = killTrigger("mage");
                    // Switching the type after naming "mage" leaves a killer that disagrees with
                    // the event's "archer". The row still expects a match, because unitDeath does
                    // not look at the killer.
                    trigger.type = TriggerType::unitDeath;
                    return trigger;
                  }(),
                  StoryGameEvent::unitDeath("knight", Player::player2, "archer", Player::player1), true},
        MatchCase{"CycleMatchesValue", cycleTrigger(TriggerType::cycleStart, 2),
                  StoryGameEvent{.type = TriggerType::cycleStart, .value = 2}, true},
        MatchCase{"CycleOtherValue", cycleTrigger(TriggerType::cycleStart, 2),
                  StoryGameEvent{.type = TriggerType::cycleStart, .value = 3}, false},
        MatchCase{"ItemMatchesCard", itemTrigger(TriggerType::itemEquipped, "blade"),
                  StoryGameEvent{.type = TriggerType::itemEquipped, .cardId = "blade"}, true},
        MatchCase{"OtherItem", itemTrigger(TriggerType::itemEquipped, "blade"),
                  StoryGameEvent{.type = TriggerType::itemEquipped, .cardId = "shield"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The player is optional because some events belong to no side.
struct SideCase {
  const char* name;
  const char* text;
  std::optional<Player> player;
  bool holds;
  friend void PrintTo(const SideCase& c, std::ostream* out) { *out << c.name; }
};

class TriggerMatcherSide : public ::testing::TestWithParam<SideCase> {};

// Goes straight to the side rule, so a failure here separates it from the type and field checks in
// matches.
TEST_P(TriggerMatcherSide, NamesTheStorysSideAndItsOpponent) {
  EXPECT_EQ(TriggerMatcher::_matchesPlayer(GetParam().text, GetParam().player), GetParam().holds);
}

// "player" stands for player1 and "opponent" for player2. "any" holds even without a side. Text
// outside these words, such as "player1" or "Player", refuses the match, unlike an unknown
// comparison, which lets the event pass.
INSTANTIATE_TEST_SUITE_P(Table, TriggerMatcherSide,
                         ::testing::Values(SideCase{"PlayerIsPlayer1", "player", Player::player1, true},
                                           SideCase{"PlayerIsNotPlayer2", "player", Player::player2, false},
                                           SideCase{"OpponentIsPlayer2", "opponent", Player::player2, true},
                                           SideCase{"AnyIsBoth", "any", Player::player2, true},
                                           SideCase{"NoSideOnlyAny", "any", std::nullopt, true},
                                           SideCase{"NoSidePlayer", "player", std::nullopt, false},
                                           SideCase{"UnknownText", "player1", Player::player1, false},
                                           SideCase{"CaseMatters", "Player", Player::player1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Compares the whole text, so field order and spelling are fixed: the type prints bare while the
// player prints with its "Player." prefix.
TEST(StoryGameEvent, PrintsItsFieldsWithAbsentOnesAsNull) {
  EXPECT_EQ(StoryGameEvent::unitDeath("knight", Player::player2, std::nullopt, std::nullopt).toString(),
            "StoryGameEvent(type: unitDeath, turn: null, player: Player.player2, unitId: knight, cardId: null, "
            "value: null)");
  // Here the turn is filled and the unit absent, the reverse of the death event, so both fields
  // are seen in both forms.
  EXPECT_EQ(
      StoryGameEvent::turnStart(Player::player1, 4).toString(),
      "StoryGameEvent(type: turnStart, turn: 4, player: Player.player1, unitId: null, cardId: null, value: null)");
}

// The killer does not appear in the printed form, so it is read back through the data accessors.
TEST(StoryGameEvent, KeepsTheKillerAndItsSideInItsData) {
  const auto death = StoryGameEvent::unitDeath("knight", Player::player2, "archer", Player::player1);
  EXPECT_EQ(death.dataText("killerUnitId"), "archer");
  EXPECT_EQ(death.dataPlayer("killerOwner"), Player::player1);
  const auto lonely = StoryGameEvent::unitDeath("knight", Player::player2, std::nullopt, std::nullopt);
  // The key is present even when there was no killer. Finding the key therefore does not prove a
  // killer; dataText has to be asked, and it answers nullopt.
  EXPECT_TRUE(lonely.data.contains("killerUnitId"));
  EXPECT_EQ(lonely.dataText("killerUnitId"), std::nullopt);
  EXPECT_EQ(lonely.dataPlayer("killerOwner"), std::nullopt);
}

}  // namespace
}  // namespace zv
