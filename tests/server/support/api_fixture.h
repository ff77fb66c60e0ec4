/*
 * Lets a test drive AccountApi in process by building requests, passing them to handle() and
 * checking the replies. SetUp relies on the base fixture to open and migrate the database before
 * the API is built on it. The token that signUp() answers is what later calls, such as
 * uploadDeck(), send as a bearer header.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/json/json.h"
#include "server/api/account_api.h"
#include "server/support/backend_fixture.h"
#include "server/support/test_clock.h"

namespace zv::server::test {

inline constexpr std::string_view kPassword = "correct horse battery";
inline constexpr std::string_view kServerKey = "dev-server-key";

// The account service's routes over a migrated database of the case's backend, called directly
// (no network), on a clock the case moves.
class ApiFixture : public BackendFixture {
 protected:
  void SetUp() override {
    BackendFixture::SetUp();
    // A skip or fatal failure in the base SetUp returns from that function alone, so it has to be
    // checked again here; otherwise `*database` could dereference a null pointer.
    if (IsSkipped() || HasFatalFailure()) return;
    api = std::make_unique<AccountApi>(*database,
                                       AccountApiSettings{.gameServerUrl = "ws://127.0.0.1:5001",
                                                          .serverApiKey = std::string(kServerKey),
                                                          .passwordCost = PasswordHashCost::minimal()},
                                       clock);
  }

  // Without a body the request carries an empty string, not the JSON text "null"; without a token
  // the authorization field stays unset.
  ApiResponse call(HttpMethod method, const std::string& path, const std::optional<Json>& body = std::nullopt,
                   const std::optional<std::string>& token = std::nullopt) {
    ApiRequest request{.method = method, .path = path, .body = body ? body->dump() : std::string()};
    if (token) request.authorization = "Bearer " + *token;
    return api->handle(request);
  }
  // Sends the body text exactly as given, so a case can post malformed JSON, which call() cannot
  // produce from a Json value.
  ApiResponse rawCall(HttpMethod method, const std::string& path, const std::string& body,
                      const std::optional<std::string>& token = std::nullopt) {
    ApiRequest request{.method = method, .path = path, .body = body};
    if (token) request.authorization = "Bearer " + *token;
    return api->handle(request);
  }

  // Registers `name` and answers the login token.
  std::string signUp(const std::string& name) {
    const auto reply = call(HttpMethod::post, "/api/auth/register",
                            Json{{"username", name}, {"email", "player@example.org"}, {"password", kPassword}});
    // An ASSERT cannot be used in a function that returns a value, so a refused registration marks
    // the case as failed and the helper still returns.
    EXPECT_EQ(reply.status, 200) << reply.body.dump();
    return reply.body.value("token", "");
  }

  static Json deckBody(const std::string& name = "Sun Deck", std::size_t cards = 60) {
    return Json{{"deckName", name},
                {"cardIds", std::vector<std::string>(cards, "major_magician")},
                {"kingCardId", "champion_knight"},
                {"castleCardId", "castle_keep"}};
  }
  // Uploads a deck and answers its server id.
  std::string uploadDeck(const std::string& token, const std::string& name = "Sun Deck") {
    const auto reply = call(HttpMethod::post, "/api/decks", deckBody(name), token);
    EXPECT_EQ(reply.status, 201) << reply.body.dump();
    return reply.body.value("deckId", "");
  }

  std::shared_ptr<TestClock> clock = std::make_shared<TestClock>();
  // As a member of the derived class, the API is destroyed before the base's database that it was
  // built on.
  std::unique_ptr<AccountApi> api;
};

}  // namespace zv::server::test
