/*
 * Checks how a bot test session starts, from loading personalities through login, clean-up, deck
 * sync, queueing and polling to joining the game server. HTTP answers are scripted in advance and
 * time is virtual, so a test queues answers, begins a step, moves the scheduler and then reads the
 * recorded requests and the log. Steps run singly report through a StepOutcome, which takes the
 * text of an exception the step lets out. A whole start reports through the session's own running
 * flag and error text instead. Single answers are used up in the order they were scripted, so that
 * order has to match the order of the session's requests.
 */
#include "online/bot/online_bot_test_session.h"

#include <gtest/gtest.h>

#include <exception>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/async/task_scope.h"
#include "core/platform/environment.h"
#include "game/network/game_connection.h"
#include "game/unified/unified_game_controller.h"
#include "support/online_bot_fixture.h"

namespace zv {
namespace {

using Lines = std::vector<std::string>;

// Runs one step of the session and keeps how it ended.
struct StepOutcome {
  // Set after a failure as well as after a normal end, so it says only that the step is over.
  bool done = false;
  // Holds the text of the exception that ended the step and stays as constructed when the step
  // returned normally.
  std::string error;
};
// The step's value is dropped and only its ending is kept. The task is taken by value so that this
// coroutine owns it while it runs; the outcome is a reference and has to outlive it.
template <typename T>
Task<void> sessionStepInto(Task<T> step, StepOutcome& outcome) {
  try {
    co_await std::move(step);
  } catch (const std::exception& error) {
    outcome.error = error.what();
  }
  // Placed after the handler so that both endings reach it.
  outcome.done = true;
}

class OnlineBotStartTest : public test::OnlineBotFixture {
 protected:
  template <typename T>
  StepOutcome& begin(Task<T> step) {
    // Each outcome is allocated separately, so its address stays the same when the vector grows.
    // The running step and the caller both hold a reference to it.
    outcomes.push_back(std::make_unique<StepOutcome>());
    scope.spawn(sessionStepInto(std::move(step), *outcomes.back()));
    // Runs the step up to its first real wait. A caller can therefore check early effects straight
    // after begin, without moving the clock.
    scheduler.runMicrotasks();
    return *outcomes.back();
  }
  // Every line a capture could show: the screen log and the console.
  std::vector<std::string> everyLine() const {
    std::vector<std::string> lines = session->log;
    for (const auto& line : console->lines) lines.push_back(line.text);
    return lines;
  }

