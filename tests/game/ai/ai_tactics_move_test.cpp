/*
 * Pins down how AITactics scores candidate cells for a moving unit and which cell it picks. A test
 * sets up a board and hands the scorer one or more cells; the options that come back carry a
 * breakdown of named factors, which is compared with products written out from the fixture's
 * weights. The match, personality, goal manager and log capture live in the fixture, so a change
 * to hit points, sight, turn or weight affects the scoring calls after it. Tests that need a clean
 * board for a case build a local match but reuse the fixture's personality and goals. The last
 * tests turn from factors to the final choice: ties, refusals and the log report.
 */
#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/log/log_capture.h"
#include "game/ai/ai_board_view.h"
#include "game/ai/ai_goal_manager.h"
#include "game/ai/ai_personality.h"
#include "game/ai/ai_tactics.h"
#include "game/ai/threat_heatmap.h"
#include "game/fog_memory.h"
#include "game/game_state.h"
#include "support/match_builder.h"

namespace zv {
namespace {

using test::unitCard;

// Player 1 advances toward lower rows, so a smaller row is forward and a larger one is homeward;
// player 2 runs the other way.
constexpr Player kMover = Player::player1;
constexpr Player kFoe = Player::player2;

// Role and movement tags decide which factors a unit can earn, so both are set explicitly. The
// default "cautious" keeps the bold factors out unless the role or the stance brings them in. The
// builder is returned so a test can chain range, speed or stats onto it.
test::CardBuilder moverCard(std::string name, const char* role, const char* movement = "cautious") {
  test::CardBuilder card = unitCard(std::move(name));
  card.card([&](CardModel& model) { model.aiTags = AITags{.role = role, .movement = movement}; });
  return card;
}

// With 20 hit points the health shares read easily: 4 is 0.2, 6 is 0.3 and 14 is 0.7, the values
// that decide whether a champion retreats or falls back.
test::CardBuilder championMoverCard(const char* role = "utility", const char* movement = "cautious") {
  return moverCard("Our Champion", role, movement).hp(20).hero();
}

// One factor on one cell: its value, or unset when it must not be entered.
struct MoveFactorCase {
  Position cell;
  // Points at a string literal, so the case owns nothing and can be copied freely.
  const char* factor;
  std::optional<double> expected;
};

// Player 1 moves; it sees the whole board unless a test says otherwise. Every setting the
// factors read is set here, so the expected values below read straight from them.
class MovePositionTest : public test::MatchTest {
 protected:
  // The match keeps its Debug lines, so the capture hears the choices explained.
  MovePositionTest() {
    // Set before a test places its units, and it covers those placed later too. A test narrows
    // sight afterwards with sees().
    match.seesEverything(kMover);
    match->context().setLowestLogLevel(log::Level::Debug);
    // The three target weights differ, so a factor that used the wrong one would miss its expected
    // value.
    personality.targeting.championPriority = 1.2;
    personality.targeting.castlePriority = 0.8;
    personality.targeting.unitPriority = 0.9;
    // These come back as multipliers in the expected values: forwardBias 2.0 in
    // aggressive_advance, clusterPenalty 0.6 in crowded_position, and safetyWeight 1.5 in the
    // guarding, refuge, kiting and water factors.
    personality.positioning = {.forwardBias = 2.0,
                               .flankingBonus = 0.8,
                               .clusterPenalty = 0.6,
                               .championProximityWeight = 1.2,
                               .safetyWeight = 1.5,
                               .stealthPositionBonus = 0.5};
    // The base of the retreat threshold. Role and champion status add to it: a defender retreats
    // below 0.3 + 0.1 = 0.4, the utility champion below 0.45.
    personality.strategy.retreatHealthThreshold = 0.3;
    // Makes the champion's caution exactly 1.0 (1.6 x 0.5 + 0.2), so the danger factors show their
    // plain constants. Changing it rescales those expectations.
    personality.strategy.championProtection = 0.5;
    personality.strategy.threatMapAwareness = 1.0;
    personality.strategy.stealthPlanningWeight = 0.7;
    personality.territory.territoryWeight = 1.0;
    personality.territory.antiTurtleWeight = 1.0;
    personality.territory.centerControlWeight = 1.5;
    personality.territory.earlyDeploymentUrgency = 1.0;
    // The turn number therefore scales some factors as well: on turn 10 aggro_champion_proximity
    // carries 1.1.
    personality.timing = TimingConfig{};  // 0.9 to turn 3, 1.0 to turn 7, then 1.1
  }

  // Builds a fresh board view per call, so edits a test made to the match since the last call are
  // seen. One option comes back per cell, in the order given, or none at all when a stationary
  // unit has no reason to move.
  std::vector<ScoredOption> score(const UnitRef& unit, const std::vector<Position>& cells,
                                  StrategicStance stance = StrategicStance::advancing,
                                  const ThreatHeatmap* heatmap = nullptr) {
    return AITactics::scoreMovePositions(AIBoardView(match.state(), kMover), goals, heatmap, &personality, cells,
                                         stance, *unit);
  }
  // Passes no heatmap, so threat_heatmap plays no part in the choices tested through this helper.
  std::optional<Position> choose(const UnitRef& unit, const std::vector<Position>& cells,
                                 StrategicStance stance = StrategicStance::advancing) {
    return AITactics::chooseBestMovePosition(AIBoardView(match.state(), kMover), goals, nullptr, &personality, cells,
                                             stance, *unit);
  }
  // Scores the cell on its own, so the breakdown can belong to no other candidate.
  ScoreFactors factorsAt(const UnitRef& unit, Position cell, StrategicStance stance = StrategicStance::advancing,
                         const ThreatHeatmap* heatmap = nullptr) {
    const std::vector<ScoredOption> options = score(unit, {cell}, stance, heatmap);
    EXPECT_EQ(options.size(), 1u);
    // An empty result has already failed the check above; the empty breakdown avoids calling
    // front() on an empty vector and lets the test carry on to its own checks.
    return options.empty() ? ScoreFactors{} : options.front().breakdown;
  }
  // Each case is scored anew, so cases on the same cell are independent and their order does not
  // matter. The trace names the cell and factor, since a failure inside this shared loop would not
  // otherwise tell which row of the table broke.
  void expectFactors(const UnitRef& unit, std::span<const MoveFactorCase> cases,
                     StrategicStance stance = StrategicStance::advancing) {
    for (const MoveFactorCase& c : cases) {
      SCOPED_TRACE(c.cell.toString() + " " + c.factor);
      const ScoreFactors factors = factorsAt(unit, c.cell, stance);
      if (!c.expected) {
        EXPECT_FALSE(factors.contains(c.factor));
        continue;
      }
      // A failed ASSERT returns from this helper alone: the remaining cases are skipped, but the
      // calling test goes on.
      ASSERT_TRUE(factors.contains(c.factor));
      // Products of decimals such as 1.2 and 0.9 are not exact in binary, and the scorer may
      // multiply in another order, hence the tolerance.
      EXPECT_NEAR(factors.at(c.factor), *c.expected, 1e-9);
    }
  }
  // Writes the number straight into the match without playing any turns, so units, hit points and
  // memories stay as they were.
  void turn(int number) { match->turnNumber = number; }

