/*
 * Runs the account service against scripted HTTP replies and checks four things: the result handed
 * back, the requests sent, the login kept in memory and storage, and the log. A test first
 * registers a reply for a method and path, then runs the coroutine to its end, then reads the
 * state. The fixture's service, storage, preferences and request list are shared within one test,
 * so the steps build on each other and their order matters. The token goes to secure storage and
 * the name to plain preferences, which is why the two are checked apart. The last two tests work
 * on the process-wide settings and service instance and put them back afterwards.
 */
#include "services/auth_service.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/build_settings.h"
#include "core/json/json.h"
#include "data/saved_deck.h"
#include "services/online_api.h"
#include "support/online_fixture.h"
#include "support/record_json.h"

namespace zv {
namespace {

using test::OnlineFixture;

// Compared as a whole list with what was sent, so a stray Authorization header on a login would
// fail the test.
const std::vector<HttpHeader> kJsonOnly{{"Content-Type", "application/json"}};
// The comparison also covers the order: Authorization first, then Content-Type. The token is the
// one the login reply and the stored login in these tests carry.
const std::vector<HttpHeader> kAuthServiceBearer{{"Authorization", "Bearer tok-7f3a"},
                                                 {"Content-Type", "application/json"}};

// Turns the future of an authenticated request into a task that run can drive. The future is taken
// by value, so the coroutine frame holds it while it is suspended.
Task<HttpResponse> awaited(Future<HttpResponse> reply) { co_return co_await reply; }

// Adds one shared check to the online fixture; the parameterized suites for sign-in and the
// running match derive from it.
class AuthServiceTest : public OnlineFixture {
 protected:
  // A logout has to reach memory, secure storage and preferences alike. Secure storage must be
  // entirely empty, so a left-over auth_user_id fails here as well as a left-over token.
  void expectLoggedOut() {
    EXPECT_FALSE(auth.isAuthenticated());
    EXPECT_FALSE(auth.token().has_value());
    EXPECT_FALSE(auth.username().has_value());
    EXPECT_FALSE(auth.user().has_value());
    EXPECT_TRUE(secrets.values().empty());
    EXPECT_FALSE(preferences.contains(AuthService::kUsernameKey));
  }
};

// ---- login and registration ----

TEST_F(AuthServiceTest, ALoginKeepsTheTokenInSecureStorageAndMemoryAndNeverLogsThePassword) {
  // The reply spells the name "Ada" although "ada" is sent, and leaves out currentElo and
  // rankTier, so the checks below can tell answered values from typed ones and from defaults.
  reply(HttpMethod::post, "/api/auth/login", 200,
        R"({"token":"tok-7f3a","user":{"userId":"u-1","username":"Ada","displayName":null,"totalWins":4}})");

  const auto result = run(auth.login("ada", "correct horse"));

  EXPECT_TRUE(result.success);
  EXPECT_FALSE(result.error.has_value());
  const auto sent = requestsTo(HttpMethod::post, "/api/auth/login");
  // Asserted, not merely expected, because the next lines index into the list.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].headers, kJsonOnly);
  // Compared as text, so the order of the members counts and not just their values.
  EXPECT_EQ(sent[0].body, R"({"username":"ada","password":"correct horse"})");

  EXPECT_EQ(auth.token(), "tok-7f3a");
  EXPECT_EQ(auth.username(), "Ada") << "the name the service answered";
  ASSERT_TRUE(auth.user().has_value());
  // The reply has no rating and no tier: 1000 and "Bronze" are the defaults of the profile, while
  // the 4 wins come from the reply.
  EXPECT_EQ(auth.user()->currentElo, 1000);
  EXPECT_EQ(auth.user()->rankTier, "Bronze");
  EXPECT_EQ(auth.user()->totalWins, 4);
  // The literal keys pin the names under which the login is stored. Renaming one would lose the
  // logins players already have on disk.
  EXPECT_EQ(secrets.values().at("auth_token"), "tok-7f3a");
  EXPECT_EQ(secrets.values().at("auth_user_id"), "u-1");
  EXPECT_EQ(preferences.getString("auth_username"), "Ada");
  EXPECT_FALSE(preferences.contains("auth_token")) << "the token never goes to the plain preferences";
  EXPECT_FALSE(logs.contains("correct horse"));
  EXPECT_FALSE(logs.contains("tok-7f3a"));
}

TEST_F(AuthServiceTest, ARegistrationSendsNameEmailAndPasswordInThatOrder) {
  reply(HttpMethod::post, "/api/auth/register", 200, R"({"token":"t2","user":{"userId":"u-2","username":"bo"}})");

  // The arguments run in the same order as the members of the body: name, email, password.
  EXPECT_TRUE(run(auth.registerUser("bo", "bo@example.org", "s3cret")).success);

  const auto sent = requestsTo(HttpMethod::post, "/api/auth/register");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].body, R"({"username":"bo","email":"bo@example.org","password":"s3cret"})");
  EXPECT_EQ(auth.token(), "t2");
  EXPECT_FALSE(logs.contains("s3cret"));
}

