/*
 * Exercises the journal from which unfinished matches are rebuilt after a restart. The fixture
 * brings a room to the playing state through RoomStore, the tests write a start and then actions
 * with write or writeAll, and unfinishedMatches reads them back. A start has to come before the
 * actions, and the journal goes when the room ends by a result or is abandoned. The last two tests
 * set the all-or-nothing commit of writeAll against the ledger, which saves the other rooms'
 * writes when one fails. The stores are built anew on the shared database, so what a test reads
 * back has gone through its tables.
 */
#include "server/store/match_journal.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "server/api/seat_keys.h"
#include "server/game/game_server.h"
#include "server/security/secrets.h"
#include "server/store/room_store.h"
#include "server/support/backend_fixture.h"

namespace zv::server {
namespace {

using test::kNow;

// The action text is the same throughout, so tests tell actions apart by sequence, seat and hash.
// Leaving out the hash gives an action without one, which must come back as absent too.
JournalAction journalAction(std::int64_t sequence, int seat, std::optional<std::string> hash = std::nullopt) {
  return JournalAction{.sequence = sequence,
                       .seat = seat,
                       .action = R"({"type":"game_action","action":"end_phase"})",
                       .stateHash = std::move(hash)};
}

// A playing room of two players, its match begun.
class MatchJournalTest : public test::BackendFixture {
 protected:
  // Creating and joining the lobby fills both seats, and redeeming one game token sets the room
  // playing. Ann's token is enough, so Bob's stays unspent.
  void SetUp() override {
    BackendFixture::SetUp();
    // A skip or fatal failure in the base SetUp returns only from that function, so it has to be
    // checked here before the database is used.
    if (IsSkipped() || HasFatalFailure()) return;
    ann = addUser("ann");
    bob = addUser("bob");
    annKeys = issueSeatKeys(kNow);
    bobKeys = issueSeatKeys(kNow);
    const auto lobby = RoomStore(*database).createLobby(ann.id, addDeck(ann).id, "Ann's table", annKeys.digests, kNow);
    ASSERT_TRUE(lobby.value);
    roomId = lobby.value->roomId;
    ASSERT_TRUE(RoomStore(*database).joinLobby(lobby.value->id, bob.id, addDeck(bob).id, bobKeys.digests, kNow).value);
    ASSERT_TRUE(
        RoomStore(*database).redeemSeat(roomId, secretDigest(annKeys.seatKey), secretDigest(annKeys.gameToken), kNow));
  }

  // Another playing room, of two other players, its host's seat taken.
  std::string addRoom(const std::string& host, const std::string& guest) {
    const UserRecord first = addUser(host);
    const UserRecord second = addUser(guest);
    const IssuedSeatKeys hostKeys = issueSeatKeys(kNow);
    RoomStore rooms(*database);
    const auto lobby = rooms.createLobby(first.id, addDeck(first).id, host + "'s table", hostKeys.digests, kNow);
    // ASSERT macros need a void function, so a failure is reported as an empty room id, which the
    // callers assert against.
    if (!lobby.value) return {};
    if (!rooms.joinLobby(lobby.value->id, second.id, addDeck(second).id, issueSeatKeys(kNow).digests, kNow).value ||
        !rooms.redeemSeat(lobby.value->roomId, secretDigest(hostKeys.seatKey), secretDigest(hostKeys.gameToken), kNow))
      return {};
    return lobby.value->roomId;
  }
  // A room whose match has started but has no actions still gets an entry with an empty list, so
  // the map's size counts the journaled rooms.
  std::map<std::string, std::vector<JournalAction>> actionsByRoom() {
    std::map<std::string, std::vector<JournalAction>> byRoom;
    for (const JournaledMatch& match : journal().unfinishedMatches()) byRoom[match.roomId] = match.actions;
    return byRoom;
  }

