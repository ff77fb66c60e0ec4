/*
 * Plays both sides of WebSocket traffic on one scheduler: paired link ends, and a network that
 * maps ports to servers. connect parses the address and queues a step; _finishHandshake then looks
 * up the server, makes and pairs two ends, gives one to the server's handler and completes the
 * client's future with the other. From there the ends talk to each other directly, posting steps
 * that run on the far end's relay. Ends refer to each other weakly, and the network keeps only
 * weak references to client ends, so a link lasts as long as its users hold both ends.
 */
#include "core/platform/memory_web_socket.h"

#include <charconv>
#include <utility>

namespace zv {
namespace {

struct ParsedAddress {
  std::string host;
  std::uint16_t port = 0;
};

// "ws://host:port/path?query" (or wss); the port defaults to the scheme's.
std::optional<ParsedAddress> parseAddress(std::string_view url) {
  std::uint16_t defaultPort = 0;
  if (url.starts_with("ws://")) {
    url.remove_prefix(5);
    defaultPort = 80;
  } else if (url.starts_with("wss://")) {
    url.remove_prefix(6);
    defaultPort = 443;
  } else {
    return std::nullopt;
  }
  // With no path, query or fragment the search gives npos, and substr takes all that is left.
  const auto authority = url.substr(0, url.find_first_of("/?#"));
  ParsedAddress parsed;
  std::string_view portText;
  // Brackets keep the colons of an IPv6 host apart from the one before the port: "[::1]:8080"
  // gives host "::1" and rest ":8080".
  if (authority.starts_with('[')) {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    parsed.host = std::string(authority.substr(1, close - 1));
    const auto rest = authority.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return std::nullopt;
      portText = rest.substr(1);
    }
  } else {
    const auto colon = authority.rfind(':');
    parsed.host = std::string(authority.substr(0, colon));
    if (colon != std::string_view::npos) portText = authority.substr(colon + 1);
  }
  if (parsed.host.empty()) return std::nullopt;
  parsed.port = defaultPort;
  if (!portText.empty()) {
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), value);
    // The end check turns down trailing characters as in "80x"; the range check turns down 70000,
    // which fits the wider type but would be cut short by the cast.
    if (ec != std::errc() || end != portText.data() + portText.size() || value > 65535) return std::nullopt;
    parsed.port = static_cast<std::uint16_t>(value);
  }
  return parsed;
}

bool sameHost(const std::string& bound, const std::string& host) {
  if (bound == "0.0.0.0" || bound == "::" || bound == host) return true;
  return bound == "127.0.0.1" && host == "localhost";
}

}  // namespace

// ---- MemoryWebSocket ----

MemoryWebSocket::MemoryWebSocket(Scheduler& scheduler, std::size_t maxMessageBytes)
    : _scheduler(scheduler),
      _maxMessageBytes(maxMessageBytes),
      _relay([&scheduler](std::function<void()> step) { scheduler.post(std::move(step)); }) {}

// Dropping the last reference to an open end counts as closing it: the other end learns of it in a
// later step. An end that was already closed has nothing more to tell.
MemoryWebSocket::~MemoryWebSocket() {
  if (!_open) return;
  _open = false;
  _relay.shutDown();
  if (auto other = _peer.lock()) {
    _scheduler.post([weak = std::weak_ptr<MemoryWebSocket>(other)] {
      if (auto end = weak.lock()) end->_peerClosed();
    });
  }
}

void MemoryWebSocket::pair(const std::shared_ptr<MemoryWebSocket>& a, const std::shared_ptr<MemoryWebSocket>& b) {
  a->_peer = b;
  b->_peer = a;
}

Subscription MemoryWebSocket::listen(WebSocketHandlers handlers) { return _relay.install(std::move(handlers)); }

void MemoryWebSocket::sendText(std::string_view text) {
  if (!_open) throw NetworkError("The link is closed");
  if (_sendFailure) throw NetworkError(*_sendFailure);
  _toPeer([frame = WebSocketFrame{std::string(text), true}](MemoryWebSocket& end) { end._relay.frame(frame); });
}

void MemoryWebSocket::sendBinary(std::string bytes) {
  // Unlike sendText, a closed link is ignored here rather than thrown, and the failure set by
  // failSendsWith is not consulted.
  if (!_open) return;
  _toPeer([frame = WebSocketFrame{std::move(bytes), false}](MemoryWebSocket& end) { end._relay.frame(frame); });
}

void MemoryWebSocket::close() {
  if (!_open) return;
  _open = false;
  _relay.shutDown();
  // Posted behind the frames sent earlier, so the other end gets those before it sees the link
  // close.
  _toPeer([](MemoryWebSocket& end) { end._peerClosed(); });
}

void MemoryWebSocket::breakWith(std::string error) {
  _scheduler.post([weak = weak_from_this(), error = std::move(error)] {
    auto self = weak.lock();
    // Checked when the step runs, because the link may have ended between the call and now; the
    // break then reports nothing.
    if (!self || !self->_open) return;
    // Cleared before the error is reported, so a handler that calls close() finds the link already
    // ended and sends no second ending.
    self->_open = false;
    self->_toPeer([](MemoryWebSocket& end) { end._peerClosed(); });
    self->_relay.error(error);
  });
}

// Queues a step for the other end without keeping it alive: if that end is gone now or by the time
// the step runs, the step is dropped.
void MemoryWebSocket::_toPeer(std::function<void(MemoryWebSocket&)> step) {
  auto other = _peer.lock();
  if (!other) return;
  _scheduler.post([weak = std::weak_ptr<MemoryWebSocket>(other), step = std::move(step)] {
    if (auto end = weak.lock()) step(*end);
  });
}

