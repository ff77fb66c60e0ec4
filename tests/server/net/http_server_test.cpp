#include "server/net/http_server.h"

#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/write.hpp>

#include <array>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/log/log_capture.h"
#include "core/platform/network_error.h"
#include "server/support/server_fixture.h"

namespace zv::server {
namespace {

using test::fetch;

// The account service on loopback over SQLite: what the transport itself refuses, and that a
// refusal never stops the service.
class HttpServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZV_REQUIRE_BACKEND(database);
    server = test::startServer(database);
  }

  HttpResponse get(const std::string& path, const std::optional<std::string>& token = std::nullopt) {
    return fetch(client, *server, HttpMethod::get, path, std::nullopt, token);
  }
  HttpResponse post(const std::string& path, std::string body) {
    return fetch(client, *server, HttpMethod::post, path, std::move(body));
  }

  // Sends raw bytes on one connection and answers everything the server wrote back until it closed.
  std::string exchangeRaw(const std::string& bytes) {
    namespace asio = boost::asio;
    asio::io_context context;
    asio::ip::tcp::socket socket(context);
    socket.connect({asio::ip::make_address("127.0.0.1"), server->port()});
    asio::write(socket, asio::buffer(bytes));
    std::string reply;
    boost::system::error_code error;
    asio::read(socket, asio::dynamic_buffer(reply), error);
    return reply;
  }

  test::TestDatabase database{test::Backend::sqlite};
  test::BeastHttpClient client;
  std::unique_ptr<AccountServer> server;
};

Json bodyOf(const HttpResponse& response) { return parseJson(response.body); }

TEST_F(HttpServerTest, ABodyOverSixtyFourKilobytesGets413AndTheServiceGoesOn) {
  const std::string big = R"({"username":")" + std::string(70 * 1024, 'a') + R"(","password":"x"})";

  const auto refused = post("/api/auth/login", big);

  EXPECT_EQ(refused.statusCode, 413);
  EXPECT_EQ(bodyOf(refused), Json({{"error", "Request body too large"}}));
  EXPECT_EQ(get("/api/auth/profile").statusCode, 401) << "the next request is served";
}

TEST_F(HttpServerTest, ABodyJustUnderTheLimitIsRead) {
  const std::string body = R"({"username":")" + std::string(64 * 1024 - 40, 'a') + R"(","password":"x"})";
  ASSERT_LE(body.size(), 64u * 1024);

  EXPECT_EQ(post("/api/auth/login", body).statusCode, 401) << "read, then refused as a login";
}

TEST_F(HttpServerTest, BrokenJsonGets400WithAnErrorTextAndTheServiceGoesOn) {
  const auto refused = post("/api/auth/register", "{");

  EXPECT_EQ(refused.statusCode, 400);
  EXPECT_EQ(bodyOf(refused), Json({{"error", "Request body is not valid JSON"}}));
  EXPECT_EQ(get("/api/auth/profile").statusCode, 401);
}

TEST_F(HttpServerTest, ACallWithoutATokenGets401AsJson) {
  const auto refused = get("/api/decks");

  EXPECT_EQ(refused.statusCode, 401);
  EXPECT_EQ(bodyOf(refused), Json({{"error", "Not authenticated"}}));
}

