#pragma once

#include <optional>
#include <string>
#include <utility>

#include "game/core/models/game_enums.h"

namespace zv {

class PlayerState;

inline constexpr const char* kDrawReason = "Both players lost simultaneously!";

// How the victory test ended. Victory and defeat are decided by side, never by display name.
struct GameOverResult {
  bool isOver = false;
  // Unset while the match goes on and on a draw.
  std::optional<Player> winner{};
  std::optional<std::string> reason{};

  static GameOverResult notOver() { return {}; }
  static GameOverResult victory(Player winner, std::string reason) { return {true, winner, std::move(reason)}; }
  static GameOverResult draw() { return {true, std::nullopt, kDrawReason}; }

  friend bool operator==(const GameOverResult&, const GameOverResult&) = default;
};

// The loss text of one side, or unset while it stands. A fallen champion is named before a
// destroyed castle; a side whose champion or castle was never placed cannot lose by it.
std::optional<std::string> checkPlayerLoss(const PlayerState& state);
// Both sides lost at once: a draw.
GameOverResult checkGameOver(const PlayerState& player1, const PlayerState& player2);
std::optional<Player> getWinner(const PlayerState& player1, const PlayerState& player2);
bool isGameOver(const PlayerState& player1, const PlayerState& player2);

}  // namespace zv
