#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/log/log.h"
#include "game/network/battle_turn_clock.h"
#include "game/network/game_message.h"
#include "game/network/remote_player_controller.h"
#include "game/network/setup_messages.h"
#include "models/card_model.h"
#include "server/config/room_frame_stage.h"
#include "server/game/room_match.h"
#include "server/store/deck_store.h"
#include "server/store/match_journal.h"

namespace zv::server {

// The connection a room talks to; the transport gives each socket its own.
using RoomConnectionId = std::uint64_t;

// The text of a frame both seats get, built once and shared by every socket it goes to.
using RoomFrame = std::shared_ptr<const std::string>;

// What a room asks of the server around it. Every callback runs on the room's strand.
struct GameRoomHooks {
  // One text frame to one socket; a socket that is gone drops it.
  std::function<void(RoomConnectionId, const std::string&)> send;
  // Optional: a frame as `send` sends it, and a step the transport runs on the room's strand once
  // that frame and every one before it to the socket have left the server; a socket that goes
  // first never runs it. Of frames that leave back to back the transport may run only the last
  // one's step, which stands for them all. With it the journal counts a frame of a seat only once it is out, so that
  // frames still queued in the server when it dies are sent again after its restart.
  std::function<void(RoomConnectionId, const RoomFrame&, std::function<void()> out)> sendTracked;
  // Closes a socket (a seat taken over by a newer one).
  std::function<void(RoomConnectionId)> close;
  // The seed of the room's match, drawn once both seats are ready: 0 to 2^32 − 1.
  std::function<std::uint64_t()> drawSeed;
  // The match ended: winner 1, 2 or 0 for a draw, and the reason. Called once.
  std::function<void(int winner, const std::string& reason)> onGameOver;
  // The room ended without a result: before its match began (a seat never came back), or once a
  // seat's copy of the match and the room's parted. Called once.
  std::function<void(const std::string& reason)> onAbandoned;
  // Optional: the match took a message (or started) and waits again, having accepted this many
  // actions so far.
  std::function<void(const RoomMatch&, std::size_t accepted)> onMatchStep;
  // Optional: keeps the match's journal in the store, one write at a time: the start, the accepted
  // actions and how many of the room's frames each seat has been sent. The room sends no frame of
  // an action before it hears `journalWritten` with the ticket of the write that holds the action,
  // so that every result a seat had is in the store first; the frames it then sends are counted in
  // the next write, which waits until they are out (see `sendTracked`). Without it the room sends
  // at once and keeps nothing.
  std::function<void(std::uint64_t ticket, JournalWrite write)> journal;
  // Optional: a numbered frame got further than any frame of that number before it in this process
  // (a test's window on the instants a crash may fall between; see RoomFrameStage).
  std::function<void(RoomFrameStage stage, std::int64_t frame)> onFrameStage;
  // Where the room writes its step-by-step lines, at debug level: the fingerprint of the match after
  // each accepted action. By default the process log, which keeps none of them.
  log::Channel trace = log::processChannel();
};

// One two-seat room of the online game server and its authoritative match. The server checks a
// joining socket's token and hands the room the seat it claims; from then on the room speaks the
// match protocol with both seats:
// - a "player_ready" whose deck cannot be played is answered "join_rejected" "Invalid deck", to that
//   seat alone: the other seat keeps waiting, and the seat may send a playable one;
// - after both seats' playable "player_ready" it starts the match and sends each seat its
//   "game_start";
// - every accepted "game_action" goes to both seats as "action_result" "success", in the order the
//   room accepted them; a refused one reaches only its sender, "invalid" with the reason;
// - "state_hash" for every turn as it begins (turn 1 with the start), "game_over" to both at the end;
// - a "ping" gets a "pong", and each seat gets a "ping" every 15 s;
// - each seat's frames of the match are numbered ("seq"): its "game_start" is 0, and the frames both
//   seats get (results, hashes, the end) follow from 1, the same number on both;
// - a seat whose socket dropped keeps its place for 60 s: a socket on the seat's address takes it
//   back (closing one that still holds it) and first gets, in order, the frames after the last
//   number its client says it holds, or, from a client that names none, those the room counts it has
//   not had; a client that joined afresh gets the "game_start" again and every result so far after
//   its "player_ready". A seat away longer loses the match; both away that long draw it. While a
//   match runs, the other seat hears "opponent_link" when the seat drops (with the seconds the seat
//   is still held) and when it is back, and a seat that comes back hears of an opponent away.
// - with a journal, the match outlives the server: its start and each accepted action are written
//   before any seat hears of them, and a room rebuilt from them (`restore`) replays the actions,
//   checks the recorded state hashes and waits the grace for both seats to come back.
// - a battle unit whose seat stays silent waits once the owner's 30 s clock and a margin have
//   passed: the owner's client lets its unit wait at 30 s and sends that "skip_battle" itself; a
//   seat that sends nothing by the margin's end gets the room's, which goes to both seats marked as
//   timed out like the owner's own. The opponent's client never skips: it waits for one of them.
// - an action that carries its sender's fingerprint is compared with the room's copy once its effect
//   is complete; should they differ (or the room refuse what the sender applied), both seats get
//   "match_split" and the room ends without a result: no winner, no rating changes. An action
//   without one (an older client) is not compared.
// The room is not thread-safe: the server runs all of it on one strand, with the time passed in.
class GameRoom {
 public:
  static constexpr std::int64_t kReconnectGraceMs = 60'000;
  static constexpr std::int64_t kPingIntervalMs = 15'000;
  // After the owner's clock: the owner's client sends its unit's skip first, and the room's comes
  // only for a seat that stays silent past this grace.
  static constexpr std::int64_t kBattleTurnMarginMs = 5'000;
  static constexpr std::int64_t kBattleTurnLimitMs = zv::kBattleTurnLimitMs + kBattleTurnMarginMs;
  static constexpr std::string_view kDisconnectReason = "Opponent disconnected";
  // Why a room whose copy of the match parted from a seat's ended.
  static constexpr std::string_view kSplitReason = "The two games disagree";
  // A seat whose frames have not got out of the server for this long is not reading: its socket is
  // closed and the seat waits for it as for any drop (the journal waits on its frames meanwhile).
  static constexpr std::int64_t kStalledSendMs = 10'000;
  // The most accepted actions the journal keeps in a row without the state's hash; a step that
  // begins a turn or ends the match always has it.
  static constexpr std::size_t kJournalHashInterval = 16;
  // The number of each seat's "game_start" in its order of frames; the shared frames follow from 1.
  static constexpr std::int64_t kStartFrame = 0;

