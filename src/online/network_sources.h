#pragma once

#include <cstdint>
#include <string>

#include "game/network/lan_discovery.h"
#include "game/network/lan_game_host.h"

namespace zv {

class AuthService;
class HttpClient;
class NetworkInterfaces;
class SecureStorage;
class UdpSocketFactory;
class WebSocketClient;
class WebSocketServerFactory;

// The network adapters every online and LAN screen takes its ports from: built once at start-up
// over the platform, and over loopback adapters and free ports in the suites. Everything it names
// outlives the screens.
struct NetworkSources {
  static constexpr std::uint16_t kLanGamePort = 41235;
  static constexpr std::uint16_t kLanDiscoveryPort = 41234;

  HttpClient& http;
  SecureStorage& secureStorage;
  WebSocketClient& webSockets;
  WebSocketServerFactory& webSocketServers;
  UdpSocketFactory& udp;
  NetworkInterfaces& interfaces;
  // The account service over `http` and `secureStorage`.
  AuthService& accounts;
  // The LAN game host's WebSocket port and the port its announcements go to.
  std::uint16_t lanGamePort = kLanGamePort;
  std::uint16_t lanDiscoveryPort = kLanDiscoveryPort;
  // Where the LAN host and the discovery listen, and where announcements go: every IPv4 address
  // and the whole local network in the game, 127.0.0.1 in the suites.
  std::string lanBindAddress = "0.0.0.0";
  std::string lanBroadcastAddress = "255.255.255.255";

  // On the LAN game port.
  LanGameHostOptions lanHostOptions() const {
    return LanGameHostOptions{.bindAddress = lanBindAddress, .port = lanGamePort};
  }
  // Announcements on the discovery port, naming the LAN game port.
  LanDiscoveryOptions lanDiscoveryOptions() const {
    return LanDiscoveryOptions{.discoveryPort = lanDiscoveryPort,
                               .bindAddress = lanBindAddress,
                               .broadcastAddress = lanBroadcastAddress,
                               .gamePort = lanGamePort};
  }
};

}  // namespace zv