  // Holds no goals until a test calls updateGoals, so the stealth goal factors stay out of the
  // other tests.
  AIGoalManager goals;
  AIPersonality personality = AIPersonality::defaultPersonality();
  // Listens for the whole test and keeps earlier lines, so a check for a missing line has to come
  // before a call that would write it.
  log::ScopedCapture capture;
};

// --- Family 1: the enemy champion and castle as objectives -----------------------------------------

TEST_F(MovePositionTest, ObjectiveApproachScalesWithUrgencyConfidenceAndPriority) {
  // Starts 6 cells from the enemy champion, so a step to (9, 7) leaves 5 and gains 1.
  const UnitRef raider = match.unit(kMover, {10, 7}, moverCard("Raider", "utility"));
  match.champion(kFoe, {4, 7}, unitCard("Foe Champion").hp(20).hero());
  // Turn 1: urgency 1.5, in sight: confidence 1, not a champion: weight 1.
  const double k = 1.5;
  // Distance to the champion picks one bonus band: 4 away is nearby, 2 away is in range, 1 away is
  // adjacent, and the adjacent bonus replaces the in-range one. Approach is paid per cell gained:
  // (8, 7) gains 2, so 2 x 30 x 1.2 x 1.5 = 108. Stepping back to (11, 7) enters no factor rather
  // than a negative one.
  const MoveFactorCase cases[] = {
      {{9, 7}, "closer_to_champion", 1 * 30 * 1.2 * k}, {{9, 7}, "champion_nearby", std::nullopt},
      {{8, 7}, "closer_to_champion", 2 * 30 * 1.2 * k}, {{8, 7}, "champion_nearby", 1.2 * 20 * k},
      {{6, 7}, "champion_in_range", 1.2 * 50 * k},      {{6, 7}, "champion_adjacent", std::nullopt},
      {{5, 7}, "champion_adjacent", 1.2 * 100 * k},     {{5, 7}, "champion_in_range", std::nullopt},
      {{11, 7}, "closer_to_champion", std::nullopt},    {{11, 7}, "closer_to_castle", std::nullopt},
  };
  expectFactors(raider, cases);
}

TEST_F(MovePositionTest, TheCastleIsAnObjectiveOfItsOwnWeight) {
  const UnitRef raider = match.unit(kMover, {10, 7}, moverCard("Raider", "utility"));
  match.castle(kFoe, {4, 7});
  // A later turn than in the champion test shows the urgency at work: one step nearer is worth 1 x
  // 15 x 0.8 x 3 = 36, where the same step on turn 1 would carry 1.5 instead of 3.
  turn(6);  // urgency 3
  // The castle pays half the champion's 30 per cell and has its own bonuses. With no enemy
  // champion on the board, the champion factors must stay out.
  const MoveFactorCase cases[] = {
      {{9, 7}, "closer_to_castle", 1 * 15 * 0.8 * 3.0}, {{5, 7}, "castle_adjacent", 0.8 * 40 * 3.0},
      {{6, 7}, "castle_in_range", 0.8 * 25 * 3.0},      {{6, 7}, "castle_adjacent", std::nullopt},
      {{9, 7}, "closer_to_champion", std::nullopt},
  };
  expectFactors(raider, cases);
}

TEST_F(MovePositionTest, ARetreatingChampionWeighsItsObjectivesAtNothingAndDefends) {
  // The stance passed below is aggressive on purpose: low health has to override it.
  const UnitRef ours = match.champion(kMover, {10, 7}, championMoverCard());
  ours->hp = 4;  // 0.2, below max(0.3 + 0.05 + 0.1, 0.3 + 0.1) = 0.45
  match.champion(kFoe, {4, 7}, unitCard("Foe Champion").hp(20).hero());
  const ScoreFactors factors = factorsAt(ours, {9, 7}, StrategicStance::aggressive);
  // A weight of 0 multiplies the approach instead of removing it, so the entry exists with value
  // 0. Checking presence first tells that apart from a factor that was never entered.
  ASSERT_TRUE(factors.contains("closer_to_champion"));
  EXPECT_EQ(factors.at("closer_to_champion"), 0.0);
  // Defensive after all: it guards its own cell, and no aggressive factor applies.
  EXPECT_TRUE(factors.contains("champion_guardian"));
  EXPECT_FALSE(factors.contains("aggressive_advance"));
  EXPECT_FALSE(factors.contains("aggro_champion_proximity"));
}

TEST_F(MovePositionTest, AChampionLongUnseenDrawsTheApproachButNotTheBoldFactors) {
  turn(10);  // urgency 5
  // The "flanking" movement earns flanking_approach and the "attacker" role makes the unit bold;
  // both are needed so that their loss later can be blamed on the faded sighting.
  const UnitRef flanker = match.unit(kMover, {10, 7}, moverCard("Flanker", "attacker", "flanking"));
  const UnitRef foe = match.champion(kFoe, {4, 7}, unitCard("Foe Champion").hp(20).hero());
  // Guards the premise of the second half: if the confidence curve changes, the test stops here
  // with a clear reason instead of failing in the arithmetic further down.
  ASSERT_DOUBLE_EQ(foggedConfidenceForAge(8), 0.2);

  // First in full sight. (8, 8) is 4 rows and 1 column from the champion, and the expected 10 - 5
  // counts both, so the distance is the sum of rows and columns. The proximity is then 5 x 4 x 1.1
  // = 22.
  ScoreFactors factors = factorsAt(flanker, {8, 8});
  EXPECT_DOUBLE_EQ(factors.at("flanking_approach"), 0.8 * 8 * 1.0);
  EXPECT_DOUBLE_EQ(factors.at("aggro_champion_proximity"), (10 - 5) * 4 * 1.1 * 1.0);

  // The sighting is 8 turns old and sight shrinks to the mover's own cell, so the champion is
  // known from memory alone. The approach survives at urgency times confidence, 5 x 0.2 = 1,
  // giving 36, while the bold factors disappear altogether.
  match.remember(kMover, foe, Position{4, 7}, 8);
  match.sees(kMover, {{10, 7}});
  factors = factorsAt(flanker, {8, 8});
  EXPECT_NEAR(factors.at("closer_to_champion"), 1 * 30 * 1.2 * (5 * 0.2), 1e-9);
  EXPECT_FALSE(factors.contains("aggro_champion_proximity"));
  EXPECT_FALSE(factors.contains("flanking_approach"));
}

// --- Family 2: early engagement ---------------------------------------------------------------------

TEST_F(MovePositionTest, EarlyEngagementByRoleAndOnlyBeforeTurnFive) {
  // The striker stands 4 cells from this foe, the guard and the helper 9 each, counting rows plus
  // columns.
  match.unit(kFoe, {6, 7}, unitCard("Foe"));
  const UnitRef striker = match.unit(kMover, {10, 7}, moverCard("Striker", "attacker"));
  const UnitRef guard = match.unit(kMover, {10, 2}, moverCard("Guard", "defender"));
  const UnitRef helper = match.unit(kMover, {10, 12}, moverCard("Helper", "utility"));

  // An attacker is paid for closing in, measured from where it stands: (8, 7) cuts 4 to 2, so 2 x
  // 1.5 x 0.9 = 2.7, and being 2 away also brings the attack range bonus.
  const MoveFactorCase strikerCases[] = {
      {{9, 7}, "engaging_enemy", (4 - 3) * 1.5 * 0.9}, {{9, 7}, "enemy_in_attack_range", std::nullopt},
      {{8, 7}, "engaging_enemy", (4 - 2) * 1.5 * 0.9}, {{8, 7}, "enemy_in_attack_range", 0.9 * 4},
      {{11, 7}, "engaging_enemy", std::nullopt},       {{8, 7}, "safe_distance", std::nullopt},
  };
  expectFactors(striker, strikerCases);
  // A defender is paid for the distance it keeps, not for the distance it gains: 8 x 0.5 x 1.5 = 6
  // at (10, 3).
  const MoveFactorCase guardCases[] = {
      {{10, 3}, "safe_distance", 8 * 0.5 * 1.5},  // 4 rows and 4 columns from the foe
      {{7, 6}, "safe_distance", 2 * 0.5 * 1.5},   // 2 away still keeps its distance
      {{6, 6}, "safe_distance", std::nullopt},    // next to the foe
      {{10, 3}, "engaging_enemy", std::nullopt},
  };
  expectFactors(guard, guardCases);
  // From 9 away the helper would come to 3, near enough to show that its role, not the distance,
  // withholds these factors.
  for (const char* factor : {"engaging_enemy", "enemy_in_attack_range", "safe_distance"})
    EXPECT_FALSE(factorsAt(helper, {8, 8}).contains(factor)) << factor;

  // The same units and cells that scored above are tried again, so the turn number is the one
  // thing that changed.
  turn(5);
  for (const char* factor : {"engaging_enemy", "enemy_in_attack_range", "safe_distance"}) {
    EXPECT_FALSE(factorsAt(striker, {8, 7}).contains(factor)) << factor;
    EXPECT_FALSE(factorsAt(guard, {10, 3}).contains(factor)) << factor;
  }
}

TEST_F(MovePositionTest, AnUncertainSightingCountsAsFartherAway) {
  const UnitRef striker = match.unit(kMover, {10, 7}, moverCard("Striker", "attacker"));
  const UnitRef foe = match.unit(kFoe, {6, 7}, unitCard("Foe"));
  // Turn 4 still lies inside the early window, which has closed by turn 5.
  turn(4);
  match.remember(kMover, foe, Position{6, 7}, 4);  // confidence 0.5
  match.sees(kMover, {{10, 7}});
  // 3 / 0.5 = 6 from (9, 7) against 4 / 0.5 = 8 from where it stands.
  EXPECT_NEAR(factorsAt(striker, {9, 7}).at("engaging_enemy"), (8 - 6) * 1.5 * 0.9, 1e-9);
}

// --- Family 3: the own champion and castle ------------------------------------------------------------

TEST_F(MovePositionTest, GuardingTheOwnChampionFollowsTheStanceAndRole) {
  // The champion stands 2 cells behind the defender, so (11, 7) is next to it and (9, 7) is 3
  // away.
  match.champion(kMover, {12, 7}, championMoverCard());
  const UnitRef defender = match.unit(kMover, {10, 7}, moverCard("Defender", "defender"));
  // While advancing, a defender gets a mild pull that fades with distance: 3 x 2 x 1.5 = 9 next to
  // the champion and 3 at distance 3.
  const MoveFactorCase advancing[] = {
      {{11, 7}, "defender_proximity", (4 - 1) * 2 * 1.5},
      {{9, 7}, "defender_proximity", (4 - 3) * 2 * 1.5},
      {{11, 7}, "protecting_champion", std::nullopt},
      {{11, 7}, "champion_guardian", std::nullopt},
  };
  expectFactors(defender, advancing);
  // A defensive stance swaps that pull for two stronger factors. Protecting pays for the distance
  // gained, from 2 to 1, while guardian is a flat 1.5 x 12 = 18 for standing close. (9, 7) leads
  // away and earns neither.
  const MoveFactorCase defensive[] = {
      {{11, 7}, "protecting_champion", (2 - 1) * 8 * 1.5}, {{11, 7}, "champion_guardian", 1.5 * 12},
      {{11, 7}, "defender_proximity", std::nullopt},       {{9, 7}, "protecting_champion", std::nullopt},
      {{9, 7}, "champion_guardian", std::nullopt},
  };
  expectFactors(defender, defensive, StrategicStance::defensive);
}

TEST_F(MovePositionTest, ARetreatingUnitFallsBackOnTheCastleAndAChampionTakesRefuge) {
  match.castle(kMover, {13, 10});
  const UnitRef defender = match.unit(kMover, {10, 7}, moverCard("Defender", "defender"));
  // At full health the very cell that pays below gives nothing, so the factor depends on health
  // and not on position alone.
  const MoveFactorCase healthy[] = {{{11, 8}, "retreating_to_castle", std::nullopt}};
  expectFactors(defender, healthy);
  defender->hp = 3;  // 0.3, below the defender's 0.3 + 0.1
  // The castle is 3 rows and 3 columns away, 6 in all, and (11, 8) leaves 4: 2 x 6 x 1.5 = 18.
  // Refuge belongs to champions, so the defender must not get it even while retreating.
  const MoveFactorCase hurt[] = {{{11, 8}, "retreating_to_castle", (6 - 4) * 6 * 1.5},
                                 {{11, 8}, "champion_castle_refuge", std::nullopt}};
  expectFactors(defender, hurt);

  const UnitRef ours = match.champion(kMover, {10, 3}, championMoverCard());
  // A share of 0.3 is below the champion's threshold of 0.45, so it retreats.
  ours->hp = 6;
  // A champion's way back to its castle counts three times as much: from 10 away to 7 gives 3 x 6
  // x 1.5 x 3 = 81. Refuge is added only close to the castle: at 2 away it is 1 x 20 x 1.5 = 30,
  // at 7 away it is absent.
  const MoveFactorCase champion[] = {
      {{11, 5}, "retreating_to_castle", (10 - 7) * 6 * 1.5 * 3},
      {{11, 5}, "champion_castle_refuge", std::nullopt},
      {{12, 9}, "champion_castle_refuge", (3 - 2) * 20 * 1.5},
      // It is itself the champion it guards: cells within 2 of its own.
      {{11, 4}, "champion_guardian", 1.5 * 12},
      {{12, 9}, "champion_guardian", std::nullopt},
  };
  expectFactors(ours, champion);
}

// --- Family 4: a champion's withdrawal ------------------------------------------------------------------

TEST_F(MovePositionTest, ARetreatingChampionIsDrawnHomeAmongItsUnits) {
  const UnitRef ours = match.champion(kMover, {8, 7}, championMoverCard());
  ours->hp = 6;
  match.unit(kMover, {11, 7});
  // Stands diagonally next to (10, 7), so counting it as an ally would double the expected
  // protection from 12 to 24.
  match.unit(kMover, {11, 8}, unitCard("Wall Piece"), {.category = UnitCategory::building});
  // No castle is on the board: the way home is measured in rows. Two rows back give 2 x 15 x 1.5 =
  // 45, while a step forward or sideways enters nothing.
  const MoveFactorCase cases[] = {
      {{10, 7}, "champion_retreat_to_base", 2 * 15 * 1.5},
      {{10, 7}, "champion_ally_protection", 1 * 8 * 1.5},  // the building does not count
      {{6, 7}, "champion_retreat_to_base", std::nullopt},
      {{6, 7}, "champion_ally_protection", std::nullopt},
      {{8, 6}, "champion_retreat_to_base", std::nullopt},
  };
  expectFactors(ours, cases);
}

TEST_F(MovePositionTest, AHurtChampionFarFromHomeFallsBackWithoutRetreating) {
  const UnitRef ours = match.champion(kMover, {6, 7}, championMoverCard());
  ours->hp = 14;  // 0.7: not retreating, but below 0.8 and 7 rows from home
  // Gives the champion an objective, so that the reduced weight can be read from a step toward it.
  match.champion(kFoe, {2, 7}, unitCard("Foe Champion").hp(20).hero());
  const ScoreFactors factors = factorsAt(ours, {7, 7});
  EXPECT_DOUBLE_EQ(factors.at("champion_retreat_to_base"), 1 * 15 * 1.5);
  // The fall-back weighs the objective at 0.1: one step nearer is 1 x 30 x 1.2 x 1.5 x 0.1.
  EXPECT_NEAR(factorsAt(ours, {5, 7}).at("closer_to_champion"), 30 * 1.2 * 1.5 * 0.1, 1e-9);

  // Four rows from home it is within the limit.
  test::TestMatch nearer;
  // A second match keeps this champion apart from the one already placed. It needs its own full
  // sight, because the fixture granted that to its own match alone.
  nearer.seesEverything(kMover);
  const UnitRef close = nearer.champion(kMover, {9, 7}, championMoverCard());
  close->hp = 14;
  const std::vector<ScoredOption> options = AITactics::scoreMovePositions(
      AIBoardView(nearer.state(), kMover), goals, nullptr, &personality, {{10, 7}}, StrategicStance::advancing, *close);
  EXPECT_FALSE(options.front().breakdown.contains("champion_retreat_to_base"));
}

TEST_F(MovePositionTest, AChampionKeepsItsCastleBetweenItAndTheEnemy) {
  const UnitRef ours = match.champion(kMover, {12, 7}, championMoverCard());
  match.castle(kMover, {13, 7});
  // Closeness to the castle counts even with no enemy about, but shield and behind compare
  // positions with an enemy's and have no meaning without one.
  const MoveFactorCase noEnemy[] = {{{14, 7}, "castle_shield", std::nullopt},
                                    {{14, 7}, "behind_castle", std::nullopt},
                                    {{14, 7}, "near_castle", (3 - 1) * 4 * 1.5}};
  expectFactors(ours, noEnemy);
  match.unit(kFoe, {4, 7}, unitCard("Foe"));
  // The foe is 9 rows from the castle and 10 from (14, 7), so that cell is shielded by 1 x 5 x 1.5
  // = 7.5. Behind means past the castle as seen from the enemy and at most one column aside here:
  // (14, 8) counts, (14, 9) does not. Nearness runs out at 3 cells, where 3 - 3 leaves nothing to
  // enter.
  const MoveFactorCase cases[] = {
      {{14, 7}, "castle_shield", (10 - 9) * 5 * 1.5}, {{14, 8}, "behind_castle", 1.5 * 15},
      {{14, 9}, "behind_castle", std::nullopt},       {{12, 8}, "behind_castle", std::nullopt},
      {{12, 8}, "castle_shield", std::nullopt},       {{11, 7}, "near_castle", (3 - 2) * 4 * 1.5},
      {{10, 7}, "near_castle", std::nullopt},
  };
  expectFactors(ours, cases);
  // A unit that is not a champion gets none of them.
  const UnitRef soldier = match.unit(kMover, {12, 2}, moverCard("Soldier", "utility"));
  // The same cell paid the champion 12 for nearness, so the missing factor comes down to the
  // unit's rank.
  EXPECT_FALSE(factorsAt(soldier, {14, 7}).contains("near_castle"));
}

// --- Family 5: movement style and stance ------------------------------------------------------------------

TEST_F(MovePositionTest, StyleAndStanceFactors) {
  const UnitRef mover = match.unit(kMover, {9, 7}, moverCard("Mover", "utility"));
  // With a cautious utility unit and an advancing stance, moving forward earns no bold bonus.
  // Staying put costs a small 1.0, enough to prefer a neutral move over standing idle.
  const MoveFactorCase advancing[] = {
      {{6, 7}, "aggressive_advance", std::nullopt},
      {{9, 7}, "stay_still", -1.0},
      {{8, 7}, "stay_still", std::nullopt},
  };
  expectFactors(mover, advancing);
  // Counts rows gained: 3 x 3 x 2.0 x 0.9 = 16.2. Rows lost, or none gained, leave the factor out.
  const MoveFactorCase aggressive[] = {
      {{6, 7}, "aggressive_advance", 3 * 3 * 2.0 * 0.9},
      {{11, 7}, "aggressive_advance", std::nullopt},
      {{9, 7}, "aggressive_advance", std::nullopt},
  };
  expectFactors(mover, aggressive, StrategicStance::aggressive);
  // A striker is bold whatever the stance; so is an aggressive mover, and player 2 advances down.
  const UnitRef striker = match.unit(kMover, {9, 2}, moverCard("Striker", "finisher"));
  EXPECT_DOUBLE_EQ(factorsAt(striker, {8, 2}).at("aggressive_advance"), 1 * 3 * 2.0 * 0.9);
  const UnitRef bold = match.unit(kMover, {9, 12}, moverCard("Bold", "utility", "aggressive"));
  EXPECT_TRUE(factorsAt(bold, {8, 12}).contains("aggressive_advance"));
}

TEST_F(MovePositionTest, TwoNeighboursMakeACrowd) {
  const UnitRef mover = match.unit(kMover, {10, 7}, moverCard("Mover", "utility"));
  match.unit(kMover, {9, 6});
  // The cell being left, (10, 7), touches (9, 7) as well. The mover must not count as its own
  // neighbour, or this single ally would already make a crowd.
  EXPECT_FALSE(factorsAt(mover, {9, 7}).contains("crowded_position"));
  // A castle fills a neighbouring place just as a unit does, which brings the count to two and the
  // penalty to 0.6 x -5 = -3.
  match.castle(kMover, {9, 8});
  EXPECT_DOUBLE_EQ(factorsAt(mover, {9, 7}).at("crowded_position"), 0.6 * -5);
}

TEST_F(MovePositionTest, PlayerTwoAdvancesTowardHigherRows) {
  // The fixture gives full sight to player 1, so player 2 needs it granted separately.
  match.seesEverything(kFoe);
  const UnitRef theirs = match.unit(kFoe, {5, 7}, moverCard("Theirs", "attacker"));
  const std::vector<ScoredOption> options =
      AITactics::scoreMovePositions(AIBoardView(match.state(), kFoe), goals, nullptr, &personality, {{7, 7}, {3, 7}},
                                    StrategicStance::advancing, *theirs);
  // Indexing relies on options coming back in the order of the cells: [0] is (7, 7), two rows
  // forward for player 2, and [1] is (3, 7), a step back.
  EXPECT_DOUBLE_EQ(options[0].breakdown.at("aggressive_advance"), 2 * 3 * 2.0 * 0.9);
  EXPECT_FALSE(options[1].breakdown.contains("aggressive_advance"));
}

// --- Family 6: stealth ------------------------------------------------------------------------------------

TEST_F(MovePositionTest, AStealthyUnitKeepsOutOfReachButWithinStrikingRange) {
  const UnitRef shade =
      match.unit(kMover, {10, 7}, moverCard("Shade", "utility").stats([](CardStats& s) { s.stealth = true; }));
  const UnitRef plain = match.unit(kMover, {10, 2}, moverCard("Plain", "utility"));
  match.unit(kFoe, {5, 7}, unitCard("Foe"));
  // Reach is counted with a diagonal step as one. (7, 9) and (9, 7) are both 4 from the foe by
  // rows plus columns, yet (7, 9), 2 away diagonally, is in striking range and (9, 7) is not. (6,
  // 8) touches the foe diagonally, so stealth would break there.
  const MoveFactorCase cases[] = {
      {{6, 8}, "stealth_broken", 0.5 * -8},        {{6, 8}, "stealth_striking_range", std::nullopt},
      {{7, 9}, "stealth_striking_range", 0.5 * 6}, {{7, 9}, "stealth_broken", std::nullopt},
      {{9, 7}, "stealth_broken", std::nullopt},    {{9, 7}, "stealth_striking_range", std::nullopt},
  };
  expectFactors(shade, cases);
  // Next to the foe, a unit without stealth has none to lose.
  EXPECT_FALSE(factorsAt(plain, {6, 7}).contains("stealth_broken"));
}

TEST_F(MovePositionTest, OnlyAnAdvancingStealthGoalSteersTheApproach) {
  // The flow and the ability to gain stealth are there so that updateGoals gives this unit a goal,
  // which the ASSERT below then relies on.
  match.player(kMover).flow = 5;
  CardEffect hide{.trigger = "battle_ability", .effect = "gain_stealth"};
  const UnitRef sneak = match.unit(kMover, {12, 7}, moverCard("Sneak", "utility").speed(3).effect(hide));
  match.champion(kFoe, {2, 7}, unitCard("Foe Champion").hp(20).hero());
  goals.updateGoals(AIBoardView(match.state(), kMover), personality);
  // Points into the fixture's goal manager, so the phase and target written through it are what
  // the scoring calls read.
  AIUnitGoal* goal = goals.getGoal(sneak->instanceId);
  ASSERT_NE(goal, nullptr);
  // Stealth comes from a status this time, not from the card's stats as with the Shade; both forms
  // have to count.
  sneak->addStatusEffect("Stealthed");
  // Moved away from the champion at (2, 7): (6, 7) is 2 from this target but 4 from the champion,
  // so the striking position can only come from the goal.
  goal->targetPosition = {4, 7};

  // In these phases the goal must not steer, although the unit, the target and the cells are the
  // ones that score below.
  for (StealthApproachPhase phase : {StealthApproachPhase::activateStealth, StealthApproachPhase::readyToStrike}) {
    goal->phase = phase;
    EXPECT_FALSE(factorsAt(sneak, {10, 7}).contains("stealth_goal_approach"));
    EXPECT_FALSE(factorsAt(sneak, {6, 7}).contains("stealth_goal_striking_pos"));
  }
  goal->phase = StealthApproachPhase::advancing;
  // Unlike the approach to a champion, a step away counts against the unit: (13, 7) is 9 from the
  // target instead of 8, giving -1 x 6 x 0.7 = -4.2. A diagonal step counts as one, so (6, 9) is
  // as good a striking cell as (6, 7).
  const MoveFactorCase cases[] = {
      {{10, 7}, "stealth_goal_approach", (8 - 6) * 6 * 0.7}, {{13, 7}, "stealth_goal_approach", (8 - 9) * 6 * 0.7},
      {{12, 8}, "stealth_goal_approach", std::nullopt},  // Chebyshev 8 again
      {{6, 7}, "stealth_goal_striking_pos", 0.7 * 10},       {{6, 9}, "stealth_goal_striking_pos", 0.7 * 10},
      {{7, 7}, "stealth_goal_striking_pos", std::nullopt},
  };
  expectFactors(sneak, cases);
  // Another enemy next to the striking cell gives the unit away there.
  match.unit(kFoe, {6, 8}, unitCard("Sentry"));
  const ScoreFactors watched = factorsAt(sneak, {6, 7});
  EXPECT_FALSE(watched.contains("stealth_goal_striking_pos"));
  EXPECT_TRUE(watched.contains("stealth_broken"));
}

// --- Family 7: ranged spacing, water and enemy fire -----------------------------------------------------------

TEST_F(MovePositionTest, ARangedUnitKitesVisibleMeleeEnemies) {
  const UnitRef archer = match.unit(kMover, {9, 7}, moverCard("Archer", "utility").attackRange(3));
  const UnitRef foe = match.unit(kFoe, {5, 7}, unitCard("Foe"));
  // At (8, 7) the foe is 3 away, within the archer's range but not touching it: 1 x 35 x 1.5 =
  // 52.5. Next to the foe the sign turns: 1 x -25 x 1.5 = -37.5.
  const MoveFactorCase cases[] = {
      {{8, 7}, "ranged_kiting_bonus", 1 * 35 * 1.5},
      {{8, 7}, "ranged_melee_adjacent_penalty", std::nullopt},
      {{6, 7}, "ranged_melee_adjacent_penalty", 1 * -25 * 1.5},
      {{6, 7}, "ranged_kiting_bonus", std::nullopt},
      {{9, 8}, "ranged_kiting_bonus", std::nullopt},  // 5 away, beyond its range
  };
  expectFactors(archer, cases);
  // Known only from memory, the foe counts for neither.
  match.remember(kMover, foe);
  match.sees(kMover, {{9, 7}});
  EXPECT_FALSE(factorsAt(archer, {8, 7}).contains("ranged_kiting_bonus"));
  EXPECT_FALSE(factorsAt(archer, {6, 7}).contains("ranged_melee_adjacent_penalty"));
}

TEST_F(MovePositionTest, WaterIsShunnedExceptInTheAir) {
  match.terrain({10, 9}, TileType::river);
  const UnitRef walker = match.unit(kMover, {10, 8}, moverCard("Walker", "utility"));
  const UnitRef flyer = match.unit(kMover, {12, 8}, moverCard("Flyer", "utility"));
  flyer->addStatusEffect("flying");
  // The penalty is for entering water: 1.5 x -25 = -37.5 for the walker, while its dry neighbour
  // costs nothing. The flying status lifts it for the same river cell.
  EXPECT_DOUBLE_EQ(factorsAt(walker, {10, 9}).at("waterlogged_penalty"), 1.5 * -25);
  EXPECT_FALSE(factorsAt(walker, {10, 7}).contains("waterlogged_penalty"));
  EXPECT_FALSE(factorsAt(flyer, {10, 9}).contains("waterlogged_penalty"));

  // Already waterlogged: no penalty for more water, but a retreat it cannot make is hopeless.
  walker->addStatusEffect("waterlogged");
  EXPECT_FALSE(factorsAt(walker, {10, 9}).contains("waterlogged_penalty"));
  EXPECT_FALSE(factorsAt(walker, {12, 8}).contains("waterlogged_unreachable"));
  // Drops the walker to a share of 0.2, below the threshold of 0.3, so it now retreats. Before
  // this the same cell carried no such factor.
  walker->hp = 2;
  // (12, 8) is 2 cells away, out of reach while waterlogged, but (11, 8) is 1 away and stays
  // possible. The -100 is far beyond the cutoff for a move.
  EXPECT_DOUBLE_EQ(factorsAt(walker, {12, 8}).at("waterlogged_unreachable"), -100);
  EXPECT_FALSE(factorsAt(walker, {11, 8}).contains("waterlogged_unreachable"));
}

TEST_F(MovePositionTest, EnemyArchersTheUnitCannotAnswerMakeACellDangerous) {
  struct Case {
    // Set against a mover of 10 hit points, so 5 means a share of 0.5 and 7 means 0.7.
    int archerAtk;
    // Movement plus an attack range of 1 is how far the mover can answer: 1 + 1 falls short of an
    // archer 3 cells away, 2 + 1 reaches it.
    int moverMove;
    bool champion;
    const char* factor;
    std::optional<double> expected;
  };
  // The share of health at stake picks one factor: 0.5 is pressure, 0.5 x -15 = -7.5, and 0.7 is a
  // kill zone, 0.7 x -40 = -28, which a champion feels 2.5 times as hard, at -70. The two do not
  // add up: at 0.5 the kill zone is absent.
  const Case cases[] = {
      {5, 1, false, "ranged_pressure", 0.5 * -15},        {5, 1, false, "fortified_kill_zone", std::nullopt},
      {7, 1, false, "fortified_kill_zone", 0.7 * -40},    {7, 1, true, "fortified_kill_zone", 0.7 * -40 * 2.5},
      {2, 1, false, "ranged_pressure", std::nullopt},      // 0.2 is not above 0.2
      {7, 2, false, "fortified_kill_zone", std::nullopt},  // 1 + 2 reaches the archer 3 away
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.factor + std::string(" atk ") + std::to_string(c.archerAtk));
    // A new match per case keeps the archers of earlier cases off the board, where they would add
    // to the fire.
    test::TestMatch local;
    local.seesEverything(kMover);
    local.unit(kFoe, {3, 7}, unitCard("Archer").atk(c.archerAtk).attackRange(3));
    // The champion's usual 20 hit points are cut to 10, so both kinds of mover lose the same share
    // and the factor 2.5 stands alone.
    UnitRef mover = c.champion ? local.champion(kMover, {9, 7}, championMoverCard().hp(10).move(c.moverMove))
                               : local.unit(kMover, {9, 7}, moverCard("Mover", "utility").move(c.moverMove));
    const std::vector<ScoredOption> options = AITactics::scoreMovePositions(
        AIBoardView(local.state(), kMover), goals, nullptr, &personality, {{6, 7}}, StrategicStance::advancing, *mover);
    const ScoreFactors& factors = options.front().breakdown;
    if (!c.expected) {
      EXPECT_FALSE(factors.contains(c.factor));
    } else {
      ASSERT_TRUE(factors.contains(c.factor));
      EXPECT_NEAR(factors.at(c.factor), *c.expected, 1e-9);
    }
    // Beyond the archer's range the cell is quiet.
    const std::vector<ScoredOption> far = AITactics::scoreMovePositions(
        AIBoardView(local.state(), kMover), goals, nullptr, &personality, {{8, 7}}, StrategicStance::advancing, *mover);
    EXPECT_FALSE(far.front().breakdown.contains("fortified_kill_zone"));
    EXPECT_FALSE(far.front().breakdown.contains("ranged_pressure"));
  }
}

// --- Family 8: danger to a champion -----------------------------------------------------------------------

TEST_F(MovePositionTest, TheDangerToAChampionIsGradedAgainstItsHp) {
  struct Case {
    std::vector<int> foeAtk;  // each foe 3 cells from the candidate, in reach with 1 + 2
    int championHp;
    const char* factor;
    std::optional<double> expected;
  };
  // Urgency 1.5 at turn 1, champion caution 1.6 x 0.5 + 0.2 = 1.0.
  const Case cases[] = {
      {{10}, 10, "champion_lethal_danger", -500 * 1.5},
      {{10}, 10, "champion_high_danger", std::nullopt},
      {{10}, 10, "champion_mod_danger", std::nullopt},
      {{7}, 10, "champion_high_danger", 0.7 * -200 * 1.5},
      {{4}, 10, "champion_mod_danger", 0.4 * -50 * 1.5},
      {{3}, 10, "champion_mod_danger", std::nullopt},  // 0.3 is not above 0.3
      {{2, 2}, 20, "champion_swarmed", 2 * -30 * 1.5},
      {{2}, 20, "champion_swarmed", std::nullopt},
      {{2}, 8, "champion_low_hp_caution", (1 - 0.4) * 2 * -100 * 1.5},
      {{}, 8, "champion_low_hp_caution", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.factor) + " hp " + std::to_string(c.championHp));
    test::TestMatch local;
    local.seesEverything(kMover);
    UnitRef ours = local.champion(kMover, {10, 7}, championMoverCard());
    // Lowers the current hit points, leaving the card at 20, so 8 is a share of 0.4 for the
    // caution factor and also the figure the damage is held against.
    ours->hp = c.championHp;
    // (6, 7) and (8, 9) both lie 3 from the candidate (9, 7).
    const Position foeCells[] = {{6, 7}, {8, 9}};
    std::size_t next = 0;
    // Takes the cells in order. There are two of them, so a case may list at most two foes unless
    // foeCells grows as well.
    for (int atk : c.foeAtk) local.unit(kFoe, foeCells[next++], unitCard("Foe").atk(atk));
    const std::vector<ScoredOption> options = AITactics::scoreMovePositions(
        AIBoardView(local.state(), kMover), goals, nullptr, &personality, {{9, 7}}, StrategicStance::advancing, *ours);
    const ScoreFactors& factors = options.front().breakdown;
    if (!c.expected) {
      EXPECT_FALSE(factors.contains(c.factor));
    } else {
      ASSERT_TRUE(factors.contains(c.factor));
      EXPECT_NEAR(factors.at(c.factor), *c.expected, 1e-9);
    }
  }
}

