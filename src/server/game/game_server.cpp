#include "server/game/game_server.h"

#include <fmt/format.h>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/execution/outstanding_work.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/prefer.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <type_traits>

#include "core/log/log.h"
#include "core/platform/network_error.h"
#include "game/network/game_message.h"
#include "game/network/setup_messages.h"
#include "server/api/log_text.h"
#include "server/game/game_room.h"
#include "server/net/connection_limit.h"
#include "server/net/serial_write_stream.h"
#include "server/net/websocket_frame.h"
#include "server/security/login_throttle.h"
#include "server/security/secrets.h"

namespace zv::server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

constexpr auto kUpgradeTimeout = std::chrono::seconds(10);
// An accept that fails (out of files) is tried again after this pause.
constexpr auto kGameAcceptRetry = std::chrono::milliseconds(100);
constexpr std::string_view kInvalidToken = "Invalid game token";
// What the seats of a room hear when its host closed the lobby before the match began.
constexpr std::string_view kLobbyClosedText = "Lobby was closed";
constexpr std::string_view kUnrebuiltReason = "the match could not be rebuilt after a restart";
// Of the frames a socket writes back to back, at most this many go out before their room hears so.
constexpr int kHeldSentSteps = 32;
// A socket's frames that may wait for its room before its reader waits too.
constexpr int kFramesQueuedForARoom = 16;
// The most rooms' journal writes one commit takes, so that a commit keeps the database a short while.
constexpr std::size_t kJournalBatch = 512;

std::int64_t gameServerNowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The value of the member `name` of a request target's query; none without one.
std::optional<std::string_view> gameServerQueryValue(std::string_view target, std::string_view name) {
  const auto query = target.find('?');
  if (query == std::string_view::npos) return std::nullopt;
  std::string_view rest = target.substr(query + 1);
  while (!rest.empty()) {
    const auto end = rest.find('&');
    const std::string_view pair = rest.substr(0, end);
    if (pair.size() > name.size() && pair.starts_with(name) && pair[name.size()] == '=')
      return pair.substr(name.size() + 1);
    if (end == std::string_view::npos) break;
    rest = rest.substr(end + 1);
  }
  return std::nullopt;
}

// The "seatKey" of a request target's query; empty without one.
std::string gameServerSeatKey(std::string_view target) {
  return std::string(gameServerQueryValue(target, "seatKey").value_or(std::string_view()));
}

// The number of the last frame a returning seat's client says it holds ("lastSeq"); none when it
// names none, or no whole number.
std::optional<std::int64_t> gameServerHeldFrame(std::string_view target) {
  const auto text = gameServerQueryValue(target, "lastSeq");
  if (!text) return std::nullopt;
  std::int64_t number = 0;
  const char* end = text->data() + text->size();
  const auto [at, error] = std::from_chars(text->data(), end, number);
  if (error != std::errc() || at != end || number < 0) return std::nullopt;
  return number;
}

}  // namespace

struct GameServerConnection;
struct GameServerRoom;

namespace {

// Runs `step` on the room's strand and resumes the caller on its own executor afterwards.
template <typename Step>
asio::awaitable<void> onRoomStrand(asio::strand<asio::any_io_executor>& strand, Step step) {
  // The awaitable is built first: g++ 12 mishandles a coroutine call with temporaries inside co_await.
  auto onStrand = asio::co_spawn(
      strand,
      [step = std::move(step)]() mutable -> asio::awaitable<void> {
        step();
        co_return;
      },
      asio::use_awaitable);
  co_await std::move(onStrand);
}

}  // namespace

// A room and the sockets of its seats, all used on the room's strand. Its calls on the store (the
// journal, the result) run in order on a strand of the storage threads of its own.
struct GameServerRoom {
  GameServerRoom(asio::any_io_executor executor, asio::thread_pool& storage, std::string id)
      : strand(asio::make_strand(executor)), storage(asio::make_strand(storage)), id(std::move(id)) {}
  asio::strand<asio::any_io_executor> strand;
  asio::strand<asio::thread_pool::executor_type> storage;
  const std::string id;
  bool freed = false;
  std::unique_ptr<GameRoom> room;
  std::map<RoomConnectionId, std::weak_ptr<GameServerConnection>> sockets;
};

// A socket as the rooms see it, over TLS or not: the frames for it wait in a bounded outbox and go
// out on its strand, each with the step, if any, that runs once it is out. The frames handed over
// together, and those that wait while a write is under way, go out in the next write, in order, as
// one gather write. A step stands for its frame and every one before it, so of the frames that go
// out back to back only the last one's step runs, once nothing more waits (or the socket fails), or
// every few dozen frames. A client that lets more pile up than the bounds is not reading: its
// socket is closed, which its room takes as a drop, and the steps of the frames it never got do
// not run.
struct GameServerConnection : std::enable_shared_from_this<GameServerConnection> {
  GameServerConnection(RoomConnectionId id, const GameServerOptions& options)
      : id(id), frameLimit(options.outboxFrameLimit), byteLimit(options.outboxByteLimit) {}
  GameServerConnection(const GameServerConnection&) = delete;  // its coroutines point at it
  GameServerConnection& operator=(const GameServerConnection&) = delete;
  virtual ~GameServerConnection() = default;

  virtual asio::any_io_executor executor() = 0;
  // Closes the socket at once, without a closing handshake; on its strand.
  virtual void closeNow() = 0;
  // Writes the whole frames in `buffers` (which live until then) in one write, after any write of
  // the WebSocket's own under way, and calls `written` on the strand once they are out or failed.
  virtual void writeFrames(const std::vector<asio::const_buffer>& buffers) = 0;

