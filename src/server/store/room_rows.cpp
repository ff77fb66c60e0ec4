/*
 * Runs the SQL that creates rooms and seats, changes their keys and status, and tells what a
 * player is busy with. Each function works in the SqlSession it is given and opens no transaction,
 * so the caller decides which steps belong together. A caller that changes what a player is busy
 * with calls lockPlayer first, then engagementOf, and writes last.
 */
#include "server/store/room_rows.h"

#include "server/security/secrets.h"

namespace zv::server::rooms {

NewRoom insertRoom(SqlSession& session, std::string_view kind, std::string_view status, std::int64_t now) {
  NewRoom room{newRecordId(), newRecordId()};
  // $5 is bound once and used twice, so a new room starts with updated_at equal to created_at.
  session.execute(
      "INSERT INTO rooms (id, match_id, kind, status, created_at, updated_at) VALUES ($1, $2, $3, $4, $5, $5)",
      {room.roomId, room.matchId, std::string(kind), std::string(status), now});
  return room;
}

void insertSeat(SqlSession& session, std::string_view roomId, int seat, std::string_view userId,
                std::string_view deckId, const SeatKeyDigests* keys) {
  // The order of the list is the order of $1 to $8: four values here, then four for the keys.
  SqlParams params{std::string(roomId), std::int64_t{seat}, std::string(userId), std::string(deckId)};
  if (keys != nullptr) {
    params.insert(params.end(),
                  {keys->seatKeyDigest, keys->seatKeyExpiresAt, keys->gameTokenDigest, keys->gameTokenExpiresAt});
  } else {
    // Without keys the last four places are still filled, so the one statement serves both cases.
    params.insert(params.end(), 4, std::monostate{});
  }
  session.execute(
      "INSERT INTO room_seats (room_id, seat, user_id, deck_id, seat_key_hash, seat_key_expires_at, game_token_hash, "
      "game_token_expires_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8)",
      params);
}

void setSeatKeys(SqlSession& session, std::string_view roomId, int seat, const SeatKeyDigests& keys) {
  session.execute(
      "UPDATE room_seats SET seat_key_hash = $3, seat_key_expires_at = $4, game_token_hash = $5, "
      "game_token_expires_at = $6 WHERE room_id = $1 AND seat = $2",
      {std::string(roomId), std::int64_t{seat}, keys.seatKeyDigest, keys.seatKeyExpiresAt, keys.gameTokenDigest,
       keys.gameTokenExpiresAt});
}

void setRoomStatus(SqlSession& session, std::string_view roomId, std::string_view status, std::int64_t now) {
  session.execute("UPDATE rooms SET status = $2, updated_at = $3 WHERE id = $1",
                  {std::string(roomId), std::string(status), now});
}

// A match outranks a hosted lobby, and both outrank the queue. An open room is only noted while
// the loop goes on, so a player with an 'open' and a 'playing' room gets inMatch in whichever
// order the rows come.
Engagement engagementOf(SqlSession& session, std::string_view userId) {
  auto engagement = Engagement::free;
  for (const auto& row : session.query("SELECT r.status FROM room_seats s JOIN rooms r ON r.id = s.room_id "
                                       "WHERE s.user_id = $1 AND r.status IN ('open', 'ready', 'playing')",
                                       {std::string(userId)})) {
    if (row.text(0) == kOpen) {
      engagement = Engagement::hostingLobby;
    } else {
      return Engagement::inMatch;
    }
  }
  if (engagement != Engagement::free) return engagement;
  if (session.queryOne("SELECT user_id FROM matchmaking_queue WHERE user_id = $1", {std::string(userId)})) {
    return Engagement::queued;
  }
  return Engagement::free;
}

void lockPlayer(SqlSession& session, std::string_view userId) {
  // NO KEY UPDATE leaves the key-share locks of new seats and queue entries that name the player
  // free, so the lock never holds up a pairing on another instance.
  if (session.dialect() == SqlDialect::postgres) {
    // The row is thrown away; the select runs for its lock.
    session.query("SELECT id FROM users WHERE id = $1 FOR NO KEY UPDATE", {std::string(userId)});
  }
}

void dropJournal(SqlSession& session, std::string_view roomId) {
  session.execute("DELETE FROM room_actions WHERE room_id = $1", {std::string(roomId)});
  session.execute("DELETE FROM room_deliveries WHERE room_id = $1", {std::string(roomId)});
  session.execute("DELETE FROM room_matches WHERE room_id = $1", {std::string(roomId)});
}

std::optional<std::string> opponentName(SqlSession& session, std::string_view roomId, int seat) {
  // Seats are 1 and 2, so "not this seat" leaves at most one row, and none while the lobby waits
  // for its guest.
  const auto row = session.queryOne(
      "SELECT u.username FROM room_seats s JOIN users u ON u.id = s.user_id WHERE s.room_id = $1 AND s.seat <> $2",
      {std::string(roomId), std::int64_t{seat}});
  if (!row) return std::nullopt;
  return row->text(0);
}

}  // namespace zv::server::rooms