TEST_F(MovePositionTest, FoesOutOfReachUnsureOrUnableToAttackPoseNoDangerToAChampion) {
  const UnitRef ours = match.champion(kMover, {10, 7}, championMoverCard());
  ours->hp = 8;
  match.unit(kFoe, {4, 7}, unitCard("Far").atk(20));  // 5 away from (9, 7), reach 3
  const UnitRef faded = match.unit(kFoe, {2, 2}, unitCard("Faded").atk(20));
  // The unit really stands at (2, 2); what counts is the cell it is remembered on, next to the
  // candidate.
  match.remember(kMover, faded, Position{9, 6}, 5);  // confidence 0.5: still counted
  const UnitRef older = match.unit(kFoe, {2, 12}, unitCard("Older").atk(20));
  match.remember(kMover, older, Position{9, 8}, 6);  // confidence 0.3: skipped
  // Two cells from the candidate and in plain view, but with an attack of 0 it can do no harm.
  match.unit(kFoe, {9, 9}, unitCard("Tower").atk(0), {.category = UnitCategory::building});
  std::vector<Position> sight;
  // Leaves rows 0 to 3 dark. The two remembered foes stand on row 2 and so are known from memory
  // alone, while the distant one on row 4 and the tower are in sight.
  for (int row = 4; row <= 14; ++row)
    for (int col = 0; col < 15; ++col) sight.push_back({row, col});
  match.sees(kMover, sight);
  const ScoreFactors factors = factorsAt(ours, {9, 7});
  // Only the faded foe counts: round(20 x 0.5) = 10 against 8 HP.
  EXPECT_DOUBLE_EQ(factors.at("champion_lethal_danger"), -500 * 1.5);
  EXPECT_FALSE(factors.contains("champion_swarmed"));
}

