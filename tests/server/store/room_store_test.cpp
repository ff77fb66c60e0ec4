/*
 * Follows a room from lobby to end: creating, joining, redeeming the game token, rejoining,
 * recording a result, abandoning and sweeping. The fixture leaves a full room that nobody has
 * entered yet, and the tests take it on from there. Callers hand over digests of the seat key and
 * game token, while the tests keep the plain values. A room ends once, and after that neither a
 * result nor a token is accepted. Time is an argument throughout, so expiry and sweeps are tested
 * at their exact limits.
 */
#include "server/store/room_store.h"

#include <gtest/gtest.h>

#include "server/api/seat_keys.h"
#include "server/security/secrets.h"
#include "server/store/matchmaking_queue.h"
#include "server/support/backend_fixture.h"

namespace zv::server {
namespace {

using test::kNow;

// Two players in a full lobby room, each with the keys they were handed.
class RoomStoreTest : public test::BackendFixture {
 protected:
  // No token is redeemed here, so the room is full but its match has not begun. The sweep test for
  // unclaimed rooms depends on that.
  void SetUp() override {
    BackendFixture::SetUp();
    // The base SetUp may have skipped or failed, and returning from it does not stop this
    // function.
    if (IsSkipped() || HasFatalFailure()) return;
    ann = addUser("ann", 1000);
    bob = addUser("bob", 1200);
    annKeys = issueSeatKeys(kNow);
    bobKeys = issueSeatKeys(kNow);
    const auto lobby = rooms().createLobby(ann.id, addDeck(ann).id, "Ann's table", annKeys.digests, kNow);
    ASSERT_TRUE(lobby.value);
    lobbyId = lobby.value->id;
    roomId = lobby.value->roomId;
    ASSERT_TRUE(rooms().joinLobby(lobbyId, bob.id, addDeck(bob).id, bobKeys.digests, kNow).value);
  }

  RoomStore rooms() { return RoomStore(*database); }
  // The fixture's user records are copies from the time of creation, so ratings and counts changed
  // by a result have to be read again. The user must exist, as the result is dereferenced
  // unchecked.
  UserRecord reread(const UserRecord& user) { return *UserStore(*database).findById(user.id); }
  // Sends the digests of a matching key and token for the fixture's current room. Tests that mix
  // two seats' keys call redeemSeat directly.
  std::optional<SeatClaim> redeem(const IssuedSeatKeys& keys, std::int64_t at = kNow) {
    return rooms().redeemSeat(roomId, secretDigest(keys.seatKey), secretDigest(keys.gameToken), at);
  }