  // The catalogue outlives the room.
  GameRoom(std::string roomId, const std::vector<CardRef>& catalogue, GameRoomHooks hooks);
  GameRoom(const GameRoom&) = delete;  // the match's callbacks point back at it
  GameRoom& operator=(const GameRoom&) = delete;
  ~GameRoom();

  const std::string& roomId() const { return _roomId; }

  // A socket whose join the server accepted takes the seat (1 or 2): it gets "join_accepted". A
  // socket still holding the seat is closed. The player must send "player_ready" next; once the
  // match runs, that ready is answered with the match's "game_start" and every result so far.
  // `heldDeck` is the deck the seat's account holds under the id its match was made with: its
  // "player_ready" must bring that very deck.
  void joinSeat(int seat, RoomConnectionId connection, std::string playerName, std::int64_t nowMs,
                std::optional<DeckRecord> heldDeck = std::nullopt);
  // A socket opened on the address of a seat that joined takes it over without a new join: a socket
  // still holding the seat is closed, and the new one gets the results the seat has not had, in
  // order, the end of the match too. `lastHeld` is the number of the last frame the seat's client
  // says it holds (0: the start alone); the socket then gets exactly the frames after it, whatever
  // the room or its journal counted. Without it the room's count decides. False when the seat never
  // joined (the socket must join).
  bool resumeSeat(int seat, RoomConnectionId connection, std::int64_t nowMs,
                  std::optional<std::int64_t> lastHeld = std::nullopt);
  // A frame from the seat's socket; anything but the protocol's messages is logged and dropped.
  // Once the room is over only a ping is answered.
  void receive(RoomConnectionId connection, const std::string& text, std::int64_t nowMs);
  // The socket is gone; its seat waits for it.
  void disconnected(RoomConnectionId connection, std::int64_t nowMs);
  // Called about once a second: pings, the reconnect grace and the battle-turn limit.
  void tick(std::int64_t nowMs);
  // The journal write with this ticket, and every one before it, is in the store (or failed, which
  // was logged: the match goes on, and a restart gives it up as damaged).
  void journalWritten(std::uint64_t ticket, std::int64_t nowMs);
  // Rebuilds the match of a room that was running when the server stopped, on a room that has
  // neither seats nor a match yet: the start and every action are replayed in order, and the state
  // must hash as recorded after each step the journal kept a hash of. Both seats are then away since `nowMs` and have
  // the grace to come back, each with the frames the journal says it holds. The reason, for the log, when the journal
  // cannot be replayed; the room is then of no use.
  std::optional<std::string> restore(const JournaledMatch& journal, std::int64_t nowMs);

  // The seat a socket holds, 0 for none.
  int seatOf(RoomConnectionId connection) const;
  bool isSeatAway(int seat) const;
  bool hasStarted() const { return _match != nullptr; }
  bool isEnded() const { return _ended; }
  // When the room ended (its match over or given up); unset while it goes on.
  std::optional<std::int64_t> endedAtMs() const { return _endedAtMs; }
  const RoomMatch* match() const { return _match.get(); }