// --- Family 9: threat and territory ------------------------------------------------------------------------

TEST_F(MovePositionTest, TheHeatmapWeighsHeavierOnAChampion) {
  match.unit(kFoe, {5, 7}, unitCard("Foe").atk(4));
  const UnitRef ours = match.champion(kMover, {10, 7}, championMoverCard());
  const UnitRef soldier = match.unit(kMover, {10, 3}, moverCard("Soldier", "utility"));
  // Raised from the fixture's 0.5 before the map is computed and the cells are scored, since both
  // take this personality.
  personality.strategy.championProtection = 1.0;
  const ThreatHeatmap heatmap = ThreatHeatmap::compute(15, personality, AIBoardView(match.state(), kMover));
  const Position cell{7, 7};
  // Read from the map itself, so the test fixes how the factor uses the threat and not how large
  // it is. The check that follows keeps it from passing on a threat of 0.
  const double t = heatmap.getThreat(cell) + heatmap.getSuspicion(cell);
  ASSERT_GT(t, 0);
  // A champion's threat carries its protection of 1.0 and the safety weight of 1.5 on top of the 2
  // a soldier gets, so the same cell weighs one and a half times as heavily.
  EXPECT_NEAR(factorsAt(ours, cell, StrategicStance::advancing, &heatmap).at("threat_heatmap"), -t * 1.0 * 2 * 1.5,
              1e-9);
  EXPECT_NEAR(factorsAt(soldier, cell, StrategicStance::advancing, &heatmap).at("threat_heatmap"), -t * 2, 1e-9);
  // A cell without threat gets no entry, and neither does any cell when no map is passed, as the
  // next check shows.
  EXPECT_FALSE(factorsAt(soldier, {14, 0}, StrategicStance::advancing, &heatmap).contains("threat_heatmap"));
  EXPECT_FALSE(factorsAt(soldier, cell).contains("threat_heatmap"));
}

