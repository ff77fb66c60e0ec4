#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/async/scheduler.h"
#include "core/async/subscription.h"
#include "core/async/task.h"
#include "core/async/task_scope.h"
#include "game/network/game_connection.h"
#include "game/network/lan_discovery.h"
#include "online/lan_mode_state.h"
#include "online/networked_match.h"

namespace zv {

struct NetworkSources;

// The game address of a typed "host" or "host:port", read after trimming; a port that is not a
// number is `defaultPort`. None for a blank text.
std::optional<std::string> parseLanAddress(std::string_view text, std::uint16_t defaultPort);

// The LAN join screen's state: the games heard on the network, and one join at a time, to a listed
// game or a typed address: the socket, the join_request, and up to 5 s for the host's answer. An
// accepted join hands the open connection to the networked match, the opponent named as the host's
// acceptance names it; a refused, silent or failed one comes back with its error text (a refusal's
// reason as the host gave it). Until it hands the connection over it is its own: closing
// disconnects it.
class LanJoinState {
 public:
  static constexpr std::int64_t kJoinAnswerMs = 5000;
  static constexpr std::string_view kJoinVersion = "0.1.0";

  using HandOver = std::function<void(NetworkedMatchInputs inputs)>;

  // `scheduler` and `network` outlive the state.
  LanJoinState(Scheduler& scheduler, NetworkSources& network, LanPlayerChoice choice, HandOver handOver);
  // The discovery's and the connection's callbacks point at this state.
  LanJoinState(const LanJoinState&) = delete;
  LanJoinState& operator=(const LanJoinState&) = delete;
  ~LanJoinState();

  // Once, when the screen opens: runs `startDiscovery` as a task of the state's own.
  void begin();
  // A failure is logged and leaves the list empty.
  Task<void> startDiscovery();
  // The "Connect" button and Enter in the address field.
  void connectManual(std::string_view text);
  // Nothing while a join is running. `listedName`, the name a listed game was announced under,
  // names the opponent only when the host's acceptance names nobody; without either the opponent
  // is "Player".
  void connectToGame(std::string url, std::optional<std::string> listedName = std::nullopt);
  // Leaving: the discovery ends and a connection not handed over is closed.
  void close();

  const std::vector<LanGameInfo>& games() const { return _games; }
  bool isConnecting() const { return _connecting; }
  const std::optional<std::string>& errorText() const { return _errorText; }
  bool isHandedOver() const { return _handedOver; }
  GameConnection* connection() const { return _connection.get(); }
  LanDiscovery& discovery() { return _discovery; }

  std::function<bool()> isShown;
  std::function<void()> onChanged;

 private:
  Task<void> _connectToGame(std::string url, std::optional<std::string> listedName);
  void _navigateToGame(const std::string& hostName);
  void _dropConnection();
  bool _shown() const { return !_closed && (!isShown || isShown()); }
  void _changed() const;

  Scheduler& _scheduler;
  NetworkSources& _network;
  LanPlayerChoice _choice;
  HandOver _handOver;

  LanDiscovery _discovery;
  Subscription _gamesListener;
  std::vector<LanGameInfo> _games;
  std::unique_ptr<GameConnection> _connection;
  bool _connecting = false;
  std::optional<std::string> _errorText;
  // The opponent's name, from the host's acceptance of the running join.
  std::optional<std::string> _acceptedHostName;
  bool _handedOver = false;
  bool _closed = false;
  // Declared last: a join in flight goes first.
  TaskScope _tasks;
};

}  // namespace zv
