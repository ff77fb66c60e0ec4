#include "support/scripted_sides.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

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
  // The match owner's battle hooks, where the match controller installs them.
  turns.onBattleTurnStart = [this](UnitRef unit) { return _manager.processBattleTurnStartEffects(std::move(unit)); };
  turns.onBattlePhaseEnd = [this] { return _battlePhaseEnd(); };
  turns.onTurnStartEffects = [this, ownerEffects = turns.onTurnStartEffects](Player player) {
    if (ownerEffects) ownerEffects(player);
    _manager.processAuraHeals(player);
  };
}

Task<void> ScriptedSides::_battlePhaseEnd() {
  co_await _manager.processEndOfBattlePhaseEffects();
  co_await _manager.processBattlePhaseEndEffects();
}

void ScriptedSides::_show(std::string what) {
  if (recording) shown.push_back(std::move(what));
}

bool ScriptedSides::_playOneUnitCard() {
  GameState& state = *_manager.gameState;
  // A copy: the hand loses the card that is played.
  const std::vector<CardRef> hand = state.getCurrentPlayerState().hand;
  const int size = state.boardSize();
  for (const CardRef& card : hand) {
    if (!card->isUnit()) continue;
    for (int row = 0; row < size; ++row) {
      for (int col = 0; col < size; ++col) {
        // The match owner answers every cell outside the zone or taken with a refusal.
        if (!_manager.playCard(card, {row, col})) {
          ++steps;
          return true;
        }
      }
    }
  }
  return false;
}

bool ScriptedSides::_attackFirstTarget(const UnitRef& unit) {
  const std::vector<UnitRef> targets = _manager.getValidAttackTargets(unit);
  if (targets.empty()) return false;
  // The instant attack, as a peer's attack arrives.
  if (_manager.attackWithUnit(unit, targets.front())) return false;
  ++attacks;
  return true;
}

bool ScriptedSides::_walkTowardsEnemy(const UnitRef& unit) {
  GameState& state = *_manager.gameState;
  if (!unit->owner) return false;
  const UnitRef& target = state.getPlayerState(opponentOf(*unit->owner)).championUnit;
  if (!target) return false;
  const std::vector<Position> offered = _manager.getValidMovePositions(unit);
  auto isOffered = [&](const Position& cell) {
    return std::find(offered.begin(), offered.end(), cell) != offered.end();
  };
  // The shortest way to a cell beside the champion, walked as far as this turn allows; around the
  // river that is not always the cell nearest the champion as the crow flies.
  std::optional<PathResult> best;
  for (const Position& beside : target->position.orthogonalNeighbors()) {
    const std::optional<PathResult> path = _manager.getPathTo(unit, beside);
    if (path && (!best || path->cost < best->cost)) best = path;
  }
  std::optional<Position> choice;
  if (best) {
    for (const Position& cell : best->path)
      if (isOffered(cell)) choice = cell;
  } else {
    int nearest = distance(unit->position, target->position);
    for (const Position& cell : offered) {
      if (distance(cell, target->position) < nearest) {
        nearest = distance(cell, target->position);
        choice = cell;
      }
    }
  }
  if (!choice || _manager.moveUnit(unit, *choice)) return false;
  ++steps;
  return true;
}

Task<void> ScriptedSides::_mainPhase() {
  _playOneUnitCard();
  co_return;
}

Task<void> ScriptedSides::_battleUnit(UnitRef unit) {
  bool attacked = false;
  if (unit->hp > 0) {
    attacked = _attackFirstTarget(unit);
    if (!attacked && _walkTowardsEnemy(unit)) attacked = _attackFirstTarget(unit);
  }
  // No battle wait is pending for a computer unit: this only says that the unit waits.
  if (!attacked) _manager.skipBattleAction();
  if (afterStep) afterStep();
  co_return;
}

}  // namespace zv::test
