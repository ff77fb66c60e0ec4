#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/async/subscription.h"
#include "core/async/task.h"
#include "core/platform/web_socket.h"
#include "core/platform/web_socket_server.h"
#include "core/random/random.h"
#include "game/network/game_action_message.h"
#include "game/network/game_message.h"
#include "game/network/match_messages.h"
#include "game/network/setup_messages.h"

namespace zv {

struct LanGameHostOptions {
  std::string bindAddress = "0.0.0.0";
  std::uint16_t port = 41235;
  // The hosting player's name, told to the joining player with the acceptance; none when empty.
  std::string hostName;
};

// A player name that came over the network, as both ends keep it: cut to 32 UTF-16 code units,
// trimmed, and "Player" when nothing is left.
std::string lanPlayerName(std::string_view sent);

// The server end of a LAN match: a WebSocket server that takes exactly one client, answers its
// join_request and its pings, and hands its game actions to the match. The match side sends its
// messages to the client through it. Everything runs on the one thread of the program's steps, so
// the test for an existing client and the taking of a new one are one step.
//
// The host takes a player only until its match is over: once it has sent game_over, or its client
// has left a started match (there is no way back into a LAN match), every later connection and
// join is refused with "The match is over", and the client's actions no longer reach the match.
class LanGameHost {
 public:
  static constexpr std::size_t kRoomIdLength = 6;
  static constexpr std::string_view kRoomIdAlphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
  // A joining player's name is cut to this many UTF-16 code units, then trimmed.
  static constexpr std::size_t kMaxPlayerNameUnits = 32;
  // Larger client messages are refused, so that no client grows memory without bound.
  static constexpr std::size_t kMaxMessageBytes = 1024 * 1024;
  static constexpr std::string_view kGameFullReason = "Game is full";
  static constexpr std::string_view kMatchOverReason = "The match is over";

  // The room id is drawn from `roomIdSource`, a generator of the host's own: draws from a match's
  // generator would move that match's sequence away from its peer's.
  LanGameHost(WebSocketServerFactory& servers, Random roomIdSource, LanGameHostOptions options = {});
  // Server and socket handlers point at this host.
  LanGameHost(const LanGameHost&) = delete;
  LanGameHost& operator=(const LanGameHost&) = delete;
  // Closes the client and the server without a log line or callback.
  ~LanGameHost();

  // Binds the server for a new match; throws NetworkError when the port cannot be bound. A second
  // call while hosting logs "Already hosting" and keeps the first server.
  Task<void> startHosting();
  // Logs "Cannot send" when no client is connected. A game_start starts the match and a game_over
  // ends it.
  void sendToClient(const GameMessage& message);
  // Closes the client and the server; never throws, and onPlayerLeft is not called.
  Task<void> stopHosting();

  const std::string& roomId() const { return _roomId; }
  bool isHosting() const { return _isHosting; }
  // The bound port while hosting, otherwise the one asked for.
  std::uint16_t port() const;
  bool hasClient() const { return _client != nullptr; }
  bool isMatchOver() const { return _matchOver; }
  // The joined player's name; none until the client's join_request.
  const std::optional<std::string>& clientName() const { return _clientName; }

  std::function<void(const std::string& playerName)> onPlayerJoined;
  std::function<void()> onPlayerLeft;
  // Only the joined client's actions arrive here; earlier ones are logged and dropped.
  std::function<void(const GameActionMessage&)> onClientAction;
  // The joined client found its copy of the match no longer this one; the match is over.
  std::function<void(const MatchSplitMessage&)> onClientSplit;

 private:
  void _handleNewConnection(std::shared_ptr<WebSocket> socket);
  void _handleClientMessage(const std::string& text);
  void _handleJoin(const JoinRequest& request);
  void _handleDeparture();
  void _sendQuietly(const GameMessage& message);
  // Answers `socket` with a join_rejected for `reason` and closes it.
  static void _refuse(WebSocket& socket, std::string_view reason);
  void _endMatch();
  void _closeAll();

  WebSocketServerFactory& _servers;
  LanGameHostOptions _options;
  std::string _roomId;
  std::unique_ptr<WebSocketServer> _server;
  std::shared_ptr<WebSocket> _client;
  Subscription _listener;
  std::optional<std::string> _clientName;
  bool _isHosting = false;
  bool _matchStarted = false;
  bool _matchOver = false;
};

}  // namespace zv
