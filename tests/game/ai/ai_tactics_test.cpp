#include "game/ai/ai_tactics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/game_state.h"
#include "support/match_builder.h"

namespace zv {
namespace {

using test::unitCard;

CardEffect builderOf(std::vector<std::string> materials) {
  return CardEffect{.trigger = "passive", .effect = "builder", .valueMap = Json{{"materials", materials}}};
}

std::vector<Position> listed(const PositionSet& cells) { return {cells.begin(), cells.end()}; }

class BuilderPlacementTest : public test::MatchTest {
 protected:
  BuilderPlacementTest() { match.seesEverything(Player::player1); }
};

TEST_F(BuilderPlacementTest, WithoutTerrainEveryFreeVisibleLandCellNextToABuilderCountsUpDownLeftRight) {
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

TEST_F(BuilderPlacementTest, NoMaterialAnotherMaterialAndUnseenCellsGiveNothing) {
  match.unit(Player::player1, {10, 4}, unitCard("Mason").effect(builderOf({"stone"})));
  EXPECT_TRUE(AITactics::getBuilderPlacementPositions(Player::player1, match.state(), std::nullopt).empty());
  EXPECT_TRUE(AITactics::getBuilderPlacementPositions(Player::player1, match.state(), "wood").empty());
  EXPECT_TRUE(AITactics::getBuilderPlacementPositions(Player::player2, match.state(), "stone").empty());

  match.sees(Player::player1, {{11, 4}});
  EXPECT_EQ(listed(AITactics::getBuilderPlacementPositions(Player::player1, match.state(), "stone")),
            (std::vector<Position>{{11, 4}}));
}

}  // namespace
}  // namespace zv