// One sign-in that must fail: which call is made, what the service answers, and the error text the
// result has to carry.
struct SignInFailure {
  std::string name;
  bool registration;
  int status;  // 0: the transport fails
  // With status 0 this is the text of the transport failure instead of a reply body.
  std::string body;
  std::string error;  // exact, or the start of it when it ends in "*"
  // GoogleTest finds this friend through the argument's type and prints the case name in place of
  // the raw struct.
  friend void PrintTo(const SignInFailure& c, std::ostream* out) { *out << c.name; }
};

// Takes the fixture from one base and the parameter from the other, since TestWithParam would
// bring its own test base.
class AuthServiceSignInFailures : public AuthServiceTest, public ::testing::WithParamInterface<SignInFailure> {};

TEST_P(AuthServiceSignInFailures, EndInAFailedResultAndKeepNoLogin) {
  const auto& c = GetParam();
  const std::string path = c.registration ? "/api/auth/register" : "/api/auth/login";
  // A transport failure has no status code, so it is scripted through a different call than a
  // refusal.
  if (c.status == 0) {
    replyWithFailure(HttpMethod::post, path, c.body);
  } else {
    reply(HttpMethod::post, path, c.status, c.body);
  }

  const auto result = run(c.registration ? auth.registerUser("ada", "ada@example.org", "pw") : auth.login("ada", "pw"));

  EXPECT_FALSE(result.success);
  ASSERT_TRUE(result.error.has_value());
  // The star is cut off before comparing: "Connection error: [json.exception.parse_error*" asks
  // for that start without the star, and leaves the rest of the parser's message open.
  if (c.error.ends_with('*')) {
    EXPECT_TRUE(result.error->starts_with(c.error.substr(0, c.error.size() - 1))) << *result.error;
  } else {
    EXPECT_EQ(*result.error, c.error);
  }
  // Whatever the failure, no part of the login may remain, not even where the reply carried a
  // token.
  expectLoggedOut();
}

// The cases cover refusals with and without a text, an unreadable body, a lost connection and a
// 200 reply with a faulty user. A 201 counts as a failed registration even with a complete login
// in its body. Faults in reading the reply are reported with the same "Connection error: " prefix
// as a failed transport.
INSTANTIATE_TEST_SUITE_P(
    Cases, AuthServiceSignInFailures,
    ::testing::Values(
        SignInFailure{"RefusedWithItsError", false, 401, R"({"error":"Invalid username or password"})",
                      "Invalid username or password"},
        SignInFailure{"RefusedWithoutError", false, 401, "{}", "Login failed"},
        SignInFailure{"RegistrationRefusedWithoutError", true, 409, R"({"errors":{}})", "Registration failed"},
        SignInFailure{"RegistrationAnswered201", true, 201, R"({"token":"t","user":{"userId":"u","username":"a"}})",
                      "Registration failed"},
        SignInFailure{"BodyIsNoJson", false, 502, "<html>Bad gateway</html>",
                      "Connection error: [json.exception.parse_error*"},
        SignInFailure{"NoConnection", false, 0, "Connection refused", "Connection error: Connection refused"},
        SignInFailure{"UserWithoutId", false, 200, R"({"token":"t","user":{"username":"ada"}})",
                      "Connection error: Type error in user at \"userId\"*"},
        // Read in full before anything is kept: a profile of the wrong kind leaves no half login.
        SignInFailure{"ProfileOfTheWrongKind", false, 200,
                      R"({"token":"t","user":{"userId":"u","username":"ada","currentElo":"high"}})",
                      "Connection error: Type error in UserProfile at \"currentElo\"*"}),
    [](const auto& info) { return info.param.name; });

// A machine without a keychain: the service made the account and answered its login, so the
// player plays this session logged in, and only the next start asks again.
class AuthServiceUnkeptLogin : public AuthServiceTest, public ::testing::WithParamInterface<bool> {};

// The parameter picks registration or login; both must treat a failing secure storage the same
// way.
TEST_P(AuthServiceUnkeptLogin, IsLoggedInForTheSessionAndKeepsNothingStored) {
  const bool registering = GetParam();
  reply(HttpMethod::post, registering ? "/api/auth/register" : "/api/auth/login", 200,
        R"({"token":"t","user":{"userId":"u","username":"ada","currentElo":1000}})");
  // Set before the sign-in, so the service accepts the player and it is the storing of the token
  // that fails.
  secrets.failWith("Secure storage could not write \"auth_token\": no keyring");

  const auto result =
      run(registering ? auth.registerUser("ada", "ada@example.org", "a good password") : auth.login("ada", "pw"));

  // On failure the message shows the error of the result, or nothing when it has none.
  EXPECT_TRUE(result.success) << result.error.value_or("");
  EXPECT_FALSE(result.error);
  EXPECT_TRUE(auth.isAuthenticated());
  EXPECT_EQ(auth.token(), "t");
  EXPECT_EQ(auth.username(), "ada");
  ASSERT_TRUE(auth.user().has_value());
  EXPECT_EQ(auth.user()->currentElo, 1000);
  // This is how a login held in memory differs from a stored one: isAuthenticated is true for
  // both.
  EXPECT_FALSE(auth.isLoginRemembered());
  EXPECT_TRUE(secrets.values().empty());
  EXPECT_FALSE(preferences.contains(AuthService::kUsernameKey)) << "no stored name without its token";

  // Once the keychain answers, the next login is remembered again.
  secrets.failWith(std::nullopt);
  // A different token, so the last check proves that the second login was stored and not the first
  // one late.
  reply(HttpMethod::post, "/api/auth/login", 200, R"({"token":"t2","user":{"userId":"u","username":"ada"}})");
  ASSERT_TRUE(run(auth.login("ada", "pw")).success);
  EXPECT_TRUE(auth.isLoginRemembered());
  EXPECT_EQ(secrets.values().at(std::string(AuthService::kTokenKey)), "t2");
}