TEST_F(HttpServerTest, RequestsThatAreNoHttpOrUseAnotherVerbAreRefusedAndTheServiceGoesOn) {
  const auto garbage = exchangeRaw("HELLO THERE\r\n\r\n");
  EXPECT_TRUE(garbage.starts_with("HTTP/1.1 400")) << garbage;
  EXPECT_NE(garbage.find(R"({"error":"Malformed request"})"), std::string::npos);

  const auto patch = exchangeRaw("PATCH /api/decks HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  EXPECT_TRUE(patch.starts_with("HTTP/1.1 405")) << patch;

  EXPECT_EQ(get("/api/auth/profile").statusCode, 401);
}

TEST_F(HttpServerTest, OneConnectionCarriesSeveralRequestsAndTheQueryNeverReachesTheLog) {
  log::ScopedCapture logs;
  const std::string request = "GET /api/auth/profile?secret=s3cr3t HTTP/1.1\r\nHost: x\r\n\r\n";
  const auto replies =
      exchangeRaw(request + request + "GET /api/nothing HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");

  std::size_t answers = 0;
  for (auto at = replies.find("HTTP/1.1 "); at != std::string::npos; at = replies.find("HTTP/1.1 ", at + 1)) ++answers;
  EXPECT_EQ(answers, 3u);
  EXPECT_NE(replies.find("HTTP/1.1 404"), std::string::npos);
  server->stop();
  EXPECT_TRUE(logs.contains("[AccountServer] GET /api/auth/profile 401"));
  EXPECT_FALSE(logs.contains("s3cr3t"));
}

TEST_F(HttpServerTest, ATakenPortIsReportedAtStart) {
  ServerConfig config;
  config.port = server->port();
  config.database = database.setting();
  config.gamePort = std::nullopt;
  EXPECT_THROW(AccountServer(config, nullptr, PasswordHashCost::minimal()), NetworkError);
}

// The transport alone over a handler the case holds: "/slow" leaves an ordinary costly step (a
// registration's hash) that waits until the case lets it go, "/login" a preferred one (the login
// of an existing account) that answers at once, "/later" is refused in its first step with a time
// to come back, anything else is a cheap call. One storage thread.
class LaneFixture : public ::testing::Test {
 protected:
  LaneFixture(std::size_t costlyThreads, std::size_t costlyQueue)
      : server(network, storage,
               HttpServerOptions{.port = 0, .costlyThreads = costlyThreads, .costlyQueue = costlyQueue}, nullptr,
               [this](const ApiRequest& request) { return handle(request); }) {
    server.start();
    loop = std::thread([this] { network.run(); });
  }
  ~LaneFixture() override {
    release();
    guard.reset();
    network.stop();
    loop.join();
    storage.join();
    server.finishCostlyCalls();
  }

  ApiOutcome handle(const ApiRequest& request) {
    if (request.path == "/later") return ApiResponse::refusal(429, "Not yet", 7);
    if (request.path == "/login") return CostlyStep{true, [] { return ApiResponse::ok(Json{{"login", true}}); }};
    if (request.path != "/slow") return ApiResponse::ok(Json{{"cheap", true}});
    return CostlyStep{false, [this] {
                        std::unique_lock lock(mutex);
                        ++slowStarted;
                        changed.notify_all();
                        changed.wait(lock, [this] { return released; });
                        return ApiResponse::ok(Json{{"slow", true}});
                      }};
  }
  void release() {
    {
      std::lock_guard lock(mutex);
      released = true;
    }
    changed.notify_all();
  }
  bool waitForSlowCalls(int count) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(5), [&] { return slowStarted >= count; });
  }
  int slowCallsStarted() {
    std::lock_guard lock(mutex);
    return slowStarted;
  }
  // The raw answer to one GET on a connection of its own, on a thread of its own.
  std::future<std::string> getAsync(const std::string& path) {
    return std::async(std::launch::async, [this, path] {
      namespace asio = boost::asio;
      asio::io_context context;
      asio::ip::tcp::socket socket(context);
      socket.connect({asio::ip::make_address("127.0.0.1"), server.port()});
      asio::write(socket, asio::buffer("GET " + path + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
      std::string reply;
      boost::system::error_code error;
      asio::read(socket, asio::dynamic_buffer(reply), error);
      return reply;
    });
  }
  // The answer when it comes within five seconds, else "" (and the case lets the costly calls go).
  std::string within(std::future<std::string>& reply) {
    if (reply.wait_for(std::chrono::seconds(5)) == std::future_status::ready) return reply.get();
    release();
    (void)reply.get();
    return {};
  }

  boost::asio::io_context network;
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> guard{
      boost::asio::make_work_guard(network)};
  boost::asio::thread_pool storage{1};
  std::mutex mutex;
  std::condition_variable changed;
  int slowStarted = 0;
  bool released = false;
  HttpServer server;
  std::thread loop;
};

// One thread for the costly steps and no queue.
class HttpLaneTest : public LaneFixture {
 protected:
  HttpLaneTest() : LaneFixture(1, 0) {}
};

// A run of costly calls (password hashes) must not hold up the cheap ones, nor queue without end.
TEST_F(HttpLaneTest, ACostlyCallWaitsOnItsOwnThreadWhileCheapCallsAreServedAndOneBeyondItsPlacesGets503) {
  auto slow = getAsync("/slow");
  ASSERT_TRUE(waitForSlowCalls(1));

  auto cheap = getAsync("/profile");
  const std::string served = within(cheap);
  EXPECT_TRUE(served.starts_with("HTTP/1.1 200")) << "the cheap call did not wait for the costly one: " << served;
  auto beyond = getAsync("/slow");
  const std::string busy = within(beyond);
  EXPECT_TRUE(busy.starts_with("HTTP/1.1 503")) << busy;
  EXPECT_NE(busy.find("Retry-After: 1\r\n"), std::string::npos) << busy;
  EXPECT_NE(busy.find(R"({"error":"The server is busy; try again shortly"})"), std::string::npos) << busy;

  release();
  EXPECT_TRUE(slow.get().starts_with("HTTP/1.1 200"));
  auto again = getAsync("/slow");
  EXPECT_TRUE(within(again).starts_with("HTTP/1.1 200")) << "its place was given back";
}

TEST_F(HttpLaneTest, ARefusalThatSaysWhenToComeBackCarriesRetryAfter) {
  auto later = getAsync("/later");
  const std::string reply = within(later);
  EXPECT_TRUE(reply.starts_with("HTTP/1.1 429")) << reply;
  EXPECT_NE(reply.find("Retry-After: 7\r\n"), std::string::npos) << reply;
}

// Two threads and two places in the queue: ordinary steps hold at most two of the four places and
// one of the threads.
class HttpLaneRanksTest : public LaneFixture {
 protected:
  HttpLaneRanksTest() : LaneFixture(2, 2) {}
};

// A flood of registrations must leave the logins of existing accounts a thread and places, and a
// refusal of the first step never waits for a place however full the lane is.
TEST_F(HttpLaneRanksTest, OrdinaryStepsLeavePreferredOnesAThreadAndPlacesAndRefusalsNeedNone) {
  auto running = getAsync("/slow");
  ASSERT_TRUE(waitForSlowCalls(1));
  // Of two more, one waits in the queue and the other finds no place left to ordinary steps.
  std::array<std::future<std::string>, 2> more{getAsync("/slow"), getAsync("/slow")};
  std::string busy;
  std::size_t queuedAt = 0;
  for (int tries = 0; tries < 500 && busy.empty(); ++tries) {
    for (std::size_t i = 0; i < more.size() && busy.empty(); ++i) {
      if (more[i].wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) continue;
      busy = more[i].get();
      queuedAt = 1 - i;
    }
  }
  EXPECT_TRUE(busy.starts_with("HTTP/1.1 503")) << "a third ordinary step has no place: " << busy;
  auto& queued = more[queuedAt];

  auto later = getAsync("/later");
  EXPECT_TRUE(within(later).starts_with("HTTP/1.1 429")) << "answered in its first step, without a place";
  for (int i = 0; i < 3; ++i) {
    auto login = getAsync("/login");
    const std::string served = within(login);
    EXPECT_TRUE(served.starts_with("HTTP/1.1 200")) << "a login found a place and the thread kept for it: " << served;
  }
  EXPECT_EQ(slowCallsStarted(), 1) << "the queued ordinary step did not take the thread kept for logins";

  release();
  EXPECT_TRUE(within(running).starts_with("HTTP/1.1 200"));
  EXPECT_TRUE(within(queued).starts_with("HTTP/1.1 200"));
  EXPECT_EQ(slowCallsStarted(), 2);
}

}  // namespace
}  // namespace zv::server
