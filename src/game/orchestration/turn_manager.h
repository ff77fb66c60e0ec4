#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/async/completer.h"
#include "core/async/task.h"
#include "game/core/models/game_enums.h"
#include "game/core/models/game_phase.h"
#include "game/core/models/player_state.h"
#include "game/core/models/unit_on_board.h"
#include "game/game_state.h"
#include "game/response_manager.h"

namespace zv {

// The loop of one match: cycles of both player turns and the shared battle phase, from the first
// draw phase after set-up until the game is over. It owns no rules beyond pacing, waiting and
// routing; everything else it reaches through the slots below, which its owners fill: the match
// owner the turn-start effects, the automatic battle actions and the aura recalculation, the match
// controller the rest. "AI" in the slot names means a side not played by the local human, a remote
// peer included. The match owner keeps one per match around its response manager.
class TurnManager {
 public:
  static constexpr const char* kResetMessage = "Game reset";
  static constexpr int kDefaultAIPacingDelayMs = 400;
  static constexpr int kDefaultAIActionDelayMs = 600;

  // Relays the response manager's lines to `onLog`; the manager outlives this loop.
  explicit TurnManager(ResponseManager& responseManager);
  // The response manager's callbacks point back at this loop.
  TurnManager(const TurnManager&) = delete;
  TurnManager& operator=(const TurnManager&) = delete;

  ResponseManager& responseManager;
  // The match; it outlives this loop. Null until `setGameState`.
  GameState* gameState = nullptr;

  // --- Slots, every one optional ---------------------------------------------------------------
  std::function<void(GamePhase)> onPhaseChanged;
  std::function<void(Player)> onPlayerTurnStart;
  std::function<void(const std::string&)> onLog;
  std::function<Task<void>(GamePhase)> onPhaseAnnouncement;
  std::function<void(const UnitRef&)> onBattlePhaseUnitTurn;
  std::function<Task<void>(UnitRef)> onBattleTurnStart;
  std::function<void()> onWaitingForBattleAction;
  std::function<Task<void>(UnitRef)> onBerserkAction;
  std::function<Task<void>(UnitRef)> onAutoNovaAction;
  // True: a Sun half of the cycle begins.
  std::function<Task<void>(bool)> onZephynShift;
  std::function<void(Player)> onTurnStartEffects;
  std::function<Task<void>(Player)> onEndOfTurn;
  // True: the player has discarded down to the hand limit.
  std::function<Task<bool>(PlayerState*)> onDiscardToHandLimit;
  std::function<void()> onSyncUnitOverlays;
  std::function<Task<void>()> onBattlePhaseEnd;
  std::function<void()> onRecalculateAuras;
  std::function<Task<void>()> waitForAnimations;
  // Null counts as false.
  std::function<std::optional<bool>()> isCurrentPlayerAI;
  std::function<bool(Player)> isPlayerAI;
  std::function<Task<void>()> onAIMainPhase;
  std::function<Task<void>(UnitRef)> onAIBattleUnit;

  // --- Loop state -------------------------------------------------------------------------------
  // The pause before a non-local side's phases, and the one that stands in for a missing computer
  // callback.
  int aiPacingDelayMs = kDefaultAIPacingDelayMs;
  int aiActionDelayMs = kDefaultAIActionDelayMs;
  // Clearing it stops a running loop at its next step.
  bool isProcessingTurn = false;
  bool isWaitingForPlayerAction = false;
  std::optional<Completer<>> responseWindowCompleter;
  std::optional<Completer<>> actionCompleter;
  std::optional<Completer<>> phaseEndCompleter;
  bool isWaitingForBattleAction = false;
  std::optional<Completer<>> battleActionCompleter;
  UnitRef currentBattleUnit;
  std::vector<UnitRef> battleOrder;
  int currentBattleIndex = 0;
  // The Sun (true) or Moon half last announced; unset before the first shift.
  std::optional<bool> lastSunPhase;

  // Also hands the match to the response manager.
  void setGameState(GameState* state);
  // A human main phase is waiting to be ended.
  bool hasActionCompleter() const { return actionCompleter && !actionCompleter->isCompleted(); }
  // Stops and clears the loop: every pending wait fails with "Game reset", which ends a waiting loop
  // quietly; the response manager closes its window. The match owner calls it before a new match.
  void reset();

 private:
  void _handleResponseWindowOpened(ResponseWindow& window);
  void _handleResponseWindowClosed();
  void _log(const std::string& line) const;
};

}  // namespace zv
