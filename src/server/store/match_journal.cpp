/*
 * Stores what is needed to rebuild a match under way: one row for its start, one for each accepted
 * action and one for the delivery counts. Single and batched writes both go through _write and
 * differ only in how many share a transaction. The start has to go in first, because later writes
 * update the delivery row it inserts. unfinishedMatches joins these tables again for the rooms
 * still playing.
 */
#include "server/store/match_journal.h"

#include "server/store/room_rows.h"

namespace zv::server {

namespace {

// The number of rows this changes also tells whether the journal exists: 0 means there is no
// delivery row to continue.
constexpr std::string_view kDeliveredUpdate =
    "UPDATE room_deliveries SET seat1_delivered = $2, seat2_delivered = $3, updated_at = $4 WHERE room_id = $1";

}  // namespace

bool MatchJournalStore::write(std::string_view roomId, const JournalWrite& write, std::int64_t now) {
  return _database.transaction([&](SqlSession& session) { return _write(session, roomId, write, now); });
}

std::vector<bool> MatchJournalStore::writeAll(const std::vector<RoomJournalWrite>& writes, std::int64_t now) {
  return _database.transaction([&](SqlSession& session) {
    std::vector<bool> written;
    written.reserve(writes.size());
    // A refused write puts false at its own index and the loop goes on. Later writes see the rows
    // of earlier ones, so a room's start and its continuation may stand in one batch in that
    // order.
    for (const RoomJournalWrite& each : writes) written.push_back(_write(session, each.roomId, each.write, now));
    return written;
  });
}

bool MatchJournalStore::_write(SqlSession& session, std::string_view roomId, const JournalWrite& write,
                               std::int64_t now) {
  const std::string room(roomId);
  if (write.start) {
    // The LEFT JOIN yields a row for a room without a journal, with m.room_id null. A start is
    // thus refused when the room is missing, is not playing, or already has a match row.
    const auto found = session.queryOne(
        "SELECT r.status, m.room_id FROM rooms r LEFT JOIN room_matches m ON m.room_id = r.id WHERE r.id = $1", {room});
    if (!found || found->text(0) != rooms::kPlaying || !found->isNull(1)) return false;
    session.execute(
        "INSERT INTO room_matches (room_id, seed, seat1_entry, seat2_entry, start_hash, started_at) "
        "VALUES ($1, $2, $3, $4, $5, $6)",
        {room, write.start->seed, write.start->seatEntries[0], write.start->seatEntries[1], write.start->stateHash,
         now});
    // Inserted together with the start, since both the later updates and the join in
    // unfinishedMatches need this row.
    session.execute(
        "INSERT INTO room_deliveries (room_id, seat1_delivered, seat2_delivered, updated_at) VALUES ($1, $2, $3, $4)",
        {room, write.delivered[0], write.delivered[1], now});
  } else if (session.execute(kDeliveredUpdate, {room, write.delivered[0], write.delivered[1], now}) == 0) {
    // A room keeps a journal only while it plays: its end drops it.
    return false;
  }
  // Sequence numbers are stored as the caller gave them. An action without a digest gets a null
  // state_hash.
  for (const JournalAction& action : write.actions) {
    session.execute(
        "INSERT INTO room_actions (room_id, sequence, seat, action, state_hash) VALUES ($1, $2, $3, $4, $5)",
        {room, action.sequence, std::int64_t{action.seat}, action.action,
         action.stateHash ? SqlValue(*action.stateHash) : SqlValue()});
  }
  // A room whose match goes on is no silent one for the sweep. A write that only counts frames
  // follows the one of the action they carry.
  if (write.start || !write.actions.empty())
    session.execute("UPDATE rooms SET updated_at = $2 WHERE id = $1", {room, now});
  // Also reached by a write without actions, which only brings the delivery counts up to date.
  return true;
}

std::vector<JournaledMatch> MatchJournalStore::unfinishedMatches() {
  return _database.transaction([&](SqlSession& session) {
    std::vector<JournaledMatch> matches;
    for (const auto& row :
         session.query("SELECT m.room_id, m.seed, m.seat1_entry, m.seat2_entry, m.start_hash, d.seat1_delivered, "
                       "d.seat2_delivered FROM room_matches m JOIN rooms r ON r.id = m.room_id "
                       "JOIN room_deliveries d ON d.room_id = m.room_id WHERE r.status = $1 "
                       "ORDER BY m.started_at, m.room_id",
                       {std::string(rooms::kPlaying)})) {
      JournaledMatch match{
          .roomId = row.text(0),
          .start =
              JournalStart{.seed = row.integer(1), .seatEntries = {row.text(2), row.text(3)}, .stateHash = row.text(4)},
          .delivered = {row.integer(5), row.integer(6)}};
      // Sorted by sequence because a replay must apply the actions in the order the room accepted
      // them.
      for (const auto& action : session.query(
               "SELECT sequence, seat, action, state_hash FROM room_actions WHERE room_id = $1 ORDER BY sequence",
               {match.roomId})) {
        match.actions.push_back(JournalAction{.sequence = action.integer(0),
                                              .seat = static_cast<int>(action.integer(1)),
                                              .action = action.text(2),
                                              .stateHash = action.optionalText(3)});
      }
      for (const auto& seat :
           session.query("SELECT seat, seat_key_hash FROM room_seats WHERE room_id = $1", {match.roomId})) {
        // Seats 1 and 2 go to indexes 0 and 1; any other number is passed over, which keeps the
        // index inside the array. A seat without a stored digest stays nullopt.
        const auto number = seat.integer(0);
        if (number == 1 || number == 2)
          match.seatKeyDigests[static_cast<std::size_t>(number - 1)] = seat.optionalText(1);
      }
      // Moved only here, as both queries above still read match.roomId.
      matches.push_back(std::move(match));
    }
    return matches;
  });
}

}  // namespace zv::server
