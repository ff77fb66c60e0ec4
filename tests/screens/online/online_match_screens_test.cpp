// The matchmaking, lobby host and lobby browser screens over a scripted account service and an
// in-memory stand-in of the game server, on virtual time.
#include <QTest>

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/async/wait.h"
#include "core/log/log_capture.h"
#include "core/platform/memory_http_client.h"
#include "data/database_helper.h"
#include "game/network/game_connection.h"
#include "screens/online/lobby_browser_screen.h"
#include "screens/online/lobby_host_screen.h"
#include "screens/online/matchmaking_screen.h"
#include "screens/online/online_pulse_icon.h"
#include "screens/online/online_screen_parts.h"
#include "support/deck_panel_fixture.h"
#include "support/fake_game_server.h"
#include "support/online_hub_stage.h"
#include "support/online_match_stage.h"
#include "widgets/host_panel_button.h"
#include "widgets/snack_bar.h"

namespace zv {
namespace {

// Drives the matchmaking, lobby host and lobby browser screens from the push of their route to the
// hand-over of a connected match, checking texts, requests, logs and the route stack at exact
// points of virtual time. The shared fixture holds the scripted HTTP client, the in-memory
// sockets, the game server and the stage, and the fixtures derived from it open their own screen
// and prepare its input. A test signs in and queues the replies the opening needs before it pushes
// the route, because requests go out at once. Replies queued for the same request are used up in
// order, so the order of those lines is part of the script.
constexpr std::string_view kMatchScreensBase = "http://accounts.test:5000";
// Time allowed for a route change. Tests add it after a push or pop, and stay below it on purpose
// when they need a screen that is still sliding away.
constexpr std::int64_t kMatchScreensTransitionMs = 400;
constexpr std::uint16_t kMatchScreensGamePort = 5301;
// One path serves two requests: POST enters the queue and DELETE leaves it. The tests therefore
// count requests by method as well as by path.
constexpr std::string_view kMatchScreensQueue = "/api/matchmaking/queue";
constexpr std::string_view kMatchScreensStatus = "/api/matchmaking/status";

// The members of a seat the service hands out, in the stand-in server's room.
std::string matchScreensSeatReply(const std::string& token, int playerNumber) {
  // This is a run of JSON members without the outer braces, so the caller can set it inside a
  // "match" object or after a "lobbyId". The seatKey in the address is there to be searched for in
  // the logs later.
  return R"("gameToken":")" + token +
         R"(","gameServerUrl":"ws://127.0.0.1:5301?seatKey=sk-guest","roomId":"room-1","playerNumber":)" +
         std::to_string(playerNumber) + R"(,"opponentUsername":"bob")";
}

// What a player reads when the account service or the game server cannot be reached.
constexpr std::string_view kMatchScreensServiceDown =
    "Cannot reach the online service at http://accounts.test:5000. Check that it is running, then try again.";
// The text ends the address at /game, while the seat below carries ?seatKey=sk-0 as well. An exact
// comparison with this text therefore also proves that the key was cut off.
constexpr std::string_view kMatchScreensGameServerDown =
    "Cannot reach the game server at ws://127.0.0.1:5399/game. Check that it is running, then try again.";
// A seat on a game server that nobody runs.
std::string matchScreensSeatNowhere(int playerNumber) {
  return R"("gameToken":"t-0","gameServerUrl":"ws://127.0.0.1:5399/game?seatKey=sk-0","roomId":"room-1",)"
         R"("playerNumber":)" +
         std::to_string(playerNumber) + R"(,"opponentUsername":"bob")";
}

// Members are built in the order they are declared: the client and the network first, then the
// server and the stage that refer to them. Destruction runs the other way round, so keep the stage
// below what it uses.
class OnlineMatchScreensTest : public test::DeckPanelFixture {
 protected:
  // The navigator goes first, while the client, the sockets and the scheduler that its screens use
  // still exist. The events and the 100 ms after it let work started by the closing screens finish
  // before the members are destroyed.
  void TearDown() override {
    stage.navigator.reset();
    test::settleHubEvents();
    scheduler.advanceBy(100);
  }
  static std::string url(std::string_view path) { return std::string(kMatchScreensBase) + std::string(path); }
  // Queues a single answer, given delayMs after the request on the virtual clock. Calling it twice
  // for one path scripts a first and a second answer, such as a refusal followed by a success on
  // retry.
  void reply(HttpMethod method, std::string_view path, int status, std::string body, std::int64_t delayMs = 0) {
    http.reply(method, url(path), {status, std::move(body)}, delayMs);
  }
  // Sets a standing answer for requests whose number doesn't matter to the test, such as polls or
  // the DELETE sent at each opening.
  void replyAlways(HttpMethod method, std::string_view path, int status, std::string body) {
    http.replyAlways(method, url(path), {status, std::move(body)});
  }
  // Returns the matching requests sent so far, oldest first, so a test can check both how often a
  // call was made and what body it had.
  std::vector<HttpRequest> sent(HttpMethod method, std::string_view path) const {
    return http.requestsTo(method, url(path));
  }
  // A stored login, with or without a user name kept beside it.
  void signIn(std::optional<std::string> username = std::string("ann")) {
    (void)stage.secrets.write(std::string(AuthService::kTokenKey), "tok-1");
    (void)stage.secrets.write(std::string(AuthService::kUserIdKey), "u-1");
    // Without a stored name the profile reply below still says "ann", yet the screens join as
    // "Player" or "Host". The name they use is the stored one, not the one in the profile.
    if (username) stage.preferences.setString(AuthService::kUsernameKey, *username);
    replyAlways(HttpMethod::get, "/api/auth/profile", 200, R"({"userId":"u-1","username":"ann","currentElo":1000})");
    // Runs last because the stored login and the profile reply must be in place when the account
    // service starts up.
    runToCompletion(scheduler, stage.accounts.initialize());
  }
  void openScreen(std::string_view route, RouteArgument argument) {
    stage.standInHub();
    stage.keepMatchInputs();
    stage.open(route, std::move(argument));
    scheduler.advanceBy(kMatchScreensTransitionMs);
    test::settleHubEvents();
  }
  // Only microtasks run after the click and the clock stands still. A test can thus look at the
  // state right after a tap, before any delayed reply arrives.
  void tapButton(QWidget* button) {
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    scheduler.runMicrotasks();
  }
  // Time moves first and the events it caused are handled afterwards, so the checks that follow
  // see the settled screen.
  void step(std::int64_t ms) {
    scheduler.advanceBy(ms);
    test::settleHubEvents();
  }

