#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/async/completer.h"
#include "core/async/delay_group.h"
#include "core/async/task.h"
#include "core/async/task_scope.h"
#include "game/core/models/game_enums.h"
#include "game/core/models/player_state.h"
#include "game/core/models/position.h"
#include "game/core/models/unit_on_board.h"
#include "game/network/game_action_message.h"
#include "game/network/game_message.h"
#include "models/card_model.h"

namespace zv {

class GameManager;
class SpellEffectExecutor;
class TurnManager;

// How a remote player waits for the peer's plays.
struct RemotePlayerOptions {
  // A main-phase play (a summon, a spell, a socket, ...) waits in the queue until the turn loop
  // waits on the remote side's main phase; an item or ability use until it waits on that side's
  // main phase or one of its units' battle turns. The peer's loop may run ahead of this one (its pauses
  // after the battle phase end sooner), and a play applied while this machine is still in the
  // battle phase would be refused here and applied there. Off where no turn loop runs, and on the
  // game server, whose match always waits when a message comes.
  bool holdMainPhaseActions = true;
  // Every action that may carry a fingerprint notes this machine's at its settled point, for
  // `settledFingerprint`, whether or not the peer stamped it. Off on the game server, which reads
  // no settled point: there only an action that carries a fingerprint takes one, to compare it.
  bool settleUnstampedActions = true;
};

// An action the peer had applied that came out otherwise here: this machine's fingerprint at the
// same point was not the one the action carried, or this machine refused the action.
struct MatchSplit {
  GameActionMessage action;
  std::uint64_t expected = 0;
  std::optional<std::uint64_t> found;  // none when the action was refused here
  std::optional<std::string> refusal;
};

// Plays the side of a networked match that a peer plays on another machine: it applies the peer's
// "game_action" messages to this machine's copy of the match through the same GameManager actions a
// local player uses, and stands in for that side when the turn loop waits on it.
//
// Every action of the peer passes one queue in arrival order; each is finished (its announcement,
// resolution, chains and result) before the next starts. An action is applied only for
// `remotePlayer` and only when the engine accepts it: a unit of the other side is refused with
// "Not your unit", an action the engine would apply for the local side with "Not your turn", and
// an engine refusal is answered with the engine's text and changes nothing.
//
// The match controller wires it in: the remote side's main phase to `processRemoteMainPhase`, each
// battle turn of a remote unit to `processRemoteBattleUnit`, and every action the peer sent (or, online,
// each opponent result turned back into an action) to `handleGameAction`. The owner disposes of it
// before the match, e.g. when the opponent leaves, so that no wait of the turn loop stays open.
//
//   RemotePlayerController remote(manager, Player::player2,
//                                 [&](const GameMessage& message) { host.sendToClient(message); });
//   remote.handleGameAction(GameActionMessage::endPhase());
class RemotePlayerController {
 public:
  using SendMessage = std::function<void(const GameMessage&)>;

  static constexpr std::int64_t kChainGapMs = 300;

  // The manager outlives the controller. `sendMessage` receives the "action_result" and "unit_turn"
  // messages; it may be empty.
  RemotePlayerController(GameManager& gameManager, Player remotePlayer, SendMessage sendMessage,
                         RemotePlayerOptions options = {});
  // Its running queue and waits point back at it.
  RemotePlayerController(const RemotePlayerController&) = delete;
  RemotePlayerController& operator=(const RemotePlayerController&) = delete;
  ~RemotePlayerController();

  const Player remotePlayer;
  GameManager& gameManager;
  // No "action_result" is sent while it is set; refusals are only logged. LAN and online clients
  // set it: the host or the server answers the actions instead.
  bool suppressResults = false;
  // After a remote "mulligan_done" has ended the mulligan phase.
  std::function<void()> onMulliganComplete;
  // After each action has left the queue: applied, refused (with the reason) or dropped as stale.
  // An "end_phase" that came before its main phase began here is finished once that phase begins
  // and it ends it, so the actions finish in the order the peer took them.
  std::function<void(const GameActionMessage&, const std::optional<std::string>& refusal)> onActionFinished;
  // An action carrying the peer's fingerprint is compared once its effect here is complete: before
  // the turn loop goes on when it ends a wait (an attack, a battle ability, an "end_phase"), else
  // when it finishes. A difference, or a refusal of such an action, is reported here before
  // `onActionFinished`; the owner ends the match.
  std::function<void(const MatchSplit&)> onSplit;
  // The peer's fingerprints compared here so far, equal or not.
  int fingerprintsCompared() const { return _fingerprintsCompared; }
  // This machine's fingerprint at the point the last action that may carry one let the turn loop
  // go on, the point its sender stamps; none when it ended no wait. Read it in `onActionFinished`.
  std::optional<std::uint64_t> settledFingerprint() const { return _settled; }