TEST_F(MovePositionTest, OnlyARevealedEnemyTrapIsAvoided) {
  const UnitRef soldier = match.unit(kMover, {10, 7}, moverCard("Soldier", "utility"));
  match.tile({10, 8}).traps.push_back(TileTrap{.id = "trap_1", .owner = kMover});
  // A hidden trap must leave no mark on the score, or the unit would act on something its player
  // cannot know.
  match.tile({10, 6}).traps.push_back(TileTrap{.id = "trap_2", .owner = kFoe});
  match.tile({9, 7}).traps.push_back(TileTrap{.id = "trap_3", .owner = kFoe, .isRevealed = true});
  const MoveFactorCase cases[] = {
      {{10, 8}, "trap_avoidance", std::nullopt},
      {{10, 6}, "trap_avoidance", std::nullopt},
      {{9, 7}, "trap_avoidance", 1.0 * -40},
  };
  expectFactors(soldier, cases);
}

TEST_F(MovePositionTest, TerritoryBaseStagnationAndTheCentre) {
  const UnitRef soldier = match.unit(kMover, {12, 3}, moverCard("Soldier", "utility"));
  struct Case {
    int turn;
    Position cell;
    const char* factor;
    std::optional<double> expected;
  };
  // Stagnation grows with the turn while the unit stays in its base: -7.5 on turn 1, -22.5 on turn
  // 3, -52.5 on turn 7. A bridge cell replaces the centre bonus, so (7, 7) has the one without the
  // other. Both are worth more early: the bridge 45 on turn 1 against 30 on turn 7, the centre
  // 15.6 against 12.
  const Case cases[] = {
      {1, {11, 3}, "territory_value", (1.0 - 0.5) * 10 * 1.0 * 2.0},
      {1, {12, 4}, "territory_value", std::nullopt},
      {7, {12, 4}, "base_stagnation", -15 * 3.5},
      {7, {11, 4}, "base_stagnation", std::nullopt},
      {1, {12, 4}, "base_stagnation", -15 * 0.5},
      {3, {12, 4}, "base_stagnation", -15 * 1.5},
      {6, {12, 4}, "base_stagnation", -15 * 2.5},
      {1, {7, 7}, "bridge_control", 1.5 * 20 * 1.5},
      {1, {7, 7}, "center_control", std::nullopt},
      {7, {7, 2}, "bridge_control", 1.5 * 20},
      {1, {7, 3}, "bridge_control", std::nullopt},
      {1, {9, 7}, "center_control", 1.5 * 8 * 1.3},
      {7, {9, 7}, "center_control", 1.5 * 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell.toString() + " " + c.factor + " turn " + std::to_string(c.turn));
    // One match serves all the cases: the soldier stays at (12, 3) and just the turn number
    // changes between them.
    turn(c.turn);
    const ScoreFactors factors = factorsAt(soldier, c.cell);
    if (!c.expected) {
      EXPECT_FALSE(factors.contains(c.factor));
    } else {
      ASSERT_TRUE(factors.contains(c.factor));
      EXPECT_NEAR(factors.at(c.factor), *c.expected, 1e-9);
    }
  }
  // Without this weight the penalty is left out altogether, unlike a retreating champion's
  // approach, which stays in the breakdown at 0.
  personality.territory.antiTurtleWeight = 0.0;
  turn(7);
  EXPECT_FALSE(factorsAt(soldier, {12, 4}).contains("base_stagnation"));
}

