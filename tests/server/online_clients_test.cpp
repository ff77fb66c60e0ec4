// The game's own online clients (account, lobby and matchmaking services) against the account
// service on loopback, through a Beast adapter of their HTTP port.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "core/async/virtual_scheduler.h"
#include "core/async/wait.h"
#include "core/log/log_capture.h"
#include "core/platform/preferences.h"
#include "core/platform/secure_storage.h"
#include "server/support/api_fixture.h"
#include "server/support/server_fixture.h"
#include "services/auth_service.h"
#include "services/lobby_service.h"
#include "services/matchmaking_service.h"

namespace zv::server {
namespace {

// One player's client: the account service with its own secure storage and preferences.
struct Player {
  // The secrets and preferences are declared before auth, so they exist when its constructor
  // receives them and are destroyed after it.
  Player(HttpClient& http, const std::string& baseUrl) : auth(http, secrets, baseUrl, &preferences) {}

  MemorySecureStorage secrets;
  MemoryPreferences preferences;
  AuthService auth;
};

// A saved deck as the local deck store hands it to the upload: 60 cards and one relic.
Json savedDeck(const std::string& name) {
  // The counts add up to 20 + 20 + 20 = 60 cards. The relic stands apart in the socket slots and
  // is read back from the service as relicCardIds.
  return Json{{"deck_name", name},
              {"king_card_id", "champion_knight"},
              {"castle_card_id", "castle_keep"},
              {"card_counts", {{"major_fool", 20}, {"major_magician", 20}, {"minor_cups_ace", 20}}},
              {"socket_slots", {"relic_chalice"}}};
}

// The path is taken by value, so the coroutine keeps its own copy while the request is awaited; a
// reference to a caller's temporary could dangle. The account service is only referenced and must
// outlive the task.
Task<HttpResponse> getFrom(AuthService& auth, std::string path) { co_return co_await auth.authenticatedGet(path); }

class OnlineClientsLoopback : public ::testing::Test {
 protected:
  void SetUp() override {
    ZV_REQUIRE_BACKEND(database);
    server = test::startServer(database);
  }

  template <typename T>
  T run(Task<T> task) {
    return runToCompletion(scheduler, std::move(task));
  }

  // A registered and logged-in player.
  std::unique_ptr<Player> signUp(const std::string& name) {
    // Held by pointer, because auth was given the address of this player's preferences and the
    // object must stay where it is when handed to the caller.
    auto player = std::make_unique<Player>(http, server->baseUrl());
    const auto registered = run(player->auth.registerUser(name, name + "@example.org", std::string(test::kPassword)));
    // EXPECT is used because the ASSERT macros return without a value and so can't stand in a
    // function that returns one.
    EXPECT_TRUE(registered.success) << registered.error.value_or("");
    const auto login = run(player->auth.login(name, std::string(test::kPassword)));
    EXPECT_TRUE(login.success) << login.error.value_or("");
    return player;
  }

  test::TestDatabase database{test::Backend::sqlite};
  std::unique_ptr<AccountServer> server;
  VirtualScheduler scheduler;
  test::BeastHttpClient http{&scheduler};
  // Capturing begins when the fixture is built, before SetUp starts the service, so the log checks
  // cover its start as well.
  log::ScopedCapture logs;
};

TEST_F(OnlineClientsLoopback, AccountsDecksAndLobbiesWorkEndToEnd) {
  auto ann = signUp("ann");
  auto bob = signUp("bob");

  const auto profile = run(ann->auth.getProfile());
  EXPECT_EQ(profile.currentElo, 1000);
  EXPECT_EQ(profile.rankTier, "Bronze");
  EXPECT_EQ(ann->auth.username(), "ann");
  // The token from the login must be in the player's secure storage too, not just in memory.
  EXPECT_EQ(ann->secrets.values().at("auth_token"), ann->auth.token());

  const auto annDeck = run(ann->auth.syncDeckToServer(savedDeck("Sun Deck")));
  const auto again = run(ann->auth.syncDeckToServer(savedDeck("Sun Deck")));
  EXPECT_EQ(again, annDeck) << "the second upload replaces the deck under the same id";
  const auto decks = parseJson(run(getFrom(ann->auth, "/api/decks")).body);
  ASSERT_EQ(decks.size(), 1u);
  EXPECT_EQ(decks[0]["relicCardIds"], Json({"relic_chalice"}));
  const auto bobDeck = run(bob->auth.syncDeckToServer(savedDeck("Moon Deck")));

  LobbyService annLobbies(ann->auth);
  LobbyService bobLobbies(bob->auth);
  const auto created = run(annLobbies.createLobby(annDeck, "Ann's table"));
  EXPECT_EQ(created.playerNumber, 1);
  // The second player finds the lobby through the listing, which must hold exactly the one just
  // created.
  const auto listed = run(bobLobbies.listLobbies());
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].lobbyId, created.lobbyId);
  EXPECT_EQ(listed[0].hostUsername, "ann");
  EXPECT_EQ(run(annLobbies.getLobbyStatus(created.lobbyId)).status, "waiting");