  MemoryHttpClient http{scheduler};
  MemoryWebSocketNetwork sockets{scheduler};
  test::FakeGameServer gameServer{sockets, {.port = kMatchScreensGamePort, .startWhenReady = false}};
  test::OnlineMatchStage stage{scheduler, frames, settings, http, sockets, std::string(kMatchScreensBase)};
  // Captures from the fixture's construction on, so a check that a seat key is absent covers the
  // whole test and not just its last step.
  log::ScopedCapture logs;
};

// --- Matchmaking ---------------------------------------------------------------------------------------

class MatchmakingScreenTest : public OnlineMatchScreensTest {
 protected:
  // The three arguments come out at different ends: "d-9" is the deck id sent to the queue, while
  // 4 and "keep" reach the match inputs as the local deck id and the castle card.
  MatchmakingScreen& openMatchmaking() {
    openScreen(MatchmakingScreen::kRoute, MatchmakingArguments{"d-9", 4, std::string("keep")});
    MatchmakingScreen* screen = stage.current<MatchmakingScreen>();
    // Throws because the gtest ASSERT macros return without a value and so can't be used in a
    // function that returns a reference.
    if (screen == nullptr) throw std::runtime_error("no matchmaking screen");
    return *screen;
  }
  // Keeps every status text the screen sets from now on.
  void follow(MatchmakingScreen& screen) {
    // Wraps the handler the screen installed instead of replacing it. The screen's own handler
    // runs first, so the text recorded after it is the one for the new status. Call this only once
    // the screen is open, and only for a screen that outlives the callbacks.
    auto shown = screen.service().onStatusChanged;
    screen.service().onStatusChanged = [this, shown, &screen](MatchmakingStatus status) {
      shown(status);
      statusTrail.push_back(screen.statusText());
    };
  }
  std::vector<std::string> statusTrail;
};

// Counted from the push, the DELETE is answered at 1000 ms and the POST at 2000 ms; the polls
// follow every 2 s, at 4000 ms (still searching) and 6000 ms (matched). The steps below stop at
// these points.
TEST_F(MatchmakingScreenTest, ItLeavesAStaleEntrySearchesCountsAndJoinsTheFoundRoomIntoTheMatch) {
  signIn();
  // The one-second delays keep the leaving and the joining apart, so each status can be seen. With
  // instant replies both would be over before follow() is attached.
  reply(HttpMethod::del, kMatchScreensQueue, 200, "{}", 1000);
  reply(HttpMethod::post, kMatchScreensQueue, 409, R"({"error":"Already in queue"})", 1000);
  reply(HttpMethod::get, kMatchScreensStatus, 200, R"({"status":"searching","currentEloRange":150})");
  reply(HttpMethod::get, kMatchScreensStatus, 200,
        R"({"status":"matched","match":{"matchId":"m-1",)" + matchScreensSeatReply("token-2", 2) + "}}");
  MatchmakingScreen& screen = openMatchmaking();
  EXPECT_EQ(screen.titleBar()->title(), "Finding Match");
  EXPECT_EQ(screen.statusText(), "Joining queue...");
  follow(screen);
  step(600);
  // The clock stands at 1000 ms, when the DELETE is answered. The POST goes out only then, so a
  // late removal can't take away the new entry.
  EXPECT_EQ(sent(HttpMethod::post, kMatchScreensQueue).at(0).body, R"({"deckId":"d-9"})");
  step(1000);
  EXPECT_EQ(statusTrail, (std::vector<std::string>{"Not in queue", "Joining queue...", "Searching for opponent..."}))
      << "the stale entry goes first; 409 (already queued) searches all the same";
  EXPECT_EQ(screen.iconName(), "search");
  step(2000);
  // 400 + 600 + 1000 + 2000 ms makes 4 s. The counter runs from the opening of the screen, not
  // from the moment the queue accepted the player.
  EXPECT_EQ(screen.elapsedSeconds(), 4);
  EXPECT_EQ(screen.visibleTexts(), (QStringList{"Searching for opponent...", "4s", "ELO Range: ±150", "Cancel"}));

  step(2000);
  EXPECT_TRUE(logs.contains("[Matchmaking] Joined room room-1 as Player 2"));
  const std::int64_t stoppedAt = screen.elapsedSeconds();
  EXPECT_EQ(screen.iconName(), "link");
  step(100);
  ASSERT_EQ(stage.currentRoute(), "/multiplayer-game");
  EXPECT_EQ(screen.elapsedSeconds(), stoppedAt) << "the counter stops once a match is found";
  // The match takes the place of the matchmaking route instead of lying on top of it, so going
  // back from the match leads to the hub.
  EXPECT_EQ(stage.navigator->routeNames(),
            (std::vector<std::string>{"/main-menu", "/online-mode", "/multiplayer-game"}));
  ASSERT_NE(stage.handed, nullptr);
  ASSERT_NE(stage.handed->connection, nullptr);
  EXPECT_EQ(stage.handed->connection->state(), ConnectionState::connected);
  EXPECT_EQ(stage.handed->config.localPlayer, Player::player2);
  EXPECT_EQ(stage.handed->config.remotePlayerName, "bob");
  EXPECT_EQ(stage.handed->config.username, "ann");
  EXPECT_EQ(stage.handed->deckId, 4);
  EXPECT_EQ(stage.handed->castleCardId, "keep");
  EXPECT_EQ(gameServer.joins[2]->playerName, "ann");
  EXPECT_EQ(sent(HttpMethod::del, kMatchScreensQueue).size(), 1u) << "a matched player does not leave the queue";
  // The open connection went to the match inputs with the hand-over and the screen no longer
  // closes it, so the test does.
  stage.handed->connection->disconnect();
}

