/*
 * Tests how the queue pairs waiting players when they poll. A player joins with a deck, and each
 * poll either reports the standing in the queue or hands over a seat in a room. One player's poll
 * may create the room, and the partner collects the other seat with a later poll. Times are passed
 * in as arguments, so waits of many seconds are tested without sleeping. Pairing depends on rating
 * gap, waiting time and whether a search is still being polled, and the last test adds many
 * threads at once.
 */
#include "server/store/matchmaking_queue.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <thread>
#include <vector>

#include "server/api/seat_keys.h"
#include "server/support/backend_fixture.h"

namespace zv::server {
namespace {

using test::kNow;

class MatchmakingQueueTest : public test::BackendFixture {
 protected:
  MatchmakingQueue queue() { return MatchmakingQueue(*database); }
  // Fresh seat keys are issued for each poll because any poll may turn out to be the one that
  // seats the player. Only their digests reach the queue, and the plain keys are dropped since no
  // test here redeems a seat.
  QueuePoll poll(const UserRecord& user, std::int64_t at = kNow) {
    return queue().poll(user.id, issueSeatKeys(at).digests, at);
  }
  // A new deck is added on each call, so a refused join is down to the player's state and not to
  // the deck.
  QueueJoin join(const UserRecord& user, std::int64_t at = kNow) { return queue().join(user.id, addDeck(user).id, at); }
};

TEST_P(MatchmakingQueueTest, TwoSearchersAtOneRatingMeetInOneRoomLongestWaitFirst) {
  const auto ann = addUser("ann");
  const auto bob = addUser("bob");
  ASSERT_EQ(join(ann, kNow), QueueJoin::queued);
  ASSERT_EQ(join(bob, kNow + 500), QueueJoin::queued);

  // Bob's poll makes the match although he joined later. Seat 1 still goes to Ann, so seats follow
  // the waiting time and not who polled first.
  const auto bobPoll = poll(bob, kNow + 1000);
  const auto annPoll = poll(ann, kNow + 1500);

  ASSERT_EQ(bobPoll.kind, QueuePoll::Kind::matched);
  ASSERT_EQ(annPoll.kind, QueuePoll::Kind::matched);
  EXPECT_EQ(annPoll.seat.roomId, bobPoll.seat.roomId);
  EXPECT_EQ(annPoll.seat.matchId, bobPoll.seat.matchId);
  EXPECT_EQ(annPoll.seat.seat, 1) << "ann waited longer";
  EXPECT_EQ(bobPoll.seat.seat, 2);
  EXPECT_EQ(annPoll.seat.opponentUsername, "bob");
  EXPECT_EQ(bobPoll.seat.opponentUsername, "ann");
  EXPECT_EQ(poll(ann, kNow + 2000).kind, QueuePoll::Kind::notInQueue) << "a match is handed over once";
  EXPECT_EQ(RoomStore(*database).engagementOf(ann.id), Engagement::inMatch);
}

TEST_P(MatchmakingQueueTest, AWideGapIsBridgedOnceBothHaveWaitedLongEnough) {
  const auto ann = addUser("ann", 1000);
  const auto bob = addUser("bob", 1300);
  join(ann);
  join(bob);

  const auto first = poll(ann);
  ASSERT_EQ(first.kind, QueuePoll::Kind::searching);
  EXPECT_EQ(first.standing.eloRange, 100);
  // After 20 seconds the range is 100 + 2 * 50 = 200, still short of the gap of 300. At 40 seconds
  // it is 100 + 4 * 50 = 300, and a gap equal to the range is enough.
  EXPECT_EQ(poll(bob, kNow + 20'000).kind, QueuePoll::Kind::searching);
  const auto later = poll(ann, kNow + 20'000);
  ASSERT_EQ(later.kind, QueuePoll::Kind::searching);
  EXPECT_EQ(later.standing.eloRange, 200);
  EXPECT_EQ(later.standing.waitedMs, 20'000);

  EXPECT_EQ(poll(bob, kNow + 40'000).kind, QueuePoll::Kind::matched) << "a range of 300 reaches 1000 from 1300";
}

TEST_P(MatchmakingQueueTest, TheClosestRatingIsPairedFirst) {
  const auto ann = addUser("ann", 1000);
  const auto far = addUser("far", 1090);
  const auto near = addUser("near", 1020);
  // Both candidates are within Ann's starting range of 100, with gaps of 90 and 20. The farther
  // one has waited longest, so this shows that closeness outweighs waiting time.
  join(far);
  join(near, kNow + 100);
  join(ann, kNow + 200);

  const auto match = poll(ann, kNow + 300);

  ASSERT_EQ(match.kind, QueuePoll::Kind::matched);
  EXPECT_EQ(match.seat.opponentUsername, "near");
  EXPECT_EQ(poll(far, kNow + 400).kind, QueuePoll::Kind::searching);
}

TEST_P(MatchmakingQueueTest, ASearchNobodyPollsIsNotPairedAndTheSweepDropsIt) {
  const auto gone = addUser("gone");
  const auto ann = addUser("ann");
  join(gone, kNow);
  // Ann joins only at the later time, so her own search is fresh. Both have the same default
  // rating, which leaves the silence of the other player as the reason they are not paired.
  join(ann, kNow + MatchmakingQueue::kSearchTimeoutMs + 1);

  EXPECT_EQ(poll(ann, kNow + MatchmakingQueue::kSearchTimeoutMs + 1).kind, QueuePoll::Kind::searching);
  EXPECT_EQ(queue().sweepAbandonedSearches(kNow + MatchmakingQueue::kSearchTimeoutMs + 1), 1);
  EXPECT_EQ(poll(gone, kNow + MatchmakingQueue::kSearchTimeoutMs + 2).kind, QueuePoll::Kind::notInQueue);
}

TEST_P(MatchmakingQueueTest, PositionsFollowTheWaitAndLeavingEndsTheSearch) {
  // Ratings 500 apart keep the three from being paired within these few milliseconds.
  const auto ann = addUser("ann", 1000);
  const auto bob = addUser("bob", 1500);
  const auto cat = addUser("cat", 2000);
  join(ann, kNow);
  join(bob, kNow + 1);
  join(cat, kNow + 2);

  // Positions count from 1 over the whole queue, whatever the ratings, so Cat moves from 3 to 2
  // once Ann has left.
  EXPECT_EQ(poll(cat, kNow + 3).standing.position, 3);
  EXPECT_EQ(poll(bob, kNow + 3).standing.position, 2);
  EXPECT_TRUE(queue().leave(ann.id));
  // Leaving twice is harmless, and the second call reports that there was nothing to end.
  EXPECT_FALSE(queue().leave(ann.id));
  EXPECT_EQ(poll(ann, kNow + 4).kind, QueuePoll::Kind::notInQueue);
  EXPECT_EQ(poll(cat, kNow + 4).standing.position, 2);
}

TEST_P(MatchmakingQueueTest, APlayerJoinsTheQueueOnceAndNotWhileHostingALobby) {
  const auto ann = addUser("ann");
  const auto host = addUser("host");
  EXPECT_EQ(join(ann), QueueJoin::queued);
  EXPECT_EQ(join(ann), QueueJoin::alreadyQueued);
  ASSERT_TRUE(
      RoomStore(*database).createLobby(host.id, addDeck(host).id, "open", issueSeatKeys(kNow).digests, kNow).value);

  EXPECT_EQ(join(host), QueueJoin::hostingLobby);
  EXPECT_EQ(poll(ann).kind, QueuePoll::Kind::searching) << "nor is a host paired";
}

TEST_P(MatchmakingQueueTest, ManySearchersPollingAtOnceEndInPairsWithEveryoneSeatedOnce) {
  constexpr int kPlayers = 20;
  // The limit makes a pairing that never happens end in a failed test and not in a hang.
  constexpr int kMaxPolls = 200;
  std::vector<UserRecord> players;
  for (int i = 0; i < kPlayers; ++i) {
    players.push_back(addUser("player" + std::to_string(i)));
    // Distinct join times give the queue a definite order of waiting.
    join(players.back(), kNow + i);
  }

  std::vector<QueuePoll> results(kPlayers);
  std::vector<std::thread> pollers;
  for (int i = 0; i < kPlayers; ++i) {
    pollers.emplace_back([&, i] {
      const auto& player = players[static_cast<std::size_t>(i)];
      for (int round = 0; round < kMaxPolls; ++round) {
        // The polls all carry the same time, so the threads' interleaving is what varies between
        // runs. Each thread builds its own queue object and meets the others only in the database.
        auto result = queue().poll(player.id, issueSeatKeys(kNow).digests, kNow + 100);
        if (result.kind != QueuePoll::Kind::searching) {
          // Each thread fills only its own slot, and the slots are read after the joins, so no
          // lock is needed.
          results[static_cast<std::size_t>(i)] = std::move(result);
          return;
        }
      }
    });
  }
  for (auto& poller : pollers) poller.join();

  std::map<std::string, std::set<int>> seatsByRoom;
  for (const auto& result : results) {
    ASSERT_EQ(result.kind, QueuePoll::Kind::matched);
    // A seat given out twice makes the insert fail. With ten rooms holding seats 1 and 2, the
    // twenty players are then each seated once.
    EXPECT_TRUE(seatsByRoom[result.seat.roomId].insert(result.seat.seat).second) << "one seat, one player";
  }
  EXPECT_EQ(seatsByRoom.size(), 10u);
  for (const auto& [room, seats] : seatsByRoom) EXPECT_EQ(seats, (std::set<int>{1, 2})) << room;
}

ZV_INSTANTIATE_FOR_BOTH_BACKENDS(MatchmakingQueueTest);

}  // namespace
}  // namespace zv::server