  const auto joined = run(bobLobbies.joinLobby(created.lobbyId, bobDeck));
  EXPECT_EQ(joined.roomId, created.roomId);
  EXPECT_EQ(joined.playerNumber, 2);
  EXPECT_EQ(joined.opponentUsername, "ann");
  // The host learns of the join by asking again: the same lobby that was "waiting" above now reads
  // "in_game" and names the opponent.
  const auto status = run(annLobbies.getLobbyStatus(created.lobbyId));
  EXPECT_EQ(status.status, "in_game");
  EXPECT_EQ(status.opponentUsername, "bob");

  const auto active = run(ann->auth.checkActiveGame());
  ASSERT_TRUE(active);
  EXPECT_EQ(active->roomId, created.roomId);
  EXPECT_EQ(active->playerNumber, 1);
  EXPECT_TRUE(active->gameToken);
  // The active game carries a token of its own for the same room and seat, different from the one
  // handed out when the lobby was created.
  EXPECT_NE(*active->gameToken, created.gameToken);
}

TEST_F(OnlineClientsLoopback, TwoSearchersGoFromSearchingToMatchedIntoOneRoom) {
  auto carl = signUp("carl");
  auto dina = signUp("dina");
  const auto carlDeck = run(carl->auth.syncDeckToServer(savedDeck("Carl's")));
  const auto dinaDeck = run(dina->auth.syncDeckToServer(savedDeck("Dina's")));
  MatchmakingService carlSearch(carl->auth, scheduler);
  MatchmakingService dinaSearch(dina->auth, scheduler);
  std::vector<MatchmakingStatus> carlStatuses;
  std::map<std::string, MatchFoundInfo> found;
  // The callbacks are set before either player joins the queue, so that the first status, joining,
  // is recorded too.
  carlSearch.onStatusChanged = [&](MatchmakingStatus status) { carlStatuses.push_back(status); };
  carlSearch.onMatchFound = [&](const MatchFoundInfo& match) { found.emplace("carl", match); };
  dinaSearch.onMatchFound = [&](const MatchFoundInfo& match) { found.emplace("dina", match); };

  ASSERT_TRUE(run(carlSearch.joinQueue(carlDeck)));
  // Time is virtual, so one poll interval passes without real waiting. With nobody else in the
  // queue the search must go on, at a range of 100 and without an error.
  scheduler.advanceBy(MatchmakingService::kPollIntervalMs);
  EXPECT_EQ(carlSearch.status(), MatchmakingStatus::searching);
  EXPECT_EQ(carlSearch.currentEloRange(), 100);
  EXPECT_FALSE(carlSearch.error()) << carlSearch.error().value_or("");

  ASSERT_TRUE(run(dinaSearch.joinQueue(dinaDeck)));
  // Another interval lets the first searcher, already waiting, learn of the match by polling.
  scheduler.advanceBy(MatchmakingService::kPollIntervalMs);

  EXPECT_EQ(carlSearch.status(), MatchmakingStatus::matched);
  EXPECT_EQ(dinaSearch.status(), MatchmakingStatus::matched);
  // The map is keyed by player, so two entries mean that both callbacks ran; a repeated report for
  // one player would not add an entry.
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found.at("carl").roomId, found.at("dina").roomId);
  // Comparing as a set leaves open which searcher gets which seat, but requires the two numbers to
  // differ.
  EXPECT_EQ((std::set<int>{found.at("carl").playerNumber, found.at("dina").playerNumber}), (std::set<int>{1, 2}));
  EXPECT_EQ(found.at("carl").opponentUsername, "dina");
  EXPECT_TRUE(found.at("dina").gameServerUrl.starts_with("ws://127.0.0.1:5001?seatKey="));
  EXPECT_EQ(carlStatuses.front(), MatchmakingStatus::joining);
  EXPECT_EQ(carlStatuses.back(), MatchmakingStatus::matched);

  run(carlSearch.leaveQueue());
  // The service is stopped before the log is searched, so lines written during its shutdown are
  // checked as well.
  server->stop();
  for (const auto& [name, match] : found) {
    EXPECT_FALSE(logs.contains(match.gameToken)) << "no game token in the log";
    // Takes what follows the first equals sign, so an address ending in "?seatKey=abc" yields
    // "abc". Searching for the key alone also catches a line that shows it without the address.
    EXPECT_FALSE(logs.contains(match.gameServerUrl.substr(match.gameServerUrl.find('=') + 1))) << "nor a seat key";
  }
  EXPECT_FALSE(logs.contains(test::kPassword));
  // The account token is searched for as well, since it travels with the authenticated requests.
  EXPECT_FALSE(logs.contains(*carl->auth.token()));
}

}  // namespace
}  // namespace zv::server
