// The online test harness's two players: the headless bot's connection and set-up, and what the
// harness adds to the viewer's match controller (its message handler, its remote side, its card
// display and its automatic mulligan and set-up).

#include <utility>

#include <fmt/format.h>

#include "config/animation_config.h"
#include "game/core/models/player_state.h"
#include "game/game_state.h"
#include "game/network/game_action_message.h"
#include "game/network/game_connection.h"
#include "game/network/match_messages.h"
#include "game/network/network_game_state_bridge.h"
#include "game/orchestration/game_manager.h"
#include "game/orchestration/turn_manager.h"
#include "game/simulation/online_bot_client.h"
#include "game/unified/unified_game_controller.h"
#include "online/bot/headless_bot.h"
#include "online/bot/online_bot_test_session.h"

namespace zv {
namespace {

std::string playersOptionalText(const std::optional<std::string>& text) { return text.value_or("null"); }

// The headless bot's set-up, once both its own game start and the viewer's ready are in, in
// whichever order they come.
Task<void> playersHeadlessSetUp(OnlineBotTestSession& session, GameConnection& connection,
                                Future<GameStartFields> started, std::optional<Future<>> viewerReady, int playerNumber,
                                std::vector<CardRef> cards) {
  // The start is copied into this task, so it outlives the message it came in. The session and the
  // connection are held by reference and must outlast both waits.
  const GameStartFields start = co_await started;
  // A viewer that was ready first has already completed its future, so this wait ends at once.
  // Without a future the bot starts as soon as its own game start is in.
  if (viewerReady) co_await *viewerReady;
  session._initializeHeadlessBot(connection, start, playerNumber, cards);
}

}  // namespace

Player OnlineBotTestSession::_viewerSide() const {
  // Until the server has given the viewer a number it counts as player 1; the other functions here
  // that need its side go through this one.
  return viewerPlayerNumber.value_or(1) == 1 ? Player::player1 : Player::player2;
}

void OnlineBotTestSession::_sendViewerAction(const GameActionMessage& action) {
  // Recorded before sending, so that the result that comes back can be matched to it.
  _viewerSent.record(action);
  if (viewerConnection) viewerConnection->send(action);
}

// --- The headless bot --------------------------------------------------------------------------------

Task<void> OnlineBotTestSession::_connectHeadlessBotDirect(std::string gameServerAddress, std::string gameToken,
                                                           std::string roomId, int playerNumber,
                                                           std::vector<CardRef> allCards, _SyncedDeck deck) {
  headlessConnection = std::make_unique<GameConnection>(_ports.scheduler, _ports.webSockets);
  GameConnection& connection = *headlessConnection;
  Completer<GameStartFields> botStart;
  // Installed before the connection opens, so that neither a start nor a refusal can slip by. It
  // serves only until HeadlessBot::build() puts the bot's own handler in its place.
  connection.onMessage = [this, botStart](MessagePtr message) mutable {
    if (const auto* start = message->as<GameStartMessage>()) {
      // A completer can be completed once, so a second game start is ignored.
      if (!botStart.isCompleted()) botStart.complete(static_cast<const GameStartFields&>(*start));
    } else if (const auto* rejected = message->as<JoinRejected>()) {
      _rejectJoin(rejected->reason);
    }
  };
  // A dropped connection stays down: a new one would have to join and send its deck again, which
  // happens only once, below.
  const ConnectOptions noReconnect{.autoReconnect = false};
  Task<bool> opening = connection.connect(gameServerAddress, noReconnect);
  if (!co_await std::move(opening)) throw OnlineBotTestError("Headless bot failed to connect");
  // The join goes out before the deck, because the server must know the player before it can take
  // what that player brings.
  connection.send(JoinRequest({.playerName = std::string(kHeadlessName),
                               .version = std::string(kJoinVersion),
                               .token = gameToken,
                               .roomId = roomId}));
  connection.send(PlayerReady({.championId = deck.championCardId,
                               .castleId = deck.castleCardId,
                               .deckCardIds = deck.cardIds,
                               .relicId = deck.relicCardId}));
  // Taken as an optional because a session without a viewer has nothing to wait for.
  std::optional<Future<>> ready;
  if (viewerReady) ready = viewerReady->future();
  // Started on its own and not awaited: the game start may come much later, and this function is
  // done once the deck is sent.
  start(playersHeadlessSetUp(*this, connection, botStart.future(), std::move(ready), playerNumber, std::move(allCards)),
        "OnlineBotTestSession.headlessSetUp");
}

void OnlineBotTestSession::_initializeHeadlessBot(GameConnection& connection, const GameStartFields& start,
                                                  int playerNumber, const std::vector<CardRef>& allCards) {
  std::unique_ptr<HeadlessBot> bot =
      HeadlessBot::build(HeadlessBotWiring{.scheduler = _ports.scheduler,
                                           .connection = connection,
                                           .personality = headlessPersonality,
                                           .engineLog = _ports.headlessEngineLog,
                                           .remoteOptions = _ports.remoteOptions,
                                           .placementRandom = _ports.random,
                                           .log = [this](const std::string& line) { _addLog(line); }},
                         start, playerNumber, allCards);
  // build() has already logged the reason; the session goes on without a headless bot.
  if (!bot) return;
  // The bot is stored and its remote side handed to `botClient` before the hand is kept, because
  // keeping it can lead straight on to placement and, from there, to the turn loop.
  _headlessBot = std::move(bot);
  if (botClient) botClient->remotePlayer = _headlessBot->remote();
  _headlessBot->keepHandAndSetUp();
}

// --- The viewer ------------------------------------------------------------------------------------------

void OnlineBotTestSession::_setupViewerMessageHandler() {
  if (!viewerConnection) return;
  viewerConnection->onMessage = [this](MessagePtr message) { _handleViewerMessage(message); };
}

// Each kind of message is dealt with in one branch that returns, so action results are what is
// left at the end. Draws and phase changes go to the state bridge and are dropped while there is
// none.
void OnlineBotTestSession::_handleViewerMessage(const MessagePtr& message) {
  if (!message) return;
  if (const auto* start = message->as<GameStartMessage>()) {
    // Only the first game start completes the future; a later one, or one nobody waits for, is
    // ignored.
    if (viewerGameStart && !viewerGameStart->isCompleted())
      viewerGameStart->complete(static_cast<const GameStartFields&>(*start));
    return;
  }
  if (const auto* rejected = message->as<JoinRejected>()) {
    _rejectJoin(rejected->reason);
    return;
  }
  if (const auto* over = message->as<GameOverMessage>()) {
    _addLog(fmt::format("GAME OVER: winner={}, reason={}", over->winner, over->reason));
    // A match can end before the viewer's engine has a state, and then the log line is all that is
    // left of it.
    if (matchController && matchController->gameManager->gameState) {
      UnifiedGameController& controller = *matchController;
      // No winning side means a draw: the name shown is "Draw" and `winnerPlayer` stays empty.
      const std::optional<Player> winner = over->winnerSide();
      controller.winnerName = winner ? controller.gameManager->getPlayerName(*winner) : std::string("Draw");
      controller.winnerPlayer = winner;
      controller.gameOverReason = over->reason;
      // Sent after all three fields are set, so that listeners never see a winner without its
      // reason.
      controller.notifyListeners();
    }
    return;
  }
  if (const auto* drew = message->as<OpponentDrewMessage>()) {
    if (stateBridge) stateBridge->applyOpponentDrew(*drew);
    return;
  }
  if (const auto* drawn = message->as<CardDrawnMessage>()) {
    if (stateBridge) stateBridge->applyCardDrawn(*drawn);
    return;
  }
  if (const auto* phase = message->as<PhaseChangeMessage>()) {
    if (stateBridge) stateBridge->applyPhaseChange(*phase);
    return;
  }
  const auto* result = message->as<ActionResultMessage>();
  if (!result) return;
  // Uses the same default as _viewerSide(), so `own` and `localSide` agree while the number is
  // unset.
  const bool own = result->player == viewerPlayerNumber.value_or(1);
  if (own && result->isInvalid())
    _addLog("Viewer action rejected: " + result->action + " — " + playersOptionalText(result->reason));
  if (!own && !result->isInvalid())
    _addLog(fmt::format("[Viewer] Routing opponent action: {} (player={}, cardId={})", result->action, result->player,
                        playersOptionalText(result->cardId)));
  // The receiver starts without either apply function. A result that arrives before the match
  // controller exists is still passed on, but there is nothing here to apply it to.
  OnlineClientResults receiver{.localSide = _viewerSide(), .sentActions = &_viewerSent};
  // A copy of the pointer, also held by the functions below, so the controller stays alive even if
  // applying a result makes the session let go of it.
  const std::shared_ptr<UnifiedGameController> controller = matchController;
  if (controller && controller->remoteController) {
    receiver.applyOpponentAction = [remote = controller->remoteController](const GameActionMessage& action) {
      remote->suppressResults = true;
      remote->handleGameAction(action);
    };
  }
  if (controller) {
    // The headless bot uses the same function, so both machines treat a battle turn ended by the
    // server alike.
    receiver.applyOwnAction = [this, controller](const GameActionMessage& action) {
      applyServerActionForOwnSide(*controller->gameManager, action, [this](const std::string& line) { _addLog(line); });
    };
  }
  // An opponent's result marked "invalid" never happened on the server: it is logged, not applied.
  receiveActionResult(*result, receiver);
  if (!own) _changed();
}

void OnlineBotTestSession::_finishViewerSetup() {
  // Call this once both the connection and the controller exist; before that it does nothing and
  // the viewer has no remote side.
  if (!viewerConnection || !matchController) return;
  UnifiedGameController& controller = *matchController;
  auto remote = std::make_shared<RemotePlayerController>(
      *controller.gameManager, opponentOf(_viewerSide()),
      [this](const GameMessage& message) {
        // As with the headless bot, unit turn messages are not passed on. The connection is
        // checked at each send, because it can be gone while the remote controller still lives.
        if (message.as<UnitTurnMessage>()) return;
        if (viewerConnection) viewerConnection->send(message);
      },
      _ports.remoteOptions);
  remote->suppressResults = true;
  controller.remoteController = std::move(remote);
  // Local messages that are not game actions are ignored. Game actions take the recorded way, so
  // their results can be matched when they come back.
  controller.onLocalAction = [this](const GameMessage& message) {
    if (const auto* action = message.as<GameActionMessage>()) _sendViewerAction(*action);
  };
}

void OnlineBotTestSession::_answerViewerEngineAllComputer() {
  if (!matchController) return;
  // The viewer's engine must exist by now. Both answers name a computer whatever the side, so the
  // engine waits for nobody at the screen.
  TurnManager& turns = *matchController->gameManager->turnManager;
  turns.isCurrentPlayerAI = [] { return std::optional<bool>(true); };
  turns.isPlayerAI = [](Player) { return true; };
}

void OnlineBotTestSession::_installViewerActivationDisplay() {
  if (!matchController) return;
  CardActivationManager& activations = *matchController->gameManager->activationManager;
  // These hooks capture the session, so the session must outlive the engine's activations.
  activations.onActivationStarted = [this](const CardActivationRef& activation) {
    _onViewerActivationStarted(activation);
  };
  activations.onActivationResolved = [this](const CardActivationRef& activation) {
    _onViewerActivationResolved(activation);
  };
}

void OnlineBotTestSession::_onViewerActivationStarted(const CardActivationRef& activation) {
  if (!activation || !matchController || matchController->isDisposed) return;
  UnifiedGameController& controller = *matchController;
  _addLog(fmt::format("[ActivationOverlay] STARTED: {} by {} (type: {})", activation->card->name,
                      kPlayerTable.textForm(activation->player), kCardActivationTypeTable.textForm(activation->type)));
  // This only warns: the new activation still takes the overlay over, and its timer replaces the
  // earlier one.
  if (controller.showActivationOverlay)
    _addLog("[ActivationOverlay] WARNING: overlay already showing when new activation started!");
  // A socket banner has nothing for anyone to resolve: the controller shows it and ends it itself
  // after the display time, or every later play would queue behind it.
  if (activation->type == CardActivationType::socket) {
    controller.handleActivationStarted(activation);
    return;
  }
  // Outside the battle phase the played card is also opened for viewing, under the name of the
  // player who played it.
  if (controller.gameManager->gameState->phase != GamePhase::battlePhase)
    controller.state->setViewingCard(activation->card, controller.gameManager->getPlayerName(activation->player));
  // The activation is stored before the overlay is switched on and the listeners are told, so that
  // they never draw an overlay without a card.
  controller.currentActivation = activation;
  controller.showActivationOverlay = true;
  controller.notifyListeners();
  const AnimationConfig& animation = _ports.animation != nullptr ? *_ports.animation : AnimationConfig::instance();
  // The engine holds the play until it is told that the display is complete, and no one is there
  // to click, so the timer tells it. The controller is checked again when the timer fires, as the
  // match may have closed in the meantime.
  _activationDisplayTimer = Timer::oneShot(_ports.scheduler, animation.activationDisplayDuration(), [this] {
    if (matchController && !matchController->isDisposed)
      matchController->gameManager->activationManager->signalDisplayComplete();
  });
}

void OnlineBotTestSession::_onViewerActivationResolved(const CardActivationRef& activation) {
  if (!activation || !matchController || matchController->isDisposed) return;
  UnifiedGameController& controller = *matchController;
  _addLog(fmt::format("[ActivationOverlay] RESOLVED: {} by {}", activation->card->name,
                      kPlayerTable.textForm(activation->player)));
  // Undoes what the start of the activation set, so that the next one finds the overlay free and
  // logs no warning.
  controller.showActivationOverlay = false;
  controller.currentActivation = nullptr;
  controller.notifyListeners();
}

Task<void> OnlineBotTestSession::_autoPlayViewerMulliganAndSetup() {
  // Holds the controller through the waits below, so that `manager` stays valid even if the
  // session drops its own pointer.
  const std::shared_ptr<UnifiedGameController> controller = matchController;
  if (!controller) co_return;
  GameManager& manager = *controller->gameManager;
  const Player side = _viewerSide();
  // The own hand is marked before the mulligan phase is ended, since this is the viewer's half of
  // what the set-up waits for.
  manager.gameState->getPlayerState(side).hasUsedMulligan = true;
  _sendViewerAction(GameActionMessage({.action = "mulligan_done", .cardIndex = 0}));
  _addLog("Viewer auto-kept hand, sent mulligan_done");
  // The set-up begins once the other account's kept hand comes back from the server.
  manager.endMulliganPhase();
  // The phase is checked before each delay and once after the last, so the wait lasts at most
  // `kSetupChecks` times `kSetupCheckMs`. With 3 checks of 100 ms it would look at 0, 100, 200 and
  // 300 ms and then give up.
  for (int waits = 0; !manager.isInSetup(); ++waits) {
    if (waits == kSetupChecks) {
      _addLog("WARNING: Timed out waiting for setup phase");
      co_return;
    }
    co_await _ports.scheduler.delay(kSetupCheckMs);
    // The match can be closed during a delay, and its engine must not be touched after that.
    if (controller->isDisposed) co_return;
  }
  _addLog("Setup phase started, auto-placing champion and castle");
  // The placement calls take no side and the engine may have the other player as current, so the
  // viewer's side is set first.
  manager.gameState->currentPlayer = side;
  const std::vector<Position> championCells = manager.getValidChampionPositions();
  if (championCells.empty()) {
    _addLog("ERROR: No valid champion positions");
    co_return;
  }
  // Drawn from the same generator the headless bot places with, so the cells of both depend on
  // which of them draws first.
  const Position champion =
      championCells[static_cast<std::size_t>(_ports.random.nextInt(static_cast<std::int64_t>(championCells.size())))];
  if (const auto refusal = manager.placeChampionDuringSetup(champion))
    _addLog("Viewer champion placement error: " + *refusal);
  _sendViewerAction(GameActionMessage::placeChampion(champion.row, champion.col));
  // Read after the champion is down, so that the list fits the board with the champion on it.
  const std::vector<Position> castleCells = manager.getValidCastlePositions();
  if (castleCells.empty()) {
    _addLog("ERROR: No valid castle positions");
    co_return;
  }
  const Position castle =
      castleCells[static_cast<std::size_t>(_ports.random.nextInt(static_cast<std::int64_t>(castleCells.size())))];
  // A refusal is text for the log and does not end the function; the log line after it names the
  // chosen cells, not a confirmed placement.
  if (const auto refusal = manager.placeCastleDuringSetup(castle))
    _addLog("Viewer castle placement error: " + *refusal);
  _sendViewerAction(GameActionMessage::placeCastle(castle.row, castle.col));
  _addLog("Viewer auto-placed champion at " + champion.toString() + ", castle at " + castle.toString());
  // One notice covers both placements, as there was no wait between them in which listeners could
  // have drawn.
  controller->notifyListeners();
}

}  // namespace zv