// Bool() yields false and true, so the suite runs once for login and once for registration.
INSTANTIATE_TEST_SUITE_P(AuthService, AuthServiceUnkeptLogin, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Registration" : "Login"; });

// ---- the stored login ----

TEST_F(AuthServiceTest, InitializeTakesUpTheStoredLoginWhenTheProfileAnswers) {
  (void)secrets.write("auth_token", "tok-7f3a");
  // A stored login has two halves: the token in secure storage and the name in preferences.
  preferences.setString("auth_username", "ada");
  // The rating comes with a fraction to show how whole numbers are read: 1312.9 becomes 1312, cut
  // off and not rounded to 1313.
  reply(HttpMethod::get, "/api/auth/profile", 200, R"({"userId":"u-1","username":"ada","currentElo":1312.9})");

  run(auth.initialize());

  EXPECT_EQ(auth.token(), "tok-7f3a");
  EXPECT_EQ(auth.username(), "ada");
  ASSERT_TRUE(auth.user().has_value());
  EXPECT_EQ(auth.user()->currentElo, 1312) << "the fraction is dropped";
  const auto sent = requestsTo(HttpMethod::get, "/api/auth/profile");
  ASSERT_EQ(sent.size(), 1u);
  // The token read from storage must already be in use for this first request.
  EXPECT_EQ(sent[0].headers, kAuthServiceBearer);
}

// Covers a token the service refuses with 401 and a 200 reply whose profile lacks the userId. Both
// count as an answer from the service, so both end the stored login.
TEST_F(AuthServiceTest, InitializeLogsOutAStoredLoginWhoseProfileCannotBeRead) {
  struct Case {
    int status;
    std::string body;
  };
  for (const auto& c : std::vector<Case>{{401, R"({"error":"expired"})"}, {200, R"({"username":"ada"})"}}) {
    (void)secrets.write("auth_token", "tok-7f3a");
    (void)secrets.write("auth_user_id", "u-1");
    // The login is stored anew in each pass, because the pass before ended with empty storage and
    // no name.
    preferences.setString("auth_username", "ada");
    reply(HttpMethod::get, "/api/auth/profile", c.status, c.body);

    run(auth.initialize());

    expectLoggedOut();
  }
}

TEST_F(AuthServiceTest, InitializeWithoutAStoredTokenOrWithUnreadableStorageSendsNothing) {
  // A name without a token is no login, yet it stays readable afterwards and can still be shown to
  // the player.
  preferences.setString("auth_username", "ada");
  run(auth.initialize());
  EXPECT_FALSE(auth.isAuthenticated());
  EXPECT_EQ(auth.username(), "ada");

  secrets.failWith("no keychain");
  // A storage that fails on reading must not make the start fail: initialize ends normally and the
  // player is just not logged in.
  run(auth.initialize());
  EXPECT_FALSE(auth.isAuthenticated());
  // Counts over both runs: without a token there is no profile to ask for.
  EXPECT_TRUE(http.requests().empty());
}

TEST_F(AuthServiceTest, LogoutForgetsTheLoginEverywhereAndHasTheServiceEndIt) {
  logIn();
  reply(HttpMethod::post, "/api/auth/logout", 200, "{}");
  run(auth.logout());
  expectLoggedOut();
  // Holds what was sent since logIn, so the logout request is the single entry.
  const auto sent = laterRequests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, HttpMethod::post);
  EXPECT_EQ(sent[0].url, url("/api/auth/logout"));
  // The token has to be taken before the login is forgotten, or the request could not name the
  // login to end.
  EXPECT_EQ(sent[0].headers, kAuthServiceBearer) << "the token it ends";
  EXPECT_FALSE(sent[0].body.has_value());
  EXPECT_FALSE(logs.contains("tok-7f3a"));

  run(auth.logout());
  // The list goes on from the first logout, so a size of still 1 means that the second one sent
  // nothing.
  EXPECT_EQ(laterRequests().size(), 1u) << "without a login there is nothing to end";
}

// The service out of reach or refusing: the player is logged out here all the same, and the
// logout does not fail.
TEST_F(AuthServiceTest, ALogoutTheServiceDoesNotTakeStillForgetsTheLoginHere) {
  struct Case {
    std::string label;
    std::optional<int> status;  // none: the transport fails
  };
  // Each pass logs in afresh, which also starts laterRequests again; that is why the count below
  // is 1 in the third pass too and not 3.
  for (const auto& c : std::vector<Case>{{"unreachable", std::nullopt}, {"expired", 401}, {"failing", 500}}) {
    logIn();
    if (c.status) {
      reply(HttpMethod::post, "/api/auth/logout", *c.status, R"({"error":"no"})");
    } else {
      replyWithFailure(HttpMethod::post, "/api/auth/logout", "Connection refused");
    }
    // failureOf gives the text of the error a task ends with, and "<no error>" when it ends
    // normally.
    EXPECT_EQ(failureOf(auth.logout()), "<no error>") << c.label;
    expectLoggedOut();
    EXPECT_EQ(laterRequests().size(), 1u) << c.label;
  }
}

