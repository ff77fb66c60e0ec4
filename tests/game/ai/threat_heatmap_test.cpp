/*
 * Checks the map of danger that enemy units cast over the board as one side knows it, and the
 * separate suspicion layer for hidden enemies. A test places units in a match, adjusts vision,
 * memory or personality where needed, then computes a heatmap and reads single cells or the board
 * total. Setup has to come before the computation, which works from the match state and
 * personality of that moment.
 */
#include "game/ai/threat_heatmap.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/ai/ai_board_view.h"
#include "game/ai/ai_personality.h"
#include "support/ai_sides.h"
#include "support/match_builder.h"
#include "support/param_names.h"

namespace zv {
namespace {

using test::unitCard;

using test::kAI;
using test::kEnemy;
// Serves as both the row and the column count, so the tests assume a square board with indices 0
// to 14.
constexpr int kBoard = 15;

// Player 1 plays the computer side and sees the whole board unless a test says otherwise.
class ThreatHeatmapTest : public test::MatchTest {
 protected:
  // Runs before each test body, so a test that needs less vision overrides it afterwards, as the
  // remembered-unit test does.
  ThreatHeatmapTest() { match.seesEverything(kAI); }

  // Builds a new view and heatmap on each call. Tests that read several cells keep one result
  // instead of calling again.
  ThreatHeatmap compute() const { return ThreatHeatmap::compute(kBoard, personality, AIBoardView(match.state(), kAI)); }

  // Sums board cells only, so danger wrongly placed outside the board would not show up here.
  double totalThreat(const ThreatHeatmap& heatmap) const {
    double total = 0.0;
    for (int row = 0; row < kBoard; ++row)
      for (int col = 0; col < kBoard; ++col) total += heatmap.getThreat({row, col});
    return total;
  }