  // Declared before the scope and so destroyed after it, because tasks in the scope write into
  // these outcomes.
  std::vector<std::unique_ptr<StepOutcome>> outcomes;
  TaskScope scope;
};

// --- Settings and personalities ------------------------------------------------------------------------

TEST(OnlineBotTestSettings, TheFieldsStartOnTheLocalServersAndTakeTheSecretsFromTheEnvironment) {
  MemoryEnvironment environment;
  // Addresses and user names have built-in values; the password and the server key have none and
  // stay empty until the environment supplies them.
  const OnlineBotTestSettings unset = OnlineBotTestSettings::fromEnvironment(environment);
  EXPECT_EQ(unset.apiUrl, "http://127.0.0.1:5000");
  EXPECT_EQ(unset.gameServerUrl, "ws://127.0.0.1:5001");
  EXPECT_EQ(unset.bot1Username, "test");
  EXPECT_EQ(unset.bot2Username, "test2");
  EXPECT_EQ(unset.password, "");
  EXPECT_EQ(unset.serverApiKey, "");

  // Variables are read when fromEnvironment is called, so a second settings object is made after
  // they are set.
  environment.setVariable("ZV_BOT_TEST_PASSWORD", "swordfish");
  environment.setVariable("ZV_SERVER_API_KEY", "dev-key");
  const OnlineBotTestSettings set = OnlineBotTestSettings::fromEnvironment(environment);
  EXPECT_EQ(set.password, "swordfish");
  EXPECT_EQ(set.serverApiKey, "dev-key");
}

TEST_F(OnlineBotStartTest, ThePersonalityListsFallBackToTheBuiltInDefault) {
  struct Case {
    const char* name;
    // How many of the catalogue's personalities the loader hands over in this case.
    std::size_t enabled;
    bool fails;
    // Expected length of the session's list afterwards; it is at least one because the default
    // fills in for an empty or failed load.
    std::size_t listed;
    std::size_t headless;  // the index of the headless bot's personality in the list
  };
  // The viewer takes the first entry and the headless bot the second if there is one. Three
  // entries give indexes 0 and 1, while a single entry gives index 0 to both.
  const std::vector<Case> cases = {
      {"three enabled", 3, false, 3, 1},
      {"one enabled: both bots get it", 1, false, 1, 0},
      {"none enabled: the default alone", 0, false, 1, 0},
      {"the catalogue fails: the default alone", 3, true, 1, 0},
  };
  // The catalogue must offer at least three enabled personalities, since the largest case copies
  // that many from the front.
  const std::vector<AIPersonalityRef> all = catalogue().personalities->enabled();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    personalities.assign(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(c.enabled));
    OnlineBotTestPorts made = ports();
    if (c.fails)
      made.loadPersonalities = []() -> Task<std::vector<AIPersonalityRef>> {
        // The co_return after the throw is not reached, but it makes the lambda a coroutine. The
        // exception then surfaces where the session awaits the task, not where it calls the
        // loader.
        throw std::runtime_error("unreadable");
        co_return std::vector<AIPersonalityRef>{};
      };
    // A new session for each case keeps the choices of the previous one from carrying over.
    session = std::make_unique<OnlineBotTestSession>(std::move(made), settings);
    EXPECT_TRUE(session->loadingPersonalities);
    begin(session->_loadPersonalities());
    scheduler.runUntilIdle();
    EXPECT_FALSE(session->loadingPersonalities);
    ASSERT_EQ(session->personalities.size(), c.listed);
    EXPECT_EQ(session->viewerPersonality, session->personalities.front());
    EXPECT_EQ(session->headlessPersonality, session->personalities[c.headless]);
    if (c.enabled == 0 || c.fails) {
      EXPECT_EQ(session->personalities.front()->id, "default");
    }
  }
}

// --- The requests ----------------------------------------------------------------------------------

TEST_F(OnlineBotStartTest, AStartSendsItsRequestsInOrderWithTheirHeadersAndBodies) {
  // Bot 1 has a stale game in a room, bot 2 one without a room; bot 2 already has its deck.
  reply(HttpMethod::post, "/api/auth/login", 200, R"({"token":"tok-bot-1"})");
  // Login answers are handed out in order, so the first token belongs to bot 1 and this one to bot
  // 2.
  reply(HttpMethod::post, "/api/auth/login", 200, R"({"token":"tok-bot-2"})");
  reply(HttpMethod::get, "/api/matches/active", 200, R"({"hasActiveGame":true,"roomId":"room-old"})");
  // An active game without a room cannot be abandoned, so this answer must lead to a warning and
  // to no further request for bot 2.
  reply(HttpMethod::get, "/api/matches/active", 200, R"({"hasActiveGame":true,"roomId":null})");
  reply(HttpMethod::post, "/api/matches/room-abandoned", 200, R"({"status":"abandoned"})");
  // Decks are matched by name. Bot 1's list holds only another name and leads to a POST, while bot
  // 2's list holds the expected name and leads to a PUT on that deck.
  reply(HttpMethod::get, "/api/decks", 200, R"([{"deckName":"Other","deckId":"d-9"}])");
  reply(HttpMethod::get, "/api/decks", 200, R"([{"deckName":"Bot Test Deck","deckId":"d/7"}])");
  reply(HttpMethod::post, "/api/decks", 201, R"({"deckId":"deck-1"})");
  // The slash in the id d/7 has to be escaped in the path, otherwise it would split the id into
  // two path segments.
  reply(HttpMethod::put, "/api/decks/d%2F7", 200, R"({"deckId":"d/7"})");
  // Both bots leave and join the queue, so these answers are given as often as they are asked for.
  http.replyAlways(HttpMethod::del, url("/api/matchmaking/queue"), {200, "{}"});
  http.replyAlways(HttpMethod::post, url("/api/matchmaking/queue"), {200, "{}"});
  // Bot 1 is told to keep searching once and is matched on its next poll; the last status answer
  // goes to bot 2.
  reply(HttpMethod::get, "/api/matchmaking/status", 200, R"({"status":"searching"})");
  reply(HttpMethod::get, "/api/matchmaking/status", 200, matched(1, server.url()));
  reply(HttpMethod::get, "/api/matchmaking/status", 200, matched(2, server.url()));
  makeSession();
  begin(session->_startTest());
  ASSERT_TRUE(runUntil([&] { return !session->running; })) << session->statusText;
  ASSERT_FALSE(session->errorText) << *session->errorText;

  // The full list fixes the order: both logins, then the clean-up for each bot, then the decks,
  // then a leave and a join for each bot, and the polling last.
  EXPECT_EQ(requestLines(),
            (Lines{"POST /api/auth/login", "POST /api/auth/login", "GET /api/matches/active",
                   "POST /api/matches/room-abandoned", "GET /api/matches/active", "GET /api/decks", "POST /api/decks",
                   "GET /api/decks", "PUT /api/decks/d%2F7", "DELETE /api/matchmaking/queue",
                   "POST /api/matchmaking/queue", "DELETE /api/matchmaking/queue", "POST /api/matchmaking/queue",
                   "GET /api/matchmaking/status", "GET /api/matchmaking/status", "GET /api/matchmaking/status"}));
  // The indexes below are positions in the request list above: 3 is the abandon report, 8 the deck
  // update, 10 and 12 the two queue joins.
  const std::vector<HttpRequest>& sent = http.requests();
  EXPECT_EQ(parseJson(*sent[0].body), (Json{{"username", "test"}, {"password", "pw-secret-17"}}));
  // No token exists before the login has been answered, so the request carries no authorization.
  EXPECT_EQ(sent[0].header("Authorization"), std::nullopt);
  EXPECT_EQ(sent[2].header("Authorization"), "Bearer tok-bot-1");
  const HttpRequest& abandon = sent[3];
  EXPECT_EQ(abandon.header("X-Server-Api-Key"), "key-secret-42");
  EXPECT_EQ(abandon.header("Authorization"), std::nullopt) << "the game server's report carries no account";
  EXPECT_EQ(parseJson(*abandon.body), (Json{{"roomId", "room-old"}, {"reason", "BotTestCleanup"}}));
  EXPECT_EQ(sent[8].header("Authorization"), "Bearer tok-bot-2");
  EXPECT_EQ(parseJson(*sent[10].body), (Json{{"deckId", "deck-1"}}));
  // The body carries the id as it is; only the path needs the escaped form.
  EXPECT_EQ(parseJson(*sent[12].body), (Json{{"deckId", "d/7"}}));
  EXPECT_EQ(sent[13].header("Content-Type"), "application/json");

  EXPECT_TRUE(logged("Bot 1 has stale active game (room=room-old) — force-cleaning..."));
  EXPECT_TRUE(logged("Bot 1 stale game cleaned (status=200)"));
  EXPECT_TRUE(logged("WARNING: Bot 2 active game has no roomId — cannot force-clean"));
  EXPECT_TRUE(logged("Bot 2 deck synced: d/7 ("));
  EXPECT_TRUE(logged("Bot 1 matched! Player 1, room=room-1"));
  EXPECT_TRUE(logged("Game initialized, watching both AIs play!"));
  // Each bot joined at the seat address the status answer gave, not at the typed field.
  EXPECT_EQ(network.connectAttempts(), (Lines{server.url(), server.url()}));
}

TEST_F(OnlineBotStartTest, AMatchWithoutASeatAddressIsJoinedAtTheTypedGameServer) {
  reply(HttpMethod::post, "/api/auth/login", 200, R"({"token":"tok-bot-1"})");
  reply(HttpMethod::post, "/api/auth/login", 200, R"({"token":"tok-bot-2"})");
  // Neither bot has an active game or a deck in this test, so one standing answer serves both.
  http.replyAlways(HttpMethod::get, url("/api/matches/active"), {200, R"({"hasActiveGame":false})"});
  http.replyAlways(HttpMethod::get, url("/api/decks"), {200, "[]"});
  http.replyAlways(HttpMethod::post, url("/api/decks"), {201, R"({"deckId":"deck-1"})"});
  http.replyAlways(HttpMethod::del, url("/api/matchmaking/queue"), {200, "{}"});
  http.replyAlways(HttpMethod::post, url("/api/matchmaking/queue"), {200, "{}"});
  reply(HttpMethod::get, "/api/matchmaking/status", 200, matched(1, ""));
  reply(HttpMethod::get, "/api/matchmaking/status", 200, matched(2, ""));
  makeSession();
  begin(session->_startTest());
  ASSERT_TRUE(runUntil([&] { return !session->running; }));
  ASSERT_FALSE(session->errorText) << *session->errorText;
  // The stand-in network finds the stand-in server by its port.
  EXPECT_EQ(network.connectAttempts(), (Lines{"ws://typed.test:5001", "ws://typed.test:5001"})) << "the field, trimmed";
  EXPECT_TRUE(logged("Game initialized, watching both AIs play!"));
}

TEST_F(OnlineBotStartTest, NoPasswordTokenOrKeyReachesALogLine) {
  scriptHappyStart();
  makeSession();
  begin(session->_startTest());
  ASSERT_TRUE(runUntil([&] { return !session->running; }));
  ASSERT_FALSE(session->errorText) << *session->errorText;
  // The check comes after a complete start, when password, server key, account tokens and game
  // tokens have all been used. It covers the screen log and the console.
  for (const std::string& line : everyLine()) {
    for (const char* secret : {"pw-secret-17", "key-secret-42", "tok-bot-1", "tok-bot-2", "token-1", "token-2"})
      EXPECT_EQ(line.find(secret), std::string::npos) << line;
  }
}

TEST_F(OnlineBotStartTest, TheQueueJoinReadsItsConflicts) {
  struct Case {
    const char* name;
    int status;
    std::string body;
    std::string error;  // "" when the join counts
  };
  // A 409 is judged by its text: only one that speaks of an active game ends the join, and the
  // other conflicts mean the bot is already queued. Other error statuses are reported with their
  // number and body.
  const std::vector<Case> cases = {
      {"joined", 200, R"({"status":"searching"})", ""},
      {"already queued counts as joined", 409, R"({"error":"already queued"})", ""},
      {"a conflict without a text counts as joined", 409, "{}", ""},
      {"an active game", 409, R"({"error":"there is an active game"})",
       "Exception: Cannot join queue: there is still an active game."},
      {"a server error", 500, "boom", "Exception: Join queue failed: 500 boom"},
  };
  makeSession();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One session serves all cases, so each case scripts its own single answer just before the
    // join that uses it.
    reply(HttpMethod::post, "/api/matchmaking/queue", c.status, c.body);
    StepOutcome& outcome = begin(session->_joinQueue(std::string(kApi), "tok", "deck-1"));
    scheduler.runUntilIdle();
    ASSERT_TRUE(outcome.done);
    if (c.error.empty()) {
      EXPECT_EQ(outcome.error, "");
    } else {
      // Only the start of the message is compared, so further text after it is accepted.
      EXPECT_TRUE(outcome.error.starts_with(c.error)) << outcome.error;
    }
  }
  // Five cases must produce five leave requests, including the cases whose join fails.
  EXPECT_EQ(http.requestsTo(HttpMethod::del, url("/api/matchmaking/queue")).size(), cases.size())
      << "each join leaves the queue first, whatever that answers";
}

