#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/async/delay_group.h"
#include "core/async/task.h"
#include "game/core/models/game_enums.h"
#include "game/core/models/position.h"
#include "game/core/models/unit_on_board.h"
#include "models/card_model.h"
#include "scenarios/scenario_action.h"

namespace zv {

class GameManager;
class GameState;

// The scripted opponent of a scenario: one side of the match played from the scenario's fixed list
// of steps instead of by the computer opponent. It does not think: it walks its script, looks up
// the units and cells a step names and calls the match engine's immediate action methods, without
// movement animations. The main phase and the battle phase share one place in the script. Steps
// that play cards (cast, equip, use, socket, cast from a socket) are looked up but never carried
// out: they report failure and change nothing. Its pauses run on the match's scheduler at the
// script's own times, not scaled by the animation speed.
class ScenarioAIController {
 public:
  // The manager outlives the controller; the settings are the scenario's and never change.
  ScenarioAIController(GameManager& gameManager, ScenarioAISettings settings, Player player);
  ScenarioAIController(const ScenarioAIController&) = delete;  // its pauses point back at it
  ScenarioAIController& operator=(const ScenarioAIController&) = delete;
  ~ScenarioAIController();

  GameManager& gameManager;
  const ScenarioAISettings settings;
  const Player player;

  // The step the script stands at; none once a script that does not loop has run out, or for an
  // empty one. A looping script that reached its end starts again here.
  std::optional<ScenarioAction> currentAction();
  int actionIndex() const { return _actionIndex; }
  bool isFinished() const { return _finished; }

  // The side's main phase: at most one pass through the script, carrying out every step up to and
  // including the next pass and stepping over the battle steps. Always completes with true.
  Task<bool> processMainPhase();
  // One battle turn of one of the side's units: first the script's attacks that name no unit, on
  // whatever target they find for this one; then the steps that name this unit, from the script's
  // place on, a move possibly followed by an attack. Always completes with true.
  Task<bool> processBattleUnit(UnitRef unit);

  // Ends every pause at once and stops the running steps from acting afterwards.
  void dispose();
  bool isDisposed() const { return _disposed; }

  // (row, col − 1), (row, col + 1), (row − 1, col), (row + 1, col), then the four diagonals, kept
  // inside the board square 0 … boardSize − 1.
  static std::vector<Position> _getAdjacentPositions(const Position& cell, int boardSize);
  static int _manhattanDistance(const Position& a, const Position& b);
  // Straight steps count one and diagonal steps two: |Δrow| + |Δcol|.
  static int _calculateAttackDistance(const Position& a, const Position& b);

 private:
  // Thrown out of a pause once the controller is disposed: the step unwinds without acting.
  struct Stopped {};

  void _advanceAction();
  const std::vector<ScenarioAction>& _script() const;
  Task<bool> _executeAction(const ScenarioAction& step);
  Task<bool> _executeMove(const ScenarioAction& step);
  Task<bool> _executeAttack(const ScenarioAction& step);
  bool _attackWithAnyUnit(const ScenarioAction& step);
  // Looks up what a card step names and reports false: such steps are not carried out.
  bool _reportUnplayedStep(const ScenarioAction& step);
  bool _attackFrom(const UnitRef& unit, const Position& target, const std::optional<std::string>& manifest);

  UnitRef _findUnit(const ScenarioAction& step) const;
  CardRef _findCardInHand(const std::string& cardId) const;
  std::optional<Position> _getEffectiveTarget(const ScenarioAction& step, const UnitOnBoard& unit) const;
  std::optional<Position> _resolveDynamicTarget(ScenarioTargetType type, const UnitOnBoard& unit) const;
  std::optional<Position> _findBestMoveToward(const UnitOnBoard& unit, const Position& target) const;
  bool _isInAttackRange(const UnitOnBoard& unit, const Position& cell) const;
  bool _checkCondition(const ScenarioCondition& condition) const;
  bool _isOwn(const UnitOnBoard& unit) const { return unit.owner == player; }
  bool _isEnemy(const UnitOnBoard& unit) const { return unit.owner && *unit.owner != player; }

  Task<void> _pause(std::int64_t ms);
  void _stopIfDisposed() const;
  void _log(std::string_view line) const;
  GameState& _state() const;

  int _actionIndex = 0;
  bool _finished = false;
  bool _disposed = false;
  std::unique_ptr<DelayGroup> _delays;
};

}  // namespace zv
