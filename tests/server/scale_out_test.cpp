// Instances of the account service side by side on one PostgreSQL database, as a scaled-out
// deployment runs them.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <thread>
#include <vector>

#include "server/support/server_fixture.h"

namespace zv::server {
namespace {

using test::fetch;

// Each player's requests are spread over both instances, so the test passes only if accounts,
// decks, the queue and rooms are shared through the database and not held in one instance's
// memory.
TEST(ScaleOut, TwentyPlayersQueuedThroughTwoInstancesEndInTenRoomsWithSeatsOneAndTwo) {
  constexpr int kPlayers = 20;
  constexpr int kMaxPolls = 500;
  test::TestDatabase database(test::Backend::postgres);
  ZV_REQUIRE_BACKEND(database);
  // Declared after the database, so the servers are destroyed before the database they run on. The
  // lambda fills the vector with push_back because an initializer list cannot hand over unique_ptr
  // elements.
  const std::vector<std::unique_ptr<AccountServer>> instances = [&] {
    std::vector<std::unique_ptr<AccountServer>> started;
    started.push_back(test::startServer(database));
    started.push_back(test::startServer(database));
    return started;
  }();
  const test::BeastHttpClient client;
  // Even numbers go to the first instance and odd ones to the second, so adding one to a player's
  // number picks the other instance.
  const auto instanceOf = [&](int player) -> const AccountServer& { return *instances[player % 2]; };

  std::vector<std::string> tokens;
  for (int i = 0; i < kPlayers; ++i) {
    const auto name = "player" + std::to_string(i);
    const auto registered =
        fetch(client, instanceOf(i), HttpMethod::post, "/api/auth/register",
              Json{{"username", name}, {"email", name + "@example.org"}, {"password", "correct horse"}}.dump());
    ASSERT_EQ(registered.statusCode, 200) << registered.body;
    tokens.push_back(parseJson(registered.body)["token"].get<std::string>());
    const Json deck{{"deckName", "Deck"},
                    {"cardIds", std::vector<std::string>(60, "major_fool")},
                    {"kingCardId", "champion_knight"},
                    {"castleCardId", "castle_keep"}};
    // The deck goes to the instance that did not register the player: player 4 registers at
    // instance 0, uploads at 1 and queues at 0 again. A token issued by one instance must
    // therefore be accepted by the other.
    const auto uploaded = fetch(client, instanceOf(i + 1), HttpMethod::post, "/api/decks", deck.dump(), tokens.back());
    ASSERT_EQ(uploaded.statusCode, 201);
    const auto deckId = parseJson(uploaded.body)["deckId"].get<std::string>();
    ASSERT_EQ(fetch(client, instanceOf(i), HttpMethod::post, "/api/matchmaking/queue", Json{{"deckId", deckId}}.dump(),
                    tokens.back())
                  .statusCode,
              200);
  }

  // Every player polls at once, alternately through either instance, until matched.
  std::vector<Json> matches(kPlayers);
  // Each thread writes only its own element of the presized matches vector, so no lock is needed.
  std::vector<std::thread> pollers;
  for (int i = 0; i < kPlayers; ++i) {
    // The index is captured by value because the loop variable changes while the threads run.
    pollers.emplace_back([&, i] {
      for (int round = 0; round < kMaxPolls; ++round) {
        const auto reply = fetch(client, instanceOf(i + round), HttpMethod::get, "/api/matchmaking/status",
                                 std::nullopt, tokens[static_cast<std::size_t>(i)]);
        const auto body = parseJson(reply.body);
        // A reply other than 200 is simply tried again. Any status but searching ends the polling,
        // so an unexpected one is kept and fails the check for matched below.
        if (reply.statusCode == 200 && body["status"] != "searching") {
          matches[static_cast<std::size_t>(i)] = body;
          return;
        }
      }
    });
  }
  // Joining comes before the results are read, since it makes the threads' writes visible here.
  for (auto& poller : pollers) poller.join();

  std::map<std::string, std::set<int>> seatsByRoom;
  for (int i = 0; i < kPlayers; ++i) {
    const auto& reply = matches[static_cast<std::size_t>(i)];
    ASSERT_EQ(reply.value("status", ""), "matched") << "player" << i << ": " << reply.dump();
    const auto seat = reply["match"]["playerNumber"].get<int>();
    // The insert reports false when two players were given the same seat of one room.
    EXPECT_TRUE(seatsByRoom[reply["match"]["roomId"].get<std::string>()].insert(seat).second);
  }
  EXPECT_EQ(seatsByRoom.size(), 10u);
  for (const auto& [room, seats] : seatsByRoom) EXPECT_EQ(seats, (std::set<int>{1, 2})) << room;
  for (int i = 0; i < kPlayers; ++i) {
    // Player i asks instance i + 1, so the active room is again read through the instance that did
    // not take the player's queue request.
    const auto active = parseJson(fetch(client, instanceOf(i + 1), HttpMethod::get, "/api/matches/active", std::nullopt,
                                        tokens[static_cast<std::size_t>(i)])
                                      .body);
    EXPECT_EQ(active["roomId"], matches[static_cast<std::size_t>(i)]["match"]["roomId"]) << "one room per account";
  }
}

}  // namespace
}  // namespace zv::server
