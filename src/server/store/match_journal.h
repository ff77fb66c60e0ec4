#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/store/sql_database.h"

namespace zv::server {

// The journal of a room's match, as the game server keeps it in the store: the match is a pure
// function of its seed, both seats' decks and the actions the room accepted, so these rebuild it
// after a restart. The texts are the game server's own JSON; the store only keeps them.

// How the match began: the seed and what each seat brought (its name and its `player_ready`),
// with the digest of the match state the start dealt.
struct JournalStart {
  std::int64_t seed = 0;
  std::array<std::string, 2> seatEntries;
  std::string stateHash;
};

// One accepted action, numbered from 1 in the order the room accepted them. The last action of a
// step carries the digest of the match state the step left.
struct JournalAction {
  std::int64_t sequence = 0;
  int seat = 0;
  std::string action;
  std::optional<std::string> stateHash;

  bool operator==(const JournalAction&) const = default;
};

// One write of a room's journal: the start (the first write only), the actions accepted since the
// last write, and how many of the room's frames each seat had been sent when it was made.
struct JournalWrite {
  std::optional<JournalStart> start;
  std::vector<JournalAction> actions;
  std::array<std::int64_t, 2> delivered{};
};

// One room's write among several that go in together.
struct RoomJournalWrite {
  std::string roomId;
  JournalWrite write;
};

// A match the journal holds for a room that is still playing, with its seats' key digests.
struct JournaledMatch {
  std::string roomId;
  JournalStart start;
  std::array<std::int64_t, 2> delivered{};
  std::vector<JournalAction> actions;
  std::array<std::optional<std::string>, 2> seatKeyDigests;
};

class MatchJournalStore {
 public:
  explicit MatchJournalStore(SqlDatabase& database) : _database(database) {}

  // Appends the write in one transaction and marks the room active. False, with nothing written,
  // when the room is not playing any more (it ended meanwhile) or the write continues a journal
  // that has no start.
  bool write(std::string_view roomId, const JournalWrite& write, std::int64_t now);
  // Appends the writes of several rooms in one transaction, each as `write` would: one commit for
  // all of them. Answers, write by write, whether it went in. A statement that fails rolls all of
  // them back and raises.
  std::vector<bool> writeAll(const std::vector<RoomJournalWrite>& writes, std::int64_t now);
  // The journals of every room still playing, oldest first, actions in order.
  std::vector<JournaledMatch> unfinishedMatches();

 private:
  static bool _write(SqlSession& session, std::string_view roomId, const JournalWrite& write, std::int64_t now);

  SqlDatabase& _database;
};

}  // namespace zv::server
