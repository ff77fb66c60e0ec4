#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/platform/network_error.h"

namespace zv {

struct InterfaceAddress {
  std::string ip;  // as text: "192.168.1.20", "fe80::1%eth0"
  bool isLoopback = false;
  bool isLinkLocal = false;
  friend bool operator==(const InterfaceAddress&, const InterfaceAddress&) = default;
};

struct NetworkInterfaceInfo {
  std::string name;
  bool isLoopback = false;
  std::vector<InterfaceAddress> addresses;  // IPv4 and IPv6, in the platform's order
  friend bool operator==(const NetworkInterfaceInfo&, const NetworkInterfaceInfo&) = default;
};

// The machine's network interfaces, which a LAN host lists so that a player can type its address.
class NetworkInterfaces {
 public:
  virtual ~NetworkInterfaces() = default;

  // In the platform's order. Throws NetworkError when the platform cannot list them.
  virtual std::vector<NetworkInterfaceInfo> list() const = 0;
};

// Interfaces set by a test; `failure` makes list() throw it.
class MemoryNetworkInterfaces final : public NetworkInterfaces {
 public:
  MemoryNetworkInterfaces() = default;
  explicit MemoryNetworkInterfaces(std::vector<NetworkInterfaceInfo> interfaces) : interfaces(std::move(interfaces)) {}

  std::vector<NetworkInterfaceInfo> list() const override {
    if (failure) throw NetworkError(*failure);
    return interfaces;
  }

  std::vector<NetworkInterfaceInfo> interfaces;
  std::optional<std::string> failure;
};

}  // namespace zv