// A link that cannot be made reads as a sentence naming the address, the account service's for the
// queue and the game server's (without its seat key) for the seat; the service's own refusals keep
// their text (the cases above).
TEST_F(MatchmakingScreenTest, AServiceOrGameServerOutOfReachReadsAsASentenceNamingIt) {
  signIn();
  replyAlways(HttpMethod::del, kMatchScreensQueue, 200, "{}");
  // The first POST fails in transport, without any HTTP status, and the retry's POST is accepted.
  // One test thus reaches both sentences in turn.
  http.replyWithFailure(HttpMethod::post, url(kMatchScreensQueue), "Connection refused");
  reply(HttpMethod::post, kMatchScreensQueue, 200, "{}");
  reply(HttpMethod::get, kMatchScreensStatus, 200,
        R"({"status":"matched","match":{"matchId":"m-1",)" + matchScreensSeatNowhere(1) + "}}");
  MatchmakingScreen& screen = openMatchmaking();
  step(1000);
  EXPECT_EQ(screen.statusText(), kMatchScreensServiceDown);
  EXPECT_EQ(screen.errorText(), std::string(kMatchScreensServiceDown));
  tapButton(screen.retryButton());
  // The retry enters the queue at once and polls 2000 ms later; the extra 100 ms leave room for
  // the failed connection to be shown.
  step(2100);
  EXPECT_EQ(screen.statusText(), kMatchScreensGameServerDown);
  EXPECT_FALSE(logs.contains("sk-0")) << "the seat key shows nowhere";
}

// A refusal in the service's own words appears as it is, without a prefix, both as the status and
// as the error.
TEST_F(MatchmakingScreenTest, ARefusedJoinShowsTheServersTextAndRetryStartsTheCounterAgain) {
  signIn();
  replyAlways(HttpMethod::del, kMatchScreensQueue, 200, "{}");
  reply(HttpMethod::post, kMatchScreensQueue, 400, R"({"error":"Deck not found"})");
  reply(HttpMethod::post, kMatchScreensQueue, 200, "{}");
  replyAlways(HttpMethod::get, kMatchScreensStatus, 200, R"({"status":"searching"})");
  MatchmakingScreen& screen = openMatchmaking();
  step(3000);
  EXPECT_EQ(screen.statusText(), "Deck not found");
  EXPECT_EQ(screen.errorText(), "Deck not found");
  EXPECT_TRUE(screen.visibleTexts().contains("Retry"));
  // 3400 ms have passed since the push, which counts as 3. The refusal came almost at once, so the
  // counter keeps running while the error stands; only a retry sets it back.
  EXPECT_EQ(screen.elapsedSeconds(), 3);

  tapButton(screen.retryButton());
  step(10);
  EXPECT_EQ(screen.elapsedSeconds(), 0);
  EXPECT_EQ(screen.statusText(), "Searching for opponent...");
  EXPECT_FALSE(screen.errorText().has_value());
  EXPECT_FALSE(screen.visibleTexts().contains("Retry"));
  step(1000);
  EXPECT_EQ(screen.elapsedSeconds(), 1);
  // This searching reply has no currentEloRange, so the line is left out altogether instead of
  // showing a zero or an empty range.
  EXPECT_FALSE(screen.visibleTexts().contains("ELO Range: ±150")) << "no range known";
}

