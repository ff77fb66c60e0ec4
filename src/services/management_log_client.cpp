/*
 * Keeps one WebSocket link to the management tool and exchanges JSON messages over it. connect
 * opens the link, registers, starts listening and starts the pings. A failed attempt or a lost
 * link leads to _scheduleReconnect, whose timer runs connect again. Log, status and ping messages
 * leave through _send, and replies arrive in _handleMessage. disconnect and dispose clear
 * _reconnect and raise _generation, so that neither a timer nor an attempt still opening brings
 * the link back.
 */
#include "services/management_log_client.h"

#include <exception>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "core/json/json.h"
#include "core/json/json_reader.h"
#include "core/log/log.h"
#include "core/platform/environment.h"
#include "core/time/local_time.h"
#include "game/network/owner_callback.h"

namespace zv {
namespace {

// Created on first use, so asking for the client works at any point of start-up and gives null
// until one is set.
std::shared_ptr<ManagementLogClient>& installedClient() {
  static std::shared_ptr<ManagementLogClient> client;
  return client;
}

// Zero stands for a process id the platform does not give.
std::int64_t processId() { return Environment::instance().processId().value_or(0); }

// Log lines may carry any bytes; a text that is no valid UTF-8 still goes out, mended.
std::string encode(const Json& message) { return message.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace

ManagementLogClient::ManagementLogClient(Scheduler& scheduler, WebSocketClient& client, ManagementLogSettings settings)
    : _scheduler(scheduler), _client(client), _settings(std::move(settings)) {}

ManagementLogClient::~ManagementLogClient() { dispose(); }

std::shared_ptr<ManagementLogClient> ManagementLogClient::instance() { return installedClient(); }

void ManagementLogClient::setInstance(std::shared_ptr<ManagementLogClient> client) {
  installedClient() = std::move(client);
}

std::string ManagementLogClient::url() const {
  return fmt::format("ws://{}:{}", _settings.host, _settings.managementPort);
}

Task<void> ManagementLogClient::connect() {
  if (_isConnected) {
    log::info("[ManagementLogClient] Already connected");
    co_return;
  }
  // While the tool is away the attempts that follow the reported loss say nothing.
  if (!_linkLost) log::info("[ManagementLogClient] Connecting to {}...", url());
  // Copied before the wait. If it is 0 here and disconnect runs meanwhile, _generation is 1 when
  // the link opens and the two no longer match.
  const auto generation = _generation;
  std::string failure;
  bool kept = false;
  try {
    auto socket = co_await connectWebSocket(_client, url());
    if (generation != _generation || _isConnected) {
      // Disconnected or disposed while the link was opening, or another attempt got there first:
      // this link is not wanted.
      co_await socket->close();
      co_return;
    }
    _socket = std::move(socket);
    // Marks the stored socket as this attempt's own. The failure path below drops the link only
    // then, so a link another attempt has opened stays up.
    kept = true;
    // Must come before _register, which returns without sending while this is false.
    _isConnected = true;
    _linkLost = false;
    log::info("[ManagementLogClient] ✓ Connected to Management GUI");
    _register();
    _socket->listen([this](const WebSocketFrame& frame) { _handleMessage(frame); },
                    [this] {
                      log::info("[ManagementLogClient] WebSocket connection closed");
                      _handleDisconnection();
                    },
                    [this](const std::string& error) {
                      log::warning("[ManagementLogClient] WebSocket error: {}", error);
                      _handleDisconnection();
                    });
    _startPingTimer();
    co_return;
  } catch (const std::exception& e) {
    failure = e.what();
  }
  if (!_linkLost) log::warning("[ManagementLogClient] Failed to connect: {}", failure);
  // After disconnect or dispose a failed attempt ends here, without marking a loss or planning a
  // retry.
  if (generation != _generation) co_return;
  // Set after the warning above, so the first failure is logged and those of the following retries
  // are not.
  _linkLost = true;
  if (kept) {
    // The link opened but could not take the registration: it is given up, so the retry can run.
    _isConnected = false;
    _pingTimer.cancel();
    _socket.reset();
  }
  if (_reconnect) _scheduleReconnect();
}

void ManagementLogClient::_register() {
  if (!_isConnected || !_socket) return;
  Json message = Json::object();
  message["type"] = "register";
  message["service_id"] = _settings.serviceId;
  message["service_name"] = _settings.serviceName;
  message["pid"] = processId();
  message["port"] = _settings.port;
  // Sent directly and not through _send, which would swallow the exception: connect has to see a
  // failed registration to give up the link and retry.
  _socket->add(encode(message));
  log::info("[ManagementLogClient] Registration sent");
}

void ManagementLogClient::log(std::string_view level, std::string_view message) {
  if (!_isConnected || !_socket) return;
  Json entry = Json::object();
  entry["type"] = "log";
  entry["service_id"] = _settings.serviceId;
  entry["level"] = std::string(level);
  entry["message"] = std::string(message);
  entry["timestamp"] = nowLocalIsoTimestamp();
  _send(entry, "log");
}

void ManagementLogClient::sendStatus(std::string_view status) {
  if (!_isConnected || !_socket) return;
  Json entry = Json::object();
  entry["type"] = "status";
  entry["service_id"] = _settings.serviceId;
  entry["status"] = std::string(status);
  entry["pid"] = processId();
  _send(entry, "status");
}

void ManagementLogClient::_send(const Json& message, std::string_view what) {
  // A failure is logged, and the log may be mirrored here: the nested line is dropped, never sent
  // into the same failure again.
  if (_sending) return;
  _sending = true;
  std::string failure;
  try {
    _socket->add(encode(message));
  } catch (const std::exception& e) {
    failure = e.what();
  }
  // Logged while _sending is still true; clearing the flag first would let a mirrored copy of this
  // warning start another send.
  if (!failure.empty()) log::warning("[ManagementLogClient] Failed to send {}: {}", what, failure);
  _sending = false;
}

void ManagementLogClient::_handleMessage(const WebSocketFrame& frame) {
  if (!frame.isText) return;
  // A malformed message costs only itself: the exception ends here and the link stays open.
  try {
    const Json message = parseJson(frame.payload);
    const JsonReader reader(message, "management message");
    // A message without "type" matches none of the names below and is logged as unknown, with
    // "null" for its type.
    const auto type = reader.optionalText("type");
    if (type == "register_ack") {
      log::info("[ManagementLogClient] ✓ Registration acknowledged");
      // Reported on the acknowledgement, so this status follows a registration the tool has
      // accepted.
      sendStatus("running");
    } else if (type == "command") {
      if (const auto command = reader.optionalText("command")) {
        log::info("[ManagementLogClient] Received command: {}", *command);
        callOwnerCallback(onCommand, *command);
      }
    } else if (type != "pong") {
      log::info("[ManagementLogClient] Unknown message type: {}", type.value_or("null"));
    }
  } catch (const std::exception& e) {
    log::warning("[ManagementLogClient] Failed to handle message: {}", e.what());
  }
}

void ManagementLogClient::_startPingTimer() {
  _pingTimer = Timer::periodic(_scheduler, kPingIntervalMs, [this] {
    // The link may have gone since the timer was set, and _send uses _socket without checking it.
    if (!_isConnected || !_socket) return;
    Json ping = Json::object();
    ping["type"] = "ping";
    _send(ping, "ping");
  });
}

// Both the close and the error listener end here. Should one link report both, the second pass
// sets the same state again and restarts the wait for the retry.
void ManagementLogClient::_handleDisconnection() {
  // The loss was logged by the listener that saw it; the retries after it are silent.
  _linkLost = true;
  _isConnected = false;
  _pingTimer.cancel();
  _socket.reset();
  if (_reconnect) _scheduleReconnect();
}

// Plans a single attempt. If that fails, connect calls this again, so the delay runs from the end
// of one attempt to the start of the next: one that fails at second 2 is followed by another at
// second 7.
void ManagementLogClient::_scheduleReconnect() {
  _reconnectTimer = Timer::oneShot(_scheduler, kReconnectDelayMs, [this] {
    // Checked when the timer fires, because the client may have been stopped or connected during
    // the delay.
    if (!_reconnect || _isConnected) return;
    _attempts.spawn(connect(), "management log reconnect");
  });
}

Task<void> ManagementLogClient::disconnect() {
  // Cleared before the close below, whose listener may run _handleDisconnection and would
  // otherwise plan a reconnect.
  _reconnect = false;
  ++_generation;
  _reconnectTimer.cancel();
  _pingTimer.cancel();
  // The local copy keeps the socket alive across the wait, during which _handleDisconnection may
  // reset the member.
  if (auto socket = _socket) {
    // sendStatus needs both the socket and _isConnected, so it runs before the close and the flag
    // is cleared last.
    if (_isConnected) sendStatus("stopped");
    co_await socket->close();
    _socket.reset();
  }
  _isConnected = false;
  log::info("[ManagementLogClient] Disconnected");
}

void ManagementLogClient::dispose() {
  _reconnect = false;
  ++_generation;
  _reconnectTimer.cancel();
  _pingTimer.cancel();
  // Covers the attempts started by the reconnect timer. A connect awaited by its caller is not in
  // this scope and is turned back by the changed _generation.
  _attempts.cancelAll();
  // The member is emptied before the close, so anything that runs because of it finds no socket to
  // send on.
  if (auto socket = std::exchange(_socket, nullptr)) {
    // The close itself completes at once; its task is only the wrapper's form.
    auto closing = socket->close();
    // Spawned because dispose is no coroutine and also runs in the destructor, where nothing can
    // be awaited.
    spawn(std::move(closing), "management log close");
  }
  _isConnected = false;
}

}  // namespace zv
