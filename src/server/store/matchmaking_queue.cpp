/*
 * Holds waiting players as rows and pairs them while one of them polls; no background task does
 * it. A row's room_id carries the state between calls: null means still searching, a value means
 * another player's poll has made a room for this one. The poll that pairs delivers the room to its
 * own player at once and only marks the opponent's row, which that player's next poll collects.
 * Joining checks first that the player is not engaged elsewhere, and the sweep removes searches
 * that are no longer polled.
 */
#include "server/store/matchmaking_queue.h"

#include <cstdlib>
#include <string>

#include "server/rating/elo.h"
#include "server/store/room_rows.h"

namespace zv::server {

namespace {

// Polls take turns, across every instance: two searchers whose polls overlapped would each find the
// other's entry locked by that one's own poll and skip it, time after time. The turn is taken before
// any row is locked, so it waits on no poll that waits on it (SQLite runs one writing transaction at
// a time anyway).
constexpr std::string_view kPollTurn = "SELECT pg_advisory_xact_lock(7305210988)";

// Counts the unpaired entries that joined earlier, with equal times ordered by user id, and adds
// one for the player. With two entries ahead the position is 3; joined at 1000 and read at 16000,
// the wait is 15000 ms.
QueueStanding standingOf(SqlSession& session, std::string_view userId, std::int64_t joinedAt, std::int64_t now) {
  const auto ahead = session.queryOne(
      "SELECT count(*) FROM matchmaking_queue WHERE room_id IS NULL AND (joined_at < $1 OR (joined_at = $1 AND "
      "user_id < $2))",
      {joinedAt, std::string(userId)});
  const auto waited = now - joinedAt;
  return QueueStanding{.position = ahead->integer(0) + 1, .waitedMs = waited, .eloRange = eloRangeAfterWait(waited)};
}

// Hands the player the room a pairing put them in and ends their search.
QueuePoll deliver(SqlSession& session, std::string_view userId, std::string_view roomId, int seat,
                  const SeatKeyDigests& keys) {
  // The entry goes before the room is looked up, so a player whose room has ended meanwhile is out
  // of the queue too and gets the default answer, notInQueue.
  session.execute("DELETE FROM matchmaking_queue WHERE user_id = $1", {std::string(userId)});
  const auto room = session.queryOne(
      "SELECT match_id, status FROM rooms WHERE id = $1 AND status IN ('ready', 'playing')", {std::string(roomId)});
  if (!room) return QueuePoll{};
  // The keys are those of the polling player. The opponent's seat gets its own when that player
  // polls.
  rooms::setSeatKeys(session, roomId, seat, keys);
  return QueuePoll{.kind = QueuePoll::Kind::matched,
                   .seat = SeatView{.roomId = std::string(roomId),
                                    .matchId = room->text(0),
                                    .seat = seat,
                                    .roomStatus = room->text(1),
                                    .opponentUsername = rooms::opponentName(session, roomId, seat)}};
}

}  // namespace

QueueJoin MatchmakingQueue::join(std::string_view userId, std::string_view deckId, std::int64_t now) {
  return _database.transaction([&](SqlSession& session) {
    // Locked before the engagement is read, so that the answer still holds at the insert against
    // other calls that take the same lock.
    rooms::lockPlayer(session, userId);
    switch (rooms::engagementOf(session, userId)) {
      case Engagement::queued:
        return QueueJoin::alreadyQueued;
      case Engagement::inMatch:
        return QueueJoin::inMatch;
      case Engagement::hostingLobby:
        return QueueJoin::hostingLobby;
      case Engagement::free:
        break;
    }
    // The rating is copied from the user's row now, and polls compare this copy. last_seen_at
    // starts at the join time, so the entry can be paired before its first poll.
    session.execute(
        "INSERT INTO matchmaking_queue (user_id, deck_id, elo, joined_at, last_seen_at) "
        "SELECT id, $2, current_elo, $3, $3 FROM users WHERE id = $1",
        {std::string(userId), std::string(deckId), now});
    return QueueJoin::queued;
  });
}

QueuePoll MatchmakingQueue::poll(std::string_view userId, const SeatKeyDigests& keys, std::int64_t now) {
  return _database.transaction([&](SqlSession& session) -> QueuePoll {
    if (session.dialect() == SqlDialect::postgres) session.query(kPollTurn);
    const auto skipLocked = std::string(skipLockedClause(session.dialect()));
    // With locked rows skipped, an empty answer has two meanings, no entry or an entry held by
    // another transaction. The plain read below tells them apart.
    const auto own = session.queryOne(
        "SELECT deck_id, elo, joined_at, room_id, seat FROM matchmaking_queue WHERE user_id = $1" + skipLocked,
        {std::string(userId)});
    if (!own) {
      // Locked: another instance is pairing this player right now.
      const auto pending =
          session.queryOne("SELECT joined_at FROM matchmaking_queue WHERE user_id = $1", {std::string(userId)});
      if (!pending) return QueuePoll{};
      return QueuePoll{.kind = QueuePoll::Kind::searching,
                       .standing = standingOf(session, userId, pending->integer(0), now)};
    }
    // An earlier poll by the opponent has already made the room, so it is only handed over.
    if (const auto roomId = own->optionalText(3)) {
      return deliver(session, userId, *roomId, static_cast<int>(own->integer(4)), keys);
    }

    const auto deckId = own->text(0);
    const auto elo = own->integer(1);
    const auto joinedAt = own->integer(2);
    // Keeps the entry alive: both the opponent search and the sweep go by last_seen_at.
    session.execute("UPDATE matchmaking_queue SET last_seen_at = $2 WHERE user_id = $1", {std::string(userId), now});
    const auto range = eloRangeAfterWait(now - joinedAt);
    // Only the polling player's range is applied. At a rating of 1200 with a range of 100,
    // opponents from 1100 to 1300 inclusive qualify. The nearest rating wins, then the earlier
    // join, then the smaller user id. Players already seated in an open, ready or playing room are
    // left out even if their queue entry remains.
    const auto opponent = session.queryOne(
        "SELECT q.user_id, q.deck_id, q.joined_at FROM matchmaking_queue q "
        "WHERE q.user_id <> $1 AND q.room_id IS NULL AND q.last_seen_at >= $2 AND q.elo BETWEEN $3 AND $4 "
        "AND NOT EXISTS (SELECT 1 FROM room_seats s JOIN rooms r ON r.id = s.room_id "
        "WHERE s.user_id = q.user_id AND r.status IN ('open', 'ready', 'playing')) "
        "ORDER BY abs(q.elo - $5), q.joined_at, q.user_id LIMIT 1" +
            skipLocked,
        {std::string(userId), now - kSearchTimeoutMs, elo - range, elo + range, elo});
    if (!opponent) {
      return QueuePoll{.kind = QueuePoll::Kind::searching, .standing = standingOf(session, userId, joinedAt, now)};
    }

    // The longer wait takes seat 1.
    const auto opponentId = opponent->text(0);
    const auto opponentJoined = opponent->integer(2);
    // Equal join times fall back to the user id, as in standingOf. If the opponent joined at 5000
    // and this player at 5200, the opponent takes seat 1 and this player seat 2.
    const bool opponentFirst = opponentJoined < joinedAt || (opponentJoined == joinedAt && opponentId < userId);
    const int ownSeat = opponentFirst ? 2 : 1;
    // Turns 1 into 2 and 2 into 1.
    const int opponentSeat = 3 - ownSeat;
    const auto room = rooms::insertRoom(session, "matchmaking", rooms::kReady, now);
    rooms::insertSeat(session, room.roomId, ownSeat, userId, deckId, nullptr);
    rooms::insertSeat(session, room.roomId, opponentSeat, opponentId, opponent->text(1), nullptr);
    // From here on the opponent's entry is neither counted, paired nor swept, since all three look
    // for a null room_id. It waits for its owner's next poll.
    session.execute("UPDATE matchmaking_queue SET room_id = $2, seat = $3 WHERE user_id = $1",
                    {opponentId, room.roomId, std::int64_t{opponentSeat}});
    return deliver(session, userId, room.roomId, ownSeat, keys);
  });
}

bool MatchmakingQueue::leave(std::string_view userId) {
  return _database.transaction([&](SqlSession& session) {
    return session.execute("DELETE FROM matchmaking_queue WHERE user_id = $1", {std::string(userId)}) > 0;
  });
}

std::int64_t MatchmakingQueue::sweepAbandonedSearches(std::int64_t now) {
  return _database.transaction([&](SqlSession& session) {
    // Paired entries are spared so that their players can still collect the room. The cutoff
    // complements the one in poll: at 100000 an entry last seen at 70000 can still be paired and
    // stays, while one at 69999 goes.
    return session.execute("DELETE FROM matchmaking_queue WHERE room_id IS NULL AND last_seen_at < $1",
                           {now - kSearchTimeoutMs});
  });
}

}  // namespace zv::server
