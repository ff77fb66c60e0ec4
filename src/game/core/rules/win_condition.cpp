#include "game/core/rules/win_condition.h"

#include <cassert>

#include <fmt/format.h>

#include "game/core/models/player_state.h"

namespace zv {

std::optional<std::string> checkPlayerLoss(const PlayerState& state) {
  if (state.isDead()) return fmt::format("{}'s Champion was defeated!", state.name);
  if (state.castleDestroyed()) return fmt::format("{}'s Castle was destroyed!", state.name);
  return std::nullopt;
}

GameOverResult checkGameOver(const PlayerState& player1, const PlayerState& player2) {
  assert(player1.player == Player::player1 && player2.player == Player::player2);
  auto loss1 = checkPlayerLoss(player1);
  auto loss2 = checkPlayerLoss(player2);
  if (loss1 && loss2) return GameOverResult::draw();
  if (loss1) return GameOverResult::victory(Player::player2, std::move(*loss1));
  if (loss2) return GameOverResult::victory(Player::player1, std::move(*loss2));
  return GameOverResult::notOver();
}

std::optional<Player> getWinner(const PlayerState& player1, const PlayerState& player2) {
  return checkGameOver(player1, player2).winner;
}

bool isGameOver(const PlayerState& player1, const PlayerState& player2) {
  return player1.isDead() || player2.isDead() || player1.castleDestroyed() || player2.castleDestroyed();
}

}  // namespace zv
