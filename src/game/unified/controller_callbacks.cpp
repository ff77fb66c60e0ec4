// The controller's side of the engine's callbacks: `wireCallbacks` fills every slot the match
// controller answers, and the small handlers behind them (sounds, start-of-turn effects, requests
// to the screen, the network start).

#include "game/unified/unified_game_controller.h"

#include <string_view>

#include <fmt/format.h>

#include "game/ai/controller/ai_controller.h"
#include "game/game_state.h"
#include "game/network/game_action_message.h"
#include "game/network/match_messages.h"
#include "game/network/remote_player_controller.h"

namespace zv {
namespace {

constexpr std::string_view kCallbacksControllerTag = "[UnifiedGameController]";
constexpr std::string_view kCallbacksTag = "[Callbacks]";
constexpr std::string_view kCallbacksSpecialVfx = "card_draw_gold";

const char* callbacksFlag(bool value) { return value ? "true" : "false"; }

Task<void> callbacksPlaySpot(std::shared_ptr<MatchAudioPort> audio, std::string spot) {
  co_await audio->playSpot(std::move(spot));
}

Task<void> callbacksStopMusic(std::shared_ptr<MatchAudioPort> audio) { co_await audio->stopMusic(); }

Task<void> callbacksBattlePhaseEnd(GameManager& manager) {
  co_await manager.processEndOfBattlePhaseEffects();
  co_await manager.processBattlePhaseEndEffects();
}

// The sound spot of a phase; none for the phases that pass without one.
std::optional<std::string_view> callbacksPhaseSpot(GamePhase phase) {
  switch (phase) {
    case GamePhase::drawPhase:
      return "phase_draw";
    case GamePhase::mainPhase:
      return "phase_main";
    case GamePhase::battlePhase:
      return "phase_battle";
    case GamePhase::endPhase:
      return "phase_end";
    default:
      return std::nullopt;
  }
}

}  // namespace

void UnifiedGameController::wireCallbacks() {
  TurnManager& turns = *gameManager->turnManager;
  _log().info(fmt::format("{} wireCallbacks called, tm={}", kCallbacksControllerTag, fmt::ptr(&turns)));
  _log().info(fmt::format("{} Setting onBattlePhaseUnitTurn callback", kCallbacksControllerTag));

  turns.onPhaseAnnouncement = [this](GamePhase phase) { return showPhaseAnnouncement(phase); };
  turns.onPhaseChanged = [this](GamePhase phase) { _onPhaseChanged(phase); };
  turns.onZephynShift = [this](bool isSun) { return showZephynShift(isSun); };
  turns.onPlayerTurnStart = [this](Player player) { _onPlayerTurnStart(player); };
  turns.onTurnStartEffects = [this](Player player) { _onTurnStartEffects(player); };
  turns.onEndOfTurn = [this](Player player) { return gameManager->processEndOfTurnEffects(player); };
  turns.onDiscardToHandLimit = [this](PlayerState* player) { return _requestDiscard(player); };
  // The other machine's player chooses its own discard over the hand limit; this one applies it.
  // So does a rejoined seat's computer for the discard the server already holds from it.
  turns.isPlayedElsewhere = [this](Player side) {
    if (!config.isNetworked()) return false;
    return side == config.localPlayer ? ownReplay != nullptr : remoteController != nullptr;
  };
  turns.onRemoteDiscardToHandLimit = [this](PlayerState* side, int count) {
    if (side != nullptr && side->player == config.localPlayer) return _replayOwnDiscard(*side, count);
    return _awaitRemoteDiscard(count);
  };
  // A computer playing this machine's side of a networked match tells the other machine what it
  // discarded, as a player's dialog does.
  turns.onComputerDiscarded = [this](Player side, const std::vector<int>& indices, const std::vector<CardRef>& cards) {
    if (isDisposed || !config.isNetworked() || side != config.localPlayer) return;
    std::vector<std::string> ids;
    for (const CardRef& card : cards) ids.push_back(card->id);
    broadcastDiscard(indices, ids);
  };
  turns.onSyncUnitOverlays = [this] {
    if (isDisposed || !gameManager->gameState) return;
    unitOverlayController->syncWithGameState(gameManager->gameState->unitList());
  };
  turns.onBattlePhaseEnd = [this] { return callbacksBattlePhaseEnd(*gameManager); };
  turns.isCurrentPlayerAI = [this]() -> std::optional<bool> {
    if (!gameManager->gameState) return std::nullopt;
    return config.isNonLocalTurn(gameManager->gameState->currentPlayer);
  };
  turns.isPlayerAI = [this](Player player) { return isPlayerAI(player); };
  // No message carries a response played in a window to the other machine or the game server,
  // which both pass every window; playing one here would put this match out of step with theirs.
  turns.passesEveryResponseWindow = [this] { return config.isNetworked(); };
  turns.onAIMainPhase = [this]() -> Task<void> {
    const Player current = gameManager->gameState->currentPlayer;
    if (config.isNetworked() && current != config.localPlayer) return processRemoteMainPhase();
    return processAIMainPhase();
  };
  turns.onAIBattleUnit = [this](UnitRef unit) -> Task<void> {
    const int owner = unit->owner == Player::player1 ? 1 : 2;
    const bool remote = config.isNetworked() && owner != config.localPlayerNumber();
    _log().info(fmt::format("{} onAIBattleUnit: {} ({}) owner={}, localPlayerNumber={}, isRemote={}, networkMode={}",
                            kCallbacksTag, unit->card->name, unit->instanceId, owner, config.localPlayerNumber(),
                            callbacksFlag(remote), networkModeText(config.networkMode)));
    if (remote) return processRemoteBattleUnit(std::move(unit));
    return processAIBattleUnit(std::move(unit));
  };
  turns.onBattleTurnStart = [this](UnitRef unit) {
    return gameManager->processBattleTurnStartEffects(std::move(unit));
  };
  turns.onBattlePhaseUnitTurn = [this](const UnitRef& unit) { handleBattlePhaseUnitTurn(unit); };
  _log().info(fmt::format("{} onBattlePhaseUnitTurn is now: {}", kCallbacksControllerTag,
                          turns.onBattlePhaseUnitTurn ? "set" : "none"));
  turns.onWaitingForBattleAction = [this] { handleWaitingForBattleAction(); };
  // The standby prompt shows once the wait has begun.
  turns.onWaitingForStandby = [this] {
    if (!isDisposed) notifyListeners();
  };

  gameManager->activationManager->onActivationStarted = [this](const CardActivationRef& activation) {
    handleActivationStarted(activation);
  };
  gameManager->activationManager->onActivationResolved = [this](const CardActivationRef& activation) {
    handleActivationResolved(activation);
  };
  gameManager->spellEffectExecutor->onStateChanged = [this] { notifyListeners(); };
  SpellEffectExecutor& spells = *gameManager->spellEffectExecutor;
  spells.onPokerGambit = [this](PokerGambitState gambit) { return _requestPokerGambit(std::move(gambit)); };
  // The winner of a Joker's Gambit chooses what it keeps on its own machine; the other one waits
  // for that answer and applies it.
  spells.isPlayedElsewhere = [this](Player side) {
    return config.isNetworked() && side != config.localPlayer && remoteController != nullptr;
  };
  spells.onRemoteGambitAnswer = [this](Player, std::vector<CardRef> revealed) {
    return _awaitRemoteGambitAnswer(std::move(revealed));
  };
  spells.onGambitAnswered = [this](Player winner, const std::vector<int>& positions, const std::vector<CardRef>& kept) {
    // A rejoined seat's own answer, replayed from the server, is the server's already.
    if (isDisposed || !config.isNetworked() || winner != config.localPlayer || ownReplay) return;
    std::vector<std::string> ids;
    for (const CardRef& card : kept) ids.push_back(card->id);
    broadcastLocalAction(GameActionMessage::gambitAnswer(positions, ids));
  };
  turns.waitForAnimations = [this] { return gameManager->animationHelper->waitForAllAnimations(); };
  for (const auto& player : {p1AIController, p2AIController})
    if (player) player->animationQueue = &gameManager->animationHelper->queue();
  gameManager->onDrawNotification = [this](const DrawVfxInfo& info, Player player) {
    _tasks.spawn(showDrawNotification(info, player), "UnifiedGameController.drawNotification");
  };
  gameManager->chainController->setOnSpecialNotification(
      [this](const CardRef& card, const Position& position, const std::string& description, const Json& popup,
             Player player) { _onSpecialNotification(card, position, description, popup, player); });
  turns.onLog = [this](const std::string&) {
    if (state && gameManager->gameState) state->actionLog->setCycle(gameManager->gameState->cycleNumber());
  };
  gameManager->onGameStarted = [this] { _tasks.spawn(_onGameStarted(), "UnifiedGameController.gameStarted"); };

  // The turn loop passes for the computer as steps of their own, so a window may come to wait on
  // the person without any other change: the screen hears of every opening, hand-over of priority
  // and closing, and shows or takes away the person's prompt. The loop's own handlers run first.
  ResponseManager& responses = *gameManager->responseManager;
  responses.onWindowOpened = [this, loop = std::move(responses.onWindowOpened)](ResponseWindow& window) {
    if (loop) loop(window);
    if (!isDisposed) notifyListeners();
  };
  responses.onPriorityChanged = [this, loop = std::move(responses.onPriorityChanged)](ResponseWindow& window) {
    if (loop) loop(window);
    if (!isDisposed) notifyListeners();
  };
  responses.onWindowClosed = [this, loop = std::move(responses.onWindowClosed)] {
    if (loop) loop();
    if (!isDisposed) notifyListeners();
  };

  _log().info(fmt::format("{} wireCallbacks complete", kCallbacksControllerTag));
}

bool UnifiedGameController::isPlayerAI(Player player) const {
  const bool human = player == Player::player1 ? config.player1IsHuman : config.player2IsHuman;
  const bool remote = config.isPlayerRemote(player);
  const bool result = !human || remote;
  if (config.isNetworked())
    _log().info(fmt::format("{} isPlayerAI({}) → playerNum={}, localPlayerNumber={}, isAI={}, isRemote={} → {}",
                            kCallbacksTag, kPlayerTable.name(player), playerNumber(player), config.localPlayerNumber(),
                            callbacksFlag(!human), callbacksFlag(remote), callbacksFlag(result)));
  return result;
}

// --- The handlers ------------------------------------------------------------------------------------

void UnifiedGameController::_playSpot(std::string spot) {
  _tasks.spawn(callbacksPlaySpot(_audio, std::move(spot)), "UnifiedGameController.sound");
}

void UnifiedGameController::_onPhaseChanged(GamePhase phase) {
  if (isDisposed) return;
  if (phase == GamePhase::gameOver && !winnerName) handleGameOver();
  if (const auto spot = callbacksPhaseSpot(phase)) _playSpot(std::string(*spot));
  if (phase == GamePhase::gameOver) {
    _tasks.spawn(callbacksStopMusic(_audio), "UnifiedGameController.stopMusic");
    if (winnerName) {
      // A draw is nobody's victory.
      const bool won = winnerPlayer && !config.isNonLocalTurn(*winnerPlayer);
      _playSpot(won ? "game_victory" : "game_defeat");
    }
  }
  notifyListeners();
  if (config.networkMode == NetworkMode::lanHost && gameManager->gameState)
    broadcastLocalAction(PhaseChangeMessage::announce(phase, gameManager->gameState->currentPlayer));
}

void UnifiedGameController::_onPlayerTurnStart(Player player) {
  if (isDisposed) return;
  _playSpot(config.isNonLocalTurn(player) ? "turn_start_opponent" : "turn_start_player");
  notifyListeners();
}

void UnifiedGameController::_onTurnStartEffects(Player player) {
  if (isDisposed) return;
  gameManager->processTurnStartEffects(player);
  gameManager->processAuraHeals(player);
}

Task<bool> UnifiedGameController::_requestDiscard(PlayerState* player) {
  if (const std::shared_ptr<RemotePlayerController> replay = ownReplay; replay && player != nullptr) {
    co_await replay->processRemoteDiscard(player->cardsToDiscard());
    if (isDisposed) co_return false;
    notifyListeners();
    if (player->cardsToDiscard() == 0) co_return true;
  }
  Completer<bool> answer;
  discardCompleter = answer;
  pendingDiscardPlayer = player;
  notifyListeners();
  co_return co_await answer;
}

Task<PokerGambitDialogResult> UnifiedGameController::_requestPokerGambit(PokerGambitState gambit) {
  const bool localWinner = config.isNetworked() && gambit.comparison != 0 &&
                           (gambit.comparison > 0 ? Player::player1 : Player::player2) == config.localPlayer;
  // A rejoined seat that answered before it left: the server holds that answer, and the dialog
  // opens only when it holds none.
  if (const std::shared_ptr<RemotePlayerController> replay = ownReplay; replay && localWinner) {
    std::vector<CardRef> revealed;
    for (const PokerCard& card : config.localPlayer == Player::player1 ? gambit.player1Hand : gambit.player2Hand)
      revealed.push_back(card.card);
    std::optional<std::vector<int>> replayed;
    try {
      replayed = co_await replay->processRemoteGambitAnswer(std::move(revealed));
    } catch (const AsyncError&) {
    }
    if (isDisposed) co_return PokerGambitDialogResult{.selectedIndices = std::nullopt, .cancelled = true};
    if (replayed) co_return PokerGambitDialogResult{.selectedIndices = std::move(replayed), .cancelled = false};
  }
  // Between two computer sides nobody answers: the dialog only shows the outcome.
  if (!config.player1IsHuman && !config.player2IsHuman) gambit.autoDismiss = true;
  Completer<PokerGambitDialogResult> answer;
  pokerGambitCompleter = answer;
  pendingPokerGambit = std::move(gambit);
  // The frame that dealt the hands finishes first.
  co_await _scheduler.delay(0);
  notifyListeners();
  PokerGambitDialogResult result = co_await answer;
  // A computer playing this machine's side chooses by itself, whatever the screen answered.
  if (localWinner && !_localSideIsHuman()) result.selectedIndices.reset();
  co_return result;
}

Task<std::vector<int>> UnifiedGameController::_awaitRemoteGambitAnswer(std::vector<CardRef> revealed) {
  const std::shared_ptr<RemotePlayerController> remote = remoteController;
  if (!remote) throw AsyncError("No remote player answers the gambit");
  notifyListeners();
  std::vector<int> positions = co_await remote->processRemoteGambitAnswer(std::move(revealed));
  if (!isDisposed) notifyListeners();
  co_return positions;
}

bool UnifiedGameController::_localSideIsHuman() const {
  return localPlayer() == Player::player1 ? config.player1IsHuman : config.player2IsHuman;
}

void UnifiedGameController::_onSpecialNotification(const CardRef& card, const Position& position,
                                                   const std::string& description, const Json& popup, Player player) {
  DrawVfxInfo info;
  info.vfxId = std::string(kCallbacksSpecialVfx);
  info.sourceCardName = card ? card->name : std::string();
  if (!description.empty()) info.description = description;
  if (popup.is_object()) info.popupConfig = NotificationPopupConfig::fromJson(popup, _log());
  info.position = position;
  _tasks.spawn(showDrawNotification(std::move(info), player), "UnifiedGameController.specialNotification");
}

Task<void> UnifiedGameController::_onGameStarted() {
  if (!config.isNetworked() || turnProcessingStarted) co_return;
  turnProcessingStarted = true;
  co_await showRelicActivation();
  if (isDisposed) co_return;
  _tasks.spawn(gameManager->startTurnProcessing(), "UnifiedGameController.turnProcessing");
  notifyListeners();
}

// --- Waits a person at this machine ends ---------------------------------------------------------

void UnifiedGameController::passResponse() {
  if (isDisposed) return;
  if (const auto error = gameManager->responseManager->passPriority(localPlayer())) {
    if (onError) onError(*error);
    return;
  }
  notifyListeners();
}

void UnifiedGameController::activateResponse(const ActivatableEffectRef& effect, UnitRef targetUnit) {
  if (isDisposed) return;
  if (const auto error = gameManager->responseManager->activateEffect(localPlayer(), effect, std::move(targetUnit))) {
    if (onError) onError(*error);
    return;
  }
  notifyListeners();
}

void UnifiedGameController::endStandby() {
  if (isDisposed) return;
  gameManager->endStandbyPhase();
  notifyListeners();
}

}  // namespace zv
