// The game server on loopback: real WebSockets on the seats' addresses, a ledger standing in for
// the account service's rooms.
#include "server/game/game_server.h"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <fmt/format.h>

#include "game/network/game_action_message.h"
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

// What the server told the test ("away <room> <seat>", "freed <room>", "result <room> <winner>"), with a
// bounded wait on it.
class ServerEvents {
 public:
  void add(std::string event) {
    {
      std::lock_guard lock(_mutex);
      _events.push_back(std::move(event));
    }
    _changed.notify_all();
  }
  bool waitFor(const std::string& event) {
    std::unique_lock lock(_mutex);
    return _changed.wait_for(lock, std::chrono::seconds(5),
                             [&] { return std::find(_events.begin(), _events.end(), event) != _events.end(); });
  }

 private:
  std::mutex _mutex;
  std::condition_variable _changed;
  std::vector<std::string> _events;
};

// Seats by room, seat key and token; each token opens its seat once. A seat's latest key is the one
// that opens it: offering a seat a new key takes the address from the older one, as the account
// store does on a rejoin.
class TableLedger final : public SeatLedger {
 public:
  explicit TableLedger(ServerEvents& events) : _events(events) {}
  void offer(const std::string& roomId, const std::string& seatKey, const std::string& token, int seat) {
    std::lock_guard lock(_mutex);
    _seats[{roomId, seatKey, token}] = seat;
    _keys[{roomId, seat}] = seatKey;
  }
  std::optional<SeatClaim> redeem(const std::string& roomId, const std::string& seatKey,
                                  const std::string& gameToken) override {
    std::lock_guard lock(_mutex);
    const auto found = _seats.find({roomId, seatKey, gameToken});
    if (found == _seats.end() || _keys[{roomId, found->second}] != seatKey) return std::nullopt;
    SeatClaim claim{.roomId = roomId, .seat = found->second, .username = "Player " + std::to_string(found->second)};
    _seats.erase(found);
    return claim;
  }
  bool holdsSeat(const std::string& roomId, const std::string& seatKey, int seat) override {
    std::lock_guard lock(_mutex);
    return _keys[{roomId, seat}] == seatKey;
  }
  void recordResult(const std::string& roomId, int winner, const std::string&) override {
    {
      std::lock_guard lock(_mutex);
      results.emplace_back(roomId, winner);
    }
    _events.add(fmt::format("result {} {}", roomId, winner));
  }
  void abandon(const std::string&, const std::string&) override {}

  std::vector<std::pair<std::string, int>> recorded() {
    std::lock_guard lock(_mutex);
    return results;
  }

 private:
  ServerEvents& _events;
  std::mutex _mutex;
  std::map<std::tuple<std::string, std::string, std::string>, int> _seats;
  std::map<std::pair<std::string, int>, std::string> _keys;
  std::vector<std::pair<std::string, int>> results;
};

const std::vector<CardRef>& serverCatalogue() {
  static const std::vector<CardRef> cards = [] {
    zv::test::DatabaseSandbox sandbox;
    return zv::test::loadShippedCatalogue(sandbox);
  }();
  return cards;
}

// Sixty plain units of the catalogue: a deck the room plays.
PlayerReadyFields serverReady() {
  std::vector<std::string> ids;
  for (const CardRef& card : serverCatalogue()) {
    if (!card->isUnit() || card->isToken() || !card->stats || card->stats->isHeroUnit || card->stats->isCastle)
      continue;
    ids.push_back(card->id);
    if (ids.size() == 60) break;
  }
  return PlayerReadyFields{.championId = "", .castleId = "", .deckCardIds = ids};
}

// A blocking WebSocket client whose reads give up after five seconds.
class SeatClient {
 public:
  static constexpr auto kReadLimit = std::chrono::seconds(5);

  struct Read {
    MessagePtr message;
    beast::error_code error;
    // The server closed the socket, as against a read that only ran out of time.
    bool closed() const {
      return error == websocket::error::closed || error == asio::error::eof || error == asio::error::connection_reset ||
             error == asio::error::broken_pipe;
    }
  };