TEST_F(MovePositionTest, LeavingTheBaseIsUrgedEarlyAndForBigOrDearUnits) {
  struct Case {
    int turn;
    int cost;
    int size;
    Position cell;
    // Unset means the factor must be missing from the breakdown, not merely 0.
    std::optional<double> leaveBase;
    std::optional<double> firstAdvance;
  };
  const Case cases[] = {
      {6, 3, 2, {11, 3}, 20, 10},                      // multi-cell: 0 + 20, raised to 10
      {6, 6, 1, {11, 3}, 15 + 1 * 5, 10},              // dear
      {2, 1, 1, {11, 3}, 25, 10},                      // early
      {6, 1, 1, {11, 3}, std::nullopt, std::nullopt},  // late, cheap and small: nothing
      {2, 1, 1, {12, 4}, std::nullopt, std::nullopt},  // still in the base
      {2, 1, 1, {8, 3}, 25, std::nullopt},             // past its own territory
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("turn " + std::to_string(c.turn) + " cost " + std::to_string(c.cost) + " " + c.cell.toString());
    test::TestMatch local({.turnNumber = c.turn});
    local.seesEverything(kMover);
    const UnitRef unit = local.unit(kMover, {12, 3}, moverCard("Mover", "utility").cost(c.cost).size(c.size, c.size));
    const std::vector<ScoredOption> options = AITactics::scoreMovePositions(
        AIBoardView(local.state(), kMover), goals, nullptr, &personality, {c.cell}, StrategicStance::advancing, *unit);
    const ScoreFactors& factors = options.front().breakdown;
    // Comparing optionals checks presence and value in one step. Exact equality holds because the
    // expected values are whole numbers.
    EXPECT_EQ(factors.contains("leave_base") ? std::optional<double>(factors.at("leave_base")) : std::nullopt,
              c.leaveBase);
    EXPECT_EQ(factors.contains("first_advance") ? std::optional<double>(factors.at("first_advance")) : std::nullopt,
              c.firstAdvance);
  }
}