  // gtest makes a new fixture for each test, so awareness values changed in one test don't carry
  // over to the next.
  AIPersonality personality = AIPersonality::defaultPersonality();
};

// Move 2 plus range 1 reaches three cells; the falloff is 1.0, 0.75, 0.5 and 0.25 of ATK 4.
struct SpreadCase {
  Position cell;
  double threat;
  friend void PrintTo(const SpreadCase& c, std::ostream* out) { *out << "cell " << c.cell; }
};

// The parameter comes from WithParamInterface because the fixture already derives from the gtest
// base class; TestWithParam would bring in a second one.
class ThreatSpread : public ThreatHeatmapTest, public ::testing::WithParamInterface<SpreadCase> {};

TEST_P(ThreatSpread, FallsOffWithManhattanDistanceInADiamond) {
  match.unit(kEnemy, {7, 7}, unitCard("Raider").atk(4).move(2).attackRange(1));
  EXPECT_DOUBLE_EQ(compute().getThreat(GetParam().cell), GetParam().threat);
}

// Distance is rows plus columns: {8, 8} is 2 away and gets 4 x 0.5 = 2. {9, 9} is only two steps
// off on each axis but 4 away in total, so it gets 0, which tells a diamond from a square.
INSTANTIATE_TEST_SUITE_P(Cells, ThreatSpread,
                         ::testing::Values(SpreadCase{{7, 7}, 4.0}, SpreadCase{{7, 8}, 3.0}, SpreadCase{{6, 7}, 3.0},
                                           SpreadCase{{8, 8}, 2.0}, SpreadCase{{7, 9}, 2.0}, SpreadCase{{5, 6}, 1.0},
                                           SpreadCase{{7, 4}, 1.0}, SpreadCase{{7, 11}, 0.0}, SpreadCase{{9, 9}, 0.0}),
                         zv::test::printedName);

// The cell between the two units is at distance 1 from both, so each adds 4 x 0.75 = 3.
TEST_F(ThreatHeatmapTest, DangerOfSeveralUnitsAddsUpInACell) {
  match.unit(kEnemy, {7, 7}, unitCard("Raider").atk(4).move(2).attackRange(1));
  match.unit(kEnemy, {7, 9}, unitCard("Raider").atk(4).move(2).attackRange(1));
  EXPECT_DOUBLE_EQ(compute().getThreat({7, 8}), 6.0);
}

TEST_F(ThreatHeatmapTest, ADiamondAtTheCornerIsCutNotMoved) {
  match.unit(kEnemy, {0, 0}, unitCard("Raider").atk(4).move(2).attackRange(1));
  const ThreatHeatmap heatmap = compute();
  // The quarter of the diamond on the board: 4 at the corner, then 2 x 3, 3 x 2 and 4 x 1.
  EXPECT_DOUBLE_EQ(totalThreat(heatmap), 4.0 + 6.0 + 6.0 + 4.0);
  EXPECT_DOUBLE_EQ(heatmap.getThreat({0, 3}), 1.0);
  // Reading a cell off the board is allowed and answers zero.
  EXPECT_DOUBLE_EQ(heatmap.getThreat({-1, 0}), 0.0);
  EXPECT_DOUBLE_EQ(heatmap.getThreat({0, -1}), 0.0);
}

TEST_F(ThreatHeatmapTest, UnitsThatCannotHurtAddNothing) {
  // Fallen, a building that cannot strike, nowhere to reach, nothing to deal.
  UnitRef fallen = match.unit(kEnemy, {3, 3}, unitCard("Fallen").atk(4));
  fallen->hp = 0;
  match.unit(kEnemy, {3, 11}, unitCard("Wall").atk(0).move(0).structure(), {.category = UnitCategory::building});
  // With a reach of 0 even the unit's own cell stays at zero, despite its attack of 4.
  match.unit(kEnemy, {11, 3}, unitCard("Rooted").atk(4).move(0).attackRange(0));
  match.unit(kEnemy, {11, 11}, unitCard("Harmless").atk(0));
  const ThreatHeatmap heatmap = compute();
  EXPECT_DOUBLE_EQ(totalThreat(heatmap), 0.0);
}

TEST_F(ThreatHeatmapTest, ABuildingThatCanStrikeThreatens) {
  match.unit(kEnemy, {3, 11}, unitCard("Tower").atk(3).move(0).attackRange(2).structure(),
             {.category = UnitCategory::building});
  const ThreatHeatmap heatmap = compute();
  EXPECT_DOUBLE_EQ(heatmap.getThreat({3, 11}), 3.0);
  // The falloff step depends on reach: with reach 2 each cell of distance costs a third, so two
  // cells away leaves 3 x 1/3 = 1.
  EXPECT_DOUBLE_EQ(heatmap.getThreat({3, 13}), 1.0);
}

TEST_F(ThreatHeatmapTest, ARememberedUnitWeighsByHowSureTheSideIs) {
  UnitRef raider = match.unit(kEnemy, {2, 7}, unitCard("Raider").atk(4).move(2).attackRange(1));
  // Empty vision replaces the fixture's full view, so the raider is known only from memory. Its
  // real cell is 4 away from the remembered one, just beyond its reach of 3, so a zero there shows
  // that the true position has no influence.
  match.sees(kAI, {}).remember(kAI, raider, Position{6, 7}, 4);
  const ThreatHeatmap heatmap = compute();
  // Four turns unseen: half as sure, and the danger sits where it was last seen.
  EXPECT_DOUBLE_EQ(heatmap.getThreat({6, 7}), 2.0);
  EXPECT_DOUBLE_EQ(heatmap.getThreat({2, 7}), 0.0);
}

// Stab attack 5 replaces attack 2 rather than adding to it, which would give 7. The second unit is
// the control with plain attack.
TEST_F(ThreatHeatmapTest, TheStrongestBaseManifestCountsWhenItBeatsAttack) {
  match.unit(kEnemy, {3, 3}, unitCard("Lancer").atk(2).stats([](CardStats& stats) { stats.stabAtk = 5; }));
  match.unit(kEnemy, {3, 11}, unitCard("Brawler").atk(2));
  const ThreatHeatmap heatmap = compute();
  EXPECT_DOUBLE_EQ(heatmap.getThreat({3, 3}), 5.0);
  EXPECT_DOUBLE_EQ(heatmap.getThreat({3, 11}), 2.0);
}

// A known stealthed or invisible enemy: remembered with its status, as it hides now.
class SuspicionTest : public ThreatHeatmapTest {
 protected:
  UnitRef hiddenEnemy(Position cell, const std::vector<std::string>& statuses) {
    UnitRef unit = match.unit(kEnemy, cell, unitCard("Shade").atk(4).move(2).attackRange(1));
    // The statuses go on before the unit is remembered, so the memory is made from a unit that is
    // already hiding.
    for (const std::string& status : statuses) unit->addStatusEffect(status);
    match.remember(kAI, unit);
    return unit;
  }
};

TEST_F(SuspicionTest, AKnownStealthedEnemyAddsToThreatAndSuspicion) {
  personality.territory.stealthAwareness = 0.5;
  hiddenEnemy({7, 7}, {"Stealthed"});
  const ThreatHeatmap heatmap = compute();
  EXPECT_DOUBLE_EQ(heatmap.getThreat({7, 7}), 4.0);
  // Suspicion is the cell's threat times the awareness: 4 x 0.5 here and 3 x 0.5 one cell away.
  // The threat itself is not scaled.
  EXPECT_DOUBLE_EQ(heatmap.getSuspicion({7, 7}), 2.0);
  EXPECT_DOUBLE_EQ(heatmap.getSuspicion({7, 8}), 1.5);
}

// The different awareness values show which one applies: 4 x 1.0 = 4, where stealth would give 1
// and the sum of both 5.
TEST_F(SuspicionTest, AnInvisibleEnemyWeighsByInvisibilityAwarenessEvenWithStealth) {
  personality.territory.stealthAwareness = 0.25;
  personality.territory.invisibilityAwareness = 1.0;
  hiddenEnemy({7, 7}, {"Stealthed", "Invisible"});
  EXPECT_DOUBLE_EQ(compute().getSuspicion({7, 7}), 4.0);
}

TEST_F(SuspicionTest, NoAwarenessLeavesSuspicionEmpty) {
  personality.territory.stealthAwareness = 0.0;
  personality.territory.invisibilityAwareness = 0.0;
  hiddenEnemy({7, 7}, {"Stealthed"});
  const ThreatHeatmap heatmap = compute();
  EXPECT_DOUBLE_EQ(heatmap.getSuspicion({7, 7}), 0.0);
  EXPECT_DOUBLE_EQ(heatmap.getThreat({7, 7}), 4.0);
}

TEST_F(SuspicionTest, APlainEnemyRaisesNoSuspicion) {
  match.unit(kEnemy, {7, 7}, unitCard("Raider").atk(4));
  EXPECT_DOUBLE_EQ(compute().getSuspicion({7, 7}), 0.0);
}

// A heatmap that was never computed can still be read, and any cell asked for here gives zero.
TEST_F(ThreatHeatmapTest, AnEmptyHeatmapAnswersZeroEverywhere) {
  const ThreatHeatmap heatmap;
  EXPECT_DOUBLE_EQ(heatmap.getThreat({7, 7}), 0.0);
  EXPECT_DOUBLE_EQ(heatmap.getSuspicion({7, 7}), 0.0);
}

}  // namespace
}  // namespace zv
