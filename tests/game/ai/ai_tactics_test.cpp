/*
 * Checks how the AI picks cells for builders and summoned units, and how it reads two kinds of
 * card. Each fixture test sets up units and vision on a fresh match, then asks AITactics about it,
 * for summon cells and scores through an AIBoardView bound to one side. Vision and unit placement
 * must come before the query, because the answers depend on what that side can see. The scoring
 * tests read single named factors out of a cell's breakdown rather than its total, so one rule can
 * change without upsetting the numbers of the others.
 */
#include "game/ai/ai_tactics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "game/ai/ai_board_view.h"
#include "game/ai/ai_personality.h"
#include "game/ai/threat_heatmap.h"
#include "game/game_state.h"
#include "support/match_builder.h"
#include "support/param_names.h"

namespace zv {
namespace {

using test::unitCard;

// The accepted materials go in as a list under the "materials" key of valueMap; a placement query
// names one of them and finds only builders whose list holds it.
CardEffect builderOf(std::vector<std::string> materials) {
  return CardEffect{.trigger = "passive", .effect = "builder", .valueMap = Json{{"materials", materials}}};
}

// Copies in iteration order, so comparing the vectors checks the order of the cells as well as
// their membership. The orders expected below are not sorted by row.
std::vector<Position> listed(const PositionSet& cells) { return {cells.begin(), cells.end()}; }

class BuilderPlacementTest : public test::MatchTest {
 protected:
  // Only cells the asking side sees are offered, so player 1 gets full vision here and each test
  // can narrow it.
  BuilderPlacementTest() { match.seesEverything(Player::player1); }
};

TEST_F(BuilderPlacementTest, WithoutTerrainEveryFreeVisibleLandCellNextToABuilderCountsUpDownLeftRight) {
  // The builder placed first contributes its cells first: (10, 4) gives down, left and right, then
  // (8, 4) gives left and right. The plain Neighbour adds nothing and only takes up the cell
  // between them.
  match.unit(Player::player1, {10, 4}, unitCard("Carpenter").effect(builderOf({"wood"})));
  match.unit(Player::player1, {9, 4}, unitCard("Neighbour"));
  match.unit(Player::player1, {8, 4}, unitCard("Second Carpenter").effect(builderOf({"wood"})));

  // (9, 4) holds a unit, the river cell (7, 4) is water; (10, 4)'s and (8, 4)'s own cells are taken.
  EXPECT_EQ(listed(AITactics::getBuilderPlacementPositions(Player::player1, match.state(), "wood")),
            (std::vector<Position>{{11, 4}, {10, 3}, {10, 5}, {8, 3}, {8, 5}}));
}

TEST_F(BuilderPlacementTest, ATerrainListKeepsOnlyItsTileTypesWithoutABridge) {
  match.unit(Player::player1, {8, 6}, unitCard("Carpenter").effect(builderOf({"wood"})));
  match.unit(Player::player1, {6, 5}, unitCard("Other Carpenter").effect(builderOf({"wood"})));
  const std::vector<std::string> river = {"river"};

  // (7, 6) carries a wood bridge; (7, 5) below the second carpenter is plain river.
  EXPECT_EQ(listed(AITactics::getBuilderPlacementPositions(Player::player1, match.state(), "wood", river)),
            (std::vector<Position>{{7, 5}}));
}

// Three separate ways to get an empty set: no material asked for, a material the mason does not
// list, and a side that owns no builder.
TEST_F(BuilderPlacementTest, NoMaterialAnotherMaterialAndUnseenCellsGiveNothing) {
  match.unit(Player::player1, {10, 4}, unitCard("Mason").effect(builderOf({"stone"})));
  EXPECT_TRUE(AITactics::getBuilderPlacementPositions(Player::player1, match.state(), std::nullopt).empty());
  EXPECT_TRUE(AITactics::getBuilderPlacementPositions(Player::player1, match.state(), "wood").empty());
  EXPECT_TRUE(AITactics::getBuilderPlacementPositions(Player::player2, match.state(), "stone").empty());

  // Replaces the full vision from the constructor. The mason's other neighbours, such as (10, 3)
  // and (10, 5), are still free but drop out because they are no longer seen.
  match.sees(Player::player1, {{11, 4}});
  EXPECT_EQ(listed(AITactics::getBuilderPlacementPositions(Player::player1, match.state(), "stone")),
            (std::vector<Position>{{11, 4}}));
}

// --- Summon cells -----------------------------------------------------------------------------------

class SummonPositionTest : public test::MatchTest {
 protected:
  // Height comes before width, and the returned position is the footprint's top-left cell: a 2 by
  // 2 unit offered (13, 8) covers (13, 8) to (14, 9).
  std::vector<Position> cells(Player side, int height = 1, int width = 1) {
    return AITactics::getValidSummonPositions(AIBoardView(match.state(), side), height, width);
  }
};

TEST_F(SummonPositionTest, AOneCellUnitIsOfferedEveryFreeZoneCellRowByRow) {
  match.unit(Player::player1, {12, 5});
  const std::vector<Position> offered = cells(Player::player1);
  // Player 1's zone is rows 12 to 14 by columns 5 to 9, 15 cells less the occupied one. Row 12
  // then fills indexes 0 to 3, so index 4 starts row 13.
  ASSERT_EQ(offered.size(), 14u);
  EXPECT_EQ(offered.front(), (Position{12, 6}));
  EXPECT_EQ(offered[4], (Position{13, 5}));
  EXPECT_EQ(offered.back(), (Position{14, 9}));
  EXPECT_EQ(cells(Player::player2).front(), (Position{0, 5}));
  EXPECT_EQ(cells(Player::player2).back(), (Position{2, 9}));
}

TEST_F(SummonPositionTest, ATwoByTwoUnitIsOfferedOnlyCellsWhereItsWholeFootprintLiesInTheZone) {
  EXPECT_EQ(cells(Player::player1, 2, 2),
            (std::vector<Position>{{12, 5}, {12, 6}, {12, 7}, {12, 8}, {13, 5}, {13, 6}, {13, 7}, {13, 8}}));
  // A unit on (13, 7) takes every footprint that covers it.
  match.unit(Player::player1, {13, 7});
  // Top-left cells in rows 12 and 13 with column 6 or 7 would cover (13, 7), so four of the eight
  // go.
  EXPECT_EQ(cells(Player::player1, 2, 2), (std::vector<Position>{{12, 5}, {12, 8}, {13, 5}, {13, 8}}));
}

// The AI must not learn of a concealed unit through a gap in the offered cells, so (13, 7) stays
// in the list while the visible enemy's (13, 8) is left out.
TEST_F(SummonPositionTest, AnEnemyHiddenFromTheSideLooksLikeAFreeCell) {
  match.seesEverything(Player::player1);
  match.concealed(Player::player2, {13, 7});
  match.unit(Player::player2, {13, 8});
  const std::vector<Position> offered = cells(Player::player1);
  EXPECT_NE(std::find(offered.begin(), offered.end(), Position{13, 7}), offered.end());
  EXPECT_EQ(std::find(offered.begin(), offered.end(), Position{13, 8}), offered.end());
}

// --- Summon cell scores -------------------------------------------------------------------------------

CardRef withRole(test::CardBuilder card, std::string role) {
  // Replaces the whole aiTags value, so any tags set on the builder earlier are lost.
  card.card([&role](CardModel& model) { model.aiTags = AITags{.role = role}; });
  return card;
}

// Fixes the weights the expected scores are worked out from. The constructor body runs after
// personality has been filled with the defaults, so other settings keep their default values.
class SummonScoreTest : public test::MatchTest {
 protected:
  SummonScoreTest() {
    personality.positioning.forwardBias = 2.0;
    personality.positioning.championProximityWeight = 1.5;
    personality.positioning.safetyWeight = 1.0;
    personality.strategy.aggressionLevel = 0.5;
    match.seesEverything(Player::player1);
    match.seesEverything(Player::player2);
  }