// --- The choice --------------------------------------------------------------------------------------------

TEST_F(MovePositionTest, AStationaryUnitMovesOnlyWithAVisibleEnemyClose) {
  const UnitRef turret = match.unit(kMover, {10, 7}, moverCard("Turret", "utility", "stationary"));
  const UnitRef far = match.unit(kFoe, {7, 7}, unitCard("Foe"));  // 3 away
  // An empty list is how the scorer says the unit stays put; the choice then has nothing to take
  // and writes no CHOSEN line.
  EXPECT_TRUE(score(turret, {{10, 6}, {10, 8}}).empty());
  EXPECT_EQ(choose(turret, {{10, 6}, {10, 8}}), std::nullopt);
  EXPECT_FALSE(capture.contains("CHOSEN"));

  // Distance is measured from the turret's own cell, not from the candidates: at 2 away both cells
  // are scored, at 3 neither was.
  const UnitRef close = match.unit(kFoe, {8, 7}, unitCard("Foe"));  // 2 away
  EXPECT_EQ(score(turret, {{10, 6}, {10, 8}}).size(), 2u);
  // Remembered only, it does not count.
  match.remember(kMover, far);
  match.remember(kMover, close);
  match.sees(kMover, {{10, 7}});
  EXPECT_TRUE(score(turret, {{10, 6}, {10, 8}}).empty());
}