  MatchJournalStore journal() { return MatchJournalStore(*database); }
  // The seed is the largest unsigned 32-bit value, 2^32 - 1, which a signed 32-bit column could
  // not hold. Both seats start with a delivered count of 1, the value later tests compare against.
  JournalWrite startWrite() {
    return JournalWrite{
        .start = JournalStart{.seed = 4'294'967'295, .seatEntries = {"{\"one\":1}", "{\"two\":2}"}, .stateHash = "ab"},
        .delivered = {1, 1}};
  }
  // Reads the fixture's own room, not one made by addRoom. The row must exist, as the result is
  // dereferenced unchecked.
  std::int64_t roomUpdatedAt() {
    return database->transaction([&](SqlSession& session) {
      return session.queryOne("SELECT updated_at FROM rooms WHERE id = $1", {roomId})->integer(0);
    });
  }

  UserRecord ann;
  UserRecord bob;
  // The plain keys are kept because the store is given and returns digests, which the tests derive
  // again for comparison. Ann holds seat 1 and Bob seat 2.
  IssuedSeatKeys annKeys;
  IssuedSeatKeys bobKeys;
  std::string roomId;
};

TEST_P(MatchJournalTest, TheStartAndTheActionsComeBackInOrderWithWhatEachSeatHolds) {
  ASSERT_TRUE(journal().write(roomId, startWrite(), kNow));
  // Two actions in one write, one without a hash and one with it, cover both forms of the optional
  // value.
  ASSERT_TRUE(journal().write(
      roomId, JournalWrite{.actions = {journalAction(1, 1), journalAction(2, 2, "cd")}, .delivered = {3, 1}},
      kNow + 5));
  ASSERT_TRUE(
      journal().write(roomId, JournalWrite{.actions = {journalAction(3, 1, "ef")}, .delivered = {4, 4}}, kNow + 9));

  const auto matches = journal().unfinishedMatches();

  ASSERT_EQ(matches.size(), 1u);
  const JournaledMatch& match = matches.front();
  EXPECT_EQ(match.roomId, roomId);
  EXPECT_EQ(match.start.seed, 4'294'967'295) << "a seed takes all 32 bits";
  EXPECT_EQ(match.start.seatEntries, (std::array<std::string, 2>{"{\"one\":1}", "{\"two\":2}"}));
  EXPECT_EQ(match.start.stateHash, "ab");
  EXPECT_EQ(match.actions,
            (std::vector<JournalAction>{journalAction(1, 1), journalAction(2, 2, "cd"), journalAction(3, 1, "ef")}));
  // Delivered counts are replaced by each write, not added up: {1, 1}, then {3, 1}, then {4, 4}.
  EXPECT_EQ(match.delivered, (std::array<std::int64_t, 2>{4, 4}));
  // The digests come back in seat order, host first, so a rebuilt match can recognise the keys the
  // players already hold.
  EXPECT_EQ(match.seatKeyDigests[0], secretDigest(annKeys.seatKey));
  EXPECT_EQ(match.seatKeyDigests[1], secretDigest(bobKeys.seatKey));
  EXPECT_EQ(roomUpdatedAt(), kNow + 9) << "a match that goes on keeps its room from the sweep";
}

TEST_P(MatchJournalTest, AWriteWithoutAStartOrForARoomNoLongerPlayingKeepsNothing) {
  // A refused write is reported as false, not thrown. The same holds for a second start and for an
  // unknown room.
  EXPECT_FALSE(journal().write(roomId, JournalWrite{.actions = {journalAction(1, 1)}}, kNow)) << "no start yet";
  ASSERT_TRUE(journal().write(roomId, startWrite(), kNow));
  EXPECT_FALSE(journal().write(roomId, startWrite(), kNow)) << "a match starts once";
  EXPECT_FALSE(journal().write("no-such-room", startWrite(), kNow));

  ASSERT_TRUE(RoomStore(*database).recordResult(roomId, 1, "Champion defeated", kNow + 1));

  EXPECT_FALSE(journal().write(roomId, JournalWrite{.actions = {journalAction(1, 1)}}, kNow + 2));
  EXPECT_TRUE(journal().unfinishedMatches().empty());
  // Counting rows directly shows that the tables are empty, where unfinishedMatches might merely
  // leave out the ended room. No action write was accepted in this test, so the second count also
  // shows that the refused ones left nothing behind.
  database->transact([](SqlSession& session) {
    EXPECT_EQ(session.queryOne("SELECT count(*) FROM room_matches", {})->integer(0), 0) << "the result drops it";
    EXPECT_EQ(session.queryOne("SELECT count(*) FROM room_actions", {})->integer(0), 0);
  });
}

TEST_P(MatchJournalTest, AnAbandonedRoomLosesItsJournal) {
  ASSERT_TRUE(journal().write(roomId, startWrite(), kNow));
  // With an action stored, the row count at the end proves that abandoning deletes actions as well
  // as the start.
  ASSERT_TRUE(journal().write(roomId, JournalWrite{.actions = {journalAction(1, 1)}, .delivered = {2, 2}}, kNow));

  EXPECT_EQ(RoomStore(*database).abandonRoom(roomId, "the match could not be rebuilt", kNow), RoomEnd::ended);

  EXPECT_TRUE(journal().unfinishedMatches().empty());
  EXPECT_EQ(RoomStore(*database).engagementOf(ann.id), Engagement::free);
  EXPECT_EQ(RoomStore(*database).engagementOf(bob.id), Engagement::free);
  database->transact(
      [](SqlSession& session) { EXPECT_EQ(session.queryOne("SELECT count(*) FROM room_actions", {})->integer(0), 0); });
}

TEST_P(MatchJournalTest, RoomsWrittenInOneGoEachKeepTheirOwnAndOneNoLongerPlayingKeepsNothing) {
  // Four more players are needed because a player in a running match may not enter another room.
  const std::string other = addRoom("carl", "dora");
  const std::string ended = addRoom("erin", "finn");
  ASSERT_FALSE(other.empty());
  ASSERT_FALSE(ended.empty());
  ASSERT_TRUE(RoomStore(*database).recordResult(ended, 2, "Castle destroyed", kNow));

  // The answers stand in the order of the writes. A room that has ended yields false without
  // throwing, so the other two are still committed.
  EXPECT_EQ(journal().writeAll({{roomId, startWrite()}, {other, startWrite()}, {ended, startWrite()}}, kNow),
            (std::vector<bool>{true, true, false}));
  // The rooms now come in the opposite order, and both have an action 1, so sequence numbers must
  // be kept apart by room.
  EXPECT_EQ(journal().writeAll({{other, JournalWrite{.actions = {journalAction(1, 2), journalAction(2, 1, "aa")}}},
                                {roomId, JournalWrite{.actions = {journalAction(1, 1, "bb")}, .delivered = {2, 2}}}},
                               kNow + 3),
            (std::vector<bool>{true, true}));

  const auto byRoom = actionsByRoom();
  ASSERT_EQ(byRoom.size(), 2u) << "the ended room keeps no journal";
  EXPECT_EQ(byRoom.at(roomId), (std::vector<JournalAction>{journalAction(1, 1, "bb")}));
  EXPECT_EQ(byRoom.at(other), (std::vector<JournalAction>{journalAction(1, 2), journalAction(2, 1, "aa")}));
  EXPECT_EQ(roomUpdatedAt(), kNow + 3);
}

// A go is one commit: a statement that breaks part-way (as a crash mid-commit would) leaves none of
// its writes, not those of the rooms before it either, so a restart rebuilds each room from its last
// whole write and its seats' counts as that write left them.
TEST_P(MatchJournalTest, AGoThatBreaksPartWayKeepsNoneOfItsWrites) {
  const std::string other = addRoom("carl", "dora");
  ASSERT_FALSE(other.empty());
  ASSERT_EQ(journal().writeAll({{roomId, startWrite()}, {other, startWrite()}}, kNow), (std::vector<bool>{true, true}));
  // Puts action 1 in place, so that the go below fails on its second room after the first room's
  // write has been carried out.
  ASSERT_TRUE(journal().write(roomId, JournalWrite{.actions = {journalAction(1, 1)}, .delivered = {2, 2}}, kNow));

  // The other room's write comes first and is fine; action 1 of the first room is in already.
  EXPECT_ANY_THROW(
      journal().writeAll({{other, JournalWrite{.actions = {journalAction(1, 1, "cc")}, .delivered = {5, 5}}},
                          {roomId, JournalWrite{.actions = {journalAction(1, 2)}, .delivered = {7, 7}}}},
                         kNow + 3));

  const auto byRoom = actionsByRoom();
  ASSERT_EQ(byRoom.size(), 2u);
  EXPECT_TRUE(byRoom.at(other).empty()) << "the other room's write went back with the go";
  EXPECT_EQ(byRoom.at(roomId), (std::vector<JournalAction>{journalAction(1, 1)}));
  // The counts are checked apart from the actions, since a partial rollback could undo one and
  // leave the other. Neither {5, 5} nor {7, 7} may survive.
  std::map<std::string, std::array<std::int64_t, 2>> delivered;
  for (const JournaledMatch& match : journal().unfinishedMatches()) delivered[match.roomId] = match.delivered;
  EXPECT_EQ(delivered, (std::map<std::string, std::array<std::int64_t, 2>>{{roomId, {2, 2}}, {other, {1, 1}}}));
  // The room's time stamp also stays at kNow and not kNow + 3, so the failed go did not prolong
  // the room's life.
  EXPECT_EQ(roomUpdatedAt(), kNow);
}

// The store's ledger writes what came at once in one commit; should that fail, one room's bad write
// must not cost the other rooms theirs.
TEST_P(MatchJournalTest, TheLedgerKeepsTheOtherRoomsWritesWhenOneOfAGoFails) {
  const std::string other = addRoom("carl", "dora");
  ASSERT_FALSE(other.empty());
  RoomStore rooms(*database);
  // The clock is passed in as a function, which lets the test hold it at kNow.
  RoomStoreLedger ledger(rooms, [] { return kNow; });
  ledger.recordJournals({{roomId, startWrite()}, {other, startWrite()}});
  ledger.recordJournals({{roomId, JournalWrite{.actions = {journalAction(1, 1)}}}});

  // Action 1 of the first room is in already: writing it again breaks the table's key.
  ledger.recordJournals({{roomId, JournalWrite{.actions = {journalAction(1, 2)}}},
                         {other, JournalWrite{.actions = {journalAction(1, 1, "cc")}}}});

  const auto byRoom = actionsByRoom();
  ASSERT_EQ(byRoom.size(), 2u);
  EXPECT_EQ(byRoom.at(roomId), (std::vector<JournalAction>{journalAction(1, 1)})) << "the repeat changed nothing";
  EXPECT_EQ(byRoom.at(other), (std::vector<JournalAction>{journalAction(1, 1, "cc")}));
}

// TEST_P bodies run only once instantiated, and this line does so for both database backends.
ZV_INSTANTIATE_FOR_BOTH_BACKENDS(MatchJournalTest);

}  // namespace
}  // namespace zv::server
