#include "game/core/systems/berserk_system.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "core/text/format.h"
#include "game/game_state.h"
#include "game/pathfinding/pathfinder.h"

namespace zv {

namespace {

constexpr const char* kBerserkSystemLogTag = "[Berserk] ";
// Farther than any two cells of a board; a target at this distance or beyond is never "nearest".
constexpr int kNoDistance = 999;
// Seven wandering steps in ten head for the middle of the standard board.
constexpr double kCentreBias = 0.7;
constexpr Position kBoardCentre{7, 7};
// A side's units wander toward the enemy's back row.
constexpr Position kPlayer1WanderGoal{0, 7};
constexpr Position kPlayer2WanderGoal{14, 7};

// Nearest to the goal first; cells at equal distance keep their scan order.
void sortTowards(std::vector<Position>& cells, const Position& goal) {
  std::stable_sort(cells.begin(), cells.end(),
                   [&](const Position& a, const Position& b) { return a.distanceTo(goal) < b.distanceTo(goal); });
}

}  // namespace

// --- Results ----------------------------------------------------------------------------------

BerserkActionResult BerserkActionResult::move(const Position& cell) {
  return {.type = BerserkActionType::move, .moveTarget = cell, .message = "Charges forward!"};
}

BerserkActionResult BerserkActionResult::attack(const UnitRef& target) {
  return {.type = BerserkActionType::attack,
          .attackTarget = target,
          .message = "Attacks " + target->card->name + " in a frenzy!"};
}

BerserkActionResult BerserkActionResult::moveAndAttack(const Position& cell, const UnitRef& target) {
  return {.type = BerserkActionType::moveAndAttack,
          .moveTarget = cell,
          .attackTarget = target,
          .message = "Charges toward " + target->card->name + "!"};
}

const BerserkActionResult& BerserkActionResult::wait() {
  static const BerserkActionResult kWait{.type = BerserkActionType::wait,
                                         .message = "Seethes with rage but has no target!"};
  return kWait;
}

// --- Classification ---------------------------------------------------------------------------

bool BerserkSystem::isBerserked(const UnitOnBoard& unit) { return unit.isBerserked(); }

bool BerserkSystem::isHostileToAll(const UnitOnBoard& unit) {
  if (!unit.feralBehavior) return false;
  switch (*unit.feralBehavior) {
    case FeralBehavior::hostile:
      return true;
    case FeralBehavior::hostileAfterAttacked:
      return unit.hasStatus(kHasBeenAttackedStatus);
    case FeralBehavior::passive:
    case FeralBehavior::retaliateOnly:
      return false;
  }
  return false;
}

bool BerserkSystem::isPassiveFeral(const UnitOnBoard& unit) {
  if (!unit.feralBehavior) return false;
  switch (*unit.feralBehavior) {
    case FeralBehavior::hostile:
      return false;
    case FeralBehavior::hostileAfterAttacked:
      return !unit.hasStatus(kHasBeenAttackedStatus);
    case FeralBehavior::passive:
    case FeralBehavior::retaliateOnly:
      return true;
  }
  return false;
}

bool BerserkSystem::isGrassLurker(const UnitOnBoard& unit) { return unit.hasStatus(kGrassLurkerStatus); }

// --- Decision ---------------------------------------------------------------------------------

BerserkActionResult BerserkSystem::decideAction(const UnitOnBoard& unit, const GameState& state) {
  if (!isBerserked(unit)) return BerserkActionResult::wait();
  _log(unit.card->name + " is berserked, deciding action...");

  const bool hostileToAll = isHostileToAll(unit);
  const bool passiveFeral = isPassiveFeral(unit);
  const bool grassLurker = isGrassLurker(unit);

  std::vector<UnitRef> targets;
  if (hostileToAll || !unit.owner) {
    targets = _getVisibleTargetsForHostile(unit, state);
  } else {
    for (const UnitRef& enemy : state.getPlayerUnits(opponentOf(*unit.owner)))
      if (enemy->hp >= 1 && state.isVisibleTo(enemy->position, *unit.owner)) targets.push_back(enemy);
  }
  std::vector<std::string> names;
  for (const UnitRef& target : targets) names.push_back(target->card->name);
  _log("  Visible targets: " + join(names, ", "));

  const bool mayAttack = !unit.hasAttacked && unit.canDeclareAttacks();
  if (!passiveFeral) {
    if (mayAttack) {
      std::vector<UnitRef> inRange;
      for (const UnitRef& target : targets)
        if (_isInAttackRange(unit, *target)) inRange.push_back(target);
      if (!inRange.empty()) {
        std::stable_sort(inRange.begin(), inRange.end(),
                         [](const UnitRef& a, const UnitRef& b) { return a->hp < b->hp; });
        const UnitRef& weakest = inRange.front();
        _log("  Attacking " + weakest->card->name + " (" + std::to_string(weakest->hp) + " HP)");
        return BerserkActionResult::attack(weakest);
      }
    }
    if (!unit.hasMoved && !targets.empty()) {
      UnitRef nearest;
      int nearestDistance = kNoDistance;
      for (const UnitRef& target : targets) {
        const int distance = _manhattanDistance(unit.position, target->position);
        if (distance < nearestDistance) {
          nearest = target;
          nearestDistance = distance;
        }
      }
      if (nearest) {
        if (const std::optional<Position> cell = _findBestMoveToward(unit, nearest->position, state)) {
          if (mayAttack && _wouldBeInAttackRange(*cell, *nearest, unit.attackRange)) {
            _log("  Moving to " + cell->toString() + " to attack " + nearest->card->name);
            return BerserkActionResult::moveAndAttack(*cell, nearest);
          }
          _log("  Moving toward " + nearest->card->name + " to " + cell->toString());
          return BerserkActionResult::move(*cell);
        }
      }
    }
  }

  if (!unit.hasMoved && grassLurker) {
    if (const std::optional<Position> cell = _findMoveTowardGrass(unit, state)) {
      _log("  No targets visible, lurking toward grass at " + cell->toString());
      return BerserkActionResult::move(*cell);
    }
  }
  if (!unit.hasMoved && !grassLurker) {
    const Position goal = _getWanderTarget(unit, state);
    if (const std::optional<Position> cell = _findBestMoveToward(unit, goal, state)) {
      _log("  No targets visible, moving toward " + goal.toString());
      return BerserkActionResult::move(*cell);
    }
    if (const std::optional<Position> cell = _findRandomMove(unit, state)) {
      _log("  Cannot path to target, moving randomly to " + cell->toString());
      return BerserkActionResult::move(*cell);
    }
  }

  _log("  No valid action available");
  return BerserkActionResult::wait();
}

std::vector<UnitRef> BerserkSystem::_getVisibleTargetsForHostile(const UnitOnBoard& unit,
                                                                 const GameState& state) const {
  const PositionSet* neutralSight = nullptr;
  if (!unit.owner) {
    const auto found = state.neutralVisionPositions.find(unit.instanceId);
    if (found == state.neutralVisionPositions.end()) return {};
    neutralSight = &found->second;
  }
  std::vector<UnitRef> targets;
  for (const UnitRef& other : state.allUnits()) {
    if (other->instanceId == unit.instanceId || other->hp < 1) continue;
    const bool seen =
        unit.owner ? state.isVisibleTo(other->position, *unit.owner) : neutralSight->contains(other->position);
    if (seen) targets.push_back(other);
  }
  return targets;
}

// --- Distances --------------------------------------------------------------------------------

bool BerserkSystem::_isInAttackRange(const UnitOnBoard& unit, const UnitOnBoard& target) {
  return _attackDistance(unit.position, target.position) <= unit.attackRange;
}

bool BerserkSystem::_wouldBeInAttackRange(const Position& cell, const UnitOnBoard& target, int range) {
  return _attackDistance(cell, target.position) <= range;
}

int BerserkSystem::_attackDistance(const Position& a, const Position& b) { return _manhattanDistance(a, b); }

int BerserkSystem::_manhattanDistance(const Position& a, const Position& b) {
  return std::abs(a.row - b.row) + std::abs(a.col - b.col);
}

// --- Movement ---------------------------------------------------------------------------------

std::vector<Position> BerserkSystem::_movementCandidates(const UnitOnBoard& unit, const GameState& state) const {
  const int move = unit.effectiveMoveWithItems();
  if (move < 1) return {};
  // A cell within the move's distance is a candidate only when the unit's ordinary movement can end
  // there this turn: a berserk unit is not steered, but it still cannot cross walls, water it must
  // stop in, or terrain it is bound away from.
  const PositionMap<PathResult> reachable = Pathfinder(state).getReachablePositions(unit);
  std::vector<Position> candidates;
  for (int dRow = -move; dRow <= move; ++dRow) {
    for (int dCol = -move; dCol <= move; ++dCol) {
      if (dRow == 0 && dCol == 0) continue;
      const Position cell{unit.position.row + dRow, unit.position.col + dCol};
      if (_canMoveTo(unit, cell, state) && reachable.contains(cell)) candidates.push_back(cell);
    }
  }
  return candidates;
}

bool BerserkSystem::_canMoveTo(const UnitOnBoard& unit, const Position& cell, const GameState& state) {
  const int size = state.boardSize();
  if (cell.row < 0 || cell.col < 0 || cell.row >= size || cell.col >= size) return false;
  if (_manhattanDistance(unit.position, cell) > unit.effectiveMoveWithItems()) return false;
  const Tile* tile = state.getTile(cell);
  if (tile == nullptr || !tile->canBeEntered()) return false;
  // Flyers too must land on a free cell.
  return state.unitAt(cell) == nullptr;
}

std::optional<Position> BerserkSystem::_findBestMoveToward(const UnitOnBoard& unit, const Position& goal,
                                                           const GameState& state) const {
  std::vector<Position> candidates = _movementCandidates(unit, state);
  if (candidates.empty()) return std::nullopt;
  // Staying is no candidate, so the best cell may lie farther from the goal than the unit does.
  sortTowards(candidates, goal);
  return candidates.front();
}

std::optional<Position> BerserkSystem::_findRandomMove(const UnitOnBoard& unit, const GameState& state) {
  std::vector<Position> candidates = _movementCandidates(unit, state);
  if (candidates.empty()) return std::nullopt;
  if (random.nextDouble() >= kCentreBias) {
    return candidates[static_cast<std::size_t>(random.nextInt(static_cast<std::int64_t>(candidates.size())))];
  }
  sortTowards(candidates, kBoardCentre);
  return candidates.front();
}

Position BerserkSystem::_getWanderTarget(const UnitOnBoard& unit, const GameState& state) {
  if (unit.owner == Player::player1) return kPlayer1WanderGoal;
  if (unit.owner == Player::player2) return kPlayer2WanderGoal;
  const int middle = state.boardSize() / 2;
  return Position{middle, middle};
}

std::optional<Position> BerserkSystem::_findMoveTowardGrass(const UnitOnBoard& unit, const GameState& state) {
  if (const Tile* own = state.getTile(unit.position); own != nullptr && own->providesConcealment()) {
    _log("  Already hiding in grass/bush, staying put");
    return std::nullopt;
  }
  std::optional<Position> bush;
  int bestDistance = kNoDistance;
  const int size = state.boardSize();
  for (int row = 0; row < size; ++row) {
    for (int col = 0; col < size; ++col) {
      const Position cell{row, col};
      const Tile* tile = state.getTile(cell);
      if (tile == nullptr || !tile->providesConcealment() || state.unitAt(cell) != nullptr) continue;
      const int distance = _manhattanDistance(unit.position, cell);
      if (distance < bestDistance) {
        bush = cell;
        bestDistance = distance;
      }
    }
  }
  if (bush) return _findBestMoveToward(unit, *bush, state);
  return _findRandomMove(unit, state);
}

void BerserkSystem::_log(const std::string& text) const {
  if (onLog) onLog(kBerserkSystemLogTag + text);
}

}  // namespace zv
