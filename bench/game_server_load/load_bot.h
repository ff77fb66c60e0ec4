#pragma once

// Boost 1.74's awaitable header uses std::exchange without including <utility>.
#include <utility>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/network/game_action_message.h"
#include "game/network/game_message.h"
#include "game/network/match_messages.h"
#include "game/network/setup_messages.h"
#include "models/card_model.h"
#include "server/game/room_match.h"

namespace zv::bench {

using LoadClock = std::chrono::steady_clock;

// A deck a bot brings: its cards, its champion and its castle.
struct LoadDeck {
  std::vector<std::string> cards;
  std::string champion;
  std::string castle;
};

// What a seat of a load room was handed by the account store: its address key, its one-time token,
// its player's name and the deck it brings.
struct LoadSeatPlan {
  std::string seatKey;
  std::string gameToken;
  std::string username;
  LoadDeck deck;
};

struct LoadRoomPlan {
  std::string roomId;
  std::array<LoadSeatPlan, 2> seats;
};

// The pace of a room whose players act at a set rate: its actions fall due one interval apart,
// whichever seat acts, from the room's first action on (put off by `offset`, so that the rooms of a
// run do not all act at once). An action is due at its time even when the result before it came
// late: its latency counts from then, so that a server that falls behind is charged for every
// action its players would have sent meanwhile, not just the ones they could.
class LoadRoomPace {
 public:
  LoadRoomPace(LoadClock::duration interval, LoadClock::duration offset) : _interval(interval), _offset(offset) {}
  // When the room's next action falls due; called once for each action, by either seat's bot.
  LoadClock::time_point claim(LoadClock::time_point now);

 private:
  const LoadClock::duration _interval;
  const LoadClock::duration _offset;
  std::mutex _mutex;
  std::optional<LoadClock::time_point> _next;
};

// The copy of a room's match that its two bots share, used on the room's one strand: a frame both
// seats get is taken by whichever bot it reaches first (a result applied, a hash checked against
// the copy), and the other bot only finds the same frame in the same place. So the rules run once
// a result, not once a bot, and the bots cost the run less than the server they load.
struct LoadRoomCopy {
  std::unique_ptr<server::RoomMatch> match;
  // A digest of each frame both seats get that the copy has taken, in order.
  std::vector<std::uint64_t> taken;
};

// What every bot of a run shares: the catalogue, the limits and the order to stop sending.
struct LoadContext {
  const std::vector<CardRef>& catalogue;
  boost::asio::ip::tcp::endpoint server;
  // A bot sends nothing once its match has passed this turn.
  int turnLimit = 0;
  // How long a bot thinks before each of its actions, from the result before it.
  std::chrono::milliseconds thinkTime{0};
  std::atomic<bool> stopSending{false};
  // Set once every room has started: the actions sent before (the rooms' joins still under way)
  // count in no figure, only in the checks.
  std::atomic<bool> measuring{false};
};

// One scripted player of a load room on its own WebSocket: it joins with its seat's token, sends
// its deck, keeps its hand, places its champion and castle on the first cells offered, and then
// ends each of its main phases and lets each of its units wait in battle. It keeps its own copy of
// the room's match, built from the same start and fed with every accepted action in the order they
// arrive, to know when it is its turn; the copy's hash is checked against each "state_hash". At most
// one of its actions is in flight at a time; it goes once the bot may send it, after a think time,
// or at its time in the room's pace.
//
// Every frame both seats get (the accepted actions, the hashes, the end) is recorded in order, so
// that the two bots of a room can be compared afterwards. The counters are read from other threads;
// the records only once `ended` is set.
class LoadBot {
 public:
  // `pace` is the room's when the run sets one, else null. Both bots of a room run on the one strand
  // and share the room's copy.
  LoadBot(boost::asio::any_io_executor strand, LoadContext& context, const LoadRoomPlan& room, int seat,
          LoadRoomPace* pace, LoadRoomCopy& copy);
  LoadBot(const LoadBot&) = delete;  // its coroutine points at it
  LoadBot& operator=(const LoadBot&) = delete;
  ~LoadBot();

  // Connects, plays and reads until `close`, the server closes the socket or a failure; sets
  // `ended` at the end, whatever happened. Runs on the strand the bot was given.
  boost::asio::awaitable<void> run();
  boost::asio::any_io_executor executor() { return _ws.get_executor(); }
  // Ends the run from any thread: the socket closes and `run` returns.
  void close();

  int seat() const { return _seat; }

  std::atomic<int> inFlight{0};
  std::atomic<std::int64_t> sent{0};
  // Accepted actions of both seats that reached this bot.
  std::atomic<std::int64_t> resultsReceived{0};
  // Own actions the server refused, and frames of any kind received.
  std::atomic<std::int64_t> refused{0};
  std::atomic<std::int64_t> framesReceived{0};
  // The match began: its "game_start" came.
  std::atomic<bool> started{false};
  // The bot has nothing more to send: its match passed the turn limit or ended.
  std::atomic<bool> idle{false};
  std::atomic<bool> ended{false};
  std::atomic<int> turn{0};

  // Read once `ended` is set.
  struct Record {
    // A digest of each frame both seats get, as it came, in arrival order.
    std::vector<std::uint64_t> shared;
    // Milliseconds from each own action falling due to receiving its result, by action name: from
    // the end of the think time, or its time in the room's pace, or (neither) when it could go.
    std::map<std::string, std::vector<double>> latenciesMs;
    // Milliseconds from writing each own action to receiving its result.
    std::vector<double> sentToResultMs;
    // Own actions answered, also those sent before the figures began.
    std::int64_t answered = 0;
    std::vector<std::string> errors;
    std::int64_t reordered = 0;
    std::int64_t desynced = 0;
    std::int64_t stillPending = 0;
    std::optional<LoadClock::time_point> firstSend;
    std::optional<LoadClock::time_point> lastResult;
  };
  const Record& record() const { return _record; }

 private:
  struct Pending {
    GameActionMessage action;
    LoadClock::time_point dueAt;
    LoadClock::time_point sentAt;
    bool measured = false;
  };

  boost::asio::awaitable<void> _play();
  boost::asio::awaitable<bool> _send(const GameMessage& message);
  // Handles one frame, decoded and as it came; answers the frames to send back, in order.
  std::vector<MessagePtr> _handle(const GameMessage& message, std::string_view text, LoadClock::time_point receivedAt);
  void _start(const GameStartFields& start);
  // `first`: the result reached this bot before the other seat's, and the copy is to take it.
  void _applyResult(const ActionResultMessage& result, LoadClock::time_point receivedAt, bool first);
  void _checkHash(const StateHashFields& hash);
  // The bot's next action by its copy of the match, none when it waits for the other seat.
  std::optional<GameActionMessage> _nextAction();
  // Records a frame both seats get; true when this bot is the first it reached, which then makes
  // the copy take it.
  bool _recordShared(std::string_view text);
  void _fail(std::string text);

  boost::beast::websocket::stream<boost::beast::tcp_stream> _ws;
  LoadContext& _context;
  const LoadRoomPlan& _room;
  const int _seat;
  LoadRoomPace* const _pace;
  LoadRoomCopy& _copy;
  std::unique_ptr<server::RoomMatch>& _match;
  std::deque<Pending> _pending;
  std::atomic<bool> _closing{false};
  bool _gameOver = false;
  // This bot's "game_start" came.
  bool _started = false;
  Record _record;
};

}  // namespace zv::bench
