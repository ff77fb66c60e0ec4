#pragma once

#include <optional>
#include <vector>

#include "game/chain/activatable_effect.h"
#include "game/core/models/game_enums.h"
#include "game/core/models/position.h"
#include "game/core/models/tile.h"
#include "game/core/models/tile_trap.h"
#include "game/core/models/unit_on_board.h"

namespace zv {

class GameState;

// One tile trap that a unit has set off.
struct PendingTrapTrigger {
  TileTrap trap{};      // as it lay on the tile when it fired
  Position position{};  // the cell that was examined
  TrapTriggerType triggerType = TrapTriggerType::onMove;
  std::optional<Player> triggeringPlayer{};  // the owner of the unit; unset for a neutral unit
  UnitRef triggeringUnit{};
};

struct TrapCheckResult {
  std::vector<PendingTrapTrigger> triggers{};  // in the order found
};

// Finds the tile traps that fire when a match event touches a cell and turns each into a mandatory
// speed 2 chain effect whose event data tells the chain which trap to take off the board once it
// resolved.
class TrapTriggerSystem {
 public:
  // The match whose tiles and turn number the checks read; it outlives this system, which its
  // chain controller owns. Without one every check finds nothing.
  void setGameState(const GameState* gameState) { _gameState = gameState; }
  const GameState* gameState() const { return _gameState; }

  // The traps at the unit's cell that this event sets off, in the tile's order. A trap fires only
  // in a turn after the one it was placed in, for its trigger types, for the units its target
  // mode names (opponent: anyone but its owner, neutral units included; own: its owner's only;
  // any: everyone), and never for a unit immune to traps. Only the cell given is examined, so a
  // larger unit sets off traps at its anchor cell alone.
  TrapCheckResult checkTrapsAtPosition(Position position, TrapTriggerType triggerType, std::optional<Player> player,
                                       const UnitRef& unit) const;
  // The attacker's cell first, then the defender's, each for its own unit: when both traps are one
  // player's, the attacker's becomes the lower link and resolves after the defender's.
  TrapCheckResult onAttackDeclared(const UnitRef& attacker, const UnitRef& defender) const;
  // The trap's chain effect, read from its first effect entry ("effect" → the action, "unknown"
  // when missing; "value"; "target"; "description", else the trap's card name). Null for a trap
  // without effects.
  static ActivatableEffectRef createActivatableEffect(const PendingTrapTrigger& trigger);
  // An effect of the unit's card with the trigger or the keyword "trap_immunity". Statuses, buffs
  // and items do not count.
  static bool _unitHasTrapImmunity(const UnitOnBoard& unit);

 private:
  const GameState* _gameState = nullptr;
};

}  // namespace zv
