#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "game/core/models/game_enums.h"
#include "game/core/models/game_phase.h"

namespace zv {

class UnifiedGameController;

// The scenario match host's readings of its match, Qt-free.
namespace scenario_match {

// The turn's half of the six-turn cycle: turns 1 to 3 are the Sun's, 4 to 6 the Moon's, and so on
// (any whole number, the remainder taken as non-negative).
bool isSunTurn(int turn);
// "☀️ SUN" or "🌙 MOON".
std::string_view sunMoonLabel(int turn);
// The panel's name of a phase: "Mulligan", "Setup", "Draw Phase", "Main Phase", "Battle Phase",
// "End Phase", "Game Over", and the value name for the standby, pre-combat and post-combat phases.
std::string_view _phaseLabel(GamePhase phase);
// "Your <phase>" when the current player is the person's side, else "AI <phase>".
std::string whosePhaseLine(Player current, Player human, GamePhase phase);

// The scenario is completed when the match's winner is player 1, the person's side (never by
// comparing names: both sides may share one).
bool isCompleted(const UnifiedGameController& controller);
// The match has named its winner (or a draw): the end view replaces it.
bool hasEnded(const UnifiedGameController& controller);

}  // namespace scenario_match

}  // namespace zv
