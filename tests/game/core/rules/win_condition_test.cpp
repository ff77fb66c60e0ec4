/*
 * Exercises how a match is judged from the hit points of each side's champion and castle. The
 * fixture holds two player states whose pieces start unplaced; a test places them and then asks
 * the rule functions, whose answers have to agree: a full result with its reason, the winning
 * side, or a plain yes or no. One side's loss gives the other the victory, and both sides losing
 * at once is a draw.
 */
#include "game/core/rules/win_condition.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "game/core/models/player_state.h"
#include "game/core/models/unit_on_board.h"
#include "support/param_names.h"

namespace zv {
namespace {

// Both sides with their champion and castle placed at the given hit points (unset: not placed).
class WinCondition : public testing::Test {
 protected:
  // The display names matter, because the loss texts quote them; the two sides otherwise differ
  // only in their side value and champion card.
  WinCondition()
      : player1(Player::player1, "Alice", card("champion_a"), nullptr, {}),
        player2(Player::player2, "Bob", card("champion_b"), nullptr, {}) {}

  static CardRef card(std::string id) { return makeCardRef(CardModel{.id = std::move(id), .type = "unit"}); }

  // Replaces both pieces of a side at every call, so a test can set up a second position after the
  // first. An unset value leaves the piece off the board, which is not the same as 0: that is a
  // placed piece which has fallen.
  static void place(PlayerState& state, std::optional<int> championHp, std::optional<int> castleHp) {
    state.championUnit = championHp ? unit(state, "champion", *championHp, UnitCategory::champion) : nullptr;
    state.castleUnit = castleHp ? unit(state, "castle", *castleHp, UnitCategory::building) : nullptr;
  }

  static UnitRef unit(const PlayerState& state, const std::string& id, int hp, UnitCategory category) {
    auto unit =
        std::make_shared<UnitOnBoard>(card(id), id, state.player, Position{7, 7}, UnitOptions{.category = category});
    // Written straight to the unit, so a piece can be put down already fallen, at 0 or below.
    unit->hp = hp;
    return unit;
  }

  GameOverResult check() const { return checkGameOver(player1, player2); }

  PlayerState player1;
  PlayerState player2;
};

TEST_F(WinCondition, BothChampionsFallingIsADraw) {
  place(player1, 0, 30);
  place(player2, 0, 30);
  EXPECT_EQ(check(), GameOverResult::draw());
  EXPECT_EQ(check().reason, "Both players lost simultaneously!");
  // A draw has no winner although the match is over, so an empty winner alone does not mean that
  // play goes on.
  EXPECT_EQ(getWinner(player1, player2), std::nullopt);
  EXPECT_TRUE(isGameOver(player1, player2));
}

TEST_F(WinCondition, AChampionAndTheOtherSidesCastleFallingTogetherIsADraw) {
  place(player1, 0, 30);
  // Different pieces fell, but each side has still lost one, and that is all a draw needs.
  place(player2, 20, 0);
  EXPECT_EQ(check(), GameOverResult::draw());
}

TEST_F(WinCondition, TheSideThatLostHandsTheVictoryToTheOther) {
  place(player1, 20, 30);
  // Damage may carry hit points below zero, and -4 counts as fallen just like 0.
  place(player2, -4, 30);
  EXPECT_EQ(check(), GameOverResult::victory(Player::player1, "Bob's Champion was defeated!"));
  EXPECT_EQ(getWinner(player1, player2), Player::player1);

  // Player 2 has to be restored first; with its champion still at -4 the fallen castle of player 1
  // would make this a draw.
  place(player2, 20, 30);
  place(player1, 20, 0);
  EXPECT_EQ(check(), GameOverResult::victory(Player::player2, "Alice's Castle was destroyed!"));
}

// Sides are told apart by the side value, never by the display name.
TEST_F(WinCondition, SidesWithTheSameNameAreStillToldApart) {
  player2.name = "Alice";
  place(player1, 20, 30);
  place(player2, 0, 30);
  EXPECT_EQ(getWinner(player1, player2), Player::player1);
}

struct LossCase {
  std::optional<int> championHp;
  std::optional<int> castleHp;
  std::optional<std::string> loss;
  friend void PrintTo(const LossCase& c, std::ostream* out) {
    *out << "champion " << (c.championHp ? std::to_string(*c.championHp) : "none") << " castle "
         << (c.castleHp ? std::to_string(*c.castleHp) : "none");
  }
};

// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class PlayerLoss : public WinCondition, public testing::WithParamInterface<LossCase> {};

TEST_P(PlayerLoss, NamesTheFallenPieceChampionFirst) {
  const auto& c = GetParam();
  place(player1, c.championHp, c.castleHp);
  // The other side is healthy, so the outcome rests on player 1 alone.
  place(player2, 20, 30);
  EXPECT_EQ(checkPlayerLoss(player1), c.loss);
  EXPECT_EQ(isGameOver(player1, player2), c.loss.has_value());
  EXPECT_EQ(check().isOver, c.loss.has_value());
}

// The limit lies between 1, still standing, and 0, fallen. When both pieces are down, the champion
// is the one named. A piece that was never placed cannot be lost, so the last case goes on with
// neither.
INSTANTIATE_TEST_SUITE_P(Cases, PlayerLoss,
                         testing::Values(LossCase{0, 30, "Alice's Champion was defeated!"},
                                         LossCase{1, 30, std::nullopt},
                                         LossCase{-3, 30, "Alice's Champion was defeated!"},
                                         LossCase{20, 0, "Alice's Castle was destroyed!"},
                                         LossCase{20, 1, std::nullopt},
                                         LossCase{0, 0, "Alice's Champion was defeated!"},
                                         LossCase{std::nullopt, 0, "Alice's Castle was destroyed!"},
                                         LossCase{0, std::nullopt, "Alice's Champion was defeated!"},
                                         LossCase{std::nullopt, std::nullopt, std::nullopt}),
                         zv::test::printedName);

TEST_F(WinCondition, SidesWithoutChampionOrCastleNeverEndTheMatch) {
  EXPECT_EQ(check(), GameOverResult::notOver());
  EXPECT_FALSE(isGameOver(player1, player2));
  EXPECT_EQ(getWinner(player1, player2), std::nullopt);
}

}  // namespace
}  // namespace zv
