// The computer's turns at this machine: a scripted opponent first, then the computer player, and
// the end of the match.

#include "game/unified/unified_game_controller.h"

#include <exception>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "game/ai/controller/ai_controller.h"
#include "game/game_state.h"
#include "game/network/game_action_message.h"
#include "game/network/match_messages.h"
#include "game/network/remote_player_controller.h"
#include "game/orchestration/turn_manager.h"
#include "scenarios/scenario_ai_controller.h"

namespace zv {
namespace {

constexpr std::string_view kAIProcessingScenarioTag = "[ScenarioAI]";
constexpr std::string_view kAIProcessingSkipBattle = "skip_battle";
constexpr std::string_view kAIProcessingAttack = "attack";
constexpr std::string_view kAIProcessingFallbackReason = "Game over";

Player aiProcessingOwnerOf(const UnitOnBoard& unit) {
  return unit.owner == Player::player1 ? Player::player1 : Player::player2;
}

bool aiProcessingIsDown(const UnitRef& unit) { return unit != nullptr && unit->hp <= 0; }

}  // namespace

Task<void> UnifiedGameController::waitWhilePaused() {
  while (isPaused && !isDisposed) co_await _pauses.wait(kPausePollMs);
}

void UnifiedGameController::_mirrorComputerActions(AIController& player) {
  _mirroredTurnLeftOpen = false;
  player.mirroredToPeer = true;
  player.onActionTaken = [this](const GameActionMessage& message) {
    // A card play went to the peer when its activation started (as a person's does); the computer's
    // own report of it, once it resolved, would make the peer play the card a second time.
    if (_computerPlayMirrored && _computerPlayMirrored->action == message.action &&
        _computerPlayMirrored->cardId == message.cardId && _computerPlayMirrored->cardIndex == message.cardIndex) {
      _computerPlayMirrored.reset();
      return;
    }
    // Asked as the peer asks it, right after the attack it applies.
    _mirroredTurnLeftOpen =
        message.action == kAIProcessingAttack &&
        RemotePlayerController::keepsBattleTurnAfterAttack(*gameManager, gameManager->turnManager->currentBattleUnit);
    broadcastLocalAction(message);
  };
}

bool UnifiedGameController::_computerMirrorsItsActions(Player player) const {
  const std::shared_ptr<AIController>& computer = player == Player::player1 ? p1AIController : p2AIController;
  return computer != nullptr && computer->mirroredToPeer;
}

Task<void> UnifiedGameController::processAIMainPhase() {
  if (isDisposed) co_return;
  co_await waitWhilePaused();
  if (isDisposed) co_return;
  const Player current = gameManager->gameState->currentPlayer;
  if (_hasScriptedPlayer(current)) {
    std::exception_ptr failure;
    try {
      co_await _runScriptedMainPhase(current);
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure)
      _log().error(fmt::format("{} processMainPhase failed: {}", kAIProcessingScenarioTag, errorText(failure)));
  } else if (const std::shared_ptr<AIController> computer =
                 current == Player::player1 ? p1AIController : p2AIController) {
    const bool networked = config.isNetworked();
    // A rejoined seat's own phase is the one the server holds: replayed, never chosen again. The
    // computer plays on only from where the replay leaves the phase, once the match is restored.
    bool endedByReplay = false;
    if (const std::shared_ptr<RemotePlayerController> replay = ownReplay;
        replay && networked && current == config.localPlayer) {
      co_await replay->processRemoteMainPhase();
      if (isDisposed) co_return;
      endedByReplay = !replay->isDisposed();
    }
    if (!endedByReplay) {
      if (networked) _mirrorComputerActions(*computer);
      co_await computer->processTurn();
      computer->onActionTaken = nullptr;
      if (isDisposed) co_return;
      if (networked && current == config.localPlayer) broadcastLocalAction(GameActionMessage::endPhase());
    }
  }
  if (isDisposed) co_return;
  if (current == Player::player2) ++turnCount;
  if (gameManager->gameState->isGameOver()) handleGameOver();
  notifyListeners();
}

Task<void> UnifiedGameController::processAIBattleUnit(UnitRef unit) {
  if (isDisposed || !unit) co_return;
  co_await waitWhilePaused();
  if (isDisposed) co_return;
  const Player owner = aiProcessingOwnerOf(*unit);
  if (_hasScriptedPlayer(owner)) {
    bool handled = true;
    std::exception_ptr failure;
    try {
      handled = co_await _runScriptedBattleUnit(owner, unit);
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure) {
      _log().error(fmt::format("{} processBattleUnit failed: {}", kAIProcessingScenarioTag, errorText(failure)));
      handled = true;
    }
    if (isDisposed) co_return;
    if (handled && !unit->hasAttacked) gameManager->skipBattleAction();
  } else if (!config.scenario || config.scenario->aiEnabled) {
    if (const std::shared_ptr<AIController> computer = owner == Player::player1 ? p1AIController : p2AIController) {
      const bool networked = config.isNetworked();
      // A rejoined seat's unit takes the turn the server holds for it; the computer acts only for
      // what the replay left open, once the match is restored.
      bool endedByReplay = false;
      bool openAfterReplayedAttack = false;
      if (const std::shared_ptr<RemotePlayerController> replay = ownReplay;
          replay && networked && owner == config.localPlayer) {
        co_await replay->processRemoteBattleUnit(unit);
        if (isDisposed) co_return;
        endedByReplay = !replay->isDisposed();
        openAfterReplayedAttack = !endedByReplay && unit->hasAttacked &&
                                  RemotePlayerController::keepsBattleTurnAfterAttack(*gameManager, unit);
      }
      if (!endedByReplay) {
        if (networked) _mirrorComputerActions(*computer);
        co_await computer->processBattleUnit(unit);
        computer->onActionTaken = nullptr;
        if (isDisposed) co_return;
        // The peer keeps an attacker's turn open for a move that may follow; close it when none did.
        // A unit that could not walk on had its turn closed there by the attack itself: another
        // "skip_battle" would end the next unit's turn.
        if (networked && (!unit->hasAttacked || _mirroredTurnLeftOpen || (openAfterReplayedAttack && !unit->hasMoved)))
          broadcastLocalAction(
              GameActionMessage({.action = std::string(kAIProcessingSkipBattle), .unitId = unit->instanceId}));
      }
    }
  } else {
    // The scenario switched its computer off: the unit only waits.
    co_await _pauses.wait(kIdleBattleTurnMs);
    if (isDisposed) co_return;
    gameManager->skipBattleAction();
    notifyListeners();
    co_return;
  }
  if (gameManager->gameState->isGameOver()) handleGameOver();
  notifyListeners();
}

Task<void> UnifiedGameController::_replayOwnDiscard(PlayerState& side, int count) {
  if (const std::shared_ptr<RemotePlayerController> replay = ownReplay) co_await replay->processRemoteDiscard(count);
  if (isDisposed) co_return;
  // The seat left before the server had its discard: the computer trims its newest cards and
  // sends them, as it does at every hand limit.
  const std::vector<int> indices = side.newestOverHandLimit();
  if (!indices.empty()) {
    const std::vector<CardRef> gone = side.discardAt(indices);
    std::vector<std::string> ids;
    for (const CardRef& card : gone) {
      gameManager->turnManager->onLog("{} discards {}", side.name, card->name);
      ids.push_back(card->id);
    }
    broadcastDiscard(indices, ids);
  }
  notifyListeners();
}

void UnifiedGameController::handleGameOver() {
  if (isDisposed || !gameManager->gameState) return;
  // The end is decided once: one result, one message to the peer, one countdown.
  if (winnerName) return;
  const GameState& match = *gameManager->gameState;
  const GameOverResult result = match.checkGameOver();
  std::optional<Player> winner;
  std::optional<std::string> reason;
  if (result.isOver) {
    winner = result.winner;
    reason = result.reason;
  } else {
    // The loop ended the match without a result the rules can name: read the board.
    const auto& first = match.player1;
    const auto& second = match.player2;
    if (aiProcessingIsDown(first.championUnit)) {
      winner = Player::player2;
      reason = first.name + "'s Champion was defeated!";
    } else if (aiProcessingIsDown(second.championUnit)) {
      winner = Player::player1;
      reason = second.name + "'s Champion was defeated!";
    } else if (aiProcessingIsDown(first.castleUnit)) {
      winner = Player::player2;
      reason = first.name + "'s Castle was destroyed!";
    } else if (aiProcessingIsDown(second.castleUnit)) {
      winner = Player::player1;
      reason = second.name + "'s Castle was destroyed!";
    } else {
      winner = Player::player1;
      reason = std::string(kAIProcessingFallbackReason);
    }
  }
  winnerPlayer = winner;
  winnerName = winner ? match.getPlayerState(*winner).name : std::string("Draw");
  gameOverReason = reason;
  if (config.networkMode == NetworkMode::lanHost)
    broadcastLocalAction(GameOverMessage::announce(winner, reason.value_or(std::string(kAIProcessingFallbackReason))));
  if (config.autoRestart) startAutoRestartCountdown();
  notifyListeners();
}

// --- Scripted opponents --------------------------------------------------------------------------

bool UnifiedGameController::_hasScriptedPlayer(Player player) const {
  return (player == Player::player1 ? p1ScenarioAIController : p2ScenarioAIController) != nullptr;
}

Task<void> UnifiedGameController::_runScriptedMainPhase(Player player) {
  // Held for the whole phase: a dispose meanwhile ends its pauses, not the object.
  const std::shared_ptr<ScenarioAIController> scripted =
      player == Player::player1 ? p1ScenarioAIController : p2ScenarioAIController;
  if (scripted) co_await scripted->processMainPhase();
}

Task<bool> UnifiedGameController::_runScriptedBattleUnit(Player player, UnitRef unit) {
  const std::shared_ptr<ScenarioAIController> scripted =
      player == Player::player1 ? p1ScenarioAIController : p2ScenarioAIController;
  if (!scripted) co_return true;
  co_return co_await scripted->processBattleUnit(std::move(unit));
}

}  // namespace zv