  // The way in for every action the peer sent. An action that needs nothing to wait for runs
  // before this returns; one that does (an announcement, a battle action before its unit's turn, a
  // play before the remote side's main phase has begun here) runs later in arrival order. Ignored
  // after `dispose`.
  void handleGameAction(const GameActionMessage& message);
  // Completes when the remote side's "end_phase" has been applied (at once when one arrived before
  // the wait began), or at the disposal. No time limit.
  Task<void> processRemoteMainPhase();
  // Completes when the remote unit's battle action has ended its turn, or at the disposal. The
  // turn's actions that arrived early are applied first, and then no "unit_turn" is sent; otherwise
  // a "unit_turn" asks the peer for it. No time limit: the unit's clock runs on its owner's machine
  // (or the game server's), which sends the "skip_battle" when it runs out; a refused action leaves
  // the turn open for the owner's next one.
  Task<void> processRemoteBattleUnit(UnitRef unit);
  // Completes once the remote side's own "discard" of `count` cards has been applied: its owner
  // chooses them over the hand limit, and this machine never picks any for it.
  Task<void> processRemoteDiscard(int count);
  // Completes with the positions among `revealed` (the five cards a Joker's Gambit dealt the remote
  // side, which won it) that the remote side's own "gambit_answer" keeps; one that came before the
  // wait began is taken then. Its owner chooses them, and this machine never picks any for it.
  // Fails at the disposal.
  Task<std::vector<int>> processRemoteGambitAnswer(std::vector<CardRef> revealed);
  // Ends every open wait, drops the queued actions and stops the queue; a second call does nothing.
  void dispose();
  bool isDisposed() const { return _disposed; }

  // Wires the turn loop's hand-limit discards of a match whose `local` side a computer plays here
  // while this controller plays the other: the loop waits for the other side's own discard, and
  // `send` gets the computer's trim of its newest cards as the "discard" the other machine waits for.
  void wireHandLimitDiscards(TurnManager& turns, Player local, std::function<void(const GameActionMessage&)> send);
  // Wires the gambits of such a match: a gambit this controller's side wins waits for its own
  // answer, and `send` gets the answer of the `local` side (the computer's choice) as the
  // "gambit_answer" the other machine waits for.
  void wireGambitAnswers(SpellEffectExecutor& spells, Player local, std::function<void(const GameActionMessage&)> send);

  // After an accepted attack the attacker's battle turn stays open while this holds (it may still
  // walk: hit and run); its "move" then lands in that turn, and anything else closes it. The sending
  // side asks the same right after its attack and sends "skip_battle" to close such a turn when no
  // move follows.
  static bool keepsBattleTurnAfterAttack(const GameManager& manager, const UnitRef& attacker);

  // Actions received and not yet finished (a running one included).
  std::size_t queuedActionCount() const { return _queue.size() + (_running ? 1 : 0); }
  bool isBattleWaitPending() const { return _battleCompleter && !_battleCompleter->isCompleted(); }
  bool isMainPhaseWaitPending() const { return _mainPhaseCompleter && !_mainPhaseCompleter->isCompleted(); }
  bool isEndPhasePending() const { return _endPhasePending; }
  // The turn loop's spell waits for the remote side's answer to the gambit it won.
  bool isGambitAnswerPending() const { return _gambitCompleter && !_gambitCompleter->isCompleted(); }
  // The number of cards the turn loop waits for the remote side to discard; none when it waits on
  // no discard.
  std::optional<int> pendingDiscardCount() const {
    if (!_discardCompleter || _discardCompleter->isCompleted()) return std::nullopt;
    return _discardCount;
  }

  // --- Shared by the handlers (remote_player_handlers.cpp) -----------------------------------------
  void _sendSuccessResult(const GameActionMessage& message);
  void _sendInvalidResult(const GameActionMessage& message, const std::string& reason);
  // The card at the index when it has the id (the copy the sender played), else the first card with
  // the id in hand order; a hand without the id gives null, never another card. Without an id, the
  // card at an index inside the hand; null when none of these finds one.
  CardRef _findCardInHand(const PlayerState& playerState, const std::optional<std::string>& cardId,
                          std::optional<std::int64_t> cardIndex) const;
  UnitRef _findUnit(const std::optional<std::string>& unitId) const;
  PlayerState& _getPlayerState() const;

 private:
  // Thrown out of a wait once the controller is disposed: the queue unwinds without acting.
  struct Stopped {};

  void _startQueue();
  // Runs the queue and waits for the completer (just made) to settle, then forgets it, also when
  // the wait failed.
  Task<void> _awaitThenForget(std::optional<Completer<>>& completer);
  Task<void> _runQueue();
  // Whether the head of the queue may run now; false leaves it waiting for a battle turn or for the
  // remote side's main phase.
  bool _headMayRun();
  Task<void> _runAction(GameActionMessage message);
  Task<void> _dispatch(const GameActionMessage& message);
  Task<void> _pause(std::int64_t ms);
  void _finish(const GameActionMessage& message);
  // Notes the running action's fingerprint here just before it lets the turn loop go on.
  void _noteSettled();
  // Reports a split when this machine refused the action or found another fingerprint.
  void _compareFingerprint(const GameActionMessage& message, std::optional<std::uint64_t> found,
                           const std::optional<std::string>& refusal);

