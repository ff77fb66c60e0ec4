#pragma once

#include <cstdint>
#include <string>

#include "core/async/scheduler.h"
#include "core/platform/memory_http_client.h"
#include "core/platform/memory_udp.h"
#include "core/platform/memory_web_socket.h"
#include "core/platform/network_interfaces.h"
#include "core/platform/preferences.h"
#include "core/platform/secure_storage.h"
#include "online/network_sources.h"
#include "services/auth_service.h"

namespace zv::test {

// The network sources of the LAN suites over the in-memory network: WebSockets and UDP on one
// scheduler, 127.0.0.1 for every bind and announcement, the game on a free port (0) and the
// announcements on a port of the suite's choice.
struct LanTestNetwork {
  static constexpr std::uint16_t kDiscoveryPort = 47234;

  explicit LanTestNetwork(Scheduler& scheduler, std::string localAddress = "127.0.0.1")
      : http(scheduler), webSockets(scheduler), udp(scheduler, std::move(localAddress)) {
    sources.lanGamePort = 0;
    sources.lanDiscoveryPort = kDiscoveryPort;
    sources.lanBindAddress = "127.0.0.1";
    sources.lanBroadcastAddress = "127.0.0.1";
  }

  MemoryHttpClient http;
  MemorySecureStorage secrets;
  MemoryPreferences preferences;
  AuthService accounts{http, secrets, "http://accounts.test:5000", &preferences};
  MemoryWebSocketNetwork webSockets;
  MemoryUdpNetwork udp;
  MemoryNetworkInterfaces interfaces;
  NetworkSources sources{.http = http,
                         .secureStorage = secrets,
                         .webSockets = webSockets,
                         .webSocketServers = webSockets,
                         .udp = udp,
                         .interfaces = interfaces,
                         .accounts = accounts};
};

}  // namespace zv::test
