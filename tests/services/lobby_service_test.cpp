/*
 * Drives the lobby service against scripted HTTP answers and checks the requests it sends, the
 * values it reads back, its failure texts and its log lines. A test usually logs in, scripts an
 * answer with reply(), then takes the call's result through run() or its error text through
 * failureOf(). The login has to come first, since a call without one fails before it reaches HTTP.
 * laterRequests() then shows what the service sent after the login.
 */
#include "services/lobby_service.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/time/local_time.h"
#include "support/online_fixture.h"

namespace zv {
namespace {

const std::vector<HttpHeader> kLobbyServiceBearer{{"Authorization", "Bearer tok-7f3a"},
                                                  {"Content-Type", "application/json"}};

// The second entry holds the odd cases: a rating of 1000.6, which reads as 1000 because the
// fraction is cut off rather than rounded, and a time with milliseconds.
constexpr const char* kLobbyList = R"([
  {"lobbyId":"l-1","hostUsername":"ada","hostElo":1180,"lobbyName":"Sun duel","createdAt":"2026-03-01T18:30:00Z"},
  {"lobbyId":"l-2","hostUsername":"bo","hostElo":1000.6,"lobbyName":"Moon duel","createdAt":"2026-03-01T18:31:15.250Z"}
])";

class LobbyServiceTest : public test::OnlineFixture {
 protected:
  LobbyService lobbies{auth};
};

TEST_F(LobbyServiceTest, EveryCallFailsWithoutALoginBeforeSendingAnything) {
  EXPECT_EQ(failureOf(lobbies.listLobbies()), "Not authenticated");
  EXPECT_EQ(failureOf(lobbies.createLobby("d-1", "Sun duel")), "Not authenticated");
  EXPECT_EQ(failureOf(lobbies.getLobbyStatus("l-1")), "Not authenticated");
  EXPECT_EQ(failureOf(lobbies.joinLobby("l-1", "d-1")), "Not authenticated");
  EXPECT_EQ(failureOf(lobbies.cancelLobby("l-1")), "Not authenticated");
  // The failure text alone would not show that the login check comes before the network; the empty
  // request list does.
  EXPECT_TRUE(http.requests().empty());
}

TEST_F(LobbyServiceTest, TheListKeepsTheServersOrderAndReadsWhenEachLobbyWasMade) {
  logIn();
  reply(HttpMethod::get, "/api/lobbies", 200, kLobbyList);

  const auto list = run(lobbies.listLobbies());

  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].lobbyId, "l-1");
  EXPECT_EQ(list[0].hostUsername, "ada");
  EXPECT_EQ(list[0].hostElo, 1180);
  EXPECT_EQ(list[0].lobbyName, "Sun duel");
  EXPECT_EQ(list[0].createdAt, parseIsoTimestamp("2026-03-01T18:30:00Z"));
  EXPECT_EQ(list[1].hostElo, 1000);
  // Times count microseconds: from 18:30:00 to 18:31:15.250 is 75.25 s, hence 75,250,000.
  EXPECT_EQ(list[1].createdAt - list[0].createdAt, 75'250'000) << "75.25 s later";
  EXPECT_EQ(laterRequests().at(0).headers, kLobbyServiceBearer);
}

TEST_F(LobbyServiceTest, AListIsRefusedWholeForABadStatusOrOneBadLobby) {
  logIn();
  // The body is no JSON, yet the failure names only the status, so the status is checked before
  // the body is parsed.
  reply(HttpMethod::get, "/api/lobbies", 500, "not even read");
  EXPECT_EQ(failureOf(lobbies.listLobbies()), "Failed to list lobbies (500)");

  struct Case {
    std::string body;
    std::string mentions;
  };
  // One fault each: an object in place of the array, a date that does not parse, a rating sent as
  // text, and a page that is no JSON. Only the telling part of the error is compared.
  for (
      const auto& c : std::vector<Case>{
          {R"({"lobbies":[]})", "lobby list"},
          {R"([{"lobbyId":"l-1","hostUsername":"ada","hostElo":1,"lobbyName":"x","createdAt":"yesterday"}])",
           "createdAt"},
          {R"([{"lobbyId":"l-1","hostUsername":"ada","hostElo":"1","lobbyName":"x","createdAt":"2026-03-01T18:30:00Z"}])",
           "hostElo"},
          {"<html>", "parse error"}}) {
    reply(HttpMethod::get, "/api/lobbies", 200, c.body);
    EXPECT_NE(failureOf(lobbies.listLobbies()).find(c.mentions), std::string::npos) << c.body;
  }
}

