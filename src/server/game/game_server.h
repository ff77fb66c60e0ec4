#pragma once

// Boost 1.74's awaitable header uses std::exchange without including <utility>.
#include <utility>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/thread_pool.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/log/log.h"
#include "models/card_model.h"
#include "server/config/room_frame_stage.h"
#include "server/game/room_match.h"
#include "server/security/login_throttle.h"
#include "server/store/match_journal.h"
#include "server/store/room_store.h"

namespace zv::server {

// Where the game server checks its seats and reports its matches: the account service's rooms.
// Called on the storage threads, never on the network loop.
class SeatLedger {
 public:
  virtual ~SeatLedger() = default;
  // The seat this seat key and unexpired game token open in that room; the token is spent.
  virtual std::optional<SeatClaim> redeem(const std::string& roomId, const std::string& seatKey,
                                          const std::string& gameToken) = 0;
  // Whether the seat key still opens that seat: unexpired and not replaced by a newer one.
  virtual bool holdsSeat(const std::string& roomId, const std::string& seatKey, int seat) = 0;
  virtual void recordResult(const std::string& roomId, int winnerSeat, const std::string& reason) = 0;
  virtual void abandon(const std::string& roomId, const std::string& reason) = 0;
  // Keeps the room's match journal; a ledger that keeps none lets no match outlive the process.
  virtual void recordJournal(const std::string& /*roomId*/, const JournalWrite& /*write*/) {}
  // Keeps several rooms' journal writes that came at once, one room's at most, in one commit where
  // the store can. A write that fails is logged and the others still go in. By default one
  // `recordJournal` each.
  virtual void recordJournals(const std::vector<RoomJournalWrite>& writes);
  // The journals of the rooms still playing, for a server that starts again.
  virtual std::vector<JournaledMatch> unfinishedMatches() { return {}; }
  // Of these rooms, the ones the store has ended meanwhile (a lobby its host closed, a room given
  // up), each with the store's reason. By default none: only the server ends its rooms.
  virtual std::vector<std::pair<std::string, std::string>> endedRooms(const std::vector<std::string>& /*roomIds*/) {
    return {};
  }
};

// The ledger over the account service's room store, with its clock.
class RoomStoreLedger final : public SeatLedger {
 public:
  RoomStoreLedger(RoomStore& rooms, std::function<std::int64_t()> now) : _rooms(rooms), _now(std::move(now)) {}
  std::optional<SeatClaim> redeem(const std::string& roomId, const std::string& seatKey,
                                  const std::string& gameToken) override;
  bool holdsSeat(const std::string& roomId, const std::string& seatKey, int seat) override;
  void recordResult(const std::string& roomId, int winnerSeat, const std::string& reason) override;
  void abandon(const std::string& roomId, const std::string& reason) override;
  void recordJournal(const std::string& roomId, const JournalWrite& write) override;
  // In one transaction; should it fail, each write in its own, so that one room's fault costs only
  // that room its write.
  void recordJournals(const std::vector<RoomJournalWrite>& writes) override;
  std::vector<JournaledMatch> unfinishedMatches() override;
  std::vector<std::pair<std::string, std::string>> endedRooms(const std::vector<std::string>& roomIds) override;

