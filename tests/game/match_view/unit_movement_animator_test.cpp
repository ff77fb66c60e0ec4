/*
 * Walks units with a UnitMovementAnimator inside a real match on virtual time, and checks what it
 * publishes, when, and where the unit ends up. The fixture sets up the battle phase, places one
 * unit and routes the animator's callbacks into records stamped with the scheduler's clock. A test
 * calls startMovement, advances the scheduler by hand and then reads those records, so no real
 * time passes. The parameterized suite repeats a one-cell walk at other animation speeds, and the
 * last test checks the interpolation helpers alone.
 */
#include "game/match_view/unit_movement_animator.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/virtual_scheduler.h"
#include "core/log/log_capture.h"
#include "game/orchestration/game_manager.h"
#include "support/match_builder.h"

namespace zv {
namespace {

using test::unitCard;

Json animatorOpenBoard() {
  Json tiles = Json::array();
  for (int row = 0; row < kDefaultBoardSize; ++row)
    for (int col = 0; col < kDefaultBoardSize; ++col)
      tiles.push_back(Json{{"row", row}, {"col", col}, {"type", "grass"}});
  return Json{{"tiles", tiles}};
}

// The prefix goes into both name and id, giving "a0" to "a9" and "b0" to "b9", so the two decks
// share no card id.
std::vector<CardRef> animatorDeck(const std::string& prefix) {
  std::vector<CardRef> deck;
  for (int i = 0; i < 10; ++i) deck.push_back(unitCard(prefix + std::to_string(i)).id(prefix + std::to_string(i)));
  return deck;
}

// What the animator reported, with the virtual time of each report.
struct AnimatorReport {
  bool success = false;
  std::optional<std::string> error;
  // Null when the walk was refused for its target before it began; set once a walk has run, even
  // if the engine then refuses the move.
  UnitRef unit;
  std::optional<Position> target;
  std::int64_t at = 0;
};

struct AnimatorFrame {
  VisualPosition position;
  std::int64_t at = 0;
};

// A match on an open board in the battle phase, the acting unit of move 2 at (7, 7), and an animator
// whose reports the test keeps.
class UnitMovementAnimatorTest : public ::testing::Test {
 protected:
  explicit UnitMovementAnimatorTest(double speed = 1.0)
      : manager(scheduler, GameManagerOptions{.logSink = sink, .animationSpeed = fixedAnimationSpeed(speed)}) {
    manager.initializeGame(
        MatchSide{.champion = unitCard("Alice Champion").hero(), .deck = animatorDeck("a"), .name = "Alice"},
        MatchSide{.champion = unitCard("Bob Champion").hero(), .deck = animatorDeck("b"), .name = "Bob"},
        MatchSetupOptions{.customMap = true, .mapJson = animatorOpenBoard()});
    // Phase, player and acting unit are set directly, so that no turns have to be played to reach
    // the battle phase.
    manager.gameState->phase = GamePhase::battlePhase;
    manager.gameState->currentPlayer = Player::player1;
    walker = put(Player::player1, {7, 7});
    manager.turnManager->currentBattleUnit = walker;
    animator = std::make_unique<UnitMovementAnimator>(manager);
    animator->onPosition = [this](const VisualPosition& position) { frames.push_back({position, scheduler.now()}); };
    animator->onUpdate = [this] { ++updates; };
    animator->onComplete = [this](bool success, const std::optional<std::string>& error, const UnitRef& unit,
                                  const std::optional<Position>& target) {
      reports.push_back({success, error, unit, target, scheduler.now()});
    };
  }

  // A failed placement is recorded without stopping, since gtest's ASSERT macros cannot be used in
  // a function that returns a value. The returned pointer is the one placed on the board, so tests
  // read the unit's position through it.
  UnitRef put(Player owner, Position cell) {
    auto unit = std::make_shared<UnitOnBoard>(unitCard("Knight").move(2), manager.gameState->generateInstanceId("unit"),
                                              owner, cell);
    EXPECT_TRUE(manager.gameState->placeUnit(unit, cell));
    return unit;
  }

