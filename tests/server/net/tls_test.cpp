/*
 * Runs the account service over TLS on loopback with a self-signed certificate and probes it from
 * the client side. The fixture writes the certificate files first and then starts the service with
 * them, and the same files give a client the chain it verifies against. The tests cover a full
 * request, a failed verification, plain text on the TLS port, the suites accepted in TLS 1.2 and a
 * start without its certificate.
 */
#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/ssl.hpp>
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

  // Members are destroyed in reverse order, so the service goes first and its database and
  // certificate folder outlive it.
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
  // Reads until the connection ends. The error is left unchecked because the outcome is judged by
  // the bytes: a TLS alert may arrive, but no HTTP status line.
  asio::read(socket, asio::dynamic_buffer(reply), error);
  EXPECT_EQ(reply.find("HTTP/1.1"), std::string::npos);

  test::BeastHttpClient client(nullptr, files.certificateChain);
  // No token is sent, so 401 is the expected answer and shows that a new TLS connection still
  // reaches the API.
  EXPECT_EQ(fetch(client, *server, HttpMethod::get, "/api/auth/profile").statusCode, 401);
}

// A TLS 1.2 client that offers only the given suites: whether the handshake with the service succeeds.
bool handshakesWithTls12Suites(const AccountServer& server, const char* suites) {
  namespace asio = boost::asio;
  asio::io_context context;
  asio::ssl::context tls(asio::ssl::context::tls_client);
  // The cipher list below governs TLS 1.2 and older only. Without this cap a TLS 1.3 handshake
  // could succeed whatever suites a row names.
  SSL_CTX_set_max_proto_version(tls.native_handle(), TLS1_2_VERSION);
  if (SSL_CTX_set_cipher_list(tls.native_handle(), suites) != 1) ADD_FAILURE() << "OpenSSL knows no " << suites;
  // With verification off, the self-signed certificate can't fail the handshake, which would look
  // like a refused suite.
  tls.set_verify_mode(asio::ssl::verify_none);
  asio::ssl::stream<asio::ip::tcp::socket> stream(context, tls);
  stream.next_layer().connect({asio::ip::make_address("127.0.0.1"), server.port()});
  boost::system::error_code error;
  stream.handshake(asio::ssl::stream_base::client, error);
  return !error;
}

TEST_F(TlsServer, TlsOneTwoOffersOnlyForwardSecretAeadSuites) {
  struct Case {
    const char* suites;
    bool accepted;
  };
  // Accepted suites stand alone, so each must work by itself. Refused ones share a row, since a
  // single acceptable suite would let the handshake succeed. AES128-GCM-SHA256 is AEAD but lacks
  // an ephemeral key exchange.
  const Case cases[] = {
      {"ECDHE-ECDSA-AES128-GCM-SHA256", true},
      {"ECDHE-ECDSA-AES256-GCM-SHA384", true},
      {"ECDHE-ECDSA-CHACHA20-POLY1305", true},
      {"ECDHE-ECDSA-AES128-SHA256:ECDHE-ECDSA-AES256-SHA384", false},
      {"ECDHE-ECDSA-AES128-SHA:ECDHE-ECDSA-AES256-SHA", false},
      {"AES128-SHA:AES256-SHA256:AES128-GCM-SHA256", false},
  };
  for (const Case& entry : cases)
    EXPECT_EQ(handshakesWithTls12Suites(*server, entry.suites), entry.accepted) << entry.suites;
}

TEST_F(TlsServer, AMissingCertificateFileStopsTheStart) {
  ServerConfig config;
  config.port = 0;
  config.database = database.setting();
  config.gamePort = std::nullopt;
  // Only the certificate path is wrong; the key file exists.
  config.tls = TlsFiles{folder.path() / "absent.crt", files.privateKey};

  EXPECT_THROW(AccountServer(config, nullptr, PasswordHashCost::minimal()), NetworkError);
}

}  // namespace
}  // namespace zv::server
