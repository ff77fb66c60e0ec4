/*
 * Checks the scripted HTTP client and the in-memory secret store that stand in for the real ones
 * in tests. Replies are scripted per method and URL, a sent request returns a pending future, and
 * the scheduler has to run before the answer is there. The store can be switched into a failing
 * state and back without losing its content.
 */
#include "core/platform/memory_http_client.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/async/virtual_scheduler.h"
#include "core/platform/secure_storage.h"

namespace zv {
namespace {

constexpr const char* kUrl = "http://127.0.0.1:5000/api/matchmaking/status";

// Turns the outcome into text for comparing: value() rethrows the stored NetworkError. The reply
// must be completed first, so the tests run the scheduler before they call this.
std::string failureOf(const Future<HttpResponse>& reply) {
  try {
    (void)reply.value();
  } catch (const NetworkError& e) {
    return e.what();
  }
  return "<no error>";
}

TEST(MemoryHttpClient, AnswersInScriptOrderThenWithTheStandingReplyAndRefusesTheRest) {
  VirtualScheduler scheduler;
  MemoryHttpClient http(scheduler);
  http.reply(HttpMethod::get, kUrl, {200, "first"});
  http.replyWithFailure(HttpMethod::get, kUrl, "Connection reset");
  // Serves once the two single replies are used up, and does not count as an unused reply at the
  // end.
  http.replyAlways(HttpMethod::get, kUrl, {200, "again"});

  auto first = http.send({HttpMethod::get, kUrl, {{"Authorization", "Bearer t"}}, {}});
  EXPECT_FALSE(first.isCompleted()) << "answers arrive as a later step";
  auto second = http.send({HttpMethod::get, kUrl, {}, {}});
  auto third = http.send({HttpMethod::get, kUrl, {}, {}});
  // Same URL but another method, so none of the scripted replies match.
  auto elsewhere = http.send({HttpMethod::post, kUrl, {}, "{}"});
  scheduler.runMicrotasks();

  EXPECT_EQ(first.value().body, "first");
  EXPECT_EQ(failureOf(second), "Connection reset");
  EXPECT_EQ(third.value().body, "again");
  EXPECT_EQ(failureOf(elsewhere), "Connection refused") << "nothing answers an unscripted request";
  ASSERT_EQ(http.requests().size(), 4u);
  // Sent as "Authorization" and found in lower case: header names match without regard to case.
  EXPECT_EQ(http.requests()[0].header("authorization"), "Bearer t");
  EXPECT_EQ(http.requestsTo(HttpMethod::post, kUrl).at(0).body, "{}");
  EXPECT_EQ(http.unusedReplies(), 0u);
}

TEST(MemoryHttpClient, ADelayedReplyArrivesOnTheSchedulersClockAndNeverAfterTheClientIsGone) {
  VirtualScheduler scheduler;
  auto http = std::make_unique<MemoryHttpClient>(scheduler);
  // Each reply answers one request, hence two of them. 299 + 1 steps the clock exactly onto the
  // delay of 300.
  http->reply(HttpMethod::del, kUrl, {204, ""}, 300);
  http->reply(HttpMethod::del, kUrl, {204, ""}, 300);
  auto reply = http->send({HttpMethod::del, kUrl, {}, {}});
  scheduler.advanceBy(299);
  EXPECT_FALSE(reply.isCompleted());
  scheduler.advanceBy(1);
  EXPECT_EQ(reply.value().statusCode, 204);

  auto orphan = http->send({HttpMethod::del, kUrl, {}, {}});
  // Destroys the client while its second reply is still waiting in the scheduler. Running past the
  // due time must leave the future pending.
  http.reset();
  scheduler.advanceBy(1000);
  EXPECT_FALSE(orphan.isCompleted());
}

TEST(MemorySecureStorage, KeepsSecretsAndRefusesEverythingWhileTold) {
  MemorySecureStorage storage;
  EXPECT_EQ(storage.read("auth_token").value(), std::nullopt);
  EXPECT_FALSE(storage.write("auth_token", "t").hasError());
  EXPECT_EQ(storage.read("auth_token").value(), "t");

  storage.failWith("locked");
  EXPECT_TRUE(storage.write("auth_token", "other").hasError());
  EXPECT_TRUE(storage.remove("auth_token").hasError());
  EXPECT_THROW((void)storage.read("auth_token").value(), SecureStorageError);
  storage.failWith(std::nullopt);
  EXPECT_EQ(storage.read("auth_token").value(), "t") << "a refused operation changed nothing";
  EXPECT_FALSE(storage.remove("auth_token").hasError());
  EXPECT_FALSE(storage.remove("auth_token").hasError()) << "removing nothing succeeds";
  EXPECT_FALSE(storage.contains("auth_token"));
}

}  // namespace
}  // namespace zv
