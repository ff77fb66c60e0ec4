#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include "core/platform/network_error.h"
#include "server/net/http_server.h"
#include "server/support/self_signed_certificate.h"
#include "server/support/server_fixture.h"
#include "support/temp_folder.h"

namespace zv::server {
namespace {

using test::fetch;

// The service with a self-signed certificate on loopback, as a release client reaches it over https.
class TlsServer : public ::testing::Test {
 protected:
  void SetUp() override {
    ZV_REQUIRE_BACKEND(database);
    files = test::writeSelfSignedCertificate(folder.path());
    server = test::startServer(database, nullptr, files);
  }

  zv::test::TempFolder folder;
  TlsFiles files;
  test::TestDatabase database{test::Backend::sqlite};
  std::unique_ptr<AccountServer> server;
};

TEST_F(TlsServer, AClientThatTrustsTheCertificateRegistersAndReadsItsProfileOverHttps) {
  test::BeastHttpClient client(nullptr, files.certificateChain);
  ASSERT_TRUE(server->baseUrl().starts_with("https://127.0.0.1:"));

  const auto registered = fetch(client, *server, HttpMethod::post, "/api/auth/register",
                                R"({"username":"ann","email":"ann@example.org","password":"correct horse"})");
  ASSERT_EQ(registered.statusCode, 200) << registered.body;
  const auto token = parseJson(registered.body)["token"].get<std::string>();
  const auto profile = fetch(client, *server, HttpMethod::get, "/api/auth/profile", std::nullopt, token);

  EXPECT_EQ(profile.statusCode, 200);
  EXPECT_EQ(parseJson(profile.body)["username"], "ann");
}

TEST_F(TlsServer, AClientThatDoesNotTrustTheCertificateIsRefusedTheConnection) {
  test::BeastHttpClient untrusting;

  EXPECT_THROW(fetch(untrusting, *server, HttpMethod::get, "/api/auth/profile"), NetworkError);
}

TEST_F(TlsServer, PlainHttpOnTheTlsPortGetsNoAnswerAndTheServiceGoesOn) {
  namespace asio = boost::asio;
  asio::io_context context;
  asio::ip::tcp::socket socket(context);
  socket.connect({asio::ip::make_address("127.0.0.1"), server->port()});
  asio::write(socket, asio::buffer(std::string("GET /api/auth/profile HTTP/1.1\r\nHost: x\r\n\r\n")));
  std::string reply;
  boost::system::error_code error;
  asio::read(socket, asio::dynamic_buffer(reply), error);
  EXPECT_EQ(reply.find("HTTP/1.1"), std::string::npos);

  test::BeastHttpClient client(nullptr, files.certificateChain);
  EXPECT_EQ(fetch(client, *server, HttpMethod::get, "/api/auth/profile").statusCode, 401);
}

TEST_F(TlsServer, AMissingCertificateFileStopsTheStart) {
  ServerConfig config;
  config.port = 0;
  config.database = database.setting();
  config.gamePort = std::nullopt;
  config.tls = TlsFiles{folder.path() / "absent.crt", files.privateKey};

  EXPECT_THROW(AccountServer(config, nullptr, PasswordHashCost::minimal()), NetworkError);
}

}  // namespace
}  // namespace zv::server
