/*
 * Tests the matchmaking service from joining the queue to a match, an error or leaving, with
 * scripted HTTP replies and virtual time. Replies are queued per method and path and used up in
 * order, so a test sets them before it advances the clock to the tick that asks for them. A
 * successful join starts a poll every 2000 ms; advancing by 4000 therefore covers two polls. The
 * three listeners append to vectors, which show both what was reported and in which order.
 */
#include "services/matchmaking_service.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/online_fixture.h"

namespace zv {
namespace {

using Status = MatchmakingStatus;

// Compared as a whole vector, so order and extra entries count. The same list is expected on the
// POST, the polling GET and the DELETE, including the content type on requests without a body.
const std::vector<HttpHeader> kMatchmakingServiceBearer{{"Authorization", "Bearer tok-7f3a"},
                                                        {"Content-Type", "application/json"}};
constexpr std::string_view kQueue = "/api/matchmaking/queue";
constexpr std::string_view kStatus = "/api/matchmaking/status";

// The name goes into both the token and the opponent field: "bo" gives "gt-bo" and "bo", which
// lets a test tell which reply won. It is inserted unescaped, so it must not contain quotes or
// backslashes. The player number is written as 2.0 to check that a JSON floating-point value is
// accepted for an integer field.
std::string matchedReply(const std::string& opponent) {
  return R"({"status":"matched","match":{"matchId":"m-1","gameToken":"gt-)" + opponent +
         R"(","gameServerUrl":"wss://play.test/r-1","roomId":"r-1","playerNumber":2.0,"opponentUsername":")" +
         opponent + R"("}})";
}

// A matchmaking service over a logged-in account service; the listeners' calls are recorded.
class MatchmakingServiceTest : public test::OnlineFixture {
 protected:
  void SetUp() override {
    logIn();
    service.onStatusChanged = [this](Status status) { statuses.push_back(status); };
    service.onMatchFound = [this](const MatchFoundInfo& match) { matches.push_back(match); };
    service.onError = [this](const std::string& error) { errors.push_back(error); };
  }

  // Joins with the reply given and forgets what the listeners heard so far.
  bool join(int status = 200, std::string body = "{}") {
    reply(HttpMethod::post, kQueue, status, std::move(body));
    const bool joined = run(service.joinQueue("d-1"));
    // Only the statuses are emptied; matches and errors from before the join stay recorded.
    statuses.clear();
    return joined;
  }
  std::size_t polls() const { return requestsTo(HttpMethod::get, kStatus).size(); }

  MatchmakingService service{auth, scheduler};
  std::vector<Status> statuses;
  std::vector<MatchFoundInfo> matches;
  std::vector<std::string> errors;
};

TEST_F(MatchmakingServiceTest, JoiningWithoutALoginSetsTheErrorAndSendsNothing) {
  run(auth.logout());
  // Moves the baseline past the login and logout traffic, so that laterRequests() holds only what
  // joinQueue() sends.
  requestsBefore = http.requests().size();

  EXPECT_FALSE(run(service.joinQueue("d-1")));

  EXPECT_EQ(service.status(), Status::error);
  EXPECT_EQ(service.error(), "Not authenticated");
  EXPECT_EQ(statuses, std::vector<Status>{Status::error});
  EXPECT_EQ(errors, std::vector<std::string>{"Not authenticated"});
  EXPECT_TRUE(laterRequests().empty());
}

class MatchmakingJoined : public MatchmakingServiceTest, public ::testing::WithParamInterface<int> {};

