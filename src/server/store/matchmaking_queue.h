#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "server/store/room_store.h"
#include "server/store/sql_database.h"

namespace zv::server {

enum class QueueJoin { queued, alreadyQueued, inMatch, hostingLobby };

// Where a search stands.
struct QueueStanding {
  std::int64_t position = 0;  // 1 for the longest wait
  std::int64_t waitedMs = 0;
  std::int64_t eloRange = 0;
};

struct QueuePoll {
  enum class Kind { notInQueue, searching, matched };
  Kind kind = Kind::notInQueue;
  QueueStanding standing;  // while searching
  SeatView seat;           // once matched
};

// The matchmaking queue: players wait with a deck until a poll pairs them with someone whose
// rating lies within their range, which widens with the wait. Pairing happens in one transaction
// that takes the opponent's entry with FOR UPDATE SKIP LOCKED, so instances sharing the database
// never hand one player two rooms and never wait on each other's pairings.
class MatchmakingQueue {
 public:
  // A search that has not been polled for this long is no longer paired, and the sweep drops it.
  static constexpr std::int64_t kSearchTimeoutMs = 30 * 1000;

  explicit MatchmakingQueue(SqlDatabase& database) : _database(database) {}

  // The player waits at their current rating.
  QueueJoin join(std::string_view userId, std::string_view deckId, std::int64_t now);
  // Pairs the player when a match can be made. A match is handed over once: the seat gets `keys`
  // and the search ends. A player whose entry another instance is pairing at that moment reads
  // as searching and finds the match at the next poll.
  QueuePoll poll(std::string_view userId, const SeatKeyDigests& keys, std::int64_t now);
  // Ends the search; false when the player was not in the queue.
  bool leave(std::string_view userId);
  // Drops searches nobody polls any more. Answers how many went.
  std::int64_t sweepAbandonedSearches(std::int64_t now);

 private:
  SqlDatabase& _database;
};

}  // namespace zv::server