  // The battle turn's ends: the unit acted, or it waits ("<unit> waits" in the match log; with
  // "<unit> waits: time ran out" in the action log when its clock ran out).
  void _endBattleWait();
  void _skipBattleUnit(bool timedOut = false);

  // The handlers, one per action name.
  Task<void> _handleSummon(const GameActionMessage& message);
  Task<void> _handleCastSpell(const GameActionMessage& message);
  Task<void> _handleEquipItem(const GameActionMessage& message);
  Task<void> _handleCastFromSocket(const GameActionMessage& message);
  void _handleMove(const GameActionMessage& message);
  Task<void> _handleAttack(const GameActionMessage& message);
  Task<void> _handleBattleAbility(const GameActionMessage& message);
  void _handleSkipBattle(const GameActionMessage& message);
  void _handleSocket(const GameActionMessage& message);
  void _handleSocketFlip(const GameActionMessage& message);
  void _handleEndPhase(const GameActionMessage& message);
  void _handlePass(const GameActionMessage& message);
  void _handlePlaceChampion(const GameActionMessage& message);
  void _handlePlaceCastle(const GameActionMessage& message);
  void _handleMulliganDone(const GameActionMessage& message);
  // Reads the message's set-up cell, applies `place` there and answers the result.
  void _applyToSetupCell(const GameActionMessage& message,
                         const std::function<std::optional<std::string>(const Position&)>& place);
  // Finds the message's unit and slot, checks the actor, applies `apply` and answers the result.
  void _applyToUnitSlot(const GameActionMessage& message, std::string_view action,
                        const std::function<std::optional<std::string>(const UnitRef&, int)>& apply);
  void _handleUseItem(const GameActionMessage& message);
  void _handleUnequipItem(const GameActionMessage& message);
  void _handleActivateAbility(const GameActionMessage& message);
  void _handleDiscard(const GameActionMessage& message);
  // (remote_player_gambit.cpp) A "gambit_answer" belongs to the spell being resolved, which the
  // queue is running or about to run: it never waits in the queue behind that spell.
  void _handleGambitAnswer(const GameActionMessage& message);
  // Applies `message` to the open gambit wait, or refuses it and leaves the wait open.
  void _answerGambit(const GameActionMessage& message);
  void _handleDemolishWall(const GameActionMessage& message);
  void _handlePlaceTrap(const GameActionMessage& message);

  // The announcement of a started activation, then its resolution; a resolution error is logged
  // under `kind` and the action still counts as applied.
  Task<void> _resolveAfterDisplay(const GameActionMessage& message, std::string_view kind);
  // The refusal of an action the remote player may not take now: "Not your unit" for a unit of the
  // other side (checked only when a unit is given), then "Not your turn".
  std::optional<std::string> _checkActor(const UnitRef& unit, bool needsTurn) const;
  std::string _cardNotFoundText(const GameActionMessage& message) const;
  void _log(std::string_view line) const;

  SendMessage _sendMessage;
  RemotePlayerOptions _options;
  std::deque<GameActionMessage> _queue;
  bool _running = false;
  // The refusal of the running action, for `onActionFinished`.
  std::optional<std::string> _lastRefusal;
  bool _queueTaskActive = false;
  std::optional<Completer<>> _mainPhaseCompleter;
  std::optional<Completer<>> _battleCompleter;
  std::optional<Completer<>> _discardCompleter;
  int _discardCount = 0;
  std::optional<Completer<std::vector<int>>> _gambitCompleter;
  std::vector<CardRef> _gambitRevealed;
  // A "gambit_answer" that came before this machine's gambit began to wait for it.
  std::optional<GameActionMessage> _earlyGambitAnswer;
  UnitRef _battleUnit;
  // The attacker whose turn stays open after its attack, while it may still walk.
  UnitRef _openAfterAttack;
  // Battle actions at the head of the queue when the current battle turn began: replayed first.
  std::size_t _replaysLeft = 0;
  bool _loggedWaitingHead = false;
  bool _loggedHeldPlay = false;
  // A card activation ran since the last "end_phase": the next one keeps the gap after it.
  bool _chainHasTail = false;
  bool _endPhasePending = false;
  // The running action carries (or may carry) a fingerprint, and this machine's at its settled
  // point once noted.
  bool _runningFingerprinted = false;
  std::optional<std::uint64_t> _settled;
  // An "end_phase" that came before the main-phase wait: compared and finished when that wait
  // begins.
  std::optional<GameActionMessage> _earlyEndPhase;
  int _fingerprintsCompared = 0;
  bool _disposed = false;
  std::unique_ptr<DelayGroup> _delays;
  TaskScope _tasks;
};

}  // namespace zv
