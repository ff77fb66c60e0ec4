/*
 * Checks where the controller sets traps, by deciding which cells a trap may go on and reading the
 * choice from the log, the tiles, the hand and the reports. The board is first turned to grass,
 * then chosen cells become stone floor, the only type the test traps accept. A turn then scores
 * those cells by forward rows, middle columns, bridges, champions in view and known enemy traps,
 * and sets a trap from a score of five. Champions, vision and cells must be laid before the turn
 * runs.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/log/log_capture.h"
#include "game/ai/controller/ai_controller.h"
#include "support/ai_controller_match.h"

namespace zv {
namespace {

using test::trapCard;
using test::unitCard;

// A trap that may go only on stone floor, which the tests lay on the cells they offer.
test::CardBuilder trapsOnStone(std::string name, std::string targetMode = "opponent") {
  // The cost of 1 keeps flow out of the way unless a test raises it. The target mode decides which
  // champion the scoring looks at, so it is left open to the caller.
  test::CardBuilder card = trapCard(std::move(name)).cost(1);
  card.card([&](CardModel& model) {
    model.trapConfig->allowedTiles = std::vector<std::string>{"stoneFloor"};
    model.trapConfig->targetMode = targetMode;
  });
  return card;
}

// So that the cells of a test mean only what the test lays on them.
void trapsGrassEverywhere(test::AIControllerMatch& match) {
  TileMap& tiles = match.state().tiles.write();
  for (auto it = tiles.begin(); it != tiles.end(); ++it) it.value().type = TileType::grass;
}

class AITrapTest : public ::testing::Test {
 protected:
  AITrapTest() { trapsGrassEverywhere(match); }
  PlayerState& own() { return match.player(Player::player1); }
  // The cells the next trap may go on.
  void offer(std::vector<Position> cells) {
    // Offers add up: a cell stays stone floor for the rest of the test, as nothing turns it back
    // to grass.
    for (const Position& cell : cells) match.state().tiles[cell].type = TileType::stoneFloor;
  }
  // Placing the unit on the board is not enough. The player's championUnit must point to the same
  // unit, so the two are set together here.
  UnitRef champion(Player owner, Position cell) {
    UnitRef unit = match.unit(owner, cell, unitCard("Champion").hp(20).hero(), {.category = UnitCategory::champion});
    match.player(owner).championUnit = unit;
    return unit;
  }
  // Where the side set its traps, in the board's order.
  std::vector<Position> ownTraps() {
    // A cell is listed once for each own trap on it, so the size of the result counts traps rather
    // than tiles.
    std::vector<Position> cells;
    for (const auto& [cell, tile] : match.state().tiles)
      for (const TileTrap& trap : tile.traps)
        if (trap.owner == Player::player1) cells.push_back(cell);
    return cells;
  }
  void playTurn() {
    AIController controller(Player::player1, match.manager());
    match.run(controller.processTurn());
  }

  test::AIControllerMatch match;
  log::ScopedCapture capture;
};

// Either cell scores 10 rows × 0.5 + 10 for the middle = 15. The limit stops the phase before the
// third card is looked at: had Net been tried, a line naming it would be in the log even without a
// free tile.
TEST_F(AITrapTest, TwoTrapsATurnAtMostEachReportedWithItsTile) {
  // Both middle tiles score 15; the board's order decides between them.
  offer({{4, 6}, {4, 7}});
  const CardRef snare = trapsOnStone("Snare");
  match.hand(Player::player1, {snare, trapsOnStone("Pit"), trapsOnStone("Net")});
  AIController controller(Player::player1, match.manager());
  std::vector<GameActionMessage> reported;
  controller.onActionTaken = [&](const GameActionMessage& message) { reported.push_back(message); };

  match.run(controller.processTurn());

  EXPECT_TRUE(capture.contains("[AIController] Trap cards in hand: 3"));
  EXPECT_TRUE(capture.contains("[AIController] Placed trap Snare at (4, 6)"));
  EXPECT_TRUE(capture.contains("[AIController] Placed trap Pit at (4, 7)"));
  EXPECT_FALSE(capture.contains("trap Net"));
  EXPECT_EQ(ownTraps().size(), 2u);
  ASSERT_EQ(own().hand.size(), 1u);
  EXPECT_EQ(own().hand[0]->name, "Net");
  ASSERT_EQ(reported.size(), 2u);
  EXPECT_EQ(reported[0].action, "place_trap");
  EXPECT_EQ(reported[0].cardIndex, 0);
  EXPECT_EQ(reported[0].position, WirePosition(Position{4, 6}));
  EXPECT_EQ(reported[0].cardId, snare->id);
  // The index is the card's place in the hand at the moment it is played. Once Snare has left, Pit
  // moves up from 1 to 0.
  EXPECT_EQ(reported[1].cardIndex, 0);
}

// No cell is offered, so Pit can be paid but has no legal tile at all. That gives a different line
// from a legal tile whose score is too low, which is reported as no suitable position. Neither
// card leaves the hand.
TEST_F(AITrapTest, ATrapThatCannotBePaidOrFindsNoTileIsPassedOver) {
  match.hand(Player::player1, {trapsOnStone("Dear Snare").cost(12), trapsOnStone("Pit")});
  playTurn();
  EXPECT_TRUE(capture.contains("[AIController] Cannot afford trap Dear Snare (cost: 12, flow: 10)"));
  EXPECT_TRUE(capture.contains("[AIController] No valid positions for trap Pit"));
  EXPECT_EQ(own().hand.size(), 2u);
}

// Player 1 moves up the board: the forward factor gives half a point a row, times the bias.
TEST_F(AITrapTest, ATileIsWorthATrapFromAScoreOfFive) {
  struct Case {
    std::vector<Position> cells;
    std::optional<Position> chosen;
  };
  const std::vector<Case> cases = {
      {{{4, 0}}, Position{4, 0}},          // 10 rows forward: 5
      {{{5, 0}}, std::nullopt},            // 4.5
      {{{13, 0}, {14, 1}}, std::nullopt},  // the own back rows: -24.5 and -25
      {{{5, 0}, {5, 7}}, Position{5, 7}},  // the middle columns: 4.5 + 10
      {{{4, 0}, {6, 0}}, Position{4, 0}},  // the better of two
  };
  for (const Case& entry : cases) {
    // Each case gets its own match, so no trap, stone floor or card from an earlier case can
    // change the score of the next.
    test::AIControllerMatch fresh;
    trapsGrassEverywhere(fresh);
    for (const Position& cell : entry.cells) fresh.state().tiles[cell].type = TileType::stoneFloor;
    fresh.hand(Player::player1, {trapsOnStone("Snare")});
    log::ScopedCapture lines;
    AIController controller(Player::player1, fresh.manager());

    fresh.run(controller.processTurn());

    if (entry.chosen) {
      EXPECT_TRUE(lines.contains(fmt::format("Placed trap Snare at ({}, {})", entry.chosen->row, entry.chosen->col)))
          << entry.cells[0];
    } else {
      EXPECT_TRUE(lines.contains("[AIController] No suitable position found for trap Snare")) << entry.cells[0];
      EXPECT_EQ(fresh.player(Player::player1).hand.size(), 1u);
    }
  }
}

// Distance is the larger of the row and column differences: from the champion at (1, 2) to (6, 12)
// it is max(5, 10) = 10, which adds nothing. The scores are 6.5, 24 and 21.5, so the first trap
// takes the bridge and the second the cell beside the champion.
TEST_F(AITrapTest, ABridgeAndTheEnemyChampionDrawATrap) {
  champion(Player::player2, {1, 2});
  match.seesEverything(Player::player1);
  // (9, 0): 5 rows forward, 2.5, plus 2 × (10 - 8); (6, 12): 8 × 0.5 + 2 × (10 - 10) = 4 plus the bridge's 20;
  // (3, 1): 11 × 0.5 + 2 × (10 - 2) = 21.5.
  offer({{9, 0}, {6, 12}, {3, 1}});
  match.state().tiles[{6, 12}].upgrade = TileUpgrade::woodBridge();
  match.hand(Player::player1, {trapsOnStone("Snare"), trapsOnStone("Pit")});

  playTurn();

  EXPECT_TRUE(capture.contains("[AIController] Placed trap Snare at (6, 12)"));
  EXPECT_TRUE(capture.contains("[AIController] Placed trap Pit at (3, 1)"));
}

// An own-mode trap guards the own champion: the enemy champion and the forward rows do not count.
TEST_F(AITrapTest, AnOwnModeTrapGoesByTheOwnChampionAlone) {
  champion(Player::player1, {11, 4});
  champion(Player::player2, {0, 0});
  match.seesEverything(Player::player1);
  const std::vector<Position> cells = {{1, 0}, {10, 4}};
  struct Case {
    std::string mode;
    Position chosen;
  };
  // Opponent mode: (1, 0) has 2 × 9 + 6.5, (10, 4) has 1.5 × 4 guarding + 2 forward. Own mode:
  // (1, 0) is 10 from the own champion and scores 0, (10, 4) has 2 × 7.
  for (const Case& entry : {Case{"opponent", {1, 0}}, Case{"own", {10, 4}}}) {
    offer(cells);
    // Both modes are played on one match, so the trap of the first turn is removed before the
    // second. The mode is part of the card's name because the log keeps the lines of both turns.
    for (const Position& cell : cells) match.state().tiles[cell].traps.clear();
    match.hand(Player::player1, {trapsOnStone("Snare " + entry.mode, entry.mode)});

    playTurn();

    EXPECT_TRUE(capture.contains(
        fmt::format("Placed trap Snare {} at ({}, {})", entry.mode, entry.chosen.row, entry.chosen.col)));
  }
}

TEST_F(AITrapTest, AnUnseenEnemyChampionPullsNoTrap) {
  champion(Player::player1, {11, 4});
  champion(Player::player2, {0, 0});
  // Without vision the enemy champion's 2 × 9 for (1, 0) falls away. Had it counted, that cell
  // would win with 24.5 against 8.
  match.state().visiblePositions[Player::player1].clear();
  offer({{1, 0}, {10, 4}});
  match.hand(Player::player1, {trapsOnStone("Snare")});

  playTurn();

  // (1, 0) keeps only its 6.5 forward; (10, 4) its 8.
  EXPECT_TRUE(capture.contains("[AIController] Placed trap Snare at (10, 4)"));
}

// The cell (4, 0) scores exactly the required 5, so the deduction for a known trap is enough to
// rule it out. An unrevealed enemy trap must not influence the choice, since the side has no
// knowledge of it, and the tile is used as if it were empty.
TEST_F(AITrapTest, OnlyAnEnemyTrapTheSideHasSeenRevealedCostsATile) {
  for (const bool revealed : {false, true}) {
    test::AIControllerMatch fresh;
    trapsGrassEverywhere(fresh);
    Tile& tile = fresh.state().tiles[{4, 0}];
    tile.type = TileType::stoneFloor;
    tile.traps.push_back(TileTrap{.id = "trap_1", .owner = Player::player2, .isRevealed = revealed});
    fresh.hand(Player::player1, {trapsOnStone("Snare")});
    log::ScopedCapture lines;
    AIController controller(Player::player1, fresh.manager());

    fresh.run(controller.processTurn());

    EXPECT_EQ(lines.contains("[AIController] Placed trap Snare at (4, 0)"), !revealed);
    EXPECT_EQ(lines.contains("[AIController] No suitable position found for trap Snare"), revealed);
  }
}

// The controller chooses from what its side can see, so the hidden Lurker does not take (4, 7) off
// the list, and the cell scores 5 + 10 = 15. The refusal comes only when the trap is played. It
// costs nothing: the card stays in hand, no action is reported and the turn goes on to the next
// phase.
TEST_F(AITrapTest, AUnitTheSideCannotSeeLeavesItsTileOfferedAndTheRefusalIsLogged) {
  offer({{4, 7}});
  match.unit(Player::player2, {4, 7}, unitCard("Lurker"));
  match.state().visiblePositions[Player::player1].clear();
  match.hand(Player::player1, {trapsOnStone("Snare")});
  AIController controller(Player::player1, match.manager());
  bool reported = false;
  controller.onActionTaken = [&](const GameActionMessage&) { reported = true; };

  match.run(controller.processTurn());

  EXPECT_TRUE(capture.contains("[AIController] Failed to place trap Snare: "));
  EXPECT_FALSE(reported);
  EXPECT_EQ(own().hand.size(), 1u);
  EXPECT_TRUE(capture.contains("--- Socket Phase Start ---"));
}

}  // namespace
}  // namespace zv
