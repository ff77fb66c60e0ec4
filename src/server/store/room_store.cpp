/*
 * Moves rooms through their life in the database: lobbies open and fill, seats are claimed with
 * digests, and matches end with new ratings or are given up. Methods run their steps inside a
 * database transaction and share the row helpers of the rooms namespace. Where two calls may
 * compete, the deciding step is an UPDATE that names the expected status or token, and its changed
 * or returned row tells who won. Creating or joining a lobby locks the player before asking what
 * that player is busy with.
 */
#include "server/store/room_store.h"

#include <algorithm>

#include "server/security/secrets.h"
#include "server/store/room_rows.h"

namespace zv::server {

namespace {

// The column order is what lobbyFromRow reads by position, so change both together. The guest
// comes through a LEFT JOIN because a waiting lobby has none; an inner join would hide such
// lobbies.
constexpr std::string_view kLobbySelect =
    "SELECT l.id, l.name, l.status, l.host_user_id, h.username, h.current_elo, l.guest_user_id, g.username, "
    "l.room_id, r.match_id, l.created_at FROM lobbies l JOIN users h ON h.id = l.host_user_id "
    "LEFT JOIN users g ON g.id = l.guest_user_id JOIN rooms r ON r.id = l.room_id";

// Sweeps end at most this many rooms at a time, so that one sweep never holds the rooms for long.
constexpr std::int64_t kSweepBatch = 500;

// Columns 6 and 7, the guest's id and name, are read as optional since they are NULL until someone
// joins.
LobbyRecord lobbyFromRow(const SqlRow& row) {
  return LobbyRecord{.id = row.text(0),
                     .name = row.text(1),
                     .status = row.text(2),
                     .hostUserId = row.text(3),
                     .hostUsername = row.text(4),
                     .hostElo = row.integer(5),
                     .guestUserId = row.optionalText(6),
                     .guestUsername = row.optionalText(7),
                     .roomId = row.text(8),
                     .matchId = row.text(9),
                     .createdAt = row.integer(10)};
}

std::optional<LobbyRecord> readLobby(SqlSession& session, std::string_view lobbyId) {
  const auto row = session.queryOne(std::string(kLobbySelect) + " WHERE l.id = $1", {std::string(lobbyId)});
  if (!row) return std::nullopt;
  return lobbyFromRow(*row);
}

// Builds an answer without a value; the engagement matters when the refusal is busy.
template <typename T>
LobbyOutcome<T> refused(LobbyRefusal refusal, Engagement engagement = Engagement::free) {
  return LobbyOutcome<T>{refusal, engagement, std::nullopt};
}

// Ends a room that is not over: its lobby closes, a search matched to it is dropped and the seats'
// game tokens stop working. False when the room is unknown or over already.
bool endRoom(SqlSession& session, std::string_view roomId, std::string_view status, std::string_view reason,
             std::int64_t now) {
  // The status test lets a room end once: a second call changes no row and returns before the
  // clean-up below.
  const auto changed = session.execute(
      "UPDATE rooms SET status = $2, end_reason = $3, updated_at = $4 "
      "WHERE id = $1 AND status IN ('open', 'ready', 'playing')",
      {std::string(roomId), std::string(status), std::string(reason), now});
  if (changed == 0) return false;
  session.execute("UPDATE lobbies SET status = 'closed', updated_at = $2 WHERE room_id = $1 AND status <> 'closed'",
                  {std::string(roomId), now});
  session.execute("DELETE FROM matchmaking_queue WHERE room_id = $1", {std::string(roomId)});
  // Only the game token is cleared. The seat key digest stays, which is why seatKeyHolds can still
  // say yes for an ended room.
  session.execute("UPDATE room_seats SET game_token_hash = NULL, game_token_expires_at = NULL WHERE room_id = $1",
                  {std::string(roomId)});
  rooms::dropJournal(session, roomId);
  return true;
}

}  // namespace

std::vector<LobbyRecord> RoomStore::openLobbies(std::string_view viewerId, int limit) {
  return _database.transaction([&](SqlSession& session) {
    std::vector<LobbyRecord> lobbies;
    // The id breaks ties between lobbies made in the same millisecond, so the order is stable from
    // call to call.
    for (const auto& row :
         session.query(std::string(kLobbySelect) +
                           " WHERE l.status = 'waiting' AND l.host_user_id <> $1 ORDER BY l.created_at, l.id LIMIT $2",
                       {std::string(viewerId), std::int64_t{limit}})) {
      lobbies.push_back(lobbyFromRow(row));
    }
    return lobbies;
  });
}

LobbyOutcome<LobbyRecord> RoomStore::createLobby(std::string_view hostId, std::string_view deckId,
                                                 std::string_view name, const SeatKeyDigests& hostKeys,
                                                 std::int64_t now) {
  return _database.transaction([&](SqlSession& session) {
    // The lock comes before the check: otherwise two calls for one host could both read "free" and
    // both open a lobby.
    rooms::lockPlayer(session, hostId);
    if (const auto engagement = rooms::engagementOf(session, hostId); engagement != Engagement::free) {
      return refused<LobbyRecord>(LobbyRefusal::busy, engagement);
    }
    // The room goes in first, because the seat and the lobby both carry its id.
    const auto room = rooms::insertRoom(session, "lobby", rooms::kOpen, now);
    rooms::insertSeat(session, room.roomId, 1, hostId, deckId, &hostKeys);
    const auto lobbyId = newRecordId();
    session.execute(
        "INSERT INTO lobbies (id, name, host_user_id, room_id, status, created_at, updated_at) "
        "VALUES ($1, $2, $3, $4, 'waiting', $5, $5)",
        {lobbyId, std::string(name), std::string(hostId), room.roomId, now});
    // Read back through the joins, so the answer also has the host's name and rating, which the
    // insert did not need.
    return LobbyOutcome<LobbyRecord>{.value = readLobby(session, lobbyId)};
  });
}

LobbyOutcome<LobbyRecord> RoomStore::lobbyFor(std::string_view lobbyId, std::string_view userId) {
  return _database.transaction([&](SqlSession& session) {
    auto lobby = readLobby(session, lobbyId);
    // An unknown lobby and one the user has no part in get the same refusal.
    if (!lobby || (lobby->hostUserId != userId && lobby->guestUserId != userId)) {
      return refused<LobbyRecord>(LobbyRefusal::notFound);
    }
    return LobbyOutcome<LobbyRecord>{.value = std::move(lobby)};
  });
}

LobbyOutcome<LobbyRecord> RoomStore::joinLobby(std::string_view lobbyId, std::string_view guestId,
                                               std::string_view deckId, const SeatKeyDigests& guestKeys,
                                               std::int64_t now) {
  return _database.transaction([&](SqlSession& session) {
    rooms::lockPlayer(session, guestId);
    const auto lobby = readLobby(session, lobbyId);
    if (!lobby) return refused<LobbyRecord>(LobbyRefusal::notFound);
    // Tested before the engagement, since a host counts as hostingLobby and would otherwise be
    // told busy about the very lobby in question.
    if (lobby->hostUserId == guestId) return refused<LobbyRecord>(LobbyRefusal::ownLobby);
    if (lobby->status != "waiting") return refused<LobbyRecord>(LobbyRefusal::notWaiting);
    if (const auto engagement = rooms::engagementOf(session, guestId); engagement != Engagement::free) {
      return refused<LobbyRecord>(LobbyRefusal::busy, engagement);
    }
    // Of two guests at once, the second finds the lobby taken once the first commits.
    if (session.execute("UPDATE lobbies SET status = 'in_game', guest_user_id = $2, updated_at = $3 "
                        "WHERE id = $1 AND status = 'waiting'",
                        {std::string(lobbyId), std::string(guestId), now}) == 0) {
      return refused<LobbyRecord>(LobbyRefusal::notWaiting);
    }
    // Reached only by the guest whose update changed the row, so seat 2 is filled once. The room
    // turns ready in the same transaction as the seat.
    rooms::insertSeat(session, lobby->roomId, 2, guestId, deckId, &guestKeys);
    rooms::setRoomStatus(session, lobby->roomId, rooms::kReady, now);
    return LobbyOutcome<LobbyRecord>{.value = readLobby(session, lobbyId)};
  });
}

LobbyOutcome<LobbyRecord> RoomStore::closeLobby(std::string_view lobbyId, std::string_view hostId, std::int64_t now) {
  return _database.transaction([&](SqlSession& session) {
    const auto lobby = readLobby(session, lobbyId);
    // Anyone but the host, the guest included, is told notFound.
    if (!lobby || lobby->hostUserId != hostId) return refused<LobbyRecord>(LobbyRefusal::notFound);
    if (lobby->status == "in_game") return refused<LobbyRecord>(LobbyRefusal::inGame);
    // A lobby that is closed already skips this block and is returned as it stands.
    if (lobby->status == "waiting") {
      // The read above takes no lock, so the status is tested again here. When no row changes, the
      // answer is inGame and the room is left alone.
      if (session.execute("UPDATE lobbies SET status = 'closed', updated_at = $2 WHERE id = $1 AND status = 'waiting'",
                          {std::string(lobbyId), now}) == 0) {
        return refused<LobbyRecord>(LobbyRefusal::inGame);
      }
      endRoom(session, lobby->roomId, rooms::kAbandoned, kLobbyClosedReason, now);
    }
    return LobbyOutcome<LobbyRecord>{.value = readLobby(session, lobbyId)};
  });
}

Engagement RoomStore::engagementOf(std::string_view userId) {
  return _database.transaction([&](SqlSession& session) { return rooms::engagementOf(session, userId); });
}

std::optional<SeatView> RoomStore::rejoinActiveRoom(std::string_view userId, const SeatKeyDigests& keys,
                                                    std::int64_t /*now*/) {
  return _database.transaction([&](SqlSession& session) -> std::optional<SeatView> {
    // An 'open' room is left out, as it has no opponent yet. Should the player sit in several, the
    // newest is taken.
    const auto row = session.queryOne(
        "SELECT s.room_id, r.match_id, s.seat, r.status FROM room_seats s JOIN rooms r ON r.id = s.room_id "
        "WHERE s.user_id = $1 AND r.status IN ('ready', 'playing') ORDER BY r.created_at DESC, r.id LIMIT 1",
        {std::string(userId)});
    if (!row) return std::nullopt;
    SeatView seat{.roomId = row->text(0),
                  .matchId = row->text(1),
                  .seat = static_cast<int>(row->integer(2)),
                  .roomStatus = row->text(3)};
    // Overwriting both digests is what ends the old keys: redeemSeat and seatKeyHolds compare with
    // the stored ones.
    rooms::setSeatKeys(session, seat.roomId, seat.seat, keys);
    // Matching the room id as well keeps a queue entry that does not point to this room.
    session.execute("DELETE FROM matchmaking_queue WHERE user_id = $1 AND room_id = $2",
                    {std::string(userId), seat.roomId});
    seat.opponentUsername = rooms::opponentName(session, seat.roomId, seat.seat);
    return seat;
  });
}

std::optional<SeatClaim> RoomStore::redeemSeat(std::string_view roomId, std::string_view seatKeyDigest,
                                               std::string_view gameTokenDigest, std::int64_t now) {
  return _database.transaction([&](SqlSession& session) -> std::optional<SeatClaim> {
    // Check and spending are one statement, so of two calls with the same token the second finds
    // NULL and gets nothing. Expiry is strict: a token that expires at 5000 is refused when now is
    // 5000. The seat key stays in place for later checks.
    const auto spent = session.queryOne(
        "UPDATE room_seats SET game_token_hash = NULL, game_token_expires_at = NULL "
        "WHERE room_id = $1 AND seat_key_hash = $2 AND game_token_hash = $3 AND game_token_expires_at > $4 "
        "AND seat_key_expires_at > $4 AND room_id IN (SELECT id FROM rooms WHERE status IN ('open', 'ready', "
        "'playing')) RETURNING seat, user_id, deck_id",
        {std::string(roomId), std::string(seatKeyDigest), std::string(gameTokenDigest), now});
    if (!spent) return std::nullopt;
    // Only 'ready' moves on. A host who redeems while the lobby waits leaves the room 'open';
    // joinLobby then makes it 'ready', and the guest's redeem makes it 'playing'.
    session.execute("UPDATE rooms SET status = 'playing', updated_at = $2 WHERE id = $1 AND status = 'ready'",
                    {std::string(roomId), now});
    const auto details = session.queryOne(
        "SELECT r.match_id, u.username, u.current_elo FROM rooms r JOIN users u ON u.id = $2 WHERE r.id = $1",
        {std::string(roomId), spent->text(1)});
    // The deck is looked up under the seat's own user id and deck id, in the same transaction.
    return SeatClaim{.roomId = std::string(roomId),
                     .matchId = details->text(0),
                     .seat = static_cast<int>(spent->integer(0)),
                     .userId = spent->text(1),
                     .username = details->text(1),
                     .deckId = spent->text(2),
                     .elo = details->integer(2),
                     .deck = readDeck(session, spent->text(1), spent->text(2))};
  });
}

bool RoomStore::seatKeyHolds(std::string_view roomId, std::string_view seatKeyDigest, int seat, std::int64_t now) {
  return _database.transaction([&](SqlSession& session) {
    // Reads without spending, so the same key can be checked again and again until it expires or
    // is replaced.
    return session
        .queryOne(
            "SELECT seat FROM room_seats WHERE room_id = $1 AND seat = $2 AND seat_key_hash = $3 AND "
            "seat_key_expires_at > $4",
            {std::string(roomId), std::int64_t{seat}, std::string(seatKeyDigest), now})
        .has_value();
  });
}

std::optional<MatchResult> RoomStore::recordResult(std::string_view roomId, int winnerSeat, std::string_view reason,
                                                   std::int64_t now) {
  // 0 is a draw, 1 and 2 are the seats; other values are turned away before the database is
  // touched.
  if (winnerSeat < 0 || winnerSeat > 2) return std::nullopt;
  return _database.transaction([&](SqlSession& session) -> std::optional<MatchResult> {
    const auto seats =
        session.query("SELECT seat, user_id FROM room_seats WHERE room_id = $1 ORDER BY seat", {std::string(roomId)});
    // An unknown room has no seats and an unjoined one has a single seat, so both stop here.
    if (seats.size() != 2) return std::nullopt;
    // This update is the guard against counting a match twice: a repeated result finds the room
    // 'finished', gets no row back and leaves before the ratings are touched.
    const auto ended = session.queryOne(
        "UPDATE rooms SET status = 'finished', winner_seat = $2, end_reason = $3, updated_at = $4 "
        "WHERE id = $1 AND status IN ('ready', 'playing') RETURNING match_id",
        {std::string(roomId), std::int64_t{winnerSeat}, std::string(reason), now});
    if (!ended) return std::nullopt;

    MatchResult result{.roomId = std::string(roomId), .matchId = ended->text(0), .winnerSeat = winnerSeat};
    // Both ratings are read under lock, in id order so that two results never wait on each other.
    const auto ratings = session.query("SELECT id, current_elo FROM users WHERE id = $1 OR id = $2 ORDER BY id" +
                                           std::string(forUpdateClause(session.dialect())),
                                       {seats[0].text(1), seats[1].text(1)});
    // Looks up by id because the ratings come in id order, which need not be seat order. A missing
    // account throws before any rating is written.
    const auto eloOf = [&ratings](const std::string& userId) {
      for (const auto& row : ratings) {
        if (row.text(0) == userId) return row.integer(1);
      }
      throw SqlError("a seated player has no account");
    };
    // Both new ratings are worked out from the ratings read above before either is written, so the
    // second player is not measured against the first one's new rating. seats[1 - i] is the
    // opponent. With winnerSeat 2, seat 1 gets a loss and seat 2 a win.
    for (std::size_t i = 0; i < 2; ++i) {
      const auto seat = static_cast<int>(seats[i].integer(0));
      const auto userId = seats[i].text(1);
      const auto outcome = winnerSeat == 0      ? MatchOutcome::draw
                           : winnerSeat == seat ? MatchOutcome::win
                                                : MatchOutcome::loss;
      const auto before = eloOf(userId);
      const auto after = ratingAfter(before, eloOf(seats[1 - i].text(1)), outcome);
      result.seats.push_back({seat, userId, outcome, before, after});
    }
    for (const auto& seat : result.seats) {
      // A draw raises total_matches alone. The peak only climbs: with a peak of 1200, a new rating
      // of 1184 keeps 1200 and 1216 replaces it.
      session.execute(
          "UPDATE users SET current_elo = $2, peak_elo = CASE WHEN peak_elo > $2 THEN peak_elo ELSE $2 END, "
          "total_matches = total_matches + 1, total_wins = total_wins + $3, total_losses = total_losses + $4 "
          "WHERE id = $1",
          {seat.userId, seat.eloAfter, std::int64_t{seat.outcome == MatchOutcome::win ? 1 : 0},
           std::int64_t{seat.outcome == MatchOutcome::loss ? 1 : 0}});
      // The seat keeps the ratings before and after the match, and a token not yet used is
      // cleared; the seat key stays.
      session.execute(
          "UPDATE room_seats SET elo_before = $3, elo_after = $4, game_token_hash = NULL, game_token_expires_at = NULL "
          "WHERE room_id = $1 AND seat = $2",
          {std::string(roomId), std::int64_t{seat.seat}, seat.eloBefore, seat.eloAfter});
    }
    // endRoom would do nothing at this point, since the room is 'finished' already, so the lobby,
    // queue and journal are cleared here.
    session.execute("UPDATE lobbies SET status = 'closed', updated_at = $2 WHERE room_id = $1",
                    {std::string(roomId), now});
    session.execute("DELETE FROM matchmaking_queue WHERE room_id = $1", {std::string(roomId)});
    rooms::dropJournal(session, roomId);
    return result;
  });
}

RoomEnd RoomStore::abandonRoom(std::string_view roomId, std::string_view reason, std::int64_t now) {
  return _database.transaction([&](SqlSession& session) {
    if (endRoom(session, roomId, rooms::kAbandoned, reason, now)) return RoomEnd::ended;
    // endRoom answers false both for an unknown room and for one that is over; this query tells
    // the two apart.
    return session.queryOne("SELECT id FROM rooms WHERE id = $1", {std::string(roomId)}) ? RoomEnd::alreadyEnded
                                                                                         : RoomEnd::notFound;
  });
}

std::vector<std::pair<std::string, std::string>> RoomStore::endedRooms(const std::vector<std::string>& roomIds) {
  // A few hundred at a time keeps each statement within what either database binds.
  constexpr std::size_t kBatch = 200;
  std::vector<std::pair<std::string, std::string>> ended;
  // 450 ids make batches of 200, 200 and 50, each in a transaction of its own; an empty list runs
  // no query. An id repeated within a batch is answered once, but one repeated across batches
  // comes back once for each.
  for (std::size_t from = 0; from < roomIds.size(); from += kBatch) {
    const std::size_t count = std::min(kBatch, roomIds.size() - from);
    // A room that ended without a reason gives an empty text instead of NULL.
    std::string sql =
        "SELECT id, COALESCE(end_reason, '') FROM rooms WHERE status IN ('finished', 'abandoned') AND id IN (";
    SqlParams params;
    for (std::size_t at = 0; at < count; ++at) {
      // Only placeholders enter the text, such as "$1, $2, $3" for three ids; the ids themselves
      // are bound. Numbering starts again at $1 for each batch.
      sql += (at == 0 ? "$" : ", $") + std::to_string(at + 1);
      params.emplace_back(roomIds[from + at]);
    }
    sql += ")";
    const SqlRows rows = _database.transaction([&](SqlSession& session) { return session.query(sql, params); });
    for (const SqlRow& row : rows) ended.emplace_back(row.text(0), row.text(1));
  }
  return ended;
}

std::int64_t RoomStore::sweepStaleRooms(std::int64_t now) {
  return _database.transaction([&](SqlSession& session) {
    // Each cutoff is now minus the allowed age, and a room exactly that old is taken: an open one
    // made 1,800,000 ms ago is stale. Open rooms are judged by their creation, the others by their
    // last update. The longest untouched go first, and what exceeds the batch waits for a later
    // sweep.
    const auto stale = session.query(
        "SELECT id FROM rooms WHERE (status = 'open' AND created_at <= $1) OR (status = 'ready' AND updated_at <= $2) "
        "OR (status = 'playing' AND updated_at <= $3) ORDER BY updated_at LIMIT $4",
        {now - kOpenLobbyLifetimeMs, now - kUnclaimedRoomMs, now - kSilentMatchMs, kSweepBatch});
    std::int64_t ended = 0;
    for (const auto& row : stale) {
      // A room that has ended since the select makes endRoom return false and is not counted.
      if (endRoom(session, row.text(0), rooms::kAbandoned, "stale", now)) ++ended;
    }
    return ended;
  });
}

}  // namespace zv::server
