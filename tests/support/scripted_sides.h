#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "game/orchestration/game_manager.h"

namespace zv::test {

// Two sides that no screen plays, for matches run headless to their end. The driver fills the turn
// loop's match-controller slots: announcements and shifts end at once, animations are the helper's
// queue, and each side walks its units one cell a turn towards the enemy champion and attacks
// whatever it can reach in the battle phase (else the unit waits).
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
  // One cell closer to the enemy champion when a neighbouring cell is free; false otherwise.
  bool _stepTowardsEnemy(const UnitRef& unit);
  void _show(std::string what);

  GameManager& _manager;
};

}  // namespace zv::test