TEST_F(OnlineBotStartTest, LoginAndDeckFailuresNameTheStatusAndTheBody) {
  makeSession();
  reply(HttpMethod::post, "/api/auth/login", 401, R"({"error":"Invalid credentials"})");
  // The outcome is read after the scheduler has gone idle, when the answer has been delivered and
  // the exception stored.
  StepOutcome& login = begin(session->_authenticate(std::string(kApi), "test", "wrong"));
  scheduler.runUntilIdle();
  EXPECT_EQ(login.error, R"(Exception: Auth failed for test: 401 {"error":"Invalid credentials"})");

  // A failed deck list means no deck yet: the deck is created.
  reply(HttpMethod::get, "/api/decks", 500, "down");
  // The refusal comes from the create request, which shows that the failed list did not end the
  // step. The server's reason must appear in the error word for word.
  reply(HttpMethod::post, "/api/decks", 400, R"({"error":"Deck has no champion selected"})");
  StepOutcome& deck = begin(session->_syncRandomDeck(std::string(kApi), "tok", cards));
  scheduler.runUntilIdle();
  EXPECT_EQ(deck.error, R"(Exception: Deck create failed: 400 {"error":"Deck has no champion selected"})");
  // The pool and deck lines are written before the request is refused, so they are in the log
  // despite the failure.
  EXPECT_TRUE(logged("Card pools: "));
  EXPECT_TRUE(logged("Built deck: "));
}