  // Members are built in declaration order, so the scheduler and the sink must stay ahead of the
  // manager, whose initializer takes both.
  VirtualScheduler scheduler;
  std::shared_ptr<log::CapturingSink> sink = std::make_shared<log::CapturingSink>();
  GameManager manager;
  UnitRef walker;
  std::unique_ptr<UnitMovementAnimator> animator;
  std::vector<AnimatorFrame> frames;
  std::vector<AnimatorReport> reports;
  int updates = 0;
};

// The whole walk lasts 575 ms: 15 frames of 25 ms for the first cell (375 ms) and 8 more for the
// second (200 ms).
TEST_F(UnitMovementAnimatorTest, WalksTwoCellsInEighthsAndMovesTheUnitAtTheEnd) {
  const std::int64_t start = scheduler.now();
  animator->startMovement(walker, {5, 7});
  EXPECT_TRUE(animator->isMoving);
  ASSERT_EQ(frames.size(), 2u) << "the start cell, then the first eighth, at once";
  EXPECT_EQ(frames[0].position, (VisualPosition{7, 7}));
  EXPECT_EQ(frames[1].position, (VisualPosition{6.875, 7}));

  // Stopping 1 ms short pins the end to exactly 575 ms: nothing may be reported at 574.
  scheduler.advanceBy(574);
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(walker->position, (Position{7, 7})) << "the match keeps the unit on its cell while it walks";
  scheduler.advanceBy(1);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_TRUE(reports[0].success);
  EXPECT_EQ(reports[0].unit, walker);
  EXPECT_EQ(reports[0].target, (Position{5, 7}));
  EXPECT_EQ(reports[0].at - start, 575);
  EXPECT_EQ(walker->position, (Position{5, 7}));
  EXPECT_FALSE(animator->isMoving);

  // One publication per 25 ms: a step's eighths, the next cell 200 ms after the one before.
  for (std::size_t i = 1; i + 1 < frames.size(); ++i) EXPECT_EQ(frames[i].at - start, 25 * (i - 1)) << i;
  // Frame 0 is the start cell, so frame 8 is eight eighths on: 7 − 1 = 6. Frame 9, due at 25 × 8 =
  // 200 ms, opens the second cell.
  EXPECT_EQ(frames[8].position, (VisualPosition{6, 7}));
  EXPECT_EQ(frames[9].position, (VisualPosition{5.875, 7}));
  EXPECT_EQ(frames.back().position, (VisualPosition{5, 7}));
  EXPECT_EQ(updates, static_cast<int>(frames.size()));
  EXPECT_EQ(scheduler.pendingOneShotTimers(), 0u);
}

TEST_F(UnitMovementAnimatorTest, RefusesAWalkItCannotMakeWithoutPublishingAnything) {
  struct Case {
    Position target;
    const char* error;
  };
  const Case cases[] = {
      {{3, 7}, "Target is out of range"},   // four steps for a move of two
      {{7, 7}, "No valid path to target"},  // its own cell
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    // Only the reports are reset between cases; the frames are left to accumulate, so the check
    // for none covers both refusals.
    reports.clear();
    animator->startMovement(walker, c.target);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_FALSE(reports[0].success);
    EXPECT_EQ(reports[0].error, c.error);
    EXPECT_EQ(reports[0].unit, nullptr);
    EXPECT_EQ(reports[0].target, std::nullopt);
    EXPECT_TRUE(frames.empty());
    EXPECT_FALSE(animator->isMoving);
    EXPECT_EQ(walker->position, (Position{7, 7}));
  }
}

TEST_F(UnitMovementAnimatorTest, AStartDuringAWalkIsRefusedAndTheWalkGoesOn) {
  const UnitRef other = put(Player::player1, {9, 9});
  animator->startMovement(walker, {6, 7});
  // A one-cell walk takes 375 ms, so at 100 ms the first is still under way.
  scheduler.advanceBy(100);
  animator->startMovement(other, {8, 9});
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].error, "Another movement is in progress");
  // The refused start must not replace the unit being walked, or the wrong one would move at the
  // end.
  EXPECT_EQ(animator->unit, walker);
  scheduler.runUntilIdle();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_TRUE(reports[1].success);
  EXPECT_EQ(walker->position, (Position{6, 7}));
  EXPECT_EQ(other->position, (Position{9, 9}));
}