// A machine without a keyring held the login in memory only: forgetting it there is the logout,
// which then does not fail, and the log says once that the keyring is missing.
TEST_F(AuthServiceTest, ALogoutWithoutAKeyringForgetsTheLoginInMemoryAndSaysSoOnce) {
  logIn();
  // Set after logIn, so the login exists when the keyring goes away. The full logged-out check is
  // not used here because it demands an emptied secure storage.
  secrets.failWith("no keyring");
  reply(HttpMethod::post, "/api/auth/logout", 200, "{}");
  EXPECT_EQ(failureOf(auth.logout()), "<no error>");
  EXPECT_FALSE(auth.isAuthenticated());
  EXPECT_FALSE(auth.user().has_value());
  EXPECT_FALSE(preferences.contains(AuthService::kUsernameKey));
  // The logout itself succeeds; the failed storage is reported through this flag instead of an
  // error.
  EXPECT_TRUE(auth.isStorageLost());
  EXPECT_EQ(laterRequests().size(), 1u) << "the service still ends the login";

  reply(HttpMethod::post, "/api/auth/login", 200, R"({"token":"t2","user":{"userId":"u","username":"ada"}})");
  // A second login and a second logout meet the same missing keyring, which gives the log another
  // occasion to repeat its line.
  ASSERT_TRUE(run(auth.login("ada", "pw")).success);
  EXPECT_FALSE(auth.isLoginRemembered());
  EXPECT_EQ(failureOf(auth.logout()), "<no error>");
  // One line for the whole sequence of logout, login and logout.
  EXPECT_EQ(logs.count("No system keyring"), 1u);
}

// A service that does not answer at all says nothing of the stored login: it is kept for the next
// start, while a service that refuses it logs it out (above).
TEST_F(AuthServiceTest, InitializeKeepsAStoredLoginWhileTheServiceCannotBeReached) {
  (void)secrets.write("auth_token", "tok-7f3a");
  preferences.setString("auth_username", "ada");
  // The transport fails here, unlike a 401: no answer means that nothing is known about the token.
  replyWithFailure(HttpMethod::get, "/api/auth/profile", "Connection refused");
  run(auth.initialize());
  EXPECT_EQ(auth.token(), "tok-7f3a");
  EXPECT_EQ(secrets.values().at("auth_token"), "tok-7f3a");
  // Logged in without a profile is a valid state, so code that reads user() has to expect it to be
  // empty even when a token is there.
  EXPECT_FALSE(auth.user().has_value());
}

TEST_F(AuthServiceTest, TheServiceIsReachableWhenItAnswersAnything) {
  // No reply has been registered for the health address yet, so the request fails in the
  // transport.
  EXPECT_FALSE(run(auth.checkReachable())) << "nothing listens";
  // A 404 is still an answer: reachability is about the connection and not about the status.
  reply(HttpMethod::get, "/api/health", 404, "");
  EXPECT_TRUE(run(auth.checkReachable()));
  reply(HttpMethod::get, "/api/health", 200, R"({"status":"ok"})");
  EXPECT_TRUE(run(auth.checkReachable()));
}

// ---- profile ----

TEST_F(AuthServiceTest, GetProfileFailsWithItsTextsAndKeepsTheOldProfile) {
  // The missing token is found before a request is built, as the empty request list shows.
  EXPECT_EQ(failureOf(auth.getProfile()), "Not authenticated");
  EXPECT_TRUE(http.requests().empty());

  logIn();
  reply(HttpMethod::get, "/api/auth/profile", 500, "oops");
  EXPECT_EQ(failureOf(auth.getProfile()), "Failed to get profile: 500");
  reply(HttpMethod::get, "/api/auth/profile", 200, R"({"userId":"u-1"})");
  // The text must name the missing member in quotes; the rest of its wording is left open.
  EXPECT_NE(failureOf(auth.getProfile()).find("\"username\""), std::string::npos);
  ASSERT_TRUE(auth.user().has_value());
  // A new profile replaces the old one after it has been read in full. Neither the 500 nor the
  // incomplete reply may touch the 1180 that logIn brought.
  EXPECT_EQ(auth.user()->currentElo, 1180) << "the profile of the login stays";
}

TEST_F(AuthServiceTest, AProfileDefaultsWhatItLacksAndRefusesMembersOfTheWrongKind) {
  // Null and absent members both take the default: rankTier is null and becomes "Bronze",
  // currentElo is absent and becomes 1000 although peakElo says 1400. A whole number written as
  // 5.0 is read as 5.
  const auto profile = UserProfile::fromJson(parseJson(
      R"({"userId":"u","username":"a","email":null,"rankTier":null,"peakElo":1400,"totalMatchesPlayed":12,"totalLosses":5.0})"));
  EXPECT_EQ(profile.currentElo, 1000);
  EXPECT_EQ(profile.rankTier, "Bronze");
  EXPECT_EQ(profile.totalMatchesPlayed, 12);
  EXPECT_EQ(profile.totalLosses, 5);

  // A value of the wrong kind is an error and does not fall back to the default. The bodies try a
  // number for a text, a text for a number, a number for the id and a boolean for a count.
  for (const auto* body :
       {R"({"userId":"u","username":"a","email":3})", R"({"userId":"u","username":"a","peakElo":"x"})",
        R"({"userId":7,"username":"a"})", R"({"userId":"u","username":"a","totalWins":true})"}) {
    EXPECT_THROW(UserProfile::fromJson(parseJson(body)), JsonTypeError) << body;
  }
}