TEST_F(OnlineBotStartTest, AStaleGameCleanUpThatFailsIsOnlyLogged) {
  makeSession();
  // This is a failed connection rather than an error status, so the request ends in an exception
  // that the clean-up has to catch itself.
  http.replyWithFailure(HttpMethod::get, url("/api/matches/active"), "Connection refused");
  StepOutcome& cleaning = begin(session->_forceCleanStaleGame(std::string(kApi), "tok", "Bot 1"));
  scheduler.runUntilIdle();
  EXPECT_EQ(cleaning.error, "");
  EXPECT_TRUE(logged("WARNING: Bot 1 stale game cleanup failed: Connection refused"));

  // The answer names a room but reports no active game. The flag decides, so no abandon request
  // may follow.
  reply(HttpMethod::get, "/api/matches/active", 200, R"({"hasActiveGame":false,"roomId":"room-x"})");
  StepOutcome& quiet = begin(session->_forceCleanStaleGame(std::string(kApi), "tok", "Bot 1"));
  scheduler.runUntilIdle();
  EXPECT_TRUE(quiet.done);
  EXPECT_TRUE(http.requestsTo(HttpMethod::post, url("/api/matches/room-abandoned")).empty());
}

// --- The polling, on the virtual clock --------------------------------------------------------------------