// Leaving is tested along two paths, the screen's Cancel button and a pop from outside. Both must
// send the DELETE, or the service could still match a player who has gone.
TEST_F(MatchmakingScreenTest, CancelLeavesTheQueueAndClosingWhileSearchingLeavesItToo) {
  signIn();
  replyAlways(HttpMethod::del, kMatchScreensQueue, 200, "{}");
  replyAlways(HttpMethod::post, kMatchScreensQueue, 200, "{}");
  replyAlways(HttpMethod::get, kMatchScreensStatus, 200, R"({"status":"searching"})");
  MatchmakingScreen& first = openMatchmaking();
  step(100);
  ASSERT_EQ(first.lastStatus(), MatchmakingStatus::searching);
  tapButton(first.cancelButton());
  step(kMatchScreensTransitionMs);
  EXPECT_EQ(stage.currentRoute(), "/online-mode");
  EXPECT_EQ(sent(HttpMethod::del, kMatchScreensQueue).size(), 2u) << "the stale entry, then the cancel";

  // The hub's back button while searching: the screen goes and the queue is left.
  stage.navigator->push(MatchmakingScreen::kRoute, MatchmakingArguments{"d-9", 4, std::nullopt});
  step(kMatchScreensTransitionMs);
  ASSERT_EQ(stage.current<MatchmakingScreen>()->lastStatus(), MatchmakingStatus::searching);
  stage.navigator->pop();
  step(kMatchScreensTransitionMs);
  // Each of the two visits sends two DELETEs, one for the stale entry on opening and one on
  // leaving, which makes four.
  EXPECT_EQ(sent(HttpMethod::del, kMatchScreensQueue).size(), 4u);
  const std::size_t polls = sent(HttpMethod::get, kMatchScreensStatus).size();
  // Ten seconds would hold five polls at the 2 s interval, so an unchanged count shows that the
  // polling has ended.
  step(10'000);
  EXPECT_EQ(sent(HttpMethod::get, kMatchScreensStatus).size(), polls) << "no poll after the screen went";
}

// The seat with "token-x" is refused by the game server itself: the link is made, but the join is
// not accepted. The screen must then stop connecting, stay on its route and offer a retry.
TEST_F(MatchmakingScreenTest, WithoutAUserNameItJoinsAsPlayerAndARefusedSeatOffersRetry) {
  signIn(std::nullopt);
  replyAlways(HttpMethod::del, kMatchScreensQueue, 200, "{}");
  replyAlways(HttpMethod::post, kMatchScreensQueue, 200, "{}");
  reply(HttpMethod::get, kMatchScreensStatus, 200,
        R"({"status":"matched","match":{"matchId":"m-1",)" + matchScreensSeatReply("token-x", 1) + "}}");
  MatchmakingScreen& screen = openMatchmaking();
  step(2100);
  EXPECT_EQ(screen.statusText(), "Failed to connect: Exception: Server rejected the connection");
  EXPECT_FALSE(screen.isConnecting());
  EXPECT_TRUE(screen.visibleTexts().contains("Retry"));
  EXPECT_EQ(stage.currentRoute(), std::string(MatchmakingScreen::kRoute));
  ASSERT_EQ(gameServer.joins.count(1), 0u);
  EXPECT_TRUE(logs.contains("[Matchmaking] Join rejected: Invalid game token"));

  // The seat the service names next is taken under the stand-in name.
  reply(HttpMethod::get, kMatchScreensStatus, 200,
        R"({"status":"matched","match":{"matchId":"m-2",)" + matchScreensSeatReply("token-1", 1) + "}}");
  tapButton(screen.retryButton());
  // 2100 ms reach the first poll of the new search, and the transition brings the match route
  // fully in.
  step(2100 + kMatchScreensTransitionMs);
  ASSERT_EQ(stage.currentRoute(), "/multiplayer-game");
  ASSERT_TRUE(gameServer.joins[1].has_value());
  EXPECT_EQ(gameServer.joins[1]->playerName, "Player");
  EXPECT_EQ(stage.handed->config.username, "Player") << "the match names this side as the server knows it";
  stage.handed->connection->disconnect();
}

// Covers the gap between the poll and its answer. The screen has been popped but still exists, so
// a late "matched" could open a match over the hub if the screen didn't check that it is still
// shown.
TEST_F(MatchmakingScreenTest, ClosedWhileItsMatchIsJoinedItOpensNoMatchAndLeavesTheSeat) {
  signIn();
  replyAlways(HttpMethod::del, kMatchScreensQueue, 200, "{}");
  replyAlways(HttpMethod::post, kMatchScreensQueue, 200, "{}");
  reply(HttpMethod::get, kMatchScreensStatus, 200,
        R"({"status":"matched","match":{"matchId":"m-1",)" + matchScreensSeatReply("token-2", 2) + "}}", 200);
  // The poll is awaited in steps of 50 ms, well below its 200 ms answer delay, so the loop ends
  // while the answer is still on its way.
  openMatchmaking();
  while (sent(HttpMethod::get, kMatchScreensStatus).empty()) step(50);
  // The back button as the poll goes out: its answer and the seat come while the screen slides away.
  stage.navigator->pop();
  // The answer comes no later than 200 ms after the pop, within the 400 ms slide. The step runs
  // past both, so a late hand-over would show up in the checks below.
  step(kMatchScreensTransitionMs + 200);
  EXPECT_EQ(stage.navigator->routeNames(), (std::vector<std::string>{"/main-menu", "/online-mode"}));
  EXPECT_EQ(stage.handed, nullptr) << "no match opens in place of the hub";
  EXPECT_EQ(sockets.clientEnd(0), nullptr) << "the seat's link is closed";
}

// --- Lobby host ----------------------------------------------------------------------------------------

constexpr std::string_view kLobbyHostCreated =
    R"({"lobbyId":"l-7","roomId":"room-1","gameToken":"token-1","gameServerUrl":"ws://127.0.0.1:5301?seatKey=sk-host-1","playerNumber":1})";

// Hosting differs from matchmaking in that the seat comes with the creation of the lobby. The host
// is connected first and then polls the lobby for a guest.
class LobbyHostScreenTest : public OnlineMatchScreensTest {
 protected:
  LobbyHostScreen& openHost() {
    openScreen(LobbyHostScreen::kRoute, LobbyHostArguments{"d-9", 4, std::string("keep"), "Ann's Game"});
    LobbyHostScreen* screen = stage.current<LobbyHostScreen>();
    if (screen == nullptr) throw std::runtime_error("no lobby host screen");
    return *screen;
  }
};

// Counted from the push, the lobby exists and the seat is taken at 1000 ms, and the polls follow
// at 4000, 7000 and 10000 ms: waiting, a server error, then in_game. The match opens 500 ms after
// the last one.
TEST_F(LobbyHostScreenTest, ItCreatesTheLobbyTakesItsSeatWaitsAndHandsTheMatchOverHalfASecondAfterTheGuest) {
  signIn(std::nullopt);
  reply(HttpMethod::post, "/api/lobbies", 200, std::string(kLobbyHostCreated), 1000);
  reply(HttpMethod::get, "/api/lobbies/l-7", 200, R"({"lobbyId":"l-7","status":"waiting"})");
  reply(HttpMethod::get, "/api/lobbies/l-7", 500, "oops");
  // The reply names no opponent, which is why the screen falls back to "Unknown" further down.
  reply(HttpMethod::get, "/api/lobbies/l-7", 200, R"({"lobbyId":"l-7","status":"in_game"})");
  LobbyHostScreen& screen = openHost();
  EXPECT_EQ(screen.titleBar()->title(), "Hosting Game");
  EXPECT_EQ(screen.statusText(), "Creating lobby...");
  EXPECT_EQ(screen.iconName(), "cloud");
  step(600);
  EXPECT_EQ(sent(HttpMethod::post, "/api/lobbies").at(0).body, R"({"deckId":"d-9","lobbyName":"Ann's Game"})");
  EXPECT_EQ(screen.statusText(), "Waiting for opponent...");
  EXPECT_EQ(screen.visibleTexts(),
            (QStringList{"Ann's Game", "Waiting for opponent...", "Connected to server", "Cancel"}));
  EXPECT_EQ(screen.iconName(), "cell_tower");
  ASSERT_TRUE(gameServer.joins[1].has_value());
  EXPECT_EQ(gameServer.joins[1]->playerName, "Host") << "no user name: the host's stand-in";
  EXPECT_EQ(gameServer.joins[1]->version, "1.0.0");
  EXPECT_TRUE(logs.contains("[LobbyHost] Connecting to game server at ws://127.0.0.1:5301"));
  EXPECT_FALSE(logs.contains("sk-host-1")) << "the seat key stays out of the log";

  step(3000);
  EXPECT_EQ(screen.statusText(), "Waiting for opponent...") << "waiting keeps the screen waiting";
  step(3000);
  EXPECT_TRUE(logs.contains("[LobbyHost] Poll error:")) << "a failed read is only logged";
  EXPECT_EQ(screen.statusText(), "Waiting for opponent...");
  step(3000);
  EXPECT_EQ(screen.statusText(), "Opponent found: Unknown!");
  EXPECT_FALSE(screen.visibleTexts().contains("Cancel"));
  // One millisecond short of the 500 ms hand-over, the host screen must still be on top. The next
  // step adds the missing millisecond and the transition.
  step(499);
  EXPECT_EQ(stage.currentRoute(), std::string(LobbyHostScreen::kRoute));
  step(1 + kMatchScreensTransitionMs);
  ASSERT_EQ(stage.currentRoute(), "/multiplayer-game");
  ASSERT_NE(stage.handed, nullptr);
  EXPECT_EQ(stage.handed->config.localPlayer, Player::player1);
  EXPECT_EQ(stage.handed->config.username, "Host");
  EXPECT_EQ(stage.handed->deckId, 4);
  EXPECT_EQ(stage.handed->castleCardId, "keep");
  EXPECT_EQ(stage.handed->connection->state(), ConnectionState::connected);
  EXPECT_EQ(sent(HttpMethod::get, "/api/lobbies/l-7").size(), 3u) << "polling stopped";
  EXPECT_TRUE(sent(HttpMethod::del, "/api/lobbies/l-7").empty()) << "the lobby of a found opponent stays";
  stage.handed->connection->disconnect();
}

// A lobby reported closed stops the polling and offers a retry, but the screen still holds it as
// its own. Leaving therefore sends a DELETE for it.
TEST_F(LobbyHostScreenTest, ClosingWhileWaitingDeletesTheLobbyAndAClosedLobbyIsAnError) {
  signIn();
  reply(HttpMethod::post, "/api/lobbies", 200, std::string(kLobbyHostCreated));
  replyAlways(HttpMethod::del, "/api/lobbies/l-7", 200, "{}");
  reply(HttpMethod::get, "/api/lobbies/l-7", 200, R"({"lobbyId":"l-7","status":"closed"})");
  LobbyHostScreen& screen = openHost();
  step(3000);
  EXPECT_EQ(screen.statusText(), "Lobby was closed");
  EXPECT_EQ(screen.errorText(), "Lobby was closed");
  EXPECT_EQ(screen.iconName(), "error");
  EXPECT_EQ(screen.visibleTexts(), (QStringList{"Ann's Game", "Lobby was closed", "Cancel", "Retry"}));
  // Room for two more polls at the 3 s interval, neither of which may be sent.
  step(6000);
  EXPECT_EQ(sent(HttpMethod::get, "/api/lobbies/l-7").size(), 1u) << "no poll after the lobby closed";

  stage.navigator->pop();
  step(kMatchScreensTransitionMs);
  EXPECT_EQ(sent(HttpMethod::del, "/api/lobbies/l-7").size(), 1u);
  EXPECT_EQ(stage.currentRoute(), "/online-mode");
}

// Whether closing deletes the lobby depends on the opponent. Once a guest has been found the lobby
// must survive the host's leaving; while the host still waits, it must go. Both cases run one
// after the other, with lobbies l-7 and l-8.
TEST_F(LobbyHostScreenTest, ClosingOnceTheOpponentCameKeepsTheLobbyAndOpensNoMatchClosingWhileWaitingDeletesIt) {
  signIn();
  reply(HttpMethod::post, "/api/lobbies", 200, std::string(kLobbyHostCreated));
  reply(HttpMethod::get, "/api/lobbies/l-7", 200, R"({"lobbyId":"l-7","status":"in_game","opponentUsername":"bob"})");
  replyAlways(HttpMethod::del, "/api/lobbies/l-7", 200, "{}");
  LobbyHostScreen& screen = openHost();
  // The first poll, 3 s after the seat was taken (the screen opened 400 ms ago).
  step(LobbyHostScreen::kPollMs - kMatchScreensTransitionMs + 100);
  ASSERT_EQ(screen.statusText(), "Opponent found: bob!");
  // The back button in the half second before the match: the screen goes, the lobby stays the
  // guest's, and the match the screen no longer shown would have opened does not open, also while
  // the closing screen still slides away.
  step(LobbyHostScreen::kHandOverMs - 150);
  stage.navigator->pop();
  // The pop came 150 ms before the full 500 ms step was up, with the hand-over still pending. This
  // step covers the slide and the whole hand-over time, so a timer left running would fire within
  // it.
  step(kMatchScreensTransitionMs + LobbyHostScreen::kHandOverMs);
  EXPECT_EQ(stage.navigator->routeNames(), (std::vector<std::string>{"/main-menu", "/online-mode"}));
  EXPECT_EQ(stage.handed, nullptr);
  EXPECT_TRUE(sent(HttpMethod::del, "/api/lobbies/l-7").empty());

  reply(
      HttpMethod::post, "/api/lobbies", 200,
      R"({"lobbyId":"l-8","roomId":"room-1","gameToken":"token-2","gameServerUrl":"ws://127.0.0.1:5301","playerNumber":1})");
  replyAlways(HttpMethod::get, "/api/lobbies/l-8", 200, R"({"lobbyId":"l-8","status":"waiting"})");
  replyAlways(HttpMethod::del, "/api/lobbies/l-8", 200, "{}");
  stage.navigator->push(LobbyHostScreen::kRoute, LobbyHostArguments{"d-9", 4, std::nullopt, "Ann's Game"});
  // 3400 ms take in the first poll at 3000 ms, so the host has had one "waiting" answer before it
  // closes.
  step(kMatchScreensTransitionMs + 3000);
  ASSERT_EQ(stage.current<LobbyHostScreen>()->statusText(), "Waiting for opponent...");
  stage.navigator->pop();
  step(kMatchScreensTransitionMs);
  EXPECT_EQ(sent(HttpMethod::del, "/api/lobbies/l-8").size(), 1u) << "closed while waiting: the lobby goes";
  EXPECT_EQ(stage.currentRoute(), "/online-mode");
}

// A retry has an order to keep: close the old seat's link, delete the old lobby, wait for the
// answer and only then create the next one. Otherwise the player could hold two lobbies for a
// while.
TEST_F(LobbyHostScreenTest, RetryAfterACreatedLobbyDeletesItAndLeavesItsSeatBeforeMakingTheNext) {
  signIn();
  reply(HttpMethod::post, "/api/lobbies", 200, std::string(kLobbyHostCreated));
  reply(
      HttpMethod::post, "/api/lobbies", 200,
      R"({"lobbyId":"l-8","roomId":"room-1","gameToken":"token-2","gameServerUrl":"ws://127.0.0.1:5301","playerNumber":1})");
  reply(HttpMethod::get, "/api/lobbies/l-7", 200, R"({"lobbyId":"l-7","status":"closed"})");
  // The 200 ms delay opens a window in which the delete is sent but not answered, so the test can
  // see that no second POST goes out yet.
  reply(HttpMethod::del, "/api/lobbies/l-7", 200, "{}", 200);
  replyAlways(HttpMethod::del, "/api/lobbies/l-8", 200, "{}");
  LobbyHostScreen& screen = openHost();
  step(3000);
  ASSERT_TRUE(screen.retryButton()->isVisible());
  tapButton(screen.retryButton());
  step(100);
  EXPECT_EQ(sent(HttpMethod::del, "/api/lobbies/l-7").size(), 1u);
  EXPECT_EQ(sent(HttpMethod::post, "/api/lobbies").size(), 1u) << "the next lobby waits for the delete";
  EXPECT_EQ(sockets.clientEnd(0), nullptr) << "the earlier seat's link is closed";
  // Now 300 ms after the tap and past the delete's answer, so the second lobby has been created
  // and its seat taken.
  step(200);
  EXPECT_EQ(sent(HttpMethod::post, "/api/lobbies").size(), 2u);
  EXPECT_EQ(screen.lobby()->lobbyId, "l-8");
  EXPECT_EQ(screen.statusText(), "Waiting for opponent...");

  // Cancel deletes the lobby of now; the earlier one is not deleted twice.
  tapButton(screen.cancelButton());
  step(kMatchScreensTransitionMs);
  EXPECT_EQ(sent(HttpMethod::del, "/api/lobbies/l-8").size(), 1u);
  EXPECT_EQ(sent(HttpMethod::del, "/api/lobbies/l-7").size(), 1u);
  EXPECT_EQ(stage.currentRoute(), "/online-mode");
}

TEST_F(LobbyHostScreenTest, AServiceOrGameServerOutOfReachReadsAsASentenceNamingIt) {
  signIn();
  http.replyWithFailure(HttpMethod::post, url("/api/lobbies"), "Connection refused");
  // Here the lobby is created and only its game server is out of reach, so the failure comes one
  // stage later than in the first attempt.
  reply(HttpMethod::post, "/api/lobbies", 200, R"({"lobbyId":"l-9",)" + matchScreensSeatNowhere(1) + "}");
  replyAlways(HttpMethod::del, "/api/lobbies/l-9", 200, "{}");
  LobbyHostScreen& screen = openHost();
  step(10);
  EXPECT_EQ(screen.statusText(), kMatchScreensServiceDown);
  tapButton(screen.retryButton());
  step(10);
  EXPECT_EQ(screen.statusText(), kMatchScreensGameServerDown);
  EXPECT_FALSE(screen.isConnected());
}

// Two refusals at different stages: the account service turns down the lobby, then the game server
// turns down the token "bad" of a lobby that was created.
TEST_F(LobbyHostScreenTest, ACreateFailureOrARefusedSeatReadsAsAnError) {
  signIn();
  reply(HttpMethod::post, "/api/lobbies", 403, R"({"error":"Deck not found"})");
  reply(
      HttpMethod::post, "/api/lobbies", 200,
      R"({"lobbyId":"l-9","roomId":"room-1","gameToken":"bad","gameServerUrl":"ws://127.0.0.1:5301","playerNumber":1})");
  replyAlways(HttpMethod::del, "/api/lobbies/l-9", 200, "{}");
  LobbyHostScreen& screen = openHost();
  step(10);
  // Answers that arrive but refuse carry the "Error: Exception:" prefix here, unlike the plain
  // sentence for a service that can't be reached.
  EXPECT_EQ(screen.statusText(), "Error: Exception: Deck not found");
  EXPECT_TRUE(logs.contains("[LobbyHost] Error: Exception: Deck not found"));
  tapButton(screen.retryButton());
  step(10);
  EXPECT_EQ(screen.statusText(), "Error: Exception: Game server rejected the connection");
  EXPECT_FALSE(screen.isConnected());
  EXPECT_FALSE(screen.visibleTexts().contains("Connected to server"));
}

// --- Lobby browser -------------------------------------------------------------------------------------

class LobbyBrowserScreenTest : public OnlineMatchScreensTest {
 protected:
  // The limit of 200 leaves room for the 60 copies of this card that the saved deck below holds.
  void SetUp() override { catalogue({test::deckPanelCard("filler", "Filler", "unit", {{"deck_limit", 200}})}); }
  // The hub's list of one saved deck, as the hub hands it over.
  LobbyBrowserArguments savedDeckArguments() {
    // Saves a real deck through the database and reads it back, so the browser gets rows with an
    // id and all the columns the upload needs. The trailing 0 picks the first deck of the shared
    // list.
    DeckSaveRequest request;
    request.deckName = "Raiders";
    request.kingCardId = "hero";
    request.castleCardId = "keep";
    request.relicCardIds = "orb";
    request.cardCounts["filler"] = 60;
    sandbox.run(door().saveDeck(std::move(request)));
    std::vector<HubDeck> decks;
    for (Json row : sandbox.run(door().getAllDecks())) decks.push_back(HubDeck{std::move(row)});
    return LobbyBrowserArguments{std::make_shared<const std::vector<HubDeck>>(std::move(decks)), 0};
  }
  LobbyBrowserScreen& openBrowser(LobbyBrowserArguments arguments) {
    openScreen(LobbyBrowserScreen::kRoute, std::move(arguments));
    LobbyBrowserScreen* screen = stage.current<LobbyBrowserScreen>();
    if (screen == nullptr) throw std::runtime_error("no lobby browser");
    return *screen;
  }
  // One lobby opened `agoSeconds` before the clock's now.
  std::string lobbyList(const std::string& name, const std::string& host, int agoSeconds) const {
    // Whole seconds are enough, since the card shows the age in seconds or minutes. The clock is
    // the scheduler's virtual one, so the ages are the same on every run.
    const std::time_t at = static_cast<std::time_t>(scheduler.epochMicros() / 1'000'000 - agoSeconds);
    // The stamp takes 20 characters and the terminating zero, as in 2024-01-01T00:00:00Z, which
    // fits into 32.
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&at));
    // Name and host are pasted into the JSON without escaping. The apostrophe in "Ann's Game" is
    // harmless, but a double quote or a backslash would break the reply.
    return R"([{"lobbyId":"l-7","hostUsername":")" + host + R"(","hostElo":1000,"lobbyName":")" + name +
           R"(","createdAt":")" + stamp + R"("}])";
  }
};

