#pragma once

#include <optional>
#include <vector>

#include "game/chain/activatable_effect.h"
#include "game/chain/chain_enums.h"
#include "game/chain/chain_link.h"
#include "game/chain/context_data.h"
#include "game/core/models/game_enums.h"

namespace zv {

// The moment in which both players may answer an event or a phase point. Priority passes between
// them; the window's chain resolves once both have passed in turn after the last activation.
struct ResponseWindow {
  ResponseTrigger trigger = ResponseTrigger::phaseStart;
  // The event's data ("spell", "caster", "attacker", …) or the phase point ("phase" → its word).
  ContextData triggerData{};
  // Whose turn it was when the window opened.
  Player triggeringPlayer = Player::player1;
  Player priorityPlayer = Player::player1;
  // Unset until the first activation, and again after each resolution.
  std::optional<Chain> chain{};
  // The offered effects that are not mandatory triggers, per side; an activated effect leaves
  // its list.
  std::vector<ActivatableEffectRef> triggeringPlayerEffects{};
  std::vector<ActivatableEffectRef> otherPlayerEffects{};
  bool triggeringPlayerPassed = false;
  bool otherPlayerPassed = false;
  // Both sides' mandatory triggers, the triggering player's first; activating never removes them.
  std::vector<ActivatableEffectRef> mandatoryTriggers{};

  // Records the priority holder's pass and hands priority to the other side.
  void passPriority();
  void resetPasses();
  bool bothPassed() const { return triggeringPlayerPassed && otherPlayerPassed; }
  // The side that did not open the window.
  Player otherPlayer() const;
  // The offer list of that side: the triggering player's for the triggering player, else the
  // other player's.
  const std::vector<ActivatableEffectRef>& offeredEffects(Player player) const;
};

}  // namespace zv