 private:
  struct Seat {
    RoomConnectionId connection = 0;
    std::string playerName;
    std::optional<PlayerReadyFields> ready;
    std::optional<DeckRecord> heldDeck;
    // How many of the room's shared messages went to this seat's socket, and how many of them are
    // known to have left the server (all of them without `sendTracked`).
    std::size_t delivered = 0;
    std::size_t out = 0;
    // Since when no frame sent to the seat's socket has got out while some wait, and the round of
    // the count those frames belong to.
    std::optional<std::int64_t> sendWaitingSince;
    std::uint64_t sendRound = 0;
    // What the journal was last told the seat has been sent.
    std::size_t recorded = 0;
    // Answers to this seat alone that must follow the shared messages it has not had yet.
    std::deque<std::pair<std::size_t, std::string>> afterShared;
    bool startSent = false;
    // The client joined afresh: it gets the start and every result after its ready.
    bool awaitingStart = false;
    std::optional<std::int64_t> awaySince;
    std::int64_t lastPingMs = 0;
    bool everJoined = false;
  };
  // The journal write on its way: the shared messages it lets go.
  struct PendingWrite {
    std::uint64_t ticket = 0;
    std::size_t frames = 0;
    bool start = false;
  };

  Seat& _seat(int seat) { return _seats[static_cast<std::size_t>(seat - 1)]; }
  const Seat& _seat(int seat) const { return _seats[static_cast<std::size_t>(seat - 1)]; }
  void _sendTo(int seat, const GameMessage& message);
  // Tells the other seat that `seat` dropped or is back, and a seat that is back of an opponent away.
  void _tellOpponentAway(int seat, std::int64_t nowMs);
  void _tellOpponentBack(int seat, std::int64_t nowMs);
  void _sendText(int seat, const std::string& text);
  // An answer to the seat alone that keeps its place after the shared messages before it.
  void _sendInOrder(int seat, const GameMessage& message);
  // Appends a message both seats get once the journal holds it.
  void _share(const GameMessage& message);
  // Whether the seat's socket takes the shared messages now.
  bool _receiving(int seat) const;
  // Sends the seat what the journal lets it have and it has not had yet.
  void _deliver(int seat);
  // The seat's frames up to `upTo`, sent in the round `round` of its count, left the server.
  void _sentOut(int seat, std::uint64_t round, std::size_t upTo);
  // The seat's count of frames starts over at `from` (a new socket, a fresh client, the frames a
  // gone socket did not get out); reports of the frames sent before no longer count.
  void _restartSending(Seat& held, std::size_t from);
  // Tells of the frames up to `upTo` that reached the stage for the first time.
  void _reachStage(RoomFrameStage stage, std::size_t upTo);
  // The stages the seats' counts of frames out of the server reached.
  void _reachOutStages();
  // Hands the journal what changed since its last write, unless a write is on its way; the room's
  // way out of every call.
  void _flush();
  void _written(std::uint64_t ticket);
  void _handleReady(int seat, const PlayerReadyFields& ready, std::int64_t nowMs);
  void _startMatch();
  void _handleAction(int seat, const GameActionMessage& action, std::int64_t nowMs);
  // Tells both seats the match parted from a seat's and ends the room without a result.
  void _endSplit(const RoomSplit& split, std::int64_t nowMs);
  void _relay(const std::vector<RoomActionOutcome>& outcomes);
  void _afterMatchStep(std::int64_t nowMs);
  void _end(int winner, const std::string& reason, std::int64_t nowMs);
  // Ends the match or gives the room up once a seat has been away past the grace.
  void _endForAbsence(std::int64_t nowMs);
  // The pings, the grace and the battle-turn limit of a tick.
  void _advanceTime(std::int64_t nowMs);
  std::string _hash() const;
  void _log(const std::string& line) const;

  std::string _roomId;
  const std::vector<CardRef>& _catalogue;
  GameRoomHooks _hooks;
  std::array<Seat, 2> _seats{};
  std::unique_ptr<RoomMatch> _match;
  // The frames every seat gets once the match runs, in order: the results, hashes and the end.
  std::vector<RoomFrame> _shared;
  int _hashedTurn = 0;
  std::size_t _accepted = 0;
  // The accepted actions when the journal last kept the state's hash.
  std::size_t _journalHashedAt = 0;
  // The battle unit the match waits on, its seat, and since when.
  std::optional<std::pair<int, std::string>> _waitingUnit;
  std::int64_t _waitingSince = 0;
  bool _ended = false;
  std::optional<std::int64_t> _endedAtMs;
  // The journal: the actions accepted since its last write, the write on its way, how many shared
  // messages the writes that are in cover, and whether the start was asked for and is in.
  std::vector<JournalAction> _unwritten;
  std::deque<PendingWrite> _writes;
  std::uint64_t _nextTicket = 1;
  std::size_t _releasable = 0;
  bool _startJournaled = false;
  bool _startWritten = false;
  std::string _startHash;
  // How many of the shared frames reached each stage, in the order of RoomFrameStage.
  std::array<std::size_t, 3> _stageReached{};
  // Replaying a journal: nothing is written, sent or reported.
  bool _replaying = false;
  std::optional<std::pair<int, std::string>> _result;
};

}  // namespace zv::server
