#include "game/network/remote_player_controller.h"

#include <algorithm>
#include <exception>
#include <utility>

#include <fmt/format.h>

#include "game/game_state.h"
#include "game/network/battle_turn_clock.h"
#include "game/network/match_messages.h"
#include "game/network/owner_callback.h"
#include "game/orchestration/game_manager.h"
#include "game/orchestration/spell_effect_executor.h"
#include "game/orchestration/turn_manager.h"

namespace zv {
namespace {

std::string remoteFieldText(const std::optional<std::string>& value) { return value ? *value : "null"; }
std::string remoteFieldText(const std::optional<std::int64_t>& value) {
  return value ? std::to_string(*value) : "null";
}
std::string remoteFieldText(const std::optional<bool>& value) {
  if (!value) return "null";
  return *value ? "true" : "false";
}

// The actions that belong to one unit's battle turn: they wait in the queue until it begins.
bool isRemoteBattleAction(const GameActionMessage& message) {
  return message.action == "move" || message.action == "attack" || message.action == "battle_ability" ||
         message.action == "skip_battle";
}

// The plays that only a main phase allows: they wait in the queue until this machine's turn loop
// waits on the remote side's main phase. "end_phase" keeps its own early flag; "pass", "discard"
// and the set-up actions are not tied to a phase.
bool isRemoteMainPhaseAction(const GameActionMessage& message) {
  const std::string& action = message.action;
  return action == "summon" || action == "cast_spell" || action == "equip_item" || action == "cast_from_socket" ||
         action == "socket" || action == "unequip_item" || action == "demolish_wall" || action == "place_trap";
}

// A unit's item or ability, used in its side's main phase or, for a battle item or ability, in the
// unit's battle turn: it waits until the turn loop waits on the remote side for either.
bool isRemoteTurnAction(const GameActionMessage& message) {
  return message.action == "use_item" || message.action == "activate_ability";
}

std::string remoteSideText(Player side) { return fmt::format("Player.{}", kPlayerTable.name(side)); }

}  // namespace

RemotePlayerController::RemotePlayerController(GameManager& gameManager, Player remotePlayer, SendMessage sendMessage,
                                               RemotePlayerOptions options)
    : remotePlayer(remotePlayer),
      gameManager(gameManager),
      _sendMessage(std::move(sendMessage)),
      _options(options),
      _delays(std::make_unique<DelayGroup>(gameManager.scheduler())) {}

RemotePlayerController::~RemotePlayerController() {
  dispose();
  _tasks.cancelAll();
}

void RemotePlayerController::dispose() {
  if (_disposed) return;
  _disposed = true;
  _queue.clear();
  _delays->releaseAll();
  if (isMainPhaseWaitPending()) _mainPhaseCompleter->complete();
  if (isBattleWaitPending()) _battleCompleter->complete();
  if (pendingDiscardCount()) _discardCompleter->complete();
  if (isGambitAnswerPending()) _gambitCompleter->fail("The remote player is gone");
}

bool RemotePlayerController::keepsBattleTurnAfterAttack(const GameManager& manager, const UnitRef& attacker) {
  if (attacker == nullptr || attacker->hp <= 0 || attacker->hasMoved || !manager.gameState) return false;
  if (!manager.gameState->unitsById().contains(attacker->instanceId)) return false;
  return manager.hasValidMovePosition(attacker);
}

// --- The queue ----------------------------------------------------------------------------------------

void RemotePlayerController::handleGameAction(const GameActionMessage& message) {
  gameManager.log().info("[RemotePlayer] Received action: {} (slotIndex={}, faceUp={}, cardId={})", message.action,
                         remoteFieldText(message.slotIndex), remoteFieldText(message.faceUp),
                         remoteFieldText(message.cardId));
  if (_disposed) {
    _log("[RemotePlayer] Ignoring action after dispose: " + message.action);
    return;
  }
  if (message.action == "gambit_answer") return _handleGambitAnswer(message);
  _queue.push_back(message);
  _startQueue();
}

void RemotePlayerController::_startQueue() {
  if (_queueTaskActive || _disposed) return;
  _queueTaskActive = true;
  _tasks.spawn(_runQueue(), "remote player actions");
}

Task<void> RemotePlayerController::_runQueue() {
  try {
    while (!_disposed && !_queue.empty() && _headMayRun()) {
      // The side's spells finish what they do before its next action, as they did on its own
      // machine; a "pass" may be what a spell's response window waits for.
      if (_queue.front().action != "pass" && gameManager.spellEffectExecutor->hasRunningEffects()) {
        co_await gameManager.spellEffectExecutor->whenEffectsSettled();
        if (_disposed) break;
        continue;
      }
      GameActionMessage message = std::move(_queue.front());
      _queue.pop_front();
      _loggedWaitingHead = false;
      _loggedHeldPlay = false;
      co_await _runAction(std::move(message));
    }
  } catch (const Stopped&) {
  }
  _queueTaskActive = false;
}

bool RemotePlayerController::_headMayRun() {
  if (_queue.empty()) return false;
  if (_openAfterAttack) {
    const GameActionMessage& next = _queue.front();
    // Hit and run: the attacker's walk lands in its turn; anything else closes the turn first.
    if (next.action == "move" && next.unitId == _openAfterAttack->instanceId) return true;
    const bool skip = next.action == "skip_battle";
    _openAfterAttack = nullptr;
    if (skip) {
      GameActionMessage closing = std::move(_queue.front());
      _queue.pop_front();
      if (closing.timedOut.value_or(false) && _battleUnit) logBattleTurnTimedOut(*gameManager.gameState, *_battleUnit);
      _endBattleWait();
      _finish(closing);
    } else {
      _endBattleWait();
    }
    if (_queue.empty() || _disposed) return false;
  }
  const GameActionMessage& head = _queue.front();
  // A discard waits until the turn loop asks for it, which it does once the side's main phase has
  // ended here; sent while the side still plays or acts, it is refused.
  if (head.action == "discard" && !pendingDiscardCount() && !isMainPhaseWaitPending() && !isBattleWaitPending())
    return false;
  const bool held = isRemoteMainPhaseAction(head) ? !isMainPhaseWaitPending()
                    : isRemoteTurnAction(head)    ? !isMainPhaseWaitPending() && !isBattleWaitPending()
                                                  : false;
  if (_options.holdMainPhaseActions && held) {
    if (!_loggedHeldPlay) {
      _loggedHeldPlay = true;
      gameManager.log().info("[RemotePlayer] Holding {} until the remote side's turn begins here", head.action);
    }
    return false;
  }
  if (!isRemoteBattleAction(head) || isBattleWaitPending()) return true;
  if (!_loggedWaitingHead) {
    _loggedWaitingHead = true;
    gameManager.log().info("[RemotePlayer] Queuing {} (battle completer not ready)", head.action);
  }
  return false;
}

Task<void> RemotePlayerController::_runAction(GameActionMessage message) {
  _running = true;
  _lastRefusal.reset();
  _runningFingerprinted =
      message.fingerprint.has_value() || (_options.settleUnstampedActions && actionCarriesFingerprint(message.action));
  _settled.reset();
  if (_replaysLeft > 0) {
    --_replaysLeft;
    if (_battleUnit)
      gameManager.log().info("[RemotePlayer] Processing queued battle action: {} for {}", message.action,
                             _battleUnit->card->name);
  }
  std::exception_ptr failure;
  try {
    co_await _dispatch(message);
  } catch (const Stopped&) {
    _running = false;
    throw;
  } catch (...) {
    failure = std::current_exception();
  }
  _running = false;
  if (failure) {
    // A broken step is answered like a refusal, and the queue goes on with the next action.
    const std::string reason = errorText(failure);
    gameManager.log().info("[RemotePlayer] Action {} failed: {}", message.action, reason);
    _sendInvalidResult(message, reason);
  }
  _runningFingerprinted = false;
  if (!_lastRefusal && message.action == "end_phase" && _endPhasePending) {
    // Its main phase has not begun here: it ends that phase once it begins, and is compared and
    // reported then, after whatever this machine still had to do before it. One held already is
    // reported now: a second early "end_phase" has taken its place.
    if (std::optional<GameActionMessage> held = std::exchange(_earlyEndPhase, message)) _finish(*held);
    co_return;
  }
  if (message.fingerprint) {
    if (_lastRefusal)
      _compareFingerprint(message, std::nullopt, _lastRefusal);
    else
      _compareFingerprint(message, _settled ? *_settled : gameManager.gameState->sharedFingerprint(), std::nullopt);
  }
  _finish(message);
}

void RemotePlayerController::_noteSettled() {
  if (_running && _runningFingerprinted && !_settled && gameManager.gameState)
    _settled = gameManager.gameState->sharedFingerprint();
}

void RemotePlayerController::_compareFingerprint(const GameActionMessage& message, std::optional<std::uint64_t> found,
                                                 const std::optional<std::string>& refusal) {
  if (!message.fingerprint) return;
  ++_fingerprintsCompared;
  if (!refusal && found == message.fingerprint) return;
  gameManager.log().info("[RemotePlayer] The two machines part after {}: peer fingerprint {}, here {}", message.action,
                         *message.fingerprint, refusal ? "refused (" + *refusal + ")" : std::to_string(*found));
  callOwnerCallback(
      onSplit, MatchSplit{.action = message, .expected = *message.fingerprint, .found = found, .refusal = refusal});
}

void RemotePlayerController::_finish(const GameActionMessage& message) {
  callOwnerCallback(onActionFinished, message, std::exchange(_lastRefusal, std::nullopt));
}

Task<void> RemotePlayerController::_dispatch(const GameActionMessage& message) {
  const std::string& action = message.action;
  const bool chained =
      action == "summon" || action == "cast_spell" || action == "equip_item" || action == "cast_from_socket";
  if (chained) {
    // Announced plays keep their gap after the previous one, as the peer showed them.
    if (_chainHasTail) co_await _pause(kChainGapMs);
    _chainHasTail = true;
  }
  if (action == "summon") {
    co_await _handleSummon(message);
  } else if (action == "move") {
    _handleMove(message);
  } else if (action == "attack") {
    co_await _handleAttack(message);
  } else if (action == "socket") {
    _handleSocket(message);
  } else if (action == "end_phase") {
    _handleEndPhase(message);
  } else if (action == "pass") {
    _handlePass(message);
  } else if (action == "place_champion") {
    _handlePlaceChampion(message);
  } else if (action == "place_castle") {
    _handlePlaceCastle(message);
  } else if (action == "mulligan_done") {
    _handleMulliganDone(message);
  } else if (action == "skip_battle") {
    _handleSkipBattle(message);
  } else if (action == "cast_spell") {
    co_await _handleCastSpell(message);
  } else if (action == "equip_item") {
    co_await _handleEquipItem(message);
  } else if (action == "use_item") {
    _handleUseItem(message);
  } else if (action == "unequip_item") {
    _handleUnequipItem(message);
  } else if (action == "battle_ability") {
    co_await _handleBattleAbility(message);
  } else if (action == "activate_ability") {
    _handleActivateAbility(message);
  } else if (action == "discard") {
    _handleDiscard(message);
  } else if (action == "cast_from_socket") {
    co_await _handleCastFromSocket(message);
  } else if (action == "demolish_wall") {
    _handleDemolishWall(message);
  } else if (action == "place_trap") {
    _handlePlaceTrap(message);
  } else {
    _log("[RemotePlayer] Unknown action: " + action);
  }
}

Task<void> RemotePlayerController::_pause(std::int64_t ms) {
  if (_disposed) throw Stopped{};
  co_await _delays->wait(ms);
  if (_disposed) throw Stopped{};
}

// --- The turn loop's waits ------------------------------------------------------------------------------

Task<void> RemotePlayerController::processRemoteMainPhase() {
  _log("[RemotePlayer] Waiting for remote player main phase actions...");
  if (_disposed) co_return;
  // A battle action still queued when the side's next main phase begins belongs to a battle turn
  // that is over: it would act for the wrong unit. Behind an end_phase that came early, though,
  // the queue holds what the side did after this main phase: its next battle turns.
  while (!_endPhasePending && !_queue.empty() && isRemoteBattleAction(_queue.front())) {
    GameActionMessage stale = std::move(_queue.front());
    _queue.pop_front();
    _log("[RemotePlayer] Dropping battle action left from an earlier battle phase: " + stale.action);
    callOwnerCallback(onActionFinished, stale, std::optional<std::string>("Stale battle action"));
  }
  if (_endPhasePending) {
    _log("[RemotePlayer] end_phase already received (pending), completing immediately");
    _endPhasePending = false;
    // The side ended a main phase in which it played nothing: this one begins where that one ended,
    // the point its sender stamped, and the early "end_phase" is finished here, in its place.
    if (const std::optional<GameActionMessage> early = std::exchange(_earlyEndPhase, std::nullopt)) {
      const std::uint64_t here = gameManager.gameState->sharedFingerprint();
      _compareFingerprint(*early, here, std::nullopt);
      // An action of the queue may be running meanwhile: its own settled point is kept for it.
      const std::optional<std::uint64_t> running = std::exchange(_settled, here);
      _finish(*early);
      _settled = running;
    }
  } else {
    _mainPhaseCompleter.emplace();
    co_await _awaitThenForget(_mainPhaseCompleter);
  }
  _log("[RemotePlayer] Remote player main phase complete");
}

Task<void> RemotePlayerController::processRemoteBattleUnit(UnitRef unit) {
  gameManager.log().info("[RemotePlayer] Waiting for battle action for unit: {} ({}), owner={}, remotePlayer={}",
                         unit->card->name, unit->instanceId, unit->owner ? remoteSideText(*unit->owner) : "null",
                         remoteSideText(remotePlayer));
  if (_disposed) co_return;
  _battleCompleter.emplace();
  _battleUnit = unit;
  _openAfterAttack = nullptr;
  const Future<void> done = _battleCompleter->future();
  _replaysLeft = 0;
  for (const GameActionMessage& queued : _queue) {
    if (!isRemoteBattleAction(queued)) break;
    ++_replaysLeft;
  }
  if (_replaysLeft == 0 && _sendMessage)
    callOwnerCallback(_sendMessage, UnitTurnMessage(UnitTurnFields{.unitId = unit->instanceId}));
  _startQueue();

  std::exception_ptr failure;
  try {
    co_await done;
  } catch (...) {
    failure = std::current_exception();
  }
  _battleCompleter.reset();
  _battleUnit = nullptr;
  _openAfterAttack = nullptr;
  _replaysLeft = 0;
  if (failure) std::rethrow_exception(failure);
  _log("[RemotePlayer] Battle action received for " + unit->card->name);
}

void RemotePlayerController::wireHandLimitDiscards(TurnManager& turns, Player local,
                                                   std::function<void(const GameActionMessage&)> send) {
  turns.isPlayedElsewhere = [local](Player side) { return side != local; };
  turns.onRemoteDiscardToHandLimit = [this](PlayerState*, int count) { return processRemoteDiscard(count); };
  turns.onComputerDiscarded = [local, send = std::move(send)](Player side, const std::vector<int>& indices,
                                                              const std::vector<CardRef>& cards) {
    if (side != local || !send) return;
    std::vector<std::string> ids;
    for (const CardRef& card : cards) ids.push_back(card->id);
    send(GameActionMessage::discard(indices, ids));
  };
}

Task<void> RemotePlayerController::processRemoteDiscard(int count) {
  gameManager.log().info("[RemotePlayer] Waiting for the remote player to discard {} card{}", count,
                         count == 1 ? "" : "s");
  if (_disposed || count <= 0) co_return;
  _discardCompleter.emplace();
  _discardCount = count;
  co_await _awaitThenForget(_discardCompleter);
}

Task<void> RemotePlayerController::_awaitThenForget(std::optional<Completer<>>& completer) {
  const Future<void> done = completer->future();
  _startQueue();
  std::exception_ptr failure;
  try {
    co_await done;
  } catch (...) {
    failure = std::current_exception();
  }
  completer.reset();
  if (failure) std::rethrow_exception(failure);
}

void RemotePlayerController::_endBattleWait() {
  if (!isBattleWaitPending()) return;
  _noteSettled();
  gameManager.completeBattleAction();
  _battleCompleter->complete();
}

void RemotePlayerController::_skipBattleUnit(bool timedOut) {
  if (!isBattleWaitPending()) return;
  if (timedOut && _battleUnit) logBattleTurnTimedOut(*gameManager.gameState, *_battleUnit);
  _noteSettled();
  gameManager.skipBattleAction();
  _battleCompleter->complete();
}

// --- Results and lookups -------------------------------------------------------------------------------

void RemotePlayerController::_sendSuccessResult(const GameActionMessage& message) {
  if (suppressResults) return;
  if (_sendMessage) callOwnerCallback(_sendMessage, ActionResultMessage::success(remotePlayer, message));
}

void RemotePlayerController::_sendInvalidResult(const GameActionMessage& message, const std::string& reason) {
  _lastRefusal = reason;
  if (suppressResults) {
    _log("[RemotePlayer] Action error (suppressed): " + reason);
    return;
  }
  _log("[RemotePlayer] Action rejected: " + reason);
  if (_sendMessage) callOwnerCallback(_sendMessage, ActionResultMessage::invalid(remotePlayer, message.action, reason));
}

CardRef RemotePlayerController::_findCardInHand(const PlayerState& playerState,
                                                const std::optional<std::string>& cardId,
                                                std::optional<std::int64_t> cardIndex) const {
  const bool indexInHand =
      cardIndex && *cardIndex >= 0 && *cardIndex < static_cast<std::int64_t>(playerState.hand.size());
  if (cardId) {
    // The sender's own copy: of two cards with one id it played the one at its index, and taking
    // the first here would leave this hand in another order than the sender's.
    if (indexInHand && playerState.hand[static_cast<std::size_t>(*cardIndex)]->id == *cardId)
      return playerState.hand[static_cast<std::size_t>(*cardIndex)];
    for (const CardRef& card : playerState.hand)
      if (card->id == *cardId) return card;
    // Another card in its place would be a different play here than on the sender's machine.
    gameManager.log().info("[RemotePlayer] Card ID {} not found in hand", *cardId);
    return nullptr;
  }
  if (indexInHand) return playerState.hand[static_cast<std::size_t>(*cardIndex)];
  return nullptr;
}

UnitRef RemotePlayerController::_findUnit(const std::optional<std::string>& unitId) const {
  if (!unitId || !gameManager.gameState) return nullptr;
  for (const auto& [id, unit] : gameManager.gameState->unitsById())
    if (unit->instanceId == *unitId) return unit;
  return nullptr;
}

PlayerState& RemotePlayerController::_getPlayerState() const {
  return gameManager.gameState->getPlayerState(remotePlayer);
}

std::optional<std::string> RemotePlayerController::_checkActor(const UnitRef& unit, bool needsTurn) const {
  if (unit && unit->owner != remotePlayer) return std::string("Not your unit");
  if (needsTurn && gameManager.gameState->currentPlayer != remotePlayer) return std::string("Not your turn");
  return std::nullopt;
}

std::string RemotePlayerController::_cardNotFoundText(const GameActionMessage& message) const {
  return fmt::format("Card not found in hand (index: {}, id: {})", remoteFieldText(message.cardIndex),
                     remoteFieldText(message.cardId));
}

void RemotePlayerController::_log(std::string_view line) const { gameManager.log().info(line); }

}  // namespace zv
