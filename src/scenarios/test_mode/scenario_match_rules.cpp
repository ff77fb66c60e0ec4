/*
 * Answers the match host's questions about a match: which half of the turn cycle it is in, how its
 * phase reads on the panel, and whether it is won or over. Each answer is computed from the
 * arguments alone, with no state kept between calls.
 */
#include "scenarios/test_mode/scenario_match_rules.h"

#include "game/unified/unified_game_controller.h"

namespace zv::scenario_match {

namespace {

constexpr int kCycleTurns = 6;
constexpr int kSunTurns = 3;

}  // namespace

bool isSunTurn(int turn) {
  // Turn 1 must give remainder 0, hence the minus one. C++ remainders can be negative, so six is
  // added and the remainder taken again: turn 4 gives 3, Moon; turn 7 gives 0, Sun; turn 0 gives
  // -1, then 5, Moon.
  const int remainder = ((turn - 1) % kCycleTurns + kCycleTurns) % kCycleTurns;
  return remainder < kSunTurns;
}

std::string_view sunMoonLabel(int turn) { return isSunTurn(turn) ? "☀️ SUN" : "🌙 MOON"; }

std::string_view _phaseLabel(GamePhase phase) {
  switch (phase) {
    case GamePhase::mulligan:
      return "Mulligan";
    case GamePhase::setup:
      return "Setup";
    case GamePhase::drawPhase:
      return "Draw Phase";
    case GamePhase::mainPhase:
      return "Main Phase";
    case GamePhase::battlePhase:
      return "Battle Phase";
    case GamePhase::endPhase:
      return "End Phase";
    case GamePhase::gameOver:
      return "Game Over";
    // Listed by name instead of under a default, so a compiler can point out a phase added later.
    case GamePhase::standbyPhase:
    case GamePhase::preCombatPhase:
    case GamePhase::postCombatPhase:
      break;
  }
  return kGamePhaseTable.name(phase);
}

std::string whosePhaseLine(Player current, Player human, GamePhase phase) {
  return std::string(current == human ? "Your " : "AI ") + std::string(_phaseLabel(phase));
}

bool isCompleted(const UnifiedGameController& controller) { return controller.winnerPlayer == Player::player1; }

bool hasEnded(const UnifiedGameController& controller) { return controller.winnerName.has_value(); }

}  // namespace zv::scenario_match