// The list is fetched on opening and every 5 s after that. The first two fetches fail and the
// third brings an empty list, so the body goes from error to error to empty before lobbies appear.
TEST_F(LobbyBrowserScreenTest, AFirstLoadFailureStaysUntilAPollSucceedsAndTheListShowsEachLobby) {
  signIn();
  http.replyWithFailure(HttpMethod::get, url("/api/lobbies"), "Connection refused");
  http.replyWithFailure(HttpMethod::get, url("/api/lobbies"), "Connection refused");
  reply(HttpMethod::get, "/api/lobbies", 200, "[]");
  LobbyBrowserScreen& browser = openBrowser(savedDeckArguments());
  EXPECT_EQ(browser.titleBar()->title(), "Browse Lobbies");
  EXPECT_EQ(browser.body(), LobbyBrowserScreen::Body::error);
  EXPECT_EQ(browser.errorText(), std::string(kMatchScreensServiceDown));
  EXPECT_TRUE(browser.visibleTexts().contains("Retry"));
  step(5000);
  EXPECT_EQ(browser.body(), LobbyBrowserScreen::Body::error) << "a failed poll leaves the error standing";
  step(5000);
  EXPECT_EQ(browser.body(), LobbyBrowserScreen::Body::empty);
  EXPECT_EQ(
      browser.visibleTexts(),
      (QStringList{"No open lobbies", "No one is hosting a game right now.\nGo back and host your own!", "Refresh"}));
  // 95 seconds are shown as "1m ago": full minutes only, with the remaining 35 seconds dropped.
  reply(HttpMethod::get, "/api/lobbies", 200, lobbyList("Ann's Game", "ann", 95));
  tapButton(browser.emptyRefreshButton());
  step(10);
  ASSERT_EQ(browser.body(), LobbyBrowserScreen::Body::list);
  EXPECT_EQ(browser.visibleTexts(), (QStringList{"Ann's Game", "ann • ELO 1000 • 1m ago", "Join"}));
  // An empty lobby name falls back to "Game Lobby", while an empty host stays empty and leaves the
  // line starting with its separator.
  const std::string unnamed = lobbyList("", "", 30);
  reply(HttpMethod::get, "/api/lobbies", 200, unnamed);
  tapButton(browser.refreshButton());
  step(10);
  ASSERT_EQ(browser.cardCount(), 1u);
  EXPECT_EQ(browser.visibleTexts(), (QStringList{"Game Lobby", " • ELO 1000 • 30s ago", "Join"}));
  // The same lobby at the next poll keeps its card; only the age moves on.
  HostPanelButton* join = browser.joinButton(0);
  replyAlways(HttpMethod::get, "/api/lobbies", 200, unnamed);
  step(5000);
  EXPECT_EQ(browser.joinButton(0), join);
  EXPECT_EQ(browser.visibleTexts(), (QStringList{"Game Lobby", " • ELO 1000 • 35s ago", "Join"}));
}

