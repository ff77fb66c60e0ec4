/*
 * Runs the hosting side of a LAN game up to the point where a networked match takes it over.
 * begin() spawns startHosting(), which builds the host, reads the local addresses, opens the
 * server and then announces it. A join stores the player's name and arms a timer; the timer or the
 * screen ends in startGame(), which moves the host out through the hand-over callback.
 * startHosting() looks at _closed after its awaits, so a start that resumes after close() leaves
 * the state alone.
 */
#include "online/lan_host_state.h"

#include <exception>
#include <utility>

#include "core/log/log.h"
#include "game/unified/game_mode_config.h"
#include "online/network_sources.h"

namespace zv {

LanHostState::LanHostState(Scheduler& scheduler, NetworkSources& network, Random roomIds, LanPlayerChoice choice,
                           HandOver handOver)
    : _scheduler(scheduler),
      _network(network),
      _roomIds(std::move(roomIds)),
      _choice(std::move(choice)),
      _handOver(std::move(handOver)) {}

LanHostState::~LanHostState() { close(); }

void LanHostState::begin() { _tasks.spawn(startHosting(), "lan host: start"); }

Task<void> LanHostState::startHosting() {
  LanGameHostOptions hosting = _network.lanHostOptions();
  // The joining machine names its opponent by what the host tells it, not by the typed address.
  hosting.hostName = _choice.playerName;
  _host = std::make_unique<LanGameHost>(_network.webSocketServers, _roomIds, std::move(hosting));
  _roomId = _host->roomId();
  // Both callbacks are set before the server opens, so a player who joins at once is still
  // noticed.
  _host->onPlayerJoined = [this](const std::string& name) {
    log::info("[LanHost] Player joined: {}", name);
    _joinedName = name;
    _changed();
    // The name is stored before the timer is armed, because startGame() does nothing without it. A
    // manual start within the 500 ms cancels this timer.
    _autoStart = Timer::oneShot(_scheduler, kAutoStartDelayMs, [this] {
      if (isShown && !isShown()) return;
      startGame();
    });
  };
  _host->onPlayerLeft = [this] {
    log::info("[LanHost] Player left");
    _joinedName.reset();
    _autoStart.cancel();
    _changed();
  };
  try {
    std::vector<std::string> addresses = co_await LanDiscovery::getLocalIpAddresses(_network.interfaces);
    if (_closed) co_return;
    // The host listens on IPv4 only: an IPv6 address would send a player nowhere.
    std::erase_if(addresses, [](const std::string& address) { return address.find(':') != std::string::npos; });
    _addresses = std::move(addresses);
    co_await _host->startHosting();
    if (_closed) co_return;
    // Read only once the server is open; until then _port is 0.
    _port = _host->port();
    // The announcement names the port the host is bound to.
    LanDiscoveryOptions announcing = _network.lanDiscoveryOptions();
    announcing.gamePort = _port;
    _discovery = std::make_unique<LanDiscovery>(_scheduler, _network.udp, announcing);
    co_await _discovery->startBroadcasting(_choice.playerName, _roomId);
    if (_closed) co_return;
  } catch (const std::exception& e) {
    if (_closed) co_return;
    log::error("[LanHost] Failed to start hosting: {}", e.what());
    _errorText = std::string("Failed to start hosting: ") + e.what();
    // No player may join a game whose screen shows its failure.
    _forgetHost();
    if (_discovery) _discovery->dispose();
  }
  // Reached after success and after a caught failure alike, so the screen stops waiting in both
  // cases.
  _starting = false;
  _changed();
}

void LanHostState::startGame() {
  if (!canStartGame()) return;
  _handedOver = true;
  _autoStart.cancel();
  if (_discovery) _tasks.spawn(_discovery->stopBroadcasting(), "lan host: announcement off");
  NetworkedMatchInputs inputs;
  inputs.config = game_modes::lanHost(_choice.playerName, *_joinedName);
  // Both callbacks capture this state, so they are cleared before the host moves to its new owner.
  _host->onPlayerJoined = {};
  _host->onPlayerLeft = {};
  // The move leaves _host null: a later close() finds no host to stop, and canStartGame() stays
  // false.
  inputs.lanHost = std::move(_host);
  inputs.deckId = _choice.deckId;
  inputs.castleCardId = _choice.castleCardId;
  inputs.relicCardIds = _choice.relicCardIds;
  inputs.side = _choice.side;
  log::info("[LanHost] Starting the game against {}", *_joinedName);
  if (_handOver) _handOver(std::move(inputs));
}

void LanHostState::close() {
  if (_closed) return;
  _closed = true;
  // Cancelled before the host and the discovery go, since startHosting() uses both.
  _tasks.cancelAll();
  _autoStart.cancel();
  _forgetHost();
  if (_discovery) _discovery->dispose();
}

std::vector<std::string> LanHostState::addressLines() const {
  const std::string port = ":" + std::to_string(_port);
  if (reachesOnlyThisMachine()) return {std::string(kLoopbackAddress) + port};
  std::vector<std::string> lines;
  lines.reserve(_addresses.size());
  for (const std::string& address : _addresses) lines.push_back(address + port);
  return lines;
}

void LanHostState::_forgetHost() {
  if (!_host) return;
  _host->onPlayerJoined = {};
  _host->onPlayerLeft = {};
  // Its destructor closes the client and the server at once.
  _host.reset();
}

void LanHostState::_changed() const {
  if (!_closed && onChanged) onChanged();
}

}  // namespace zv
