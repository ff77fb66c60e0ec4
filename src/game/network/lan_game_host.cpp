/*
 * Seats one WebSocket client and carries messages between it and the match's owner. A socket
 * enters through _handleNewConnection, its text frames go to _handleClientMessage, and from there
 * a join, an action or a split reaches the owner through the public callbacks. A closed link, a
 * socket error and a failed send all end in _handleDeparture, which empties the seat. The
 * _matchOver flag decides who is still let in: _endMatch sets it, and only a successful
 * startHosting clears it again.
 */
#include "game/network/lan_game_host.h"

#include <exception>
#include <utility>

#include "core/log/log.h"
#include "core/text/text_utils.h"
#include "game/network/match_messages.h"
#include "game/network/owner_callback.h"

namespace zv {
namespace {

constexpr std::int64_t kJoinedPlayerNumber = 2;  // the real side comes with game_start
constexpr std::string_view kDefaultPlayerName = "Player";

// The generator is taken by reference so that each of the six draws advances it. An index of 0
// gives 'a' and 35 gives '9'.
std::string drawRoomId(Random& source) {
  std::string id;
  for (std::size_t i = 0; i < LanGameHost::kRoomIdLength; ++i) {
    const auto at = source.nextInt(static_cast<std::int64_t>(LanGameHost::kRoomIdAlphabet.size()));
    id.push_back(LanGameHost::kRoomIdAlphabet[static_cast<std::size_t>(at)]);
  }
  return id;
}

}  // namespace

// The cut comes before the trim, so leading spaces use up the limit: 32 spaces followed by "Ann"
// are cut to spaces alone, trimmed to nothing and become "Player".
std::string lanPlayerName(std::string_view sent) {
  std::string name(trimWhitespace(utf16Prefix(sent, LanGameHost::kMaxPlayerNameUnits)));
  if (name.empty()) name = kDefaultPlayerName;
  return name;
}

// The room id is drawn once here and never reassigned, so stopping and starting again keeps the
// same room.
LanGameHost::LanGameHost(WebSocketServerFactory& servers, Random roomIdSource, LanGameHostOptions options)
    : _servers(servers), _options(std::move(options)), _roomId(drawRoomId(roomIdSource)) {}

LanGameHost::~LanGameHost() { _closeAll(); }

std::uint16_t LanGameHost::port() const { return _server ? _server->port() : _options.port; }

Task<void> LanGameHost::startHosting() {
  if (_isHosting) {
    log::info("[LanGameHost] Already hosting");
    co_return;
  }
  // The match flags are reset only after listen has succeeded. When it throws, isMatchOver() still
  // answers for the previous match and the caller receives the exception.
  try {
    _server = _servers.listen(
        _options.bindAddress, _options.port, kMaxMessageBytes,
        {.onConnection = [this](std::shared_ptr<WebSocket> socket) { _handleNewConnection(std::move(socket)); },
         .onError = [](const std::string& error) { log::warning("[LanGameHost] Server error: {}", error); }});
  } catch (const std::exception& e) {
    log::error("[LanGameHost] Failed to start hosting: {}", e.what());
    _isHosting = false;
    throw;
  }
  _isHosting = true;
  _matchStarted = false;
  _matchOver = false;
  log::info("[LanGameHost] Hosting on port {} (room: {})", port(), _roomId);
}

void LanGameHost::_handleNewConnection(std::shared_ptr<WebSocket> socket) {
  // Tested before the seat, so a latecomer hears that the match is over even while the old client
  // is still connected and the game would also count as full.
  if (_matchOver) {
    log::info("[LanGameHost] Rejecting connection: the match is over");
    _refuse(*socket, kMatchOverReason);
    return;
  }
  // The seat is taken by the connection, not by the join: a second socket is refused even if the
  // first has not sent its join_request yet.
  if (!_client) {
    log::info("[LanGameHost] New WebSocket connection");
    _client = socket;
    _listener = socket->listen({
        .onFrame =
            [this](const WebSocketFrame& frame) {
              // Binary frames are ignored without a log line.
              if (frame.isText) _handleClientMessage(frame.payload);
            },
        .onClosed =
            [this] {
              log::info("[LanGameHost] Client disconnected");
              _handleDeparture();
            },
        .onError =
            [this](const std::string& error) {
              log::warning("[LanGameHost] Client error: {}", error);
              _handleDeparture();
            },
    });
    return;
  }
  log::info("[LanGameHost] Rejecting connection: already have a client");
  _refuse(*socket, kGameFullReason);
}

// Works on the socket it is given and never on _client. A failed send is therefore only logged
// here; passing it to _handleDeparture, as _sendQuietly does, would throw out the seated player
// because a stranger's link broke. The close stands after the catch so that it also follows a
// failed send.
void LanGameHost::_refuse(WebSocket& socket, std::string_view reason) {
  try {
    socket.sendText(JoinRejected({.reason = std::string(reason)}).encode());
  } catch (const std::exception& e) {
    log::warning("[LanGameHost] Send error: {}", e.what());
  }
  socket.close();
}

void LanGameHost::_handleClientMessage(const std::string& text) {
  // Checked before decoding, so an oversized text is never parsed. A text of exactly 1048576 bytes
  // passes, one byte more is dropped, and the client keeps its seat.
  if (text.size() > kMaxMessageBytes) {
    log::warning("[LanGameHost] Dropping a client message of {} bytes: over the limit of {}", text.size(),
                 kMaxMessageBytes);
    return;
  }
  // The try covers the handling as well as the decoding: a std::exception from either costs this
  // one message, not the connection.
  try {
    const auto message = GameMessage::decode(text);
    const auto type = message->type();
    // A ping is answered before any join and after the match too, since neither _clientName nor
    // _matchOver is asked.
    if (type == PingMessage::kType) {
      _sendQuietly(PongMessage());
    } else if (const auto* unitTurn = message->as<UnitTurnMessage>()) {
      log::info("[LanGameHost] Client sent UnitTurnMessage for {} (CLIENT waiting for HOST to act with this unit)",
                unitTurn->unitId);
    } else if (const auto* action = message->as<GameActionMessage>()) {
      // No socket acts before its join was accepted.
      if (!_clientName) {
        log::warning("[LanGameHost] Dropping game_action before join");
        return;
      }
      // The client may stay connected after game_over, so its late actions have to be stopped
      // here.
      if (_matchOver) {
        log::warning("[LanGameHost] Dropping game_action after the match");
        return;
      }
      callOwnerCallback(onClientAction, *action);
    } else if (const auto* split = message->as<MatchSplitMessage>()) {
      if (!_clientName) return;
      // The match is ended before the owner is called, so isMatchOver() is already true inside
      // onClientSplit.
      _endMatch();
      callOwnerCallback(onClientSplit, *split);
    } else if (type == PlayerReady::kType) {
      return;
    } else if (const auto* join = message->as<JoinRequest>()) {
      _handleJoin(*join);
    } else {
      log::info("[LanGameHost] Unhandled client message: {}", GameMessage::recordName(type));
    }
  } catch (const std::exception& e) {
    log::warning("[LanGameHost] Error parsing client message: {}", e.what());
  }
}

void LanGameHost::_handleJoin(const JoinRequest& request) {
  const std::string name = lanPlayerName(request.playerName);
  // _handleNewConnection made the same test, but the match may have ended between the connection
  // and this join. Unlike _refuse, this answer leaves the socket open and the client in its seat.
  if (_matchOver) {
    log::info("[LanGameHost] Refusing the join of {}: the match is over", name);
    _sendQuietly(JoinRejected({.reason = std::string(kMatchOverReason)}));
    return;
  }
  // From here on the client's game actions and splits pass the join test in _handleClientMessage.
  _clientName = name;
  log::info("[LanGameHost] Player joined: {} (version: {})", name, request.version);
  std::optional<std::string> hostName;
  if (!_options.hostName.empty()) hostName = _options.hostName;
  _sendQuietly(JoinAccepted({.playerNumber = kJoinedPlayerNumber, .roomId = _roomId, .hostName = hostName}));
  callOwnerCallback(onPlayerJoined, name);
}

// Empties the seat before calling the owner, so onPlayerLeft finds hasClient() false and no
// clientName(). It is also called for a client that connected but never joined. Before game_start
// a departure leaves _matchOver alone, and the next connection can take the seat.
void LanGameHost::_handleDeparture() {
  _listener.cancel();
  // A socket given up on (after a failed send) is closed, not left half open.
  if (auto socket = std::exchange(_client, nullptr)) socket->close();
  if (auto name = std::exchange(_clientName, std::nullopt)) {
    log::info("[LanGameHost] Client \"{}\" disconnected", *name);
  }
  // A LAN match has no way back in: a player who leaves it has ended it.
  if (_matchStarted) _endMatch();
  callOwnerCallback(onPlayerLeft);
}

void LanGameHost::sendToClient(const GameMessage& message) {
  const std::string_view type = message.type();
  // Set before the send: if sending game_start fails, _handleDeparture must already see a started
  // match in order to end it.
  if (type == GameStartMessage::kType) _matchStarted = true;
  if (!_client) {
    log::warning("[LanGameHost] Cannot send: no client connected");
  } else {
    _sendQuietly(message);
  }
  // A start that reached no player is gone for good: nobody can join that match afterwards.
  if (type == GameOverMessage::kType || type == MatchSplitMessage::kType || (_matchStarted && !_client)) _endMatch();
}

// Safe to reach twice for one match, for example from a failed send and then from sendToClient;
// the flag test keeps the log line single.
void LanGameHost::_endMatch() {
  if (_matchOver) return;
  _matchOver = true;
  log::info("[LanGameHost] The match is over: later joins are refused");
}

// A failed send counts as the client's departure, so _client may be null and onPlayerLeft may have
// run by the time this returns. Callers must test _client again, as sendToClient does, and not
// assume the seat is still taken.
void LanGameHost::_sendQuietly(const GameMessage& message) {
  if (!_client) return;
  // The text is copied out of the exception so that the departure, with its owner callback, runs
  // after the catch block has ended.
  std::string failure;
  try {
    _client->sendText(message.encode());
    return;
  } catch (const std::exception& e) {
    failure = e.what();
  }
  log::error("[LanGameHost] Send error: {}", failure);
  _handleDeparture();
}

// The match flags are left as they are, so isMatchOver() keeps its answer until the next
// successful startHosting.
Task<void> LanGameHost::stopHosting() {
  _isHosting = false;
  _closeAll();
  log::info("[LanGameHost] Stopped hosting");
  co_return;
}

// Also run by the destructor, where an escaping exception would terminate the program; hence the
// catch-all around each close. The listener is cancelled before the socket is closed, so that this
// close is not reported as a departure. Both pointers are emptied as they are taken, which makes a
// second call, such as destruction after stopHosting, do nothing more.
void LanGameHost::_closeAll() {
  _isHosting = false;
  _listener.cancel();
  if (auto socket = std::exchange(_client, nullptr)) {
    try {
      socket->close();
    } catch (...) {
      // A client that is already gone may fail to close; it is being forgotten either way.
    }
  }
  _clientName.reset();
  if (auto server = std::exchange(_server, nullptr)) {
    try {
      server->close();
    } catch (...) {
      // Likewise for the server.
    }
  }
}

}  // namespace zv
