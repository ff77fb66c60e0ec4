#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/completer.h"
#include "core/async/delay_group.h"
#include "core/async/scheduler.h"
#include "core/async/task.h"
#include "core/log/log.h"
#include "game/chain/phase_window_waiter.h"
#include "game/chain/response_manager.h"
#include "game/core/models/game_enums.h"
#include "game/core/models/game_phase.h"
#include "game/core/models/player_state.h"
#include "game/core/models/unit_on_board.h"
#include "game/game_state.h"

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
  static constexpr int kHandLimit = 6;

  // Relays the response manager's lines to `onLog`; the scheduler and the manager outlive this
  // loop. Every pause of the loop runs on the scheduler.
  TurnManager(Scheduler& scheduler, ResponseManager& responseManager);
  // The response manager's callbacks point back at this loop.
  TurnManager(const TurnManager&) = delete;
  TurnManager& operator=(const TurnManager&) = delete;

  ResponseManager& responseManager;
  // The match; it outlives this loop. Null until `setGameState`.
  GameState* gameState = nullptr;

  // --- Slots, every one optional ---------------------------------------------------------------
  std::function<void(GamePhase)> onPhaseChanged;
  std::function<void(Player)> onPlayerTurnStart;
  log::Relay onLog;
  std::function<Task<void>(GamePhase)> onPhaseAnnouncement;
  std::function<void(const UnitRef&)> onBattlePhaseUnitTurn;
  std::function<Task<void>(UnitRef)> onBattleTurnStart;
  std::function<void()> onWaitingForBattleAction;
  // A person's standby phase now waits on `endStandbyPhase`.
  std::function<void()> onWaitingForStandby;
  std::function<Task<void>(UnitRef)> onBerserkAction;
  std::function<Task<void>(UnitRef)> onAutoNovaAction;
  // True: a Sun half of the cycle begins.
  std::function<Task<void>(bool)> onZephynShift;
  std::function<void(Player)> onTurnStartEffects;
  std::function<Task<void>(Player)> onEndOfTurn;
  // True: the player has discarded down to the hand limit.
  std::function<Task<bool>(PlayerState*)> onDiscardToHandLimit;
  // Whether a side is played on another machine (a networked peer, a seat of the game server):
  // its owner chooses what it discards, and this loop only waits for that. Null counts as false.
  std::function<bool(Player)> isPlayedElsewhere;
  // Waits until the side played elsewhere has discarded `count` cards over the hand limit.
  std::function<Task<void>(PlayerState*, int count)> onRemoteDiscardToHandLimit;
  // A computer side played here trimmed its hand to the limit: the cards at these indices went,
  // in that order (a networked host tells the other machine).
  std::function<void(Player, const std::vector<int>& indices, const std::vector<CardRef>& cards)> onComputerDiscarded;
  std::function<void()> onSyncUnitOverlays;
  std::function<Task<void>()> onBattlePhaseEnd;
  std::function<void()> onRecalculateAuras;
  std::function<Task<void>()> waitForAnimations;
  // Null counts as false.
  std::function<std::optional<bool>()> isCurrentPlayerAI;
  std::function<bool(Player)> isPlayerAI;
  // Whether every response window is passed at once (null counts as false).
  std::function<bool()> passesEveryResponseWindow;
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
  // `reset` for good: the loop can no longer start, and a response window wait ends too.
  void dispose();

  // Runs cycles until the game is over, the loop is reset or `isProcessingTurn` is cleared.
  // Returns at once without a match, while a loop runs, or once the game is over.
  Task<void> processTurn();
  // Ends the local human's main phase; outside that wait only a warning is printed.
  void endMainPhase();
  // Ends the local human's standby phase while it waits on optional standby effects.
  void endStandbyPhase();

  // --- The shared battle phase ------------------------------------------------------------------
  // Ends the wait for the local human's battle unit; nothing outside that wait.
  void completeBattleAction();
  // The acting unit waits ("<unit> waits"), and the human's wait ends.
  void skipBattleAction();
  // Prepares the order for a scenario that starts in the battle phase.
  void initializeBattlePhase();
  // One battle phase over the order that `initializeBattlePhase` prepared.
  Task<void> processBattlePhaseOnly();
  // The acting order: speed, then attack (both highest first), then card name; ties keep the
  // collection order (player 1's units, player 2's, the neutral ones).
  std::vector<UnitRef> _buildSharedBattleOrder() const;
  static std::string battleOrderText(const std::vector<UnitRef>& order);
  // The win-condition test; at a game over: the phase, its notice and the reason line.
  void _checkGameOver();

 private:
  // Thrown from a loop resumed after a reset: it unwinds without touching anything.
  struct Superseded {};

  Task<void> _runCycles(std::uint64_t generation);
  Task<void> _checkForZephynShift(std::uint64_t generation);
  Task<void> _processPlayerTurnPhases(std::uint64_t generation, Player player);
  void _processDotDamage(Player player);
  Task<void> _processDrawPhase(std::uint64_t generation);
  Task<void> _processStandbyPhase(std::uint64_t generation);
  Task<void> _processMainPhase(std::uint64_t generation);
  Task<void> _processEndPhase(std::uint64_t generation);
  Task<void> _processPreCombatPhase(std::uint64_t generation);
  Task<void> _processPostCombatPhase(std::uint64_t generation);
  void _tickAllUnitShields();
  void _tickAllUnitBuffsDebuffsBattlePhase();
  Task<void> _processSharedBattlePhase(std::uint64_t generation);
  Task<void> _runScenarioBattlePhase(std::uint64_t generation);
  // One unit's battle turn; the scenario phase plays owned units without the feral, berserk and
  // console branches.
  Task<void> _processBattleUnitTurn(std::uint64_t generation, UnitRef unit, bool scenario);
  Task<void> _closeBattlePhase(std::uint64_t generation);
  bool _hasOptionalStandbyEffects() const;
  bool _keepsBattleTurn(const UnitOnBoard& unit) const;

  // The waits of the loop; each checks afterwards that its loop is still the current one.
  Task<void> _pause(std::uint64_t generation, int ms);
  Task<void> _announce(std::uint64_t generation, GamePhase phase);
  Task<void> _openWindow(std::uint64_t generation, PhaseResponsePoint point);
  void _stopIfSuperseded(std::uint64_t generation) const;

  void _setPhase(GamePhase phase);
  bool _isCurrentPlayerAI() const;
  bool _isOver() const { return !gameState || gameState->phase == GamePhase::gameOver; }
  void _resetUnitFlags(Player player) const;
  void _log(const std::string& line) const;
  void _console(const std::string& line) const;
  // The match's channel, or the null channel while the manager has no match.
  const log::Channel& _channel() const;

  Scheduler& _scheduler;
  // The phase response windows: opening, waiting, and passing for the sides that cannot answer.
  PhaseWindowWaiter _windows;
  std::unique_ptr<DelayGroup> _pauses;
  // Advanced by every reset: a loop that wakes up under an older value stops at once.
  std::uint64_t _generation = 0;
  bool _disposed = false;
};

}  // namespace zv