TEST_F(OnlineBotStartTest, ThirtySearchingAnswersEndInTheTimeoutAfterSixtySeconds) {
  makeSession();
  http.replyAlways(HttpMethod::get, url("/api/matchmaking/status"), {200, R"({"status":"searching"})"});
  StepOutcome& polling = begin(session->_pollForMatch(std::string(kApi), "tok"));
  // The clock stops one millisecond short of the first round to show that the wait comes before
  // the request.
  scheduler.advanceBy(1999);
  EXPECT_TRUE(http.requests().empty()) << "each round waits 2 s first";
  scheduler.advanceBy(1);
  EXPECT_EQ(http.requests().size(), 1u);
  // 2'000 ms have passed, so this moves the clock to 59'999. The next millisecond brings the
  // thirtieth round at 30 x 2 s, and the timeout follows its answer without another wait.
  scheduler.advanceBy(60'000 - 2000 - 1);
  EXPECT_FALSE(polling.done);
  scheduler.advanceBy(1);
  EXPECT_TRUE(polling.done);
  EXPECT_EQ(polling.error, "Exception: Matchmaking timeout (60s)");
  EXPECT_EQ(http.requests().size(), 30u);
}

TEST_F(OnlineBotStartTest, OddStatusAnswersWarnAndCountAsRounds) {
  makeSession();
  // Round 1 matched without a match, round 2 out of the queue, round 3 refused, round 4 matched.
  reply(HttpMethod::get, "/api/matchmaking/status", 200, R"({"status":"matched"})");
  reply(HttpMethod::get, "/api/matchmaking/status", 200, R"({"status":"not_in_queue"})");
  reply(HttpMethod::get, "/api/matchmaking/status", 503, "busy");
  reply(HttpMethod::get, "/api/matchmaking/status", 200, matched(1, ""));
  std::optional<Json> match;
  // begin would drop the returned match, so this task stores it itself. Session and target are
  // passed as reference parameters, because captures would not outlive the lambda object.
  scope.spawn([](OnlineBotTestSession& at, std::optional<Json>& out) -> Task<void> {
    out = co_await at._pollForMatch(std::string(kApi), "tok");
  }(*session, match));
  // Four rounds at 2, 4, 6 and 8 seconds: at 7'999 ms three odd answers have been used and the
  // match is still to come.
  scheduler.advanceBy(7999);
  EXPECT_FALSE(match);
  scheduler.advanceBy(1);
  ASSERT_TRUE(match);
  EXPECT_EQ((*match)["roomId"], "room-1");
  EXPECT_EQ(loggedCount("WARNING: matched status but no match data, retrying..."), 1u);
  EXPECT_EQ(loggedCount("WARNING: not in queue, re-joining may be needed"), 1u);
  EXPECT_TRUE(http.requestsTo(HttpMethod::post, url("/api/matchmaking/queue")).empty()) << "nothing re-joins";

  // A matched answer without a match object counts as one of the thirty rounds.
  http.replyAlways(HttpMethod::get, url("/api/matchmaking/status"), {200, R"({"status":"matched","match":null})"});
  StepOutcome& polling = begin(session->_pollForMatch(std::string(kApi), "tok"));
  // Thirty rounds of two seconds fill exactly this span, so an answer without a match neither
  // shortens nor prolongs the wait.
  scheduler.advanceBy(60'000);
  EXPECT_EQ(polling.error, "Exception: Matchmaking timeout (60s)");
}

// --- The log, the failures and the stop -----------------------------------------------------------------

TEST_F(OnlineBotStartTest, LogLinesCarryTheWallClockTimeToTheMillisecond) {
  makeSession();
  session->_addLog("hello");
  // Moves the wall clock by a little over 1.2 seconds, enough to change the printed time, which
  // stops at milliseconds.
  wallClock.advanceMicros(1'234'567);
  session->_addLog("later");
  ASSERT_EQ(session->log.size(), 2u);
  const std::regex stamped(R"(\[\d\d:\d\d:\d\d\.\d\d\d\] (hello|later))");
  EXPECT_TRUE(std::regex_match(session->log[0], stamped)) << session->log[0];
  EXPECT_TRUE(std::regex_match(session->log[1], stamped)) << session->log[1];
  // The stamp "[hh:mm:ss.mmm]" is 14 characters long, so only the times are compared and not the
  // texts.
  EXPECT_NE(session->log[0].substr(0, 14), session->log[1].substr(0, 14));
}

TEST_F(OnlineBotStartTest, AFailedStartShowsTheErrorAndTheStopKeepsTheLogUntilTheNextStart) {
  reply(HttpMethod::post, "/api/auth/login", 200, R"({"token":"tok-bot-1"})");
  // The first login succeeds and the second is refused, so the failure comes with the start
  // already under way and has to name the second account.
  reply(HttpMethod::post, "/api/auth/login", 403, "locked");
  makeSession();
  int changes = 0;
  session->onChanged = [&changes] { ++changes; };
  // The leading spaces test the trimming: the first request must still go to the plain address.
  session->apiUrl = "  " + session->apiUrl;
  begin(session->_startTest());
  scheduler.runUntilIdle();
  EXPECT_FALSE(session->running);
  EXPECT_FALSE(session->showingSetup);
  EXPECT_EQ(session->errorText, "Exception: Auth failed for test2: 403 locked");
  ASSERT_FALSE(session->log.empty());
  // Only the end of the line is compared because a time stamp stands in front of it.
  EXPECT_TRUE(session->log.back().ends_with("] ERROR: Exception: Auth failed for test2: 403 locked"));
  EXPECT_GT(changes, 0);
  EXPECT_EQ(http.requests().front().url, url("/api/auth/login")) << "the fields are trimmed";

  // The stop goes back to the set-up view but must leave the log and the typed fields as they are.
  const std::size_t lines = session->log.size();
  session->_stopTest();
  EXPECT_TRUE(session->showingSetup);
  EXPECT_EQ(session->log.size(), lines);
  EXPECT_EQ(session->bot2Username, "test2");
  EXPECT_EQ(session->bot1Password, "pw-secret-17");

  // The next login answers only after a second.
  http.reply(HttpMethod::post, url("/api/auth/login"), {200, R"({"token":"tok-bot-1"})"}, 1000);
  begin(session->_startTest());
  // Skips the 14 characters of the time stamp and the space after it.
  EXPECT_EQ(session->log.front().substr(15), "Loading cards...") << "a new start clears the log";
  EXPECT_FALSE(session->errorText);
  EXPECT_TRUE(session->running);
}

// Not a wait for a game start that never comes.
class OnlineBotJoinRejected : public OnlineBotStartTest, public ::testing::WithParamInterface<int> {};

TEST_P(OnlineBotJoinRejected, AJoinRejectedOnEitherConnectionEndsTheStart) {
  const int rejected = GetParam();
  // Only the chosen seat gets a token the game server refuses; the other seat keeps a good one, so
  // a single rejection has to end the whole start.
  scriptHappyStart(rejected == 1 ? "forged" : "token-1", rejected == 2 ? "forged" : "token-2");
  makeSession();
  begin(session->_startTest());
  // The short limit makes the test fail if the session goes on waiting for a start instead of
  // reacting to the rejection.
  ASSERT_TRUE(runUntil([&] { return !session->running; }, 5000)) << session->statusText;
  EXPECT_EQ(session->errorText, "Exception: Join rejected: Invalid game token");
  // A rejected join on either seat must leave no viewer controller behind.
  EXPECT_FALSE(session->matchController);
}

INSTANTIATE_TEST_SUITE_P(Seats, OnlineBotJoinRejected, ::testing::Values(1, 2));

}  // namespace
}  // namespace zv
