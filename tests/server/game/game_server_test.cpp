// The game server on loopback: real WebSockets on the seats' addresses, a ledger standing in for
// the account service's rooms.
#include "server/game/game_server.h"
#include "server/support/plain_server_deck.h"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/log/log_capture.h"
#include "game/game_state.h"
#include "game/network/game_action_message.h"
#include "game/network/game_message.h"
#include "game/network/match_messages.h"
#include "game/network/setup_messages.h"
#include "server/api/seat_keys.h"
#include "server/store/deck_store.h"
#include "server/store/match_journal.h"
#include "server/store/matchmaking_queue.h"
#include "server/store/room_store.h"
#include "server/store/user_store.h"
#include "server/support/backend_fixture.h"
#include "server/support/game_server_process.h"
#include "server/support/room_script.h"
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
    ++lookups;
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
  std::vector<std::pair<std::string, std::string>> endedRooms(const std::vector<std::string>& roomIds) override {
    std::lock_guard lock(_mutex);
    std::vector<std::pair<std::string, std::string>> ended;
    for (const std::string& id : roomIds)
      if (const auto found = _ended.find(id); found != _ended.end()) ended.emplace_back(id, found->second);
    return ended;
  }
  // The store ends the room by itself, as closing its lobby does.
  void endInStore(const std::string& roomId, const std::string& reason) {
    std::lock_guard lock(_mutex);
    _ended[roomId] = reason;
  }
  // A store that cannot take the journal raises on every write, all rooms' at once. A held journal
  // keeps the commit that comes waiting (five seconds at most) until it is let go.
  void recordJournals(const std::vector<RoomJournalWrite>& writes) override {
    {
      std::unique_lock lock(_mutex);
      _journalBatches.push_back(writes.size());
      if (_journalHeld) {
        _commitWaits = true;
        _journalGate.notify_all();
        _journalGate.wait_for(lock, std::chrono::seconds(5), [&] { return !_journalHeld; });
        _commitWaits = false;
      }
    }
    if (journalFails) throw std::runtime_error("the disk is full");
    SeatLedger::recordJournals(writes);
  }
  void holdJournal() {
    std::lock_guard lock(_mutex);
    _journalHeld = true;
  }
  void letJournalGo() {
    {
      std::lock_guard lock(_mutex);
      _journalHeld = false;
    }
    _journalGate.notify_all();
  }
  // Whether a commit came to the held journal within five seconds.
  bool waitForHeldCommit() {
    std::unique_lock lock(_mutex);
    return _journalGate.wait_for(lock, std::chrono::seconds(5), [&] { return _commitWaits; });
  }
  // How many rooms' writes each commit held, in order.
  std::vector<std::size_t> journalBatches() {
    std::lock_guard lock(_mutex);
    return _journalBatches;
  }

  std::atomic<bool> journalFails{false};
  // How many tokens were looked up.
  std::atomic<int> lookups{0};

  std::vector<std::pair<std::string, int>> recorded() {
    std::lock_guard lock(_mutex);
    return results;
  }

 private:
  ServerEvents& _events;
  std::mutex _mutex;
  std::map<std::tuple<std::string, std::string, std::string>, int> _seats;
  std::map<std::pair<std::string, int>, std::string> _keys;
  std::map<std::string, std::string> _ended;
  std::vector<std::pair<std::string, int>> results;
  std::condition_variable _journalGate;
  bool _journalHeld = false;
  bool _commitWaits = false;
  std::vector<std::size_t> _journalBatches;
};

// The server's log lines, with a bounded wait for one.
class LogWatch final : public log::Sink {
 public:
  void write(log::Level, std::string_view line) override {
    {
      std::lock_guard lock(_mutex);
      _lines.emplace_back(line);
    }
    _changed.notify_all();
  }
  bool waitFor(std::string_view text) {
    std::unique_lock lock(_mutex);
    return _changed.wait_for(lock, std::chrono::seconds(5), [&] {
      return std::any_of(_lines.begin(), _lines.end(),
                         [&](const std::string& line) { return line.find(text) != std::string::npos; });
    });
  }

