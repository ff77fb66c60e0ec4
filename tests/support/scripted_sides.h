#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "game/orchestration/game_manager.h"

namespace zv::test {

// Two sides that no screen plays, for matches run headless to their end. The driver fills the turn
// loop's match-controller slots: announcements and shifts end at once, animations are the helper's
// queue, and the match owner's battle hooks run where the match controller installs them. Each
// side acts only as a player does, through the match owner's actions and what its queries offer:
// in the main phase it plays one unit card from its hand into its deployment zone;
// on a unit's battle turn it attacks the first target offered, else walks to the offered cell
// nearest the enemy champion and attacks from there if it can (else the unit waits).
class ScriptedSides {
 public:
  // The manager holds a match built by `initializeGame`; the driver outlives neither.
  explicit ScriptedSides(GameManager& manager);

  // Called after every phase change and every battle unit, e.g. to check the match.
  std::function<void()> afterStep;
  // What the presentation was asked to show, in order ("phase drawPhase", "shift sun", ...);
  // filled only when `recording` is set.
  bool recording = false;
  std::vector<std::string> shown;
  int steps = 0;
  int attacks = 0;

 private:
  Task<void> _mainPhase();
  Task<void> _battleUnit(UnitRef unit);
  Task<void> _battlePhaseEnd();
  // Plays the first unit card of the current player's hand that a cell of the zone takes.
  bool _playOneUnitCard();
  // Attacks the first target offered to the unit; false when none is.
  bool _attackFirstTarget(const UnitRef& unit);
  // Walks to the offered cell nearest the enemy champion when it is nearer than where the unit
  // stands; false otherwise.
  bool _walkTowardsEnemy(const UnitRef& unit);
  void _show(std::string what);

  GameManager& _manager;
};

}  // namespace zv::test
