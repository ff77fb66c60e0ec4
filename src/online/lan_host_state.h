#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/async/scheduler.h"
#include "core/async/task.h"
#include "core/async/task_scope.h"
#include "core/random/random.h"
#include "game/network/lan_discovery.h"
#include "game/network/lan_game_host.h"
#include "online/lan_mode_state.h"
#include "online/networked_match.h"

namespace zv {

struct NetworkSources;

// The LAN host screen's state: it opens the game (the host on the LAN game port, then its
// announcement), lists the machine's addresses with the port and the room id, and, once a player
// has joined, hands the running host to the networked match 500 ms later or at "Start Game",
// whichever comes first. Until it hands it over the host is its own: closing stops it, so no later
// attempt to host finds the port taken.
class LanHostState {
 public:
  static constexpr std::int64_t kAutoStartDelayMs = 500;
  // Where a second window on this machine joins when the machine has no address on a network.
  static constexpr std::string_view kLoopbackAddress = "127.0.0.1";

  using HandOver = std::function<void(NetworkedMatchInputs inputs)>;

  // `scheduler` and `network` outlive the state. The room id is drawn from `roomIds`.
  LanHostState(Scheduler& scheduler, NetworkSources& network, Random roomIds, LanPlayerChoice choice,
               HandOver handOver);
  // The host's callbacks point at this state.
  LanHostState(const LanHostState&) = delete;
  LanHostState& operator=(const LanHostState&) = delete;
  ~LanHostState();

  // Once, when the screen opens: runs `startHosting` as a task of the state's own.
  void begin();
  // A failure ends in `errorText`.
  Task<void> startHosting();
  // Only while a player is joined, and only once.
  void startGame();
  // Leaving: the announcement ends and a host not handed over stops at once.
  void close();

  bool isStarting() const { return _starting; }
  const std::optional<std::string>& errorText() const { return _errorText; }
  const std::optional<std::string>& joinedName() const { return _joinedName; }
  bool canStartGame() const { return _joinedName.has_value() && !_handedOver && _host != nullptr; }
  bool isHandedOver() const { return _handedOver; }
  // "<address>:<port>", one per local address; the loopback address alone when there is none.
  std::vector<std::string> addressLines() const;
  // No address of the machine reaches another machine (none could be read, or only loopback):
  // only a window on this machine can join.
  bool reachesOnlyThisMachine() const { return _addresses.empty(); }
  const std::string& roomId() const { return _roomId; }
  const LanPlayerChoice& choice() const { return _choice; }
  LanGameHost* host() const { return _host.get(); }
  LanDiscovery* discovery() const { return _discovery.get(); }

  // The screen is the one the player sees; the delayed start does nothing otherwise.
  std::function<bool()> isShown;
  std::function<void()> onChanged;

 private:
  void _changed() const;
  void _forgetHost();

  Scheduler& _scheduler;
  NetworkSources& _network;
  Random _roomIds;
  LanPlayerChoice _choice;
  HandOver _handOver;

  std::unique_ptr<LanGameHost> _host;
  std::unique_ptr<LanDiscovery> _discovery;
  bool _starting = true;
  std::optional<std::string> _errorText;
  std::optional<std::string> _joinedName;
  std::vector<std::string> _addresses;
  std::string _roomId;
  std::uint16_t _port = 0;
  Timer _autoStart;
  bool _handedOver = false;
  bool _closed = false;
  // Declared last: its tasks go first.
  TaskScope _tasks;
};

}  // namespace zv
