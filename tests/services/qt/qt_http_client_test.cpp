/*
 * Runs the Qt HTTP client against a small server on loopback, so that real sockets carry the
 * requests. Client and server share one thread and its event loop: nothing moves until a test
 * pumps the loop with settles() or runUntil(). The server records each complete request and
 * answers with what the test's callback returns. A reply with any status code tested here, such as
 * 401 or 302, completes the future with a value, while timeouts, oversized replies, bad input and
 * a closed client complete it with a NetworkError.
 */
#include "services/qt/qt_http_client.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/task_scope.h"
#include "core/platform/secure_storage.h"
#include "core/text/text_utils.h"
#include "services/auth_service.h"
#include "support/qt_event_loop.h"

namespace zv {
namespace {

using test::runUntil;
using test::settles;

struct ReceivedRequest {
  std::string method;
  std::string path;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
};

// "HTTP/1.1 <status>" with the body and any further header lines.
QByteArray httpAnswer(int status, const std::string& body, const std::string& extraHeaders = "") {
  // The blank line that ends the head is added straight after extraHeaders, so each extra line has
  // to bring its own "\r\n". Content-Length is computed from the body, which keeps the two in
  // step.
  return QByteArray::fromStdString(
      "HTTP/1.1 " + std::to_string(status) + " Status\r\nContent-Type: application/json\r\n" +
      "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body);
}

// A small HTTP/1.1 server on loopback that reads one request per connection and answers it with
// what `answer` gives; nullopt keeps the connection open and silent.
class HttpResponder {
 public:
  HttpResponder() {
    // Port 0 lets the system pick a free port, so that parallel runs do not collide; url() reads
    // the chosen port back.
    server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* socket = server.nextPendingConnection()) {
        // One buffer per connection, shared with its handler, because a request may arrive in
        // several pieces and readyRead fires for each.
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
          *buffer += socket->readAll();
          read(*socket, *buffer);
        });
      }
    });
  }

  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(server.serverPort()) + path;
  }

  std::function<std::optional<QByteArray>(const ReceivedRequest&)> answer = [](const ReceivedRequest&) {
    return std::optional<QByteArray>(httpAnswer(200, "{}"));
  };
  std::vector<ReceivedRequest> received;
  QTcpServer server;

 private:
  // Called with everything received so far, and returns without effect until the request is
  // complete; the next readyRead then tries again with a longer buffer.
  void read(QTcpSocket& socket, QByteArray& buffer) {
    const auto headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0) return;
    ReceivedRequest request;
    const auto lines = buffer.left(headEnd).split('\n');
    // Splitting at '\n' leaves a '\r' on each line, which trimmed() removes.
    const auto start = lines[0].trimmed().split(' ');
    request.method = start.value(0).toStdString();
    request.path = start.value(1).toStdString();
    for (qsizetype i = 1; i < lines.size(); ++i) {
      const auto colon = lines[i].indexOf(':');
      if (colon < 0) continue;
      request.headers[toLowerAscii(lines[i].left(colon).trimmed().toStdString())] =
          lines[i].mid(colon + 1).trimmed().toStdString();
    }
    const auto length = std::stoul(request.headers.count("content-length") ? request.headers["content-length"] : "0");
    // The 4 is the length of the blank-line separator. With the head ending at 100 and a
    // Content-Length of 20, the body is complete once the buffer holds 124 bytes.
    if (static_cast<std::size_t>(buffer.size() - headEnd - 4) < length) return;
    request.body = buffer.mid(headEnd + 4, static_cast<qsizetype>(length)).toStdString();
    // Emptied before answering, so that further bytes on this connection cannot make the same
    // request count twice.
    buffer.clear();
    received.push_back(request);
    if (auto reply = answer(request)) {
      socket.write(*reply);
      // Qt sends the data still waiting to be written before it closes the connection, so the
      // answer is not cut short.
      socket.disconnectFromHost();
    }
  }
};