 private:
  RoomStore& _rooms;
  std::function<std::int64_t()> _now;
};

struct GameServerOptions {
  std::string bindAddress = "127.0.0.1";
  std::uint16_t port = 5001;  // 0 lets the system choose
  // With a context the port speaks wss:// (TLS), else ws://. The context outlives the server.
  boost::asio::ssl::context* tls = nullptr;
  // A larger frame closes its socket.
  std::size_t frameLimit = 64 * 1024;
  // A socket that has not joined a seat this long after it was accepted is closed (once the tick
  // after that sees it).
  std::int64_t joinTimeoutMs = 10'000;
  // Sockets held at once, in all and from one address (0: no limit); one beyond is closed as soon
  // as it is accepted.
  std::size_t maxConnections = 0;
  std::size_t maxConnectionsPerAddress = 32;
  // Joins whose token opens no seat, counted as failed logins are: by the socket (as the account)
  // and by the client's address. One that must wait is refused without a look at its token.
  LoginThrottleSettings failedJoins;
  // What a socket may have waiting to be sent, in frames and in bytes: a seat's client that stops
  // reading is dropped once it would have more (its seat waits for it as for any drop). Room for a
  // whole match's results, which a client that joins afresh gets at once.
  std::size_t outboxFrameLimit = 8 * 1024;
  std::size_t outboxByteLimit = 1024 * 1024;
  // The system's send buffer of each socket, in bytes (0: the system's own, which grows to
  // megabytes for a client that does not read).
  int sendBufferBytes = 64 * 1024;
  // The rooms' journal writes that may wait for the storage threads at once. A room whose write
  // finds them full waits for a commit to take some, and its network thread with it, so a store
  // that falls behind slows the rooms down rather than losing or holding back more than this.
  std::size_t journalQueueLimit = 4096;
  // How often the rooms are told the time (pings, the reconnect grace, the battle-turn limit).
  std::int64_t tickMs = 1'000;
  // An ended room is freed once both its sockets are gone, or this long after its end.
  std::int64_t endedRoomHoldMs = 60'000;
  // How often the store is asked whether a room whose match has not begun was ended there (its
  // lobby closed): its seats are then told and let go.
  std::int64_t waitingRoomCheckMs = 250;
  // The rooms' time in milliseconds; empty: the steady clock.
  std::function<std::int64_t()> clock;
  // Told, on the room's strand, each time a room's match has taken a message and waits again: the
  // match and how many actions it has accepted (a test's window on the authoritative board).
  std::function<void(const RoomMatch&, std::size_t accepted)> onMatchStep;
  // The rooms' seeds; empty: drawn from the system's random source.
  std::function<std::uint64_t()> drawSeed;
  // Told, on the room's strand, when a seat's socket is gone and the seat waits for it, and when an
  // ended room has been freed.
  std::function<void(const std::string& roomId, int seat)> onSeatAway;
  std::function<void(const std::string& roomId)> onRoomFreed;
  // Told, on the room's strand, each time one of a room's numbered frames got further than before
  // (GameRoomHooks::onFrameStage): a test's instant to crash at.
  std::function<void(RoomFrameStage stage, std::int64_t frame)> onFrameStage;
  // The lowest level of the rooms' own lines: debug adds the match's fingerprint after each action.
  log::Level logLevel = log::Level::Info;
};

// The online game server: WebSockets (over TLS when it has a context) on the seats' addresses
// ("/?seatKey=…"), each socket's "join_request" checked in the ledger (one-time, unexpired, this
// seat: "join_accepted", else "join_rejected" "Invalid game token"; a socket or an address that
// has offered too many such tokens is refused for a while without a look), and two-seat rooms, each on its
// own strand, running the authoritative match (GameRoom). Frames before an accepted join are
// dropped, and a socket that takes no seat within the join time is closed; so is one accepted
// beyond the connection limits, and one whose client stops reading what it is sent. A socket opened on the
// address of a seat that joined takes the seat over at once without a join, as long as the ledger
// still gives the seat to that key: the socket that held it is closed, and the new one gets the
// frames after the one its address names as the last its client holds ("&lastSeq=<n>"). An ended
// room is freed, with its seats' keys, once both its sockets are gone or a while after its end. Each room keeps its
// match's journal in the ledger, written in order on the storage threads before its frames go out,
// and a server that starts again on the same store rebuilds every room still playing from it (a
// room that cannot be rebuilt is given up as abandoned, which frees its players). No token or seat
// key reaches a log line.
class GameServer {
 public:
  // Binds at once; throws NetworkError when the address cannot be had. The loop, the pool, the
  // catalogue and the ledger outlive the server.
  GameServer(boost::asio::io_context& network, boost::asio::thread_pool& storage, const GameServerOptions& options,
             const std::vector<CardRef>& catalogue, SeatLedger& ledger);
  GameServer(const GameServer&) = delete;  // its sockets and rooms point at it
  GameServer& operator=(const GameServer&) = delete;
  ~GameServer();

  // Rebuilds the rooms the ledger's journals hold (on the calling thread, before anything is
  // served), then starts accepting on the network threads, and the rooms' clock.
  void start();
  // Closes the listener and every socket; the rooms end with the server.
  void stop();
  std::uint16_t port() const;

  struct Impl;

 private:
  std::shared_ptr<Impl> _impl;
};

}  // namespace zv::server