// Follows a join through its four stages: the deck is uploaded, the service grants the seat, the
// game server accepts the token, and the open connection goes to the match.
TEST_F(LobbyBrowserScreenTest, JoiningUploadsTheDeckTakesTheSeatAndHandsTheConnectionToTheMatch) {
  signIn();
  replyAlways(HttpMethod::get, "/api/lobbies", 200, lobbyList("Ann's Game", "ann", 5));
  // The service lists no decks, so the saved one has to be uploaded. The d-4 it gets back is the
  // id the join request must carry, not the local one.
  replyAlways(HttpMethod::get, "/api/decks", 200, "[]");
  reply(HttpMethod::post, "/api/decks", 200, R"({"deckId":"d-4"})");
  reply(HttpMethod::post, "/api/lobbies/l-7/join", 200,
        "{\"lobbyId\":\"l-7\"," + matchScreensSeatReply("token-2", 2) + "}", 100);
  LobbyBrowserScreen& browser = openBrowser(savedDeckArguments());
  ASSERT_EQ(browser.cardCount(), 1u);
  tapButton(browser.joinButton(0));
  EXPECT_EQ(browser.body(), LobbyBrowserScreen::Body::joining);
  EXPECT_TRUE(browser.visibleTexts().contains("Joining game..."));
  EXPECT_FALSE(browser.refreshButton()->isTappable());
  // A direct second call while the first join is still waiting for its 100 ms answer. It must be
  // ignored, as the single join request below confirms.
  browser.joinLobby(0);
  step(100 + kMatchScreensTransitionMs);
  ASSERT_EQ(stage.currentRoute(), "/multiplayer-game");
  EXPECT_EQ(sent(HttpMethod::post, "/api/lobbies/l-7/join").size(), 1u) << "one join at a time";
  EXPECT_EQ(sent(HttpMethod::post, "/api/lobbies/l-7/join")[0].body, R"({"deckId":"d-4"})");
  EXPECT_EQ(gameServer.joins[2]->playerName, "ann");
  EXPECT_EQ(gameServer.joins[2]->token, "token-2");
  ASSERT_NE(stage.handed, nullptr);
  EXPECT_EQ(stage.handed->config.localPlayer, Player::player2);
  EXPECT_EQ(stage.handed->config.remotePlayerName, "bob");
  EXPECT_EQ(stage.handed->castleCardId, "keep");
  EXPECT_TRUE(stage.handed->deckId.has_value());
  EXPECT_TRUE(logs.contains("[LobbyBrowser] Deck synced: d-4"));
  EXPECT_FALSE(logs.contains("sk-guest")) << "the seat key stays out of the log";
  stage.handed->connection->disconnect();
}