TEST_F(LobbyServiceTest, HostingSendsTheDeckAndNameAndHandsBackTheWayToTheGameServer) {
  logIn();
  reply(
      HttpMethod::post, "/api/lobbies", 200,
      R"({"lobbyId":"l-7","roomId":"r-7","gameToken":"gt-1","gameServerUrl":"wss://play.test/r-7","playerNumber":1})");

  const auto created = run(lobbies.createLobby("d-9", "Sun duel"));

  EXPECT_EQ(created.lobbyId, "l-7");
  EXPECT_EQ(created.roomId, "r-7");
  EXPECT_EQ(created.gameToken, "gt-1");
  EXPECT_EQ(created.gameServerUrl, "wss://play.test/r-7");
  EXPECT_EQ(created.playerNumber, 1);
  const auto sent = laterRequests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].headers, kLobbyServiceBearer);
  EXPECT_EQ(sent[0].body, R"({"deckId":"d-9","lobbyName":"Sun duel"})");
  EXPECT_TRUE(logs.contains("[Lobby] Creating lobby \"Sun duel\" with deck d-9"));
  EXPECT_TRUE(logs.contains("[Lobby] Created lobby l-7 (room: r-7)"));
  // The token goes back to the caller but must stay out of the log.
  EXPECT_FALSE(logs.contains("gt-1"));
}

struct RefusedHost {
  std::string name;
  std::string body;
  std::string error;
  friend void PrintTo(const RefusedHost& c, std::ostream* out) { *out << c.name; }
};

class LobbyServiceRefusals : public LobbyServiceTest, public ::testing::WithParamInterface<RefusedHost> {};

TEST_P(LobbyServiceRefusals, FailHostingAndJoiningWithTheServersMessage) {
  logIn();
  reply(HttpMethod::post, "/api/lobbies", 403, GetParam().body);
  reply(HttpMethod::post, "/api/lobbies/l-1/join", 403, GetParam().body);
  EXPECT_EQ(failureOf(lobbies.createLobby("d-1", "x")), GetParam().error);
  EXPECT_EQ(failureOf(lobbies.joinLobby("l-1", "d-1")), GetParam().error);
  EXPECT_TRUE(logs.contains("[Lobby] Create failed: " + GetParam().error));
  EXPECT_TRUE(logs.contains("[Lobby] Join failed: " + GetParam().error));
}

// 300 characters that change letter at 150, so the 200 that are kept must be 150 a's followed by
// 50 b's.
const std::string kPlainPage = std::string(150, 'a') + std::string(150, 'b');

// A text under "error" is passed on alone, and an object without that member gives "Unknown error"
// with the status. An error that is not text, or a body that is not JSON, is quoted behind the
// status and ends in dots once it is cut.
INSTANTIATE_TEST_SUITE_P(Cases, LobbyServiceRefusals,
                         ::testing::Values(RefusedHost{"ErrorText", R"({"error":"Deck not found"})", "Deck not found"},
                                           RefusedHost{"EmptyObject", "{}", "Unknown error (403)"},
                                           RefusedHost{"ErrorOfTheWrongKind", R"({"error":42})",
                                                       R"(Server error (403): {"error":42})"},
                                           RefusedHost{"LongPlainText", kPlainPage,
                                                       "Server error (403): " + kPlainPage.substr(0, 200) + "..."},
                                           RefusedHost{"ShortPlainText", "Forbidden", "Server error (403): Forbidden"}),
                         [](const auto& info) { return info.param.name; });

TEST_F(LobbyServiceTest, ALongRefusalIsCutAtTwoHundredCharactersNotBytes) {
  logIn();
  // Each é takes two bytes in UTF-8. The x's and the first é make 200 characters but 201 bytes, so
  // a cut at byte 200 would split the é and leave broken text.
  const std::string page = std::string(199, 'x') + "éé" + std::string(50, 'y');
  reply(HttpMethod::post, "/api/lobbies", 500, page);
  EXPECT_EQ(failureOf(lobbies.createLobby("d-1", "x")), "Server error (500): " + std::string(199, 'x') + "é...");
}

