#include "support/scripted_sides.h"

#include <cstdlib>
#include <utility>

namespace zv::test {

namespace {

Task<void> finished() { co_return; }

int distance(const Position& a, const Position& b) { return std::abs(a.row - b.row) + std::abs(a.col - b.col); }

}  // namespace

ScriptedSides::ScriptedSides(GameManager& manager) : _manager(manager) {
  TurnManager& turns = *manager.turnManager;
  turns.isCurrentPlayerAI = [] { return std::optional<bool>(true); };
  turns.isPlayerAI = [](Player) { return true; };
  turns.onPhaseChanged = [this](GamePhase phase) {
    _show(std::string("phase ") + std::string(kGamePhaseTable.name(phase)));
    if (afterStep) afterStep();
  };
  turns.onPhaseAnnouncement = [this](GamePhase phase) {
    _show(std::string("banner ") + std::string(kGamePhaseTable.name(phase)));
    return finished();
  };
  turns.onZephynShift = [this](bool sun) {
    _show(sun ? "shift sun" : "shift moon");
    return finished();
  };
  turns.waitForAnimations = [this] { return _manager.matchAnimator().waitForAllAnimations(); };
  turns.onAIMainPhase = [this] { return _mainPhase(); };
  turns.onAIBattleUnit = [this](UnitRef unit) { return _battleUnit(std::move(unit)); };
}

void ScriptedSides::_show(std::string what) {
  if (recording) shown.push_back(std::move(what));
}

bool ScriptedSides::_stepTowardsEnemy(const UnitRef& unit) {
  GameState& state = *_manager.gameState;
  if (!unit->owner || unit->category == UnitCategory::building || unit->hasMoved || unit->move < 1) return false;
  const UnitRef& target = state.getPlayerState(opponentOf(*unit->owner)).championUnit;
  if (!target) return false;
  const int now = distance(unit->position, target->position);
  if (now <= unit->attackRange) return false;
  const Position here = unit->position;
  for (const Position step : {Position{here.row - 1, here.col}, Position{here.row + 1, here.col},
                              Position{here.row, here.col - 1}, Position{here.row, here.col + 1}}) {
    if (distance(step, target->position) >= now) continue;
    if (state.moveUnit(unit, step)) {
      ++steps;
      return true;
    }
  }
  return false;
}

Task<void> ScriptedSides::_mainPhase() {
  GameState& state = *_manager.gameState;
  for (const UnitRef& unit : state.getPlayerUnits(state.currentPlayer)) _stepTowardsEnemy(unit);
  co_return;
}

Task<void> ScriptedSides::_battleUnit(UnitRef unit) {
  GameState& state = *_manager.gameState;
  bool attacked = false;
  if (unit->owner && unit->hp > 0) {
    for (const UnitRef& enemy : state.getPlayerUnits(opponentOf(*unit->owner))) {
      if (enemy->hp <= 0 || distance(unit->position, enemy->position) > unit->attackRange) continue;
      if (state.attack(unit, enemy)) {
        ++attacks;
        attacked = true;
        break;
      }
    }
  }
  if (!attacked) {
    _stepTowardsEnemy(unit);
    // No battle wait is pending for a computer unit: this only says that the unit waits.
    _manager.skipBattleAction();
  }
  if (afterStep) afterStep();
  co_return;
}

}  // namespace zv::test
