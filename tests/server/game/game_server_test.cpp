// The game server on loopback: real WebSockets on the seats' addresses, a ledger standing in for
// the account service's rooms.
#include "server/game/game_server.h"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <sys/socket.h>
#include <sys/time.h>

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "game/network/game_message.h"
#include "game/network/match_messages.h"
#include "game/network/setup_messages.h"
#include "support/database_sandbox.h"
#include "support/shipped_cards.h"

namespace zv::server {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// Seats by room, seat key and token; each token opens its seat once.
class TableLedger final : public SeatLedger {
 public:
  void offer(const std::string& roomId, const std::string& seatKey, const std::string& token, int seat) {
    std::lock_guard lock(_mutex);
    _seats[{roomId, seatKey, token}] = seat;
  }
  std::optional<SeatClaim> redeem(const std::string& roomId, const std::string& seatKey,
                                  const std::string& gameToken) override {
    std::lock_guard lock(_mutex);
    const auto found = _seats.find({roomId, seatKey, gameToken});
    if (found == _seats.end()) return std::nullopt;
    SeatClaim claim{.roomId = roomId, .seat = found->second, .username = "Player " + std::to_string(found->second)};
    _seats.erase(found);
    return claim;
  }
  void recordResult(const std::string&, int, const std::string&) override {}
  void abandon(const std::string&, const std::string&) override {}

 private:
  std::mutex _mutex;
  std::map<std::tuple<std::string, std::string, std::string>, int> _seats;
};

const std::vector<CardRef>& serverCatalogue() {
  static const std::vector<CardRef> cards = [] {
    zv::test::DatabaseSandbox sandbox;
    return zv::test::loadShippedCatalogue(sandbox);
  }();
  return cards;
}

// A blocking WebSocket client whose reads give up after two seconds.
class SeatClient {
 public:
  SeatClient(std::uint16_t port, const std::string& seatKey) : _ws(_io) {
    tcp::resolver resolver(_io);
    asio::connect(_ws.next_layer(), resolver.resolve("127.0.0.1", std::to_string(port)));
    timeval limit{.tv_sec = 2, .tv_usec = 0};
    ::setsockopt(_ws.next_layer().native_handle(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    _ws.handshake("127.0.0.1", "/?seatKey=" + seatKey);
  }
  void send(const GameMessage& message) { sendText(message.toJson().dump()); }
  void sendText(const std::string& text) {
    beast::error_code error;
    _ws.text(true);
    _ws.write(asio::buffer(text), error);
  }
  // The next message, or none when nothing came in time or the socket closed.
  MessagePtr read() {
    beast::flat_buffer buffer;
    beast::error_code error;
    _ws.read(buffer, error);
    if (error) return nullptr;
    return GameMessage::decode(beast::buffers_to_string(buffer.data()));
  }
  void drop() {
    beast::error_code error;
    _ws.next_layer().shutdown(tcp::socket::shutdown_both, error);
    _ws.next_layer().close(error);
  }

 private:
  asio::io_context _io;
  websocket::stream<tcp::socket> _ws;
};

class GameServerTest : public ::testing::Test {
 protected:
  GameServerTest() : server(network, storage, GameServerOptions{.port = 0}, serverCatalogue(), ledger) {
    server.start();
    thread = std::thread([this] { network.run(); });
  }
  // The server's sockets and coroutines end on their own once it stops; a loop still busy after
  // five seconds is stopped.
  ~GameServerTest() override {
    server.stop();
    guard.reset();
    for (int wait = 0; wait < 500 && !network.stopped(); ++wait)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    network.stop();
    thread.join();
    storage.join();
  }

  JoinRequest joinOf(const std::string& token, const std::string& room = "room-1") {
    return JoinRequest({.playerName = "x", .version = "1.0.0", .token = token, .roomId = room});
  }

  asio::io_context network;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> guard{asio::make_work_guard(network)};
  asio::thread_pool storage{1};
  TableLedger ledger;
  GameServer server;
  std::thread thread;
};

TEST_F(GameServerTest, TwoSocketsTakeTheirSeatsAndASpentOrWrongTokenIsRefused) {
  ledger.offer("room-1", "key-1", "token-1", 1);
  ledger.offer("room-1", "key-2", "token-2", 2);
  SeatClient first(server.port(), "key-1");
  SeatClient second(server.port(), "key-2");
  first.send(joinOf("token-1"));
  second.send(joinOf("token-2"));
  const MessagePtr one = first.read();
  const MessagePtr two = second.read();
  ASSERT_TRUE(one && two);
  EXPECT_EQ(dynamic_cast<const JoinAccepted&>(*one).playerNumber, 1);
  EXPECT_EQ(dynamic_cast<const JoinAccepted&>(*two).playerNumber, 2);

  // The spent token, a wrong one, and a right token for another room.
  ledger.offer("room-2", "key-3", "token-3", 1);
  for (const auto& [key, token, room] :
       {std::tuple{"key-1", "token-1", "room-1"}, std::tuple{"key-1", "nope", "room-1"},
        std::tuple{"key-3", "token-3", "room-1"}}) {
    SeatClient late(server.port(), key);
    late.send(joinOf(token, room));
    const MessagePtr answer = late.read();
    ASSERT_TRUE(answer) << token;
    EXPECT_EQ(dynamic_cast<const JoinRejected&>(*answer).reason, "Invalid game token") << token;
  }
}

TEST_F(GameServerTest, FramesBeforeAJoinAreDroppedAndAFrameOverTheLimitClosesTheSocket) {
  ledger.offer("room-1", "key-1", "token-1", 1);
  SeatClient client(server.port(), "key-1");
  client.send(PingMessage());
  client.send(PlayerReady({.deckCardIds = {}}));
  client.send(joinOf("token-1"));
  const MessagePtr accepted = client.read();
  ASSERT_TRUE(accepted);
  EXPECT_EQ(accepted->type(), JoinAccepted::kType) << "the frames before the join got no answer";

  client.sendText(std::string(64 * 1024 + 1, 'x'));
  EXPECT_EQ(client.read(), nullptr);
}

TEST_F(GameServerTest, ASocketReopenedOnItsSeatsAddressTakesTheSeatBackWithoutAJoin) {
  ledger.offer("room-1", "key-1", "token-1", 1);
  auto client = std::make_unique<SeatClient>(server.port(), "key-1");
  client->send(joinOf("token-1"));
  ASSERT_TRUE(client->read());
  client->drop();
  client.reset();
  // Once the server has noticed the drop, a socket on the seat's address is seated at once: its ping
  // is answered without a new join. One opened before that is not seated, so a few tries may be needed.
  bool answered = false;
  for (int attempt = 0; attempt < 10 && !answered; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    SeatClient back(server.port(), "key-1");
    back.send(PingMessage());
    const MessagePtr pong = back.read();
    answered = pong && pong->type() == PongMessage::kType;
  }
  EXPECT_TRUE(answered);
}

}  // namespace
}  // namespace zv::server
