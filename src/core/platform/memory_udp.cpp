/*
 * Keeps a list of bound endpoints and passes datagrams between them through the scheduler. open
 * checks the port and adds an Endpoint that the returned Socket shares with the network; send and
 * inject both go through _deliver, which posts one step for each matching endpoint. Sockets reach
 * the network through a weak handle and posted steps hold endpoints weakly, so either side may be
 * destroyed first.
 */
#include "core/platform/memory_udp.h"

#include <algorithm>
#include <utility>

namespace zv {

struct MemoryUdpNetwork::Endpoint {
  UdpSocketOptions options;
  std::uint16_t port = 0;
  std::shared_ptr<std::function<void(const Datagram&)>> listener;
  std::uint64_t listenerId = 0;
};

class MemoryUdpNetwork::Socket final : public UdpSocket {
 public:
  Socket(std::weak_ptr<MemoryUdpNetwork*> network, std::shared_ptr<Endpoint> endpoint)
      : _network(std::move(network)), _endpoint(std::move(endpoint)) {}
  ~Socket() override { close(); }

  Subscription listen(std::function<void(const Datagram&)> onDatagram) override {
    const auto id = ++_endpoint->listenerId;
    _endpoint->listener = std::make_shared<std::function<void(const Datagram&)>>(std::move(onDatagram));
    // A newer listen replaces the listener and raises the id, so an old subscription cannot remove
    // it: the first gets 1, the second 2, and ending the first then finds 2 and does nothing.
    return Subscription([weak = std::weak_ptr<Endpoint>(_endpoint), id] {
      if (auto endpoint = weak.lock(); endpoint && endpoint->listenerId == id) endpoint->listener.reset();
    });
  }

  void send(std::string_view payload, const std::string& address, std::uint16_t port) override {
    auto network = _network.lock();
    if (!network || _closed) throw NetworkError("The socket is closed");
    auto& self = **network;
    if (self._sendFailure) throw NetworkError(*self._sendFailure);
    if (address == kBroadcastAddress && !_endpoint->options.broadcast) throw NetworkError("Permission denied");
    // Recorded only after the checks above, so a send that throws is missing from sent().
    self._sent.push_back({std::string(payload), address, port, _endpoint->port});
    self._deliver(port, address, Datagram{std::string(payload), self._localAddress, _endpoint->port});
  }

  std::uint16_t localPort() const override { return _endpoint->port; }

  void close() override {
    if (_closed) return;
    _closed = true;
    // Datagrams already queued for this endpoint then find no listener and are dropped.
    _endpoint->listener.reset();
    if (auto network = _network.lock()) std::erase((*network)->_sockets, _endpoint);
  }

 private:
  std::weak_ptr<MemoryUdpNetwork*> _network;
  std::shared_ptr<Endpoint> _endpoint;
  bool _closed = false;
};

MemoryUdpNetwork::MemoryUdpNetwork(Scheduler& scheduler, std::string localAddress)
    : _scheduler(scheduler), _localAddress(std::move(localAddress)), _self(std::make_shared<MemoryUdpNetwork*>(this)) {}

MemoryUdpNetwork::~MemoryUdpNetwork() = default;

std::unique_ptr<UdpSocket> MemoryUdpNetwork::open(const UdpSocketOptions& options) {
  // Taking the failure out clears it, so it hits a single call.
  if (auto failure = std::exchange(_openFailure, std::nullopt)) throw NetworkError(*failure);
  if (options.bindAddress.empty()) throw NetworkError("Invalid bind address");
  std::uint16_t port = options.port;
  if (port == 0) {
    const auto taken = [this](std::uint16_t candidate) {
      return std::any_of(_sockets.begin(), _sockets.end(), [&](const auto& s) { return s->port == candidate; });
    };
    while (taken(_nextFreePort)) ++_nextFreePort;
    // Moves past the port just given, so closing a socket does not make its port the next one:
    // 49152, then 49153.
    port = _nextFreePort++;
  } else {
    for (const auto& socket : _sockets) {
      // Sharing a port needs reuseAddress on both the open socket and the new one.
      if (socket->port == port && !(socket->options.reuseAddress && options.reuseAddress)) {
        throw NetworkError("Address already in use");
      }
    }
  }
  auto endpoint = std::make_shared<Endpoint>();
  endpoint->options = options;
  endpoint->port = port;
  _sockets.push_back(endpoint);
  _opened.push_back(options);
  return std::make_unique<Socket>(_self, endpoint);
}

void MemoryUdpNetwork::inject(std::uint16_t port, std::string payload, std::string sourceAddress,
                              std::uint16_t sourcePort) {
  // Broadcast as the destination passes the bind address check in _deliver, so the port alone
  // decides who receives it.
  _deliver(port, std::string(kBroadcastAddress), Datagram{std::move(payload), std::move(sourceAddress), sourcePort});
}

void MemoryUdpNetwork::_deliver(std::uint16_t port, const std::string& destination, const Datagram& datagram) {
  for (const auto& endpoint : _sockets) {
    if (endpoint->port != port) continue;
    const auto& bound = endpoint->options.bindAddress;
    if (bound != "0.0.0.0" && bound != destination && destination != kBroadcastAddress) continue;
    _scheduler.post([weak = std::weak_ptr<Endpoint>(endpoint), datagram] {
      auto target = weak.lock();
      if (!target || !target->listener) return;
      auto listener = target->listener;  // survives its own unsubscription
      (*listener)(datagram);
    });
  }
}

}  // namespace zv
