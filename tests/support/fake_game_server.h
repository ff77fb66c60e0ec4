#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/subscription.h"
#include "core/platform/web_socket.h"
#include "core/platform/web_socket_server.h"
#include "game/network/game_action_message.h"
#include "game/network/game_message.h"
#include "game/network/setup_messages.h"

// A stand-in for the online game server on an in-memory network: it seats a join by its game
// token, starts the match once both seats are ready (a "game_start" to each, with both decks as
// their players sent them and a fixed seed), and relays every action as "success" to both seats in
// the order it came, applying no rule. A test may answer an action otherwise, send any message to
// a seat, or hold the start and send it itself.
//
//   test::FakeGameServer server(network, {.seed = 11});
//   ... "ws://127.0.0.1:" + port, tokens "token-1" and "token-2" ...
namespace zv::test {

struct FakeGameServerOptions {
  std::uint16_t port = 5001;
  std::int64_t seed = 11;
  std::string roomId = "room-1";
  // The game token that seats each seat.
  std::string seat1Token = "token-1";
  std::string seat2Token = "token-2";
  // Off: nothing starts by itself; the test sends the starts.
  bool startWhenReady = true;
};

class FakeGameServer {
 public:
  // What the server sends for one action of a seat: the results, each to the seats listed.
  struct Answer {
    ActionResultMessage result;
    std::vector<int> seats;
  };
  // Answers one action; none: the ordinary success to both seats.
  using ActionRule = std::function<std::optional<std::vector<Answer>>(int seat, const GameActionMessage& action)>;

  FakeGameServer(WebSocketServerFactory& network, FakeGameServerOptions options = {});
  // Sockets' handlers point at it.
  FakeGameServer(const FakeGameServer&) = delete;
  FakeGameServer& operator=(const FakeGameServer&) = delete;
  ~FakeGameServer();

  std::string url() const;
  // The start the seat would get: its side, both champions, castles, decks and relics, the seed.
  GameStartFields startFor(int seat) const;
  void sendTo(int seat, const GameMessage& message);
  void close();

  ActionRule actionRule;
  // Every action each seat sent, in order.
  std::map<int, std::vector<GameActionMessage>> actions;
  std::map<int, std::optional<PlayerReadyFields>> ready;
  std::map<int, std::optional<JoinRequestFields>> joins;

 private:
  struct Link {
    std::shared_ptr<WebSocket> socket;
    Subscription listener;
    int seat = 0;
  };

  void _received(Link& link, const std::string& text);
  void _maybeStart();

  FakeGameServerOptions _options;
  std::unique_ptr<WebSocketServer> _server;
  std::vector<std::unique_ptr<Link>> _links;
  std::map<int, Link*> _seats;
  bool _started = false;
};

}  // namespace zv::test
