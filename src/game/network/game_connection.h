#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/async/completer.h"
#include "core/async/scheduler.h"
#include "core/async/subscription.h"
#include "core/async/task.h"
#include "core/platform/web_socket.h"
#include "core/text/enum_table.h"
#include "game/network/game_message.h"

namespace zv {

enum class ConnectionState { disconnected, connecting, connected, reconnecting };

inline constexpr auto kConnectionStateTable =
    makeEnumTable<ConnectionState, 4>("ConnectionState", {{{ConnectionState::disconnected, "disconnected"},
                                                           {ConnectionState::connecting, "connecting"},
                                                           {ConnectionState::connected, "connected"},
                                                           {ConnectionState::reconnecting, "reconnecting"}}});

struct ConnectOptions {
  // Losses and failed attempts lead to new attempts after 500, 1000, 2000, 4000 and 8000 ms.
  bool autoReconnect = false;
};

// The client end of a match link: one WebSocket to a LAN game host or to the online game server,
// one match message per text frame. It pings the peer every 15 s, answers the peer's pings itself
// and, when asked to, reconnects on its own. Nothing is queued: a message sent while the link is
// down is logged and lost. The owner sets the callbacks and may replace them at any time; each
// event calls the one installed when it happens. A callback may call send, connect or disconnect.
//
// The game server numbers the frames of a seat ("seq"). The connection keeps the last number it
// took with the seat's address: a frame numbered at or below it is one it already has and is
// dropped, and each new attempt on that address names it ("lastSeq=<n>" in the query), so that the
// server sends exactly the frames after it. A join starts the numbers over, as the server then sends
// the start and every frame again; a frame without a number is read as it comes.
class GameConnection {
 public:
  static constexpr std::int64_t kPingIntervalMs = 15'000;
  static constexpr std::int64_t kFirstReconnectDelayMs = 500;
  static constexpr int kMaxReconnectAttempts = 5;
  // Larger messages are refused, so that no peer grows memory without bound.
  static constexpr std::size_t kMaxMessageBytes = 1024 * 1024;

  GameConnection(Scheduler& scheduler, WebSocketClient& client);
  // Socket handlers and timers point at this connection.
  GameConnection(const GameConnection&) = delete;
  GameConnection& operator=(const GameConnection&) = delete;
  ~GameConnection();

  // Opens the link; true once it is open, false when the first attempt failed (further attempts may
  // follow with autoReconnect). Never throws. While connected it answers true at once and while
  // connecting false at once, changing nothing.
  Task<bool> connect(std::string url, ConnectOptions options = {});
  // Sends one message when connected; otherwise logs "Cannot send" and drops it.
  void send(const GameMessage& message);
  // Closes the link and stops reconnecting; onDisconnected is not called. connect may open it again.
  void disconnect();
  // Ends everything without a log line: the link, the timers and a waiting connect (which answers
  // false). Later calls to connect answer false.
  void dispose();

  ConnectionState state() const { return _state; }
  const std::string& serverUrl() const { return _serverUrl; }
  bool autoReconnect() const { return _autoReconnect; }
  int reconnectAttempts() const { return _reconnectAttempts; }
  // The number of the last numbered frame taken from this address; none before one came.
  std::optional<std::int64_t> lastFrame() const { return _lastFrame; }

  // Every message but ping and pong.
  std::function<void(MessagePtr)> onMessage;
  // The peer answered a ping. Its pong leaves the peer after everything it had sent before it, so
  // a pong for a ping sent once a message came tells that whatever the peer had ready then is in.
  std::function<void()> onPong;
  // An open link was lost (peer closed, stream error or failed send); given the reason.
  std::function<void(const std::string&)> onDisconnected;
  // An attempt failed, or the reconnect attempts ran out; given the error.
  std::function<void(const std::string&)> onError;

 private:
  void _startAttempt();
  void _finishAttempt(std::uint64_t generation, const Future<std::shared_ptr<WebSocket>>& opened);
  void _scheduleReconnect();
  void _handleFrame(const WebSocketFrame& frame);
  void _handleDisconnection(const std::string& reason);
  void _cleanUp();
  void _answerConnect(bool opened);
  std::string _loggedUrl() const;
  // The address of an attempt: the seat's own, naming the last frame it holds.
  std::string _attemptUrl() const;

  Scheduler& _scheduler;
  WebSocketClient& _client;
  std::shared_ptr<WebSocket> _socket;
  Subscription _listener;
  Subscription _pendingAttempt;
  Timer _pingTimer;
  Timer _reconnectTimer;
  ConnectionState _state = ConnectionState::disconnected;
  std::string _serverUrl;
  bool _autoReconnect = false;
  int _reconnectAttempts = 0;
  std::optional<std::int64_t> _lastFrame;
  // Bumped by every attempt, disconnect and dispose: a result or step of an older one is ignored.
  std::uint64_t _generation = 0;
  std::optional<Completer<bool>> _connectAnswer;
  bool _disposed = false;
};

}  // namespace zv
