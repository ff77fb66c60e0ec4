/*
 * Announces a hosted game over UDP and collects the announcements of others into a list of games.
 * The broadcasting half opens a socket, builds one datagram and lets a periodic timer resend it
 * through _announce. The discovery half feeds datagrams to _handleDatagram, which adds or
 * refreshes entries in _games, while a second timer runs _cleanUp to remove silent ones; both
 * publish the list through _emitGames. The halves share only the scheduler, the socket factory and
 * the options, and starting either one first stops its previous run.
 */
#include "game/network/lan_discovery.h"

#include <exception>
#include <utility>

#include <fmt/format.h>

#include "core/log/log.h"
#include "game/network/game_message.h"
#include "game/network/setup_messages.h"

namespace zv {
namespace {

// Sent with each announcement; _handleDatagram does not copy it into the game, so it plays no part
// in which games are listed.
constexpr std::string_view kAnnouncedVersion = "0.1.0";

}  // namespace

std::string LanGameInfo::wsUrl() const { return fmt::format("ws://{}:{}", address, port); }

std::string LanGameInfo::toString() const {
  return fmt::format("LanGameInfo({} @ {}:{}, room={})", hostName, address, port, roomId);
}

LanDiscovery::LanDiscovery(Scheduler& scheduler, UdpSocketFactory& udp, LanDiscoveryOptions options)
    : _scheduler(scheduler), _udp(udp), _options(std::move(options)), _discoveredGames(scheduler) {}

LanDiscovery::~LanDiscovery() { dispose(); }

Task<void> LanDiscovery::startBroadcasting(std::string hostName, std::string roomId) {
  _stopBroadcasting();
  try {
    // Port 0 lets the system pick a free sending port. A time to live of 1 keeps the datagrams
    // from being routed beyond the local network, and sending to a broadcast address needs the
    // broadcast flag.
    _announcer = _udp.open(
        {.bindAddress = _options.bindAddress, .port = 0, .reuseAddress = true, .timeToLive = 1, .broadcast = true});
    // Built once: every datagram of this announcement is the same.
    _announcement = LanAnnounce({.hostName = hostName,
                                 .port = _options.gamePort,
                                 .version = std::string(kAnnouncedVersion),
                                 .playerCount = 1,
                                 .maxPlayers = 2,
                                 .roomId = std::move(roomId)})
                        .encode();
    // Sends at once, as the timer first fires only after a full interval. _announce handles a
    // failed send itself, so that does not make the start fail.
    _announce();
    _announceTimer = Timer::periodic(_scheduler, kAnnounceIntervalMs, [this] { _announce(); });
    log::info("[LanDiscovery] Broadcasting on UDP {}: {}", _options.discoveryPort, hostName);
  } catch (const std::exception& e) {
    log::error("[LanDiscovery] Failed to start broadcasting: {}", e.what());
    // The socket may already be open when a later step throws; closing it makes isBroadcasting
    // false again before the error reaches the caller.
    _stopBroadcasting();
    throw;
  }
  co_return;
}

Task<void> LanDiscovery::stopBroadcasting() {
  _stopBroadcasting();
  co_return;
}

void LanDiscovery::_stopBroadcasting() {
  _announceTimer.cancel();
  // Forgotten so that the next broadcast starts afresh: its first failure is logged even if the
  // text is the same, and a first success does not claim to send "again".
  _broadcastFailure.reset();
  if (auto socket = std::exchange(_announcer, nullptr)) socket->close();
}

// A network that refuses broadcasts refuses every one of them: its failure is logged when it
// starts and when it changes, not every 2 s for as long as the host waits.
void LanDiscovery::_announce() {
  if (!_announcer) return;
  std::optional<std::string> failure;
  try {
    _announcer->send(_announcement, _options.broadcastAddress, _options.discoveryPort);
  } catch (const std::exception& e) {
    failure = e.what();
  }
  // An empty value means success. Three sends failing with the same text log one warning; the next
  // success differs from the stored text and logs "sends again", and further successes are silent.
  if (failure == _broadcastFailure) return;
  if (failure)
    log::warning("[LanDiscovery] Broadcast send error: {}", *failure);
  else
    log::info("[LanDiscovery] Broadcast sends again");
  _broadcastFailure = std::move(failure);
}

Task<void> LanDiscovery::startDiscovery() {
  _stopDiscovery();
  try {
    _listener = _udp.open({.bindAddress = _options.bindAddress,
                           .port = _options.discoveryPort,
                           .reuseAddress = true,
                           .timeToLive = 1,
                           .broadcast = false});
    _datagrams = _listener->listen([this](const Datagram& datagram) { _handleDatagram(datagram); });
    _cleanupTimer = Timer::periodic(_scheduler, kCleanupIntervalMs, [this] { _cleanUp(); });
    log::info("[LanDiscovery] Listening for LAN games on UDP {}", _options.discoveryPort);
  } catch (const std::exception& e) {
    log::error("[LanDiscovery] Failed to start discovery: {}", e.what());
    // Undoes a partial start, such as a socket opened before listen threw, so isDiscovering does
    // not stay true.
    _stopDiscovery();
    throw;
  }
  co_return;
}

Task<void> LanDiscovery::stopDiscovery() {
  _stopDiscovery();
  co_return;
}

// The timer and the subscription are cancelled before the list is cleared, so neither refills it
// nor works on it afterwards.
void LanDiscovery::_stopDiscovery() {
  _cleanupTimer.cancel();
  _datagrams.cancel();
  if (auto socket = std::exchange(_listener, nullptr)) socket->close();
  _games.clear();
}

void LanDiscovery::dispose() {
  _stopBroadcasting();
  _stopDiscovery();
  // From here on _emitGames sends nothing.
  _closed = true;
}

std::vector<LanGameInfo> LanDiscovery::games() const {
  std::vector<LanGameInfo> list;
  list.reserve(_games.size());
  for (const auto& [roomId, game] : _games) list.push_back(game);
  return list;
}

// Bad datagrams (too large, not JSON, not an object, another type, missing members) are dropped in
// silence: anyone on the network may send to this port.
void LanDiscovery::_handleDatagram(const Datagram& datagram) {
  if (datagram.payload.size() > kMaxDatagramBytes) return;
  try {
    const Json object = GameMessage::parseObject(datagram.payload);
    const auto type = object.find("type");
    // Checked before the full decode, so other message types on this port are passed over without
    // raising an error.
    if (type == object.end() || !type->is_string() || *type != LanAnnounce::kType) return;
    const auto announce = LanAnnounce::fromJson(object);
    // The address comes from the datagram's source, not its content, so a host need not know its
    // own address.
    LanGameInfo game{.hostName = announce.hostName,
                     .address = datagram.sourceAddress,
                     .port = announce.port,
                     .roomId = announce.roomId,
                     .lastSeen = _scheduler.now()};
    // Has to be asked before the insert, after which the room would be found in any case. The
    // insert replaces the whole entry, so name, address and port follow the latest announcement.
    const bool isNew = _games.find(game.roomId) == _games.end();
    // A known room keeps its place in the list.
    _games.insert_or_assign(game.roomId, game);
    if (isNew) log::info("[LanDiscovery] Discovered game: {} at {}:{}", game.hostName, game.address, game.port);
    _emitGames();
  } catch (const std::exception&) {
    return;
  }
}

void LanDiscovery::_cleanUp() {
  const auto now = _scheduler.now();
  std::vector<std::string> stale;
  for (const auto& [roomId, game] : _games) {
    // At time 20000 a game last seen at 10000 stays and one last seen at 9999 goes. As the check
    // runs every 3 s, a silent game may stay listed for about 13 s.
    if (now - game.lastSeen > kStaleAfterMs) stale.push_back(roomId);
  }
  if (stale.empty()) return;
  // Erased in a second pass, because erasing during the loop above would invalidate its iterators.
  // erase keeps the order of the remaining games.
  for (const auto& roomId : stale) _games.erase(roomId);
  _emitGames();
}

void LanDiscovery::_emitGames() {
  if (_closed) return;
  // Listeners get a copy of the list, which later announcements and clean-ups do not change.
  _discoveredGames.emit(games());
}

Task<std::vector<std::string>> LanDiscovery::getLocalIpAddresses(const NetworkInterfaces& interfaces) {
  std::vector<std::string> addresses;
  try {
    for (const auto& networkInterface : interfaces.list()) {
      if (networkInterface.isLoopback) continue;
      for (const auto& address : networkInterface.addresses) {
        // The flags are checked for each address too, since an ordinary interface can carry a
        // link-local address beside a usable one.
        if (address.isLoopback || address.isLinkLocal) continue;
        addresses.push_back(address.ip);
      }
    }
  } catch (const std::exception& e) {
    // A failed listing is only logged, and the caller gets the addresses gathered so far, which
    // are none when list itself threw.
    log::warning("[LanDiscovery] Failed to get local IPs: {}", e.what());
  }
  co_return addresses;
}

}  // namespace zv
