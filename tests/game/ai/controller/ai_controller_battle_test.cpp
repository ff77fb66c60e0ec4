/*
 * Plays single battle-phase turns of the computer opponent and checks which actions it picks, in
 * what order, and what it logs. A test places units, sets statuses, hands and Flow, and settles
 * what the side can see; play then names the unit as the acting one and runs its turn to the end.
 * The hook set by the fixture keeps the fields of each reported action in sent, which firstSent
 * and actions read, while logged and indexOf read the captured log. The parameterised suites run
 * one scene under varying circumstances.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/json/json.h"
#include "core/log/log_capture.h"
#include "core/random/random.h"
#include "game/ai/controller/ai_controller.h"
#include "support/ai_controller_match.h"

namespace zv {
namespace {

using test::unitCard;

constexpr Player kBattleSide = Player::player1;
constexpr Player kBattleEnemy = Player::player2;

AIConfig battleTurnConfig(AIMode mode = AIMode::basic) {
  AIConfig config = AIConfig::controllerDefaults();
  config.mode = mode;
  config.delayMs = 600;
  return config;
}

// A unit with one basic attack, a slash of that strength, reaching as far as its card's range.
test::CardBuilder battleTurnFighter(std::string name, int slash = 3) {
  return unitCard(std::move(name)).stats([slash](CardStats& stats) {
    stats.slashAtk = slash;
    stats.basicAttackManifests = {"slash"};
  });
}

// A unit that cannot strike at all, so that only its battle ability or a move is open to it.
test::CardBuilder battleTurnCaster(std::string name) { return unitCard(std::move(name)).atk(0); }

test::CardBuilder battleTurnTagged(test::CardBuilder card, AITags tags) {
  return card.card([tags](CardModel& model) { model.aiTags = tags; });
}

CardEffect battleTurnAbility(std::string_view json) { return CardEffect::fromJson(parseJson(json)); }

// Damage 3 over a line of 3 cells, so a unit of 20 hit points that is hit is left with 17. The
// position sent with the action is the line's first cell and stands for its direction.
const CardEffect kBattleTurnFlameWave = battleTurnAbility(
    R"({"trigger": "battle_ability", "effect": "line_aoe_damage",
        "value_map": {"damage": 3, "damage_type": "fire", "line_length": 3}})");

// Player 1's computer opponent in the battle phase, recording every action it reports.
class AIBattleTurnTest : public ::testing::Test {
 protected:
  AIBattleTurnTest() {
    match.state().phase = GamePhase::battlePhase;
    ai.onActionTaken = [this](const GameActionMessage& message) { sent.push_back(message); };
  }

  // The unit's battle turn, as the turn loop hands it over; how long it took.
  std::int64_t play(const UnitRef& unit) {
    // Set before the turn runs, so that the turn manager and the controller agree on which unit is
    // acting.
    match.manager().turnManager->currentBattleUnit = unit;
    return match.run(ai.processBattleUnit(unit));
  }
  // Marks the unit as champion in both places, its own category and the player's championUnit,
  // because the choice of target and the end of the match turn on it.
  UnitRef champion(Player owner, Position at, CardRef card = unitCard("Champion").hp(20).hero()) {
    UnitRef unit = match.unit(owner, at, std::move(card), UnitOptions{.category = UnitCategory::champion});
    match.player(owner).championUnit = unit;
    return unit;
  }
  std::vector<std::string> actions() const {
    std::vector<std::string> names;
    for (const GameActionFields& message : sent) names.push_back(message.action);
    return names;
  }
  // The pointer leads into sent and is good only until another action is recorded, so call this
  // after the turn it is meant to examine. Null means no such action was sent.
  const GameActionFields* firstSent(std::string_view action) const {
    const auto it = std::find_if(sent.begin(), sent.end(),
                                 [&](const GameActionFields& message) { return message.action == action; });
    return it == sent.end() ? nullptr : &*it;
  }
  bool logged(std::string_view text) const { return capture.contains(text); }
  // Gives the place of the first line holding the text, for comparing the order of two events.
  // When no line holds it the result is the number of lines, which is beyond each real index.
  std::size_t indexOf(std::string_view text) const {
    const std::vector<std::string> all = capture.texts();
    for (std::size_t i = 0; i < all.size(); ++i)
      if (all[i].find(text) != std::string::npos) return i;
    return all.size();
  }

  test::AIControllerMatch match;
  log::ScopedCapture capture;
  AIController ai{kBattleSide, match.manager(), battleTurnConfig()};
  std::vector<GameActionFields> sent;
};

// --- The line of a Flame Wave ------------------------------------------------------------------------

struct BattleLineCase {
  const char* name;
  // A third enemy further down the line: none, seen, or invisible to the side.
  std::optional<std::string> farStatus;
  bool farPlaced;
  // The first cell of the expected line; from the Djinn at (7, 7), (6, 7) is up and (8, 7) is
  // down.
  Position direction;
  // Googletest finds this friend by argument type and prints the case's name in failures in place
  // of its raw bytes.
  friend void PrintTo(const BattleLineCase& c, std::ostream* out) { *out << c.name; }
};

class AIBattleLineTest : public AIBattleTurnTest, public ::testing::WithParamInterface<BattleLineCase> {};

// One enemy stands on each side, at (6, 7) and (8, 7), so the lines are level and up wins. A third
// at (9, 7) makes it two against one for down, unless it is invisible, when the count is one all
// again.
TEST_P(AIBattleLineTest, TheWaveRunsWhereItHurtsTheUnitsTheSideSeesMost) {
  const UnitRef djinn = match.unit(kBattleSide, {7, 7}, battleTurnCaster("Djinn").effect(kBattleTurnFlameWave));
  const UnitRef above = match.unit(kBattleEnemy, {6, 7}, unitCard("Imp").hp(20));
  match.unit(kBattleEnemy, {8, 7}, unitCard("Imp").hp(20));
  if (GetParam().farPlaced) {
    const UnitRef far = match.unit(kBattleEnemy, {9, 7}, unitCard("Lurker").hp(20));
    if (GetParam().farStatus) far->statuses.push_back(*GetParam().farStatus);
  }
  match.seesEverything(kBattleSide);

  play(djinn);

  const GameActionFields* used = firstSent("battle_ability");
  ASSERT_NE(used, nullptr);
  EXPECT_EQ(used->unitId, djinn->instanceId);
  EXPECT_EQ(used->position, WirePosition(GetParam().direction));
  EXPECT_FALSE(used->cardIndex.has_value());
  EXPECT_TRUE(logged("  Flame Wave direction: " + GetParam().direction.toString()));
  EXPECT_TRUE(logged("Djinn used battle ability - turn complete"));
  EXPECT_EQ(above->hp, (GetParam().direction == Position{6, 7}) ? 17 : 20);
}

INSTANTIATE_TEST_SUITE_P(Lines, AIBattleLineTest,
                         ::testing::Values(BattleLineCase{"EqualLinesGoUp", std::nullopt, false, {6, 7}},
                                           BattleLineCase{"MoreSeenEnemiesDown", std::nullopt, true, {8, 7}},
                                           BattleLineCase{
                                               "AnInvisibleEnemyCountsForNothing", "Invisible", true, {6, 7}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The only unit in a line is an ally. The ability is given up with a logged reason, and the turn
// still runs to its usual closing line.
TEST_F(AIBattleTurnTest, AWaveThatWouldHitOnlyOurOwnUnitsIsNotUsed) {
  const UnitRef djinn = match.unit(kBattleSide, {7, 7}, battleTurnCaster("Djinn").effect(kBattleTurnFlameWave));
  const UnitRef squire = match.unit(kBattleSide, {6, 7}, unitCard("Squire"));
  match.seesEverything(kBattleSide);

  play(djinn);

  EXPECT_EQ(firstSent("battle_ability"), nullptr);
  EXPECT_FALSE(logged("Flame Wave direction"));
  EXPECT_TRUE(logged("  Battle ability failed: "));
  EXPECT_EQ(squire->hp, 10);
  EXPECT_TRUE(logged("Djinn's turn complete"));
}

// --- Heals and their Flow ----------------------------------------------------------------------------

struct BattleHealCase {
  const char* name;
  const char* cost;
  // The Flow chosen for a variable cost travels in this field; a fixed cost leaves it empty, as
  // there is nothing to choose.
  std::optional<std::int64_t> cardIndex;
  int flowLeft;
  friend void PrintTo(const BattleHealCase& c, std::ostream* out) { *out << c.name; }
};

class AIBattleHealTest : public AIBattleTurnTest, public ::testing::WithParamInterface<BattleHealCase> {};

TEST_P(AIBattleHealTest, AHealerMendsTheWoundedAllyAndSendsTheFlowItChose) {
  // The case's cost text is spliced in as the value of cost_config, so it must be a complete JSON
  // object; the last brace closes the effect.
  const UnitRef mender = match.unit(kBattleSide, {7, 7},
                                    battleTurnCaster("Mender").effect(battleTurnAbility(
                                        std::string(R"({"trigger": "battle_ability", "effect": "heal_target",
          "target": "target_ally", "int_value": 3, "value_map": {"range": 2}, "cost_config": )") +
                                        GetParam().cost + "}")));
  const UnitRef squire = match.unit(kBattleSide, {7, 8}, unitCard("Squire"));
  squire->hp = 5;
  match.player(kBattleSide).flow = 7;
  match.seesEverything(kBattleSide);

  play(mender);

  const GameActionFields* used = firstSent("battle_ability");
  ASSERT_NE(used, nullptr);
  EXPECT_EQ(used->cardIndex, GetParam().cardIndex);
  EXPECT_EQ(used->position, WirePosition(Position{7, 8}));
  EXPECT_FALSE(used->cardId.has_value());
  EXPECT_EQ(match.player(kBattleSide).flow, GetParam().flowLeft);
  EXPECT_GT(squire->hp, 5);
  EXPECT_TRUE(logged("  Heal target: Squire (5/10 HP)"));
}

// The Squire lacks 5 hit points and each Flow heals 2: 2 Flow give 4, too few, so 3 are paid for 6
// and 7 - 3 = 4 remain. The fixed cost leaves 7 - 1 = 6. With min 3 and max 1 the minimum of 3 is
// paid, leaving 4.
INSTANTIATE_TEST_SUITE_P(
    Costs, AIBattleHealTest,
    ::testing::Values(
        BattleHealCase{"AVariableHealPaysWhatTheWoundNeeds",
                       R"({"type": "pay_flow_variable", "params": {"min": 1, "max": 3, "scale_effect": 2}})", 3, 4},
        BattleHealCase{"AFixedHealSendsNoAmount", R"({"type": "pay_flow", "amount": 1})", std::nullopt, 6},
        // Bounds the wrong way round pay the minimum instead of failing the heal.
        BattleHealCase{"InvertedBoundsPayTheMinimum",
                       R"({"type": "pay_flow_variable", "params": {"min": 3, "max": 1, "scale_effect": 2}})", 3, 4}),
    [](const auto& info) { return std::string(info.param.name); });

// No int_value is given, so the heal comes from the cost alone: 3 Flow times scale_effect 2 is 6,
// enough for the 5 missing.
TEST_F(AIBattleTurnTest, TheVariableHealIsLoggedWithTheHealItBuys) {
  const UnitRef mender = match.unit(
      kBattleSide, {7, 7},
      battleTurnCaster("Mender").effect(battleTurnAbility(R"({"trigger": "battle_ability", "effect": "heal_target",
          "target": "target_ally", "value_map": {"range": 2},
          "cost_config": {"type": "pay_flow_variable", "params": {"min": 1, "max": 3, "scale_effect": 2}}})")));
  match.unit(kBattleSide, {7, 8}, unitCard("Squire"))->hp = 5;
  match.player(kBattleSide).flow = 7;

  play(mender);

  EXPECT_TRUE(logged("  Variable cost: 3 Flow -> Heal 6 HP (missing 5 HP)"));
  EXPECT_TRUE(logged("  USING BATTLE ABILITY: heal_target at Position(7, 8)"));
}

// The wound is deep, 2 of 10 hit points, yet the heal scores 44 against 180 for striking the
// champion. The action list is compared whole, so neither the heal nor a move may follow the
// attack.
TEST_F(AIBattleTurnTest, AnEnemyChampionInReachOutweighsAHeal) {
  // A striker that also heals, so the heal is weighed against its attack.
  const UnitRef mender =
      match.unit(kBattleSide, {7, 7},
                 battleTurnTagged(battleTurnFighter("Mender"), AITags{.role = "attacker"})
                     .effect(battleTurnAbility(R"({"trigger": "battle_ability", "effect": "heal_target",
          "target": "target_ally", "value_map": {"range": 2}})")));
  match.unit(kBattleSide, {7, 8}, unitCard("Squire"))->hp = 2;
  const UnitRef king = champion(kBattleEnemy, {6, 7});
  match.seesEverything(kBattleSide);

  play(mender);

  EXPECT_TRUE(logged("Battle ability score: 44.0 vs best attack: 180.0"));
  EXPECT_EQ(actions(), (std::vector<std::string>{"attack"}));
  EXPECT_LT(king->hp, 20);
}

// --- Debuffs and discards ----------------------------------------------------------------------------

struct BattleDebuffCase {
  const char* name;
  // An empty string means no status; it must not be null, since the test looks at its first
  // character.
  const char* championStatus;
  bool championChosen;
  friend void PrintTo(const BattleDebuffCase& c, std::ostream* out) { *out << c.name; }
};

class AIBattleDebuffTest : public AIBattleTurnTest, public ::testing::WithParamInterface<BattleDebuffCase> {};

// Both enemies are two cells from the weaver and within the range of 3, so distance does not
// decide. The Brute is a strong alternative with attack 8 and threat level 9, yet loses to a
// champion the side can see.
TEST_P(AIBattleDebuffTest, TheHexGoesOnTheEnemyChampionWhenTheSideMakesItOut) {
  const UnitRef weaver = match.unit(
      kBattleSide, {7, 7},
      battleTurnCaster("Weaver").effect(battleTurnAbility(R"({"trigger": "battle_ability", "effect": "apply_debuff",
          "target": "target_enemy", "value_map": {"range": 3, "name": "Withered"}})")));
  const UnitRef brute =
      match.unit(kBattleEnemy, {5, 7},
                 unitCard("Brute").atk(8).card([](CardModel& card) { card.aiTags = AITags{.threatLevel = 9}; }));
  const UnitRef king = champion(kBattleEnemy, {7, 5});
  if (*GetParam().championStatus) king->statuses.push_back(GetParam().championStatus);
  match.seesEverything(kBattleSide);

  play(weaver);

  const GameActionFields* used = firstSent("battle_ability");
  ASSERT_NE(used, nullptr);
  const UnitRef& hexed = GetParam().championChosen ? king : brute;
  EXPECT_EQ(used->position, WirePosition(hexed->position));
  EXPECT_TRUE(logged("  Debuff target: " + hexed->card->name));
  EXPECT_FALSE(hexed->debuffs.empty());
}

INSTANTIATE_TEST_SUITE_P(Targets, AIBattleDebuffTest,
                         ::testing::Values(BattleDebuffCase{"ASeenChampionComesFirst", "", true},
                                           BattleDebuffCase{"AnInvisibleChampionIsNoChoice", "Invisible", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Spending a card takes a hand of two, and one card goes even though the cost's amount is 0. The
// refusal leaves the ability unused, so the same unit can use it in a second turn.
TEST_F(AIBattleTurnTest, ADiscardCostNeedsTwoCardsAndTheDiscardTravelsWithTheAction) {
  const CardEffect hex = battleTurnAbility(R"({"trigger": "battle_ability", "effect": "apply_debuff",
      "target": "target_enemy", "value_map": {"range": 3}, "cost_config": {"type": "discard_card", "amount": 0}})");
  // Move 0 keeps the weaver at (7, 7) after the refused ability, so the Brute is still two cells
  // away, within the range of 3, in the second turn.
  const UnitRef weaver = match.unit(kBattleSide, {7, 7}, battleTurnCaster("Weaver").move(0).effect(hex));
  match.unit(kBattleEnemy, {5, 7}, unitCard("Brute"));
  match.seesEverything(kBattleSide);
  const CardRef first = unitCard("Spare");
  match.hand(kBattleSide, {first});

  play(weaver);
  EXPECT_TRUE(logged("  Cannot afford discard cost (hand too small)"));
  EXPECT_EQ(firstSent("battle_ability"), nullptr);
  EXPECT_EQ(match.player(kBattleSide).hand.size(), 1u);

  match.hand(kBattleSide, {unitCard("Other")});
  play(weaver);
  const GameActionFields* used = firstSent("battle_ability");
  ASSERT_NE(used, nullptr);
  EXPECT_EQ(used->cardId, first->id);
  EXPECT_TRUE(logged("  Discarding Spare for ability cost"));
  EXPECT_EQ(match.player(kBattleSide).hand.size(), 1u);
}

// --- Attacks and moves -------------------------------------------------------------------------------

TEST_F(AIBattleTurnTest, AFailedAttackStillLeavesTheMoveAndAnAttackFromTheNewCell) {
  // The card reaches two cells, the unit itself only one: offered the target, refused the blow.
  const UnitRef archer = match.unit(kBattleSide, {7, 7}, battleTurnFighter("Archer").attackRange(2));
  archer->attackRange = 1;
  match.unit(kBattleEnemy, {5, 7}, unitCard("Imp").hp(20));
  match.seesEverything(kBattleSide);

  play(archer);

  EXPECT_TRUE(logged("Attack failed: Cannot attack"));
  // The order shows that the refused blow came before the search for a cell and did not use up the
  // rest of the turn.
  EXPECT_LT(indexOf("Attack failed"), indexOf("Valid move positions: "));
  ASSERT_NE(firstSent("move"), nullptr);
  EXPECT_TRUE(logged("Move successful!"));
  EXPECT_TRUE(logged("Attack targets after move: "));
  EXPECT_FALSE(logged("hit-and-run"));
  EXPECT_TRUE(logged("Archer's turn complete"));
}

TEST_F(AIBattleTurnTest, AnAttackThatEndsTheMatchEndsTheTurnThere) {
  const AITags flanking{.movement = "flanking"};
  const UnitRef raider =
      match.unit(kBattleSide, {7, 7}, battleTurnTagged(battleTurnFighter("Raider", 5).move(3), flanking));
  champion(kBattleSide, {13, 7});
  const UnitRef king = champion(kBattleEnemy, {6, 7});
  // One hit point against a slash of 5, so the first blow decides the match.
  king->hp = 1;
  match.seesEverything(kBattleSide);

  play(raider);

  EXPECT_EQ(actions(), (std::vector<std::string>{"attack"}));
  EXPECT_TRUE(match.state().isGameOver());
  EXPECT_TRUE(logged("Attack ended the game!"));
  // The flanking tag and a move of 3 would make the raider a candidate for hit-and-run, but a
  // finished match stops the turn right after the attack, before even the closing line is written.
  EXPECT_FALSE(logged("hit-and-run"));
  EXPECT_FALSE(logged("Raider's turn complete"));
}

// The cleric has an attack of 4 and an enemy right beside it, so only its tags hold it back: the
// support role together with ally_unit as its target preference.
TEST_F(AIBattleTurnTest, AnAllyFocusedSupportUnitNeverAttacks) {
  const AITags support{.role = "support", .targetPreference = std::vector<std::string>{"ally_unit"}};
  const UnitRef cleric = match.unit(kBattleSide, {7, 7}, battleTurnTagged(battleTurnFighter("Cleric", 4), support));
  const UnitRef imp = match.unit(kBattleEnemy, {6, 7}, unitCard("Imp"));
  match.seesEverything(kBattleSide);

  play(cleric);

  EXPECT_EQ(firstSent("attack"), nullptr);
  EXPECT_EQ(imp->hp, 10);
  EXPECT_FALSE(cleric->hasAttacked);
  EXPECT_TRUE(logged("Ally-focused support unit - checking for battle ability first"));
  EXPECT_TRUE(logged("Cleric's turn complete (ally-focused support)"));
}

struct BattleHitAndRunCase {
  const char* name;
  // The unit next to the flanker that could strike it: absent, seen, or invisible to the side.
  bool presser;
  const char* presserStatus;
  int flankerHp;
  bool disengages;
  friend void PrintTo(const BattleHitAndRunCase& c, std::ostream* out) { *out << c.name; }
};

class AIBattleHitAndRunTest : public AIBattleTurnTest, public ::testing::WithParamInterface<BattleHitAndRunCase> {};

// The flanker attacks first, then weighs the attack strength of the adjacent enemies it can see
// against its own hit points, and runs when that share is above a quarter.
TEST_P(AIBattleHitAndRunTest, AFlankerPressedByTheEnemiesItSeesRunsAfterItsAttack) {
  const AITags flanking{.movement = "flanking"};
  const UnitRef flanker = match.unit(
      kBattleSide, {7, 7}, battleTurnTagged(battleTurnFighter("Flanker").move(3).hp(GetParam().flankerHp), flanking));
  // A harmless target, so only the presser weighs on the flanker.
  match.unit(kBattleEnemy, {6, 7}, unitCard("Dummy").atk(0).hp(30));
  if (GetParam().presser) {
    const UnitRef presser = match.unit(kBattleEnemy, {7, 8}, battleTurnFighter("Presser", 3).hp(30));
    if (*GetParam().presserStatus) presser->statuses.push_back(GetParam().presserStatus);
  }
  match.seesEverything(kBattleSide);

  play(flanker);

  ASSERT_NE(firstSent("attack"), nullptr);
  EXPECT_EQ(logged("Flanker attempting hit-and-run disengage..."), GetParam().disengages);
  EXPECT_EQ(logged("Disengage check: adjacent threat 3 / 10 HP = 30% — retreating"), GetParam().disengages);
  EXPECT_TRUE(logged("Flanker's turn complete (attacked)"));
}

// With 10 hit points a threat of 3 is 30 percent, and the flanker runs. With 12 it is 25 percent,
// which only meets the limit, and with the presser absent or invisible the threat is 0.
INSTANTIATE_TEST_SUITE_P(Pressers, AIBattleHitAndRunTest,
                         ::testing::Values(BattleHitAndRunCase{"NoPresser", false, "", 10, false},
                                           BattleHitAndRunCase{"ASeenPresser", true, "", 10, true},
                                           BattleHitAndRunCase{"AnInvisiblePresser", true, "Invisible", 10, false},
                                           // 3 of 12 is a quarter exactly: not enough.
                                           BattleHitAndRunCase{"AQuarterOfItsHp", true, "", 12, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AIBattleTurnTest, ARandomMoveComesFromTheSidesOwnGenerator) {
  AIController wanderer(kBattleSide, match.manager(), battleTurnConfig(AIMode::random));
  const UnitRef scout = match.unit(kBattleSide, {7, 7}, unitCard("Scout"));
  match.manager().turnManager->currentBattleUnit = scout;
  // Read before the turn, while the scout is still at (7, 7); the drawn index counts in this
  // list's order.
  const std::vector<Position> cells = match.manager().getValidMovePositions(scout);
  ASSERT_FALSE(cells.empty());
  // A copy, so the match's generator keeps its place. The draws must follow the controller's
  // order: first a real number, where less than 0.6 means move, then an index below the number of
  // cells, taken only if it moves.
  Random expected = match.state().context().generators().ai[kBattleSide];
  const bool moves = expected.nextDouble() < 0.6;
  const std::optional<Position> cell =
      moves ? std::optional<Position>(
                  cells[static_cast<std::size_t>(expected.nextInt(static_cast<std::int64_t>(cells.size())))])
            : std::nullopt;

  match.run(wanderer.processBattleUnit(scout));

  if (cell) {
    EXPECT_EQ(scout->position, *cell);
    EXPECT_TRUE(logged("Random move: " + cell->toString()));
  } else {
    EXPECT_EQ(scout->position, (Position{7, 7}));
    EXPECT_TRUE(logged("Decided not to move"));
  }
}

// Pauses belong to actions: even with a delay of 600 set, a turn without an action takes 0.
// canAttack is logged as true although no target is in range, so it says nothing about targets.
TEST_F(AIBattleTurnTest, AUnitWithNothingToDoOnlyWritesItsTurn) {
  const UnitRef scout = match.unit(kBattleSide, {7, 7}, unitCard("Scout").move(0));
  // Nothing to do: no ability, no target, no move; nothing to wait for.
  EXPECT_EQ(play(scout), 0);
  EXPECT_TRUE(logged("Position: Position(7, 7), canMove: false, canAttack: true"));
  EXPECT_TRUE(logged("Attack targets in range: 0"));
  EXPECT_TRUE(logged("Scout's turn complete"));
}

}  // namespace
}  // namespace zv
