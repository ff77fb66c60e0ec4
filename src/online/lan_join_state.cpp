/*
 * Finds LAN games and joins one, then gives the open connection to a networked match. Listed games
 * arrive through the discovery listener; a typed address goes through parseLanAddress() and meets
 * the listed ones in connectToGame(). The join coroutine opens the socket, sends its request and
 * waits on a completer that the connection's handlers settle. It ends either in _navigateToGame(),
 * which moves the connection out, or in _dropConnection() with an error text, after which another
 * join may start.
 */
#include "online/lan_join_state.h"

#include <charconv>
#include <exception>
#include <utility>

#include "core/async/completer.h"
#include "core/async/wait.h"
#include "core/log/log.h"
#include "core/text/text_utils.h"
#include "game/network/lan_game_host.h"
#include "game/network/setup_messages.h"
#include "game/unified/game_mode_config.h"
#include "online/network_sources.h"

namespace zv {

std::optional<std::string> parseLanAddress(std::string_view text, std::uint16_t defaultPort) {
  const std::string_view trimmed = trimWhitespace(text);
  if (trimmed.empty()) return std::nullopt;
  std::string_view host = trimmed;
  std::uint16_t port = defaultPort;
  if (const auto colon = trimmed.find(':'); colon != std::string_view::npos) {
    host = trimmed.substr(0, colon);
    std::string_view portText = trimmed.substr(colon + 1);
    portText = portText.substr(0, portText.find(':'));
    std::uint16_t typed = 0;
    const auto [end, error] = std::from_chars(portText.data(), portText.data() + portText.size(), typed);
    // The port counts only if the whole text is a number that fits 16 bits. "host:80" gives 80,
    // while "host:", "host:80x" and "host:70000" keep the default; "host:80:90" was cut at its
    // second colon and gives 80.
    if (error == std::errc() && end == portText.data() + portText.size() && !portText.empty()) port = typed;
  }
  return "ws://" + std::string(host) + ":" + std::to_string(port);
}

LanJoinState::LanJoinState(Scheduler& scheduler, NetworkSources& network, LanPlayerChoice choice, HandOver handOver)
    : _scheduler(scheduler),
      _network(network),
      _choice(std::move(choice)),
      _handOver(std::move(handOver)),
      _discovery(scheduler, network.udp, network.lanDiscoveryOptions()) {}

LanJoinState::~LanJoinState() { close(); }

void LanJoinState::begin() { _tasks.spawn(startDiscovery(), "lan join: discovery"); }

Task<void> LanJoinState::startDiscovery() {
  // Listening starts before the discovery does, so a list sent during the start is not missed.
  _gamesListener = _discovery.discoveredGames().listen([this](const std::vector<LanGameInfo>& games) {
    if (!_shown()) return;
    _games = games;
    _changed();
  });
  try {
    co_await _discovery.startDiscovery();
  } catch (const std::exception& e) {
    // Typing an address still works.
    log::warning("[LanJoin] Discovery failed: {}", e.what());
  }
}

void LanJoinState::connectManual(std::string_view text) {
  const std::optional<std::string> url = parseLanAddress(text, _network.lanGamePort);
  if (!url) {
    _errorText = "Enter an IP address";
    _changed();
    return;
  }
  connectToGame(*url);
}

void LanJoinState::connectToGame(std::string url, std::optional<std::string> listedName) {
  // There is a single _connection, which a second join would replace while the first still uses
  // it.
  if (_connecting || _closed || _handedOver) return;
  _tasks.spawn(_connectToGame(std::move(url), std::move(listedName)), "lan join");
}

Task<void> LanJoinState::_connectToGame(std::string url, std::optional<std::string> listedName) {
  _connecting = true;
  // Cleared because the end of the join reads both fields: an error left from an earlier attempt
  // would be shown in place of this one's.
  _errorText.reset();
  _acceptedHostName.reset();
  _changed();
  try {
    _connection = std::make_unique<GameConnection>(_scheduler, _network.webSockets);
    GameConnection& connection = *_connection;
    // Settled once, by the first answer, and only after what the answer says is kept: the waiting
    // join reads it as soon as the answer settles.
    Completer<bool> answer;
    connection.onMessage = [this, answer, listedName](const MessagePtr& message) mutable {
      // The first answer decides; a later message must neither settle the completer again nor
      // overwrite the kept name or reason.
      if (answer.isCompleted()) return;
      if (const auto* accepted = message->as<JoinAccepted>(); accepted != nullptr) {
        _acceptedHostName = lanPlayerName(accepted->hostName.value_or(listedName.value_or("")));
        answer.complete(true);
      } else if (const auto* refusal = message->as<JoinRejected>(); refusal != nullptr) {
        _errorText = refusal->reason;
        answer.complete(false);
      }
    };
    connection.onError = [this, answer](const std::string& text) mutable {
      if (answer.isCompleted()) return;
      _errorText = text;
      answer.complete(false);
    };
    log::info("[LanJoin] Connecting to {}", url);
    Task<bool> opening = connection.connect(url);
    const bool opened = co_await std::move(opening);
    // The connection's result and answers come from inside its own handlers; the join goes on in
    // a step of its own, so that dropping the connection never happens inside one of them.
    co_await _scheduler.delay(0);
    if (_closed) co_return;
    if (!opened) {
      _dropConnection();
      _connecting = false;
      // Replaces a text that onError may have stored while the socket was opening, so a failed
      // opening reads the same whatever its cause.
      _errorText = "Failed to connect to " + url;
      _changed();
      co_return;
    }
    // Sent only after the socket is open and the handlers are in place, so the host's answer finds
    // a listener.
    connection.send(JoinRequest({.playerName = _choice.playerName, .version = std::string(kJoinVersion)}));
    Task<bool> waiting = waitWithTimeout(_scheduler, answer.future(), kJoinAnswerMs);
    const bool answered = co_await std::move(waiting);
    co_await _scheduler.delay(0);
    if (!_shown()) co_return;
    // The answer's value is read only when one came in time; after a timeout the first test
    // already fails.
    if (answered && answer.future().value() && _acceptedHostName) {
      _navigateToGame(*_acceptedHostName);
      co_return;
    }
    _connecting = false;
    // A refusal or a connection error has stored its own text by now. A host that stayed silent
    // has left none and gets this general one.
    if (!_errorText) _errorText = "Connection rejected by host";
    log::info("[LanJoin] Join refused: {}", *_errorText);
    _dropConnection();
    _changed();
  } catch (const std::exception& e) {
    if (_closed) co_return;
    _connecting = false;
    _errorText = std::string("Connection error: ") + e.what();
    _dropConnection();
    _changed();
  }
}

void LanJoinState::_navigateToGame(const std::string& hostName) {
  if (!_connection) return;
  // Blocks further calls of connectToGame(), which would otherwise open a second connection after
  // the hand-over.
  _handedOver = true;
  _gamesListener.cancel();
  _discovery.dispose();
  // The match installs its own handlers; none may point back at this state.
  _connection->onMessage = {};
  _connection->onError = {};
  _connection->onDisconnected = {};
  NetworkedMatchInputs inputs;
  inputs.config = game_modes::lanClient(_choice.playerName, hostName);
  // The move leaves _connection null, so a later close() does not disconnect the running match.
  // Unlike the host's hand-over, this one sets no side.
  inputs.connection = std::move(_connection);
  inputs.deckId = _choice.deckId;
  inputs.castleCardId = _choice.castleCardId;
  inputs.relicCardIds = _choice.relicCardIds;
  log::info("[LanJoin] Joined {}'s game", hostName);
  if (_handOver) _handOver(std::move(inputs));
}

void LanJoinState::close() {
  if (_closed) return;
  // Set before anything is torn down, so _changed() stays quiet during the teardown. It also makes
  // the destructor's call harmless after an explicit close.
  _closed = true;
  // A join in flight ends before its connection goes.
  _tasks.cancelAll();
  _gamesListener.cancel();
  _discovery.dispose();
  _dropConnection();
}

void LanJoinState::_dropConnection() {
  if (!_connection) return;
  // Handlers are removed before disconnect(), so the disconnection cannot call back into this
  // state, for instance as a new error text.
  _connection->onMessage = {};
  _connection->onError = {};
  _connection->onDisconnected = {};
  _connection->disconnect();
  _connection.reset();
}

void LanJoinState::_changed() const {
  if (!_closed && onChanged) onChanged();
}

}  // namespace zv