// ---- the running match ----

struct ActiveCase {
  std::string name;
  int status;
  std::string body;
  bool found;
  friend void PrintTo(const ActiveCase& c, std::ostream* out) { *out << c.name; }
};

class AuthServiceActiveGame : public AuthServiceTest, public ::testing::WithParamInterface<ActiveCase> {};

TEST_P(AuthServiceActiveGame, IsFoundOnlyInACompleteReplyAndNeverFails) {
  logIn();
  reply(HttpMethod::get, "/api/matches/active", GetParam().status, GetParam().body);
  // Run directly, so an error thrown for one of the bad replies would fail the test; they must end
  // as an empty result.
  const auto info = run(auth.checkActiveGame());
  EXPECT_EQ(info.has_value(), GetParam().found);
}

// A complete reply on purpose at its limits: the player number is written as 2.0, the token is
// null and the opponent is absent, and the match is still found.
constexpr const char* kActive =
    R"({"hasActiveGame":true,"gameId":"g1","matchId":"m1","gameServerUrl":"wss://play.test/g1","roomId":"r9","playerNumber":2.0,"gameToken":null})";

// The case with 404 uses the same complete body as the first one, so the status alone makes the
// difference. A flag or player number given as text is not converted; the match then counts as not
// found.
INSTANTIATE_TEST_SUITE_P(
    Cases, AuthServiceActiveGame,
    ::testing::Values(
        ActiveCase{"Complete", 200, kActive, true}, ActiveCase{"NotOk", 404, kActive, false},
        ActiveCase{"NoActiveGame", 200, R"({"hasActiveGame":false})", false},
        ActiveCase{"ActiveAsText", 200, R"({"hasActiveGame":"true"})", false},
        ActiveCase{"WithoutGameId", 200,
                   R"({"hasActiveGame":true,"matchId":"m1","gameServerUrl":"ws://g","roomId":"r","playerNumber":1})",
                   false},
        ActiveCase{
            "PlayerNumberAsText", 200,
            R"({"hasActiveGame":true,"gameId":"g","matchId":"m","gameServerUrl":"ws://g","roomId":"r","playerNumber":"1"})",
            false},
        ActiveCase{"NoJson", 200, "maintenance", false}, ActiveCase{"AList", 200, "[]", false}),
    [](const auto& info) { return info.param.name; });

TEST_F(AuthServiceTest, ARunningMatchCarriesItsAddressRoomSideAndToken) {
  logIn();
  reply(HttpMethod::get, "/api/matches/active", 200, kActive);
  const auto info = run(auth.checkActiveGame());
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->gameServerUrl, "wss://play.test/g1");
  EXPECT_EQ(info->roomId, "r9");
  EXPECT_EQ(info->playerNumber, 2);
  // A null token is passed on as no token, not as an empty text.
  EXPECT_FALSE(info->gameToken.has_value());

  run(auth.logout());
  EXPECT_FALSE(run(auth.checkActiveGame()).has_value());
  // The one request is from the call before the logout. The second call returned empty without
  // asking the service.
  EXPECT_EQ(requestsTo(HttpMethod::get, "/api/matches/active").size(), 1u) << "no token, no request";
}

TEST_F(AuthServiceTest, ARunningMatchNamesTheOpponentWhenTheServiceDoes) {
  logIn();
  // The two adjacent literals form one JSON text; the comma at the end of the first joins the
  // members.
  reply(HttpMethod::get, "/api/matches/active", 200,
        R"({"hasActiveGame":true,"gameId":"g1","matchId":"m1","gameServerUrl":"ws://g","roomId":"r","playerNumber":1,)"
        R"("gameToken":"t","opponentUsername":"bob"})");
  const auto info = run(auth.checkActiveGame());
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->opponentUsername, "bob");
}

// ---- deck upload ----

// A saved deck as the local deck store gives it, with `cards` copies spread over three cards.
Json savedDeck(int cards, std::optional<std::vector<std::string>> socketSlots = std::vector<std::string>{}) {
  // Built through SavedDeck and its toJson, so the uploads are tested with the keys the deck type
  // really writes.
  SavedDeck deck;
  deck.deckId = 3;
  deck.deckName = "Tower Rush";
  deck.kingCardId = "champion_ember_knight";
  deck.castleCardId = "castle_building";
  deck.cardCounts["unit_fire_imp"] = cards / 2;
  // A card with a count of 0 stays in the deck's map, so the upload has to leave it out of the id
  // list.
  deck.cardCounts["spell_neutral_stone_barricade"] = 0;
  // Takes the rest of the division, so odd numbers add up too: 59 becomes 29 and 30.
  deck.cardCounts["unit_ash_golem"] = cards - cards / 2;
  deck.socketSlots = std::move(socketSlots);
  return deck.toJson();
}

