#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/async/scheduler.h"
#include "core/platform/udp_socket.h"

namespace zv {

// An in-memory UDP network on one scheduler, for tests. A datagram sent to a port reaches, as a
// later step, every open socket bound to that port whose bind address is "0.0.0.0", the
// destination, or any address when the destination is the broadcast address. Every socket of this
// network sends from `localAddress`.
class MemoryUdpNetwork final : public UdpSocketFactory {
 public:
  static constexpr std::string_view kBroadcastAddress = "255.255.255.255";
  static constexpr std::uint16_t kFirstFreePort = 49152;

  struct SentDatagram {
    std::string payload;
    std::string address;
    std::uint16_t port = 0;
    std::uint16_t fromPort = 0;
  };

  explicit MemoryUdpNetwork(Scheduler& scheduler, std::string localAddress = "192.168.1.20");
  MemoryUdpNetwork(const MemoryUdpNetwork&) = delete;  // sockets point at this network
  MemoryUdpNetwork& operator=(const MemoryUdpNetwork&) = delete;
  ~MemoryUdpNetwork() override;

  std::unique_ptr<UdpSocket> open(const UdpSocketOptions& options) override;

  // A datagram from another machine, delivered as a later step to the sockets bound to `port`.
  void inject(std::uint16_t port, std::string payload, std::string sourceAddress, std::uint16_t sourcePort = 50000);

  // Every datagram sent through the network, in order.
  const std::vector<SentDatagram>& sent() const { return _sent; }
  // The options of every socket opened so far, in order.
  const std::vector<UdpSocketOptions>& opened() const { return _opened; }
  std::size_t openSocketCount() const { return _sockets.size(); }
  // The next open() throws NetworkError(error).
  void failNextOpen(std::string error) { _openFailure = std::move(error); }
  // Every later send throws NetworkError(error); nullopt lets sends through again.
  void failSends(std::optional<std::string> error) { _sendFailure = std::move(error); }

 private:
  struct Endpoint;
  class Socket;
  friend class Socket;

  void _deliver(std::uint16_t port, const std::string& destination, const Datagram& datagram);

  Scheduler& _scheduler;
  std::string _localAddress;
  std::vector<std::shared_ptr<Endpoint>> _sockets;
  std::vector<SentDatagram> _sent;
  std::vector<UdpSocketOptions> _opened;
  std::optional<std::string> _openFailure;
  std::optional<std::string> _sendFailure;
  std::uint16_t _nextFreePort = kFirstFreePort;
  std::shared_ptr<MemoryUdpNetwork*> _self;
};

}  // namespace zv
