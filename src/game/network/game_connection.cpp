/*
 * Runs one WebSocket link for a match and turns its frames into owner callbacks. An attempt
 * started by connect or by a retry timer ends in _finishAttempt, which either installs the
 * listener and ping timer or reports the failure and may schedule a retry. Incoming frames go
 * through _handleFrame, while a closed stream, a stream error and a failed send meet in
 * _handleDisconnection. Steps that waited or ran an owner callback compare their saved generation
 * with _generation before going on, so work that has been overtaken stops there.
 */
#include "game/network/game_connection.h"

#include <exception>
#include <utility>

#include <fmt/format.h>

#include "core/async/completer.h"
#include "core/log/log.h"
#include "core/text/format.h"
#include "core/text/text_utils.h"
#include "game/network/match_messages.h"
#include "game/network/message_format_error.h"
#include "game/network/message_log.h"
#include "game/network/owner_callback.h"
#include "game/network/setup_messages.h"

namespace zv {

GameConnection::GameConnection(Scheduler& scheduler, WebSocketClient& client)
    : _scheduler(scheduler), _client(client) {}

GameConnection::~GameConnection() { dispose(); }

Task<bool> GameConnection::connect(std::string url, ConnectOptions options) {
  if (_disposed) co_return false;
  if (_state == ConnectionState::connected || _state == ConnectionState::connecting) {
    log::info("[GameConnection] Already connected or connecting");
    co_return _state == ConnectionState::connected;
  }
  // A retry still waiting (or running) gives way to the new address and option.
  _answerConnect(false);
  _reconnectTimer.cancel();
  // Another address is another seat, with frames of its own.
  if (url != _serverUrl) _lastFrame.reset();
  _serverUrl = std::move(url);
  _autoReconnect = options.autoReconnect;
  _reconnectAttempts = 0;
  _state = ConnectionState::connecting;
  // The local copy shares its future with _connectAnswer, so the result still arrives when
  // _answerConnect has emptied the member before the await below.
  Completer<bool> answer;
  _connectAnswer = answer;
  _startAttempt();
  co_return co_await answer.future();
}

// Leaves _state as it is: connecting for a call of connect, reconnecting for a retry. That is why
// connect can take over from a running retry but not from another connect.
void GameConnection::_startAttempt() {
  const auto generation = ++_generation;
  log::info("[GameConnection] Connecting to {}...", _loggedUrl());
  Future<std::shared_ptr<WebSocket>> opened;
  // A throw from the client becomes a failed future, so it takes the same path through
  // _finishAttempt as an attempt that fails later.
  try {
    opened = _client.connect(_attemptUrl(), kMaxMessageBytes);
  } catch (...) {
    Completer<std::shared_ptr<WebSocket>> failed;
    failed.fail(std::current_exception());
    opened = failed.future();
  }
  auto subscription = opened.onSettled([this, generation, opened] { _finishAttempt(generation, opened); });
  // If the handler ran inside onSettled and its onError callback began a newer attempt,
  // _pendingAttempt already belongs to that one and must not be overwritten.
  if (generation == _generation) _pendingAttempt = std::move(subscription);
}

void GameConnection::_finishAttempt(std::uint64_t generation, const Future<std::shared_ptr<WebSocket>>& opened) {
  if (generation != _generation) {
    // A later connect, disconnect or dispose took over; a link that opened anyway is not wanted.
    if (!opened.hasError() && opened.value()) opened.value()->close();
    return;
  }
  _pendingAttempt = {};
  std::string error;
  std::shared_ptr<WebSocket> socket;
  if (opened.hasError()) {
    error = errorText(opened.error());
  } else if (!(socket = opened.value())) {
    // An attempt that settles without an error but with a null socket counts as failed.
    error = "no socket";
  }

  if (socket) {
    _socket = socket;
    _state = ConnectionState::connected;
    // Only failures in a row add up to the limit: after an open link, the next loss starts again
    // with the shortest delay.
    _reconnectAttempts = 0;
    log::info("[GameConnection] Connected to {}", _loggedUrl());
    _listener = socket->listen({
        .onFrame = [this](const WebSocketFrame& frame) { _handleFrame(frame); },
        .onClosed =
            [this] {
              log::info("[GameConnection] Stream closed");
              _handleDisconnection("Connection closed");
            },
        .onError =
            [this](const std::string& streamError) {
              log::warning("[GameConnection] Stream error: {}", streamError);
              _handleDisconnection("Stream error: " + streamError);
            },
    });
    _pingTimer = Timer::periodic(_scheduler, kPingIntervalMs, [this] {
      if (_state == ConnectionState::connected) send(PingMessage());
    });
    // Answered once the listener and the ping timer are in place, so a resumed caller finds the
    // link ready for use.
    _answerConnect(true);
    return;
  }

  log::warning("[GameConnection] Connection failed: {}", error);
  // Set before onError runs: connect starts nothing while the state is connecting, so a callback
  // that calls it would otherwise be turned away.
  _state = ConnectionState::disconnected;
  callOwnerCallback(onError, "Connection failed: " + error);
  if (generation != _generation) return;  // the callback connected or disconnected meanwhile
  if (_autoReconnect) _scheduleReconnect();
  // _scheduleReconnect may call onError too, and a connect made there has installed its own
  // answer, which this older attempt must not complete.
  if (generation == _generation) _answerConnect(false);
}

void GameConnection::_scheduleReconnect() {
  if (_reconnectAttempts >= kMaxReconnectAttempts) {
    log::warning("[GameConnection] Max reconnect attempts reached");
    _state = ConnectionState::disconnected;
    callOwnerCallback(onError, std::string("Max reconnect attempts reached"));
    return;
  }
  _state = ConnectionState::reconnecting;
  // The shift uses the count before it is raised. For the third attempt _reconnectAttempts is 2,
  // so the delay is 500 << 2 = 2000 ms, and the log line then shows attempt 3/5.
  const std::int64_t delayMs = kFirstReconnectDelayMs << _reconnectAttempts;
  ++_reconnectAttempts;
  log::info("[GameConnection] Reconnecting in {}ms (attempt {}/{})", delayMs, _reconnectAttempts,
            kMaxReconnectAttempts);
  // Waiting for a retry does not raise _generation, so the _finishAttempt that scheduled it still
  // passes its last check and answers the waiting connect with false.
  _reconnectTimer = Timer::oneShot(_scheduler, delayMs, [this] {
    // Nothing waits for a retry's result.
    if (!_serverUrl.empty() && _autoReconnect) _startAttempt();
  });
}

void GameConnection::_handleFrame(const WebSocketFrame& frame) {
  if (frame.payload.size() > kMaxMessageBytes) {
    log::warning("[GameConnection] Dropping a message of {} bytes: over the limit of {}", frame.payload.size(),
                 kMaxMessageBytes);
    return;
  }
  try {
    // Thrown rather than logged here, so that binary frames end in the same catch and log line as
    // other unreadable messages.
    if (!frame.isText) {
      throw MessageFormatError(fmt::format("Expected a text frame, got {} bytes of binary data", frame.payload.size()),
                               "");
    }
    const Json object = GameMessage::parseObject(frame.payload);
    if (const std::optional<std::int64_t> number = GameMessage::frameNumber(object)) {
      // With 7 as the last number, frames up to 7 are dropped, 8 passes, and 10 passes with a
      // warning that frames are missing.
      if (_lastFrame && *number <= *_lastFrame) {
        log::info("[GameConnection] Dropping frame {}: frames up to {} are here already", *number, *_lastFrame);
        return;
      }
      if (_lastFrame && *number > *_lastFrame + 1)
        log::warning("[GameConnection] Frame {} follows frame {}: the frames between are missing", *number,
                     *_lastFrame);
      // Noted before the message is decoded, so a numbered frame that then fails to decode still
      // counts as taken.
      _lastFrame = number;
    }
    const auto typeMember = object.find("type");
    const bool absent = typeMember == object.end() || typeMember->is_null();
    const bool named = !absent && typeMember->is_string();
    const std::string type = named ? typeMember->get<std::string>() : "null";
    const bool keepAlive = named && (type == PingMessage::kType || type == PongMessage::kType);
    // Pings and pongs stay out of the log. A type that is present but not text is left out as
    // well, since fromJson throws on it and the catch below logs it.
    if ((named || absent) && !keepAlive) {
      log::info("[GameConnection] Received message type={}, {} chars", type, utf16Length(frame.payload));
    }
    auto message = GameMessage::fromJson(object);
    if (message->type() == PingMessage::kType) {
      send(PongMessage());
      return;
    }
    if (message->type() == PongMessage::kType) {
      callOwnerCallback(onPong);
      return;
    }
    if (!onMessage) {
      log::warning("[GameConnection] WARNING: onMessage is null! Dropping {}", type);
      return;
    }
    callOwnerCallback(onMessage, message);
  } catch (const std::exception& e) {
    const std::string raw =
        frame.isText ? frameLogText(frame.payload) : fmt::format("<{} bytes of binary data>", frame.payload.size());
    log::warning("[GameConnection] Error parsing message: {} (raw: {})", e.what(), raw);
  }
}

void GameConnection::_handleDisconnection(const std::string& reason) {
  // Both values are saved before the clean-up and the callback. A disconnect or dispose made by
  // the callback raises _generation, and this loss must then not schedule a retry.
  const auto noted = _state;
  const auto generation = _generation;
  _cleanUp();
  if (noted == ConnectionState::connected) callOwnerCallback(onDisconnected, reason);
  if (generation != _generation || _disposed) return;  // the callback connected or disconnected
  if (_autoReconnect) {
    _scheduleReconnect();
  } else {
    _state = ConnectionState::disconnected;
  }
}

void GameConnection::send(const GameMessage& message) {
  if (_state != ConnectionState::connected || !_socket) {
    log::warning("[GameConnection] Cannot send: not connected (state={}, channel={})",
                 kConnectionStateTable.textForm(_state), formatFlag(_socket != nullptr));
    return;
  }
  // The server answers a join with the start and every frame again, numbered from the start.
  if (message.type() == JoinRequest::kType) _lastFrame.reset();
  std::string failure;
  try {
    const std::string text = message.encode();
    log::info("[GameConnection] Sending {}: {} chars", message.type(), utf16Length(text));
    _socket->sendText(text);
    return;
  } catch (const std::exception& e) {
    // Only the text leaves the catch block; the loss is handled after it, just like a closed
    // stream. The message itself is not sent again.
    failure = e.what();
  }
  log::error("[GameConnection] Send error: {}", failure);
  _handleDisconnection("Send failed: " + failure);
}

void GameConnection::disconnect() {
  _autoReconnect = false;
  // Makes the result of an attempt still under way stale before anything else is torn down.
  ++_generation;
  _pendingAttempt.cancel();
  _cleanUp();
  _state = ConnectionState::disconnected;
  log::info("[GameConnection] Disconnected");
  // Comes last, so a connect resumed with false already sees the disconnected state.
  _answerConnect(false);
}

// Also runs from the destructor, so it may run twice; the second run finds no socket and no
// waiting answer.
void GameConnection::dispose() {
  _disposed = true;
  _autoReconnect = false;
  ++_generation;
  _pendingAttempt.cancel();
  _cleanUp();
  _state = ConnectionState::disconnected;
  _answerConnect(false);
}

// Releases the timers, the listener and the socket but leaves _state and _generation to the
// caller. The listener goes before the close, so that closing our own socket is not reported back
// as a lost link.
void GameConnection::_cleanUp() {
  _pingTimer.cancel();
  _reconnectTimer.cancel();
  _listener.cancel();
  if (auto socket = std::exchange(_socket, nullptr)) {
    try {
      socket->close();
    } catch (...) {
      // Closing a link that is already gone may fail; it is being forgotten either way.
    }
  }
}

void GameConnection::_answerConnect(bool opened) {
  // The member is emptied before completing, so each connect is answered once, and a retry with
  // nobody waiting does nothing here.
  if (auto answer = std::exchange(_connectAnswer, std::nullopt)) answer->complete(opened);
}

std::string GameConnection::_loggedUrl() const { return std::string(addressWithoutQuery(_serverUrl)); }

std::string GameConnection::_attemptUrl() const {
  if (!_lastFrame) return _serverUrl;
  // With 12 as the last frame, an address without a query gets "?lastSeq=12" and one ending in
  // "?seat=2" gets "&lastSeq=12". _serverUrl itself stays unchanged, so the parameter does not
  // pile up over attempts.
  const char joiner = _serverUrl.find('?') == std::string::npos ? '?' : '&';
  return fmt::format("{}{}lastSeq={}", _serverUrl, joiner, *_lastFrame);
}

}  // namespace zv