TEST_F(AuthServiceTest, ADeckNeedsSixtyToAHundredCardsBeforeAnythingIsSent) {
  logIn();
  struct Case {
    int cards;
    std::string error;
  };
  // Values on both sides of each limit: 59 and 101 are refused, 60 and 100 pass. An empty error
  // marks a deck that must be uploaded.
  for (const auto& c : std::vector<Case>{{59, "Deck must have 60-100 cards (has 59)"},
                                         {101, "Deck must have 60-100 cards (has 101)"},
                                         {60, ""},
                                         {100, ""}}) {
    if (c.error.empty()) {
      // The list of decks is asked for before the upload; being empty, it leads to a POST.
      reply(HttpMethod::get, "/api/decks", 200, "[]");
      reply(HttpMethod::post, "/api/decks", 201, R"({"deckId":"d-new"})");
      EXPECT_EQ(run(auth.syncDeckToServer(savedDeck(c.cards))), "d-new") << c.cards;
    } else {
      // Compared as a difference, because logIn or earlier passes may already have added requests.
      const auto before = http.requests().size();
      EXPECT_EQ(failureOf(auth.syncDeckToServer(savedDeck(c.cards))), c.error);
      EXPECT_EQ(http.requests().size(), before);
    }
  }
  const auto posted = requestsTo(HttpMethod::post, "/api/decks");
  ASSERT_EQ(posted.size(), 2u);
  // The second upload is the deck of 100, and its cards are sent as one id per copy, not as
  // counts.
  EXPECT_EQ(parseJson(*posted[1].body)["cardIds"].size(), 100u);
}

TEST_F(AuthServiceTest, ADeckIsRefusedWithoutLoginChampionOrCastle) {
  // The deck itself is complete, so what is refused here is the missing login.
  EXPECT_EQ(failureOf(auth.syncDeckToServer(savedDeck(60))), "Not authenticated");
  logIn();
  for (const auto& [key, error] : std::vector<std::pair<std::string, std::string>>{
           {"king_card_id", "Deck has no champion selected"}, {"castle_card_id", "Deck has no castle selected"}}) {
    // Null and an empty text both mean that nothing was selected.
    for (const Json& missing : {Json(nullptr), Json("")}) {
      auto deck = savedDeck(60);
      deck[key] = missing;
      EXPECT_EQ(failureOf(auth.syncDeckToServer(deck)), error) << key;
    }
  }
  // Both choices are checked before the list of decks is fetched, so four refusals leave no
  // request behind.
  EXPECT_TRUE(laterRequests().empty());
}

TEST_F(AuthServiceTest, ANewDeckIsPostedWithItsCardsInTheStoresOrderAndNoRelicsWhenItHasNone) {
  logIn();
  // The server holds a deck under another name. Decks are matched by name, so this one is no match
  // and a new deck is made.
  reply(HttpMethod::get, "/api/decks", 200, R"([{"deckId":"d-1","deckName":"Other"}])");
  reply(HttpMethod::post, "/api/decks", 200, R"({"deckId":"d-9","deckName":"Tower Rush"})");

  EXPECT_EQ(run(auth.syncDeckToServer(savedDeck(60))), "d-9");

  const auto sent = laterRequests();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].method, HttpMethod::get);
  EXPECT_EQ(sent[0].headers, kAuthServiceBearer);
  EXPECT_EQ(sent[1].headers, kAuthServiceBearer);
  const Json body = parseJson(*sent[1].body);
  // An empty socket list leaves relicCardIds out altogether instead of sending an empty array.
  EXPECT_EQ(test::keysOf(body), (std::vector<std::string>{"deckName", "cardIds", "kingCardId", "castleCardId"}));
  EXPECT_EQ(body["deckName"], "Tower Rush");
  EXPECT_EQ(body["kingCardId"], "champion_ember_knight");
  EXPECT_EQ(body["castleCardId"], "castle_building");
  ASSERT_EQ(body["cardIds"].size(), 60u);
  // The 60 ids are 30 imps at 0 to 29, then the golems from 30 on. Sorting by name would put the
  // golems first, and the card with count 0 would show between the two if it were not skipped.
  EXPECT_EQ(body["cardIds"][0], "unit_fire_imp");
  EXPECT_EQ(body["cardIds"][29], "unit_fire_imp");
  EXPECT_EQ(body["cardIds"][30], "unit_ash_golem");
}

TEST_F(AuthServiceTest, ADeckTheServerAlreadyHoldsIsReplacedUnderItsIdAsOnePathSegment) {
  logIn();
  // Two entries carry the deck's name and the first of them is the one replaced. Its id holds a
  // space and slashes, which must not turn into further path segments.
  reply(
      HttpMethod::get, "/api/decks", 200,
      R"([{"deckId":"d-1","deckName":"Other"},{"deckId":"d 2/../x","deckName":"Tower Rush"},{"deckId":"d-3","deckName":"Tower Rush"}])");
  reply(HttpMethod::put, "/api/decks/d%202%2F..%2Fx", 200, R"({"deckId":"d 2/../x"})");

  // The caller gets the id as the server wrote it; the encoded form is used in the address alone,
  // where the space becomes %20 and each slash %2F.
  EXPECT_EQ(run(auth.syncDeckToServer(savedDeck(60, std::vector<std::string>{"socket_sun", "socket_moon"}))),
            "d 2/../x");

  const auto put = requestsTo(HttpMethod::put, "/api/decks/d%202%2F..%2Fx");
  ASSERT_EQ(put.size(), 1u);
  EXPECT_EQ(parseJson(*put[0].body)["relicCardIds"], Json::array({"socket_sun", "socket_moon"}));
  // A replaced deck must not be created a second time.
  EXPECT_TRUE(requestsTo(HttpMethod::post, "/api/decks").empty());
}