class QtHttpClientTest : public ::testing::Test {
 protected:
  // Objects released with deleteLater() are destroyed only when this event is delivered; sending
  // it here frees them within the test that made them.
  void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

  HttpRequest request(HttpMethod method, const std::string& path, std::optional<std::string> body = std::nullopt) {
    return {method, responder.url(path), {{"Content-Type", "application/json"}}, std::move(body)};
  }
  // Waits for the future and returns the text of its NetworkError. The marker in angle brackets
  // lets a comparison fail with a readable value when the request succeeded after all.
  std::string failureOf(const Future<HttpResponse>& reply) {
    EXPECT_TRUE(settles(reply));
    if (!reply.hasError()) return "<no error>";
    try {
      (void)reply.value();
    } catch (const NetworkError& e) {
      return e.what();
    }
    return "<not a network error>";
  }

  HttpResponder responder;
  QtHttpClient client;
};

TEST_F(QtHttpClientTest, SendsTheVerbHeadersAndBodyAndHandsBackARefusalAsAnAnswer) {
  responder.answer = [](const ReceivedRequest&) { return httpAnswer(401, R"({"error":"Invalid password"})"); };
  auto sent = request(HttpMethod::post, "/api/auth/login", R"({"username":"ada","password":"pw"})");
  sent.headers.push_back({"Authorization", "Bearer t-1"});

  auto reply = client.send(sent);

  ASSERT_TRUE(settles(reply));
  ASSERT_FALSE(reply.hasError());
  EXPECT_EQ(reply.value().statusCode, 401);
  EXPECT_EQ(reply.value().body, R"({"error":"Invalid password"})");
  ASSERT_EQ(responder.received.size(), 1u);
  const auto& heard = responder.received[0];
  EXPECT_EQ(heard.method, "POST");
  EXPECT_EQ(heard.path, "/api/auth/login");
  EXPECT_EQ(heard.headers.at("content-type"), "application/json");
  EXPECT_EQ(heard.headers.at("authorization"), "Bearer t-1");
  EXPECT_EQ(heard.body, R"({"username":"ada","password":"pw"})");
}

TEST_F(QtHttpClientTest, EveryVerbReachesTheServerAsItself) {
  struct Case {
    HttpMethod method;
    std::optional<std::string> body;
  };
  for (const auto& c : std::vector<Case>{{HttpMethod::get, std::nullopt},
                                         {HttpMethod::put, R"({"deckName":"x"})"},
                                         {HttpMethod::del, std::nullopt}}) {
    responder.received.clear();
    auto reply = client.send(request(c.method, "/api/lobbies/l%2F1", c.body));
    ASSERT_TRUE(settles(reply));
    ASSERT_FALSE(reply.hasError());
    ASSERT_EQ(responder.received.size(), 1u);
    EXPECT_EQ(responder.received[0].method, kHttpMethodTable.name(c.method));
    // The %2F belongs to one path segment; decoded, it would become a slash and address another
    // resource.
    EXPECT_EQ(responder.received[0].path, "/api/lobbies/l%2F1") << "the encoded segment stays encoded";
    EXPECT_EQ(responder.received[0].body, c.body.value_or(""));
  }
}

TEST_F(QtHttpClientTest, ARedirectComesBackAsItIsAndIsNotFollowed) {
  responder.answer = [this](const ReceivedRequest&) {
    return httpAnswer(302, "", "Location: " + responder.url("/elsewhere") + "\r\n");
  };
  auto reply = client.send(request(HttpMethod::get, "/api/auth/profile"));
  ASSERT_TRUE(settles(reply));
  ASSERT_FALSE(reply.hasError());
  EXPECT_EQ(reply.value().statusCode, 302);
  // The condition never holds, so this pumps the loop for the full 100 ms and gives a followed
  // redirect time to reach the server.
  runUntil([] { return false; }, 100);
  EXPECT_EQ(responder.received.size(), 1u) << "the token never travels to the new address";
}

