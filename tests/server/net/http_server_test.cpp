#include "server/net/http_server.h"

#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <string>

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

}  // namespace
}  // namespace zv::server
