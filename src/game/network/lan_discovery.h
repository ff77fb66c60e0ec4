#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <tsl/ordered_map.h>

#include "core/async/broadcast.h"
#include "core/async/scheduler.h"
#include "core/async/subscription.h"
#include "core/async/task.h"
#include "core/platform/network_interfaces.h"
#include "core/platform/udp_socket.h"

namespace zv {

// One game heard on the local network.
struct LanGameInfo {
  std::string hostName;
  std::string address;  // the announcing datagram's source address
  std::int64_t port = 0;
  std::string roomId;
  std::int64_t lastSeen = 0;  // when its latest announcement arrived, on the scheduler's clock (ms)

  // "ws://<address>:<port>", where the game is joined.
  std::string wsUrl() const;
  // "LanGameInfo(<hostName> @ <address>:<port>, room=<roomId>)".
  std::string toString() const;
  friend bool operator==(const LanGameInfo&, const LanGameInfo&) = default;
};

struct LanDiscoveryOptions {
  std::uint16_t discoveryPort = 41234;
  std::string bindAddress = "0.0.0.0";
  std::string broadcastAddress = "255.255.255.255";
  // The WebSocket port that announcements name: the LAN game host's.
  std::uint16_t gamePort = 41235;
};

// Finds games on the local network without typed addresses. A hosting screen announces its game by
// UDP broadcast every 2 s; a joining screen listens, keeps the games it hears in first-heard order
// and drops those silent for more than 10 s. Each screen makes its own; the two halves are
// independent.
class LanDiscovery {
 public:
  static constexpr std::int64_t kAnnounceIntervalMs = 2'000;
  static constexpr std::int64_t kCleanupIntervalMs = 3'000;
  // A game whose last announcement is older than this is gone; one exactly this old stays.
  static constexpr std::int64_t kStaleAfterMs = 10'000;
  // Larger datagrams are dropped unread, so that no peer grows memory without bound.
  static constexpr std::size_t kMaxDatagramBytes = 64 * 1024;

  LanDiscovery(Scheduler& scheduler, UdpSocketFactory& udp, LanDiscoveryOptions options = {});
  // Socket listeners and timers point at this object.
  LanDiscovery(const LanDiscovery&) = delete;
  LanDiscovery& operator=(const LanDiscovery&) = delete;
  ~LanDiscovery();

  // Announces the game at once and every 2 s, replacing a running announcement. Throws
  // NetworkError when the socket cannot be opened.
  Task<void> startBroadcasting(std::string hostName, std::string roomId);
  Task<void> stopBroadcasting();
  // Listens for announcements, replacing a running discovery (which starts again from no games).
  // Throws NetworkError when the socket cannot be opened.
  Task<void> startDiscovery();
  // Stops listening and forgets every game, without an event.
  Task<void> stopDiscovery();
  // Stops both halves and closes discoveredGames. Safe to call more than once.
  void dispose();

  // The whole list of games, in first-heard order, after every announcement heard and after every
  // clean-up that removed games. Events arrive as a later step.
  Broadcast<std::vector<LanGameInfo>>& discoveredGames() { return _discoveredGames; }
  std::vector<LanGameInfo> games() const;
  bool isBroadcasting() const { return _announcer != nullptr; }
  bool isDiscovering() const { return _listener != nullptr; }

  // The machine's addresses, interface by interface, without loopback and link-local ones, for a
  // host to tell a player who types an address. Never throws.
  static Task<std::vector<std::string>> getLocalIpAddresses(const NetworkInterfaces& interfaces);

 private:
  void _stopBroadcasting();
  void _stopDiscovery();
  void _announce();
  void _handleDatagram(const Datagram& datagram);
  void _cleanUp();
  void _emitGames();

  Scheduler& _scheduler;
  UdpSocketFactory& _udp;
  LanDiscoveryOptions _options;
  std::unique_ptr<UdpSocket> _announcer;
  std::string _announcement;
  Timer _announceTimer;
  // The failure of the last announcement sent, which is logged only when it differs.
  std::optional<std::string> _broadcastFailure;
  std::unique_ptr<UdpSocket> _listener;
  Subscription _datagrams;
  Timer _cleanupTimer;
  tsl::ordered_map<std::string, LanGameInfo> _games;
  Broadcast<std::vector<LanGameInfo>> _discoveredGames;
  bool _closed = false;
};

}  // namespace zv