  SeatClient(std::uint16_t port, const std::string& seatKey) : _ws(_io) {
    tcp::resolver resolver(_io);
    asio::connect(_ws.next_layer(), resolver.resolve("127.0.0.1", std::to_string(port)));
    _ws.handshake("127.0.0.1", "/?seatKey=" + seatKey);
  }
  void send(const GameMessage& message) { sendText(message.toJson().dump()); }
  void sendText(const std::string& text) {
    beast::error_code error;
    _ws.text(true);
    _ws.write(asio::buffer(text), error);
  }
  Read readOrClose() {
    beast::flat_buffer buffer;
    Read read;
    bool done = false;
    _ws.async_read(buffer, [&](beast::error_code error, std::size_t) {
      read.error = error;
      done = true;
    });
    _io.restart();
    _io.run_for(kReadLimit);
    if (!done) {
      beast::error_code ignored;
      _ws.next_layer().cancel(ignored);
      _io.restart();
      _io.run();
    }
    if (!read.error) read.message = GameMessage::decode(beast::buffers_to_string(buffer.data()));
    return read;
  }
  // The next message, or none when nothing came in time or the socket closed.
  MessagePtr read() { return readOrClose().message; }
  // The next message of that type, passing over pings and the other messages before it.
  MessagePtr readType(std::string_view type) {
    for (MessagePtr message = read(); message; message = read())
      if (message->type() == type) return message;
    return nullptr;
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
  GameServerTest()
      : server(network, storage,
               GameServerOptions{.port = 0,
                                 .tickMs = 5,
                                 .clock = [this] { return clockMs.load(); },
                                 .onSeatAway = [this](const std::string& room,
                                                      int seat) { events.add(fmt::format("away {} {}", room, seat)); },
                                 .onRoomFreed = [this](const std::string& room) { events.add("freed " + room); }},
               serverCatalogue(), ledger) {
    server.start();
    thread = std::thread([this] {
      network.run();
      loopEnded.set_value();
    });
  }
  // The server's sockets and coroutines end on their own once it stops; a loop still busy after
  // five seconds is stopped.
  ~GameServerTest() override {
    server.stop();
    guard.reset();
    if (loopEnded.get_future().wait_for(std::chrono::seconds(5)) != std::future_status::ready) network.stop();
    thread.join();
    storage.join();
  }

  static std::string keyOf(const std::string& room, int seat) {
    return (room == "room-1" ? "" : room + "/") + "key-" + std::to_string(seat);
  }
  JoinRequest joinOf(const std::string& token, const std::string& room = "room-1") {
    return JoinRequest({.playerName = "x", .version = "1.0.0", .token = token, .roomId = room});
  }
  // Both seats of the room joined on <room>/key-1 and <room>/key-2 (plain key-1 and key-2 for
  // room-1) and their match started.
  void startMatch(SeatClient& first, SeatClient& second, const std::string& room = "room-1") {
    ledger.offer(room, keyOf(room, 1), "token-1", 1);
    ledger.offer(room, keyOf(room, 2), "token-2", 2);
    first.send(joinOf("token-1", room));
    second.send(joinOf("token-2", room));
    ASSERT_TRUE(first.readType(JoinAccepted::kType));
    ASSERT_TRUE(second.readType(JoinAccepted::kType));
    first.send(PlayerReady(serverReady()));
    second.send(PlayerReady(serverReady()));
    ASSERT_TRUE(first.readType(GameStartMessage::kType));
    ASSERT_TRUE(second.readType(GameStartMessage::kType));
    ASSERT_TRUE(first.readType(StateHashMessage::kType));
    ASSERT_TRUE(second.readType(StateHashMessage::kType));
  }
  // A socket on the address that is not seated: its ping goes unanswered, its join is refused.
  void expectUnseated(const std::string& seatKey) {
    SeatClient stranger(server.port(), seatKey);
    stranger.send(PingMessage());
    stranger.send(joinOf("not-a-token"));
    const MessagePtr answer = stranger.read();
    ASSERT_TRUE(answer) << seatKey;
    EXPECT_EQ(answer->type(), JoinRejected::kType) << seatKey << " was seated";
  }

  asio::io_context network;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> guard{asio::make_work_guard(network)};
  asio::thread_pool storage{1};
  ServerEvents events;
  TableLedger ledger{events};
  std::atomic<std::int64_t> clockMs{1'000'000};
  GameServer server;
  std::promise<void> loopEnded;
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

  // The spent token, a wrong one, and a right token for another room. A socket on seat 1's address
  // takes the seat over by its address; its join is still checked.
  ledger.offer("room-2", "key-3", "token-3", 1);
  for (const auto& [key, token, room] :
       {std::tuple{"key-1", "token-1", "room-1"}, std::tuple{"key-1", "nope", "room-1"},
        std::tuple{"key-3", "token-3", "room-1"}}) {
    SeatClient late(server.port(), key);
    late.send(joinOf(token, room));
    const MessagePtr answer = late.readType(JoinRejected::kType);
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

  // A frame at the limit is read (and dropped, being no message): the ping after it is answered.
  client.sendText(std::string(64 * 1024, 'x'));
  client.send(PingMessage());
  const MessagePtr pong = client.read();
  EXPECT_TRUE(pong && pong->type() == PongMessage::kType);
  client.sendText(std::string(64 * 1024 + 1, 'x'));
  const SeatClient::Read closing = client.readOrClose();
  EXPECT_FALSE(closing.message);
  EXPECT_TRUE(closing.closed()) << closing.error.message();
}

TEST_F(GameServerTest, ASocketOnItsSeatsAddressTakesTheSeatOverAtOnceAndFirstGetsWhatItMissed) {
  auto first = std::make_unique<SeatClient>(server.port(), "key-1");
  auto second = std::make_unique<SeatClient>(server.port(), "key-2");
  startMatch(*first, *second);

  // Seat 2's socket drops; while the seat is away, seat 1 keeps its hand.
  second->drop();
  ASSERT_TRUE(events.waitFor("away room-1 2"));
  first->send(GameActionMessage({.action = "mulligan_done", .cardIndex = 0}));
  ASSERT_TRUE(first->readType(ActionResultMessage::kType));
  // Back on the seat's address without a join: the missed result comes first.
  SeatClient back(server.port(), "key-2");
  const MessagePtr missed = back.read();
  ASSERT_TRUE(missed);
  const auto& result = dynamic_cast<const ActionResultMessage&>(*missed);
  EXPECT_EQ(result.player, 1);
  EXPECT_EQ(result.action, "mulligan_done");

  // A socket opened while the old one still holds the seat, before any drop was noticed, takes it
  // over at once and the old one is closed.
  SeatClient again(server.port(), "key-2");
  again.send(PingMessage());
  const MessagePtr pong = again.read();
  ASSERT_TRUE(pong);
  EXPECT_EQ(pong->type(), PongMessage::kType);
  EXPECT_TRUE(back.readOrClose().closed());
  again.send(GameActionMessage({.action = "mulligan_done", .cardIndex = 0}));
  const MessagePtr own = again.readType(ActionResultMessage::kType);
  ASSERT_TRUE(own);
  EXPECT_EQ(dynamic_cast<const ActionResultMessage&>(*own).player, 2);
}

TEST_F(GameServerTest, ASeatKeyTheLedgerReplacedTakesNoSeatAndTheNewOneJoins) {
  ledger.offer("room-1", "key-1", "token-1", 1);
  SeatClient holder(server.port(), "key-1");
  holder.send(joinOf("token-1"));
  ASSERT_TRUE(holder.readType(JoinAccepted::kType));

  // The player asked the account service for the match again: a new key and token for seat 1.
  ledger.offer("room-1", "key-1b", "token-1b", 1);
  expectUnseated("key-1");
  holder.send(PingMessage());
  EXPECT_TRUE(holder.readType(PongMessage::kType)) << "the seat's socket is left alone";

  SeatClient fresh(server.port(), "key-1b");
  fresh.send(joinOf("token-1b"));
  ASSERT_TRUE(fresh.readType(JoinAccepted::kType));
  EXPECT_TRUE(holder.readOrClose().closed());
  expectUnseated("key-1");
}

TEST_F(GameServerTest, AMatchEndedByASeatAwayPastTheGraceIsStoredAndItsRoomFreedOnceItsSocketsAreGone) {
  auto first = std::make_unique<SeatClient>(server.port(), "key-1");
  auto second = std::make_unique<SeatClient>(server.port(), "key-2");
  startMatch(*first, *second);
  second->drop();
  ASSERT_TRUE(events.waitFor("away room-1 2"));
  clockMs += 61'000;
  const MessagePtr over = first->readType(GameOverMessage::kType);
  ASSERT_TRUE(over);
  EXPECT_EQ(dynamic_cast<const GameOverMessage&>(*over).winner, 1);
  EXPECT_EQ(dynamic_cast<const GameOverMessage&>(*over).reason, "Opponent disconnected");

  first->drop();
  ASSERT_TRUE(events.waitFor("freed room-1"));
  ASSERT_TRUE(events.waitFor("result room-1 1"));
  EXPECT_EQ(ledger.recorded(), (std::vector<std::pair<std::string, int>>{{"room-1", 1}})) << "once";
  expectUnseated("key-1");
  expectUnseated("key-2");
}

TEST_F(GameServerTest, AnEndedRoomWhoseSocketStaysIsFreedAWhileAfterItsEnd) {
  SeatClient first(server.port(), keyOf("room-2", 1));
  auto second = std::make_unique<SeatClient>(server.port(), keyOf("room-2", 2));
  startMatch(first, *second, "room-2");
  second->drop();
  ASSERT_TRUE(events.waitFor("away room-2 2"));
  clockMs += 61'000;
  ASSERT_TRUE(first.readType(GameOverMessage::kType));
  clockMs += GameServerOptions{}.endedRoomHoldMs - 1;
  first.send(PingMessage());
  EXPECT_TRUE(first.readType(PongMessage::kType));
  // Held a while for a seat that comes back late: it gets the end it missed.
  SeatClient back(server.port(), keyOf("room-2", 2));
  const MessagePtr missed = back.readType(GameOverMessage::kType);
  ASSERT_TRUE(missed);
  EXPECT_EQ(dynamic_cast<const GameOverMessage&>(*missed).winner, 1);
  clockMs += 1;
  ASSERT_TRUE(events.waitFor("freed room-2"));
  EXPECT_TRUE(first.readOrClose().closed());
  EXPECT_TRUE(back.readOrClose().closed());
}

}  // namespace
}  // namespace zv::server