// A 409 means the player is already queued and counts as a successful join: the same statuses and
// the same polling follow, and only the extra log line differs.
TEST_P(MatchmakingJoined, StartsSearchingAndPollsEveryTwoSeconds) {
  reply(HttpMethod::post, kQueue, GetParam(), GetParam() == 200 ? R"({"queued":true})" : R"({"error":"Already"})");
  http.replyAlways(HttpMethod::get, url(kStatus), {200, R"({"status":"searching"})"});

  EXPECT_TRUE(run(service.joinQueue("d-1")));

  EXPECT_EQ(service.status(), Status::searching);
  EXPECT_FALSE(service.error().has_value());
  EXPECT_EQ(statuses, (std::vector<Status>{Status::joining, Status::searching}));
  const auto sent = requestsTo(HttpMethod::post, kQueue);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].headers, kMatchmakingServiceBearer);
  EXPECT_EQ(sent[0].body, R"({"deckId":"d-1"})");
  EXPECT_TRUE(logs.contains("[Matchmaking] Joining queue with deck: d-1"));
  EXPECT_TRUE(logs.contains("[Matchmaking] Join queue response: " + std::to_string(GetParam())));
  EXPECT_EQ(logs.contains("[Matchmaking] Already in queue, resuming search"), GetParam() == 409);

  // The first poll comes one full interval after the join, not at once: none at 1999 ms, one at
  // 2000 ms, and after 4000 ms more the ticks at 4000 and 6000 make three.
  scheduler.advanceBy(1999);
  EXPECT_EQ(polls(), 0u);
  scheduler.advanceBy(1);
  EXPECT_EQ(polls(), 1u);
  EXPECT_EQ(requestsTo(HttpMethod::get, kStatus)[0].headers, kMatchmakingServiceBearer);
  scheduler.advanceBy(4000);
  EXPECT_EQ(polls(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Replies, MatchmakingJoined, ::testing::Values(200, 409));

struct JoinFailure {
  std::string name;
  int status;  // 0: the transport fails with `body`
  std::string body;
  std::string error;
  friend void PrintTo(const JoinFailure& c, std::ostream* out) { *out << c.name; }
};

class MatchmakingJoinFailures : public MatchmakingServiceTest, public ::testing::WithParamInterface<JoinFailure> {};

TEST_P(MatchmakingJoinFailures, SetTheErrorAndAnswerFalse) {
  const auto& c = GetParam();
  if (c.status == 0) {
    replyWithFailure(HttpMethod::post, kQueue, c.body);
  } else {
    reply(HttpMethod::post, kQueue, c.status, c.body);
  }

  EXPECT_FALSE(run(service.joinQueue("d-1")));

  EXPECT_EQ(service.status(), Status::error);
  EXPECT_EQ(service.error(), c.error);
  EXPECT_EQ(statuses, (std::vector<Status>{Status::joining, Status::error}));
  EXPECT_EQ(errors, std::vector<std::string>{c.error});
  // Ten seconds would hold five ticks, so zero polls shows that a failed join starts no timer.
  scheduler.advanceBy(10'000);
  EXPECT_EQ(polls(), 0u);
}

const std::string kPage = std::string(500, 'p');

// The cases fix how the message is chosen. A text in "error" is used as it is, and an object
// without one gives the generic message with the status code. A body that does not fit, such as a
// page or an "error" that is a list, is quoted after "Server error"; the 500-character page is cut
// to 200 characters plus "...". A transport failure names the service address instead of the
// low-level reason.
INSTANTIATE_TEST_SUITE_P(
    Cases, MatchmakingJoinFailures,
    ::testing::Values(JoinFailure{"ErrorText", 400, R"({"error":"Deck is not valid for ranked play"})",
                                  "Deck is not valid for ranked play"},
                      JoinFailure{"UnauthorizedWithoutText", 401, "{}", "Failed to join queue (401)"},
                      JoinFailure{"LongPage", 500, kPage, "Server error (500): " + kPage.substr(0, 200) + "..."},
                      JoinFailure{"ErrorOfTheWrongKind", 400, R"({"error":[1]})",
                                  R"(Server error (400): {"error":[1]})"},
                      JoinFailure{"NoConnection", 0, "Connection refused",
                                  "Cannot reach the online service at http://accounts.test:5000. Check that it is "
                                  "running, then try again."}),
    [](const auto& info) { return info.param.name; });

// The three replies answer the ticks at 2, 4 and 6 seconds. The first stores 150 and the second,
// which has no range, clears it. The third carries 300 but also a queue position of the wrong
// type; the range staying empty shows that a reply is applied whole or not at all.
TEST_F(MatchmakingServiceTest, ASearchingReplyStoresTheRatingRangeAndTellsTheListener) {
  ASSERT_TRUE(join());
  reply(HttpMethod::get, kStatus, 200,
        R"({"status":"searching","queuePosition":3,"waitTimeSeconds":12.5,"currentEloRange":150})");
  reply(HttpMethod::get, kStatus, 200, R"({"status":"searching"})");
  reply(HttpMethod::get, kStatus, 200, R"({"status":"searching","queuePosition":"third","currentEloRange":300})");

  scheduler.advanceBy(2000);
  EXPECT_EQ(service.currentEloRange(), 150);
  // The listener is told about a searching reply even though the status was searching already,
  // which gives a screen the chance to refresh the range.
  EXPECT_EQ(statuses, std::vector<Status>{Status::searching});
  scheduler.advanceBy(2000);
  EXPECT_FALSE(service.currentEloRange().has_value());
  scheduler.advanceBy(2000);
  EXPECT_FALSE(service.currentEloRange().has_value()) << "a poll that cannot be read changes nothing";
  EXPECT_TRUE(logs.contains("[Matchmaking] Poll error: "));
  EXPECT_EQ(service.status(), Status::searching);
}

TEST_F(MatchmakingServiceTest, AMatchEndsTheSearchAndIsHandedOverOnce) {
  ASSERT_TRUE(join());
  reply(HttpMethod::get, kStatus, 200, R"({"status":"searching"})");
  reply(HttpMethod::get, kStatus, 200, matchedReply("bo"));

  scheduler.advanceBy(4000);

  EXPECT_EQ(service.status(), Status::matched);
  ASSERT_EQ(matches.size(), 1u);
  EXPECT_EQ(matches[0].gameToken, "gt-bo");
  EXPECT_EQ(matches[0].gameServerUrl, "wss://play.test/r-1");
  EXPECT_EQ(matches[0].roomId, "r-1");
  EXPECT_EQ(matches[0].playerNumber, 2);
  EXPECT_EQ(matches[0].opponentUsername, "bo");
  EXPECT_EQ(statuses, (std::vector<Status>{Status::searching, Status::matched}));
  // Five more intervals pass without a request, so the match ended the polling as well as the
  // search.
  scheduler.advanceBy(10'000);
  EXPECT_EQ(polls(), 2u) << "polling stopped";
  // The game token is a credential for the game server and must stay out of the log.
  EXPECT_FALSE(logs.contains("gt-bo"));
}

// A poll does not wait for the one before it, so two can be in flight. Here the later request is
// answered first, at 4 seconds, and takes the match; the earlier one is answered at 5 seconds and
// must be dropped because the search is over by then.
TEST_F(MatchmakingServiceTest, OverlappingPollsNeverReportASecondMatch) {
  ASSERT_TRUE(join());
  reply(HttpMethod::get, kStatus, 200, matchedReply("slow"), 3000);  // asked at 2 s, answered at 5 s
  reply(HttpMethod::get, kStatus, 200, matchedReply("quick"));       // asked at 4 s, answered at once

  scheduler.advanceBy(4000);
  ASSERT_EQ(matches.size(), 1u);
  EXPECT_EQ(matches[0].opponentUsername, "quick");
  scheduler.advanceBy(2000);
  EXPECT_EQ(matches.size(), 1u) << "the slow reply found the search over";
  EXPECT_EQ(service.status(), Status::matched);
}

// The match lacks gameServerUrl. Unlike an unreadable searching reply, which is skipped, this ends
// the search: the error names the missing field, is reported once, and no match is handed over.
TEST_F(MatchmakingServiceTest, AMatchThatCannotBeReadEndsTheSearchWithAnError) {
  ASSERT_TRUE(join());
  reply(
      HttpMethod::get, kStatus, 200,
      R"({"status":"matched","match":{"matchId":"m-1","gameToken":"g","roomId":"r","playerNumber":1,"opponentUsername":"bo"}})");

  scheduler.advanceBy(2000);

  EXPECT_EQ(service.status(), Status::error);
  ASSERT_TRUE(service.error().has_value());
  EXPECT_TRUE(service.error()->starts_with("Invalid match from server: Type error")) << *service.error();
  EXPECT_NE(service.error()->find("gameServerUrl"), std::string::npos);
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_TRUE(matches.empty());
  scheduler.advanceBy(10'000);
  EXPECT_EQ(polls(), 1u);
}

TEST_F(MatchmakingServiceTest, LeavingTheQueueOrAnExpiredLoginStopsPolling) {
  struct Case {
    int status;
    std::string body;
    Status after;
    std::optional<std::string> error;
  };
  for (const auto& c : std::vector<Case>{{200, R"({"status":"not_in_queue"})", Status::idle, std::nullopt},
                                         {401, "", Status::error, "Session expired — please log in again"}}) {
    ASSERT_TRUE(join());
    // Both cases run on the same service, so polls are counted from here; one more over the
    // following 12 seconds means that the reply stopped the polling.
    const auto before = polls();
    reply(HttpMethod::get, kStatus, c.status, c.body);
    scheduler.advanceBy(2000);
    EXPECT_EQ(service.status(), c.after) << c.status;
    EXPECT_EQ(service.error(), c.error);
    scheduler.advanceBy(10'000);
    EXPECT_EQ(polls(), before + 1) << c.status;
  }
}

// Five ticks meet five answers that decide nothing: a busy server, a broken connection, text that
// is not JSON, an unknown status and a missing one. None of them changes the status or calls the
// status listener, and only three of the five log a poll error.
TEST_F(MatchmakingServiceTest, OtherAnswersAndFailedPollsLeaveTheSearchGoingOn) {
  ASSERT_TRUE(join());
  reply(HttpMethod::get, kStatus, 503, "busy");
  replyWithFailure(HttpMethod::get, kStatus, "Connection reset");
  reply(HttpMethod::get, kStatus, 200, "not json");
  reply(HttpMethod::get, kStatus, 200, R"({"status":"paused"})");
  reply(HttpMethod::get, kStatus, 200, R"({"queuePosition":1})");

  scheduler.advanceBy(10'000);

  EXPECT_EQ(polls(), 5u);
  EXPECT_EQ(service.status(), Status::searching);
  EXPECT_TRUE(statuses.empty());
  EXPECT_TRUE(logs.contains("[Matchmaking] Poll error: Connection reset"));
  EXPECT_EQ(logs.count("[Matchmaking] Poll error: "), 3u);
}

// The poll sent at 2 seconds would be answered with a match at 3 seconds, but the player leaves in
// between. The late match must not pull an idle player into a game. The DELETE is answered with
// 500 to show that the refusal does not hold back the idle status.
TEST_F(MatchmakingServiceTest, LeavingStopsPollingTellsTheServiceAndIgnoresRepliesStillOnTheirWay) {
  ASSERT_TRUE(join());
  reply(HttpMethod::get, kStatus, 200, matchedReply("late"), 1000);
  reply(HttpMethod::del, kQueue, 500, "whatever");
  scheduler.advanceBy(2000);
  ASSERT_EQ(polls(), 1u);

  run(service.leaveQueue());

  EXPECT_EQ(service.status(), Status::idle);
  EXPECT_EQ(statuses, std::vector<Status>{Status::idle});
  const auto deleted = requestsTo(HttpMethod::del, kQueue);
  ASSERT_EQ(deleted.size(), 1u);
  EXPECT_EQ(deleted[0].headers, kMatchmakingServiceBearer);
  scheduler.advanceBy(10'000);
  EXPECT_TRUE(matches.empty());
  EXPECT_EQ(polls(), 1u);
}

TEST_F(MatchmakingServiceTest, LeavingNeverFailsAndWithoutALoginSendsNothing) {
  ASSERT_TRUE(join());
  replyWithFailure(HttpMethod::del, kQueue, "Network unreachable");
  run(service.leaveQueue());
  EXPECT_EQ(service.status(), Status::idle);
  EXPECT_TRUE(logs.contains("[Matchmaking] Error leaving queue: Network unreachable"));

  // The second leave has no login to send with, so the count stays at the one DELETE from the
  // first, while the status is idle all the same.
  run(auth.logout());
  run(service.leaveQueue());
  EXPECT_EQ(service.status(), Status::idle);
  EXPECT_EQ(requestsTo(HttpMethod::del, kQueue).size(), 1u);
}

// The timer comes from the first, successful join; the ten seconds after the failed rejoin cover
// five of its ticks.
TEST_F(MatchmakingServiceTest, AFailedRejoinLeavesTheOldTimerIdle) {
  ASSERT_TRUE(join());
  reply(HttpMethod::post, kQueue, 500, R"({"error":"queue closed"})");
  EXPECT_FALSE(run(service.joinQueue("d-2")));
  scheduler.advanceBy(10'000);
  EXPECT_EQ(polls(), 0u) << "the ticks find the status error and ask nothing";
  EXPECT_EQ(service.error(), "queue closed");
}

// Logging out during a search makes the ticks pass without a request. After a new login and join,
// dispose() is called with a matching reply still due one second later: the reply must not reach
// the listener, and no pending timer may remain, the repeating poll timer included.
TEST_F(MatchmakingServiceTest, PollsNeedALoginAndDisposeEndsEverything) {
  ASSERT_TRUE(join());
  run(auth.logout());
  scheduler.advanceBy(4000);
  EXPECT_EQ(polls(), 0u);

  logIn();
  ASSERT_TRUE(join());
  reply(HttpMethod::get, kStatus, 200, matchedReply("late"), 1000);
  scheduler.advanceBy(2000);
  service.dispose();
  scheduler.advanceBy(10'000);
  EXPECT_EQ(polls(), 1u);
  EXPECT_TRUE(matches.empty());
  EXPECT_EQ(scheduler.pendingTimers(), 0u);
}

}  // namespace
}  // namespace zv