TEST_F(LobbyServiceTest, TheStatusPollChecksEveryMemberItDoesNotKeep) {
  logIn();
  // The slash in the id goes out as %2F, or it would split the path into another segment.
  reply(HttpMethod::get, "/api/lobbies/l%2F1", 200, R"({"lobbyId":"l/1","status":"closed"})");
  const auto closed = run(lobbies.getLobbyStatus("l/1"));
  EXPECT_EQ(closed.status, "closed");
  EXPECT_FALSE(closed.opponentUsername.has_value());

  reply(
      HttpMethod::get, "/api/lobbies/l-1", 200,
      R"({"lobbyId":"l-1","status":"in_game","opponentUsername":"bo","guestUsername":"bo","gameToken":"g","gameServerUrl":"ws://g","roomId":"r","playerNumber":1})");
  const auto started = run(lobbies.getLobbyStatus("l-1"));
  EXPECT_EQ(started.status, "in_game");
  EXPECT_EQ(started.opponentUsername, "bo");

  // The first two carry a member of the wrong kind, playerNumber as text and roomId as a number;
  // the last two lack lobbyId or status, which are required.
  for (const auto* body :
       {R"({"lobbyId":"l-1","status":"waiting","playerNumber":"1"})",
        R"({"lobbyId":"l-1","status":"waiting","roomId":5})", R"({"status":"waiting"})", R"({"lobbyId":"l-1"})"}) {
    reply(HttpMethod::get, "/api/lobbies/l-1", 200, body);
    EXPECT_NE(failureOf(lobbies.getLobbyStatus("l-1")).find("Type error"), std::string::npos) << body;
  }
  // Unlike hosting and joining, the poll does not pass on the server's error text, only the
  // status.
  reply(HttpMethod::get, "/api/lobbies/l-1", 404, R"({"error":"gone"})");
  EXPECT_EQ(failureOf(lobbies.getLobbyStatus("l-1")), "Failed to get lobby status (404)");
}

TEST_F(LobbyServiceTest, JoiningHandsBackTheOpponentAndTheGameServer) {
  logIn();
  // Space and # become %20 and %23 in the path, since a bare # would start a fragment. The log
  // line still shows the id as given.
  reply(
      HttpMethod::post, "/api/lobbies/lobby%20%231/join", 200,
      R"({"lobbyId":"lobby #1","gameToken":"gt-2","gameServerUrl":"wss://play.test/r-8","roomId":"r-8","playerNumber":2,"opponentUsername":"ada"})");

  const auto joined = run(lobbies.joinLobby("lobby #1", "d-4"));

  EXPECT_EQ(joined.gameToken, "gt-2");
  EXPECT_EQ(joined.gameServerUrl, "wss://play.test/r-8");
  EXPECT_EQ(joined.roomId, "r-8");
  EXPECT_EQ(joined.playerNumber, 2);
  EXPECT_EQ(joined.opponentUsername, "ada");
  EXPECT_EQ(laterRequests().at(0).body, R"({"deckId":"d-4"})");
  EXPECT_TRUE(logs.contains("[Lobby] Joining lobby lobby #1 with deck d-4"));
  EXPECT_TRUE(logs.contains("[Lobby] Joined lobby, opponent: ada"));

  reply(HttpMethod::post, "/api/lobbies/l-2/join", 200,
        R"({"gameToken":"g","gameServerUrl":"ws://g","roomId":"r","playerNumber":2,"opponentUsername":"ada"})");
  EXPECT_NE(failureOf(lobbies.joinLobby("l-2", "d-4")).find("\"lobbyId\""), std::string::npos);
}

TEST_F(LobbyServiceTest, CancellingWaitsForAnyAnswerAndFailsOnlyWhenNoneComes) {
  logIn();
  reply(HttpMethod::del, "/api/lobbies/l-1", 404, R"({"error":"no such lobby"})", 300);
  bool cancelled = false;
  TaskScope scope;
  // The service and the flag are parameters, not captures: the lambda object dies at the end of
  // this statement while the coroutine lives on, and its frame keeps parameters but not captures.
  scope.spawn([](LobbyService& service, bool& done) -> Task<void> {
    co_await service.cancelLobby("l-1");
    done = true;
  }(lobbies, cancelled));
  // The answer is held back for 300 ms of virtual time: still waiting at 299, done at 300, and
  // even a 404 counts as done.
  scheduler.advanceBy(299);
  EXPECT_FALSE(cancelled);
  scheduler.advanceBy(1);
  EXPECT_TRUE(cancelled);
  EXPECT_TRUE(logs.contains("[Lobby] Cancelling lobby l-1"));

  // Here no answer comes at all, and the transport's error reaches the caller unchanged.
  replyWithFailure(HttpMethod::del, "/api/lobbies/l-1", "Network unreachable");
  EXPECT_EQ(failureOf(lobbies.cancelLobby("l-1")), "Network unreachable");
}

}  // namespace
}  // namespace zv
