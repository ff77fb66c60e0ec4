/*
 * Checks the texts a player sees around joining an online room, then the join itself against an
 * in-memory server. The text rules are plain function calls compared with fixed strings. The join
 * tests share a fixture whose helper runs the join coroutine to its end on a virtual clock and
 * turns a join failure into its player text. Timeouts and the wait for a reconnection therefore
 * pass in virtual time, and exact durations can be compared.
 */
#include "online/online_room_join.h"

#include <gtest/gtest.h>

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "core/async/virtual_scheduler.h"
#include "core/async/wait.h"
#include "core/log/log_capture.h"
#include "core/platform/memory_web_socket.h"
#include "core/platform/network_error.h"
#include "game/network/game_connection.h"
#include "services/online_api.h"
#include "support/fake_game_server.h"

namespace zv {
namespace {

constexpr std::int64_t kRoomJoinSecondUs = 1'000'000;

// Ages round down to the whole unit, and the cases sit on the edges: 59.999999 s still reads "59s
// ago", 3,599 s reads "59m ago" and 3,600 s turns to "1h ago". Two days stay in hours, as 48.
TEST(OnlineRoomRules, LobbyAgesReadInWholeSecondsMinutesOrHoursWithoutDays) {
  // Both arguments of lobbyTimeAgo are absolute microsecond times, so each case adds its elapsed
  // time to this one start.
  const std::int64_t created = 1'700'000'000LL * kRoomJoinSecondUs;
  struct Age {
    std::int64_t elapsedUs;
    const char* text;
  };
  for (const Age& age :
       {Age{0, "0s ago"}, Age{59 * kRoomJoinSecondUs + 999'999, "59s ago"}, Age{60 * kRoomJoinSecondUs, "1m ago"},
        Age{59 * 60 * kRoomJoinSecondUs, "59m ago"}, Age{(60 * 60 - 1) * kRoomJoinSecondUs, "59m ago"},
        Age{60 * 60 * kRoomJoinSecondUs, "1h ago"}, Age{2 * 24 * 60 * 60 * kRoomJoinSecondUs, "48h ago"}})
    EXPECT_EQ(lobbyTimeAgo(created, created + age.elapsedUs), age.text) << age.elapsedUs;
}

// An error status shows the text it is given and falls back to a general sentence without one. An
// absent host name and an empty one both give "Host".
TEST(OnlineRoomRules, StatusTextsNamesAndTheOpponentLine) {
  EXPECT_EQ(matchmakingStatusText(MatchmakingStatus::idle, std::nullopt), "Not in queue");
  EXPECT_EQ(matchmakingStatusText(MatchmakingStatus::joining, std::nullopt), "Joining queue...");
  EXPECT_EQ(matchmakingStatusText(MatchmakingStatus::searching, std::nullopt), "Searching for opponent...");
  EXPECT_EQ(matchmakingStatusText(MatchmakingStatus::matched, std::nullopt), "Opponent found!");
  EXPECT_EQ(matchmakingStatusText(MatchmakingStatus::error, std::string("Not authenticated")), "Not authenticated");
  EXPECT_EQ(matchmakingStatusText(MatchmakingStatus::error, std::nullopt), "An error occurred");
  EXPECT_EQ(lobbyHostPlayerName(std::nullopt), "Host");
  EXPECT_EQ(lobbyHostPlayerName(std::string()), "Host");
  EXPECT_EQ(lobbyHostPlayerName(std::string("ann")), "ann");
  EXPECT_EQ(lobbyOpponentFoundText(std::nullopt), "Opponent found: Unknown!");
  EXPECT_EQ(lobbyOpponentFoundText(std::string("bob")), "Opponent found: bob!");
}

// A link that could not be made reads as a sentence naming where it went (never the seat key in an
// address's query); a failure the service reported keeps its own text.
TEST(OnlineRoomRules, FailuresReadAsAPlayerUnderstandsThem) {
  // The address named when the failure is a plain NetworkError. The game server case carries its
  // own finished text, so this address must not appear in it.
  constexpr std::string_view kService = "http://accounts.test:5000";
  struct Case {
    const char* name;
    std::exception_ptr failure;
    std::string text;
    bool unreachable;
  };
  const std::string serviceDown =
      "Cannot reach the online service at http://accounts.test:5000. Check that it is running, then try again.";
  // Held as exception pointers so that failures of different types fit one table. The first three
  // differ in message but must give the same sentence, which shows that the network's wording is
  // not passed on.
  const Case cases[] = {
      {"refused", std::make_exception_ptr(NetworkError("Connection refused")), serviceDown, true},
      {"timed out", std::make_exception_ptr(NetworkError("Operation timed out")), serviceDown, true},
      {"no route", std::make_exception_ptr(NetworkError("Host unreachable")), serviceDown, true},
      {"game server down",
       std::make_exception_ptr(
           GameServerUnreachable(unreachableText(kGameServerName, "ws://play.test:5001/game?seat=k9"))),
       "Cannot reach the game server at ws://play.test:5001/game. Check that it is running, then try again.", true},
      {"the service refused", std::make_exception_ptr(OnlineServiceError("Lobby is full")), "Exception: Lobby is full",
       false},
      {"the room refused", std::make_exception_ptr(OnlineJoinError("Server rejected the connection")),
       "Exception: Server rejected the connection", false},
  };
  for (const Case& c : cases) {
    // Caught by the base class, so both functions have to tell the kinds of failure apart from the
    // exception's dynamic type.
    try {
      std::rethrow_exception(c.failure);
    } catch (const std::exception& error) {
      EXPECT_EQ(playerFailureText(error, kService), c.text) << c.name;
      EXPECT_EQ(isUnreachable(error), c.unreachable) << c.name;
    }
  }
}

// A seat joining the in-memory stand-in of the game server on virtual time.
class OnlineRoomJoinTest : public ::testing::Test {
 protected:
  OnlineRoomJoin seat(std::string token) const {
    return OnlineRoomJoin{.serverUrl = server.url(),
                          .playerName = "ann",
                          .gameToken = std::move(token),
                          .roomId = "room-1",
                          .logTag = "[Matchmaking]"};
  }
  // The connection the join hands back, or the failure's text.
  std::unique_ptr<GameConnection> join(OnlineRoomJoin request, std::string& failure) {
    // Only OnlineJoinError is turned into text; another exception type leaves this helper and
    // fails the test. On failure the caller gets null and the text in `failure`, which stays
    // untouched on success.
    try {
      return runToCompletion(scheduler, joinOnlineRoom(scheduler, network, std::move(request)));
    } catch (const OnlineJoinError& error) {
      failure = playerFailureText(error, "http://accounts.test:5000");
    }
    return nullptr;
  }

  // Declaration order matters: the network is built on the scheduler and the server on the
  // network, and they are destroyed in reverse.
  VirtualScheduler scheduler;
  MemoryWebSocketNetwork network{scheduler};
  test::FakeGameServer server{network, {.port = 5301, .startWhenReady = false}};
  log::ScopedCapture logs;
};

TEST_F(OnlineRoomJoinTest, AnAcceptedSeatSendsTheVersionTokenAndRoomAndKeepsReconnecting) {
  std::string failure;
  std::unique_ptr<GameConnection> connection = join(seat("token-1"), failure);
  ASSERT_NE(connection, nullptr) << failure;
  EXPECT_TRUE(connection->autoReconnect());
  EXPECT_EQ(connection->state(), ConnectionState::connected);
  EXPECT_FALSE(static_cast<bool>(connection->onMessage)) << "the match installs its own handler";
  // Joins are looked up by seat number, here 1, and the entry must be present before its fields
  // are read.
  ASSERT_TRUE(server.joins[1].has_value());
  EXPECT_EQ(server.joins[1]->playerName, "ann");
  EXPECT_EQ(server.joins[1]->version, "1.0.0");
  EXPECT_EQ(server.joins[1]->token, "token-1");
  EXPECT_EQ(server.joins[1]->roomId, "room-1");
  EXPECT_TRUE(logs.contains("[Matchmaking] Joined room room-1 as Player 1"));
  connection->disconnect();
}

TEST_F(OnlineRoomJoinTest, ARefusalASilentServerAndNoServerEachEndInTheirFailureWithTheLinkClosed) {
  std::string refused;
  // The player gets the general refusal text, while the server's own reason, the invalid token,
  // goes to the log.
  EXPECT_EQ(join(seat("stale-token"), refused), nullptr);
  EXPECT_EQ(refused, "Exception: Server rejected the connection");
  EXPECT_TRUE(logs.contains("[Matchmaking] Join rejected: Invalid game token"));

  // A room that never answers: the seat gives up after 10 s, with its own text.
  std::vector<std::shared_ptr<WebSocket>> heldLinks;
  // Keeps each accepted link without replying, so the join can end only by its time limit.
  // `heldLinks` is declared first because the handler refers to it and the listener is destroyed
  // before it.
  auto silent = network.listen(
      "127.0.0.1", 5302, 1 << 20,
      {.onConnection = [&heldLinks](std::shared_ptr<WebSocket> link) { heldLinks.push_back(std::move(link)); }});
  OnlineRoomJoin quiet = seat("token-2");
  quiet.serverUrl = "ws://127.0.0.1:5302";
  // A text unlike the first refusal's, which shows that the timeout reports the request's own
  // `rejectedText`.
  quiet.rejectedText = online_join_texts::kHostRejected;
  const std::int64_t askedAt = scheduler.now();
  std::string unanswered;
  EXPECT_EQ(join(quiet, unanswered), nullptr);
  EXPECT_EQ(unanswered, "Exception: Game server rejected the connection");
  EXPECT_EQ(scheduler.now() - askedAt, kOnlineJoinAnswerMs);

  // Nothing in this test listens on port 5399, so the connection itself fails.
  OnlineRoomJoin nowhere = seat("token-2");
  nowhere.serverUrl = "ws://127.0.0.1:5399";
  std::string unreachable;
  EXPECT_EQ(join(nowhere, unreachable), nullptr);
  EXPECT_EQ(unreachable,
            "Cannot reach the game server at ws://127.0.0.1:5399. Check that it is running, then try again.");
  // The network is shared by all three joins, so one count covers them. A link still set to
  // reconnect would raise it during the virtual minute that follows.
  const std::size_t attempts = network.connectAttempts().size();
  scheduler.advanceBy(60'000);
  EXPECT_EQ(network.connectAttempts().size(), attempts) << "no reconnection after the failed join";
}

}  // namespace
}  // namespace zv
