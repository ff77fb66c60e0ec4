#include "server/store/match_journal.h"

#include <gtest/gtest.h>

#include "server/api/seat_keys.h"
#include "server/security/secrets.h"
#include "server/store/room_store.h"
#include "server/support/backend_fixture.h"

namespace zv::server {
namespace {

using test::kNow;

JournalAction journalAction(std::int64_t sequence, int seat, std::optional<std::string> hash = std::nullopt) {
  return JournalAction{.sequence = sequence,
                       .seat = seat,
                       .action = R"({"type":"game_action","action":"end_phase"})",
                       .stateHash = std::move(hash)};
}

// A playing room of two players, its match begun.
class MatchJournalTest : public test::BackendFixture {
 protected:
  void SetUp() override {
    BackendFixture::SetUp();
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

  MatchJournalStore journal() { return MatchJournalStore(*database); }
  JournalWrite startWrite() {
    return JournalWrite{
        .start = JournalStart{.seed = 4'294'967'295, .seatEntries = {"{\"one\":1}", "{\"two\":2}"}, .stateHash = "ab"},
        .delivered = {1, 1}};
  }
  std::int64_t roomUpdatedAt() {
    return database->transaction([&](SqlSession& session) {
      return session.queryOne("SELECT updated_at FROM rooms WHERE id = $1", {roomId})->integer(0);
    });
  }

  UserRecord ann;
  UserRecord bob;
  IssuedSeatKeys annKeys;
  IssuedSeatKeys bobKeys;
  std::string roomId;
};

TEST_P(MatchJournalTest, TheStartAndTheActionsComeBackInOrderWithWhatEachSeatHolds) {
  ASSERT_TRUE(journal().write(roomId, startWrite(), kNow));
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
  EXPECT_EQ(match.delivered, (std::array<std::int64_t, 2>{4, 4}));
  EXPECT_EQ(match.seatKeyDigests[0], secretDigest(annKeys.seatKey));
  EXPECT_EQ(match.seatKeyDigests[1], secretDigest(bobKeys.seatKey));
  EXPECT_EQ(roomUpdatedAt(), kNow + 9) << "a match that goes on keeps its room from the sweep";
}

TEST_P(MatchJournalTest, AWriteWithoutAStartOrForARoomNoLongerPlayingKeepsNothing) {
  EXPECT_FALSE(journal().write(roomId, JournalWrite{.actions = {journalAction(1, 1)}}, kNow)) << "no start yet";
  ASSERT_TRUE(journal().write(roomId, startWrite(), kNow));
  EXPECT_FALSE(journal().write(roomId, startWrite(), kNow)) << "a match starts once";
  EXPECT_FALSE(journal().write("no-such-room", startWrite(), kNow));

  ASSERT_TRUE(RoomStore(*database).recordResult(roomId, 1, "Champion defeated", kNow + 1));

  EXPECT_FALSE(journal().write(roomId, JournalWrite{.actions = {journalAction(1, 1)}}, kNow + 2));
  EXPECT_TRUE(journal().unfinishedMatches().empty());
  database->transact([](SqlSession& session) {
    EXPECT_EQ(session.queryOne("SELECT count(*) FROM room_matches", {})->integer(0), 0) << "the result drops it";
    EXPECT_EQ(session.queryOne("SELECT count(*) FROM room_actions", {})->integer(0), 0);
  });
}

TEST_P(MatchJournalTest, AnAbandonedRoomLosesItsJournal) {
  ASSERT_TRUE(journal().write(roomId, startWrite(), kNow));
  ASSERT_TRUE(journal().write(roomId, JournalWrite{.actions = {journalAction(1, 1)}, .delivered = {2, 2}}, kNow));

  EXPECT_EQ(RoomStore(*database).abandonRoom(roomId, "the match could not be rebuilt", kNow), RoomEnd::ended);

  EXPECT_TRUE(journal().unfinishedMatches().empty());
  EXPECT_EQ(RoomStore(*database).engagementOf(ann.id), Engagement::free);
  EXPECT_EQ(RoomStore(*database).engagementOf(bob.id), Engagement::free);
  database->transact(
      [](SqlSession& session) { EXPECT_EQ(session.queryOne("SELECT count(*) FROM room_actions", {})->integer(0), 0); });
}

ZV_INSTANTIATE_FOR_BOTH_BACKENDS(MatchJournalTest);

}  // namespace
}  // namespace zv::server
