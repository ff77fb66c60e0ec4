/*
 * Plays whole AI turns on a board whose deployment zone is fenced with walls and checks which
 * walls the controller tears down for units that cannot get out. A test arranges walls and units
 * first, then calls playTurn, which builds the controller, runs its turn and gathers the actions
 * it reports. The expectations read those reports, the walls left on the board and the captured
 * log. The last test asks the reachability check directly, without playing a turn.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/log/log_capture.h"
#include "game/ai/ai_board_view.h"
#include "game/ai/controller/ai_controller.h"
#include "support/ai_controller_match.h"
#include "support/param_names.h"

namespace zv {
namespace {

using test::unitCard;

// The 600 ms delay is fixed here because the closed-zone test adds it up: one full pause after a
// wall plus half a pause at the end makes 900.
AIConfig wallConfig() {
  AIConfig config = AIConfig::controllerDefaults();
  config.delayMs = 600;
  return config;
}

// The starting walls of both sides: row 11 (row 3 for player 2) from column 4 to 10 but for the
// exit cell in the middle, and columns 4 and 10 down the zone's sides.
class AIWallTest : public ::testing::Test {
 protected:
  // Whether a wall of the side still stands on the cell.
  bool wallAt(Position cell) {
    const UnitRef unit = match.state().unitAt(cell);
    return unit != nullptr && unit->card->id == "token_wall";
  }
  // Board set-up has to be finished before this call, since the turn runs to its end inside it.
  // The side is made current before the controller is built, and the result is the time the turn
  // took, in the same unit as delayMs.
  std::int64_t playTurn(Player side = Player::player1) {
    match.state().currentPlayer = side;
    controller = std::make_unique<AIController>(side, match.manager(), wallConfig());
    controller->onActionTaken = [this](const GameActionMessage& message) { reported.push_back(message); };
    return match.run(controller->processTurn());
  }
  // Keeps the order of the reports, so a test can check which wall went first. The position is
  // read after the action matches, so other messages need not carry one.
  std::vector<Position> demolished() const {
    std::vector<Position> cells;
    for (const GameActionMessage& message : reported)
      if (message.action == "demolish_wall") cells.push_back(*message.position->cell());
    return cells;
  }

  test::AIControllerMatch match{{.walls = true}};
  log::ScopedCapture capture;
  std::unique_ptr<AIController> controller;
  std::vector<GameActionMessage> reported;
};

// The two cases mirror each other across the board, row r becoming 14 - r: 13 and 11 for player 1
// turn into 1 and 3 for player 2.
struct ClosedZoneCase {
  Player side;
  Position unit;
  Position exit;
  friend void PrintTo(const ClosedZoneCase& c, std::ostream* out) {
    *out << kPlayerTable.name(c.side) << " unit " << c.unit;
  }
};

class AIClosedZoneTest : public AIWallTest, public ::testing::WithParamInterface<ClosedZoneCase> {};

TEST_P(AIClosedZoneTest, TheMiddleWallGoesFirstAndNoOtherOnceThatOpensTheWay) {
  const ClosedZoneCase& param = GetParam();
  match.wall(param.side, param.exit);
  // Taken before the turn, because the cell is empty afterwards and the wall's instance id could
  // no longer be looked up there.
  const UnitRef exitWall = match.state().unitAt(param.exit);
  match.unit(param.side, param.unit, unitCard("Knight"));
  // Counts the Knight as well, so one less afterwards means that a single unit, the exit wall,
  // left the board.
  const std::size_t walls = match.state().unitsById().size();

  const std::int64_t took = playTurn(param.side);

  EXPECT_EQ(demolished(), std::vector<Position>{param.exit});
  EXPECT_FALSE(wallAt(param.exit));
  EXPECT_EQ(match.state().unitsById().size(), walls - 1);
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].unitId, exitWall->instanceId);
  EXPECT_TRUE(capture.contains(
      fmt::format("[AIController] [AI] Unit Knight at {} is trapped in deployment zone", param.unit.toString())));
  EXPECT_TRUE(capture.contains(
      fmt::format("[AIController] [AI] Demolished wall at {} to free trapped unit Knight", param.exit.toString())));
  // The pause after the wall, and the closing half pause of the turn.
  EXPECT_EQ(took, 600 + 300);
}

INSTANTIATE_TEST_SUITE_P(BothSides, AIClosedZoneTest,
                         ::testing::Values(ClosedZoneCase{Player::player1, {13, 7}, {11, 7}},
                                           ClosedZoneCase{Player::player2, {1, 7}, {3, 7}}),
                         zv::test::printedName);

TEST_F(AIWallTest, AUnitWithAWayOutCostsNoWall) {
  match.unit(Player::player1, {14, 9}, unitCard("Knight"));
  playTurn();
  EXPECT_TRUE(reported.empty());
  EXPECT_FALSE(capture.contains("trapped"));
}

TEST_F(AIWallTest, WallsAreTakenByTheirDistanceFromTheMiddleNotFromTheUnit) {
  match.wall(Player::player1, {11, 7});
  // Walls stand next to it at (11, 8), (11, 9), (11, 10), (12, 10) and (13, 10).
  match.unit(Player::player1, {12, 9}, unitCard("Knight"));
  playTurn();
  EXPECT_EQ(demolished(), (std::vector<Position>{{11, 7}}));
  EXPECT_TRUE(wallAt({11, 8}));
  EXPECT_TRUE(wallAt({11, 9}));
}

TEST_F(AIWallTest, ALargeUnitNeedsItsWholeFootprintToPassAndOneGapDoesNotFreeIt) {
  // The exit stays open here. Columns 6 and 8 are both one step from the middle column 7; 6 goes
  // first, and the 2x2 unit still needs 8, which leaves a three-cell opening.
  const UnitRef giant = match.unit(Player::player1, {12, 7}, unitCard("Giant").size(2, 2));
  ASSERT_FALSE(
      AIController::_canReachPosition(giant->position, {11, 7}, AIBoardView(match.state(), Player::player1), 2, 2));

  playTurn();

  // Nearest the middle first, then the next that still stands in the way of its footprint.
  EXPECT_EQ(demolished(), (std::vector<Position>{{11, 6}, {11, 8}}));
  EXPECT_TRUE(wallAt({11, 5}));
  EXPECT_TRUE(wallAt({11, 9}));
  EXPECT_TRUE(
      AIController::_canReachPosition(giant->position, {11, 7}, AIBoardView(match.state(), Player::player1), 2, 2));
}

TEST_F(AIWallTest, ALargeUnitIsFreedBeforeDearerSmallOnes) {
  match.wall(Player::player1, {11, 7});
  match.unit(Player::player1, {14, 5}, unitCard("Squire").cost(1));
  match.unit(Player::player1, {14, 8}, unitCard("Knight").cost(4));
  match.unit(Player::player1, {12, 5}, unitCard("Ogre").cost(2).size(2, 2));
  playTurn();
  // The ogre is freed first, and the walls it costs free the others too.
  EXPECT_TRUE(capture.contains("[AI] Unit Ogre at Position(12, 5) is trapped"));
  EXPECT_FALSE(capture.contains("[AI] Unit Knight"));
  EXPECT_FALSE(capture.contains("[AI] Unit Squire"));
}

TEST_F(AIWallTest, AmongOneCellUnitsTheDearerIsFreedFirst) {
  match.wall(Player::player1, {11, 7});
  match.unit(Player::player1, {14, 5}, unitCard("Squire").cost(1));
  // Placed after the Squire, so being first on the board cannot explain why it is freed first.
  match.unit(Player::player1, {14, 8}, unitCard("Knight").cost(4));
  playTurn();
  EXPECT_TRUE(capture.contains("[AI] Demolished wall at Position(11, 7) to free trapped unit Knight"));
  EXPECT_FALSE(capture.contains("[AI] Unit Squire"));
}

struct StayingCase {
  const char* name;
  CardRef card;
  UnitCategory category;
  friend void PrintTo(const StayingCase& c, std::ostream* out) { *out << c.name; }
};

// Uses the cell where a Knight behind the same closed exit is freed; the Tower stays for its zero
// move, the Shrine for its category alone.
class AIStayingUnitTest : public AIWallTest, public ::testing::WithParamInterface<StayingCase> {};

TEST_P(AIStayingUnitTest, AUnitThatCannotLeaveIsNeverFreed) {
  match.wall(Player::player1, {11, 7});
  match.unit(Player::player1, {13, 7}, GetParam().card, UnitOptions{.category = GetParam().category});
  playTurn();
  EXPECT_TRUE(reported.empty());
  EXPECT_TRUE(wallAt({11, 7}));
}

INSTANTIATE_TEST_SUITE_P(Units, AIStayingUnitTest,
                         ::testing::Values(StayingCase{"Immobile", unitCard("Tower").move(0), UnitCategory::unit},
                                           StayingCase{"Building", unitCard("Shrine"), UnitCategory::building}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AIWallTest, OutsideTheMainPhaseNoWallIsTouched) {
  match.wall(Player::player1, {11, 7});
  match.unit(Player::player1, {13, 7}, unitCard("Knight"));
  // Changed after the set-up and before the turn, so the phase is the difference from the
  // closed-zone case, which frees a Knight on this very cell.
  match.state().phase = GamePhase::battlePhase;
  playTurn();
  EXPECT_TRUE(reported.empty());
  EXPECT_TRUE(wallAt({11, 7}));
}

TEST_F(AIWallTest, TheWayOutIsJudgedByBlockingUnitsAndTheBoardsEdgeOnly) {
  // Made once, before any unit is added: the later checks need it to show the board as it is at
  // that moment, not as it was here.
  const AIBoardView view(match.state(), Player::player1);
  EXPECT_TRUE(AIController::_canReachPosition({13, 7}, {13, 7}, view, 1, 1));
  EXPECT_TRUE(AIController::_canReachPosition({13, 7}, {11, 7}, view, 1, 1));
  // Every wall blocks, the exit's own included; a unit that does not block does not.
  match.unit(Player::player1, {12, 7}, unitCard("Knight"));
  match.unit(Player::player1, {12, 6}, unitCard("Squire"));
  EXPECT_TRUE(AIController::_canReachPosition({13, 7}, {11, 7}, view, 1, 1));
  EXPECT_FALSE(AIController::_canReachPosition({13, 7}, {11, 8}, view, 1, 1));
  match.wall(Player::player1, {11, 7});
  EXPECT_FALSE(AIController::_canReachPosition({13, 7}, {11, 7}, view, 1, 1));
  EXPECT_FALSE(AIController::_canReachPosition({13, 7}, {5, 7}, view, 1, 1));
}

}  // namespace
}  // namespace zv
