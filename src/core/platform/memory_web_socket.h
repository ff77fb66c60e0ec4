#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/async/completer.h"
#include "core/async/scheduler.h"
#include "core/platform/web_socket.h"
#include "core/platform/web_socket_relay.h"
#include "core/platform/web_socket_server.h"

namespace zv {

class MemoryWebSocketNetwork;

// One end of an in-memory link, made by MemoryWebSocketNetwork. Every frame and ending reaches
// the other end as a later step on the scheduler, in sending order. Tests hold the far end and
// use the extra operations to play the network's part.
class MemoryWebSocket final : public WebSocket, public std::enable_shared_from_this<MemoryWebSocket> {
 public:
  MemoryWebSocket(Scheduler& scheduler, std::size_t maxMessageBytes);
  MemoryWebSocket(const MemoryWebSocket&) = delete;  // one end of one link
  MemoryWebSocket& operator=(const MemoryWebSocket&) = delete;
  ~MemoryWebSocket() override;

  Subscription listen(WebSocketHandlers handlers) override;
  void sendText(std::string_view text) override;
  void close() override;

  // A binary frame to the other end.
  void sendBinary(std::string bytes);
  // The link breaks: this end reports `error`, the other end sees the link close (a later step).
  void breakWith(std::string error);
  // Later sendText calls on this end throw NetworkError(error).
  void failSendsWith(std::string error) { _sendFailure = std::move(error); }

  std::shared_ptr<MemoryWebSocket> peer() const { return _peer.lock(); }
  bool isOpen() const { return _open; }
  // The limit this end was opened with; the in-memory link itself delivers frames of any size.
  std::size_t maxMessageBytes() const { return _maxMessageBytes; }

  static void pair(const std::shared_ptr<MemoryWebSocket>& a, const std::shared_ptr<MemoryWebSocket>& b);

 private:
  void _toPeer(std::function<void(MemoryWebSocket&)> step);
  void _peerClosed();

  Scheduler& _scheduler;
  std::size_t _maxMessageBytes;
  WebSocketEventRelay _relay;
  std::weak_ptr<MemoryWebSocket> _peer;
  std::optional<std::string> _sendFailure;
  bool _open = true;
};

// An in-memory network of WebSocket servers and clients on one scheduler. A client reaches a server
// listening on the address's port whose bind address is "0.0.0.0" or the address's host; with no
// such server the connection is refused. The opening handshake completes as a later step, or after
// the handshake delay on the scheduler's clock.
class MemoryWebSocketNetwork final : public WebSocketClient, public WebSocketServerFactory {
 public:
  // Ports handed out for a request of port 0 start here.
  static constexpr std::uint16_t kFirstFreePort = 49152;

  explicit MemoryWebSocketNetwork(Scheduler& scheduler);
  MemoryWebSocketNetwork(const MemoryWebSocketNetwork&) = delete;  // servers point at this network
  MemoryWebSocketNetwork& operator=(const MemoryWebSocketNetwork&) = delete;
  ~MemoryWebSocketNetwork() override;

  Future<std::shared_ptr<WebSocket>> connect(const std::string& url, std::size_t maxMessageBytes) override;
  std::unique_ptr<WebSocketServer> listen(const std::string& address, std::uint16_t port, std::size_t maxMessageBytes,
                                          WebSocketServerHandlers handlers) override;

  void setHandshakeDelay(std::int64_t ms) { _handshakeDelayMs = ms; }
  // Every address given to connect, in order.
  const std::vector<std::string>& connectAttempts() const { return _connectAttempts; }
  // The client end of the links opened so far, oldest first; null once nobody holds it.
  std::shared_ptr<MemoryWebSocket> clientEnd(std::size_t index) const;
  std::size_t clientEndCount() const { return _clientEnds.size(); }
  // A plain HTTP request (no upgrade) to the server on `port`: the server answers 400 and reports
  // it. Returns the status, or nullopt when no server listens there.
  std::optional<int> sendPlainRequest(std::uint16_t port);
  bool isListening(std::uint16_t port) const { return _servers.count(port) != 0; }

 private:
  struct Server;
  class ServerHandle;
  friend class ServerHandle;

  void _finishHandshake(std::string host, std::uint16_t port, std::size_t maxMessageBytes,
                        Completer<std::shared_ptr<WebSocket>> result);

  Scheduler& _scheduler;
  std::int64_t _handshakeDelayMs = 0;
  std::map<std::uint16_t, std::shared_ptr<Server>> _servers;
  std::vector<std::string> _connectAttempts;
  std::vector<std::weak_ptr<MemoryWebSocket>> _clientEnds;
  std::uint16_t _nextFreePort = kFirstFreePort;
  // Steps queued on the scheduler hold it weakly, so that none outlives the network.
  std::shared_ptr<MemoryWebSocketNetwork*> _self;
};

}  // namespace zv