TEST_F(QtHttpClientTest, AServerThatNeverAnswersTimesOut) {
  QtHttpClient impatient(200);
  responder.answer = [](const ReceivedRequest&) { return std::nullopt; };
  EXPECT_EQ(failureOf(impatient.send(request(HttpMethod::get, "/api/matchmaking/status"))), "No answer within 200 ms");
}

TEST_F(QtHttpClientTest, AReplyAboveTheLimitFails) {
  // The body of 4096 bytes is four times the limit of 1024, and the timeout keeps its default so
  // that only the size can fail the request.
  QtHttpClient small(QtHttpClient::kDefaultTransferTimeoutMs, 1024);
  responder.answer = [](const ReceivedRequest&) { return httpAnswer(200, std::string(4096, 'x')); };
  EXPECT_EQ(failureOf(small.send(request(HttpMethod::get, "/api/lobbies"))), "The reply is larger than 1024 bytes");
}

TEST_F(QtHttpClientTest, RequestsThatCannotGoOutFailWithoutReachingTheServer) {
  // Opening and closing a listener yields a port on which nobody answers. The wording of a refused
  // connection is left open; only the failure itself is required.
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  const auto unused = probe.serverPort();
  probe.close();
  EXPECT_NE(failureOf(client.send({HttpMethod::get, "http://127.0.0.1:" + std::to_string(unused) + "/api", {}, {}})),
            "<no error>");

  for (const auto* address : {"ftp://127.0.0.1/api", "not an address", "http:///api"}) {
    auto reply = client.send({HttpMethod::get, address, {}, {}});
    // Checked before the loop runs again: a wrong scheme, a text that is no address and an empty
    // host are rejected inside send() itself.
    EXPECT_TRUE(reply.hasError()) << address;
    EXPECT_EQ(failureOf(reply), "Invalid HTTP address");
  }
  auto injected = request(HttpMethod::get, "/api");
  // Sent as it is, the line break would end this header and start a second one, X-Admin, so the
  // whole request has to be refused.
  injected.headers.push_back({"Authorization", "Bearer t\r\nX-Admin: yes"});
  EXPECT_EQ(failureOf(client.send(injected)), "Invalid HTTP header");
  EXPECT_TRUE(responder.received.empty());
}

TEST_F(QtHttpClientTest, RequestsStillRunningFailWhenTheClientGoes) {
  responder.answer = [](const ReceivedRequest&) { return std::nullopt; };
  auto client2 = std::make_unique<QtHttpClient>();
  auto reply = client2->send(request(HttpMethod::get, "/api/matchmaking/status"));
  // Waits until the server has the request, so that the client is destroyed while a reply is
  // really outstanding. The future outlives the client and must still be completed.
  ASSERT_TRUE(runUntil([&] { return !responder.received.empty(); }));
  client2.reset();
  EXPECT_EQ(failureOf(reply), "The HTTP client was closed");
}

// The coroutine keeps references across its suspension, so both arguments must outlive the scope
// that runs it; the test below declares the scope last for that reason.
Task<void> logInto(AuthService& auth, std::optional<AuthResult>& result) { result = co_await auth.login("ada", "pw"); }

TEST_F(QtHttpClientTest, TheAccountServiceLogsInOverIt) {
  responder.answer = [](const ReceivedRequest& heard) {
    return heard.path == "/api/auth/login"
               ? httpAnswer(200, R"({"token":"t-9","user":{"userId":"u-1","username":"ada"}})")
               : httpAnswer(404, "{}");
  };
  MemorySecureStorage secrets;
  MemoryPreferences preferences;
  AuthService auth(client, secrets, responder.url(""), &preferences);
  std::optional<AuthResult> result;
  TaskScope scope;
  scope.spawn(logInto(auth, result));
  ASSERT_TRUE(runUntil([&] { return result.has_value(); }));
  EXPECT_TRUE(result->success);
  EXPECT_EQ(auth.token(), "t-9");
  EXPECT_EQ(responder.received.at(0).body, R"({"username":"ada","password":"pw"})");
}

}  // namespace
}  // namespace zv
