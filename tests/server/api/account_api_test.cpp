/*
 * Runs the account server's routes by handing requests straight to the API object and checking
 * status, body and stored rows. A request goes either through handle, which finishes it, or
 * through begin, which gives a finished ApiResponse or a CostlyStep whose run does the password
 * work later; the throttling and race tests need that split. The fixture holds the API, its
 * database and a clock that moves only when a test advances it, so waits and expiries are exact to
 * the millisecond. Order matters within a test, since accounts, failure counts, lobbies and queue
 * entries build up from call to call. Both suites are parameterised and run against both storage
 * backends.
 */
#include "server/api/account_api.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "core/log/log_capture.h"
#include "core/time/local_time.h"
#include "server/support/api_fixture.h"

namespace zv::server {
namespace {

using test::kPassword;

// Adds nothing to the fixture; it gives these tests a suite name of their own, and
// LoginThrottleTest builds on it.
class AccountApiTest : public test::ApiFixture {};

// Returns the body as Json, so that call can take it as it is, while tests that build an
// ApiRequest themselves dump it to text first.
Json signIn(const std::string& name, std::string_view password) {
  return Json{{"username", name}, {"password", password}};
}

// ---- accounts ----

TEST_P(AccountApiTest, ARegisteredPlayerLogsInAndReadsTheStartingProfile) {
  const auto registered = call(HttpMethod::post, "/api/auth/register",
                               Json{{"username", "ann"}, {"email", "ann@example.org"}, {"password", kPassword}});
  ASSERT_EQ(registered.status, 200) << registered.body.dump();
  EXPECT_TRUE(registered.body["token"].is_string());
  EXPECT_EQ(registered.body["user"]["username"], "ann");

  const auto login = call(HttpMethod::post, "/api/auth/login", signIn("ann", kPassword));
  ASSERT_EQ(login.status, 200);
  const auto token = login.body["token"].get<std::string>();
  // At six bits a character, as in unpadded base64, 256 bits need 256 / 6 = 42.7, so 43
  // characters.
  EXPECT_EQ(token.size(), 43u) << "256 random bits";
  // A login issues a token of its own instead of handing out the registration's again, which is
  // what lets one login end without the other.
  EXPECT_NE(token, registered.body["token"]);
  EXPECT_EQ(login.body["user"]["userId"], registered.body["user"]["userId"]);

  const auto profile = call(HttpMethod::get, "/api/auth/profile", std::nullopt, token);
  ASSERT_EQ(profile.status, 200);
  EXPECT_EQ(profile.body["username"], "ann");
  EXPECT_EQ(profile.body["currentElo"], 1000);
  EXPECT_EQ(profile.body["rankTier"], "Bronze");
  EXPECT_EQ(profile.body["totalMatchesPlayed"], 0);
  EXPECT_EQ(profile.body["email"], "ann@example.org");
  // A literal time can be expected only because the account is stamped from the fixture's clock
  // and not from the machine's.
  EXPECT_EQ(profile.body["createdAt"], "2026-01-01T00:00:00.000Z");
  EXPECT_TRUE(parseIsoTimestamp(profile.body["createdAt"].get<std::string>()));
}

TEST_P(AccountApiTest, AWrongPasswordOrAnUnknownNameGetsTheSameRefusal) {
  signUp("ann");

  // One request fails on the password and the other on the name. Comparing the two whole bodies,
  // not just the status, catches any extra field that would tell them apart.
  const auto wrong = call(HttpMethod::post, "/api/auth/login", signIn("ann", "not the password"));
  const auto unknown = call(HttpMethod::post, "/api/auth/login", signIn("nobody", kPassword));

  EXPECT_EQ(wrong.status, 401);
  EXPECT_EQ(wrong.body, Json({{"error", "Invalid username or password"}}));
  EXPECT_EQ(unknown.status, 401);
  EXPECT_EQ(unknown.body, wrong.body) << "the answer does not tell which names exist";
}

TEST_P(AccountApiTest, ATakenNameIsRefusedWhateverItsCaseAndNothingChanges) {
  const auto token = signUp("ann");

  for (const auto* name : {"ann", "ANN"}) {
    // The email and password differ from the first registration's on purpose: had a refused call
    // overwritten either, the login or the profile read below would show it.
    const auto again = call(HttpMethod::post, "/api/auth/register",
                            Json{{"username", name}, {"email", "other@example.org"}, {"password", "another password"}});
    EXPECT_EQ(again.status, 409) << name;
    EXPECT_EQ(again.body["error"], "Username is already taken");
  }
  EXPECT_EQ(call(HttpMethod::post, "/api/auth/login", signIn("ann", kPassword)).status, 200);
  EXPECT_EQ(call(HttpMethod::get, "/api/auth/profile", std::nullopt, token).body["email"], "player@example.org");
}

// Each registration answers for itself: the refusal of a taken name before it is no concern of a
// new name's, and the store's reused statements carry no earlier outcome over.
TEST_P(AccountApiTest, ANewNameRegistersRightAfterATakenOneWasRefused) {
  signUp("ann");
  // The trailing underscore is needed because register is a reserved word in C++.
  const auto register_ = [this](const std::string& name) {
    return call(HttpMethod::post, "/api/auth/register",
                Json{{"username", name}, {"email", name + "@example.org"}, {"password", kPassword}});
  };

  // Refusals and successes alternate (409, 200, 409, 200), so an outcome left over from the call
  // before would show in either direction.
  EXPECT_EQ(register_("ann").status, 409);
  const auto fresh = register_("bob");
  EXPECT_EQ(fresh.status, 200) << fresh.body.dump();
  EXPECT_EQ(register_("bob").status, 409);
  EXPECT_EQ(register_("cid").status, 200);
  EXPECT_EQ(call(HttpMethod::post, "/api/auth/login", signIn("bob", kPassword)).status, 200);
}

// A name that shows other than it reads: controls, format and bidirectional characters are
// refused, and a compatibility form of a taken name (full width, a ligature) is that name.
TEST_P(AccountApiTest, NamesAreRefusedWithHiddenCharactersAndTakenInEveryLookAlikeForm) {
  // The capture has to be in place before the registrations, since the last check looks for a line
  // that one of them logs.
  log::ScopedCapture logs;
  const auto register_ = [this](const std::string& name) {
    return call(HttpMethod::post, "/api/auth/register",
                Json{{"username", name}, {"email", "x@example.org"}, {"password", kPassword}});
  };
  // The label goes with the name because these characters do not show in a failure message. Some
  // literals are split since a hex escape runs on while hex digits follow: in the byte order
  // mark's row, the a of "ann" would otherwise be read as part of the escape before it.
  const std::vector<std::pair<const char*, std::string>> hidden{{"next line U+0085", "ann\xc2\x85"},
                                                                {"right-to-left override U+202E",
                                                                 "\xe2\x80\xae"
                                                                 "nna"},
                                                                {"zero-width space U+200B", "an\xe2\x80\x8bn"},
                                                                {"byte order mark U+FEFF",
                                                                 "\xef\xbb\xbf"
                                                                 "ann"},
                                                                {"left-to-right isolate U+2066", "ann\xe2\x81\xa6"},
                                                                {"zero-width joiner U+200D", "an\xe2\x80\x8dn"},
                                                                {"Hangul filler U+3164", "ann\xe3\x85\xa4"},
                                                                {"private use U+E000", "ann\xee\x80\x80"},
                                                                {"a line feed", "an\nn"}};
  for (const auto& [label, name] : hidden) {
    const auto reply = register_(name);
    EXPECT_EQ(reply.status, 400) << label;
    EXPECT_EQ(reply.body["error"], "Username must not contain control, format or invisible characters") << label;
  }
  // This must come before the first successful registration: only while the store is still empty
  // does it prove that no refused name left a row behind.
  EXPECT_TRUE(everyStoredText().empty());

  // Refused fields count as no try, so even if one address sent them all, this test stays below
  // the limit of ten registrations an hour: eight of its calls get as far as being counted.
  ASSERT_EQ(register_("ann").status, 200);
  // One name is written wholly in the other form and two mix it with plain letters in another
  // case, so the comparison has to normalise the characters and fold the case together.
  for (const char* lookAlike : {"\xef\xbd\x81\xef\xbd\x8e\xef\xbd\x8e", "\xef\xbc\xa1NN", "A\xef\xbd\x8en"}) {
    EXPECT_EQ(register_(lookAlike).status, 409) << lookAlike;
  }
  // Stored in its normal form: the full-width "ＢＯＢ" is the account "BOB", and any form logs in.
  const auto wide = register_("\xef\xbc\xa2\xef\xbc\xaf\xef\xbc\xa2");
  ASSERT_EQ(wide.status, 200) << wide.body.dump();
  // The shown name keeps its capitals while the refusal of "bob" below ignores case: the name is
  // stored normalised but not folded, and only the comparison folds it.
  EXPECT_EQ(wide.body["user"]["username"], "BOB");
  EXPECT_EQ(register_("bob").status, 409);
  for (const char* typed : {"bob", "\xef\xbc\xa2\xef\xbc\xaf\xef\xbc\xa2"}) {
    EXPECT_EQ(call(HttpMethod::post, "/api/auth/login", signIn(typed, kPassword)).status, 200) << typed;
  }
  // The ligature "ﬀ" is "ff", and a space of another width is a space, at the ends too.
  EXPECT_EQ(register_("\xef\xac\x80oo").body["user"]["username"], "ffoo");
  // The rule about spaces at the ends has to be applied after normalising, because the bytes that
  // end this name are not an ASCII space until then.
  EXPECT_EQ(register_("eve\xe3\x80\x80").body["error"], "Username must not begin or end with a space");

  // What a name holds beyond plain ASCII reaches the log escaped, quotes and backslashes too.
  ASSERT_EQ(register_("Zo\xc3\xab \"\\n\"").status, 200);
  // Escaping the quote as \x22 keeps a name from ending its own quoted field in the log, and
  // escaping the backslash as \x5c keeps typed text from passing for an escape: the four typed
  // characters quote, backslash, n, quote are logged as \x22\x5cn\x22.
  EXPECT_TRUE(logs.contains("Registered account \"Zo\\xc3\\xab \\x22\\x5cn\\x22\""))
      << ::testing::PrintToString(logs.texts());
}

// Password guessing: a few failures are free, then each one makes the next login of that account
// wait, twice as long each time but never long, and a success starts the count afresh. An address
// may fail more often (players share addresses) before it waits as well. The counts are the
// ones docs/server.md gives: five failures per account and twenty per address, and the next attempt waits.
class LoginThrottleTest : public AccountApiTest {
 protected:
  // Builds the request by hand because the address must vary here, and goes through handle, so the
  // password step has run and its failure is counted by the time the reply is back.
  ApiResponse loginFrom(const std::string& address, const std::string& name, std::string_view password) {
    return api->handle(ApiRequest{.method = HttpMethod::post,
                                  .path = "/api/auth/login",
                                  .body = signIn(name, password).dump(),
                                  .clientAddress = address});
  }
};

TEST_P(LoginThrottleTest, FiveWrongPasswordsForOneAccountAreFreeAndTheNextWaits) {
  signUp("ann");
  signUp("bob");
  // A known name and an unknown one are answered alike.
  for (const std::string name : {"ann", "nobody"}) {
    std::vector<int> statuses;
    ApiResponse last;
    // The clock stands still throughout, so the wait that begins after the fifth failure never
    // ends within the loop, and attempts 6 to 20 are all refused.
    for (int i = 0; i < 20; ++i) statuses.push_back((last = loginFrom("10.0.0.1", name, "wrong guess")).status);
    // Resizing keeps the five 401s and fills the other fifteen places with 429.
    std::vector<int> expected(5, 401);
    expected.resize(20, 429);
    EXPECT_EQ(statuses, expected) << name << ": five free failures, then the next attempt waits";
    // Still one second after fifteen refusals: an attempt answered 429 is not counted as a
    // failure, or the wait would have grown.
    EXPECT_EQ(last.retryAfterSeconds, 1) << name;
    EXPECT_EQ(last.body["error"], "Too many failed logins; try again later");
  }

  // Even the right password is refused here, since the wait is checked before the password is
  // tried.
  EXPECT_EQ(loginFrom("10.0.0.2", "ann", kPassword).status, 429) << "the account waits, from any address";
  // This address has ten counted failures, five for each name. Had the thirty refused attempts
  // counted as well, it would be past its limit of twenty and bob would have to wait.
  EXPECT_EQ(loginFrom("10.0.0.1", "bob", kPassword).status, 200) << "the address is below its own limit";
  // One millisecond short of the second the reply asked for, then the last one: the wait ends at
  // exactly 1000 ms.
  clock->advanceMs(999);
  EXPECT_EQ(loginFrom("10.0.0.2", "ann", kPassword).status, 429);
  clock->advanceMs(1);
  EXPECT_EQ(loginFrom("10.0.0.2", "ann", kPassword).status, 200);
  // Five free failures again show that the success cleared the count. Without that, the first
  // wrong guess would have started a wait of two seconds and the second would get 429.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(loginFrom("10.0.0.2", "ann", "wrong guess").status, 401) << "counted afresh";
  EXPECT_EQ(loginFrom("10.0.0.2", "ann", kPassword).status, 429);
}

TEST_P(LoginThrottleTest, EachFurtherFailureDoublesTheWaitUpToHalfAMinute) {
  signUp("ann");
  for (int i = 0; i < 5; ++i) ASSERT_EQ(loginFrom("10.0.0.1", "ann", "wrong guess").status, 401);
  std::vector<std::int64_t> waits;
  // Numbers the failures from the sixth, as the five above are the free ones. The wait before
  // failure n is 2^(n-6) seconds up to 30: n = 6 gives 1, n = 10 gives 16, and n = 11 would give
  // 32 and is cut to 30.
  for (int failure = 6; failure <= 13; ++failure) {
    // Asks with the right password while the wait is on. The refusal reports the current wait
    // without adding to it, so measuring does not disturb the series.
    const auto waiting = loginFrom("10.0.0.1", "ann", kPassword);
    ASSERT_EQ(waiting.status, 429);
    waits.push_back(*waiting.retryAfterSeconds);
    // Advances by just the announced wait, so the guess that follows is tried and answered 401
    // only if Retry-After tells the exact end of the wait.
    clock->advanceMs(*waiting.retryAfterSeconds * 1000);
    // Each from an address of its own, as a stranger spreading guesses would.
    ASSERT_EQ(loginFrom(fmt::format("10.0.1.{}", failure), "ann", "wrong guess").status, 401);
  }
  EXPECT_EQ(waits, (std::vector<std::int64_t>{1, 2, 4, 8, 16, 30, 30, 30})) << "the owner waits at most half a minute";
  // The thirteenth failure in the loop started one more wait, again of 30 seconds, which has to
  // pass before the owner gets in.
  clock->advanceMs(30 * 1000);
  EXPECT_EQ(loginFrom("10.0.0.1", "ann", kPassword).status, 200);
}

TEST_P(LoginThrottleTest, AnAddressFailingForManyAccountsWaitsAndOthersDoNot) {
  signUp("ann");
  // A new name for each guess keeps every account at a single failure, so whatever stops this
  // address later can only be its own count.
  for (int i = 0; i < 19; ++i)
    ASSERT_EQ(loginFrom("10.0.0.9", fmt::format("guess{}", i), "wrong guess").status, 401) << i;
  EXPECT_EQ(loginFrom("10.0.0.9", "ann", kPassword).status, 200) << "nineteen failures leave the address free";
  EXPECT_EQ(loginFrom("10.0.0.9", "guess19", "wrong guess").status, 401) << "the twentieth failure is free too";
  // The password is right and ann has no failures of her own, so a 429 here comes from the address
  // alone.
  const auto waiting = loginFrom("10.0.0.9", "ann", kPassword);
  EXPECT_EQ(waiting.status, 429) << "after twenty the next attempt waits";
  EXPECT_EQ(waiting.retryAfterSeconds, 1);
  EXPECT_EQ(loginFrom("10.0.0.8", "ann", kPassword).status, 200) << "another address does not wait";
  clock->advanceMs(1000);
  EXPECT_EQ(loginFrom("10.0.0.9", "ann", kPassword).status, 200);
  // A success of its own does not buy the address more guesses at the others.
  EXPECT_EQ(loginFrom("10.0.0.9", "guess20", "wrong guess").status, 401);
  // Refused without the clock having moved since guess20, which was the twenty-first failure. Had
  // ann's successful login cleared the address's count, guess20 would have been a first failure
  // and this one would get 401.
  EXPECT_EQ(loginFrom("10.0.0.9", "guess21", "wrong guess").status, 429);
  // Fifteen minutes without a failure and the address starts afresh.
  clock->advanceMs(15 * 60 * 1000);
  // A 401 here proves little, as any earlier wait has run out by now. The next line decides it:
  // ann gets in straight after this failure, which is possible only if it counted as the first and
  // not as the twenty-second.
  EXPECT_EQ(loginFrom("10.0.0.9", "guess22", "wrong guess").status, 401);
  EXPECT_EQ(loginFrom("10.0.0.9", "ann", kPassword).status, 200);
}

// Guesses at one account sent together get no more tries than guesses sent one after the other:
// while it may fail n more times, n of its logins may wait for a password thread and the next is
// answered 429 at once, holding no place; while it waits between failures, one. A login whose
// step is dropped untried (no place was left for it) gives its turn back.
TEST_P(LoginThrottleTest, GuessesSentTogetherGetNoMoreTriesThanGuessesInTurn) {
  signUp("ann");
  // Uses begin, so the guess is admitted or refused but not yet tried. A different address for
  // each guess leaves the account's limit as the only one in play.
  const auto guessAt = [this](int from) {
    return api->begin(ApiRequest{.method = HttpMethod::post,
                                 .path = "/api/auth/login",
                                 .body = signIn("ann", "wrong guess").dump(),
                                 .clientAddress = fmt::format("10.0.2.{}", from)});
  };
  // Sorts the outcomes into steps still to run and statuses already answered. The steps are handed
  // back alive because each holds one of the account's turns until it is run or destroyed.
  const auto sendTogether = [&](int count) {
    std::vector<CostlyStep> steps;
    std::vector<int> answered;
    for (int i = 0; i < count; ++i) {
      auto outcome = guessAt(i);
      if (auto* step = std::get_if<CostlyStep>(&outcome)) {
        steps.push_back(std::move(*step));
      } else {
        answered.push_back(std::get<ApiResponse>(outcome).status);
      }
    }
    return std::pair{std::move(steps), answered};
  };

  {
    // The enclosing block matters: at its end the five steps are destroyed without having run,
    // which gives their turns back. Were they still alive, the next round would get no step at
    // all.
    auto [steps, answered] = sendTogether(8);
    EXPECT_EQ(steps.size(), 5u);
    EXPECT_EQ(answered, (std::vector<int>{429, 429, 429}));
  }
  auto [steps, answered] = sendTogether(8);
  ASSERT_EQ(steps.size(), 5u) << "the dropped steps gave their turns back";
  std::vector<int> statuses;
  // Only now are the passwords checked. The five failures are recorded one by one, yet none of
  // these steps is turned into a 429, since each was admitted before the first of them failed.
  for (auto& step : steps) statuses.push_back(step.run().status);
  EXPECT_EQ(statuses, (std::vector<int>(5, 401)));
  EXPECT_EQ(sendTogether(1).second, (std::vector<int>{429})) << "five failures, and the next waits";

  clock->advanceMs(1000);
  // The one-second wait is over, but the account is past its free failures: of three guesses sent
  // together one gets a step, and the other two are refused while that step is pending.
  auto [afterWait, refused] = sendTogether(3);
  EXPECT_EQ(afterWait.size(), 1u) << "between failures one guess at a time";
  EXPECT_EQ(refused, (std::vector<int>{429, 429}));
}

// GoogleTest instantiates a parameterised suite by its own name, so this derived suite needs a
// line of its own; the one for AccountApiTest does not cover it.
ZV_INSTANTIATE_FOR_BOTH_BACKENDS(LoginThrottleTest);

// Registrations: an address may try ten an hour, a taken name counted as a try; the next waits
// until the first of them is an hour old. A registration whose fields are refused is no try.
TEST_P(AccountApiTest, AnAddressTriesTenRegistrationsAnHourAndTheNextWaitsForTheFirstToAge) {
  const auto registerFrom = [this](const std::string& address, const std::string& name, std::string_view password) {
    return api->handle(
        ApiRequest{.method = HttpMethod::post,
                   .path = "/api/auth/register",
                   .body = Json{{"username", name}, {"email", name + "@example.org"}, {"password", password}}.dump(),
                   .clientAddress = address});
  };
  // Twelve is more than the limit of ten, so if a refused password counted as a try, the
  // registration after this loop would already be answered 429.
  for (int i = 0; i < 12; ++i) ASSERT_EQ(registerFrom("10.0.0.1", fmt::format("pre{}", i), "short").status, 400);
  ASSERT_EQ(registerFrom("10.0.0.1", "ann", kPassword).status, 200);
  // The minute sets the first try apart from the nine that follow, so that later it can leave the
  // hour alone.
  clock->advanceMs(60 * 1000);
  std::vector<int> statuses;
  for (const std::string name : {"ann", "bob", "cid", "dee", "eve", "fay", "gus", "hal", "ivy"})
    statuses.push_back(registerFrom("10.0.0.1", name, kPassword).status);
  // With ann's first registration these nine make ten tries. The 409 for the taken name has to be
  // one of them, or jon below would still find a place.
  EXPECT_EQ(statuses, (std::vector<int>{409, 200, 200, 200, 200, 200, 200, 200, 200}));

  const auto refused = registerFrom("10.0.0.1", "jon", kPassword);
  EXPECT_EQ(refused.status, 429);
  EXPECT_EQ(refused.body["error"], "Too many registrations from this address; try again later");
  // The first try is one minute old, so it leaves the hour in 60 - 1 = 59 minutes.
  EXPECT_EQ(refused.retryAfterSeconds, 59 * 60) << "until the first try is an hour old";
  EXPECT_FALSE(UserStore(*database).findByName("jon"));
  EXPECT_EQ(registerFrom("10.0.0.2", "kim", kPassword).status, 200) << "another address has its own tries";

  clock->advanceMs(59 * 60 * 1000 - 1);
  // One millisecond remains, and the reply rounds it up to a whole second: rounded down it would
  // say 0 and invite a retry that is still refused.
  EXPECT_EQ(registerFrom("10.0.0.1", "jon", kPassword).retryAfterSeconds, 1);
  clock->advanceMs(1);
  // This also shows that jon's two refused attempts were not counted: with them the hour would
  // hold eleven tries and not nine.
  EXPECT_EQ(registerFrom("10.0.0.1", "jon", kPassword).status, 200) << "the first try left the hour";
  // Nine tries from the second minute and jon's own make ten again.
  EXPECT_EQ(registerFrom("10.0.0.1", "lee", kPassword).status, 429) << "the other nine are still in it";
}

// What a call's first step settles without a password thread: every refusal (throttled, malformed,
// a taken name) is answered there, so it costs no hash and holds no place on the password threads;
// only a login or registration that may succeed leaves a costly step, preferred for an account
// that exists.
TEST_P(AccountApiTest, TheFirstStepAnswersEveryRefusalAndLeavesOnlyPasswordWorkForLater) {
  const auto token = signUp("ann");
  // Uses up bob's free failures, so his next login must wait. No such account exists, which shows
  // that failures are counted by name and not by stored user.
  for (int i = 0; i < 5; ++i) call(HttpMethod::post, "/api/auth/login", signIn("bob", "wrong guess"));
  // Uses up the hour for one address with a name that is already taken, since such a registration
  // counts as a try. The cases below that need a free address leave theirs empty.
  for (int i = 0; i < 10; ++i)
    api->handle(
        ApiRequest{.method = HttpMethod::post,
                   .path = "/api/auth/register",
                   .body = Json{{"username", "ann"}, {"email", "a@example.org"}, {"password", kPassword}}.dump(),
                   .clientAddress = "10.0.0.7"});
  const auto account = [](const std::string& name, std::string_view password) {
    return Json{{"username", name}, {"email", "x@example.org"}, {"password", password}}.dump();
  };
  // The expected outcome is a text, so that one table can hold both kinds of result, a finished
  // answer and a step left for later.
  struct Case {
    std::string label;
    std::string path;
    std::string body;
    std::string address;
    std::string expected;  // "answer <status>", or "preferred" or "ordinary" for a costly step
  };
  const std::vector<Case> cases{
      {"a login of an existing account", "/api/auth/login", signIn("ann", kPassword).dump(), "", "preferred"},
      {"a wrong password, known only once hashed", "/api/auth/login", signIn("ann", "guess").dump(), "", "preferred"},
      {"a login of an unknown name", "/api/auth/login", signIn("nobody", kPassword).dump(), "", "ordinary"},
      {"a login that must wait", "/api/auth/login", signIn("bob", kPassword).dump(), "", "answer 429"},
      {"a login without a password", "/api/auth/login", R"({"username":"ann"})", "", "answer 400"},
      {"a registration of a new name", "/api/auth/register", account("cid", kPassword), "", "ordinary"},
      {"a registration of a taken name", "/api/auth/register", account("ANN", kPassword), "", "answer 409"},
      {"a registration with a short password", "/api/auth/register", account("cid", "short"), "", "answer 400"},
      {"a registration that must wait", "/api/auth/register", account("cid", kPassword), "10.0.0.7", "answer 429"},
  };
  for (const auto& c : cases) {
    // No step is run here, and the outcome is destroyed at the end of the round. So "cid" is still
    // a new name in the later cases, and the logins of ann give their turns back and do not affect
    // one another.
    const auto outcome =
        api->begin(ApiRequest{.method = HttpMethod::post, .path = c.path, .body = c.body, .clientAddress = c.address});
    std::string got;
    if (const auto* step = std::get_if<CostlyStep>(&outcome)) {
      got = step->preferred ? "preferred" : "ordinary";
    } else {
      got = "answer " + std::to_string(std::get<ApiResponse>(outcome).status);
    }
    EXPECT_EQ(got, c.expected) << c.label;
  }
  // Reading the profile checks a token and no password, so begin has to return the finished
  // response.
  const auto profile = api->begin(
      ApiRequest{.method = HttpMethod::get, .path = "/api/auth/profile", .authorization = "Bearer " + token});
  EXPECT_TRUE(std::holds_alternative<ApiResponse>(profile)) << "every other route is answered in its first step";
}

// A taken name found while its registration waited for a password thread is still refused.
TEST_P(AccountApiTest, ANameTakenWhileItsRegistrationWaitedIsRefused) {
  const auto body = Json{{"username", "ann"}, {"email", "a@example.org"}, {"password", kPassword}}.dump();
  // Both registrations begin before either runs, so both find the name free and get a step.
  auto first = api->begin(ApiRequest{.method = HttpMethod::post, .path = "/api/auth/register", .body = body});
  auto second = api->begin(ApiRequest{.method = HttpMethod::post, .path = "/api/auth/register", .body = body});
  ASSERT_TRUE(std::holds_alternative<CostlyStep>(first));
  ASSERT_TRUE(std::holds_alternative<CostlyStep>(second));
  EXPECT_EQ(std::get<CostlyStep>(first).run().status, 200);
  // The name was free when this step was made, so the refusal can only come from a second check,
  // made when the account is stored.
  const auto late = std::get<CostlyStep>(second).run();
  EXPECT_EQ(late.status, 409);
  EXPECT_EQ(late.body["error"], "Username is already taken");
}

// A logout ends its own login: its token is refused on every route from then on, the logout's
// own included, and the player's other logins go on.
TEST_P(AccountApiTest, ALogoutRevokesItsTokenOnEveryRouteAndLeavesTheOtherLoginsAlone) {
  // The registration and the login below give the same player two tokens, one to revoke and one
  // that must survive.
  const auto token = signUp("ann");
  const auto other =
      call(HttpMethod::post, "/api/auth/login", signIn("ann", kPassword)).body["token"].get<std::string>();
  // Uploaded while the token still works, so that the routes below can name a deck that really
  // exists.
  const auto deckId = uploadDeck(token);

  const auto logout = call(HttpMethod::post, "/api/auth/logout", std::nullopt, token);
  ASSERT_EQ(logout.status, 200) << logout.body.dump();

  struct Route {
    HttpMethod method;
    std::string path;
    std::optional<Json> body;
  };
  // The lobby ids name nothing, and some calls would be refused for that with a valid token. A 401
  // and not a 404 shows that the token is checked before anything is looked up.
  const std::vector<Route> routes{
      {HttpMethod::get, "/api/auth/profile", std::nullopt},
      {HttpMethod::post, "/api/auth/logout", std::nullopt},
      {HttpMethod::get, "/api/matches/active", std::nullopt},
      {HttpMethod::get, "/api/decks", std::nullopt},
      {HttpMethod::post, "/api/decks", deckBody("Moon Deck")},
      {HttpMethod::put, "/api/decks/" + deckId, deckBody()},
      {HttpMethod::get, "/api/lobbies", std::nullopt},
      {HttpMethod::post, "/api/lobbies", Json{{"deckId", deckId}, {"lobbyName", "x"}}},
      {HttpMethod::get, "/api/lobbies/some-lobby", std::nullopt},
      {HttpMethod::del, "/api/lobbies/some-lobby", std::nullopt},
      {HttpMethod::post, "/api/lobbies/some-lobby/join", Json{{"deckId", deckId}}},
      {HttpMethod::post, "/api/matchmaking/queue", Json{{"deckId", deckId}}},
      {HttpMethod::del, "/api/matchmaking/queue", std::nullopt},
      {HttpMethod::get, "/api/matchmaking/status", std::nullopt},
  };
  for (const auto& route : routes) {
    const auto refused = call(route.method, route.path, route.body, token);
    EXPECT_EQ(refused.status, 401) << route.path;
    EXPECT_EQ(refused.body, Json({{"error", "Invalid or expired token"}})) << route.path;
  }
  EXPECT_EQ(call(HttpMethod::get, "/api/auth/profile", std::nullopt, other).status, 200) << "the other login goes on";
  // Sending no token at all is answered with another text than sending one that no longer counts.
  EXPECT_EQ(call(HttpMethod::post, "/api/auth/logout").body, Json({{"error", "Not authenticated"}}));
}

// An account made when names were keyed by their ASCII case alone still logs in by the name as
// it was registered.
TEST_P(AccountApiTest, AnAccountKeyedBeforeNamesWereNormalisedStillLogsIn) {
  signUp("ann");
  database->transact([](SqlSession& session) {
    // Writes the row as such an account would hold it, with the name's raw form as its key and not
    // the normalised one. The statement has no WHERE because ann's is the only row at this point;
    // run after the next registration it would change both.
    session.execute("UPDATE users SET username = $1, username_key = $2",
                    {std::string("\xef\xbc\xa1nn"), std::string("\xef\xbc\xa1nn")});
  });
  // Succeeds because no row has the key "ann" any more. From here on there are two accounts whose
  // names are the same once normalised, told apart by their passwords.
  ASSERT_EQ(call(HttpMethod::post, "/api/auth/register",
                 Json{{"username", "Ann"}, {"email", "x@example.org"}, {"password", "another password"}})
                .status,
            200);

  // The password shows which account was found. A lookup by the normalised name alone would reach
  // the second account, where this password is wrong, so the name as typed has to be tried too.
  EXPECT_EQ(call(HttpMethod::post, "/api/auth/login", signIn("\xef\xbc\xa1nn", kPassword)).status, 200);
  EXPECT_EQ(call(HttpMethod::post, "/api/auth/login", signIn("ann", "another password")).status, 200);
}

TEST_P(AccountApiTest, NoRowHoldsAPasswordATokenOrASeatKeyInClear) {
  const auto registered = call(HttpMethod::post, "/api/auth/register",
                               Json{{"username", "ann"}, {"email", "ann@example.org"}, {"password", kPassword}});
  const auto token = registered.body["token"].get<std::string>();
  const auto login = call(HttpMethod::post, "/api/auth/login", signIn("ann", kPassword));
  const auto lobby =
      call(HttpMethod::post, "/api/lobbies", Json{{"deckId", uploadDeck(token)}, {"lobbyName", "x"}}, token);
  ASSERT_EQ(lobby.status, 200);
  const auto address = lobby.body["gameServerUrl"].get<std::string>();
  // The 8 is the length of "seatKey=". The key is taken to run to the end of the address, so a
  // parameter added after it would end up in this secret.
  const auto seatKey = address.substr(address.find("seatKey=") + 8);

  std::vector<std::string> secrets{std::string(kPassword), token, login.body["token"].get<std::string>(),
                                   lobby.body["gameToken"].get<std::string>(), seatKey};
  const auto stored = everyStoredText();
  for (const auto& secret : secrets) {
    // A very short secret could occur in a stored value by chance, and an empty one is found in
    // any text, so the search below means something only for long ones.
    ASSERT_GE(secret.size(), 20u);
    // Searches within the text and does not compare whole values, so a secret stored as part of a
    // longer value, such as a full address, is found as well.
    for (const auto& text : stored) EXPECT_EQ(text.find(secret), std::string::npos) << "a stored value holds a secret";
  }
  const auto user = *UserStore(*database).findByName("ann");
  // An encoded Argon2 hash begins with the name of its variant, so the prefix shows which function
  // made it.
  EXPECT_TRUE(user.passwordHash.starts_with("$argon2id$")) << user.passwordHash;
}

TEST_P(AccountApiTest, ANameThatLooksLikeSqlRegistersAndLogsInUnchanged) {
  // The name is 23 characters long and breaks none of the name rules, so it must be accepted and
  // must come back byte for byte as a plain value.
  const std::string name = "a'; DROP TABLE users;--";
  signUp(name);

  const auto login = call(HttpMethod::post, "/api/auth/login", signIn(name, kPassword));

  ASSERT_EQ(login.status, 200) << login.body.dump();
  EXPECT_EQ(login.body["user"]["username"], name);
  const auto profile = call(HttpMethod::get, "/api/auth/profile", std::nullopt, login.body["token"].get<std::string>());
  EXPECT_EQ(profile.body["username"], name);
  signUp("bob");
  EXPECT_EQ(call(HttpMethod::post, "/api/auth/login", signIn("bob", kPassword)).status, 200) << "users is still there";
}

// The body is kept as text and not as Json, because some cases are not valid JSON at all.
struct BadRegistration {
  const char* label;
  std::string body;
  const char* error;  // a part of the refusal's text
};

TEST_P(AccountApiTest, ARegistrationThatIsNotAWellFormedAccountIsRefusedWithATextAndMakesNone) {
  // The 200 brackets are never closed, so this text is also invalid JSON. The expected message
  // shows that the depth limit is hit while reading, before the missing ends are noticed.
  std::string deep;
  for (int i = 0; i < 200; ++i) deep += "[";
  // The name lengths lie just outside the range of 3 to 32, with 2 and 33 characters. In the raw
  // string "car\nl" the backslash and n are a JSON escape, so that body parses well and the line
  // feed appears only in the decoded name.
  const std::vector<BadRegistration> cases{
      {"broken JSON", "{", "Request body is not valid JSON"},
      {"empty body", "", "Request body is not valid JSON"},
      {"a list", "[]", "Request body must be a JSON object"},
      {"too deep", deep, "Request body is nested too deeply"},
      {"name of another kind", R"({"username":5,"email":"a@b.c","password":"correct horse"})", "\"username\""},
      {"no password", R"({"username":"carl","email":"a@b.c"})", "\"password\""},
      {"short name", R"({"username":"al","email":"a@b.c","password":"correct horse"})", "Username must be 3 to 32"},
      {"long name", R"({"username":"abcdefghijklmnopqrstuvwxyzabcdefg","email":"a@b.c","password":"correct horse"})",
       "Username must be 3 to 32"},
      {"control character", R"({"username":"car\nl","email":"a@b.c","password":"correct horse"})",
       "Username must not contain control"},
      {"spaces around", R"({"username":" carl","email":"a@b.c","password":"correct horse"})", "begin or end"},
      {"no email", R"({"username":"carl","email":"carl","password":"correct horse"})", "Email address"},
      {"short password", R"({"username":"carl","email":"a@b.c","password":"short"})", "Password must be"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Sends the text untouched, where call would take a Json value and could not carry the broken
    // bodies.
    const auto reply = rawCall(HttpMethod::post, "/api/auth/register", c.body);
    EXPECT_EQ(reply.status, 400);
    ASSERT_TRUE(reply.body["error"].is_string());
    EXPECT_NE(reply.body["error"].get<std::string>().find(c.error), std::string::npos) << reply.body.dump();
  }
  EXPECT_TRUE(everyStoredText().empty()) << "no account was made";
}

TEST_P(AccountApiTest, AMissingMalformedUnknownOrExpiredTokenGets401) {
  const auto token = signUp("ann");
  // Takes the whole header value and not just the token, so that a missing header, another scheme
  // and a bare scheme can all be tried.
  const auto profileWith = [&](std::optional<std::string> header) {
    ApiRequest request{.method = HttpMethod::get, .path = "/api/auth/profile", .authorization = std::move(header)};
    return api->handle(request);
  };

  EXPECT_EQ(profileWith(std::nullopt).body, Json({{"error", "Not authenticated"}}));
  EXPECT_EQ(profileWith("Basic " + token).status, 401);
  EXPECT_EQ(profileWith("Bearer").status, 401);
  // It has the length of a real token, so it is refused because no login has it and not because of
  // its shape.
  EXPECT_EQ(profileWith("Bearer " + std::string(43, 'A')).body, Json({{"error", "Invalid or expired token"}}));
  EXPECT_EQ(profileWith("bearer " + token).status, 200) << "the scheme is read without regard to case";

  // The clock has stood still since the sign-up, so the token is now exactly as old as its
  // lifetime. The 401 shows that the end is exclusive: it is good only for less than that time.
  clock->advanceMs(AccountApi::kLoginLifetimeMs);
  EXPECT_EQ(profileWith("Bearer " + token).status, 401);
}

TEST_P(AccountApiTest, UnknownPathsGet404AndKnownPathsWithAnotherVerb405) {
  const auto token = signUp("ann");
  EXPECT_EQ(call(HttpMethod::get, "/api/nothing").status, 404);
  // The trailing slash makes this a different path from /api/decks, with an empty segment at its
  // end, and it is not treated as the same route.
  EXPECT_EQ(call(HttpMethod::get, "/api/decks/", std::nullopt, token).status, 404);
  EXPECT_EQ(call(HttpMethod::get, "/api/lobbies/%2", std::nullopt, token).status, 404) << "a broken escape";
  // Sent without a token, yet answered 405 and not 401, so the verb is checked without asking who
  // is calling.
  EXPECT_EQ(call(HttpMethod::get, "/api/auth/login").status, 405);
  EXPECT_EQ(call(HttpMethod::del, "/api/decks", std::nullopt, token).body, Json({{"error", "Method not allowed"}}));
}

// ---- decks ----

TEST_P(AccountApiTest, ADeckIsUploadedOnceAndThenReplacedUnderItsId) {
  const auto token = signUp("ann");
  auto body = deckBody("Moon Deck");
  body["relicCardIds"] = {"relic_chalice"};
  const auto created = call(HttpMethod::post, "/api/decks", body, token);
  ASSERT_EQ(created.status, 201) << created.body.dump();
  const auto deckId = created.body["deckId"].get<std::string>();

  // Goes to the largest size allowed, 100 cards, so the list read below can tell the new content
  // from the uploaded one.
  body["cardIds"] = std::vector<std::string>(100, "major_star");
  const auto updated = call(HttpMethod::put, "/api/decks/" + deckId, body, token);
  ASSERT_EQ(updated.status, 200) << updated.body.dump();
  EXPECT_EQ(updated.body["deckId"], deckId);

  const auto list = call(HttpMethod::get, "/api/decks", std::nullopt, token);
  ASSERT_EQ(list.status, 200);
  // One entry shows that the update replaced the deck and did not add a second one.
  ASSERT_EQ(list.body.size(), 1u);
  EXPECT_EQ(list.body[0]["deckId"], deckId);
  EXPECT_EQ(list.body[0]["deckName"], "Moon Deck");
  EXPECT_EQ(list.body[0]["cardIds"].size(), 100u);
  EXPECT_EQ(list.body[0]["kingCardId"], "champion_knight");
  EXPECT_EQ(list.body[0]["relicCardIds"], Json({"relic_chalice"}));
}

TEST_P(AccountApiTest, APlayerReachesOnlyTheirOwnDecks) {
  const auto ann = signUp("ann");
  const auto bob = signUp("bob");
  const auto annDeck = uploadDeck(ann);

  // Another player's deck is answered 404, as if it did not exist, so the reply does not confirm
  // that the id is in use.
  EXPECT_EQ(call(HttpMethod::put, "/api/decks/" + annDeck, deckBody("Stolen"), bob).status, 404);
  EXPECT_TRUE(call(HttpMethod::get, "/api/decks", std::nullopt, bob).body.empty());
  // "Sun Deck" is the name the fixture's upload gave it, so the refused update has changed
  // nothing.
  EXPECT_EQ(call(HttpMethod::get, "/api/decks", std::nullopt, ann).body[0]["deckName"], "Sun Deck");
  EXPECT_EQ(call(HttpMethod::post, "/api/lobbies", Json{{"deckId", annDeck}, {"lobbyName", "x"}}, bob).status, 404);
  EXPECT_EQ(call(HttpMethod::post, "/api/matchmaking/queue", Json{{"deckId", annDeck}}, bob).body["error"],
            "Deck not found");
}

TEST_P(AccountApiTest, ADeckOutsideTheDeckRulesIsRefusedAsTheClientRefusesIt) {
  const auto token = signUp("ann");
  // Each variant starts from a valid deck and spoils one thing, so that the expected text can
  // belong to one rule only.
  auto noChampion = deckBody();
  noChampion["kingCardId"] = "";
  auto noCastle = deckBody();
  noCastle["castleCardId"] = "";
  auto unnamed = deckBody("");
  auto wrongKind = deckBody();
  // Three cards would be too few as well, but the expected error is about the kind of the first
  // one: the deck is read in full before its rules are applied.
  wrongKind["cardIds"] = {1, 2, 3};
  const std::vector<std::pair<Json, std::string>> cases{
      {deckBody("Short", 59), "Deck must have 60-100 cards (has 59)"},
      {deckBody("Long", 101), "Deck must have 60-100 cards (has 101)"},
      {noChampion, "Deck has no champion selected"},
      {noCastle, "Deck has no castle selected"},
      {unnamed, "Deck name must be 1 to 64 characters"},
      {wrongKind, "Type error in deck at \"cardIds[0]\": expected text, found integer"},
  };
  for (const auto& [body, error] : cases) {
    const auto reply = call(HttpMethod::post, "/api/decks", body, token);
    EXPECT_EQ(reply.status, 400);
    EXPECT_EQ(reply.body["error"], error);
  }
  EXPECT_EQ(call(HttpMethod::post, "/api/decks", deckBody("Edge", 100), token).status, 201);
  // The single entry is the deck of 100 just accepted, so none of the six refused ones was stored.
  EXPECT_EQ(call(HttpMethod::get, "/api/decks", std::nullopt, token).body.size(), 1u);
}

// ---- lobbies ----

TEST_P(AccountApiTest, AHostedLobbyIsListedJoinedAndThenInGameForBothSides) {
  const auto ann = signUp("ann");
  const auto bob = signUp("bob");
  const auto created =
      call(HttpMethod::post, "/api/lobbies", Json{{"deckId", uploadDeck(ann)}, {"lobbyName", "Ann's table"}}, ann);
  ASSERT_EQ(created.status, 200) << created.body.dump();
  const auto lobbyId = created.body["lobbyId"].get<std::string>();
  EXPECT_EQ(created.body["playerNumber"], 1);
  EXPECT_TRUE(created.body["gameServerUrl"].get<std::string>().starts_with("ws://127.0.0.1:5001?seatKey="));

  const auto list = call(HttpMethod::get, "/api/lobbies", std::nullopt, bob);
  ASSERT_EQ(list.body.size(), 1u);
  EXPECT_EQ(list.body[0]["lobbyId"], lobbyId);
  EXPECT_EQ(list.body[0]["hostUsername"], "ann");
  EXPECT_EQ(list.body[0]["hostElo"], 1000);
  EXPECT_EQ(list.body[0]["lobbyName"], "Ann's table");
  EXPECT_TRUE(parseIsoTimestamp(list.body[0]["createdAt"].get<std::string>()));
  // The same request by the host gives an empty list while the lobby is open, so a host follows it
  // by its id instead.
  EXPECT_TRUE(call(HttpMethod::get, "/api/lobbies", std::nullopt, ann).body.empty()) << "a host is not shown their own";
  EXPECT_EQ(call(HttpMethod::get, "/api/lobbies/" + lobbyId, std::nullopt, ann).body["status"], "waiting");

  const auto joined =
      call(HttpMethod::post, "/api/lobbies/" + lobbyId + "/join", Json{{"deckId", uploadDeck(bob)}}, bob);
  ASSERT_EQ(joined.status, 200) << joined.body.dump();
  EXPECT_EQ(joined.body["lobbyId"], lobbyId);
  EXPECT_EQ(joined.body["roomId"], created.body["roomId"]);
  EXPECT_EQ(joined.body["playerNumber"], 2);
  EXPECT_EQ(joined.body["opponentUsername"], "ann");
  // Both players are in the same room, so it is the token and the address that tell the two seats
  // apart; sharing either would let one player take the other's place.
  EXPECT_NE(joined.body["gameToken"], created.body["gameToken"]);
  EXPECT_NE(joined.body["gameServerUrl"], created.body["gameServerUrl"]) << "each seat has its own address";

  // The same lobby reads differently for each side: the opponent and the player number are those
  // of the one who asks.
  const auto hostView = call(HttpMethod::get, "/api/lobbies/" + lobbyId, std::nullopt, ann);
  EXPECT_EQ(hostView.body["status"], "in_game");
  EXPECT_EQ(hostView.body["opponentUsername"], "bob");
  EXPECT_EQ(hostView.body["playerNumber"], 1);
  const auto guestView = call(HttpMethod::get, "/api/lobbies/" + lobbyId, std::nullopt, bob);
  EXPECT_EQ(guestView.body["opponentUsername"], "ann");
  EXPECT_EQ(guestView.body["playerNumber"], 2);
  // A third player, who is neither host nor guest, shows that the lobby has left the list because
  // its game began and not because of who is asking.
  EXPECT_TRUE(call(HttpMethod::get, "/api/lobbies", std::nullopt, signUp("cat")).body.empty());
}

TEST_P(AccountApiTest, LobbyRefusalsSayWhyAndChangeNothing) {
  const auto ann = signUp("ann");
  const auto bob = signUp("bob");
  const auto annDeck = uploadDeck(ann);
  const auto bobDeck = uploadDeck(bob);
  const auto lobbyId =
      call(HttpMethod::post, "/api/lobbies", Json{{"deckId", annDeck}, {"lobbyName", "t"}}, ann).body["lobbyId"];
  const auto path = "/api/lobbies/" + lobbyId.get<std::string>();

  EXPECT_EQ(call(HttpMethod::post, path + "/join", Json{{"deckId", annDeck}}, ann).body["error"],
            "You cannot join your own lobby");
  EXPECT_EQ(call(HttpMethod::post, "/api/lobbies", Json{{"deckId", annDeck}, {"lobbyName", "2nd"}}, ann).body["error"],
            "Close your lobby first");
  EXPECT_EQ(call(HttpMethod::post, "/api/lobbies/nothing/join", Json{{"deckId", bobDeck}}, bob).status, 404);
  EXPECT_EQ(call(HttpMethod::del, path, std::nullopt, bob).status, 404) << "only the host closes it";
  EXPECT_EQ(call(HttpMethod::get, path, std::nullopt, bob).status, 404) << "nor may others read it";
  // Must succeed, since the next refusal is about being in the queue; otherwise bob's join would
  // go through.
  ASSERT_EQ(call(HttpMethod::post, "/api/matchmaking/queue", Json{{"deckId", bobDeck}}, bob).status, 200);
  EXPECT_EQ(call(HttpMethod::post, path + "/join", Json{{"deckId", bobDeck}}, bob).body["error"],
            "Leave the matchmaking queue first");
  // Checked after all the refusals: a join or a close that had taken effect in spite of its error
  // would have changed this status.
  EXPECT_EQ(call(HttpMethod::get, path, std::nullopt, ann).body["status"], "waiting");

  EXPECT_EQ(call(HttpMethod::del, path, std::nullopt, ann).body["status"], "closed");
  // Bob leaves the queue first, so that the refusal below can only be about the closed lobby.
  EXPECT_EQ(call(HttpMethod::del, "/api/matchmaking/queue", std::nullopt, bob).status, 200);
  EXPECT_EQ(call(HttpMethod::post, path + "/join", Json{{"deckId", bobDeck}}, bob).body["error"],
            "Lobby is no longer open");
}

TEST_P(AccountApiTest, ALobbyIdArrivesAsOnePercentEncodedSegment) {
  const auto ann = signUp("ann");
  const auto lobbyId =
      call(HttpMethod::post, "/api/lobbies", Json{{"deckId", uploadDeck(ann)}, {"lobbyName", "t"}}, ann)
          .body["lobbyId"]
          .get<std::string>();
  std::string encoded;
  // Encodes every byte, also the ones that need no escape, such as a as %61. The cast makes the
  // byte a plain number from 0 to 255, so two digits always hold it.
  for (const char c : lobbyId) encoded += fmt::format("%{:02X}", static_cast<unsigned char>(c));

  EXPECT_EQ(call(HttpMethod::get, "/api/lobbies/" + encoded, std::nullopt, ann).body["lobbyId"], lobbyId);
  // Decoded, this is "../decks", yet it stays one segment and is looked up as a lobby id. Had the
  // path been decoded before it was split, the slash would have made two segments of it.
  EXPECT_EQ(call(HttpMethod::get, "/api/lobbies/..%2Fdecks", std::nullopt, ann).status, 404);
}

// ---- matchmaking and the running match ----

TEST_P(AccountApiTest, TwoSearchersAreMatchedIntoOneRoomWithTheirOwnSeatsAndTokens) {
  const auto ann = signUp("ann");
  const auto bob = signUp("bob");
  ASSERT_EQ(call(HttpMethod::post, "/api/matchmaking/queue", Json{{"deckId", uploadDeck(ann)}}, ann).status, 200);
  // Offering another deck makes no difference: a player has one place in the queue, whatever deck
  // they bring.
  EXPECT_EQ(call(HttpMethod::post, "/api/matchmaking/queue", Json{{"deckId", uploadDeck(ann)}}, ann).body,
            Json({{"error", "Already in queue"}}));

  clock->advanceMs(12'000);
  const auto searching = call(HttpMethod::get, "/api/matchmaking/status", std::nullopt, ann);
  // Compares the whole body, so an added or missing field fails too. The wait of 12 seconds is the
  // 12,000 ms the clock was moved.
  EXPECT_EQ(searching.body,
            Json({{"status", "searching"}, {"queuePosition", 1}, {"waitTimeSeconds", 12}, {"currentEloRange", 150}}));

  ASSERT_EQ(call(HttpMethod::post, "/api/matchmaking/queue", Json{{"deckId", uploadDeck(bob)}}, bob).status, 200);
  // Bob's search ends at once, as ann was already waiting. Both learn of the match by asking for
  // their status; nothing is sent to them unasked.
  const auto bobMatch = call(HttpMethod::get, "/api/matchmaking/status", std::nullopt, bob);
  const auto annMatch = call(HttpMethod::get, "/api/matchmaking/status", std::nullopt, ann);
  ASSERT_EQ(bobMatch.body["status"], "matched") << bobMatch.body.dump();
  ASSERT_EQ(annMatch.body["status"], "matched") << annMatch.body.dump();
  const auto& a = annMatch.body["match"];
  const auto& b = bobMatch.body["match"];
  EXPECT_EQ(a["roomId"], b["roomId"]);
  EXPECT_EQ(a["matchId"], b["matchId"]);
  // Ann queued first and gets the first seat.
  EXPECT_EQ(a["playerNumber"], 1);
  EXPECT_EQ(b["playerNumber"], 2);
  EXPECT_EQ(a["opponentUsername"], "bob");
  EXPECT_NE(a["gameToken"], b["gameToken"]);
  // The match is handed over once. The status read above took it, so a client that loses that
  // reply has to use the active match route below.
  EXPECT_EQ(call(HttpMethod::get, "/api/matchmaking/status", std::nullopt, ann).body["status"], "not_in_queue");

  const auto active = call(HttpMethod::get, "/api/matches/active", std::nullopt, ann);
  EXPECT_EQ(active.body["hasActiveGame"], true);
  EXPECT_EQ(active.body["roomId"], a["roomId"]);
  // The room's id is given under two names, and both must keep the same value.
  EXPECT_EQ(active.body["gameId"], a["roomId"]);
  EXPECT_EQ(active.body["matchId"], a["matchId"]);
  EXPECT_EQ(active.body["playerNumber"], 1);
  EXPECT_NE(active.body["gameToken"], a["gameToken"]) << "a rejoin gets a fresh token";
  // Ann is no longer in the queue, so this refusal comes from the running match and not from an
  // earlier search.
  const auto again = call(HttpMethod::post, "/api/matchmaking/queue", Json{{"deckId", uploadDeck(ann)}}, ann);
  EXPECT_EQ(again.status, 409);
  EXPECT_NE(again.body["error"].get<std::string>().find("active game"), std::string::npos);
}

TEST_P(AccountApiTest, LeavingTheQueueEndsTheSearchAndAPlayerWithoutAMatchHasNoActiveGame) {
  const auto ann = signUp("ann");
  call(HttpMethod::post, "/api/matchmaking/queue", Json{{"deckId", uploadDeck(ann)}}, ann);

  EXPECT_EQ(call(HttpMethod::del, "/api/matchmaking/queue", std::nullopt, ann).status, 200);

  EXPECT_EQ(call(HttpMethod::get, "/api/matchmaking/status", std::nullopt, ann).body,
            Json({{"status", "not_in_queue"}}));
  // The body has this one field and no empty room or token beside it, so a client has to look at
  // the flag before reading the rest.
  EXPECT_EQ(call(HttpMethod::get, "/api/matches/active", std::nullopt, ann).body, Json({{"hasActiveGame", false}}));
  EXPECT_EQ(call(HttpMethod::get, "/api/matchmaking/status").status, 401);
}

TEST_P(AccountApiTest, TheGameServerEndsAStaleRoomWithItsKeyOnly) {
  const auto ann = signUp("ann");
  const auto bob = signUp("bob");
  const auto lobby =
      call(HttpMethod::post, "/api/lobbies", Json{{"deckId", uploadDeck(ann)}, {"lobbyName", "t"}}, ann).body;
  call(HttpMethod::post, "/api/lobbies/" + lobby["lobbyId"].get<std::string>() + "/join",
       Json{{"deckId", uploadDeck(bob)}}, bob);
  const auto roomId = lobby["roomId"].get<std::string>();
  // The server's key travels in a field of its own and no player's token is sent, so the route
  // depends on the key alone.
  const auto abandon = [&](std::optional<std::string> key, const std::string& room) {
    ApiRequest request{.method = HttpMethod::post,
                       .path = "/api/matches/room-abandoned",
                       .body = Json{{"roomId", room}, {"reason", "BotTestCleanup"}}.dump(),
                       .serverApiKey = std::move(key)};
    return api->handle(request);
  };

  EXPECT_EQ(abandon(std::nullopt, roomId).status, 401);
  EXPECT_EQ(abandon("guessed", roomId).body, Json({{"error", "Invalid server key"}}));
  // The two refused calls named the right room, so this shows that they did not end its match.
  EXPECT_EQ(call(HttpMethod::get, "/api/matches/active", std::nullopt, ann).body["hasActiveGame"], true);

  EXPECT_EQ(abandon(std::string(test::kServerKey), roomId).status, 200);
  EXPECT_EQ(call(HttpMethod::get, "/api/matches/active", std::nullopt, ann).body["hasActiveGame"], false);
  // A room that has already ended gets 409 and one that never existed gets 404, so the caller can
  // tell a repeated call from a wrong id.
  EXPECT_EQ(abandon(std::string(test::kServerKey), roomId).status, 409);
  EXPECT_EQ(abandon(std::string(test::kServerKey), "no-such-room").status, 404);

  // A second API on the same database and clock, with no server key in its settings. The minimal
  // hash cost is no matter here, as the request below involves no password.
  AccountApi keyless(*database, AccountApiSettings{.passwordCost = PasswordHashCost::minimal()}, clock);
  ApiRequest request{.method = HttpMethod::post, .path = "/api/matches/room-abandoned", .body = "{}"};
  // Even the key that worked above is sent, so the 404 can only come from the missing setting. The
  // empty body would be faulty too, but it is never reached.
  request.serverApiKey = std::string(test::kServerKey);
  EXPECT_EQ(keyless.handle(request).status, 404) << "without a configured key the route does not exist";
}

// Runs the tests of the base suite; those of LoginThrottleTest have their own line above.
ZV_INSTANTIATE_FOR_BOTH_BACKENDS(AccountApiTest);

}  // namespace
}  // namespace zv::server
