#include "server/game/game_room.h"

#include <fmt/format.h>

#include <exception>
#include <utility>

#include "core/log/log.h"
#include "game/network/game_action_message.h"
#include "game/network/match_messages.h"

namespace zv::server {

namespace {

Player roomSeatSide(int seat) { return seat == 1 ? Player::player1 : Player::player2; }

std::string roomHashText(std::uint64_t fingerprint) { return fmt::format("{:016x}", fingerprint); }

}  // namespace

GameRoom::GameRoom(std::string roomId, const std::vector<CardRef>& catalogue, GameRoomHooks hooks)
    : _roomId(std::move(roomId)), _catalogue(catalogue), _hooks(std::move(hooks)) {}

GameRoom::~GameRoom() = default;

void GameRoom::_log(const std::string& line) const { log::info("[GameRoom {}] {}", _roomId, line); }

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

void GameRoom::_sendTo(int seat, const GameMessage& message) {
  const Seat& held = _seat(seat);
  if (held.connection == 0 || !_hooks.send) return;
  _hooks.send(held.connection, message.toJson().dump());
}

void GameRoom::_share(const GameMessage& message) {
  _shared.push_back(message.toJson().dump());
  for (int seat = 1; seat <= 2; ++seat) {
    Seat& held = _seat(seat);
    // A seat away, or one whose fresh client has not had the start yet, catches up later.
    if (held.connection == 0 || held.awaitingStart) continue;
    _catchUp(seat);
  }
}

void GameRoom::_catchUp(int seat) {
  Seat& held = _seat(seat);
  while (held.connection != 0 && held.delivered < _shared.size()) {
    if (_hooks.send) _hooks.send(held.connection, _shared[held.delivered]);
    ++held.delivered;
  }
}

void GameRoom::joinSeat(int seat, RoomConnectionId connection, std::string playerName, std::int64_t nowMs) {
  if (_ended || (seat != 1 && seat != 2) || connection == 0) return;
  Seat& held = _seat(seat);
  if (held.connection != 0 && held.connection != connection && _hooks.close) _hooks.close(held.connection);
  held.connection = connection;
  held.playerName = std::move(playerName);
  held.awaySince.reset();
  held.lastPingMs = nowMs;
  held.everJoined = true;
  // A fresh client knows nothing of the match: it starts over from the start.
  held.delivered = 0;
  held.awaitingStart = _match != nullptr;
  _log(fmt::format("seat {} joined", seat));
  _sendTo(seat, JoinAccepted({.playerNumber = seat, .roomId = _roomId}));
}

bool GameRoom::resumeSeat(int seat, RoomConnectionId connection, std::int64_t nowMs) {
  // Also once the room is over: the seat may have missed the end.
  if ((seat != 1 && seat != 2) || connection == 0 || !_seat(seat).everJoined) return false;
  Seat& held = _seat(seat);
  if (held.connection == connection) return true;
  const bool away = held.connection == 0;
  // The seat's client opened a new socket: the one it left behind is done for, noticed or not.
  if (!away && _hooks.close) _hooks.close(held.connection);
  held.connection = connection;
  held.awaySince.reset();
  held.lastPingMs = nowMs;
  if (away) {
    _log(fmt::format("seat {} is back after a drop", seat));
  } else {
    _log(fmt::format("seat {} moved to a new socket", seat));
  }
  if (!held.awaitingStart) _catchUp(seat);
  return true;
}

void GameRoom::disconnected(RoomConnectionId connection, std::int64_t nowMs) {
  const int seat = seatOf(connection);
  if (seat == 0) return;
  Seat& held = _seat(seat);
  held.connection = 0;
  held.awaySince = nowMs;
  _log(fmt::format("seat {} dropped; it keeps its place for {} s", seat, kReconnectGraceMs / 1000));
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
}

void GameRoom::_handleReady(int seat, const PlayerReadyFields& ready, std::int64_t nowMs) {
  Seat& held = _seat(seat);
  if (_match) {
    // A client that joined afresh: the same start, then every result so far.
    if (!held.awaitingStart) return;
    held.awaitingStart = false;
    held.delivered = 0;
    _sendTo(seat, GameStartMessage(_match->gameStartFor(seat)));
    _catchUp(seat);
    return;
  }
  if (held.ready) return;
  if (const auto refusal = RoomMatch::deckRefusal(_catalogue, ready)) {
    // Only this seat hears of it; the other one waits on, and a playable deck may follow.
    _log(fmt::format("seat {}: {}", seat, *refusal));
    _sendTo(seat, JoinRejected({.reason = "Invalid deck"}));
    return;
  }
  held.ready = ready;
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
  _log(fmt::format("match started, seed {}", seed));
  for (int seat = 1; seat <= 2; ++seat) {
    _seat(seat).awaitingStart = false;
    _seat(seat).delivered = 0;
    _sendTo(seat, GameStartMessage(_match->gameStartFor(seat)));
  }
}

void GameRoom::_handleAction(int seat, const GameActionMessage& action, std::int64_t nowMs) {
  if (!_match) {
    _sendTo(seat, ActionResultMessage::invalid(roomSeatSide(seat), action.action, "The match has not started"));
    return;
  }
  _relay(_match->apply(seat, action));
  _afterMatchStep(nowMs);
}

void GameRoom::_relay(const std::vector<RoomActionOutcome>& outcomes) {
  for (const RoomActionOutcome& outcome : outcomes) {
    const Player side = roomSeatSide(outcome.seat);
    if (outcome.refusal) {
      _sendTo(outcome.seat, ActionResultMessage::invalid(side, outcome.action.action, *outcome.refusal));
    } else {
      ++_accepted;
      _share(ActionResultMessage::success(side, outcome.action));
    }
  }
}

void GameRoom::_afterMatchStep(std::int64_t nowMs) {
  if (!_match || _ended) return;
  if (_hooks.onMatchStep) _hooks.onMatchStep(*_match, _accepted);
  if (_match->turnNumber() != _hashedTurn) {
    _hashedTurn = _match->turnNumber();
    _share(StateHashMessage({.turn = _hashedTurn, .hash = roomHashText(_match->fingerprint())}));
  }
  if (const auto winner = _match->winnerSeat()) {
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
  if (_hooks.onGameOver) _hooks.onGameOver(winner, reason);
}

void GameRoom::tick(std::int64_t nowMs) {
  if (_ended) return;
  for (int seat = 1; seat <= 2; ++seat) {
    Seat& held = _seat(seat);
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
    GameActionMessage skip({.action = "skip_battle", .unitId = unitId});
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

}  // namespace zv::server