  UserRecord ann;
  UserRecord bob;
  IssuedSeatKeys annKeys;
  IssuedSeatKeys bobKeys;
  std::string lobbyId;
  std::string roomId;
};

TEST_P(RoomStoreTest, AGameTokenLetsItsSeatInOnceAndStartsTheMatch) {
  // Bob is the guest, so this also shows that the match can be started from either seat, without
  // waiting for the host.
  const auto claim = redeem(bobKeys);

  ASSERT_TRUE(claim);
  EXPECT_EQ(claim->roomId, roomId);
  EXPECT_EQ(claim->seat, 2);
  EXPECT_EQ(claim->userId, bob.id);
  EXPECT_EQ(claim->username, "bob");
  EXPECT_EQ(claim->elo, 1200);
  ASSERT_TRUE(claim->deck) << "the game server checks the seat's deck against it";
  EXPECT_EQ(claim->deck->id, claim->deckId);
  EXPECT_EQ(claim->deck->userId, bob.id);
  EXPECT_EQ(claim->deck->cardIds.size(), 60u);
  EXPECT_FALSE(redeem(bobKeys)) << "the token is spent";
  // Rejoining serves here to read the room's status, and it replaces Ann's keys as a side effect.
  const auto seat = rooms().rejoinActiveRoom(ann.id, issueSeatKeys(kNow).digests, kNow);
  ASSERT_TRUE(seat);
  EXPECT_EQ(seat->roomStatus, "playing");
}

TEST_P(RoomStoreTest, AGameTokenIsRefusedWithAnotherSeatsKeyOrAfterItExpired) {
  // Both halves are valid by themselves, but the key belongs to seat 1 and the token to seat 2, so
  // the pair is refused.
  EXPECT_FALSE(rooms().redeemSeat(roomId, secretDigest(annKeys.seatKey), secretDigest(bobKeys.gameToken), kNow));
  // The lifetime excludes its end: at kNow + kGameTokenLifetimeMs the token is refused, and one
  // millisecond earlier it is good.
  EXPECT_FALSE(redeem(annKeys, kNow + kGameTokenLifetimeMs)) << "expired at the end of its lifetime";
  EXPECT_TRUE(redeem(annKeys, kNow + kGameTokenLifetimeMs - 1)) << "refusals spent nothing";
}

TEST_P(RoomStoreTest, RejoiningHandsOutNewKeysAndTheOldOnesStopWorking) {
  const auto fresh = issueSeatKeys(kNow);
  // The key is checked together with its seat number, so the key of seat 1 does not hold for seat
  // 2 of the same room.
  EXPECT_TRUE(rooms().seatKeyHolds(roomId, secretDigest(annKeys.seatKey), 1, kNow));
  EXPECT_FALSE(rooms().seatKeyHolds(roomId, secretDigest(annKeys.seatKey), 2, kNow)) << "another seat's key";

  const auto seat = rooms().rejoinActiveRoom(ann.id, fresh.digests, kNow);

  ASSERT_TRUE(seat);
  EXPECT_EQ(seat->seat, 1);
  EXPECT_EQ(seat->opponentUsername, "bob");
  // Both old values stop working: the unspent game token no longer lets Ann in, and her seat key
  // no longer holds.
  EXPECT_FALSE(redeem(annKeys));
  EXPECT_FALSE(rooms().seatKeyHolds(roomId, secretDigest(annKeys.seatKey), 1, kNow)) << "the seat's address moved";
  EXPECT_TRUE(rooms().seatKeyHolds(roomId, secretDigest(fresh.seatKey), 1, kNow));
  EXPECT_TRUE(redeem(fresh));
}

// A winner seat of 0 stands for a draw. Ann's expected score is 0.24, so she gains 32 * 0.76 =
// 24.3 for a win, loses 7.7 for a defeat and gains 8.3 for a draw. What one gains the other loses,
// so each row adds up to 2200.
struct ResultCase {
  int winnerSeat;
  std::int64_t annElo;  // seat 1, rated 1000
  std::int64_t bobElo;  // seat 2, rated 1200
  std::int64_t annWins;
  std::int64_t bobWins;
};

TEST_P(RoomStoreTest, AResultMovesBothRatingsByKThirtyTwoAndCountsTheMatchOnce) {
  for (const auto& [winner, annAfter, bobAfter, annWins, bobWins] :
       {ResultCase{1, 1024, 1176, 1, 0}, ResultCase{2, 992, 1208, 0, 1}, ResultCase{0, 1008, 1192, 0, 0}}) {
    // Adds the winner to failure messages, which would otherwise not tell the three rounds apart.
    SCOPED_TRACE(winner);
    // A fresh room between the two at their starting ratings.
    database->transact([&](SqlSession& session) {
      // The peak is reset along with the rating: the first round lifts Ann's to 1024, and the
      // second expects 1000 after her loss.
      session.execute(
          "UPDATE users SET current_elo = 1000, peak_elo = 1000, total_matches = 0, total_wins = 0, "
          "total_losses = 0 WHERE id = $1",
          {ann.id});
      session.execute(
          "UPDATE users SET current_elo = 1200, peak_elo = 1200, total_matches = 0, total_wins = 0, "
          "total_losses = 0 WHERE id = $1",
          {bob.id});
    });
    // The first round uses the room from SetUp. Later rounds need a new one because a room takes
    // only one result.
    if (winner != 1) {
      rooms().abandonRoom(roomId, "next case", kNow);
      const auto lobby = rooms().createLobby(ann.id, addDeck(ann).id, "again", issueSeatKeys(kNow).digests, kNow);
      ASSERT_TRUE(lobby.value);
      // Only roomId moves on to the new room; lobbyId still names the first lobby.
      roomId = lobby.value->roomId;
      ASSERT_TRUE(rooms().joinLobby(lobby.value->id, bob.id, addDeck(bob).id, issueSeatKeys(kNow).digests, kNow).value);
    }

    const auto result = rooms().recordResult(roomId, winner, "champion fell", kNow + 1000);

    ASSERT_TRUE(result);
    ASSERT_EQ(result->seats.size(), 2u);
    EXPECT_EQ(result->seats[0].eloBefore, 1000);
    EXPECT_EQ(result->seats[0].eloAfter, annAfter);
    EXPECT_EQ(result->seats[1].eloAfter, bobAfter);
    const auto annNow = reread(ann);
    const auto bobNow = reread(bob);
    EXPECT_EQ(annNow.currentElo, annAfter);
    EXPECT_EQ(bobNow.currentElo, bobAfter);
    // The peak follows a rise, as with Ann's 1024, but stays at the starting value when the rating
    // falls.
    EXPECT_EQ(annNow.peakElo, std::max<std::int64_t>(1000, annAfter));
    EXPECT_EQ(bobNow.peakElo, std::max<std::int64_t>(1200, bobAfter)) << "a loss never lowers the peak";
    // A draw counts as a match but as neither a win nor a loss.
    EXPECT_EQ(annNow.totalMatches, 1);
    EXPECT_EQ(annNow.totalWins, annWins);
    EXPECT_EQ(bobNow.totalWins, bobWins);
    EXPECT_EQ(annNow.totalLosses, winner == 2 ? 1 : 0);
    EXPECT_EQ(bobNow.totalLosses, winner == 1 ? 1 : 0);

    EXPECT_FALSE(rooms().recordResult(roomId, winner, "again", kNow + 2000)) << "a match counts once";
    // The refused repeat must leave the stored rows alone too, so rating and match count are read
    // again.
    EXPECT_EQ(reread(ann).currentElo, annAfter);
    EXPECT_EQ(reread(ann).totalMatches, 1);
  }
}

TEST_P(RoomStoreTest, AResultEndsTheRoomAndClosesItsLobby) {
  ASSERT_TRUE(rooms().recordResult(roomId, 1, "castle destroyed", kNow));

  // An ended room is no longer active, so there is nothing to rejoin, although the seat key below
  // still holds for it.
  EXPECT_FALSE(rooms().rejoinActiveRoom(ann.id, issueSeatKeys(kNow).digests, kNow));
  EXPECT_EQ(rooms().lobbyFor(lobbyId, ann.id).value->status, "closed");
  EXPECT_FALSE(redeem(bobKeys)) << "an ended room lets nobody in";
  EXPECT_TRUE(rooms().seatKeyHolds(roomId, secretDigest(bobKeys.seatKey), 2, kNow))
      << "its address still leads back, to the end it may have missed";
  // As with game tokens, the end of the lifetime is already too late.
  EXPECT_FALSE(rooms().seatKeyHolds(roomId, secretDigest(bobKeys.seatKey), 2, kNow + kSeatKeyLifetimeMs))
      << "until the key expires";
  EXPECT_EQ(rooms().engagementOf(ann.id), Engagement::free);
}

TEST_P(RoomStoreTest, AResultForAnUnknownRoomOrAnImpossibleWinnerChangesNothing) {
  EXPECT_FALSE(rooms().recordResult("no-such-room", 1, "x", kNow));
  // Winners are seat 1, seat 2 or 0 for a draw, so 3 is refused even though the room exists.
  EXPECT_FALSE(rooms().recordResult(roomId, 3, "x", kNow));
  EXPECT_EQ(reread(ann).totalMatches, 0);
  // The refused result left the room open, so a valid one could still be recorded.
  EXPECT_TRUE(rooms().rejoinActiveRoom(ann.id, issueSeatKeys(kNow).digests, kNow));
}

TEST_P(RoomStoreTest, AnAbandonedRoomMovesNoRatingAndTakesNoResult) {
  EXPECT_EQ(rooms().abandonRoom(roomId, "BotTestCleanup", kNow), RoomEnd::ended);
  // Abandoning again reports that the room had already ended, which callers can tell apart from an
  // unknown room.
  EXPECT_EQ(rooms().abandonRoom(roomId, "BotTestCleanup", kNow), RoomEnd::alreadyEnded);
  EXPECT_EQ(rooms().abandonRoom("nowhere", "x", kNow), RoomEnd::notFound);

  EXPECT_FALSE(rooms().recordResult(roomId, 1, "late", kNow));
  EXPECT_EQ(reread(ann).currentElo, 1000);
  EXPECT_EQ(rooms().engagementOf(bob.id), Engagement::free);
}

TEST_P(RoomStoreTest, TheSweepGivesUpRoomsNobodyReachedAndLobbiesPastTheirTime) {
  // Carol's lobby has no guest, so the two sweeps below meet a full room and a waiting one of the
  // same age.
  auto carol = addUser("carol");
  const auto waiting = rooms().createLobby(carol.id, addDeck(carol).id, "Carol's", issueSeatKeys(kNow).digests, kNow);
  ASSERT_TRUE(waiting.value);

  // One millisecond before the limit nothing is swept, and at the limit exactly one room is.
  // Carol's lobby outlasts it because waiting lobbies have a longer lifetime of their own.
  EXPECT_EQ(rooms().sweepStaleRooms(kNow + RoomStore::kUnclaimedRoomMs - 1), 0);
  EXPECT_EQ(rooms().sweepStaleRooms(kNow + RoomStore::kUnclaimedRoomMs), 1) << "the full room nobody reached";
  EXPECT_EQ(rooms().engagementOf(ann.id), Engagement::free);
  EXPECT_EQ(rooms().engagementOf(carol.id), Engagement::hostingLobby);
  EXPECT_EQ(rooms().sweepStaleRooms(kNow + RoomStore::kOpenLobbyLifetimeMs), 1) << "the lobby nobody joined";
  EXPECT_EQ(rooms().lobbyFor(waiting.value->id, carol.id).value->status, "closed");
}

TEST_P(RoomStoreTest, APlayingRoomIsKeptUntilTheGameServerFallsSilent) {
  // Redeeming the token a second later sets the room playing and takes it out of reach of the
  // limit for unclaimed rooms.
  ASSERT_TRUE(redeem(annKeys, kNow + 1000));

  EXPECT_EQ(rooms().sweepStaleRooms(kNow + RoomStore::kUnclaimedRoomMs + 1000), 0);
  // The silence is reckoned from the redemption at kNow + 1000, not from the creation of the room.
  EXPECT_EQ(rooms().sweepStaleRooms(kNow + 1000 + RoomStore::kSilentMatchMs), 1);
}

TEST_P(RoomStoreTest, ALobbyTakesOneGuestAndNeitherHostNorGuestMayStartAnother) {
  auto carol = addUser("carol");
  const auto again = rooms().joinLobby(lobbyId, carol.id, addDeck(carol).id, issueSeatKeys(kNow).digests, kNow);
  EXPECT_EQ(again.refusal, LobbyRefusal::notWaiting);

  const auto hostAgain = rooms().createLobby(ann.id, addDeck(ann).id, "second", issueSeatKeys(kNow).digests, kNow);
  EXPECT_EQ(hostAgain.refusal, LobbyRefusal::busy);
  // A full lobby already counts as a match for both players, though nobody has redeemed a token.
  // The queue applies the same rule to Bob, and the host can no longer close the lobby.
  EXPECT_EQ(hostAgain.engagement, Engagement::inMatch);
  EXPECT_EQ(MatchmakingQueue(*database).join(bob.id, addDeck(bob).id, kNow), QueueJoin::inMatch);
  EXPECT_EQ(rooms().closeLobby(lobbyId, ann.id, kNow).refusal, LobbyRefusal::inGame);
}

TEST_P(RoomStoreTest, OnlyTheHostClosesAWaitingLobbyAndItsRoomGoes) {
  auto carol = addUser("carol");
  auto dave = addUser("dave");
  const auto lobby = rooms().createLobby(carol.id, addDeck(carol).id, "Carol's", issueSeatKeys(kNow).digests, kNow);

  // A stranger gets the same answer as for a lobby that does not exist, so the reply does not
  // reveal that it does.
  EXPECT_EQ(rooms().closeLobby(lobby.value->id, dave.id, kNow).refusal, LobbyRefusal::notFound);
  EXPECT_EQ(rooms().lobbyFor(lobby.value->id, dave.id).refusal, LobbyRefusal::notFound) << "nor may others look";
  const auto closed = rooms().closeLobby(lobby.value->id, carol.id, kNow);

  ASSERT_TRUE(closed.value);
  EXPECT_EQ(closed.value->status, "closed");
  EXPECT_EQ(rooms().closeLobby(lobby.value->id, carol.id, kNow).refusal, LobbyRefusal::none) << "closing again is fine";
  EXPECT_EQ(rooms().engagementOf(carol.id), Engagement::free);
  // Closing frees the host but leaves the lobby on record, so a late guest is told that it is not
  // waiting rather than not found.
  EXPECT_EQ(rooms().joinLobby(lobby.value->id, dave.id, addDeck(dave).id, issueSeatKeys(kNow).digests, kNow).refusal,
            LobbyRefusal::notWaiting);
}

ZV_INSTANTIATE_FOR_BOTH_BACKENDS(RoomStoreTest);

}  // namespace
}  // namespace zv::server