TEST_F(UnitMovementAnimatorTest, AnEngineRefusalAtTheEndNamesTheUnitAndTheTarget) {
  // The turn now belongs to another unit. The walk still plays, and the engine's refusal leaves
  // the walker on its cell.
  manager.turnManager->currentBattleUnit = put(Player::player1, {1, 1});
  animator->startMovement(walker, {6, 7});
  scheduler.runUntilIdle();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_FALSE(reports[0].success);
  EXPECT_EQ(reports[0].error, "Not this unit's turn in battle phase");
  EXPECT_EQ(reports[0].unit, walker);
  EXPECT_EQ(reports[0].target, (Position{6, 7}));
  EXPECT_EQ(walker->position, (Position{7, 7}));
}

TEST_F(UnitMovementAnimatorTest, ACleanedUpWalkNeverReports) {
  animator->startMovement(walker, {5, 7});
  scheduler.advanceBy(200);
  animator->_cleanup();
  // Counted after the cleanup, so the check concerns only frames that a leftover timer would
  // publish.
  const std::size_t published = frames.size();
  scheduler.runUntilIdle();
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(frames.size(), published);
  EXPECT_FALSE(animator->isMoving);
  EXPECT_EQ(animator->currentPosition, std::nullopt);
  EXPECT_EQ(walker->position, (Position{7, 7}));
}

class UnitMovementAnimatorSpeed : public UnitMovementAnimatorTest, public ::testing::WithParamInterface<double> {
 protected:
  // gtest sets the parameter before it builds the fixture, so GetParam() can be read here.
  UnitMovementAnimatorSpeed() : UnitMovementAnimatorTest(GetParam()) {}
};

// The frame is an eighth of the scaled 200 ms step, at least 8 ms.
TEST_P(UnitMovementAnimatorSpeed, FramesFollowTheMatchSpeed) {
  // A larger value slows the walk: 200 × 2 / 8 = 50 ms. At 0.0625 the step is 12.5 ms and its
  // eighth about 1.6 ms, so the 8 ms minimum applies.
  const std::int64_t expected = GetParam() == 1.0 ? 25 : GetParam() == 2.0 ? 50 : 8;
  EXPECT_EQ(animator->frameDurationMs(), expected);
  const std::int64_t start = scheduler.now();
  animator->startMovement(walker, {6, 7});
  scheduler.runUntilIdle();
  ASSERT_EQ(reports.size(), 1u);
  // The first eighth comes at once, so seven frames reach the cell and eight more pass before the
  // report: 375, 750 and 120 ms for the three speeds.
  EXPECT_EQ(reports[0].at - start, 15 * expected) << "(8 × 2 − 1) frames for one cell";
}

INSTANTIATE_TEST_SUITE_P(Speeds, UnitMovementAnimatorSpeed, ::testing::Values(1.0, 2.0, 0.0625));

TEST(VisualPosition, LerpsBetweenCells) {
  EXPECT_EQ(visualPositionOf({3, 4}), (VisualPosition{3.0, 4.0}));
  // Each axis is interpolated separately: 2 + 2 × 0.25 = 2.5 and 2 + 4 × 0.25 = 3. These values
  // are exact in binary, so plain equality works.
  EXPECT_EQ(lerpVisualPosition({2, 2}, {4, 6}, 0.25), (VisualPosition{2.5, 3.0}));
}

}  // namespace
}  // namespace zv
