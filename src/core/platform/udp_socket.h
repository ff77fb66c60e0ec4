#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/async/subscription.h"
#include "core/platform/network_error.h"

namespace zv {

struct UdpSocketOptions {
  std::string bindAddress = "0.0.0.0";  // every IPv4 address
  std::uint16_t port = 0;               // 0: a free port of the system's choice
  // Lets several sockets of this machine bind the same port, as two LAN screens may.
  bool reuseAddress = false;
  // Hops a datagram may travel; none keeps the system's default.
  std::optional<int> timeToLive;
  // Allows sending to a broadcast address.
  bool broadcast = false;
};

struct Datagram {
  std::string payload;
  std::string sourceAddress;  // as text, "192.168.1.20"
  std::uint16_t sourcePort = 0;
};

// A bound UDP socket. Datagrams arrive on the one thread that runs the program's steps; those that
// arrive while nobody listens are lost, as UDP allows.
class UdpSocket {
 public:
  virtual ~UdpSocket() = default;

  // One listener at a time; a new one replaces the old.
  virtual Subscription listen(std::function<void(const Datagram&)> onDatagram) = 0;
  // Sends one datagram. Throws NetworkError when the platform refuses it.
  virtual void send(std::string_view payload, const std::string& address, std::uint16_t port) = 0;
  virtual std::uint16_t localPort() const = 0;
  // Releases the port; nothing arrives afterwards. Closing twice does nothing.
  virtual void close() = 0;
};

class UdpSocketFactory {
 public:
  virtual ~UdpSocketFactory() = default;

  // Throws NetworkError when the address does not parse, the port is taken or an option is refused.
  virtual std::unique_ptr<UdpSocket> open(const UdpSocketOptions& options) = 0;
};

}  // namespace zv
