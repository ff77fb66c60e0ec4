/*
 * Plays one seat of a match against a game server over a websocket and records how fast and how
 * consistently the server answers. run() drives _play(), which connects, joins and then reads
 * frames in a loop; _handle() digests each frame and may return one reply, whose action
 * _nextAction() picks from a local copy of the match. The two bots of a room share that copy and
 * the list of frames applied to it: whichever bot gets a frame first applies it, the other only
 * compares. Nothing here locks the copy, so both bots of a room must run on the same strand.
 */
#include "bench/game_server_load/load_bot.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <fmt/format.h>

#include <exception>
#include <functional>
#include <string_view>

#include "game/game_state.h"
#include "game/orchestration/game_manager.h"
#include "game/orchestration/setup_executor.h"

namespace zv::bench {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

namespace {

// A bot keeps this many error texts; the counters go on counting past them.
constexpr std::size_t kKeptErrors = 5;

// Equal texts are sure to give equal std::hash values only within one run of a program, so digests
// may be compared between bots of this process but not stored for a later run.
std::uint64_t loadDigest(std::string_view text) { return std::hash<std::string_view>{}(text); }

// Seats count from 1; a value other than 1 is taken as the second player.
Player loadSide(int seat) { return seat == 1 ? Player::player1 : Player::player2; }

// Keeps the fraction: 1,500 microseconds become 1.5, where a cast to whole milliseconds would give
// 1.
double loadMilliseconds(LoadClock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

}  // namespace

// Hands out send times on a fixed timetable. Only the first claim looks at now: with an offset of
// 200 ms and an interval of 1 s, a first claim at 0 gives 200 ms, then 1,200, then 2,200, however
// late the later claims come. A slot may therefore lie in the past, and the caller then sends at
// once.
LoadClock::time_point LoadRoomPace::claim(LoadClock::time_point now) {
  std::lock_guard lock(_mutex);
  _next = _next ? *_next + _interval : now + _offset;
  return *_next;
}

// The socket, the thinking timer and close() all use this executor. The pace may be null: actions
// are then due the context's think time after they were chosen.
LoadBot::LoadBot(asio::any_io_executor strand, LoadContext& context, const LoadRoomPlan& room, int seat,
                 LoadRoomPace* pace, LoadRoomCopy& copy)
    : _ws(std::move(strand)),
      _context(context),
      _room(room),
      _seat(seat),
      _pace(pace),
      _copy(copy),
      _match(copy.match) {}

LoadBot::~LoadBot() = default;

// Only notes the text: the bot plays on, and callers raise the reordered and desynced counters
// themselves.
void LoadBot::_fail(std::string text) {
  if (_record.errors.size() < kKeptErrors) _record.errors.push_back(std::move(text));
}

// May be called from another thread, since the work is dispatched to the bot's executor. The bot
// must outlive that work, which holds a bare this.
void LoadBot::close() {
  asio::dispatch(_ws.get_executor(), [this] {
    // Set before the socket goes down, so that the read or write this breaks off is not recorded
    // as an error.
    _closing = true;
    beast::error_code ignored;
    // Ends the TCP connection without a websocket closing handshake. The error is dropped because
    // the socket may not be connected at all.
    beast::get_lowest_layer(_ws).socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(_ws).close();
  });
}

// The message is held by reference across the write, so the caller must keep it alive until the
// await ends. A false result means the connection is of no more use.
asio::awaitable<bool> LoadBot::_send(const GameMessage& message) {
  // The text must stay in this coroutine's frame: the buffer handed to the write only points at
  // it.
  const std::string text = message.toJson().dump();
  beast::error_code error;
  _ws.text(true);
  auto writing = _ws.async_write(asio::buffer(text), asio::redirect_error(asio::use_awaitable, error));
  co_await std::move(writing);
  if (error && !_closing) _fail("could not send " + std::string(message.type()) + ": " + error.message());
  co_return !error;
}

asio::awaitable<void> LoadBot::run() {
  try {
    auto playing = _play();
    co_await std::move(playing);
  } catch (const std::exception& caught) {
    _fail(std::string("the bot stopped: ") + caught.what());
  }
  // Actions sent or queued that got neither a result nor a refusal before the connection ended.
  _record.stillPending = static_cast<std::int64_t>(_pending.size());
  // Set on every way out, a failed connect included, so that nobody waits for a bot that has gone.
  idle = true;
  ended = true;
}

// Each step up to the handshake runs only if the one before left no error, so a single check
// afterwards covers them all.
asio::awaitable<void> LoadBot::_play() {
  beast::error_code error;
  auto connecting =
      beast::get_lowest_layer(_ws).async_connect(_context.server, asio::redirect_error(asio::use_awaitable, error));
  co_await std::move(connecting);
  if (!error) {
    // A player's frames are small and each waits for an answer: they go out at once.
    beast::get_lowest_layer(_ws).socket().set_option(asio::ip::tcp::no_delay(true), error);
  }
  if (!error) {
    _ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
    const std::string host = "127.0.0.1";
    // Seats count from 1 and the list from 0: seat 2 reads entry 1. The key is not escaped, so it
    // must already be fit for a query string.
    const std::string target = "/?seatKey=" + _room.seats[_seat - 1].seatKey;
    auto handshaking = _ws.async_handshake(host, target, asio::redirect_error(asio::use_awaitable, error));
    co_await std::move(handshaking);
  }
  if (error) {
    _fail("could not connect: " + error.message());
    co_return;
  }

  const LoadSeatPlan& plan = _room.seats[_seat - 1];
  bool open = true;
  {
    const JoinRequest join(
        {.playerName = plan.username, .version = "1.0.0", .token = plan.gameToken, .roomId = _room.roomId});
    auto joining = _send(join);
    open = co_await std::move(joining);
  }

  beast::flat_buffer buffer;
  while (open) {
    buffer.clear();
    auto reading = _ws.async_read(buffer, asio::redirect_error(asio::use_awaitable, error));
    co_await std::move(reading);
    if (error) {
      if (!_closing) _fail("the server closed the socket: " + error.message());
      break;
    }
    // Taken before decoding, so that the bot's own parsing and replaying do not count as the
    // server's latency.
    const LoadClock::time_point receivedAt = LoadClock::now();
    ++framesReceived;
    const std::string text = beast::buffers_to_string(buffer.data());
    MessagePtr message;
    try {
      message = GameMessage::decode(text);
    } catch (const std::exception& caught) {
      _fail(std::string("a frame that is no message: ") + caught.what());
      // A frame that cannot be decoded costs only itself; the loop reads on.
      continue;
    }
    std::vector<MessagePtr> answers;
    try {
      answers = _handle(*message, text, receivedAt);
    } catch (const std::exception& caught) {
      _fail(fmt::format("handling \"{}\" failed: {}", message->type(), caught.what()));
      // An idle bot picks no more actions but goes on reading, so later frames are still compared
      // and the shared copy still advances.
      idle = true;
    }
    for (const MessagePtr& answer : answers) {
      if (answer->type() == GameActionMessage::kType) {
        // The entry _handle() has just queued. The reference stays good across the waits below
        // because entries are removed only while handling a frame, and no frame is read until this
        // send is done.
        Pending& action = _pending.back();
        const LoadClock::time_point now = LoadClock::now();
        action.dueAt = _pace ? _pace->claim(now) : now + _context.thinkTime;
        if (action.dueAt > now) {
          // close() does not cancel this timer; the send after it then fails and ends the loop.
          asio::steady_timer thinking(_ws.get_executor(), action.dueAt);
          auto waiting = thinking.async_wait(asio::redirect_error(asio::use_awaitable, error));
          co_await std::move(waiting);
        }
        action.sentAt = LoadClock::now();
        // Fixed at the send, so an action that leaves before measuring begins stays out of the
        // figures even if its result comes later.
        action.measured = _context.measuring;
        if (action.measured && !_record.firstSend) _record.firstSend = action.sentAt;
      }
      auto sending = _send(*answer);
      if (!co_await std::move(sending)) {
        open = false;
        break;
      }
    }
  }
}

// Brings the bot's state up to date with the frame first and only then looks for an action. Pings,
// pongs and join replies return early, so they never set off a move.
std::vector<MessagePtr> LoadBot::_handle(const GameMessage& message, std::string_view text,
                                         LoadClock::time_point receivedAt) {
  std::vector<MessagePtr> answers;
  const std::string_view type = message.type();
  if (type == PingMessage::kType) {
    answers.push_back(std::make_unique<PongMessage>());
    return answers;
  }
  if (type == PongMessage::kType) return answers;
  if (type == JoinAccepted::kType) {
    const auto& accepted = static_cast<const JoinAccepted&>(message);
    if (accepted.playerNumber != _seat) _fail(fmt::format("seated as {} instead of {}", accepted.playerNumber, _seat));
    const LoadSeatPlan& plan = _room.seats[_seat - 1];
    answers.push_back(std::make_unique<PlayerReady>(PlayerReadyFields{
        .championId = plan.deck.champion, .castleId = plan.deck.castle, .deckCardIds = plan.deck.cards}));
    return answers;
  }
  if (type == JoinRejected::kType) {
    _fail("join refused: " + static_cast<const JoinRejected&>(message).reason);
    idle = true;
    return answers;
  }
  if (type == GameStartMessage::kType) {
    _start(static_cast<const GameStartMessage&>(message));
  } else if (type == ActionResultMessage::kType) {
    const auto& result = static_cast<const ActionResultMessage&>(message);
    if (result.isInvalid()) {
      _fail(fmt::format("\"{}\" refused: {}", result.action, result.reason.value_or("")));
      // A refusal reaches only its sender and answers the action in flight.
      if (!_pending.empty() && result.player == _seat) {
        // A refusal is kept out of the shared frames: the other seat never gets it, and an extra
        // entry would shift every later comparison.
        ++refused;
        _pending.pop_front();
        --inFlight;
      }
    } else {
      _applyResult(result, receivedAt, _recordShared(text));
    }
  } else if (type == StateHashMessage::kType) {
    // Only the first bot to get the hash checks it, while the copy stands exactly at that point;
    // by the time the second gets it, the copy may have moved on.
    if (_recordShared(text)) _checkHash(static_cast<const StateHashMessage&>(message));
  } else if (type == GameOverMessage::kType) {
    _recordShared(text);
    _gameOver = true;
  }
  // Phase changes, draws and the other state messages are not needed: the copy of the match knows.

  if (!_pending.empty() || idle) return answers;
  // Reached only with nothing in flight, so a bot has at most one action waiting for its answer.
  std::optional<GameActionMessage> next = _nextAction();
  if (!next) return answers;
  // Counted before the stop order is read, so that whoever waits for the bots in flight sees either
  // this action or the bot declining to send it.
  ++inFlight;
  if (_context.stopSending) {
    --inFlight;
    idle = true;
    return answers;
  }
  // When it falls due and when it leaves are set as it is written.
  _pending.push_back(Pending{.action = *next, .dueAt = receivedAt, .sentAt = receivedAt});
  ++sent;
  answers.push_back(std::make_unique<GameActionMessage>(std::move(*next)));
  return answers;
}

// Returns true for the bot that must apply the frame. If the other bot has taken three frames,
// this bot's first three are compared with them and give false; its fourth is new, is appended and
// gives true.
bool LoadBot::_recordShared(std::string_view text) {
  const std::uint64_t digest = loadDigest(text);
  const std::size_t at = _record.shared.size();
  _record.shared.push_back(digest);
  if (at < _copy.taken.size()) {
    // The other seat's bot had it first: the same frame must stand in the same place.
    if (_copy.taken[at] != digest) {
      ++_record.reordered;
      _fail(fmt::format("frame {} differs from the one the other seat got", at + 1));
    }
    return false;
  }
  // This bot's list is never longer than the shared one, so the digest lands at the same index in
  // both.
  _copy.taken.push_back(digest);
  return true;
}

// Not run through _recordShared(), as the message names the receiver's own side and so differs
// between the seats.
void LoadBot::_start(const GameStartFields& start) {
  if (_started) {
    _fail("a second game_start");
    return;
  }
  _started = true;
  if (start.yourPlayer != _seat) _fail(fmt::format("game_start names side {} for seat {}", start.yourPlayer, _seat));
  if (!start.seed) {
    _fail("game_start without a seed");
    idle = true;
    return;
  }
  // The room's own copy is built from the same choices: the ids the server filled in and the decks
  // both seats sent. Its start must then be the one the server sent, dealt hands and decks included.
  const auto entry = [&](int seat) {
    const bool first = seat == 1;
    return server::RoomSeatEntry{.playerName = _room.seats[seat - 1].username,
                                 .ready = PlayerReadyFields{.championId = first ? start.p1Champion : start.p2Champion,
                                                            .castleId = first ? start.p1Castle : start.p2Castle,
                                                            .deckCardIds = _room.seats[seat - 1].deck.cards,
                                                            .relicId = first ? start.p1Relic : start.p2Relic}};
  };
  // The room's other bot may have built the copy already; its start is the same all match long.
  if (!_match)
    _match = std::make_unique<server::RoomMatch>(_context.catalogue, static_cast<std::uint64_t>(*start.seed), entry(1),
                                                 entry(2));
  // Both bots check this, each against the start meant for its own seat.
  if (_match->gameStartFor(_seat) != start) {
    ++_record.desynced;
    _fail("the match built from game_start does not deal what the server dealt");
  }
  turn = _match->turnNumber();
  started = true;
}

// The bookkeeping for this bot's own action is done whether or not it got the frame first; only
// the first bot replays the action.
void LoadBot::_applyResult(const ActionResultMessage& result, LoadClock::time_point receivedAt, bool first) {
  ++resultsReceived;
  if (result.player == _seat) {
    if (_pending.empty()) {
      ++_record.reordered;
      _fail(fmt::format("a result for \"{}\" that this bot did not send", result.action));
    } else {
      const Pending sentAction = std::move(_pending.front());
      _pending.pop_front();
      --inFlight;
      ++_record.answered;
      if (sentAction.action.action != result.action || sentAction.action.unitId != result.unitId) {
        ++_record.reordered;
        _fail(fmt::format("sent \"{}\", answered \"{}\"", sentAction.action.action, result.action));
      }
      if (sentAction.measured) {
        // Counted from the due time, so lateness in sending shows up here: due at 100 ms, sent at
        // 130 and answered at 180 gives 80, while the figure below gives 50.
        _record.latenciesMs[sentAction.action.action].push_back(loadMilliseconds(receivedAt - sentAction.dueAt));
        _record.sentToResultMs.push_back(loadMilliseconds(receivedAt - sentAction.sentAt));
        _record.lastResult = receivedAt;
      }
    }
  }
  if (!_started || !_match) {
    ++_record.desynced;
    _fail("an action result before game_start");
    return;
  }
  if (!first) {
    // The other bot has already played this action on the shared copy; applying it again would
    // play it twice.
    turn = _match->turnNumber();
    return;
  }
  const GameActionMessage action = GameActionMessage::fromActionResult(result);
  const std::vector<server::RoomActionOutcome> outcomes = _match->apply(static_cast<int>(result.player), action);
  // The copy agrees only if it yields exactly one outcome, unrefused, that repeats the same
  // action.
  const bool applied = outcomes.size() == 1 && !outcomes.front().refusal && outcomes.front().action == action;
  if (!applied) {
    ++_record.desynced;
    _fail(fmt::format("the bot's copy of the match did not take \"{}\" as the server did{}", result.action,
                      outcomes.empty() || !outcomes.front().refusal ? "" : ": " + *outcomes.front().refusal));
  }
  turn = _match->turnNumber();
}

void LoadBot::_checkHash(const StateHashFields& hash) {
  if (!_match) return;
  // Compared as text, so the zero padding matters: 0xab becomes 00000000000000ab.
  const std::string own = fmt::format("{:016x}", _match->fingerprint());
  if (hash.turn != _match->turnNumber() || hash.hash != own) {
    ++_record.desynced;
    _fail(fmt::format("turn {} hash {} from the server, turn {} hash {} here", hash.turn, hash.hash,
                      _match->turnNumber(), own));
  }
}

// Plays the shortest legal course: places champion and castle, discards when asked, skips battles
// and ends its main phases. An empty result means there is nothing to do until another frame
// arrives, or, with idle set, for good.
std::optional<GameActionMessage> LoadBot::_nextAction() {
  if (!_started || !_match || _gameOver || _match->isOver()) {
    // Before game_start the bot is merely waiting, so it must not be marked idle yet.
    if (_started && _match) idle = true;
    return std::nullopt;
  }
  GameManager& engine = _match->engine();
  const GameState& state = *engine.gameState;
  const Player side = loadSide(_seat);
  // The limit itself is still played: with a limit of 30 the bot stops once the copy reaches turn
  // 31.
  if (state.turnNumber > _context.turnLimit) {
    idle = true;
    return std::nullopt;
  }
  if (engine.isInMulliganPhase()) {
    // This side is done and waits for the other.
    if (state.getPlayerState(side).hasUsedMulligan) return std::nullopt;
    return GameActionMessage({.action = "mulligan_done", .cardIndex = 0});
  }
  if (state.phase == GamePhase::setup) {
    const SetupExecutor& setup = *engine.setupExecutor;
    const SetupSubPhase step = side == Player::player1 ? setup.player1SubPhase : setup.player2SubPhase;
    if (step == SetupSubPhase::placeChampion) {
      const auto cells = setup.validChampionPositionsFor(side);
      // The throw is caught around _handle(), which records it and leaves the bot idle.
      if (cells.empty()) throw std::runtime_error("no cell for the champion");
      return GameActionMessage::placeChampion(cells.front().row, cells.front().col);
    }
    if (step == SetupSubPhase::placeCastle) {
      const auto cells = setup.validCastlePositionsFor(side);
      if (cells.empty()) throw std::runtime_error("no cell for the castle");
      return GameActionMessage::placeCastle(cells.front().row, cells.front().col);
    }
    return std::nullopt;
  }
  if (const auto discard = _match->waitingDiscard(); discard && discard->first == _seat)
    return server::roomNewestCardsDiscard(state.getPlayerState(side));
  if (const auto waiting = _match->waitingBattleUnit(); waiting && waiting->first == _seat)
    return GameActionMessage({.action = "skip_battle", .unitId = waiting->second});
  // Comes after the discard and battle checks, so a decision the match is waiting for goes out
  // before the phase is ended.
  if (state.phase == GamePhase::mainPhase && state.currentPlayer == side) return GameActionMessage::endPhase();
  return std::nullopt;
}

}  // namespace zv::bench