// Goes through the failures one by one on the same screen: a full lobby, a seat the game server
// refuses, a server error without JSON, and a deck that can't be uploaded. After each of them the
// browser must be able to join again.
TEST_F(LobbyBrowserScreenTest, AFailedJoinShowsItsTextAndANoticeAndTheListComesBackWithTheNextFetch) {
  signIn();
  replyAlways(HttpMethod::get, "/api/decks", 200, "[]");
  replyAlways(HttpMethod::post, "/api/decks", 200, R"({"deckId":"d-4"})");
  reply(HttpMethod::get, "/api/lobbies", 200, lobbyList("Ann's Game", "ann", 5));
  reply(HttpMethod::post, "/api/lobbies/l-7/join", 409, R"({"error":"Lobby is full"})");
  // The service accepts this second join, but its token "stale" is unknown to the game server, so
  // the refusal comes from there and the link has to be closed.
  reply(HttpMethod::post, "/api/lobbies/l-7/join", 200,
        "{\"lobbyId\":\"l-7\"," + matchScreensSeatReply("stale", 2) + "}");
  LobbyBrowserScreen& browser = openBrowser(savedDeckArguments());
  // The fetch the failure starts fails too: the join's failure stays until a fetch succeeds.
  http.replyWithFailure(HttpMethod::get, url("/api/lobbies"), "Connection reset");
  browser.joinLobby(0);
  step(10);
  EXPECT_EQ(browser.body(), LobbyBrowserScreen::Body::error);
  EXPECT_EQ(browser.errorText(), "Exception: Lobby is full");
  EXPECT_EQ(browser.notices()->text(), "Failed to join: Exception: Lobby is full");
  EXPECT_TRUE(logs.contains("[LobbyBrowser] Join error: Exception: Lobby is full"));
  replyAlways(HttpMethod::get, "/api/lobbies", 200, lobbyList("Ann's Game", "ann", 5));
  // Reaches the next 5 s poll, the first fetch to succeed since the failed join.
  step(5000);
  EXPECT_EQ(browser.body(), LobbyBrowserScreen::Body::list) << "the poll's success brings the list back";

  browser.joinLobby(0);
  step(10);
  EXPECT_EQ(browser.notices()->text(), "Failed to join: Exception: Server rejected the connection");
  EXPECT_TRUE(logs.contains("[LobbyBrowser] Join rejected: Invalid game token"));
  EXPECT_EQ(sockets.clientEnd(0), nullptr) << "the refused link is closed";

  // A refusal whose body is no JSON is cut after 200 characters.
  reply(HttpMethod::post, "/api/lobbies/l-7/join", 500, std::string(250, 'x'));
  browser.joinLobby(0);
  step(10);
  EXPECT_EQ(browser.notices()->text().toStdString(),
            "Failed to join: Exception: Server error (500): " + std::string(200, 'x') + "...");

  // A deck the hub's list holds without an id never reaches the service.
  const std::size_t joins = sent(HttpMethod::post, "/api/lobbies/l-7/join").size();
  stage.navigator->pop();
  step(kMatchScreensTransitionMs);
  // The row holds a name and nothing else, so the join fails on the missing id before any request
  // for it is sent.
  auto unsaved = std::make_shared<const std::vector<HubDeck>>(std::vector<HubDeck>{HubDeck{Json{{"deck_name", "x"}}}});
  stage.navigator->push(LobbyBrowserScreen::kRoute, LobbyBrowserArguments{unsaved, 0});
  step(kMatchScreensTransitionMs);
  stage.current<LobbyBrowserScreen>()->joinLobby(0);
  step(10);
  EXPECT_EQ(stage.current<LobbyBrowserScreen>()->notices()->text(),
            "Failed to join: Exception: Invalid deck — please re-save it in the Deck Builder");
  EXPECT_EQ(sent(HttpMethod::post, "/api/lobbies/l-7/join").size(), joins);
}