  // Scores a single candidate, which makes front() that cell's option. The cell need not lie in
  // the summon zone: scoring takes the candidates as given, which lets tests use river cells in
  // row 7.
  ScoreFactors factorsAt(const CardRef& card, Position cell, Player side = Player::player1) {
    const std::vector<ScoredOption> options =
        AITactics::scoreSummonPositions(*card, nullptr, &personality, {cell}, AIBoardView(match.state(), side));
    return options.front().breakdown;
  }
  // Returns nullopt for a missing name, so a test can tell a factor that was left out from one
  // that is present with the value 0.
  static std::optional<double> factor(const ScoreFactors& factors, const std::string& name) {
    const auto it = factors.find(name);
    if (it == factors.end()) return std::nullopt;
    return it->second;
  }

  AIPersonality personality = AIPersonality::defaultPersonality();
};

struct ForwardCase {
  Player side;
  int row;
  double expected;
  friend void PrintTo(const ForwardCase& c, std::ostream* out) {
    *out << kPlayerTable.name(c.side) << " row " << c.row;
  }
};

class ForwardBiasTest : public SummonScoreTest, public ::testing::WithParamInterface<ForwardCase> {};

TEST_P(ForwardBiasTest, TheRowNearestTheEnemyScoresHighest) {
  const ForwardCase& param = GetParam();
  // The factor is present even on the back row, where its value is 0.0; exit_blocking, by
  // contrast, is left out when there is nothing to charge.
  EXPECT_DOUBLE_EQ(*factor(factorsAt(unitCard("Knight"), {param.row, 7}, param.side), "forward_bias"), param.expected);
}

// 0.3 per row towards the enemy side, times the personality's forward bias of 2.0.
INSTANTIATE_TEST_SUITE_P(BothSides, ForwardBiasTest,
                         ::testing::Values(ForwardCase{Player::player1, 12, 1.2}, ForwardCase{Player::player1, 13, 0.6},
                                           ForwardCase{Player::player1, 14, 0.0}, ForwardCase{Player::player2, 2, 1.2},
                                           ForwardCase{Player::player2, 0, 0.0}),
                         zv::test::printedName);

// Everything stands in column 7, so each distance is a plain row difference. From (12, 7) to (8,
// 7) is 4: 6 x 2 x 1.5 = 18 for the attacker, 6 x 1 x 1.5 = 9 for the defender.
TEST_F(SummonScoreTest, AttackersValueTheEnemyChampionTwiceAndAFadedSightingLess) {
  const UnitRef champion = match.champion(Player::player2, {8, 7});
  // (10 - 4) x weight x 1.5 x confidence.
  EXPECT_DOUBLE_EQ(*factor(factorsAt(withRole(unitCard("Raider"), "attacker"), {12, 7}), "champion_proximity"), 18.0);
  EXPECT_DOUBLE_EQ(*factor(factorsAt(withRole(unitCard("Guard"), "defender"), {12, 7}), "champion_proximity"), 9.0);

  // Out of sight, seen four turns ago at (9, 7): half as sure, and measured from where it was seen.
  match.sees(Player::player1, {});
  // Distance to the remembered cell is 3, so 7 x 2 x 1.5 x 0.5 = 10.5. Measuring from the real
  // position (8, 7) would give 9 and reveal a move the side never saw.
  match.remember(Player::player1, champion, Position{9, 7}, 4);
  EXPECT_DOUBLE_EQ(*factor(factorsAt(withRole(unitCard("Raider"), "attacker"), {12, 7}), "champion_proximity"), 10.5);

  // Never seen: nothing to walk towards.
  match.state().lastSeenTurns[Player::player1].clear();
  EXPECT_FALSE(factor(factorsAt(unitCard("Raider"), {12, 7}), "champion_proximity"));
}

// The role decides which of two opposite factors appears: safety grows with distance from the
// enemy, engagement shrinks with it. Both roles gain from standing near their own champion, but
// the support gets 12 where the attacker gets 2.4.
TEST_F(SummonScoreTest, GuardsKeepAwayFromEnemiesWhileOthersCloseIn) {
  match.unit(Player::player2, {9, 7});
  match.champion(Player::player1, {14, 7});
  const ScoreFactors guard = factorsAt(withRole(unitCard("Guard"), "support"), {12, 7});
  const ScoreFactors raider = factorsAt(withRole(unitCard("Raider"), "attacker"), {12, 7});
  EXPECT_DOUBLE_EQ(*factor(guard, "enemy_safety"), 3 * 0.5);
  EXPECT_FALSE(factor(guard, "enemy_engagement"));
  EXPECT_DOUBLE_EQ(*factor(raider, "enemy_engagement"), (10 - 3) * 0.3 * 0.5);
  EXPECT_FALSE(factor(raider, "enemy_safety"));
  EXPECT_DOUBLE_EQ(*factor(guard, "our_champion_defense"), (10 - 2) * 1.5);
  EXPECT_DOUBLE_EQ(*factor(raider, "our_champion_defense"), (10 - 2) * 0.3);
}

TEST_F(SummonScoreTest, DangerOnTheHeatmapCountsAgainstACellAndTheRiverForAFlowFarmer) {
  // Must be set before the heatmap is computed, since compute() reads the personality too.
  personality.strategy.threatMapAwareness = 0.8;
  match.unit(Player::player2, {8, 7}, unitCard("Raider").atk(6));
  const AIBoardView view(match.state(), Player::player1);
  const ThreatHeatmap heatmap = ThreatHeatmap::compute(15, personality, view);
  const Position near{9, 7};
  // These two preconditions stop the test if the map or the threat spread changes; otherwise the
  // checks below could compare against a zero threat and prove nothing.
  ASSERT_GT(heatmap.getThreat(near), 0.0);
  ASSERT_EQ(heatmap.getThreat({14, 0}), 0.0);
  const CardRef knight = unitCard("Knight");
  const auto scored = [&](const CardRef& card, Position cell) {
    return AITactics::scoreSummonPositions(*card, &heatmap, &personality, {cell}, view).front().breakdown;
  };
  // Suspicion is added to threat before weighting, and the sum is negated so that danger lowers
  // the score.
  EXPECT_DOUBLE_EQ(*factor(scored(knight, near), "threat_heatmap"),
                   -(heatmap.getThreat(near) + heatmap.getSuspicion(near)) * 0.8 * 1.5);
  EXPECT_FALSE(factor(scored(knight, {14, 0}), "threat_heatmap"));

  const CardRef farmer = unitCard("Water Mill").effect(CardEffect{.trigger = "on_turn_start", .effect = "flow_gain"});
  ASSERT_EQ(match.state().getTile({7, 5})->type, TileType::river);
  // The bonus needs both halves: a card with flow_gain and a river cell. The next two lines take
  // away one at a time.
  EXPECT_DOUBLE_EQ(*factor(factorsAt(farmer, {7, 5}), "river_flow_bonus"), 15.0);
  EXPECT_FALSE(factor(factorsAt(farmer, {8, 5}), "river_flow_bonus"));
  EXPECT_FALSE(factor(factorsAt(knight, {7, 5}), "river_flow_bonus"));
}

// A pocket in the corner of player 1's zone: the two cells of a wide mobile unit at (14, 5) and
// (14, 6) reach the rest of the board only past (13, 7).
class ExitBlockingTest : public SummonScoreTest {
 protected:
  ExitBlockingTest() {
    // Diagonal steps count: (13, 4) and (13, 7) touch the pocket only at its corners, so the first
    // has to be filled and the second is the way out. The rocks cannot move, so they do not count
    // as mobile units themselves.
    for (const Position cell : {Position{13, 4}, Position{14, 4}, Position{13, 5}, Position{13, 6}, Position{14, 7}})
      match.unit(Player::player1, cell, unitCard("Rock").move(0).structure(), UnitOptions{.blocksMovement = true});
  }
  // Takes only a cell, with no card: whether the summoned unit would stay there is decided by
  // scoreSummonPositions, as the factor checks below show.
  double penaltyAt(Position cell) {
    return AITactics::_deployZoneBlockingPenalty(cell, AIBoardView(match.state(), Player::player1));
  }
};

TEST_F(ExitBlockingTest, AUnitThatStaysPutPaysForEveryCellItWouldCutOff) {
  EXPECT_DOUBLE_EQ(penaltyAt({13, 7}), 0.0);  // no mobile unit in the zone yet
  // size() takes the width first, unlike cells() above, so the cart lies on (14, 5) and (14, 6).
  match.unit(Player::player1, {14, 5}, unitCard("Cart").size(2, 1));

  // Filling (13, 7) shuts in the cart's two cells, which makes 15 for each. (12, 9) leaves the way
  // out open and costs nothing.
  EXPECT_DOUBLE_EQ(penaltyAt({13, 7}), -30.0);
  EXPECT_DOUBLE_EQ(penaltyAt({12, 9}), 0.0);
  EXPECT_DOUBLE_EQ(*factor(factorsAt(unitCard("Tower").move(0), {13, 7}), "exit_blocking"), -30.0);
  // Being a structure is enough to count as staying put, even without setting move to 0.
  EXPECT_DOUBLE_EQ(*factor(factorsAt(unitCard("Barricade").structure(), {13, 7}), "exit_blocking"), -30.0);
  EXPECT_FALSE(factor(factorsAt(unitCard("Tower").move(0), {12, 9}), "exit_blocking"));
  // A mobile unit that is no structure walks off the cell again.
  EXPECT_FALSE(factor(factorsAt(unitCard("Knight"), {13, 7}), "exit_blocking"));
}

TEST_F(SummonScoreTest, TheBestCellIsTheFirstOfTheHighestAndNoCandidatesGiveNone) {
  const CardRef knight = unitCard("Knight");
  const AIBoardView view(match.state(), Player::player1);
  // (12, 8) and (12, 6) tie on the front row, ahead of (14, 6), so the order of the candidates
  // settles it. Replacing the best on an equal score would return (12, 6).
  EXPECT_EQ(AITactics::chooseBestSummonPosition(*knight, nullptr, &personality, {{14, 6}, {12, 8}, {12, 6}}, view),
            (Position{12, 8}));
  EXPECT_EQ(AITactics::chooseBestSummonPosition(*knight, nullptr, nullptr, {}, view), std::nullopt);
}

// --- Small readings of cards ------------------------------------------------------------------------

struct SupportCase {
  const char* role;
  std::vector<std::string> targets;
  bool allyFocused;
  // GoogleTest finds this friend by argument-dependent lookup and prints the case readably instead
  // of as raw bytes.
  friend void PrintTo(const SupportCase& c, std::ostream* out) {
    *out << c.role;
    for (const auto& target : c.targets) *out << " " << target;
  }
};

class AllyFocusedSupportTest : public ::testing::TestWithParam<SupportCase> {};

TEST_P(AllyFocusedSupportTest, OnlySupportThatWantsFriendsAndNoEnemies) {
  const SupportCase& param = GetParam();
  const CardRef card = unitCard("Cleric").card([&](CardModel& model) {
    model.aiTags = AITags{.role = std::string(param.role), .targetPreference = param.targets};
  });
  EXPECT_EQ(AITactics::isAllyFocusedSupport(*card), param.allyFocused);
}

// "any" is neutral: it does not spoil a friendly preference, but does not make one either. "unit"
// and "castle" count as enemy targets, and one of them outweighs the ally entry beside it.
INSTANTIATE_TEST_SUITE_P(Roles, AllyFocusedSupportTest,
                         ::testing::Values(SupportCase{"support", {"ally_unit"}, true},
                                           SupportCase{"support", {"ally_champion", "any"}, true},
                                           SupportCase{"support", {"ally_unit", "unit"}, false},
                                           SupportCase{"support", {"ally_unit", "castle"}, false},
                                           SupportCase{"support", {"any"}, false},
                                           SupportCase{"attacker", {"ally_unit"}, false}),
                         zv::test::printedName);

// The first entry has a text value but the wrong effect, the second the right effect but a number;
// both are passed over, and the fourth loses to the third by order.
TEST(StructureSpellToken, TheFirstSummonStructureEffectWithATextValueNamesTheToken) {
  CardModel spell{.id = "spell_wall", .name = "Raise Wall", .type = "spell"};
  spell.effects = {CardEffect{.trigger = "on_play", .effect = "damage", .value = "token_fake"},
                   CardEffect{.trigger = "on_play", .effect = "summon_structure", .value = 3},
                   CardEffect{.trigger = "on_play", .effect = "summon_structure", .value = "token_stone_wall"},
                   CardEffect{.trigger = "on_play", .effect = "summon_structure", .value = "token_later"}};
  EXPECT_EQ(AITactics::getTokenIdFromStructureSpell(spell), "token_stone_wall");
  // Keeps only the two entries that do not qualify, so the search runs to the end and finds no
  // token.
  spell.effects.resize(2);
  EXPECT_EQ(AITactics::getTokenIdFromStructureSpell(spell), std::nullopt);
}

}  // namespace
}  // namespace zv