void MemoryWebSocket::_peerClosed() {
  // Both ends may close before either hears of it; the notice that arrives afterwards stops here.
  if (!_open) return;
  _open = false;
  _relay.closed();
}

// ---- the network ----

struct MemoryWebSocketNetwork::Server {
  std::string address;
  std::size_t maxMessageBytes = 0;
  WebSocketServerHandlers handlers;
};

class MemoryWebSocketNetwork::ServerHandle final : public WebSocketServer {
 public:
  ServerHandle(std::weak_ptr<MemoryWebSocketNetwork*> network, std::uint16_t port, std::shared_ptr<Server> server)
      : _network(std::move(network)), _port(port), _server(std::move(server)) {}
  ~ServerHandle() override { close(); }

  std::uint16_t port() const override { return _port; }
  void close() override {
    // The destructor calls close() too, so a second call has to do nothing.
    if (!_server) return;
    if (auto network = _network.lock()) {
      auto& servers = (*network)->_servers;
      // Removes just the listening entry. The server record keeps no list of links, so closing it
      // sends no ending to ends already made.
      if (auto it = servers.find(_port); it != servers.end() && it->second == _server) servers.erase(it);
    }
    _server.reset();
  }

 private:
  std::weak_ptr<MemoryWebSocketNetwork*> _network;
  std::uint16_t _port;
  std::shared_ptr<Server> _server;
};

MemoryWebSocketNetwork::MemoryWebSocketNetwork(Scheduler& scheduler)
    : _scheduler(scheduler), _self(std::make_shared<MemoryWebSocketNetwork*>(this)) {}

MemoryWebSocketNetwork::~MemoryWebSocketNetwork() = default;

std::shared_ptr<MemoryWebSocket> MemoryWebSocketNetwork::clientEnd(std::size_t index) const {
  return index < _clientEnds.size() ? _clientEnds[index].lock() : nullptr;
}

Future<std::shared_ptr<WebSocket>> MemoryWebSocketNetwork::connect(const std::string& url,
                                                                   std::size_t maxMessageBytes) {
  _connectAttempts.push_back(url);
  Completer<std::shared_ptr<WebSocket>> result;
  auto parsed = parseAddress(url);
  auto step = [weak = std::weak_ptr<MemoryWebSocketNetwork*>(_self), parsed, maxMessageBytes, result]() mutable {
    auto self = weak.lock();
    if (!self) return;
    if (!parsed) {
      result.fail(std::make_exception_ptr(NetworkError("Invalid WebSocket address")));
      return;
    }
    (*self)->_finishHandshake(parsed->host, parsed->port, maxMessageBytes, result);
  };
  // An address that did not parse fails in the next step, without waiting out the handshake delay.
  if (_handshakeDelayMs > 0 && parsed) {
    _scheduler.startTimer(_handshakeDelayMs, std::move(step));
  } else {
    _scheduler.post(std::move(step));
  }
  return result.future();
}

void MemoryWebSocketNetwork::_finishHandshake(std::string host, std::uint16_t port, std::size_t maxMessageBytes,
                                              Completer<std::shared_ptr<WebSocket>> result) {
  // Looked up when the handshake finishes, not when connect is called: a server that starts during
  // the delay is reached, and one that closes during it refuses.
  auto it = _servers.find(port);
  if (it == _servers.end() || !sameHost(it->second->address, host)) {
    result.fail(std::make_exception_ptr(NetworkError("Connection refused")));
    return;
  }
  // Keeps the server and its handlers alive if onConnection closes the server, which erases the
  // map entry.
  auto server = it->second;
  auto clientEnd = std::make_shared<MemoryWebSocket>(_scheduler, maxMessageBytes);
  auto serverEnd = std::make_shared<MemoryWebSocket>(_scheduler, server->maxMessageBytes);
  MemoryWebSocket::pair(clientEnd, serverEnd);
  _clientEnds.push_back(clientEnd);
  // The server's handler runs before the client's future completes, and it must keep the end it is
  // given. If nobody does, serverEnd dies when this method returns, and its destructor queues a
  // close for the client.
  if (server->handlers.onConnection) server->handlers.onConnection(serverEnd);
  result.complete(clientEnd);
}

std::unique_ptr<WebSocketServer> MemoryWebSocketNetwork::listen(const std::string& address, std::uint16_t port,
                                                                std::size_t maxMessageBytes,
                                                                WebSocketServerHandlers handlers) {
  if (address.empty()) throw NetworkError("Invalid bind address");
  if (port == 0) {
    while (_servers.count(_nextFreePort) != 0) ++_nextFreePort;
    // Counts on from the port just given, so ports differ from call to call even after a server
    // closes: 49152, then 49153.
    port = _nextFreePort++;
  } else if (_servers.count(port) != 0) {
    throw NetworkError("Address already in use");
  }
  auto server = std::make_shared<Server>(Server{address, maxMessageBytes, std::move(handlers)});
  _servers[port] = server;
  return std::make_unique<ServerHandle>(_self, port, server);
}

std::optional<int> MemoryWebSocketNetwork::sendPlainRequest(std::uint16_t port) {
  auto it = _servers.find(port);
  if (it == _servers.end()) return std::nullopt;
  // The status is returned at once but onError runs later, and not at all if the server has been
  // closed and released by then.
  _scheduler.post([weak = std::weak_ptr<Server>(it->second)] {
    auto server = weak.lock();
    if (server && server->handlers.onError) server->handlers.onError(std::string(kNotAnUpgradeRequest));
  });
  return 400;
}

}  // namespace zv