  void push(std::string text) { push(std::make_shared<const std::string>(std::move(text))); }
  // A frame whose text other sockets may share: it is not copied.
  void push(RoomFrame text, std::function<void()> out = {}) {
    asio::post(executor(), [self = shared_from_this(), text = std::move(text), out = std::move(out)]() mutable {
      if (self->overrun) return;
      if (self->outbox.size() >= self->frameLimit || self->outboxBytes + text->size() > self->byteLimit) {
        self->overrun = true;
        log::info("[GameServer] Closed a socket whose client stopped reading: {} frames ({} bytes) waited for it",
                  self->outbox.size(), self->outboxBytes);
        self->outbox.clear();
        self->outboxBytes = 0;
        self->closeNow();
        return;
      }
      self->outboxBytes += text->size();
      self->outbox.push_back({std::move(text), std::move(out)});
      if (self->writing) return;
      self->writing = true;
      // The write starts after what the strand holds already, so the other frames of the room's
      // step (a result, its hash, the next turn's) go out in it too.
      asio::post(self->executor(), [self] { self->writeNext(); });
    });
  }
  void close() {
    asio::post(executor(), [self = shared_from_this()] { self->closeNow(); });
  }
  // On the strand: the frames that wait go out, as many as one write takes, or the step of the last
  // one that went does.
  void writeNext() {
    if (outbox.empty()) {
      writing = false;
      runSentStep();
      return;
    }
    std::size_t bytes = 0;
    while (!outbox.empty() && current.size() < kFramesAWrite &&
           (current.empty() || bytes + outbox.front().text->size() <= kBytesAWrite)) {
      bytes += outbox.front().text->size();
      outboxBytes -= outbox.front().text->size();
      current.push_back(std::move(outbox.front()));
      outbox.pop_front();
    }
    headers.clear();
    for (const Outgoing& frame : current) headers.push_back(textFrameHeader(frame.text->size()));
    buffers.clear();
    for (std::size_t index = 0; index < current.size(); ++index) {
      buffers.emplace_back(headers[index].bytes.data(), headers[index].size);
      buffers.emplace_back(current[index].text->data(), current[index].text->size());
    }
    writeFrames(buffers);
  }
  void written(const beast::error_code& error) {
    if (error) {
      current.clear();
      outbox.clear();
      outboxBytes = 0;
      writing = false;
      runSentStep();
      return;
    }
    for (Outgoing& frame : current) {
      if (!frame.out) continue;
      sentStep = std::move(frame.out);
      // A long run of frames (a seat catching up) tells the room now and then that they get out.
      if (++heldSteps >= kHeldSentSteps) runSentStep();
    }
    current.clear();
    writeNext();
  }
  void runSentStep() {
    heldSteps = 0;
    if (!sentStep) return;
    const auto step = std::exchange(sentStep, {});
    step();
  }

  struct Outgoing {
    RoomFrame text;
    std::function<void()> out;
  };

  // What one write takes at most: a gather write holds two buffers a frame, well under the
  // system's limit of buffers a call.
  static constexpr std::size_t kFramesAWrite = 128;
  static constexpr std::size_t kBytesAWrite = 256 * 1024;

  const RoomConnectionId id;
  const std::size_t frameLimit;
  const std::size_t byteLimit;
  std::deque<Outgoing> outbox;
  // The frames being written with their headers and the buffers of the write, and the step of the
  // last frame that went out, held while more follow.
  std::vector<Outgoing> current;
  std::vector<WebSocketFrameHeader> headers;
  std::vector<asio::const_buffer> buffers;
  std::function<void()> sentStep;
  int heldSteps = 0;
  std::size_t outboxBytes = 0;
  bool writing = false;
  bool overrun = false;
  // Frames this socket's reader handed its room that the room has not taken yet.
  std::atomic<int> framesForRoom{0};
  std::shared_ptr<GameServerRoom> room;
  int seat = 0;
  // The client's address, which failed joins are counted by beside the socket itself.
  std::string address;
};

// The WebSocket of one connection over `Stream`: the TCP stream itself, or TLS over it. The room's
// frames bypass the WebSocket's writes (one system call a frame) for gather writes of whole frames
// on the layer beneath it, which also takes the WebSocket's own writes in turn.
template <typename Stream>
struct GameServerSocket final : GameServerConnection {
  template <typename... Layers>
  GameServerSocket(RoomConnectionId id, const GameServerOptions& options, Layers&&... layers)
      : GameServerConnection(id, options), ws(std::forward<Layers>(layers)...) {}

  asio::any_io_executor executor() override { return ws.get_executor(); }
  void closeNow() override {
    beast::error_code ignored;
    beast::get_lowest_layer(ws).socket().shutdown(tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(ws).close();
  }
  void writeFrames(const std::vector<asio::const_buffer>& frames) override {
    ws.next_layer().async_write_some(
        frames, [self = shared_from_this()](const beast::error_code& error, std::size_t) { self->written(error); });
  }

  websocket::stream<SerialWriteStream<Stream>> ws;
};

using GameServerPlainSocket = GameServerSocket<beast::tcp_stream>;
using GameServerTlsSocket = GameServerSocket<beast::ssl_stream<beast::tcp_stream>>;

struct GameServer::Impl : std::enable_shared_from_this<GameServer::Impl> {
  Impl(asio::io_context& network, asio::thread_pool& storage, const GameServerOptions& options,
       const std::vector<CardRef>& catalogue, SeatLedger& ledger)
      : network(network),
        storage(storage),
        options(options),
        catalogue(catalogue),
        ledger(ledger),
        acceptor(network),
        ticker(network),
        waitingRoomTimer(network) {}