 private:
  std::mutex _mutex;
  std::condition_variable _changed;
  std::vector<std::string> _lines;
};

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

  // From `source`, one of the loopback addresses; a receive buffer of `receiveBufferBytes` when
  // not 0. Throws when the server closes the socket before the opening handshake ends.
  SeatClient(std::uint16_t port, const std::string& seatKey, const std::string& source = "127.0.0.1",
             int receiveBufferBytes = 0)
      : _ws(_io) {
    tcp::socket& socket = _ws.next_layer();
    socket.open(tcp::v4());
    if (receiveBufferBytes > 0) socket.set_option(asio::socket_base::receive_buffer_size(receiveBufferBytes));
    socket.bind(tcp::endpoint(asio::ip::make_address(source), 0));
    socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    _ws.handshake("127.0.0.1", "/?seatKey=" + seatKey);
  }
  bool send(const GameMessage& message) { return sendText(message.toJson().dump()); }
  // False once the socket no longer takes frames.
  bool sendText(const std::string& text) {
    beast::error_code error;
    _ws.text(true);
    _ws.write(asio::buffer(text), error);
    return !error;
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
  // The server with `options`, on a system-chosen port, ticking every 5 ms on the test's clock.
  explicit GameServerTest(GameServerOptions options = {})
      : server(network, storage, withTestHooks(std::move(options)), test::shippedServerCatalogue(), ledger) {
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

  GameServerOptions withTestHooks(GameServerOptions options) {
    options.port = 0;
    options.tickMs = 5;
    options.clock = [this] { return clockMs.load(); };
    options.onSeatAway = [this](const std::string& room, int seat) {
      events.add(fmt::format("away {} {}", room, seat));
    };
    options.onRoomFreed = [this](const std::string& room) { events.add("freed " + room); };
    return options;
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
    first.send(PlayerReady(test::plainServerDeck()));
    second.send(PlayerReady(test::plainServerDeck()));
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

// Wrong tokens are counted as failed logins are: five free on one socket, twenty from one
// address. Past them a join is refused without its token being looked up, until the wait is over;
// a right token then still joins.
TEST_F(GameServerTest, ASocketOrAnAddressOfferingWrongTokensWaitsAndIsNotLookedUpMeanwhile) {
  const auto reasonOf = [](SeatClient& client) {
    const MessagePtr answer = client.readType(JoinRejected::kType);
    return answer ? dynamic_cast<const JoinRejected&>(*answer).reason : std::string("no answer");
  };
  const std::string waitReason = "Too many failed joins; try again in 1 s";
  {
    SeatClient flooding(server.port(), "key-1", "127.0.0.2");
    for (int attempt = 1; attempt <= 300; ++attempt) {
      flooding.send(joinOf("wrong-" + std::to_string(attempt)));
      EXPECT_EQ(reasonOf(flooding), attempt <= 5 ? "Invalid game token" : waitReason) << "attempt " << attempt;
    }
    EXPECT_EQ(ledger.lookups.load(), 5);
  }
  // One address, a fresh socket for every token.
  for (int attempt = 1; attempt <= 25; ++attempt) {
    SeatClient fresh(server.port(), "key-1", "127.0.0.3");
    fresh.send(joinOf("wrong"));
    EXPECT_EQ(reasonOf(fresh), attempt <= 20 ? "Invalid game token" : waitReason) << "socket " << attempt;
  }
  EXPECT_EQ(ledger.lookups.load(), 25);

  clockMs += 1'000;
  ledger.offer("room-1", "key-1", "token-1", 1);
  SeatClient owner(server.port(), "key-1", "127.0.0.3");
  owner.send(joinOf("token-1"));
  EXPECT_TRUE(owner.readType(JoinAccepted::kType));
}

// A room the store ends before its match began (its host closed the lobby) lets its seated socket
// go at once with the reason; a room whose match has begun is the server's own to end.
TEST_F(GameServerTest, ASeatOfARoomTheStoreEndedBeforeItsMatchHearsWhyAndIsLetGo) {
  ledger.offer("lobby-room", "lobby-room/key-1", "token-1", 1);
  SeatClient host(server.port(), "lobby-room/key-1");
  host.send(joinOf("token-1", "lobby-room"));
  ASSERT_TRUE(host.readType(JoinAccepted::kType));
  SeatClient first(server.port(), "key-1");
  SeatClient second(server.port(), "key-2");
  startMatch(first, second);

  ledger.endInStore("lobby-room", "lobby closed");
  ledger.endInStore("room-1", "given up");
  const MessagePtr told = host.readType(JoinRejected::kType);
  ASSERT_TRUE(told);
  EXPECT_EQ(dynamic_cast<const JoinRejected&>(*told).reason, "Lobby was closed");
  EXPECT_TRUE(host.readOrClose().closed());
  EXPECT_TRUE(events.waitFor("freed lobby-room"));

  first.send(PingMessage());
  EXPECT_TRUE(first.readType(PongMessage::kType)) << "a started match goes on";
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

// The journal's writes go in for all rooms at once; a store that fails them is logged, and the rooms
// send what the writes held all the same: the match goes on, only a restart would lose it.
TEST_F(GameServerTest, AJournalTheStoreCannotTakeIsLoggedAndTheMatchGoesOn) {
  log::ScopedCapture captured;
  ledger.journalFails = true;
  SeatClient first(server.port(), "key-1");
  SeatClient second(server.port(), "key-2");
  startMatch(first, second);

  first.send(GameActionMessage({.action = "mulligan_done", .cardIndex = 0}));

  for (SeatClient* seat : {&first, &second}) {
    const MessagePtr result = seat->readType(ActionResultMessage::kType);
    ASSERT_TRUE(result);
    EXPECT_EQ(dynamic_cast<const ActionResultMessage&>(*result).action, "mulligan_done");
  }
  EXPECT_TRUE(captured.contains("Could not write the journals of 1 rooms: the disk is full"));
}

// Room for one journal write to wait while a commit is under way.
class QueuedJournalServerTest : public GameServerTest {
 protected:
  QueuedJournalServerTest() : GameServerTest({.journalQueueLimit = 1}) {}
};

// A store that falls behind fills the journal's queue: the next room's write then waits for a
// commit to take the queue, rather than being dropped or sent on unwritten, and every room's
// result still reaches both its seats once the store goes on.
TEST_F(QueuedJournalServerTest, AFullJournalQueueHoldsTheRoomsUntilTheStoreCatchesUpAndLosesNoWrite) {
  const auto watch = std::make_shared<LogWatch>();
  const auto handle = log::Logger::instance().addSink(watch);
  const std::array<std::string, 3> rooms{"room-1", "room-2", "room-3"};
  std::vector<std::unique_ptr<SeatClient>> seats;
  for (const std::string& room : rooms) {
    seats.push_back(std::make_unique<SeatClient>(server.port(), keyOf(room, 1)));
    seats.push_back(std::make_unique<SeatClient>(server.port(), keyOf(room, 2)));
    startMatch(*seats[seats.size() - 2], *seats.back(), room);
  }

  ledger.holdJournal();
  seats[0]->send(GameActionMessage({.action = "mulligan_done", .cardIndex = 0}));
  ASSERT_TRUE(ledger.waitForHeldCommit());
  seats[2]->send(GameActionMessage({.action = "mulligan_done", .cardIndex = 0}));
  seats[4]->send(GameActionMessage({.action = "mulligan_done", .cardIndex = 0}));
  const bool told = watch->waitFor("The journal's queue is full (1 writes): the rooms wait for the store");
  ledger.letJournalGo();
  log::Logger::instance().removeSink(handle);
  EXPECT_TRUE(told);

  for (const auto& seat : seats) {
    const MessagePtr result = seat->readType(ActionResultMessage::kType);
    ASSERT_TRUE(result);
    EXPECT_EQ(dynamic_cast<const ActionResultMessage&>(*result).action, "mulligan_done");
  }
  for (const std::size_t batch : ledger.journalBatches()) EXPECT_EQ(batch, 1U) << "no commit took more than the queue";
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

// A socket that takes no seat holds one of the process's files for nothing: it is closed once the
// join time has passed, one whose join was refused too, and one that joined in time stays.
TEST_F(GameServerTest, ASocketThatTakesNoSeatWithinTheJoinTimeIsClosed) {
  ledger.offer("room-1", "key-1", "token-1", 1);
  SeatClient joining(server.port(), "key-1");
  SeatClient idle(server.port(), "key-2");
  SeatClient refused(server.port(), "key-3");
  refused.send(joinOf("not-a-token"));
  ASSERT_TRUE(refused.readType(JoinRejected::kType));

  clockMs += GameServerOptions{}.joinTimeoutMs - 1;
  joining.send(joinOf("token-1"));
  ASSERT_TRUE(joining.readType(JoinAccepted::kType)) << "still open just before the join time";
  clockMs += 1;
  EXPECT_TRUE(idle.readOrClose().closed());
  EXPECT_TRUE(refused.readOrClose().closed()) << "a refused join is no seat";
  joining.send(PingMessage());
  EXPECT_TRUE(joining.readType(PongMessage::kType)) << "the seated socket stays";
}

// Small limits, so that a few hostile sockets reach them: five sockets in all, three from one
// address, and outboxes of 256 frames over send buffers of 4 KiB.
class LimitedGameServerTest : public GameServerTest {
 protected:
  LimitedGameServerTest()
      : GameServerTest({.maxConnections = 5,
                        .maxConnectionsPerAddress = 3,
                        .outboxFrameLimit = 256,
                        .sendBufferBytes = 4 * 1024}) {}
};

TEST_F(LimitedGameServerTest, SocketsBeyondTheLimitsAreClosedAtOnceAndAPlaceGivenBackTakesTheNextOne) {
  std::vector<std::unique_ptr<SeatClient>> held;
  for (int i = 0; i < 3; ++i) held.push_back(std::make_unique<SeatClient>(server.port(), "key", "127.0.0.1"));
  EXPECT_THROW(SeatClient(server.port(), "key", "127.0.0.1"), boost::system::system_error)
      << "a fourth from one address";
  for (int i = 0; i < 2; ++i) held.push_back(std::make_unique<SeatClient>(server.port(), "key", "127.0.0.2"));
  EXPECT_THROW(SeatClient(server.port(), "key", "127.0.0.3"), boost::system::system_error) << "a sixth in all";

  held.front()->drop();
  held.erase(held.begin());
  // Once the server has seen that socket go, its place takes a new one.
  std::unique_ptr<SeatClient> next;
  for (int attempt = 0; attempt < 1000 && !next; ++attempt) {
    try {
      next = std::make_unique<SeatClient>(server.port(), "key", "127.0.0.3");
    } catch (const boost::system::system_error&) {
    }
  }
  EXPECT_TRUE(next);
}

// A seated client that sends pings and never reads their pongs: once what waits for it passes the
// outbox's bound it is dropped, as any lost socket, and its seat waits for it to come back.
TEST_F(LimitedGameServerTest, ASeatedClientThatNeverReadsIsDroppedOnceItsOutboxIsFullAndItsSeatWaits) {
  constexpr int kMostPings = 200'000;
  SeatClient first(server.port(), "key-1", "127.0.0.1", 4 * 1024);
  SeatClient second(server.port(), "key-2");
  startMatch(first, second);

  int pings = 0;
  while (pings < kMostPings && first.send(PingMessage())) ++pings;
  EXPECT_LT(pings, kMostPings) << "the server closed the socket";
  EXPECT_TRUE(events.waitFor("away room-1 1"));
  second.send(PingMessage());
  EXPECT_TRUE(second.readType(PongMessage::kType)) << "the other seat plays on";
  SeatClient back(server.port(), "key-1");
  back.send(PingMessage());
  EXPECT_TRUE(back.readType(PongMessage::kType)) << "the seat took its client back on its address";
}

// The game server over the account store, as the service runs it, which a test may start again on
// the same database after a crash: two accounts with their decks in a lobby room, each seat with the key and
// one-time token the account service hands out. The test plays both seats, one action at a time,
// and keeps the room's match as a referee's copy fed with every accepted action.
class StoredRoomServerTest : public test::BackendFixture {
 protected:
  static std::int64_t wallNow() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
  }

  void SetUp() override {
    BackendFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    std::array<std::string, 2> deckIds;
    for (int seat = 1; seat <= 2; ++seat) {
      const auto at = static_cast<std::size_t>(seat - 1);
      players[at] = addUser(seat == 1 ? "ann" : "bob");
      const PlayerReadyFields ready = test::plainServerDeck();
      deckIds[at] = DeckStore(*database)
                        .createDeck(DeckRecord{.userId = players[at].id,
                                               .name = "Plain",
                                               .cardIds = ready.deckCardIds,
                                               .kingCardId = ready.championId,
                                               .castleCardId = ready.castleId},
                                    wallNow())
                        .id;
      keys[at] = issueSeatKeys(wallNow());
    }
    RoomStore rooms(*database);
    const auto lobby = rooms.createLobby(players[0].id, deckIds[0], "Table", keys[0].digests, wallNow());
    ASSERT_TRUE(lobby.value);
    roomId = lobby.value->roomId;
    ASSERT_TRUE(rooms.joinLobby(lobby.value->id, players[1].id, deckIds[1], keys[1].digests, wallNow()).value);
    start(0);
  }
  void TearDown() override { process.reset(); }

  // A process of its own over the same database, on `port`.
  void start(std::uint16_t port) {
    pool = testDatabase.open();
    rooms.emplace(*pool);
    ledger.emplace(*rooms, wallNow);
    process = std::make_unique<test::GameServerProcess>(GameServerOptions{.port = port, .tickMs = 20},
                                                        test::shippedServerCatalogue(), *ledger);
  }
  void crashAndRestart() {
    const std::uint16_t port = process->server.port();
    process->crash();
    process.reset();
    start(port);
  }
  std::uint16_t port() const { return process->server.port(); }

  // Joins both seats and starts their match: the referee's copy is built from seat 1's start.
  void startMatch(SeatClient& first, SeatClient& second) {
    for (int seat = 1; seat <= 2; ++seat) {
      SeatClient& client = seat == 1 ? first : second;
      const auto at = static_cast<std::size_t>(seat - 1);
      client.send(JoinRequest(
          {.playerName = players[at].username, .version = "1.0.0", .token = keys[at].gameToken, .roomId = roomId}));
      ASSERT_TRUE(client.readType(JoinAccepted::kType));
    }
    first.send(PlayerReady(test::plainServerDeck()));
    second.send(PlayerReady(test::plainServerDeck()));
    const MessagePtr start = first.readType(GameStartMessage::kType);
    ASSERT_TRUE(start && second.readType(GameStartMessage::kType));
    starts.push_back(dynamic_cast<const GameStartMessage&>(*start));
    referee = copyOf(starts.back());
    hashedTurn = referee->turnNumber();
    for (SeatClient* client : {&first, &second}) {
      const MessagePtr hash = client->readType(StateHashMessage::kType);
      ASSERT_TRUE(hash);
      EXPECT_EQ(dynamic_cast<const StateHashMessage&>(*hash).hash, fmt::format("{:016x}", referee->fingerprint()));
    }
  }
  // The match a client builds from a start: the seed and both decks it names.
  std::unique_ptr<RoomMatch> copyOf(const GameStartFields& start) const {
    const auto entry = [&](int seat) {
      const bool first = seat == 1;
      return RoomSeatEntry{.playerName = players[static_cast<std::size_t>(seat - 1)].username,
                           .ready = PlayerReadyFields{.championId = first ? start.p1Champion : start.p2Champion,
                                                      .castleId = first ? start.p1Castle : start.p2Castle,
                                                      .deckCardIds = first ? *start.p1Deck : *start.p2Deck,
                                                      .relicId = first ? start.p1Relic : start.p2Relic}};
    };
    return std::make_unique<RoomMatch>(test::shippedServerCatalogue(), static_cast<std::uint64_t>(*start.seed),
                                       entry(1), entry(2));
  }
  // The next message of a socket that is no ping and no word of the opponent's link, which stands
  // outside the numbered frames.
  static MessagePtr nextOf(SeatClient& client) {
    for (MessagePtr message = client.read(); message; message = client.read())
      if (message->type() != PingMessage::kType && message->type() != OpponentLinkMessage::kType) return message;
    return nullptr;
  }
  // Plays the scripted seats until the referee's match reached `turn`: each action goes out once the
  // one before was answered to both seats, whose frames must be alike; every hash must be the
  // referee's.
  void playUntilTurn(SeatClient& first, SeatClient& second, int turn) {
    playUntil(first, second, [&] { return referee->turnNumber() >= turn; });
    ASSERT_EQ(referee->turnNumber(), turn);
  }
  void playUntil(SeatClient& first, SeatClient& second, const std::function<bool()>& done) {
    for (int guard = 0; guard < 400 && !done(); ++guard) {
      const auto next = test::scriptedRoomAction(*referee);
      ASSERT_TRUE(next);
      (next->first == 1 ? first : second).send(next->second);
      MessagePtr got = nextOf(first);
      ASSERT_TRUE(got);
      const auto* result = dynamic_cast<const ActionResultMessage*>(got.get());
      ASSERT_TRUE(result && !result->isInvalid()) << got->toJson().dump();
      const MessagePtr copy = nextOf(second);
      ASSERT_TRUE(copy);
      EXPECT_EQ(copy->toJson(), got->toJson());
      accepted.push_back(*result);
      ASSERT_EQ(referee->apply(static_cast<int>(result->player), GameActionMessage::fromActionResult(*result)).size(),
                1u);
      if (const std::int64_t now = referee->turnNumber(); now != hashedTurn) {
        hashedTurn = now;
        for (SeatClient* client : {&first, &second}) {
          const MessagePtr hash = nextOf(*client);
          ASSERT_TRUE(hash && hash->type() == StateHashMessage::kType);
          EXPECT_EQ(dynamic_cast<const StateHashMessage&>(*hash).hash, fmt::format("{:016x}", referee->fingerprint()));
        }
      }
    }
  }
  std::string roomStatus() {
    return database->transaction([&](SqlSession& session) {
      return session.queryOne("SELECT status FROM rooms WHERE id = $1", {roomId})->text(0);
    });
  }

  std::array<UserRecord, 2> players;
  std::array<IssuedSeatKeys, 2> keys;
  std::string roomId;
  std::unique_ptr<SqlDatabase> pool;
  std::optional<RoomStore> rooms;
  std::optional<RoomStoreLedger> ledger;
  std::unique_ptr<test::GameServerProcess> process;
  std::vector<GameStartFields> starts;
  std::unique_ptr<RoomMatch> referee;
  std::vector<ActionResultFields> accepted;
  std::int64_t hashedTurn = 0;
};

TEST_P(StoredRoomServerTest, ASeatBringingAnotherDeckThanItsMatchedOneIsRefusedAloneUntilItBringsThatDeck) {
  SeatClient first(port(), keys[0].seatKey);
  SeatClient second(port(), keys[1].seatKey);
  for (int seat = 1; seat <= 2; ++seat) {
    const auto at = static_cast<std::size_t>(seat - 1);
    (seat == 1 ? first : second)
        .send(JoinRequest(
            {.playerName = players[at].username, .version = "1.0.0", .token = keys[at].gameToken, .roomId = roomId}));
    ASSERT_TRUE((seat == 1 ? first : second).readType(JoinAccepted::kType));
  }
  first.send(PlayerReady(test::plainServerDeck()));
  PlayerReadyFields sixtyOfOne = test::plainServerDeck();
  const std::string major = [] {
    for (const CardRef& card : test::shippedServerCatalogue())
      if (card->isMajorArcana.value_or(false) && !card->isToken()) return card->id;
    return std::string();
  }();
  ASSERT_FALSE(major.empty());
  std::fill(sixtyOfOne.deckCardIds.begin(), sixtyOfOne.deckCardIds.end(), major);
  // A deck the rules allow that is not the matched one: one plain unit more.
  PlayerReadyFields another = test::plainServerDeck();
  for (const CardRef& card : test::shippedServerCatalogue()) {
    if (!card->isUnit() || card->isToken() || !card->stats || card->stats->isHeroUnit || card->stats->isCastle ||
        std::find(another.deckCardIds.begin(), another.deckCardIds.end(), card->id) != another.deckCardIds.end())
      continue;
    another.deckCardIds.push_back(card->id);
    break;
  }
  ASSERT_EQ(another.deckCardIds.size(), 61u);
  for (const PlayerReadyFields& bad : {sixtyOfOne, another}) {
    second.send(PlayerReady(bad));
    const MessagePtr answer = second.readType(JoinRejected::kType);
    ASSERT_TRUE(answer);
    EXPECT_EQ(dynamic_cast<const JoinRejected&>(*answer).reason, "Invalid deck");
  }
  second.send(PlayerReady(test::plainServerDeck()));
  const MessagePtr start = first.read();
  ASSERT_TRUE(start);
  EXPECT_EQ(start->type(), GameStartMessage::kType) << "seat 1 heard nothing before the start";
  EXPECT_TRUE(second.readType(GameStartMessage::kType));
}

// A client that speaks the protocol but cheats, in the acting seat's main phase: each cheat is
// refused to its sender alone, or, a repeated keep, answered with nothing, and the next turn's hash
// is still that of the accepted actions' replay.
TEST_P(StoredRoomServerTest, ACheatingClientIsRefusedAloneAndTheNextTurnHashesAsTheReplay) {
  SeatClient first(port(), keys[0].seatKey);
  SeatClient second(port(), keys[1].seatKey);
  startMatch(first, second);
  const GameState& match = *referee->engine().gameState;
  playUntil(first, second, [&] { return match.phase == GamePhase::mainPhase; });
  ASSERT_EQ(match.phase, GamePhase::mainPhase);
  const int acting = match.currentPlayer == Player::player1 ? 1 : 2;
  SeatClient& cheat = acting == 1 ? first : second;
  SeatClient& other = acting == 1 ? second : first;
  const std::vector<CardRef>& hand = match.getCurrentPlayerState().hand;
  const CardRef unit = hand.front();
  std::string notInHand;
  for (const CardRef& card : test::shippedServerCatalogue())
    if (std::none_of(hand.begin(), hand.end(), [&card](const CardRef& held) { return held->id == card->id; })) {
      notInHand = card->id;
      break;
    }
  const std::vector<std::pair<GameActionMessage, std::string>> cheats{
      {GameActionMessage::castSpell(unit->id, 0), unit->name + " is not a spell"},
      {GameActionMessage::castSpell(notInHand, 0), "The card at hand index 0 is not " + notInHand},
      {GameActionMessage::castSpell(unit->id, static_cast<int>(hand.size())),
       fmt::format("No card at hand index {}", hand.size())}};
  for (const auto& [action, reason] : cheats) {
    cheat.send(action);
    const MessagePtr answer = nextOf(cheat);
    ASSERT_TRUE(answer);
    const auto& result = dynamic_cast<const ActionResultMessage&>(*answer);
    EXPECT_EQ(result.result, "invalid");
    EXPECT_EQ(result.reason, reason);
  }
  other.send(GameActionMessage::endPhase());
  const MessagePtr outOfTurn = nextOf(other);
  ASSERT_TRUE(outOfTurn);
  EXPECT_EQ(dynamic_cast<const ActionResultMessage&>(*outOfTurn).reason, "Not your turn");
  other.send(GameActionMessage({.action = "mulligan_done", .cardIndex = 1}));
  const MessagePtr lateKeep = nextOf(other);
  ASSERT_TRUE(lateKeep);
  EXPECT_EQ(dynamic_cast<const ActionResultMessage&>(*lateKeep).reason, "Not your turn");
  // Whatever reached a seat that should not have shows as a frame out of step below.
  playUntilTurn(first, second, referee->turnNumber() + 1);
}

TEST_P(StoredRoomServerTest, ASeatBackOnItsAddressAndOneRejoiningWithAFreshTokenGoOnInTheSameMatch) {
  auto first = std::make_unique<SeatClient>(port(), keys[0].seatKey);
  auto second = std::make_unique<SeatClient>(port(), keys[1].seatKey);
  startMatch(*first, *second);
  playUntilTurn(*first, *second, 3);
  crashAndRestart();
  first.reset();
  second.reset();

  // Seat 1 opens its address again: it had everything, and its next action is taken.
  SeatClient back(port(), keys[0].seatKey);
  back.send(PingMessage());
  ASSERT_TRUE(back.readType(PongMessage::kType)) << "seated by its address";
  // Seat 2 asks the account service for its match: a fresh key and token for the same room.
  const IssuedSeatKeys fresh = issueSeatKeys(wallNow());
  const auto rejoined = RoomStore(*database).rejoinActiveRoom(players[1].id, fresh.digests, wallNow());
  ASSERT_TRUE(rejoined);
  EXPECT_EQ(rejoined->roomId, roomId);
  SeatClient again(port(), fresh.seatKey);
  again.send(
      JoinRequest({.playerName = players[1].username, .version = "1.0.0", .token = fresh.gameToken, .roomId = roomId}));
  ASSERT_TRUE(again.readType(JoinAccepted::kType));
  again.send(PlayerReady(test::plainServerDeck()));
  const MessagePtr start = again.readType(GameStartMessage::kType);
  ASSERT_TRUE(start);
  GameStartFields restarted = dynamic_cast<const GameStartMessage&>(*start);
  GameStartFields before = starts.front();
  before.yourPlayer = restarted.yourPlayer;
  EXPECT_EQ(restarted, before) << "the same seed, the same decks";
  // Then every accepted action and hash, in order: a match built from them is the room's.
  const std::unique_ptr<RoomMatch> rebuilt = copyOf(restarted);
  const std::int64_t hashes = referee->turnNumber() - rebuilt->turnNumber() + 1;
  std::size_t results = 0;
  std::vector<std::string> hashed;
  while (results < accepted.size() || std::cmp_less(hashed.size(), hashes)) {
    const MessagePtr message = nextOf(again);
    ASSERT_TRUE(message) << "after " << results << " of " << accepted.size() << " results";
    if (const auto* hash = dynamic_cast<const StateHashMessage*>(message.get())) {
      hashed.push_back(hash->hash);
      EXPECT_EQ(hash->hash, fmt::format("{:016x}", rebuilt->fingerprint())) << "turn " << hash->turn;
    } else if (const auto* result = dynamic_cast<const ActionResultMessage*>(message.get())) {
      ASSERT_LT(results, accepted.size());
      EXPECT_EQ(static_cast<const ActionResultFields&>(*result), accepted[results]);
      ++results;
      rebuilt->apply(static_cast<int>(result->player), GameActionMessage::fromActionResult(*result));
    }
  }
  EXPECT_EQ(rebuilt->fingerprint(), referee->fingerprint());
  playUntilTurn(back, again, 5);
  EXPECT_EQ(roomStatus(), "playing");
}

TEST_P(StoredRoomServerTest, ARoomWhoseJournalIsDamagedIsGivenUpOnRestartAndBothPlayersMayQueueAgain) {
  {
    SeatClient first(port(), keys[0].seatKey);
    SeatClient second(port(), keys[1].seatKey);
    startMatch(first, second);
    playUntilTurn(first, second, 2);
  }
  database->transact([&](SqlSession& session) {
    EXPECT_EQ(session.execute("UPDATE room_actions SET action = $2 WHERE room_id = $1 AND sequence = 3",
                              {roomId, std::string("{\"type\":\"game_action\"")}),
              1);
  });
  crashAndRestart();

  EXPECT_EQ(roomStatus(), "abandoned");
  EXPECT_TRUE(MatchJournalStore(*database).unfinishedMatches().empty());
  for (const UserRecord& player : players) {
    EXPECT_EQ(RoomStore(*database).engagementOf(player.id), Engagement::free) << player.username;
    const auto deck = DeckStore(*database).listDecks(player.id).front();
    EXPECT_EQ(MatchmakingQueue(*database).join(player.id, deck.id, wallNow()), QueueJoin::queued) << player.username;
  }
  // Its seats' addresses open nothing any more: a ping there goes unanswered and a join is refused.
  SeatClient stale(port(), keys[0].seatKey);
  stale.send(PingMessage());
  stale.send(JoinRequest({.playerName = "ann", .version = "1.0.0", .token = "spent", .roomId = roomId}));
  const MessagePtr answer = stale.read();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->type(), JoinRejected::kType);
}

// A seat whose copy of the match parts from the room's: both seats are told, and the room ends in
// the store without a result, every rating and count as it was, both players free to queue again.
TEST_P(StoredRoomServerTest, AStampedActionThatPartsFromTheRoomsMatchEndsTheRoomWithNoRatingChanged) {
  SeatClient first(port(), keys[0].seatKey);
  SeatClient second(port(), keys[1].seatKey);
  startMatch(first, second);
  const GameState& match = *referee->engine().gameState;
  playUntil(first, second, [&] { return match.phase == GamePhase::mainPhase; });
  ASSERT_EQ(match.phase, GamePhase::mainPhase);
  std::vector<UserRecord> before;
  for (const UserRecord& player : players) before.push_back(*UserStore(*database).findById(player.id));
  GameActionMessage parted = GameActionMessage::endPhase();
  parted.fingerprint = referee->sharedFingerprint() + 1;
  (match.currentPlayer == Player::player1 ? first : second).send(parted);
  for (SeatClient* client : {&first, &second}) {
    const MessagePtr told = nextOf(*client);
    ASSERT_TRUE(told);
    ASSERT_EQ(told->type(), MatchSplitMessage::kType) << told->toJson().dump();
    EXPECT_EQ(dynamic_cast<const MatchSplitMessage&>(*told).expectedFingerprint, parted.fingerprint);
  }
  // A stopped server has handed everything it had to the store.
  process.reset();
  EXPECT_EQ(roomStatus(), "abandoned");
  for (std::size_t at = 0; at < players.size(); ++at) {
    const UserRecord after = *UserStore(*database).findById(players[at].id);
    EXPECT_EQ(std::tie(after.currentElo, after.peakElo, after.totalMatches, after.totalWins, after.totalLosses),
              std::tie(before[at].currentElo, before[at].peakElo, before[at].totalMatches, before[at].totalWins,
                       before[at].totalLosses))
        << after.username;
    EXPECT_EQ(RoomStore(*database).engagementOf(after.id), Engagement::free) << after.username;
  }
}

// A host seated in the room of its lobby, waiting for an opponent, closes the lobby through the
// account store: the game server hears of it from the store and lets the seat go with the reason.
TEST_P(StoredRoomServerTest, AHostSeatedInTheRoomOfTheLobbyItClosesIsToldWhyAndLetGo) {
  const UserRecord host = addUser("cy");
  const PlayerReadyFields ready = test::plainServerDeck();
  const std::string deckId = DeckStore(*database)
                                 .createDeck(DeckRecord{.userId = host.id,
                                                        .name = "Plain",
                                                        .cardIds = ready.deckCardIds,
                                                        .kingCardId = ready.championId,
                                                        .castleCardId = ready.castleId},
                                             wallNow())
                                 .id;
  const IssuedSeatKeys seatKeys = issueSeatKeys(wallNow());
  RoomStore store(*database);
  const auto lobby = store.createLobby(host.id, deckId, "Quiet table", seatKeys.digests, wallNow());
  ASSERT_TRUE(lobby.value);
  SeatClient seated(port(), seatKeys.seatKey);
  seated.send(JoinRequest(
      {.playerName = host.username, .version = "1.0.0", .token = seatKeys.gameToken, .roomId = lobby.value->roomId}));
  ASSERT_TRUE(seated.readType(JoinAccepted::kType));

  ASSERT_TRUE(store.closeLobby(lobby.value->id, host.id, wallNow()).value);
  const MessagePtr told = seated.readType(JoinRejected::kType);
  ASSERT_TRUE(told);
  EXPECT_EQ(dynamic_cast<const JoinRejected&>(*told).reason, "Lobby was closed");
  EXPECT_TRUE(seated.readOrClose().closed());
}

ZV_INSTANTIATE_FOR_BOTH_BACKENDS(StoredRoomServerTest);

}  // namespace
}  // namespace zv::server