TEST_F(AuthServiceTest, TheDecksRelicLeadsTheUploadedRelicsSoTheServerLetsTheSeatBringIt) {
  logIn();
  reply(HttpMethod::get, "/api/decks", 200, "[]");
  reply(HttpMethod::post, "/api/decks", 201, R"({"deckId":"d-7"})");
  Json deck = savedDeck(60, std::vector<std::string>{"socket_sun"});
  // The relic is given as a single text, while the sockets are a list; the upload merges both into
  // one array.
  deck["relic_card_ids"] = "relic_zephyn_wellspring";

  EXPECT_EQ(run(auth.syncDeckToServer(deck)), "d-7");

  const auto posted = requestsTo(HttpMethod::post, "/api/decks");
  ASSERT_EQ(posted.size(), 1u);
  // The order is part of the check: the relic comes first, the socket cards after it.
  EXPECT_EQ(parseJson(*posted[0].body)["relicCardIds"], Json::array({"relic_zephyn_wellspring", "socket_sun"}));
}

TEST_F(AuthServiceTest, ADeckListThatCannotBeHadLeadsToANewDeck) {
  logIn();
  // A failed list request does not stop the upload. Without the list no match can be found, so the
  // deck is posted as new.
  reply(HttpMethod::get, "/api/decks", 500, R"({"error":"db down"})");
  reply(HttpMethod::post, "/api/decks", 201, R"({"deckId":"d-5"})");
  auto deck = savedDeck(60);
  // Null members stand for a deck without a name and without sockets; the upload fills in "Unnamed
  // Deck" and drops the relics.
  deck["deck_name"] = nullptr;
  deck["socket_slots"] = nullptr;

  EXPECT_EQ(run(auth.syncDeckToServer(deck)), "d-5");

  const auto posted = requestsTo(HttpMethod::post, "/api/decks");
  ASSERT_EQ(posted.size(), 1u);
  const Json body = parseJson(*posted[0].body);
  EXPECT_EQ(body["deckName"], "Unnamed Deck");
  EXPECT_FALSE(body.contains("relicCardIds"));
}

TEST_F(AuthServiceTest, ADeckUploadFailsWithTheServersRefusalOrAnUnreadableReply) {
  logIn();
  reply(HttpMethod::get, "/api/decks", 404, "");
  reply(HttpMethod::post, "/api/decks", 422, R"({"errors":{"cardIds":["too many copies of unit_fire_imp"]}})");
  // The 404 for the list is passed over as before, so the error comes from the POST: the field
  // name, a colon and the text.
  EXPECT_EQ(failureOf(auth.syncDeckToServer(savedDeck(60))), "cardIds: too many copies of unit_fire_imp");

  // Unlike a failing status, a 200 reply that is no array ends the upload: going on would risk a
  // second deck under the same name.
  reply(HttpMethod::get, "/api/decks", 200, R"({"decks":[]})");
  EXPECT_NE(failureOf(auth.syncDeckToServer(savedDeck(60))).find("deck list"), std::string::npos);

  reply(HttpMethod::get, "/api/decks", 404, "");
  // The status says created, but the id stands under another key. Without a deckId there is
  // nothing to give back, so the upload fails and names the member.
  reply(HttpMethod::post, "/api/decks", 201, R"({"id":"d-6"})");
  EXPECT_NE(failureOf(auth.syncDeckToServer(savedDeck(60))).find("\"deckId\""), std::string::npos);
}

// ---- refusals ----

struct AuthServiceRefusalCase {
  std::string name;
  std::string body;
  std::string error;
  friend void PrintTo(const AuthServiceRefusalCase& c, std::ostream* out) { *out << c.name; }
};

// Needs no fixture, because parseServerError is static and works on the response alone.
class AuthServiceServerErrors : public ::testing::TestWithParam<AuthServiceRefusalCase> {};

TEST_P(AuthServiceServerErrors, NameTheServersOwnWordsOrTheStatusAndBody) {
  EXPECT_EQ(AuthService::parseServerError({400, GetParam().body}), GetParam().error);
}