  asio::io_context& network;
  asio::thread_pool& storage;
  GameServerOptions options;
  const std::vector<CardRef>& catalogue;
  SeatLedger& ledger;
  tcp::acceptor acceptor;
  asio::steady_timer ticker;
  asio::steady_timer waitingRoomTimer;
  std::uint16_t port = 0;
  bool stopped = false;
  // Whether `stop` was called, on any thread.
  std::atomic<bool> stopRequested{false};

  mutable std::mutex mutex;
  std::map<std::string, std::shared_ptr<GameServerRoom>> rooms;
  // The rooms whose match has not begun: the store may end one meanwhile (its lobby closed).
  std::set<std::string> waitingRooms;
  // The seat each seat key's digest opened, for a socket that comes back on the seat's address; one
  // key a seat: a newer key of the seat replaces the older.
  std::map<std::string, std::pair<std::shared_ptr<GameServerRoom>, int>> seatsByKey;
  std::map<RoomConnectionId, std::weak_ptr<GameServerConnection>> connections;
  // The sockets that have taken no seat yet, with when they were accepted.
  std::map<RoomConnectionId, std::pair<std::int64_t, std::weak_ptr<GameServerConnection>>> unjoined;
  std::shared_ptr<ConnectionLimit> connectionLimit =
      ConnectionLimit::make(options.maxConnections, options.maxConnectionsPerAddress);
  // Joins refused for their token, by socket and by client address.
  LoginThrottle failedJoins{options.failedJoins};
  // Accept loop only.
  RoomConnectionId nextConnection = 1;

  // Where a written journal's answer goes: the room, its ticket, and its loop, held busy meanwhile.
  struct QueuedJournalAnswer {
    std::shared_ptr<GameServerRoom> room;
    std::uint64_t ticket = 0;
    asio::any_io_executor loop;
  };
  // The journal writes that wait for the storage threads, and whether a storage thread has been
  // asked to take them.
  std::mutex journalMutex;
  // Told each time a commit takes writes off the queue.
  std::condition_variable journalRoom;
  std::vector<RoomJournalWrite> journalWrites;
  std::vector<QueuedJournalAnswer> journalAnswers;
  bool journalDraining = false;
  // Whether the log has said that the queue is full, since it was last half empty.
  bool journalFullTold = false;

  std::int64_t nowMs() const { return options.clock ? options.clock() : gameServerNowMs(); }

