#include "online/networked_match.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <stdexcept>
#include <utility>

#include <fmt/format.h>

#include "core/log/log.h"
#include "core/platform/environment.h"
#include "core/text/format.h"
#include "data/database_helper.h"
#include "game/ai/ai_personality_manager.h"
#include "game/chain/response_manager.h"
#include "game/game_state.h"
#include "game/network/battle_turn_clock.h"
#include "game/network/game_action_message.h"
#include "game/orchestration/turn_manager.h"
#include "game/unified/unified_game_controller.h"
#include "match_setup/ai_vs_ai_setup.h"
#include "services/auth_service.h"
#include "services/avatar_service.h"
#include "services/card_loader_service.h"

namespace zv {

namespace {

constexpr std::string_view kMaxReconnectsError = "Max reconnect attempts reached";

std::string networkedOptionalText(const std::optional<std::string>& text) { return text.value_or("null"); }

template <typename T>
std::string networkedOptionalNumber(const std::optional<T>& value) {
  return value ? fmt::format("{}", *value) : std::string("null");
}

std::string networkedPositionText(const std::optional<WirePosition>& position) {
  return position ? position->toString() : std::string("null");
}

int clampedRating(std::int64_t value) {
  return static_cast<int>(
      std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

// --- Sources -----------------------------------------------------------------------------------------

AnimationSpeed computerSeatSpeed(const GameModeConfig& config, const Environment& environment) {
  const bool personPlaysHere = config.localPlayer == Player::player1 ? config.player1IsHuman : config.player2IsHuman;
  if (config.networkMode != NetworkMode::online || personPlaysHere) return {};
  const std::optional<std::string> text = environment.variable(kComputerSeatSpeedVariable);
  const std::optional<double> speed = text ? ai_vs_ai::parseGameSpeed(*text) : std::nullopt;
  if (!speed || std::find(kAIvsAISpeedStops.begin(), kAIvsAISpeedStops.end(), *speed) == kAIvsAISpeedStops.end())
    return {};
  return fixedAnimationSpeed(ai_vs_ai::multiplierForSpeedStop(*speed));
}

NetworkedMatchSources NetworkedMatchSources::shipped(Scheduler& scheduler) {
  NetworkedMatchSources sources;
  sources.cardPool = []() -> Task<std::vector<CardRef>> {
    CardLoaderService catalogue(DatabaseHelper::instance());
    co_await catalogue.loadAllCards();
    co_return co_await catalogue.getAllCards();
  };
  sources.loadPersonalities = []() -> Task<void> { co_await AIPersonalityManager::instance().loadAll(); };
  sources.deckById = [](std::int64_t deckId) -> Task<std::optional<SavedDeck>> {
    co_return co_await DatabaseHelper::instance().loadDeckById(deckId);
  };
  sources.makeController = [&scheduler](GameModeConfig config) {
    AnimationSpeed speed = computerSeatSpeed(config, Environment::instance());
    return std::make_shared<UnifiedGameController>(
        std::move(config), scheduler,
        UnifiedGameControllerOptions{.gameManager = GameManagerOptions{.animationSpeed = std::move(speed)},
                                     .personalities = &AIPersonalityManager::instance()});
  };
  sources.initialize = [](UnifiedGameController& controller, std::vector<CardRef> cards) -> Task<void> {
    auto initializing = controller.initialize(std::move(cards));
    co_await std::move(initializing);
  };
  sources.localAvatar = []() -> std::optional<Json> {
    const AvatarService& avatars = AvatarService::instance();
    if (!avatars.hasActiveAvatar()) return std::nullopt;
    return avatars.loadout()->toJson();
  };
  return sources;
}

// --- Life ----------------------------------------------------------------------------------------------

NetworkedMatch::NetworkedMatch(Scheduler& scheduler, AuthService& accounts, NetworkedMatchInputs inputs,
                               NetworkedMatchSources sources, Random random, NetworkedMatchScreen screen)
    : _scheduler(scheduler),
      _accounts(accounts),
      _inputs(std::move(inputs)),
      _sources(std::move(sources)),
      _random(std::move(random)),
      _screen(std::move(screen)),
      _effective(_inputs.config) {
  const NetworkedMatchSources shipped = NetworkedMatchSources::shipped(scheduler);
  if (!_sources.cardPool) _sources.cardPool = shipped.cardPool;
  if (!_sources.loadPersonalities) _sources.loadPersonalities = shipped.loadPersonalities;
  if (!_sources.deckById) _sources.deckById = shipped.deckById;
  if (!_sources.makeController) _sources.makeController = shipped.makeController;
  if (!_sources.initialize) _sources.initialize = shipped.initialize;
  if (!_sources.localAvatar) _sources.localAvatar = shipped.localAvatar;
  // A client's peer may speak as soon as the join was accepted: its game_start must not go to a
  // handler that is no longer there.
  _setupConnection();
}

NetworkedMatch::~NetworkedMatch() { close(); }

void NetworkedMatch::begin() {
  if (_begun || _closed) return;
  _begun = true;
  _tasks.spawn(_initializeGame(), "networked match start");
}

void NetworkedMatch::close() {
  if (_closed) return;
  _closed = true;
  _tasks.cancelAll();
  _reconnectPoll.cancel();
  _opponentAwayTick.cancel();
  _catchUpPoll.cancel();
  if (_ownReplay) std::exchange(_ownReplay, nullptr)->dispose();
  _controllerListener = {};
  if (_controller) {
    _controller->onError = {};
    _controller->onLocalAction = {};
    _controller->dispose();
  }
  if (_remote) _remote->dispose();
  if (LanGameHost* host = _inputs.lanHost.get()) {
    host->onPlayerJoined = {};
    host->onPlayerLeft = {};
    host->onClientAction = {};
    // Closing is over within the call; nothing waits for the task.
    _tasks.spawn(host->stopHosting(), "LAN host stop");
  }
  if (GameConnection* connection = _inputs.connection.get()) {
    connection->onMessage = {};
    connection->onPong = {};
    connection->onDisconnected = {};
    connection->onError = {};
    connection->disconnect();
  }
  _held.clear();
}

// --- Start-up ------------------------------------------------------------------------------------------

Task<void> NetworkedMatch::_initializeGame() {
  _loading = true;
  _errorText.reset();
  _changed();
  try {
    _setStatus("Loading cards...");
    std::vector<CardRef> cards = co_await _sources.cardPool();
    if (_closed) co_return;

    _setStatus("Loading AI data...");
    co_await _sources.loadPersonalities();
    if (_closed) co_return;

    _setStatus("Loading deck...");
    SavedDeckRecord deck = co_await _loadSavedDeck(cards);
    if (_closed) co_return;

    switch (_inputs.config.networkMode) {
      case NetworkMode::lanHost:
        co_await _hostBranch(std::move(cards), std::move(deck));
        break;
      case NetworkMode::lanClient:
        co_await _lanClientBranch(std::move(cards), std::move(deck));
        break;
      case NetworkMode::online:
        co_await _onlineBranch(std::move(cards), std::move(deck));
        break;
      case NetworkMode::none:
        co_await _noNetworkBranch(std::move(cards));
        break;
    }
    if (_closed) co_return;
    _loading = false;
    _changed();
  } catch (const std::exception& failure) {
    if (_closed) co_return;
    log::error("[Multiplayer] Start-up failed: {}", failure.what());
    _loading = false;
    _errorText = std::string("Exception: ") + failure.what();
    _changed();
  }
}

Task<SavedDeckRecord> NetworkedMatch::_loadSavedDeck(const std::vector<CardRef>& cards) {
  if (!_inputs.deckId) co_return SavedDeckRecord{};
  std::optional<SavedDeck> row;
  std::optional<std::string> failure;
  try {
    row = co_await _sources.deckById(*_inputs.deckId);
    if (row) row->requirePlayableSize();
  } catch (const std::exception& error) {
    failure = error.what();
  }
  if (failure) {
    log::warning("[Multiplayer] Failed to load saved deck: {}, using random", *failure);
    co_return SavedDeckRecord{};
  }
  if (!row) co_return SavedDeckRecord{};
  try {
    co_return savedDeckRecord(cards, *row, _inputs.castleCardId, _inputs.relicCardIds);
  } catch (const std::exception& error) {
    log::warning("[Multiplayer] Failed to load saved deck: {}, using random", error.what());
  }
  co_return SavedDeckRecord{};
}

void NetworkedMatch::_buildController(GameModeConfig config) {
  _effective = std::move(config);
  _controller = _sources.makeController(_effective);
  _controller->onError = [this](const std::string& text) { _showError(text); };
  _controllerListener = _controller->addListener([this] { _changed(); });
  _changed();
}

Task<void> NetworkedMatch::_hostBranch(std::vector<CardRef> cards, SavedDeckRecord deck) {
  const Player local = hostSideFor(_inputs.side, _random);
  log::info("[LanHost] Host is Player {} ({})", playerNumber(local), sideName(local));
  _buildController(hostMatchConfig(_inputs.config, local, deck));

  const std::uint64_t seed = drawSharedSeed(_random);
  _seed = seed;
  _controller->randomSeed = seed;
  log::info("[LanHost] Generated shared game seed: {}", seed);

  _setupLanHost();

  _setStatus("Initializing game...");
  const std::shared_ptr<UnifiedGameController> controller = _controller;
  co_await _sources.initialize(*controller, std::move(cards));
  if (_closed) co_return;
  const GameState* dealt = controller->gameState();
  if (controller->errorMessage || dealt == nullptr) {
    // The controller shows its own failure; a start built from a half-made match would only
    // mislead the client.
    log::warning("[LanHost] Game could not be set up; no GameStartMessage sent");
    co_return;
  }
  const GameStartMessage start =
      gameStartFromDealtState(*dealt, local, seed, _getLocalAvatarData(1), _getLocalAvatarData(2));
  log::info("[LanHost] Sending GameStartMessage to client (P1 deck: {}, P2 deck: {})...", start.p1Deck->size(),
            start.p2Deck->size());
  if (LanGameHost* host = _inputs.lanHost.get()) {
    host->sendToClient(start);
    log::info("[LanHost] GameStartMessage sent");
  }
}

Task<void> NetworkedMatch::_lanClientBranch(std::vector<CardRef> cards, SavedDeckRecord deck) {
  _buildController(clientMatchConfig(_inputs.config, deck));
  _setStatus("Waiting for host to start game...");
  log::info("[LanClient] Waiting for GameStartMessage from host...");
  const GameStartMessage start = co_await _gameStart.future();
  if (_closed) co_return;
  if (!start.seed) throw std::runtime_error(std::string(kHostNoSeedError));
  co_await _startFromGameStart(start, std::move(cards), "[LanClient]");
  if (_closed) co_return;
  _finishLanClientSetup();
  _createStateBridge();
  _releaseHeldMessages();
}

Task<void> NetworkedMatch::_onlineBranch(std::vector<CardRef> cards, SavedDeckRecord deck) {
  co_await _sendPlayerReadyToServer();
  if (_closed) co_return;
  _buildController(clientMatchConfig(_inputs.config, deck));
  _setStatus("Waiting for opponent...");
  log::info("[Online] Waiting for GameStartMessage from server...");
  const GameStartMessage start = co_await _gameStart.future();
  if (_closed) co_return;
  if (!start.seed) throw std::runtime_error(std::string(kServerNoSeedError));
  co_await _startFromGameStart(start, std::move(cards), "[Online]");
  if (_closed) co_return;
  _finishOnlineClientSetup();
  _createStateBridge();
  if (_inputs.rejoin) _startCatchUp();
  _releaseHeldMessages();
  if (_ownReplay) {
    _setStatus(std::string(kRestoringText));
    const Future<void> restored = _caughtUp.future();
    co_await restored;
  }
}

Task<void> NetworkedMatch::_startFromGameStart(const GameStartMessage& start, std::vector<CardRef> cards,
                                               std::string_view tag) {
  const std::optional<Player> side = sideFromGameStart(start);
  // Unchecked, a number that names no side would leave both machines playing the same one.
  if (!side)
    throw std::runtime_error(fmt::format("The game start names no side for this player: {}", start.yourPlayer));
  _effective = configFromGameStart(_effective, start, cards);
  _controller->config = _effective;

  const bool lanClient = _inputs.config.networkMode == NetworkMode::lanClient;
  log::info("{} Assigned Player {} ({})", tag, start.yourPlayer, sideName(*side));
  log::info("{} Received shared game seed: {}", tag, *start.seed);
  if (lanClient) {
    log::info("[LanClient] P1 champion: {}, castle: {}", start.p1Champion, start.p1Castle);
    log::info("[LanClient] P2 champion: {}, castle: {}", start.p2Champion, start.p2Castle);
  }
  if (start.p1Relic) log::info("{} P1 relic: {}", tag, *start.p1Relic);
  if (start.p2Relic) log::info("{} P2 relic: {}", tag, *start.p2Relic);
  if (lanClient) {
    if (start.p1Deck) log::info("[LanClient] Host provided P1 deck: {} cards", start.p1Deck->size());
    if (start.p2Deck) log::info("[LanClient] Host provided P2 deck: {} cards", start.p2Deck->size());
  }

  // Both machines read the same 64 bits; a seed outside the host's range still gives both the
  // same match.
  _seed = static_cast<std::uint64_t>(*start.seed);
  _controller->randomSeed = _seed;

  _setStatus("Initializing game...");
  const std::shared_ptr<UnifiedGameController> controller = _controller;
  co_await _sources.initialize(*controller, std::move(cards));
}

Task<void> NetworkedMatch::_noNetworkBranch(std::vector<CardRef> cards) {
  _buildController(_inputs.config);
  const std::shared_ptr<UnifiedGameController> controller = _controller;
  co_await _sources.initialize(*controller, std::move(cards));
}

Task<void> NetworkedMatch::_sendPlayerReadyToServer() {
  GameConnection* connection = _inputs.connection.get();
  if (connection == nullptr) co_return;
  const std::optional<Json> avatar = _sources.localAvatar();
  const CardRef& relic = _inputs.config.selectedRelic;
  if (!_inputs.deckId) {
    log::info("[Online] No deck ID, sending empty PlayerReady");
    connection->send(playerReadyFor(nullptr, std::nullopt, nullptr, std::nullopt, std::nullopt));
    co_return;
  }
  const std::optional<SavedDeck> row = co_await _sources.deckById(*_inputs.deckId);
  if (_closed) co_return;
  if (!row) {
    log::info("[Online] Could not load deck, sending empty PlayerReady");
    connection->send(playerReadyFor(nullptr, std::nullopt, nullptr, std::nullopt, std::nullopt));
    co_return;
  }
  const PlayerReady ready = playerReadyFor(&*row, _inputs.castleCardId, relic, _inputs.relicCardIds, avatar);
  log::info("[Online] Sending PlayerReady (champion: {}, castle: {}, deck: {} cards, relic: {})", ready.championId,
            ready.castleId, ready.deckCardIds.size(), networkedOptionalText(ready.relicId));
  connection->send(ready);
}

std::optional<Json> NetworkedMatch::_getLocalAvatarData(int playerNumber) const {
  if (playerNumber != _effective.localPlayerNumber()) return std::nullopt;
  return _sources.localAvatar();
}

// --- Wiring the peer -----------------------------------------------------------------------------------

std::shared_ptr<RemotePlayerController> NetworkedMatch::_makeRemoteController(
    RemotePlayerController::SendMessage send) {
  const Player remotePlayer = opponentOf(_localSide());
  auto remote = std::make_shared<RemotePlayerController>(*_controller->gameManager, remotePlayer, std::move(send));
  remote->onActionFinished = [this, remote = remote.get()](const GameActionMessage& action,
                                                           const std::optional<std::string>& refusal) {
    if (!refusal) _logFingerprint(action, remote->settledFingerprint());
    if (_controller) _controller->notifyListeners();
  };
  remote->onSplit = [this](const MatchSplit& split) { handleSplit(split); };
  _controller->remoteController = remote;
  return remote;
}

void NetworkedMatch::_setupLanHost() {
  LanGameHost* host = _inputs.lanHost.get();
  if (host == nullptr || !_controller) return;
  const auto send = [host](const GameMessage& message) { host->sendToClient(message); };
  _remote = _makeRemoteController(send);
  _controller->onLocalAction = send;
  host->onClientAction = [this](const GameActionMessage& action) {
    if (_remote) _remote->handleGameAction(action);
  };
  host->onClientSplit = [this](const MatchSplitMessage& split) { handlePeerSplit(split); };
  host->onPlayerLeft = [this] {
    log::info("[LanHost] Client disconnected during game");
    handleOpponentDisconnected();
  };
  _peerWired = true;
}

void NetworkedMatch::_setupConnection() {
  GameConnection* connection = _inputs.connection.get();
  const NetworkMode mode = _inputs.config.networkMode;
  if (connection == nullptr || (mode != NetworkMode::lanClient && mode != NetworkMode::online)) return;
  connection->onMessage = [this](MessagePtr message) { _onConnectionMessage(message); };
  if (mode == NetworkMode::lanClient) {
    connection->onDisconnected = [this](const std::string& reason) {
      log::info("[LanClient] Host disconnected during game: {}", reason);
      handleOpponentDisconnected();
    };
  } else {
    connection->onDisconnected = [this](const std::string& reason) { handleOnlineDisconnected(reason); };
    connection->onError = [this](const std::string& error) { handleOnlineError(error); };
    connection->onPong = [this] { _onPong(); };
  }
}

void NetworkedMatch::_finishLanClientSetup() {
  GameConnection* connection = _inputs.connection.get();
  if (connection == nullptr || !_controller) return;
  const auto send = [connection](const GameMessage& message) { connection->send(message); };
  _remote = _makeRemoteController(send);
  _controller->onLocalAction = send;
  log::info(
      "[LanClient] _finishLanClientSetup: localPlayerNumber={}, remotePlayer={}, config.localPlayerNumber={}, "
      "state.humanPlayer={}",
      _effective.localPlayerNumber(), kPlayerTable.textForm(_remote->remotePlayer),
      _controller->config.localPlayerNumber(),
      _controller->state ? kPlayerTable.textForm(_controller->state->humanPlayer) : std::string("null"));
  _peerWired = true;
}

void NetworkedMatch::_finishOnlineClientSetup() {
  if (_inputs.connection == nullptr || !_controller) return;
  const auto send = [this](const GameMessage& message) { _sendToServer(message); };
  // A unit_turn asks a LAN peer for its unit's action; the server runs the turns itself and would
  // only drop it.
  _remote = _makeRemoteController([this](const GameMessage& message) {
    if (message.type() != UnitTurnMessage::kType) _sendToServer(message);
  });
  _controller->onLocalAction = send;
  log::info("[Online] _finishOnlineClientSetup: localPlayerNumber={}, remotePlayer={}", _effective.localPlayerNumber(),
            kPlayerTable.textForm(_remote->remotePlayer));
  _peerWired = true;
}

void NetworkedMatch::_sendToServer(const GameMessage& message) {
  GameConnection* connection = _inputs.connection.get();
  if (connection == nullptr) return;
  // A rejoined match restoring itself takes this side's earlier actions from the server's replay:
  // none of them goes back (the server would refuse a summon it already took), nor anything else
  // the restore passes on its way.
  if (_ownReplay) {
    log::info("[Online] Not sent while the match is restored: {}", message.type());
    return;
  }
  // The server answers this side's actions in the order it took them; each one waits here for its
  // result, so that a result naming none of them is known for one the server took for this side.
  if (const auto* action = message.as<GameActionMessage>()) {
    // Kept with this machine's fingerprint as the action leaves (its own stamp, else the match as
    // it stands), which the debug log names once the server accepts it.
    GameActionMessage kept = *action;
    if (!kept.fingerprint && _controller && _controller->gameState() != nullptr)
      kept.fingerprint = _controller->gameState()->sharedFingerprint();
    _sent.record(kept);
  }
  connection->send(message);
}

void NetworkedMatch::_createStateBridge() {
  if (!_controller) return;
  _bridge = std::make_unique<NetworkGameStateBridge>(*_controller->gameManager);
}

void NetworkedMatch::_releaseHeldMessages() {
  while (!_held.empty() && !_closed) {
    const MessagePtr message = _held.front();
    _held.pop_front();
    _onConnectionMessage(message);
  }
  if (_replayEndHeld) _replayReceived = true;
}

// --- The peer's messages ---------------------------------------------------------------------------------

void NetworkedMatch::_onConnectionMessage(const MessagePtr& message) {
  if (!message || _closed) return;
  const bool online = _inputs.config.networkMode == NetworkMode::online;
  // The start is taken at once; everything else waits for the match it belongs to.
  if (message->type() != GameStartMessage::kType && !_peerWired) {
    _held.push_back(message);
    return;
  }
  if (online)
    handleOnlineMessage(message);
  else
    handleLanClientMessage(message);
}

void NetworkedMatch::handleLanClientMessage(const MessagePtr& message) {
  if (!message || _closed) return;
  const std::string_view type = message->type();
  if (const auto* start = message->as<GameStartMessage>()) {
    if (!_gameStart.isCompleted()) _gameStart.complete(*start);
  } else if (const auto* action = message->as<GameActionMessage>()) {
    if (!_remote) {
      log::warning("[LanClient] No remote player for game action: {}", action->action);
      return;
    }
    _remote->suppressResults = true;
    _remote->handleGameAction(*action);
    _changed();
  } else if (const auto* result = message->as<ActionResultMessage>()) {
    receiveActionResult(*result, LanClientResults{});
  } else if (const auto* over = message->as<GameOverMessage>()) {
    log::info("[LanClient] Game over: winner={}, reason={}", over->winner, over->reason);
    recordGameOver(*over);
  } else if (const auto* split = message->as<MatchSplitMessage>()) {
    handlePeerSplit(*split);
  } else if (const auto* turn = message->as<UnitTurnMessage>()) {
    log::info("[LanClient] Unit turn notification: {}, config.localPlayerNumber={}, networkMode={}", turn->unitId,
              _effective.localPlayerNumber(), networkModeText(_effective.networkMode));
  } else if (type == PhaseChangeMessage::kType || type == CardDrawnMessage::kType ||
             type == OpponentDrewMessage::kType) {
    _toStateBridge(*message);
  }
}

void NetworkedMatch::handleOnlineMessage(const MessagePtr& message) {
  if (!message || _closed) return;
  const std::string_view type = message->type();
  log::info("[Online] onMessage: {} (runtimeType={})", type, GameMessage::recordName(type));
  if (const auto* start = message->as<GameStartMessage>()) {
    if (_gameStart.isCompleted()) return;
    _gameStart.complete(*start);
    // A rejoined seat gets the match's results right behind its start; the answer to this ping
    // comes after the last of them.
    if (_inputs.rejoin && _inputs.connection) _inputs.connection->send(PingMessage());
  } else if (const auto* result = message->as<ActionResultMessage>()) {
    _routeOnlineResult(*result);
  } else if (const auto* over = message->as<GameOverMessage>()) {
    log::info("[Online] Game over: winner={}, reason={}", over->winner, over->reason);
    recordGameOver(*over);
    _tasks.spawn(_fetchEloChange(), "online rating fetch");
  } else if (const auto* split = message->as<MatchSplitMessage>()) {
    handlePeerSplit(*split);
  } else if (const auto* link = message->as<OpponentLinkMessage>()) {
    _onOpponentLink(*link);
  } else if (const auto* turn = message->as<UnitTurnMessage>()) {
    log::info("[Online] Unit turn notification: {}", turn->unitId);
  } else if (type == PhaseChangeMessage::kType || type == CardDrawnMessage::kType ||
             type == OpponentDrewMessage::kType) {
    _toStateBridge(*message);
  }
  // Anything else, a game_action included, is not for an online client: the opponent's actions
  // reach it only as the server's results.
}

void NetworkedMatch::_routeOnlineResult(const ActionResultMessage& result) {
  log::info("[Online] ActionResult: player={}, action={}, result={}, localNum={}, cardIndex={}, cardId={}, pos={}",
            result.player, result.action, result.result, _effective.localPlayerNumber(),
            networkedOptionalNumber(result.cardIndex), networkedOptionalText(result.cardId),
            networkedPositionText(result.position));
  OnlineClientResults online;
  online.localSide = _localSide();
  online.sentActions = &_sent;
  if (_remote) {
    online.applyOpponentAction = [this](const GameActionMessage& action) {
      log::info("[Online] Routing opponent action: {}, controller={}, rc={}", action.action,
                formatFlag(_controller != nullptr), formatFlag(_remote != nullptr));
      _remote->suppressResults = true;
      _remote->handleGameAction(action);
      _changed();
    };
  }
  online.applyOwnAction = [this](const GameActionMessage& action) { _applyServerActionForThisSide(action); };
  online.ownActionAccepted = [this](const GameActionMessage& sent) { _logFingerprint(sent, sent.fingerprint); };
  receiveActionResult(result, online);
}

void NetworkedMatch::_applyServerActionForThisSide(const GameActionMessage& action) {
  if (_ownReplay) {
    // A rejoined seat has sent nothing yet: each of its results the server replays is an action
    // this side took before it left, to be taken again at its place in the match.
    _ownReplay->handleGameAction(action);
    _serveCatchUp();
    return;
  }
  // The server lets a silent seat's battle unit wait once this side's clock and its grace have run
  // out; the unit's turn ends here too, as if the player had let it wait, and nothing goes back to
  // the server.
  if (!_controller || action.action != "skip_battle") return;
  const UnitRef unit = _controller->battleTurnUnit;
  if (!unit || unit->owner != _localSide() || (action.unitId && *action.unitId != unit->instanceId)) return;
  if (action.timedOut.value_or(false)) logBattleTurnTimedOut(*_controller->gameManager->gameState, *unit);
  _controller->gameManager->skipBattleAction();
  _logFingerprint(action);
  if (_controller->state) {
    _controller->state->clearSelection(true);
    _controller->state->battleTurnUnit = nullptr;
  }
  _controller->battleTurnUnit = nullptr;
  _controller->notifyListeners();
}

// --- The rejoin's catch-up ------------------------------------------------------------------------------------

void NetworkedMatch::_startCatchUp() {
  if (!_controller) return;
  // Nothing sent: the replay holds every battle action this side took, and the server knows them all.
  _ownReplay = std::make_shared<RemotePlayerController>(*_controller->gameManager, _localSide(), nullptr);
  _ownReplay->suppressResults = true;
  _controller->ownReplay = _ownReplay;
  _ownReplay->onActionFinished = [this, replay = _ownReplay.get()](const GameActionMessage& action,
                                                                   const std::optional<std::string>& refusal) {
    if (refusal)
      log::warning("[Online] Replayed action {} was refused here: {}", action.action, *refusal);
    else
      _logFingerprint(action, replay->settledFingerprint());
    if (_controller) _controller->notifyListeners();
  };
  _catchUpPoll = Timer::periodic(_scheduler, kCatchUpPollMs, [this] { _serveCatchUp(); });
  log::info("[Online] Rejoined a running match: restoring it from the server's results");
}

void NetworkedMatch::_onPong() {
  // A pong before the start answers a ping from before the rejoin's ready. One that comes while the
  // match is still being built follows the results held for it.
  if (!_inputs.rejoin || _replayReceived || !_gameStart.isCompleted()) return;
  if (_peerWired) {
    _replayReceived = true;
    _serveCatchUp();
  } else {
    _replayEndHeld = true;
  }
}

void NetworkedMatch::_serveCatchUp() {
  if (!_ownReplay || _closed || !_controller || !_controller->gameManager->gameState) return;
  GameManager& manager = *_controller->gameManager;
  const TurnManager& turns = *manager.turnManager;
  const GameState& match = *manager.gameState;
  const Player local = _localSide();
  // A response window, the standby wait and a gambit's reveal are this machine's own: the server
  // passed them, as it does for every seat, and never heard of them. Up to the server's own wait,
  // after the last replayed result too, they are passed here the same way.
  const std::shared_ptr<ResponseWindow>& window = manager.responseManager->activeWindow();
  if (window && window->priorityPlayer == local) {
    _controller->passResponse();
    return;
  }
  if (_controller->isWaitingOnLocalStandby()) {
    _controller->endStandby();
    return;
  }
  // The reveal the player saw before leaving, when this side did not win it: nothing is shown
  // again. A gambit this side won takes the answer the server holds (the controller waits on the
  // replay for it) and opens its dialog only once the catch-up ends without one.
  if (std::optional<PokerGambitRequest> gambit = _controller->takePokerGambitRequest()) {
    if (!gambit->answer.isCompleted()) gambit->answer.complete(PokerGambitDialogResult{});
    return;
  }
  const RemotePlayerController& replay = *_ownReplay;
  const bool ownLeft = replay.queuedActionCount() > 0 || replay.isEndPhasePending();
  const bool opponentLeft = _remote && (_remote->queuedActionCount() > 0 || _remote->isEndPhasePending());
  // The mulligan and the set-up placements need no wait: the replay takes them as they come.
  if (ownLeft && match.currentPlayer == local) {
    if (!_replayingMainPhase && match.phase == GamePhase::mainPhase && turns.isWaitingForPlayerAction) {
      _replayingMainPhase = true;
      _tasks.spawn(_replayOwnMainPhase(_ownReplay), "replayed main phase");
    } else if (!_replayingBattleTurn && turns.isWaitingForBattleAction && turns.battleActionCompleter &&
               turns.currentBattleUnit && turns.currentBattleUnit->owner == local) {
      _replayingBattleTurn = true;
      _tasks.spawn(_replayOwnBattleTurn(_ownReplay, turns.currentBattleUnit), "replayed battle turn");
    }
  }
  if (_replayReceived && !ownLeft && !opponentLeft && _restsWhereTheServerWaits()) _endCatchUp();
}

bool NetworkedMatch::_restsWhereTheServerWaits() const {
  const GameManager& manager = *_controller->gameManager;
  const GameState& match = *manager.gameState;
  if (match.phase == GamePhase::gameOver || match.isGameOver() || _controller->winnerName) return true;
  // Before the turn loop the match waits only on the players' own choices, which reach the server.
  if (manager.isInMulliganPhase() || manager.setupSubPhase() != SetupSubPhase::complete) return true;
  if (manager.responseManager->hasActiveWindow() || _controller->isWaitingOnLocalStandby() ||
      _controller->pendingPokerGambit)
    return false;
  const TurnManager& turns = *manager.turnManager;
  const Player local = _localSide();
  if (match.currentPlayer == local && match.phase == GamePhase::mainPhase && turns.isWaitingForPlayerAction)
    return true;
  if (turns.isWaitingForBattleAction && turns.currentBattleUnit && turns.currentBattleUnit->owner == local) return true;
  // The player left while choosing the discard over the hand limit or the cards a won gambit
  // keeps: the server waits for it. A computer on this seat waits in the replay itself, for the
  // rest of its main phase or its unit's turn.
  if (_ownReplay && (_ownReplay->pendingDiscardCount() || _ownReplay->isGambitAnswerPending() ||
                     _ownReplay->isMainPhaseWaitPending() || _ownReplay->isBattleWaitPending()))
    return true;
  return _remote && (_remote->isMainPhaseWaitPending() || _remote->isBattleWaitPending() ||
                     _remote->pendingDiscardCount() || _remote->isGambitAnswerPending());
}

Task<void> NetworkedMatch::_replayOwnMainPhase(std::shared_ptr<RemotePlayerController> replay) {
  co_await replay->processRemoteMainPhase();
  _replayingMainPhase = false;
  // Restored before the replay's end_phase: the player goes on with the phase.
  if (_closed || replay->isDisposed() || !_controller) co_return;
  _controller->gameManager->endTurn();
  if (_controller->state) _controller->state->clearSelection(true);
  _controller->notifyListeners();
}

Task<void> NetworkedMatch::_replayOwnBattleTurn(std::shared_ptr<RemotePlayerController> replay, UnitRef unit) {
  co_await replay->processRemoteBattleUnit(unit);
  _replayingBattleTurn = false;
  if (_closed || replay->isDisposed() || !_controller) co_return;
  // The turn loop may already be on the next unit; only this unit's turn is cleared.
  if (_controller->battleTurnUnit == unit) {
    if (_controller->state) {
      _controller->state->clearSelection(true);
      _controller->state->battleTurnUnit = nullptr;
    }
    _controller->battleTurnUnit = nullptr;
  }
  _controller->notifyListeners();
}

void NetworkedMatch::_endCatchUp() {
  _catchUpPoll.cancel();
  const std::shared_ptr<RemotePlayerController> replay = std::exchange(_ownReplay, nullptr);
  if (_controller) _controller->ownReplay = nullptr;
  // A turn the replay left open (the player left in the middle of it) is the player's again.
  if (replay) replay->dispose();
  const GameState* match = _controller ? _controller->gameState() : nullptr;
  log::info("[Online] Match restored at turn {} ({})", match ? match->turnNumber : 0,
            match ? std::string(kGamePhaseTable.name(match->phase)) : std::string("no match"));
  if (!_caughtUp.isCompleted()) _caughtUp.complete();
  if (_controller) _controller->notifyListeners();
}

void NetworkedMatch::_toStateBridge(const GameMessage& message) {
  if (!_bridge) return;
  if (const auto* phase = message.as<PhaseChangeMessage>())
    _bridge->applyPhaseChange(*phase);
  else if (const auto* drawn = message.as<CardDrawnMessage>())
    _bridge->applyCardDrawn(*drawn);
  else if (const auto* drew = message.as<OpponentDrewMessage>())
    _bridge->applyOpponentDrew(*drew);
}

// --- The end ------------------------------------------------------------------------------------------------

void NetworkedMatch::recordGameOver(const GameOverMessage& message) {
  if (!_controller || _closed) return;
  const GameState* state = _controller->gameState();
  // By side, never by name: two players may both be called "Player".
  const std::optional<Player> winner = message.winnerSide();
  _controller->winnerPlayer = winner;
  if (winner && state != nullptr)
    _controller->winnerName = state->getPlayerState(*winner).name;
  else
    _controller->winnerName = "Draw";
  _controller->gameOverReason = message.reason;
  if (_reconnecting) {
    _reconnecting = false;
    _reconnectPoll.cancel();
    if (_screen.showReconnecting) _screen.showReconnecting(false);
  }
  _holdForLink(false);
  _endOpponentAway();
  _controller->notifyListeners();
}

Task<void> NetworkedMatch::_fetchEloChange() {
  if (_inputs.config.networkMode != NetworkMode::online || !_accounts.token()) co_return;
  const std::int64_t oldElo = _accounts.user() ? _accounts.user()->currentElo : UserProfile{}.currentElo;
  co_await _scheduler.delay(kEloFetchDelayMs);
  try {
    const UserProfile profile = co_await _accounts.getProfile();
    if (!_controller || _closed || !_isShown()) co_return;
    const std::int64_t change = profile.currentElo - oldElo;
    _controller->newElo = clampedRating(profile.currentElo);
    _controller->eloChange = clampedRating(change);
    _controller->notifyListeners();
    log::info("[Online] ELO updated: {} → {} ({}{})", oldElo, profile.currentElo, change < 0 ? "" : "+", change);
  } catch (const std::exception& error) {
    log::warning("[Online] Failed to fetch ELO update: {}", error.what());
  }
}

void NetworkedMatch::handleSplit(const MatchSplit& split) {
  if (_closed || _split || (_controller && _controller->winnerName)) return;
  const std::string found = split.found ? std::to_string(*split.found) : "refused: " + split.refusal.value_or("");
  log::error("[Multiplayer] The two games disagree after the peer's {}: peer fingerprint {}, this machine {} ({})",
             split.action.action, split.expected, found, split.action.toString());
  const MatchSplitMessage told({.action = split.action.action,
                                .expectedFingerprint = split.expected,
                                .foundFingerprint = split.found,
                                .refusal = split.refusal});
  if (LanGameHost* host = _inputs.lanHost.get())
    host->sendToClient(told);
  else if (GameConnection* connection = _inputs.connection.get())
    connection->send(told);
  _endSplit();
}

void NetworkedMatch::handlePeerSplit(const MatchSplitMessage& message) {
  if (_closed || _split || (_controller && _controller->winnerName)) return;
  log::error("[Multiplayer] The peer found the two games disagree after this side's {}: sent fingerprint {}, peer's {}",
             message.action,
             message.expectedFingerprint ? std::to_string(*message.expectedFingerprint) : std::string("none"),
             message.foundFingerprint ? std::to_string(*message.foundFingerprint)
                                      : "refused: " + message.refusal.value_or(""));
  _endSplit();
}

void NetworkedMatch::_endSplit() {
  _split = true;
  if (_controller) {
    // Nothing of this copy goes out any more, and its turn loop stops where it stands.
    _controller->onLocalAction = {};
    _controller->gameManager->turnManager->dispose();
  }
  if (_remote) _remote->dispose();
  if (_controller) _controller->notifyListeners();
  if (_isShown() && _screen.showSplit) _screen.showSplit();
}

void NetworkedMatch::handleOpponentDisconnected() {
  if (_closed || !_isShown() || _opponentGone || _split) return;
  if (_controller && _controller->winnerName) return;
  _opponentGone = true;
  if (_remote) _remote->dispose();
  if (_controller && _controller->gameState() != nullptr) {
    const Player local = _localSide();
    _controller->winnerPlayer = local;
    _controller->winnerName = _controller->gameState()->getPlayerState(local).name;
    _controller->gameOverReason = std::string(kOpponentDisconnectedReason);
    _controller->notifyListeners();
  }
  if (_screen.showOpponentLeft) _screen.showOpponentLeft();
}

void NetworkedMatch::handleOnlineDisconnected(const std::string& reason) {
  log::info("[Online] Server disconnected during game: {}", reason);
  if (_closed || _connectionLost || (_controller && _controller->winnerName)) return;
  // A dropped link is no result: the server holds the seat while the link comes back, and its
  // game_over decides.
  _reconnecting = true;
  _holdForLink(true);
  if (_screen.showReconnecting) _screen.showReconnecting(true);
  _reconnectPoll = Timer::periodic(_scheduler, kReconnectPollMs, [this] { _checkReconnected(); });
  GameConnection* connection = _inputs.connection.get();
  if (connection != nullptr && !connection->autoReconnect()) {
    // A link opened without its own reconnects gets them now, once the connection has taken in
    // its loss.
    _scheduler.post([this, connection] {
      if (_closed || !_reconnecting || connection->state() != ConnectionState::disconnected) return;
      _tasks.spawn(
          [](GameConnection& link, std::string address) -> Task<void> {
            (void)co_await link.connect(std::move(address), ConnectOptions{.autoReconnect = true});
          }(*connection, connection->serverUrl()),
          "online reconnect");
    });
  }
}

void NetworkedMatch::handleOnlineError(const std::string& error) {
  log::info("[Online] Connection error: {}", error);
  if (error != kMaxReconnectsError || _closed || _connectionLost) return;
  if (_controller && _controller->winnerName) return;
  _connectionLost = true;
  _reconnecting = false;
  _reconnectPoll.cancel();
  if (_screen.showReconnecting) _screen.showReconnecting(false);
  // No result is recorded: the match is the server's to decide, and this side no longer hears it.
  // It stands still where it is; a rejoin takes the seat again in a match of its own.
  _endOpponentAway();
  if (_screen.showConnectionLost) _screen.showConnectionLost();
}

void NetworkedMatch::_checkReconnected() {
  const GameConnection* connection = _inputs.connection.get();
  if (!_reconnecting || connection == nullptr || connection->state() != ConnectionState::connected) return;
  _reconnecting = false;
  _reconnectPoll.cancel();
  _holdForLink(false);
  log::info("[Online] Reconnected to the game server");
  // The answer to the first ping may have been lost with the link.
  if (_ownReplay && !_replayReceived && _inputs.connection) _inputs.connection->send(PingMessage());
  if (_screen.showReconnecting) _screen.showReconnecting(false);
}

void NetworkedMatch::_holdForLink(bool down) {
  if (_linkDown == down) return;
  _linkDown = down;
  if (!_controller) return;
  // The server's room keeps the match's clocks meanwhile: what it decided comes with the frames
  // the link brings back.
  _controller->isPaused = down;
  _controller->notifyListeners();
}

std::string NetworkedMatch::opponentAwayText(int secondsLeft) {
  return fmt::format("Opponent disconnected — waiting up to {} s", secondsLeft);
}

std::optional<int> NetworkedMatch::opponentAwaySecondsLeft() const {
  if (!_opponentAwayUntilMs) return std::nullopt;
  const std::int64_t leftMs = std::max<std::int64_t>(0, *_opponentAwayUntilMs - _scheduler.now());
  return static_cast<int>((leftMs + 999) / 1000);
}

void NetworkedMatch::_onOpponentLink(const OpponentLinkMessage& link) {
  if (_closed || _split || (_controller && _controller->winnerName)) return;
  if (!link.away) {
    log::info("[Online] The opponent is back");
    _endOpponentAway();
    return;
  }
  const std::int64_t seconds = std::clamp<std::int64_t>(link.secondsLeft.value_or(0), 0, 24 * 60 * 60);
  log::info("[Online] The opponent's link dropped: the server holds the seat for {} s", seconds);
  _opponentAwayUntilMs = _scheduler.now() + seconds * 1000;
  _opponentAwayTick = Timer::periodic(_scheduler, kOpponentAwayTickMs, [this] { _showOpponentAway(); });
  _showOpponentAway();
}

void NetworkedMatch::_showOpponentAway() {
  if (!_opponentAwayUntilMs || _closed) return;
  const std::optional<int> left = opponentAwaySecondsLeft();
  // At zero the server's game_over is on its way; the notice waits for it.
  if (left == 0) _opponentAwayTick.cancel();
  if (_isShown() && _screen.showOpponentAway) _screen.showOpponentAway(left);
}

void NetworkedMatch::_endOpponentAway() {
  if (!_opponentAwayUntilMs) return;
  _opponentAwayUntilMs.reset();
  _opponentAwayTick.cancel();
  if (!_closed && _isShown() && _screen.showOpponentAway) _screen.showOpponentAway(std::nullopt);
}

void NetworkedMatch::_logFingerprint(const GameActionMessage& action, std::optional<std::uint64_t> stamped) const {
  const GameState* match = _controller ? _controller->gameState() : nullptr;
  if (!stamped && match == nullptr) return;
  log::write(log::Level::Debug, fmt::format("[NetworkedMatch] fingerprint after {}: {}", action.action,
                                            stamped ? *stamped : match->sharedFingerprint()));
}

// --- The screen ---------------------------------------------------------------------------------------------

void NetworkedMatch::_showError(const std::string& text) {
  if (_closed || !_isShown()) return;
  if (_screen.showError) _screen.showError(text);
}

void NetworkedMatch::_setStatus(std::string status) {
  _status = std::move(status);
  _changed();
}

void NetworkedMatch::_changed() {
  if (_closed || !_isShown()) return;
  if (_screen.changed) _screen.changed();
}

bool NetworkedMatch::_isShown() const { return !_screen.isShown || _screen.isShown(); }

}  // namespace zv
