/*
 * Plays one side's script through the game manager, which may refuse any move or attack by
 * returning a reason. The main phase walks the script from a stored place and steps over moves and
 * attacks; a unit's battle turn first tries the attacks open to any unit, then that unit's own
 * steps. Both entry points share the place in the script and the flag that marks it as finished.
 * Steps run as coroutines that can pause, and disposal releases those pauses and unwinds the
 * waiting step by an exception caught in the entry points.
 */
#include "scenarios/scenario_ai_controller.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <utility>

#include <fmt/format.h>

#include "game/core/models/game_phase.h"
#include "game/game_state.h"
#include "game/orchestration/game_manager.h"

namespace zv {

namespace {

// An unset target type counts as fixed, so only a dynamic step may have `targetType` dereferenced.
bool scriptedIsDynamic(const ScenarioAction& step) {
  return step.targetType.has_value() && *step.targetType != ScenarioTargetType::fixed;
}

// Such a step belongs to no particular unit: the second part of a battle turn never matches it,
// and the first part handles it if it is a dynamic attack.
bool scriptedNamesNoUnit(const ScenarioAction& step) {
  return !step.unitId && !step.unitInstanceId && !step.unitAtPosition;
}

// Divides the script between the phases: the main phase steps over these two types, and a battle
// turn starts no others.
bool scriptedIsBattleStep(const ScenarioAction& step) {
  return step.type == ScenarioActionType::move || step.type == ScenarioActionType::attack;
}

// The step's own manifest, else the attacker's first basic attack, else none.
std::optional<std::string> scriptedManifestFor(const ScenarioAction& step, const UnitOnBoard& unit) {
  if (step.manifest) return step.manifest;
  if (!unit.basicAttackManifests.empty()) return unit.basicAttackManifests.front();
  return std::nullopt;
}

std::string scriptedStepName(const ScenarioAction& step) { return step.label ? *step.label : step.toString(); }

}  // namespace

// Inside the initialiser list `settings` means the parameter, which is moved into the member of
// the same name. The delays run on the game manager's own scheduler.
ScenarioAIController::ScenarioAIController(GameManager& gameManager, ScenarioAISettings settings, Player player)
    : gameManager(gameManager),
      settings(std::move(settings)),
      player(player),
      _delays(std::make_unique<DelayGroup>(gameManager.scheduler())) {}

ScenarioAIController::~ScenarioAIController() = default;

void ScenarioAIController::dispose() {
  if (_disposed) return;
  // The flag must be set before the delays are released: a released step checks it on waking, and
  // with the old value it would go on to act in the game.
  _disposed = true;
  _delays->releaseAll();
}

const std::vector<ScenarioAction>& ScenarioAIController::_script() const {
  return player == Player::player1 ? settings.player1Actions : settings.player2Actions;
}

// Needs a game state to be present. It is fetched anew at each call, so code that runs after a
// pause works on the current one.
GameState& ScenarioAIController::_state() const { return *gameManager.gameState; }

// --- The place in the script ---------------------------------------------------------------------

std::optional<ScenarioAction> ScenarioAIController::currentAction() {
  // Returns a copy, which the main phase keeps in its own coroutine frame while the step is
  // pausing. An empty script gives no step and does not set `_finished`.
  const std::vector<ScenarioAction>& script = _script();
  if (_finished || script.empty()) return std::nullopt;
  if (_actionIndex >= static_cast<int>(script.size())) {
    if (!settings.loopActions) {
      _finished = true;
      return std::nullopt;
    }
    _actionIndex = 0;
  }
  return script[static_cast<std::size_t>(_actionIndex)];
}

// With two steps and the place at 1, the increment gives 2, which is past the end: a looping
// script goes back to 0, any other is finished. Nothing here clears `_finished` again.
void ScenarioAIController::_advanceAction() {
  ++_actionIndex;
  if (_actionIndex < static_cast<int>(_script().size())) return;
  if (settings.loopActions)
    _actionIndex = 0;
  else
    _finished = true;
}

// --- The main phase ------------------------------------------------------------------------------

Task<bool> ScenarioAIController::processMainPhase() {
  // Each call looks at no more steps than the script holds. Without this bound a looping script
  // with neither pass nor endPhase would keep the main phase going forever.
  const std::size_t limit = _script().size();
  try {
    for (std::size_t looked = 0; looked < limit && !_disposed; ++looked) {
      const std::optional<ScenarioAction> step = currentAction();
      if (!step) break;
      if (step->type == ScenarioActionType::endPhase) {
        _log("main phase: end of phase");
        // Moves past the marker before stopping. With endPhase, move, attack the place is then 1,
        // so the battle phase begins at the move and the main phase has not stepped over it.
        _advanceAction();
        break;
      }
      if (scriptedIsBattleStep(*step)) {
        _log("main phase: steps over the battle step " + scriptedStepName(*step));
        _advanceAction();
        continue;
      }
      // The result is ignored on purpose of the walk: a step that fails is passed like one that
      // succeeds and is not retried in this round.
      co_await _executeAction(*step);
      _advanceAction();
      // Looks at the type of the script's own step, not of a fallback that ran in its place. A
      // pass therefore ends the phase even when its condition failed, and a fallback of type pass
      // does not end it.
      if (step->type == ScenarioActionType::pass) break;
    }
  } catch (const Stopped&) {
  }
  // Also reached after disposal during a pause; the place then stays on the interrupted step,
  // since the exception skips the advance.
  co_return true;
}

// --- A unit's battle turn ------------------------------------------------------------------------

Task<bool> ScenarioAIController::processBattleUnit(UnitRef unit) {
  // A battle turn has two parts, and a successful attack in the first ends it, so the unit's own
  // steps are then not looked at.
  if (_disposed || unit == nullptr) co_return true;
  const std::vector<ScenarioAction>& script = _script();

  // The attacks that name no unit, tried on whatever target this unit finds; no pauses, no
  // conditions, and the place in the script stays where it is.
  for (const ScenarioAction& step : script) {
    // The scan covers the whole script wherever the place is, even when the script is finished,
    // which is how dynamic attacks go on after the last step.
    if (!scriptedIsBattleStep(step) || !scriptedNamesNoUnit(step) || !scriptedIsDynamic(step)) continue;
    if (unit->hasAttacked || unit->isTapped) continue;
    const std::optional<Position> target = _resolveDynamicTarget(*step.targetType, *unit);
    if (!target || step.type == ScenarioActionType::move) continue;
    if (unit->attackRange < _calculateAttackDistance(unit->position, *target)) continue;
    // A refused attack does not end the scan; the next open attack in the script gets its chance,
    // with its own target.
    if (_attackFrom(unit, *target, scriptedManifestFor(step, *unit))) {
      _log(fmt::format("{} attacks {} ({})", unit->card->name, target->toString(), scriptedStepName(step)));
      co_return true;
    }
  }

  // The unit's own steps, from the script's place on: a move may be followed by an attack.
  try {
    // Searches with a local index so that a unit with no step of its own leaves the shared place
    // untouched for the units after it.
    int index = _actionIndex;
    for (std::size_t looked = 0; looked < script.size() && !_disposed; ++looked, ++index) {
      if (index >= static_cast<int>(script.size())) {
        if (!settings.loopActions) break;
        index = 0;
      }
      if (_finished) break;
      const ScenarioAction& step = script[static_cast<std::size_t>(index)];
      bool matches = false;
      // Only the first selector set is compared, in the same order as in _findUnit. The cell is
      // compared with where the unit stands now: after a step moves it from (5,3) to (5,4), a
      // following step selected by cell must name (5,4).
      if (step.unitInstanceId)
        matches = *step.unitInstanceId == unit->instanceId;
      else if (step.unitAtPosition)
        matches = *step.unitAtPosition == unit->position;
      else if (step.unitId)
        matches = *step.unitId == unit->card->id;
      if (!matches || !scriptedIsBattleStep(step)) continue;

      // Moves the shared place to the match and so drops the steps before it. In a script of four
      // with the place at 1 and a match at 3, steps 1 and 2 are passed; the advance then gives 4,
      // which wraps to 0 or finishes the script.
      _actionIndex = index;
      co_await _executeAction(step);
      _advanceAction();
      // The turn ends after an attack step whether or not it succeeded. After a move the search
      // goes on, so the same unit can still attack.
      if (step.type == ScenarioActionType::attack) co_return true;
    }
  } catch (const Stopped&) {
  }
  co_return true;
}

// --- Carrying out a step -------------------------------------------------------------------------

Task<bool> ScenarioAIController::_executeAction(const ScenarioAction& step) {
  // Walks the fallback chain by pointer, without recursion or copies. The pointers stay valid
  // across the pauses because the awaiting caller keeps the first step alive, and each step owns
  // its fallback.
  const ScenarioAction* current = &step;
  while (current->condition && !_checkCondition(*current->condition)) {
    if (!current->fallbackAction) {
      _log("condition fails, no fallback: " + scriptedStepName(*current));
      co_return false;
    }
    _log("condition fails, fallback for " + scriptedStepName(*current));
    current = current->fallbackAction.get();
  }
  // Conditions are checked before this pause and not again after it, while units and targets are
  // looked up afterwards, on the state as it then is.
  if (settings.actionDelayMs > 0) co_await _pause(settings.actionDelayMs);
  _log("runs " + scriptedStepName(*current));

  switch (current->type) {
    case ScenarioActionType::move:
      co_return co_await _executeMove(*current);
    case ScenarioActionType::attack:
      co_return co_await _executeAttack(*current);
    case ScenarioActionType::castCard:
    case ScenarioActionType::equipItem:
    case ScenarioActionType::useItem:
    case ScenarioActionType::socketCard:
    case ScenarioActionType::castFromSocket:
      co_return _reportUnplayedStep(*current);
    // The main phase handles an endPhase of the script itself, so one arrives here only as a
    // fallback, where it counts as done and does not end the phase.
    case ScenarioActionType::endPhase:
    case ScenarioActionType::pass:
      co_return true;
    case ScenarioActionType::wait:
      // Comes on top of the general delay: an `actionDelayMs` of 500 and a `waitMs` of 1000 make
      // 1500 ms in all.
      if (current->waitMs) co_await _pause(*current->waitMs);
      co_return true;
  }
  co_return false;
}

Task<bool> ScenarioAIController::_executeMove(const ScenarioAction& step) {
  const UnitRef unit = _findUnit(step);
  if (!unit) {
    _log("move: no unit for " + scriptedStepName(step));
    co_return false;
  }
  std::optional<Position> target = _getEffectiveTarget(step, *unit);
  if (!target) {
    _log("move: no target for " + scriptedStepName(step));
    co_return false;
  }
  // A dynamic target is a cell where a unit stands, so the move goes to a free cell nearer to it.
  // If none is nearer, the target's own cell is passed on and moveUnit decides. A fixed cell is
  // never replaced.
  if (scriptedIsDynamic(step)) {
    if (const std::optional<Position> closer = _findBestMoveToward(*unit, *target)) target = closer;
  }
  const std::optional<std::string> refusal = gameManager.moveUnit(unit, *target);
  if (refusal) _log(fmt::format("move of {} to {} refused: {}", unit->card->name, target->toString(), *refusal));
  co_return !refusal;
}

Task<bool> ScenarioAIController::_executeAttack(const ScenarioAction& step) {
  const UnitRef unit = _findUnit(step);
  if (!unit) {
    // Reached both when the step names no unit and when the named one cannot be found, so a
    // dynamic attack passes to another own unit if its first choice is gone.
    if (scriptedIsDynamic(step)) co_return _attackWithAnyUnit(step);
    _log("attack: no unit for " + scriptedStepName(step));
    co_return false;
  }
  const std::optional<Position> target = _getEffectiveTarget(step, *unit);
  if (!target) {
    _log("attack: no target for " + scriptedStepName(step));
    co_return false;
  }
  // Checked here so that the log can name the cell and the attacker; the game manager is not asked
  // at all.
  if (!_isInAttackRange(*unit, *target)) {
    _log(fmt::format("attack: {} is out of {}'s range", target->toString(), unit->card->name));
    co_return false;
  }
  co_return _attackFrom(unit, *target, scriptedManifestFor(step, *unit));
}

bool ScenarioAIController::_attackWithAnyUnit(const ScenarioAction& step) {
  // A copy: an attack may remove a unit from the index being walked.
  const std::vector<UnitRef> byCell = [this] {
    std::vector<UnitRef> units;
    for (const auto& [cell, unit] : _state().unitsByPosition()) units.push_back(unit);
    return units;
  }();
  for (const UnitRef& unit : byCell) {
    // The list is a snapshot, so each unit is checked against the current index of units before it
    // is used, besides being own and still able to attack.
    if (!_isOwn(*unit) || unit->hasAttacked || unit->isTapped || !_state().unitsById().contains(unit->instanceId))
      continue;
    const std::optional<Position> target =
        scriptedIsDynamic(step) ? _resolveDynamicTarget(*step.targetType, *unit) : step.targetPosition;
    if (!target) continue;
    // A dynamic type can also point at the own side, as closestAlly and myChampion do, so the cell
    // must be confirmed to hold an enemy.
    const UnitRef there = _state().unitAt(*target);
    if (!there || !_isEnemy(*there) || !_isInAttackRange(*unit, *target)) continue;
    // The first accepted attack ends the search, so one step gives at most one attack; after a
    // refusal the next unit is tried.
    if (_attackFrom(unit, *target, scriptedManifestFor(step, *unit))) return true;
  }
  return false;
}

bool ScenarioAIController::_attackFrom(const UnitRef& unit, const Position& target,
                                       const std::optional<std::string>& manifest) {
  // The defender is looked up at the moment of attack, since a fixed target cell may be empty by
  // now.
  const UnitRef defender = _state().unitAt(target);
  if (!defender) {
    _log("attack: nobody stands on " + target.toString());
    return false;
  }
  const std::optional<std::string> refusal = gameManager.attackWithUnit(unit, defender, manifest);
  if (refusal) _log(fmt::format("attack of {} on {} refused: {}", unit->card->name, defender->card->name, *refusal));
  return !refusal;
}

// Logs the step and returns false without touching the game. The hand is searched only to make the
// log line more useful, and the main phase still moves past the step.
bool ScenarioAIController::_reportUnplayedStep(const ScenarioAction& step) {
  if (step.cardId) {
    const bool held = _findCardInHand(*step.cardId) != nullptr;
    _log(fmt::format("{} is not carried out (card {} {})", scriptedStepName(step), *step.cardId,
                     held ? "in hand" : "not in hand"));
  } else {
    _log(scriptedStepName(step) + " is not carried out");
  }
  return false;
}

// --- Looking things up ---------------------------------------------------------------------------

UnitRef ScenarioAIController::_findUnit(const ScenarioAction& step) const {
  // The first selector that is set decides alone. If `unitInstanceId` is set and finds nothing,
  // the result is null even when `unitId` would have matched. With several own units of one card,
  // the first in the index is taken.
  const GameState& state = _state();
  if (step.unitInstanceId) {
    for (const auto& [id, unit] : state.unitsById())
      if (unit->instanceId == *step.unitInstanceId && _isOwn(*unit)) return unit;
    return nullptr;
  }
  if (step.unitAtPosition) {
    const UnitRef unit = state.unitAt(*step.unitAtPosition);
    return unit && _isOwn(*unit) ? unit : nullptr;
  }
  if (step.unitId) {
    for (const auto& [id, unit] : state.unitsById())
      if (_isOwn(*unit) && unit->card->id == *step.unitId) return unit;
  }
  return nullptr;
}

CardRef ScenarioAIController::_findCardInHand(const std::string& cardId) const {
  // Hand entries may be null and are skipped. With duplicates the first match is returned.
  for (const CardRef& card : _state().getPlayerState(player).hand)
    if (card && card->id == cardId) return card;
  return nullptr;
}

std::optional<Position> ScenarioAIController::_getEffectiveTarget(const ScenarioAction& step,
                                                                  const UnitOnBoard& unit) const {
  if (!scriptedIsDynamic(step)) return step.targetPosition;
  return _resolveDynamicTarget(*step.targetType, unit);
}

// Finds the cell a dynamic type means for this unit, or nothing if no unit qualifies. Range is not
// considered, so callers must check it before attacking.
std::optional<Position> ScenarioAIController::_resolveDynamicTarget(ScenarioTargetType type,
                                                                    const UnitOnBoard& unit) const {
  const GameState& state = _state();
  const Position from = unit.position;
  std::optional<Position> best;
  int bestValue = 0;
  // Keeps the cell only on a strictly better value, so the first cell met wins a tie.
  const auto keepLowest = [&](const Position& cell, int value) {
    if (value < bestValue) {
      bestValue = value;
      best = cell;
    }
  };

  switch (type) {
    case ScenarioTargetType::fixed:
      return std::nullopt;
    case ScenarioTargetType::enemyChampion:
    case ScenarioTargetType::myChampion: {
      const Player side = type == ScenarioTargetType::myChampion ? player : opponentOf(player);
      const CardRef& champion = state.getPlayerState(side).championCard;
      if (!champion) return std::nullopt;
      // The champion is recognised by owner and card id together, since both sides may play the
      // same card. Once it is off the board there is no target.
      for (const auto& [cell, other] : state.unitsByPosition())
        if (other->owner == side && other->card->id == champion->id) return cell;
      return std::nullopt;
    }
    case ScenarioTargetType::adjacentEnemy:
      // The cells come sides first, then diagonals, so an enemy beside the unit is preferred. A
      // diagonal one is at attack distance 2 and may be out of range for the caller's check.
      for (const Position& cell : _getAdjacentPositions(from, state.boardSize())) {
        const UnitRef there = state.unitAt(cell);
        if (there && _isEnemy(*there)) return cell;
      }
      return std::nullopt;
    case ScenarioTargetType::closestEnemy:
      // A starting value above any distance on boards of ordinary size: corner to corner on a 32
      // by 12 board is 31 + 11 = 42. With enemies at distances 3, 2 and 2, the second one is kept.
      bestValue = 999;
      for (const auto& [cell, other] : state.unitsByPosition())
        if (_isEnemy(*other)) keepLowest(cell, _manhattanDistance(from, cell));
      return best;
    case ScenarioTargetType::enemyCastle:
      for (const auto& [cell, other] : state.unitsByPosition()) {
        if (!_isEnemy(*other) || !other->card->stats || !other->card->stats->isStructure) continue;
        std::string name = other->card->name;
        // The lambda takes an unsigned char because std::tolower is undefined for negative values,
        // which a plain char can hold for non-ASCII letters.
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (name.find("castle") != std::string::npos) return cell;
      }
      return std::nullopt;
    case ScenarioTargetType::closestAlly:
      bestValue = 999;
      // The unit itself is excluded by address, so `unit` must be the object on the board and not
      // a copy; a copy would find its original at distance 0.
      for (const auto& [cell, other] : state.unitsByPosition())
        if (_isOwn(*other) && other.get() != &unit) keepLowest(cell, _manhattanDistance(from, cell));
      return best;
    case ScenarioTargetType::lowestHpEnemy:
      bestValue = 99999;
      for (const auto& [cell, other] : state.unitsByPosition())
        if (_isEnemy(*other)) keepLowest(cell, other->hp);
      return best;
    case ScenarioTargetType::highestThreatEnemy:
      // Starts below zero so that enemies without a threat tag, which count as 0, can still be
      // chosen. Only a higher value replaces the best, so the first cell wins a tie.
      bestValue = -1;
      for (const auto& [cell, other] : state.unitsByPosition()) {
        if (!_isEnemy(*other)) continue;
        const auto& tags = other->card->aiTags;
        const int threat = tags && tags->threatLevel ? static_cast<int>(*tags->threatLevel) : 0;
        if (threat > bestValue) {
          bestValue = threat;
          best = cell;
        }
      }
      return best;
  }
  return std::nullopt;
}

// Picks the free cell within the unit's reach that is nearest to the target. Paths and terrain are
// not examined here; moveUnit has the final word on the chosen cell.
std::optional<Position> ScenarioAIController::_findBestMoveToward(const UnitOnBoard& unit,
                                                                  const Position& target) const {
  const GameState& state = _state();
  const int reach = unit.effectiveMoveWithItems();
  const int last = state.boardSize() - 1;
  // Starting from the present distance means only a real approach is returned: standing still is
  // never better, and with no nearer free cell the result is empty.
  int bestDistance = _manhattanDistance(unit.position, target);
  std::optional<Position> best;
  for (int dr = -reach; dr <= reach; ++dr) {
    for (int dc = -reach; dc <= reach; ++dc) {
      // Trims the square to a diamond of steps; a reach of 2 leaves 13 of 25 cells, the unit's own
      // included.
      if (std::abs(dr) + std::abs(dc) > reach) continue;
      const Position cell{unit.position.row + dr, unit.position.col + dc};
      if (cell.row < 0 || cell.row > last || cell.col < 0 || cell.col > last) continue;
      if (cell != unit.position && state.unitsByPosition().contains(cell)) continue;
      const int distance = _manhattanDistance(cell, target);
      // On a tie the lowest row wins, then the lowest column. From (5,5) towards (7,7) with reach
      // 2, the cells (5,7), (6,6) and (7,5) all end at distance 2, and (5,7) is met first.
      if (distance < bestDistance) {
        bestDistance = distance;
        best = cell;
      }
    }
  }
  return best;
}

// Every member that is set must hold. The phase is compared by its name as text, so a misspelt
// name never matches and the condition fails each time.
bool ScenarioAIController::_checkCondition(const ScenarioCondition& condition) const {
  const GameState& state = _state();
  if (condition.requiredPhase && kGamePhaseTable.name(state.phase) != *condition.requiredPhase) return false;
  if (condition.minFlow && state.getPlayerState(player).flow < *condition.minFlow) return false;
  if (condition.unitAtPosition) {
    const UnitRef unit = state.unitAt(*condition.unitAtPosition);
    if (!unit || !_isOwn(*unit)) return false;
    // Both bounds are inclusive: with `minHp` 5, a unit at 5 passes and one at 4 does not.
    if (condition.minHp && unit->hp < *condition.minHp) return false;
    if (condition.maxHp && unit->hp > *condition.maxHp) return false;
  }
  if (condition.targetExists && !state.unitAt(*condition.targetExists)) return false;
  return true;
}

// --- Cells and distances -------------------------------------------------------------------------

std::vector<Position> ScenarioAIController::_getAdjacentPositions(const Position& cell, int boardSize) {
  // The order matters, because the search for an adjacent enemy takes the first hit: left, right,
  // up, down, then the diagonals. The corner (0,0) yields (0,1), (1,0) and (1,1).
  static constexpr int kOffsets[8][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}, {-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
  std::vector<Position> cells;
  for (const auto& [dr, dc] : kOffsets) {
    const Position next{cell.row + dr, cell.col + dc};
    if (next.row >= 0 && next.row < boardSize && next.col >= 0 && next.col < boardSize) cells.push_back(next);
  }
  return cells;
}

int ScenarioAIController::_manhattanDistance(const Position& a, const Position& b) {
  return std::abs(a.row - b.row) + std::abs(a.col - b.col);
}

// A diagonal step costs 2, the same as going round the corner, so the sum equals the Manhattan
// distance. From (8,8) to (7,7) it is 0 + 0 + 2 = 2, out of reach for an attack range of 1.
int ScenarioAIController::_calculateAttackDistance(const Position& a, const Position& b) {
  const int dr = std::abs(a.row - b.row);
  const int dc = std::abs(a.col - b.col);
  const int diagonal = std::min(dr, dc);
  return (dr - diagonal) + (dc - diagonal) + 2 * diagonal;
}

bool ScenarioAIController::_isInAttackRange(const UnitOnBoard& unit, const Position& cell) const {
  return unit.attackRange >= _calculateAttackDistance(unit.position, cell);
}

// --- Pauses and diagnostics ----------------------------------------------------------------------

Task<void> ScenarioAIController::_pause(std::int64_t ms) {
  // Checked on both sides of the wait: before it, because a wait begun after disposal would miss
  // the release; after it, because the wait may have ended through that release.
  _stopIfDisposed();
  co_await _delays->wait(ms);
  _stopIfDisposed();
}

// An exception rather than a return value, so that the nested step coroutines need no checks of
// their own and the whole turn ends at the entry point's catch.
void ScenarioAIController::_stopIfDisposed() const {
  if (_disposed) throw Stopped{};
}

// Callers build their text before this check, so switching off `verboseLogging` saves the output
// but not the formatting.
void ScenarioAIController::_log(std::string_view line) const {
  if (settings.verboseLogging) gameManager.log().debug("[ScenarioAI] {} {}", kPlayerTable.name(player), line);
}

}  // namespace zv