  std::shared_ptr<GameServerRoom> roomFor(const std::string& roomId) {
    std::lock_guard lock(mutex);
    auto& entry = rooms[roomId];
    if (entry) return entry;
    entry = std::make_shared<GameServerRoom>(network.get_executor(), storage, roomId);
    waitingRooms.insert(roomId);
    std::weak_ptr<GameServerRoom> weakRoom = entry;
    std::weak_ptr<Impl> weakServer = weak_from_this();
    // Runs `write` on the room's storage strand; a failure is logged under `what`.
    const auto onStore = [weakRoom, weakServer](std::string what, auto write) {
      const auto server = weakServer.lock();
      const auto room = weakRoom.lock();
      if (!server || !room) return;
      asio::post(room->storage, [server, what = std::move(what), write = std::move(write)]() mutable {
        try {
          write(server->ledger);
        } catch (const std::exception& error) {
          log::error("[GameServer] Could not {}: {}", what, error.what());
        }
      });
    };
    GameRoomHooks hooks{
        .send =
            [weakRoom](RoomConnectionId to, const std::string& text) {
              const auto room = weakRoom.lock();
              if (!room) return;
              const auto found = room->sockets.find(to);
              if (found == room->sockets.end()) return;
              if (const auto socket = found->second.lock()) socket->push(text);
            },
        // The room hears on its strand that a frame is out, while it is in use.
        .sendTracked =
            [weakRoom](RoomConnectionId to, const RoomFrame& text, std::function<void()> out) {
              const auto room = weakRoom.lock();
              if (!room) return;
              const auto found = room->sockets.find(to);
              if (found == room->sockets.end()) return;
              const auto socket = found->second.lock();
              if (!socket) return;
              // The step runs once, so it moves on rather than being copied.
              socket->push(text, [weakRoom, out = std::move(out)]() mutable {
                if (const auto held = weakRoom.lock())
                  asio::post(held->strand, [held, out = std::move(out)] {
                    if (!held->freed) out();
                  });
              });
            },
        .close =
            [weakRoom](RoomConnectionId socket) {
              const auto room = weakRoom.lock();
              if (!room) return;
              const auto found = room->sockets.find(socket);
              if (found == room->sockets.end()) return;
              if (const auto held = found->second.lock()) held->close();
              room->sockets.erase(found);
            },
        .drawSeed = [] { return static_cast<std::uint64_t>(std::random_device{}()) & 0xFFFF'FFFFULL; },
        .onGameOver =
            [onStore, roomId](int winner, const std::string& reason) {
              onStore("record the result of a room",
                      [roomId, winner, reason](SeatLedger& ledger) { ledger.recordResult(roomId, winner, reason); });
            },
        .onAbandoned =
            [onStore, roomId](const std::string& reason) {
              onStore("give up a room", [roomId, reason](SeatLedger& ledger) { ledger.abandon(roomId, reason); });
            }};
    // A room whose match has begun is the server's to end.
    hooks.onMatchStep = [weakServer, roomId, onStep = options.onMatchStep](const RoomMatch& match,
                                                                           std::size_t accepted) {
      if (const auto server = weakServer.lock()) {
        std::lock_guard lock(server->mutex);
        server->waitingRooms.erase(roomId);
      }
      if (onStep) onStep(match, accepted);
    };
    hooks.onFrameStage = options.onFrameStage;
    hooks.trace = log::Channel(log::processSink(), options.logLevel);
    if (options.drawSeed) hooks.drawSeed = options.drawSeed;
    // The room hears of each write once it is in, or failed: its frames go out either way.
    hooks.journal = [weakRoom, weakServer](std::uint64_t ticket, JournalWrite write) {
      const auto server = weakServer.lock();
      const auto room = weakRoom.lock();
      if (server && room) server->queueJournal(room, ticket, std::move(write));
    };
    entry->room = std::make_unique<GameRoom>(roomId, catalogue, std::move(hooks));
    return entry;
  }

  // Hands a room's journal write to the storage threads, which take every write waiting at once.
  // A full queue holds the calling network thread until a commit makes room.
  void queueJournal(const std::shared_ptr<GameServerRoom>& room, std::uint64_t ticket, JournalWrite write) {
    bool drain = false;
    {
      std::unique_lock lock(journalMutex);
      const std::size_t limit = std::max<std::size_t>(options.journalQueueLimit, 1);
      if (journalWrites.size() >= limit) {
        if (!std::exchange(journalFullTold, true))
          log::warning("[GameServer] The journal's queue is full ({} writes): the rooms wait for the store",
                       journalWrites.size());
        journalRoom.wait(lock, [&] { return journalWrites.size() < limit; });
      }
      journalWrites.push_back(RoomJournalWrite{.roomId = room->id, .write = std::move(write)});
      // The network loop waits for the answer while the write is under way, so that a server that
      // stops lets the room hear it rather than leaving the answer to a loop that has ended.
      journalAnswers.push_back(QueuedJournalAnswer{
          .room = room,
          .ticket = ticket,
          .loop = asio::prefer(room->strand.get_inner_executor(), asio::execution::outstanding_work.tracked)});
      drain = !journalDraining;
      journalDraining = true;
    }
    if (drain) asio::post(storage, [self = shared_from_this()] { self->drainJournals(); });
  }

  // On a storage thread: writes what waits in one go (a group commit: every room that moved since
  // the last one shares this commit), tells each room, and goes again, behind whatever else waits
  // for the storage threads, while more came meanwhile. A room has one write under way at a time,
  // so one go holds no two writes of a room and each room's writes go in in order.
  void drainJournals() {
    std::vector<RoomJournalWrite> writes;
    std::vector<QueuedJournalAnswer> answers;
    {
      std::lock_guard lock(journalMutex);
      const std::size_t taken = std::min(journalWrites.size(), kJournalBatch);
      writes.assign(std::make_move_iterator(journalWrites.begin()),
                    std::make_move_iterator(journalWrites.begin() + static_cast<std::ptrdiff_t>(taken)));
      answers.assign(std::make_move_iterator(journalAnswers.begin()),
                     std::make_move_iterator(journalAnswers.begin() + static_cast<std::ptrdiff_t>(taken)));
      journalWrites.erase(journalWrites.begin(), journalWrites.begin() + static_cast<std::ptrdiff_t>(taken));
      journalAnswers.erase(journalAnswers.begin(), journalAnswers.begin() + static_cast<std::ptrdiff_t>(taken));
      if (journalWrites.size() <= options.journalQueueLimit / 2) journalFullTold = false;
    }
    journalRoom.notify_all();
    try {
      ledger.recordJournals(writes);
    } catch (const std::exception& error) {
      log::error("[GameServer] Could not write the journals of {} rooms: {}", writes.size(), error.what());
    }
    // One step on the network loop hands each room its answer, so that the loop is woken once for the
    // whole commit, not once a room; the step holds the loop busy from here on.
    std::vector<std::pair<std::shared_ptr<GameServerRoom>, std::uint64_t>> written;
    written.reserve(answers.size());
    for (const QueuedJournalAnswer& answer : answers) written.emplace_back(answer.room, answer.ticket);
    asio::post(network, [self = shared_from_this(), written = std::move(written)] {
      for (const auto& answer : written)
        asio::dispatch(answer.first->strand, [self, room = answer.first, ticket = answer.second] {
          if (!room->freed) room->room->journalWritten(ticket, self->nowMs());
        });
    });
    answers.clear();
    {
      std::lock_guard lock(journalMutex);
      if (journalWrites.empty()) {
        journalDraining = false;
        return;
      }
    }
    asio::post(storage, [self = shared_from_this()] { self->drainJournals(); });
  }

  // Rebuilds the rooms still playing in the ledger's journals; one that cannot be rebuilt is
  // given up, which frees its players.
  void restoreRooms() {
    std::vector<JournaledMatch> journals;
    try {
      journals = ledger.unfinishedMatches();
    } catch (const std::exception& error) {
      log::error("[GameServer] Could not read the journals of the running matches: {}", error.what());
      return;
    }
    std::size_t rebuilt = 0;
    for (const JournaledMatch& journal : journals) {
      const auto room = roomFor(journal.roomId);
      if (const auto damage = room->room->restore(journal, nowMs())) {
        log::warning("[GameServer] Room {} cannot be rebuilt ({}): it is given up", printableForLog(journal.roomId),
                     printableForLog(*damage));
        {
          std::lock_guard lock(mutex);
          rooms.erase(journal.roomId);
        }
        room->freed = true;
        try {
          ledger.abandon(journal.roomId, std::string(kUnrebuiltReason));
        } catch (const std::exception& error) {
          log::error("[GameServer] Could not give up a room: {}", error.what());
        }
        continue;
      }
      ++rebuilt;
      std::lock_guard lock(mutex);
      waitingRooms.erase(journal.roomId);
      for (int seat = 1; seat <= 2; ++seat)
        if (const auto& digest = journal.seatKeyDigests[static_cast<std::size_t>(seat - 1)])
          seatsByKey[*digest] = {room, seat};
    }
    if (!journals.empty())
      log::info("[GameServer] Rebuilt {} of {} running matches from their journals", rebuilt, journals.size());
  }

  // Runs `check` on the storage threads; a failure is logged and answers `failed`.
  template <typename Result, typename Check>
  asio::awaitable<Result> onStorage(Check check, Result failed, std::string_view what) {
    auto self = shared_from_this();
    auto checked = asio::co_spawn(
        storage,
        [self, check = std::move(check), failed = std::move(failed), what]() mutable -> asio::awaitable<Result> {
          try {
            co_return check(self->ledger);
          } catch (const std::exception& error) {
            log::error("[GameServer] Could not {}: {}", what, error.what());
            co_return failed;
          }
        },
        asio::use_awaitable);
    co_return co_await std::move(checked);
  }

  // The seat key opens this seat from now on; an older key of the seat no longer does.
  void rememberSeatKey(const std::string& seatKey, const std::shared_ptr<GameServerRoom>& room, int seat) {
    std::lock_guard lock(mutex);
    std::erase_if(seatsByKey,
                  [&](const auto& entry) { return entry.second.first == room && entry.second.second == seat; });
    seatsByKey[secretDigest(seatKey)] = {room, seat};
  }

  // Frees an ended room: its sockets close and its seats' keys open nothing any more. On the
  // room's strand.
  void freeRoom(const std::shared_ptr<GameServerRoom>& room) {
    if (room->freed) return;
    room->freed = true;
    for (const auto& [id, weak] : room->sockets)
      if (const auto socket = weak.lock()) socket->close();
    room->sockets.clear();
    {
      std::lock_guard lock(mutex);
      std::erase_if(seatsByKey, [&](const auto& entry) { return entry.second.first == room; });
      const auto found = rooms.find(room->id);
      if (found != rooms.end() && found->second == room) {
        rooms.erase(found);
        waitingRooms.erase(room->id);
      }
    }
    log::info("[GameServer] Freed room {}", room->id);
    if (options.onRoomFreed) options.onRoomFreed(room->id);
  }

  // Seats the socket in its room, on the room's strand; false when a resumed seat never joined. A
  // resumed seat gets the frames after `heldFrame` when its client named the last it holds.
  asio::awaitable<bool> seat(std::shared_ptr<GameServerConnection> socket, std::shared_ptr<GameServerRoom> room,
                             int seatNumber, std::string playerName, bool resume,
                             std::optional<DeckRecord> heldDeck = std::nullopt,
                             std::optional<std::int64_t> heldFrame = std::nullopt) {
    bool taken = false;
    auto seating = onRoomStrand(room->strand, [&] {
      // The socket leaves the list of those waiting for a seat before the room can answer it: once
      // its player has read the answer, a sweep of the late ones must not close it.
      std::optional<std::pair<std::int64_t, std::weak_ptr<GameServerConnection>>> waiting;
      {
        std::lock_guard lock(mutex);
        if (const auto found = unjoined.find(socket->id); found != unjoined.end()) {
          waiting = std::move(found->second);
          unjoined.erase(found);
        }
      }
      room->sockets[socket->id] = socket;
      if (resume) {
        taken = room->room->resumeSeat(seatNumber, socket->id, nowMs(), heldFrame);
        if (!taken) room->sockets.erase(socket->id);
      } else {
        room->room->joinSeat(seatNumber, socket->id, std::move(playerName), nowMs(), std::move(heldDeck));
        taken = true;
      }
      if (!taken && waiting) {
        std::lock_guard lock(mutex);
        unjoined.emplace(socket->id, std::move(*waiting));
      }
    });
    co_await std::move(seating);
    if (taken) {
      socket->room = room;
      socket->seat = seatNumber;
    }
    co_return taken;
  }

  asio::awaitable<void> join(std::shared_ptr<GameServerConnection> socket, const std::string& seatKey,
                             const JoinRequest& request) {
    // A socket or an address that keeps offering tokens that open nothing waits before its next
    // join is even looked up.
    const std::string socketKey = "socket " + std::to_string(socket->id);
    if (const std::int64_t waitMs = failedJoins.waitMs(socketKey, socket->address, nowMs()); waitMs > 0) {
      log::info("[GameServer] Refused a join: too many failed joins");
      socket->push(
          JoinRejected({.reason = fmt::format("Too many failed joins; try again in {} s", (waitMs + 999) / 1000)})
              .toJson()
              .dump());
      co_return;
    }
    std::optional<SeatClaim> claim;
    if (request.token && request.roomId && !seatKey.empty()) {
      auto redeeming = onStorage([roomId = *request.roomId, seatKey, token = *request.token](
                                     SeatLedger& ledger) { return ledger.redeem(roomId, seatKey, token); },
                                 std::optional<SeatClaim>(), "check a seat");
      claim = co_await std::move(redeeming);
    }
    if (!claim || claim->roomId != request.roomId) {
      failedJoins.failed(socketKey, socket->address, nowMs());
      log::info("[GameServer] Refused a join: invalid game token");
      socket->push(JoinRejected({.reason = std::string(kInvalidToken)}).toJson().dump());
      co_return;
    }
    failedJoins.succeeded(socketKey);
    const auto room = roomFor(claim->roomId);
    rememberSeatKey(seatKey, room, claim->seat);
    // A socket seated elsewhere leaves that seat first.
    if (const auto old = socket->room; old && (old != room || socket->seat != claim->seat)) {
      auto leaving = onRoomStrand(old->strand, [&] {
        old->room->disconnected(socket->id, nowMs());
        old->sockets.erase(socket->id);
      });
      co_await std::move(leaving);
      socket->room = nullptr;
      socket->seat = 0;
    }
    auto seating = seat(socket, room, claim->seat, claim->username, false, claim->deck);
    co_await std::move(seating);
  }

  // The socket is no longer one the server holds (on any way out of `serve`).
  struct Registration {
    Impl& server;
    RoomConnectionId id;
    ~Registration() {
      std::lock_guard lock(server.mutex);
      server.connections.erase(id);
      server.unjoined.erase(id);
    }
  };

  // One accepted connection from its opening (the TLS handshake, the upgrade) to its end. Its place
  // among the connections is given back as it ends.
  template <typename Socket>
  asio::awaitable<void> serve(std::shared_ptr<Socket> socket, ConnectionLimit::Slot slot) {
    {
      std::lock_guard lock(mutex);
      connections[socket->id] = socket;
      unjoined[socket->id] = {nowMs(), socket};
    }
    const Registration registration{*this, socket->id};
    beast::error_code error;
    auto& transport = beast::get_lowest_layer(socket->ws);
    transport.expires_after(kUpgradeTimeout);
    if constexpr (std::is_same_v<Socket, GameServerTlsSocket>) {
      co_await socket->ws.next_layer().next_layer().async_handshake(asio::ssl::stream_base::server,
                                                                    asio::redirect_error(asio::use_awaitable, error));
      if (error) co_return;
    }
    beast::flat_buffer buffer;
    http::request<http::string_body> upgrade;
    co_await http::async_read(socket->ws.next_layer(), buffer, upgrade,
                              asio::redirect_error(asio::use_awaitable, error));
    if (error || !websocket::is_upgrade(upgrade)) co_return;
    const std::string seatKey = gameServerSeatKey(std::string_view(upgrade.target().data(), upgrade.target().size()));
    transport.expires_never();
    socket->ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    socket->ws.read_message_max(options.frameLimit);
    co_await socket->ws.async_accept(upgrade, asio::redirect_error(asio::use_awaitable, error));
    if (error) co_return;

    // A socket on the address of a seat takes it over, as long as its key still opens the seat.
    if (!seatKey.empty()) {
      std::optional<std::pair<std::shared_ptr<GameServerRoom>, int>> held;
      const std::string digest = secretDigest(seatKey);
      {
        std::lock_guard lock(mutex);
        const auto found = seatsByKey.find(digest);
        if (found != seatsByKey.end()) held = found->second;
      }
      if (held) {
        auto checking = onStorage([roomId = held->first->id, seatKey, seat = held->second](
                                      SeatLedger& ledger) { return ledger.holdsSeat(roomId, seatKey, seat); },
                                  false, "check a seat key");
        if (co_await std::move(checking)) {
          const auto heldFrame =
              gameServerHeldFrame(std::string_view(upgrade.target().data(), upgrade.target().size()));
          auto seating = seat(socket, held->first, held->second, {}, true, std::nullopt, heldFrame);
          co_await std::move(seating);
        } else {
          std::lock_guard lock(mutex);
          const auto found = seatsByKey.find(digest);
          if (found != seatsByKey.end() && found->second == *held) seatsByKey.erase(found);
        }
      }
    }

    beast::flat_buffer frames;
    for (;;) {
      frames.clear();
      co_await socket->ws.async_read(frames, asio::redirect_error(asio::use_awaitable, error));
      if (error) {
        if (error == websocket::error::message_too_big)
          log::info("[GameServer] Closed a socket that sent a frame over {} bytes", options.frameLimit);
        break;
      }
      std::string text = beast::buffers_to_string(frames.data());
      const auto room = socket->room;
      // A join is the server's to answer, also from a socket its seat's address has seated already;
      // before an accepted join nothing else counts.
      if (!room || text.find(JoinRequest::kType) != std::string::npos) {
        MessagePtr message;
        try {
          message = GameMessage::decode(text);
        } catch (const std::exception&) {
        }
        if (message && message->type() == JoinRequest::kType) {
          auto joining = join(socket, seatKey, static_cast<const JoinRequest&>(*message));
          co_await std::move(joining);
          continue;
        }
        if (!room) continue;
      }
      // The room takes the frame on its strand while the next one is read; a client that sends
      // faster than its room gets through them waits for the room.
      if (++socket->framesForRoom <= kFramesQueuedForARoom) {
        asio::post(room->strand, [self = shared_from_this(), socket, room, text = std::move(text)] {
          --socket->framesForRoom;
          room->room->receive(socket->id, text, self->nowMs());
        });
        continue;
      }
      auto receiving = onRoomStrand(room->strand, [&] {
        --socket->framesForRoom;
        room->room->receive(socket->id, text, nowMs());
      });
      co_await std::move(receiving);
    }

    if (const auto room = socket->room) {
      auto leaving = onRoomStrand(room->strand, [&] {
        const int seat = room->room->seatOf(socket->id);
        room->room->disconnected(socket->id, nowMs());
        room->sockets.erase(socket->id);
        if (seat != 0 && !room->room->isEnded() && options.onSeatAway) options.onSeatAway(room->id, seat);
        freeIfDone(room);
      });
      co_await std::move(leaving);
    }
    (void)slot;
  }

  // Frees the room once it is over and both sockets are gone, or it has been over for a while.
  void freeIfDone(const std::shared_ptr<GameServerRoom>& room) {
    const auto ended = room->room->endedAtMs();
    if (!ended) return;
    if (!room->sockets.empty() && nowMs() - *ended < options.endedRoomHoldMs) return;
    freeRoom(room);
  }

  asio::awaitable<void> accept() {
    auto self = shared_from_this();
    LimitRefusals refused("[GameServer]");
    for (;;) {
      tcp::socket raw(asio::make_strand(network));
      beast::error_code error;
      co_await acceptor.async_accept(raw, asio::redirect_error(asio::use_awaitable, error));
      if (error == asio::error::operation_aborted || !acceptor.is_open()) co_return;
      if (error) {
        // Out of files, most likely: the next accept would fail at once as well.
        log::warning("[GameServer] Accept failed: {}", error.message());
        asio::steady_timer pause(network, kGameAcceptRetry);
        co_await pause.async_wait(asio::redirect_error(asio::use_awaitable, error));
        continue;
      }
      std::string address = remoteAddressOf(raw);
      auto slot = ConnectionLimit::take(connectionLimit, address);
      if (!slot) {
        // At the limit the socket closes at once, so that the process keeps files to answer with.
        refused.noteRefusal();
        raw.close(error);
        continue;
      }
      // Frames are small and a player waits on each: without this a result that follows another
      // waits for the client's delayed acknowledgement, some 40 ms.
      raw.set_option(tcp::no_delay(true), error);
      if (options.sendBufferBytes > 0)
        raw.set_option(asio::socket_base::send_buffer_size(options.sendBufferBytes), error);
      const auto executor = raw.get_executor();
      const RoomConnectionId id = nextConnection++;
      if (options.tls) {
        auto socket = std::make_shared<GameServerTlsSocket>(id, options, std::move(raw), *options.tls);
        socket->address = std::move(address);
        spawnServe(executor, std::move(socket), std::move(*slot));
      } else {
        auto socket = std::make_shared<GameServerPlainSocket>(id, options, std::move(raw));
        socket->address = std::move(address);
        spawnServe(executor, std::move(socket), std::move(*slot));
      }
    }
  }

  template <typename Socket>
  void spawnServe(asio::any_io_executor executor, std::shared_ptr<Socket> socket, ConnectionLimit::Slot slot) {
    asio::co_spawn(
        executor,
        [self = shared_from_this(), socket = std::move(socket),
         slot = std::move(slot)]() mutable -> asio::awaitable<void> {
          try {
            auto serving = self->serve(std::move(socket), std::move(slot));
            co_await std::move(serving);
          } catch (const std::exception& caught) {
            log::warning("[GameServer] Socket ended: {}", printableForLog(caught.what()));
          }
        },
        asio::detached);
  }

  // Closes the sockets that took no seat within the join time.
  void closeUnjoined() {
    std::vector<std::shared_ptr<GameServerConnection>> late;
    {
      std::lock_guard lock(mutex);
      const std::int64_t now = nowMs();
      for (auto entry = unjoined.begin(); entry != unjoined.end();) {
        if (now - entry->second.first < options.joinTimeoutMs) {
          ++entry;
          continue;
        }
        if (auto socket = entry->second.second.lock()) late.push_back(std::move(socket));
        entry = unjoined.erase(entry);
      }
    }
    if (!late.empty())
      log::info("[GameServer] Closed {} socket{} that joined no seat within {} s", late.size(),
                late.size() == 1 ? "" : "s", options.joinTimeoutMs / 1000);
    for (const auto& socket : late) socket->close();
  }

  // Asks the store now and then which of the rooms still waiting for their match it has ended. A
  // room it ended before its match began lets its seats go at once: each hears why, as a refused
  // join, and its socket closes once that is out.
  asio::awaitable<void> watchWaitingRooms() {
    auto self = shared_from_this();
    for (;;) {
      waitingRoomTimer.expires_after(std::chrono::milliseconds(options.waitingRoomCheckMs));
      beast::error_code error;
      co_await waitingRoomTimer.async_wait(asio::redirect_error(asio::use_awaitable, error));
      if (error || stopped) co_return;
      std::vector<std::string> waiting;
      {
        std::lock_guard lock(mutex);
        waiting.assign(waitingRooms.begin(), waitingRooms.end());
      }
      if (waiting.empty()) continue;
      using Ended = std::vector<std::pair<std::string, std::string>>;
      auto asking = onStorage([waiting](SeatLedger& held) { return held.endedRooms(waiting); }, Ended(),
                              "check the waiting rooms");
      const Ended ended = co_await std::move(asking);
      for (const auto& [roomId, why] : ended) {
        std::shared_ptr<GameServerRoom> room;
        {
          std::lock_guard lock(mutex);
          const auto found = rooms.find(roomId);
          if (found != rooms.end()) room = found->second;
        }
        if (!room) continue;
        asio::dispatch(room->strand, [self, room, reason = why] { self->letWaitingSeatsGo(room, reason); });
      }
    }
  }

  // On the room's strand: a room the store ended before its match began is freed, and each of its
  // sockets first hears why.
  void letWaitingSeatsGo(const std::shared_ptr<GameServerRoom>& room, const std::string& storeReason) {
    if (room->freed || room->room->match()) return;
    const std::string reason = storeReason == kLobbyClosedReason ? std::string(kLobbyClosedText) : storeReason;
    log::info("[GameServer] Room {} ended before its match began ({}): its seats are let go", room->id,
              printableForLog(storeReason));
    const auto frame = std::make_shared<const std::string>(JoinRejected({.reason = reason}).toJson().dump());
    for (const auto& [id, weak] : room->sockets)
      if (const auto socket = weak.lock()) socket->push(frame, [socket] { socket->closeNow(); });
    room->sockets.clear();
    freeRoom(room);
  }

  asio::awaitable<void> tick() {
    auto self = shared_from_this();
    for (;;) {
      ticker.expires_after(std::chrono::milliseconds(options.tickMs));
      beast::error_code error;
      co_await ticker.async_wait(asio::redirect_error(asio::use_awaitable, error));
      if (error || stopped) co_return;
      closeUnjoined();
      std::vector<std::shared_ptr<GameServerRoom>> all;
      {
        std::lock_guard lock(mutex);
        for (const auto& [id, room] : rooms) all.push_back(room);
      }
      for (const auto& room : all)
        asio::dispatch(room->strand, [self, room] {
          room->room->tick(self->nowMs());
          self->freeIfDone(room);
        });
    }
  }
};

std::optional<SeatClaim> RoomStoreLedger::redeem(const std::string& roomId, const std::string& seatKey,
                                                 const std::string& gameToken) {
  return _rooms.redeemSeat(roomId, secretDigest(seatKey), secretDigest(gameToken), _now());
}

bool RoomStoreLedger::holdsSeat(const std::string& roomId, const std::string& seatKey, int seat) {
  return _rooms.seatKeyHolds(roomId, secretDigest(seatKey), seat, _now());
}

void RoomStoreLedger::recordResult(const std::string& roomId, int winnerSeat, const std::string& reason) {
  (void)_rooms.recordResult(roomId, winnerSeat, reason, _now());
}

void RoomStoreLedger::abandon(const std::string& roomId, const std::string& reason) {
  (void)_rooms.abandonRoom(roomId, reason, _now());
}

void RoomStoreLedger::recordJournal(const std::string& roomId, const JournalWrite& write) {
  (void)MatchJournalStore(_rooms.database()).write(roomId, write, _now());
}

void SeatLedger::recordJournals(const std::vector<RoomJournalWrite>& writes) {
  for (const RoomJournalWrite& each : writes) {
    try {
      recordJournal(each.roomId, each.write);
    } catch (const std::exception& error) {
      log::error("[GameServer] Could not write the journal of a room: {}", error.what());
    }
  }
}

void RoomStoreLedger::recordJournals(const std::vector<RoomJournalWrite>& writes) {
  if (writes.empty()) return;
  try {
    (void)MatchJournalStore(_rooms.database()).writeAll(writes, _now());
    return;
  } catch (const std::exception& error) {
    if (writes.size() == 1) {
      log::error("[GameServer] Could not write the journal of a room: {}", error.what());
      return;
    }
    log::warning("[GameServer] Could not write the journals of {} rooms at once ({}): each goes on its own",
                 writes.size(), error.what());
  }
  SeatLedger::recordJournals(writes);
}

std::vector<JournaledMatch> RoomStoreLedger::unfinishedMatches() {
  return MatchJournalStore(_rooms.database()).unfinishedMatches();
}

std::vector<std::pair<std::string, std::string>> RoomStoreLedger::endedRooms(const std::vector<std::string>& roomIds) {
  return _rooms.endedRooms(roomIds);
}

GameServer::GameServer(asio::io_context& network, asio::thread_pool& storage, const GameServerOptions& options,
                       const std::vector<CardRef>& catalogue, SeatLedger& ledger)
    : _impl(std::make_shared<Impl>(network, storage, options, catalogue, ledger)) {
  beast::error_code error;
  const auto address = asio::ip::make_address(options.bindAddress, error);
  if (error) throw NetworkError("not an address to listen on: " + options.bindAddress);
  const tcp::endpoint endpoint(address, options.port);
  auto& acceptor = _impl->acceptor;
  acceptor.open(endpoint.protocol(), error);
  if (!error) acceptor.set_option(asio::socket_base::reuse_address(true), error);
  if (!error) acceptor.bind(endpoint, error);
  if (!error) acceptor.listen(asio::socket_base::max_listen_connections, error);
  if (error)
    throw NetworkError("cannot listen on " + options.bindAddress + ":" + std::to_string(options.port) + ": " +
                       error.message());
  _impl->port = acceptor.local_endpoint().port();
}

GameServer::~GameServer() { stop(); }

void GameServer::start() {
  _impl->restoreRooms();
  asio::co_spawn(_impl->network, _impl->accept(), asio::detached);
  asio::co_spawn(_impl->network, _impl->tick(), asio::detached);
  asio::co_spawn(_impl->network, _impl->watchWaitingRooms(), asio::detached);
}

void GameServer::stop() {
  // Once is enough: a second call (the destructor's after an explicit stop) would leave a step that
  // holds the rooms in a loop that may no longer run, to be dropped only with the loop, after the
  // storage threads the rooms' strands belong to.
  if (_impl->stopRequested.exchange(true)) return;
  asio::post(_impl->network, [impl = _impl] {
    if (impl->stopped) return;
    impl->stopped = true;
    beast::error_code ignored;
    impl->acceptor.close(ignored);
    impl->ticker.cancel();
    impl->waitingRoomTimer.cancel();
    std::lock_guard lock(impl->mutex);
    for (const auto& [id, weak] : impl->connections)
      if (const auto socket = weak.lock()) socket->close();
  });
}

std::uint16_t GameServer::port() const { return _impl->port; }

}  // namespace zv::server
