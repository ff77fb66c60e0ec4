#include "server/game/game_room.h"

#include <fmt/format.h>

#include <algorithm>
#include <exception>
#include <utility>

#include "core/json/json.h"
#include "core/log/log.h"
#include "game/network/game_action_message.h"
#include "game/network/match_messages.h"
#include "server/api/log_text.h"
#include "server/game/room_checks.h"

namespace zv::server {

namespace {

Player roomSeatSide(int seat) { return seat == 1 ? Player::player1 : Player::player2; }

std::string roomHashText(std::uint64_t fingerprint) { return fmt::format("{:016x}", fingerprint); }

// A seat's entry as the journal keeps it: its name and its "player_ready".
std::string roomEntryText(const std::string& playerName, const PlayerReadyFields& ready) {
  Json entry = Json::object();
  entry["player_name"] = playerName;
  entry["ready"] = PlayerReady(ready).toJson();
  return entry.dump();
}

RoomSeatEntry roomEntryFrom(const std::string& text) {
  const Json entry = parseJson(text);
  if (!entry.is_object() || !entry.contains("player_name") || !entry["player_name"].is_string() ||
      !entry.contains("ready"))
    throw std::runtime_error("a seat's entry is no entry");
  return RoomSeatEntry{.playerName = entry["player_name"].get<std::string>(),
                       .ready = PlayerReady::fromJson(entry["ready"])};
}

GameActionMessage roomActionFrom(const std::string& text) {
  const MessagePtr message = GameMessage::decode(text);
  const auto* action = dynamic_cast<const GameActionMessage*>(message.get());
  if (!action) throw std::runtime_error("an action row holds a \"" + std::string(message->type()) + "\"");
  return *action;
}

}  // namespace

GameRoom::GameRoom(std::string roomId, const std::vector<CardRef>& catalogue, GameRoomHooks hooks)
    : _roomId(std::move(roomId)), _catalogue(catalogue), _hooks(std::move(hooks)) {}

GameRoom::~GameRoom() = default;

// Lines carry what seats sent (a message's type, a parser's view of a broken frame): escaped.
void GameRoom::_log(const std::string& line) const {
  log::info("[GameRoom {}] {}", printableForLog(_roomId), printableForLog(line));
}

int GameRoom::seatOf(RoomConnectionId connection) const {
  if (connection == 0) return 0;
  for (int seat = 1; seat <= 2; ++seat)
    if (_seat(seat).connection == connection) return seat;
  return 0;
}

bool GameRoom::isSeatAway(int seat) const {
  if (seat != 1 && seat != 2) return false;
  const Seat& held = _seat(seat);
  return held.everJoined && held.connection == 0;
}

std::string GameRoom::_hash() const { return roomHashText(_match->fingerprint()); }

void GameRoom::_sendTo(int seat, const GameMessage& message) {
  if (_replaying || _seat(seat).connection == 0 || !_hooks.send) return;
  _sendText(seat, message.encode());
}

void GameRoom::_tellOpponentAway(int seat, std::int64_t nowMs) {
  if (!_match || _ended) return;
  const Seat& held = _seat(seat);
  if (!held.awaySince) return;
  const std::int64_t leftMs = std::max<std::int64_t>(0, kReconnectGraceMs - (nowMs - *held.awaySince));
  // Whole seconds, rounded up: the seat is held for all of the last one.
  _sendTo(3 - seat, OpponentLinkMessage({.away = true, .secondsLeft = (leftMs + 999) / 1000}));
}

void GameRoom::_tellOpponentBack(int seat, std::int64_t nowMs) {
  if (!_match || _ended) return;
  _sendTo(3 - seat, OpponentLinkMessage({}));
  _tellOpponentAway(3 - seat, nowMs);
}

void GameRoom::_sendText(int seat, const std::string& text) {
  const Seat& held = _seat(seat);
  if (_replaying || held.connection == 0 || !_hooks.send) return;
  _hooks.send(held.connection, text);
}

void GameRoom::_sendInOrder(int seat, const GameMessage& message) {
  Seat& held = _seat(seat);
  if (!_receiving(seat) || held.delivered >= _shared.size()) return _sendTo(seat, message);
  held.afterShared.emplace_back(_shared.size(), message.toJson().dump());
}

void GameRoom::_share(const GameMessage& message) {
  const auto number = static_cast<std::int64_t>(_shared.size()) + 1;
  _shared.push_back(std::make_shared<const std::string>(message.encodeNumbered(number)));
}

bool GameRoom::_receiving(int seat) const {
  const Seat& held = _seat(seat);
  return _match != nullptr && held.connection != 0 && !held.awaitingStart;
}

void GameRoom::_deliver(int seat) {
  Seat& held = _seat(seat);
  if (_replaying || !_receiving(seat)) return;
  if (!held.startSent) {
    if (!_startWritten) return;
    held.startSent = true;
    _sendText(seat, GameStartMessage(_match->gameStartFor(seat)).encodeNumbered(kStartFrame));
  }
  const auto sendAnswers = [&] {
    while (!held.afterShared.empty() && held.afterShared.front().first <= held.delivered) {
      if (_hooks.send) _hooks.send(held.connection, held.afterShared.front().second);
      held.afterShared.pop_front();
    }
  };
  sendAnswers();
  while (held.delivered < _releasable) {
    const std::size_t frame = held.delivered++;
    if (_hooks.sendTracked) {
      _hooks.sendTracked(held.connection, _shared[frame],
                         [this, seat, round = held.sendRound, upTo = frame + 1] { _sentOut(seat, round, upTo); });
    } else {
      if (_hooks.send) _hooks.send(held.connection, *_shared[frame]);
      held.out = held.delivered;
      _reachOutStages();
    }
    sendAnswers();
  }
}

void GameRoom::_sentOut(int seat, std::uint64_t round, std::size_t upTo) {
  Seat& held = _seat(seat);
  // A report of a socket the seat no longer uses, or from before its count started over, is stale.
  if (round != held.sendRound || upTo <= held.out || upTo > held.delivered) return;
  held.out = upTo;
  // A client that takes its frames, however slowly, is reading: its wait starts over.
  held.sendWaitingSince.reset();
  _reachOutStages();
  _flush();
}

void GameRoom::_reachStage(RoomFrameStage stage, std::size_t upTo) {
  std::size_t& reached = _stageReached[static_cast<std::size_t>(stage)];
  while (reached < upTo) {
    ++reached;
    if (_hooks.onFrameStage) _hooks.onFrameStage(stage, static_cast<std::int64_t>(reached));
  }
}

void GameRoom::_reachOutStages() {
  const auto [fewer, more] = std::minmax(_seat(1).out, _seat(2).out);
  _reachStage(RoomFrameStage::outToOneSeat, more);
  _reachStage(RoomFrameStage::outToBothSeats, fewer);
}

void GameRoom::_restartSending(Seat& held, std::size_t from) {
  ++held.sendRound;
  held.delivered = held.out = from;
  held.sendWaitingSince.reset();
}

void GameRoom::_flush() {
  // One write at a time: what changes meanwhile goes with the next one.
  if (!_match || _replaying || !_writes.empty()) return;
  // Frames on their way out are counted once they are out: a crash right after this write then
  // leaves the journal saying what each seat got, no more and no less.
  for (const Seat& held : _seats)
    if (held.connection != 0 && held.out < held.delivered) return;
  JournalWrite write;
  bool changed = false;
  const bool start = !_startJournaled;
  if (start) {
    _startJournaled = true;
    write.start = JournalStart{.seed = static_cast<std::int64_t>(_match->seed()),
                               .seatEntries = {roomEntryText(_seat(1).playerName, *_seat(1).ready),
                                               roomEntryText(_seat(2).playerName, *_seat(2).ready)},
                               .stateHash = _startHash};
    changed = true;
  }
  write.actions = std::exchange(_unwritten, {});
  // Messages no write let go yet (an action's result, the hash or end after it) go with this one.
  changed = changed || !write.actions.empty() || _shared.size() > _releasable;
  for (int seat = 1; seat <= 2; ++seat) {
    Seat& held = _seat(seat);
    // What the seat has been sent: a message the crash of the server kept from it comes again after.
    changed = changed || held.out != held.recorded;
    held.recorded = held.out;
    write.delivered[static_cast<std::size_t>(seat - 1)] = static_cast<std::int64_t>(held.out);
  }
  if (!changed) return;
  const std::uint64_t ticket = _nextTicket++;
  _writes.push_back(PendingWrite{.ticket = ticket, .frames = _shared.size(), .start = start});
  if (_hooks.journal) {
    _hooks.journal(ticket, std::move(write));
  } else {
    _written(ticket);
  }
}

void GameRoom::_written(std::uint64_t ticket) {
  while (!_writes.empty() && _writes.front().ticket <= ticket) {
    const PendingWrite& write = _writes.front();
    _releasable = std::max(_releasable, write.frames);
    _startWritten = _startWritten || write.start;
    _writes.pop_front();
  }
  _reachStage(RoomFrameStage::journaled, _releasable);
  for (int seat = 1; seat <= 2; ++seat) _deliver(seat);
}

void GameRoom::journalWritten(std::uint64_t ticket, std::int64_t /*nowMs*/) {
  _written(ticket);
  _flush();
}

void GameRoom::joinSeat(int seat, RoomConnectionId connection, std::string playerName, std::int64_t nowMs,
                        std::optional<DeckRecord> heldDeck) {
  if (_ended || (seat != 1 && seat != 2) || connection == 0) return;
  Seat& held = _seat(seat);
  if (held.connection != 0 && held.connection != connection && _hooks.close) _hooks.close(held.connection);
  const bool wasAway = held.awaySince.has_value();
  held.connection = connection;
  held.playerName = std::move(playerName);
  held.heldDeck = std::move(heldDeck);
  held.awaySince.reset();
  held.lastPingMs = nowMs;
  held.everJoined = true;
  // A fresh client knows nothing of the match: it starts over from the start.
  _restartSending(held, 0);
  held.startSent = false;
  held.afterShared.clear();
  held.awaitingStart = _match != nullptr;
  _log(fmt::format("seat {} joined", seat));
  _sendTo(seat, JoinAccepted({.playerNumber = seat, .roomId = _roomId}));
  if (wasAway) _tellOpponentBack(seat, nowMs);
  _flush();
}

bool GameRoom::resumeSeat(int seat, RoomConnectionId connection, std::int64_t nowMs,
                          std::optional<std::int64_t> lastHeld) {
  // Also once the room is over: the seat may have missed the end.
  if ((seat != 1 && seat != 2) || connection == 0 || !_seat(seat).everJoined) return false;
  Seat& held = _seat(seat);
  if (held.connection == connection) return true;
  const bool away = held.connection == 0;
  // The seat's client opened a new socket: the one it left behind is done for, noticed or not.
  if (!away && _hooks.close) _hooks.close(held.connection);
  held.connection = connection;
  held.afterShared.clear();
  // What the socket before did not get out of the server goes to this one. The client knows better
  // what it holds: the count lags the frames that got out just before a crash, and a frame out of
  // the server may still have been lost with the socket. A client that joined afresh since has a
  // start to come, which a number from before cannot stand for.
  std::size_t from = held.out;
  if (lastHeld && *lastHeld >= kStartFrame && _match && _startWritten && !held.awaitingStart) {
    from = static_cast<std::size_t>(*lastHeld);
    if (from > _releasable) {
      _log(fmt::format("seat {} says it holds frame {} of the {} sent", seat, from, _releasable));
      from = _releasable;
    }
    held.startSent = true;
  }
  _restartSending(held, from);
  held.awaySince.reset();
  held.lastPingMs = nowMs;
  const std::string holding =
      lastHeld ? fmt::format(", holding frame {}", *lastHeld) : std::string(", naming no frame it holds");
  if (away) {
    _log(fmt::format("seat {} is back after a drop{}", seat, holding));
    _tellOpponentBack(seat, nowMs);
  } else {
    _log(fmt::format("seat {} moved to a new socket{}", seat, holding));
  }
  _deliver(seat);
  _flush();
  return true;
}

void GameRoom::disconnected(RoomConnectionId connection, std::int64_t nowMs) {
  const int seat = seatOf(connection);
  if (seat == 0) return;
  Seat& held = _seat(seat);
  held.connection = 0;
  held.afterShared.clear();
  _restartSending(held, held.out);
  held.awaySince = nowMs;
  _log(fmt::format("seat {} dropped; it keeps its place for {} s", seat, kReconnectGraceMs / 1000));
  _tellOpponentAway(seat, nowMs);
  _flush();
}

void GameRoom::receive(RoomConnectionId connection, const std::string& text, std::int64_t nowMs) {
  const int seat = seatOf(connection);
  // Only a seated socket speaks to the room; the server handles joins.
  if (seat == 0) return;
  MessagePtr message;
  try {
    message = GameMessage::decode(text);
  } catch (const std::exception& error) {
    _log(fmt::format("seat {} sent a frame that is no message: {}", seat, error.what()));
    return;
  }
  const std::string_view type = message->type();
  if (type == PingMessage::kType) {
    // Also once the room is over: the socket is alive while the room is held.
    _sendTo(seat, PongMessage());
  } else if (_ended) {
    // The room is over: nothing but a ping counts.
  } else if (type == PongMessage::kType) {
    // The socket is alive; nothing else to do.
  } else if (type == PlayerReady::kType) {
    _handleReady(seat, static_cast<const PlayerReady&>(*message), nowMs);
  } else if (type == GameActionMessage::kType) {
    _handleAction(seat, static_cast<const GameActionMessage&>(*message), nowMs);
  } else {
    _log(fmt::format("seat {} sent \"{}\", which a client does not send; dropped", seat, type));
  }
  _flush();
}

void GameRoom::_handleReady(int seat, const PlayerReadyFields& ready, std::int64_t nowMs) {
  Seat& held = _seat(seat);
  if (_match) {
    // A client that joined afresh: the same start, then every result so far.
    if (!held.awaitingStart) return;
    held.awaitingStart = false;
    _restartSending(held, 0);
    held.startSent = false;
    _deliver(seat);
    return;
  }
  if (held.ready) return;
  if (const auto refusal = roomDeckRefusal(_catalogue, ready, held.heldDeck ? &*held.heldDeck : nullptr)) {
    // Only this seat hears of it; the other one waits on, and a playable deck may follow.
    _log(fmt::format("seat {}: {}", seat, *refusal));
    _sendTo(seat, JoinRejected({.reason = "Invalid deck"}));
    return;
  }
  // The other seat sees only what reads as an avatar.
  PlayerReadyFields kept = ready;
  kept.avatar = roomAvatar(ready.avatar);
  held.ready = std::move(kept);
  const int other = seat == 1 ? 2 : 1;
  if (!_seat(other).ready) return;
  try {
    _startMatch();
  } catch (const RoomDeckError& error) {
    _log(fmt::format("seat {}: {}", error.seat, error.reason));
    _sendTo(error.seat, JoinRejected({.reason = "Invalid deck"}));
    _seat(error.seat).ready.reset();
    return;
  }
  _afterMatchStep(nowMs);
}

void GameRoom::_startMatch() {
  const std::uint64_t seed = (_hooks.drawSeed ? _hooks.drawSeed() : 0) & 0xFFFF'FFFFULL;
  _match = std::make_unique<RoomMatch>(_catalogue, seed,
                                       RoomSeatEntry{.playerName = _seat(1).playerName, .ready = *_seat(1).ready},
                                       RoomSeatEntry{.playerName = _seat(2).playerName, .ready = *_seat(2).ready});
  // No turn is hashed yet: the first step hashes the one the match begins with.
  _hashedTurn = 0;
  _startHash = _hash();
  _log(fmt::format("match started, seed {}", seed));
  for (int seat = 1; seat <= 2; ++seat) {
    // Each seat gets its start once the journal holds it.
    _seat(seat).awaitingStart = false;
    _restartSending(_seat(seat), 0);
    _seat(seat).startSent = false;
  }
}

void GameRoom::_handleAction(int seat, const GameActionMessage& action, std::int64_t nowMs) {
  if (!_match) {
    _sendTo(seat, ActionResultMessage::invalid(roomSeatSide(seat), action.action, "The match has not started"));
    return;
  }
  std::vector<RoomActionOutcome> outcomes = _match->apply(seat, action);
  if (const std::optional<RoomSplit>& split = _match->split()) return _endSplit(*split, nowMs);
  _relay(outcomes);
  _afterMatchStep(nowMs);
}

void GameRoom::_endSplit(const RoomSplit& split, std::int64_t nowMs) {
  if (_ended) return;
  _ended = true;
  _endedAtMs = nowMs;
  const MatchSplit& parted = split.split;
  const std::string found = parted.refusal ? "refused (" + *parted.refusal + ")" : std::to_string(*parted.found);
  log::error(
      "[GameRoom {}] seat {}'s match and the room's part after its {}: seat {}, here {}; the match ends "
      "without a result",
      printableForLog(_roomId), split.seat, printableForLog(parted.action.action), parted.expected,
      printableForLog(found));
  // Both seats hear it in the order of the match, also one that is away and comes back for it.
  _share(MatchSplitMessage({.action = parted.action.action,
                            .expectedFingerprint = parted.expected,
                            .foundFingerprint = parted.found,
                            .refusal = parted.refusal}));
  if (_hooks.onAbandoned && !_replaying) _hooks.onAbandoned(std::string(kSplitReason));
}

void GameRoom::_relay(const std::vector<RoomActionOutcome>& outcomes) {
  for (const RoomActionOutcome& outcome : outcomes) {
    const Player side = roomSeatSide(outcome.seat);
    if (outcome.refusal) {
      _sendInOrder(outcome.seat, ActionResultMessage::invalid(side, outcome.action.action, *outcome.refusal));
    } else {
      ++_accepted;
      if (!_replaying)
        _unwritten.push_back(JournalAction{.sequence = static_cast<std::int64_t>(_accepted),
                                           .seat = outcome.seat,
                                           .action = outcome.action.toJson().dump()});
      _share(ActionResultMessage::success(side, outcome.action));
      // A stamped action was found equal to the room's at its settled point; any other is the
      // room's once the match waits again.
      if (!_replaying && _hooks.trace.isEnabled(log::Level::Debug))
        _hooks.trace.debug("[Room] fingerprint after {}: {}", printableForLog(outcome.action.action),
                           outcome.action.fingerprint.value_or(_match->sharedFingerprint()));
    }
  }
}

void GameRoom::_afterMatchStep(std::int64_t nowMs) {
  if (!_match || _ended) return;
  std::optional<std::string> hash;
  const auto stateHash = [&]() -> const std::string& {
    if (!hash) hash = _hash();
    return *hash;
  };
  const bool newTurn = _match->turnNumber() != _hashedTurn;
  const std::optional<int> winner = _match->winnerSeat();
  // The journal's last action of a step vouches for the state the step left when the step began a
  // turn (whose hash the seats get anyway), ended the match, or closed a run of unhashed actions: a
  // replay that parts from the match is caught within that run, and a hash costs more than most
  // actions.
  if (!_unwritten.empty() && !_unwritten.back().stateHash &&
      (newTurn || winner || _accepted - _journalHashedAt >= kJournalHashInterval)) {
    _unwritten.back().stateHash = stateHash();
    _journalHashedAt = _accepted;
  }
  if (_hooks.onMatchStep && !_replaying) _hooks.onMatchStep(*_match, _accepted);
  if (newTurn) {
    _hashedTurn = _match->turnNumber();
    _share(StateHashMessage({.turn = _hashedTurn, .hash = stateHash()}));
  }
  if (winner) {
    _end(*winner, _match->overReason(), nowMs);
    return;
  }
  const auto waiting = _match->waitingBattleUnit();
  if (waiting != _waitingUnit) {
    _waitingUnit = waiting;
    _waitingSince = nowMs;
  }
}

void GameRoom::_end(int winner, const std::string& reason, std::int64_t nowMs) {
  if (_ended) return;
  _ended = true;
  _endedAtMs = nowMs;
  _log(fmt::format("match over: winner {} ({})", winner, reason));
  _share(GameOverMessage({.winner = winner, .reason = reason}));
  _result = std::make_pair(winner, reason);
  if (_hooks.onGameOver && !_replaying) _hooks.onGameOver(winner, reason);
}

void GameRoom::tick(std::int64_t nowMs) {
  if (_ended) return;
  _advanceTime(nowMs);
  _flush();
}

void GameRoom::_advanceTime(std::int64_t nowMs) {
  for (int seat = 1; seat <= 2; ++seat) {
    Seat& held = _seat(seat);
    if (held.connection != 0 && held.out < held.delivered) {
      if (!held.sendWaitingSince) {
        held.sendWaitingSince = nowMs;
      } else if (nowMs - *held.sendWaitingSince >= kStalledSendMs) {
        _log(fmt::format("seat {} took no frame for {} s: its socket is closed", seat, kStalledSendMs / 1000));
        const RoomConnectionId stalled = held.connection;
        if (_hooks.close) _hooks.close(stalled);
        disconnected(stalled, nowMs);
        continue;
      }
    }
    if (held.connection != 0 && nowMs - held.lastPingMs >= kPingIntervalMs) {
      held.lastPingMs = nowMs;
      _sendTo(seat, PingMessage());
    }
  }
  _endForAbsence(nowMs);
  if (_ended) return;
  if (_match && _waitingUnit && nowMs - _waitingSince >= kBattleTurnLimitMs) {
    const auto [seat, unitId] = *_waitingUnit;
    _log(fmt::format("seat {} left its unit {} silent for {} ms: it waits", seat, unitId, kBattleTurnLimitMs));
    _waitingUnit.reset();
    GameActionMessage skip({.action = "skip_battle", .unitId = unitId, .timedOut = true});
    _relay(_match->apply(seat, skip));
    _afterMatchStep(nowMs);
  }
}

void GameRoom::_endForAbsence(std::int64_t nowMs) {
  std::array<bool, 2> gone{};
  for (int seat = 1; seat <= 2; ++seat) {
    const Seat& held = _seat(seat);
    gone[static_cast<std::size_t>(seat - 1)] = held.awaySince && nowMs - *held.awaySince > kReconnectGraceMs;
  }
  if (!gone[0] && !gone[1]) return;
  _log(gone[0] && gone[1] ? "both seats stayed away past the grace"
                          : fmt::format("seat {} stayed away past the grace", gone[0] ? 1 : 2));
  if (!_match) {
    _ended = true;
    _endedAtMs = nowMs;
    if (_hooks.onAbandoned) _hooks.onAbandoned(std::string(kDisconnectReason));
    return;
  }
  // Both sides losing at once is a draw.
  const int winner = gone[0] && gone[1] ? 0 : gone[0] ? 2 : 1;
  _end(winner, std::string(kDisconnectReason), nowMs);
}

std::optional<std::string> GameRoom::restore(const JournaledMatch& journal, std::int64_t nowMs) {
  if (_match || _seat(1).everJoined || _seat(2).everJoined) return std::string("the room is in use");
  _replaying = true;
  std::optional<std::string> damage;
  try {
    const std::array<RoomSeatEntry, 2> entries{roomEntryFrom(journal.start.seatEntries[0]),
                                               roomEntryFrom(journal.start.seatEntries[1])};
    for (int seat = 1; seat <= 2; ++seat) {
      Seat& held = _seat(seat);
      held.playerName = entries[static_cast<std::size_t>(seat - 1)].playerName;
      held.ready = entries[static_cast<std::size_t>(seat - 1)].ready;
    }
    _match =
        std::make_unique<RoomMatch>(_catalogue, static_cast<std::uint64_t>(journal.start.seed), entries[0], entries[1]);
    _hashedTurn = 0;
    _startHash = _hash();
    if (_startHash != journal.start.stateHash) throw std::runtime_error("the start deals another match");
    _afterMatchStep(nowMs);
    for (const JournalAction& row : journal.actions) {
      if (row.sequence != static_cast<std::int64_t>(_accepted) + 1)
        throw std::runtime_error(fmt::format("action {} is missing", _accepted + 1));
      if (row.seat != 1 && row.seat != 2) throw std::runtime_error(fmt::format("action {} has no seat", row.sequence));
      const GameActionMessage action = roomActionFrom(row.action);
      const std::vector<RoomActionOutcome> outcomes = _match->apply(row.seat, action);
      if (outcomes.size() != 1 || outcomes.front().refusal || outcomes.front().seat != row.seat ||
          !(outcomes.front().action == action))
        throw std::runtime_error(fmt::format("action {} (\"{}\") is not taken again", row.sequence, action.action));
      _relay(outcomes);
      _afterMatchStep(nowMs);
      if (row.stateHash && *row.stateHash != _hash())
        throw std::runtime_error(fmt::format("the state after action {} hashes otherwise", row.sequence));
    }
    for (int seat = 1; seat <= 2; ++seat) {
      const std::int64_t had = journal.delivered[static_cast<std::size_t>(seat - 1)];
      if (had < 0 || had > static_cast<std::int64_t>(_shared.size()))
        throw std::runtime_error(fmt::format("seat {} holds more than the match said", seat));
    }
  } catch (const RoomDeckError& error) {
    damage = fmt::format("seat {}: {}", error.seat, error.reason);
  } catch (const std::exception& error) {
    damage = error.what();
  }
  _replaying = false;
  if (damage) return damage;

  _startJournaled = true;
  _startWritten = true;
  _releasable = _shared.size();
  // What went before the restart is no news.
  _stageReached.fill(_shared.size());
  for (int seat = 1; seat <= 2; ++seat) {
    Seat& held = _seat(seat);
    const auto had = static_cast<std::size_t>(journal.delivered[static_cast<std::size_t>(seat - 1)]);
    held.delivered = held.out = held.recorded = had;
    // The first frame a seat gets comes after its start.
    held.startSent = had > 0;
    held.everJoined = true;
    held.awaySince = nowMs;
    held.lastPingMs = nowMs;
  }
  _log(fmt::format("match rebuilt from {} actions at turn {}; both seats have {} s to come back",
                   journal.actions.size(), _match->turnNumber(), kReconnectGraceMs / 1000));
  // A match whose last action ended it: its result was not stored yet.
  if (_result && _hooks.onGameOver) _hooks.onGameOver(_result->first, _result->second);
  return std::nullopt;
}

}  // namespace zv::server