TEST_F(MovePositionTest, EqualTotalsKeepTheEarlierCellAndTheReportNamesTheUnit) {
  const UnitRef mover = match.unit(kMover, {10, 7}, moverCard("Mover", "utility"));
  // Both cells are plain sideways steps with equal totals. Swapping them in the list swaps the
  // winner, which proves that list order breaks the tie and not the coordinates.
  EXPECT_EQ(choose(mover, {{10, 6}, {10, 8}}), (Position{10, 6}));
  EXPECT_EQ(choose(mover, {{10, 8}, {10, 6}}), (Position{10, 8}));
  EXPECT_TRUE(capture.contains("CHOSEN: Position(10, 8)"));

  // The level is set through a static call and would outlast this fixture, so it goes back to
  // normal right after the one choice that needs it.
  AIDecisionLogger::setLogLevel(AILogLevel::verbose);
  choose(mover, {{10, 8}, {9, 7}});
  AIDecisionLogger::setLogLevel(AILogLevel::normal);
  EXPECT_TRUE(capture.contains("MOVE Mover"));
}

TEST_F(MovePositionTest, StayingStillWinsOverWorseCellsAndNothingBelowMinusTenIsTaken) {
  const UnitRef mover = match.unit(kMover, {10, 7}, moverCard("Mover", "utility"));
  // Revealed, so the cell costs 40, well below the cutoff of -10.
  match.tile({10, 8}).traps.push_back(TileTrap{.id = "trap_1", .owner = kFoe, .isRevealed = true});
  // Standing still scores -1 and wins, even though the trapped cell comes first in the list.
  EXPECT_EQ(choose(mover, {{10, 8}, {10, 7}}), (Position{10, 7}));
  // Being the best of the list is not enough: with the trapped cell as the sole candidate the unit
  // does not move. A CHOSEN line in the log is therefore no proof that a cell was returned.
  EXPECT_EQ(choose(mover, {{10, 8}}), std::nullopt);
  EXPECT_TRUE(capture.contains("CHOSEN: Position(10, 8)"));  // reported all the same
  EXPECT_EQ(choose(mover, {}), std::nullopt);
}

TEST_F(MovePositionTest, NoPersonalityMeansTheDefaultOne) {
  const UnitRef mover = match.unit(kMover, {10, 7}, moverCard("Mover", "utility"));
  // Gives the breakdown factors that depend on the weights, so the comparison below has something
  // to tell apart.
  match.champion(kFoe, {4, 7}, unitCard("Foe Champion").hp(20).hero());
  const AIPersonality fallback = AIPersonality::defaultPersonality();
  const AIBoardView view(match.state(), kMover);
  // A null personality has to give the same breakdown as the default passed explicitly. The
  // fixture's own personality, with its changed weights, is left out of both calls.
  const std::vector<ScoredOption> unset =
      AITactics::scoreMovePositions(view, goals, nullptr, nullptr, {{9, 7}}, StrategicStance::advancing, *mover);
  const std::vector<ScoredOption> given =
      AITactics::scoreMovePositions(view, goals, nullptr, &fallback, {{9, 7}}, StrategicStance::advancing, *mover);
  EXPECT_EQ(unset.front().breakdown, given.front().breakdown);
  // The choice accepts null as well, and takes the cell nearer the enemy champion.
  EXPECT_EQ(AITactics::chooseBestMovePosition(view, goals, nullptr, nullptr, {{9, 7}, {11, 7}},
                                              StrategicStance::advancing, *mover),
            (Position{9, 7}));
}

}  // namespace
}  // namespace zv