// Leaving must also stop a join whose seat was already granted. If the answer were still followed,
// a connection would open for a screen the player has left.
TEST_F(LobbyBrowserScreenTest, LeavingAfterTheServiceAcceptedTheJoinOpensNoConnection) {
  signIn();
  replyAlways(HttpMethod::get, "/api/lobbies", 200, lobbyList("Ann's Game", "ann", 5));
  replyAlways(HttpMethod::get, "/api/decks", 200, "[]");
  replyAlways(HttpMethod::post, "/api/decks", 200, R"({"deckId":"d-4"})");
  // The service's answer 100 ms after the back button, while the screen still slides away, and
  // 400 ms after, once it has gone.
  const LobbyBrowserArguments arguments = savedDeckArguments();
  openBrowser(arguments);
  // The pop comes 100 ms after the join, so an answer at 200 ms falls into the 400 ms slide and
  // one at 500 ms falls at its end.
  for (const std::int64_t answerMs : {200, 500}) {
    SCOPED_TRACE(answerMs);
    reply(HttpMethod::post, "/api/lobbies/l-7/join", 200,
          "{\"lobbyId\":\"l-7\"," + matchScreensSeatReply("token-2", 2) + "}", answerMs);
    // The first round uses the screen opened above. That one has been popped by the second round,
    // so a new one is pushed with the same arguments.
    if (stage.current<LobbyBrowserScreen>() == nullptr) {
      stage.navigator->push(LobbyBrowserScreen::kRoute, arguments);
      step(kMatchScreensTransitionMs);
    }
    ASSERT_NE(stage.current<LobbyBrowserScreen>(), nullptr);
    stage.current<LobbyBrowserScreen>()->joinLobby(0);
    step(100);
    stage.navigator->pop();
    // Waits the slide plus the full answer delay, which is past the answer in both rounds, so the
    // checks don't pass merely because it is still to come.
    step(kMatchScreensTransitionMs + answerMs);
    EXPECT_EQ(stage.navigator->routeNames(), (std::vector<std::string>{"/main-menu", "/online-mode"}));
    EXPECT_EQ(stage.handed, nullptr) << "no match opens in place of the hub";
    // Counts attempts and not open links, so a connection opened and closed again at once would be
    // noticed too.
    EXPECT_EQ(sockets.connectAttempts().size(), 0u);
  }
}

}  // namespace
}  // namespace zv