// The order of preference shows in the first case, where error wins over title. Texts of one field
// are joined with a comma and fields with a semicolon, so name with a and b plus an empty x gives
// "name: a, b; x: ". A JSON object without a known member gives just the status; members of the
// wrong kind and bodies that are no object are quoted after it.
INSTANTIATE_TEST_SUITE_P(
    Cases, AuthServiceServerErrors,
    ::testing::Values(
        AuthServiceRefusalCase{"Error", R"({"error":"Deck name taken","title":"ignored"})", "Deck name taken"},
        AuthServiceRefusalCase{"ErrorsPerField", R"({"errors":{"name":["a","b"],"x":[]}})", "name: a, b; x: "},
        AuthServiceRefusalCase{"OneFieldTwoTexts", R"({"errors":{"deckName":["is required","is too short"]}})",
                               "deckName: is required, is too short"},
        AuthServiceRefusalCase{"Title", R"({"title":"One or more validation errors occurred."})",
                               "One or more validation errors occurred."},
        AuthServiceRefusalCase{"NothingToSay", R"({"status":400})", "Server error (400)"},
        AuthServiceRefusalCase{"NoJson", "Bad Request", "Server error (400): Bad Request"},
        AuthServiceRefusalCase{"AList", R"(["a"])", R"(Server error (400): ["a"])"},
        AuthServiceRefusalCase{"ErrorOfTheWrongKind", R"({"error":{"code":7}})",
                               R"(Server error (400): {"error":{"code":7}})"},
        AuthServiceRefusalCase{"ErrorsNotLists", R"({"errors":{"name":"a"}})",
                               R"(Server error (400): {"errors":{"name":"a"}})"},
        AuthServiceRefusalCase{"ErrorsWithANumber", R"({"errors":{"name":[1]}})",
                               R"(Server error (400): {"errors":{"name":[1]}})"}),
    [](const auto& info) { return info.param.name; });

// ---- authenticated requests and the instance ----

TEST_F(AuthServiceTest, AuthenticatedRequestsCarryTheBearerTokenAndHandBackAnyStatus) {
  // Without a token the future comes back already failed, so it can be examined without running
  // the scheduler.
  auto refused = auth.authenticatedDelete("/api/lobbies/l1");
  ASSERT_TRUE(refused.hasError());
  // The error waits in the future and is thrown when its value is taken.
  EXPECT_THROW((void)refused.value(), OnlineServiceError);
  EXPECT_TRUE(http.requests().empty()) << "nothing is sent without a token";

  logIn();
  reply(HttpMethod::put, "/api/decks/d1", 404, "missing");
  Json body = Json::object();
  body["deckName"] = "x";
  const auto response = run(awaited(auth.authenticatedPut("/api/decks/d1", body)));
  // A 404 is handed back as a response and not as an error; judging the status is left to the
  // caller.
  EXPECT_EQ(response.statusCode, 404);
  EXPECT_EQ(response.body, "missing");
  const auto sent = laterRequests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].url, "http://accounts.test:5000/api/decks/d1");
  EXPECT_EQ(sent[0].headers, kAuthServiceBearer);
  EXPECT_EQ(sent[0].body, R"({"deckName":"x"})");
}

TEST(AuthServiceAddress, DebugBuildsUseTheLocalServerAndTheOthersTheBuildsHttpsAddress) {
  // Works on a copy of the compiled settings, so the example address does not change what
  // compiled() gives at the end.
  auto settings = std::make_shared<BuildSettings>(BuildSettings::compiled());
  settings->accountServiceUrl = "https://accounts.example.org";
  BuildSettings::setInstance(settings);
  EXPECT_EQ(AuthService::baseUrlFor(AppMode::debug), "http://127.0.0.1:5000");
  EXPECT_EQ(AuthService::baseUrlFor(AppMode::demo), "https://accounts.example.org");
  EXPECT_EQ(AuthService::baseUrlFor(AppMode::release), "https://accounts.example.org");
  // Takes the example settings out again, since the installed instance is shared by the whole
  // process.
  BuildSettings::setInstance(nullptr);
  EXPECT_TRUE(BuildSettings::compiled().accountServiceUrl.starts_with("https://"));
}

TEST(AuthServiceInstance, IsMadeAtFirstUseOverTheInstalledPortsWithTheAddressOfTheAppMode) {
  VirtualScheduler scheduler;
  auto http = std::make_shared<MemoryHttpClient>(scheduler);
  auto secrets = std::make_shared<MemorySecureStorage>();
  // The ports have to be in place before the first call of instance(), which builds the service
  // over them.
  AuthService::configure(http, secrets);
  auto& service = AuthService::instance();
  // The second call must give the same object, or a login made through one would be unknown to the
  // other.
  EXPECT_EQ(&service, &AuthService::instance());
  EXPECT_EQ(service.baseUrl(), "http://127.0.0.1:5000");

  http->reply(HttpMethod::post, "http://127.0.0.1:5000/api/auth/login",
              {200, R"({"token":"t","user":{"userId":"u","username":"a"}})"});
  EXPECT_TRUE(runToCompletion(scheduler, service.login("a", "b")).success);
  EXPECT_EQ(secrets->values().at("auth_token"), "t");
  EXPECT_EQ(Preferences::instance().getString("auth_username"), "a");
  // These are the process-wide preferences, not the fixture's, so the name is removed by hand to
  // keep it from other tests.
  Preferences::instance().remove("auth_username");
  AuthService::resetInstance();

  VirtualScheduler idle;
  // After the reset a new service is made without the ports configured above. Its login ends in a
  // failed result with a plain text instead of throwing.
  const auto offline = runToCompletion(idle, AuthService::instance().login("a", "b"));
  EXPECT_EQ(offline.error, "Connection error: No network client installed");
  AuthService::resetInstance();
}

}  // namespace
}  // namespace zv
