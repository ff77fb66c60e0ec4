/*
 * Exercises the Qt sockets over real loopback connections: WebSocket links, a plain HTTP request,
 * UDP datagrams, and the LAN hosting and discovery classes that run on top of them. The fixture
 * holds one client and one server factory, and its server callbacks append links, frames, endings
 * and errors to shared members that the tests poll. Network events arrive only while the Qt event
 * loop runs, so a test acts first, waits with runUntil or settles, and then checks. Listening
 * ports come from the system, so tests don't collide on a fixed number.
 */
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/task_scope.h"
#include "core/log/log_capture.h"
#include "game/network/game_connection.h"
#include "game/network/lan_discovery.h"
#include "game/network/lan_game_host.h"
#include "game/network/match_messages.h"
#include "game/network/setup_messages.h"
#include "services/qt/qt_network_interfaces.h"
#include "services/qt/qt_scheduler.h"
#include "services/qt/qt_udp_socket.h"
#include "services/qt/qt_web_socket.h"
#include "services/qt/qt_web_socket_server.h"
#include "support/qt_event_loop.h"

namespace zv {
namespace {

using test::runUntil;
using test::settles;

// 1024 * 1024 = 1,048,576, far above the payloads of the tests that use it, so the size limit
// plays no part in them.
constexpr std::size_t kLimit = 1024 * 1024;

std::string wsUrl(std::uint16_t port, std::string_view rest = "") {
  return "ws://127.0.0.1:" + std::to_string(port) + std::string(rest);
}

// A port nobody listens on just now.
std::uint16_t unusedTcpPort() {
  // Port 0 lets the system pick a free port. The probe is destroyed on return, after the number
  // was read, so the caller gets a port that is free but not held.
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

std::uint16_t unusedUdpPort() {
  // UDP and TCP ports are separate spaces, so a free TCP port says nothing about the UDP one and
  // this needs a probe of its own.
  QUdpSocket probe;
  probe.bind(QHostAddress::LocalHost, 0);
  return probe.localPort();
}

// One end of a link with what it heard.
struct Heard {
  std::vector<WebSocketFrame> frames;
  // Closes and errors share one list, in order of arrival, so comparing the whole list shows both
  // which ending came and that it came once.
  std::vector<std::string> endings;
  // The lambdas capture this, so the object must outlive every call to them and must not be moved:
  // they would go on writing to the old address.
  WebSocketHandlers handlers() {
    return {.onFrame = [this](const WebSocketFrame& frame) { frames.push_back(frame); },
            .onClosed = [this] { endings.push_back("closed"); },
            .onError = [this](const std::string& error) { endings.push_back("error: " + error); }};
  }
};

class QtNetworkTest : public ::testing::Test {
 protected:
  // Objects retired with deleteLater go before the next test.
  void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

  // Port 0 again means a system-chosen port, which callers read from the returned server. Accepted
  // links and their subscriptions are stored in the fixture, and all links report into the one
  // serverHeard, so frames from two links could not be told apart.
  std::unique_ptr<WebSocketServer> listenOnLoopback(std::size_t limit = kLimit) {
    return servers.listen("127.0.0.1", 0, limit,
                          {.onConnection =
                               [this](std::shared_ptr<WebSocket> link) {
                                 serverLinks.push_back(link);
                                 serverSubscriptions.push_back(link->listen(serverHeard.handlers()));
                               },
                           .onError = [this](const std::string& error) { serverErrors.push_back(error); }});
  }

  // Returns nullptr when the attempt fails or doesn't settle, so callers assert on the result
  // before using it. The client can finish opening before the server's callback has run, hence the
  // second wait: without it, serverLinks[0] might not exist yet. That wait only helps for the
  // first link of a test, since later ones find the list already filled.
  std::shared_ptr<WebSocket> connectTo(std::uint16_t port, std::size_t limit = kLimit) {
    auto opened = client.connect(wsUrl(port, "/match?seat=k"), limit);
    EXPECT_TRUE(settles(opened));
    if (!opened.isCompleted() || opened.hasError()) return nullptr;
    EXPECT_TRUE(runUntil([&] { return !serverLinks.empty(); }));
    return opened.value();
  }

  QtWebSocketClient client;
  QtWebSocketServerFactory servers;
  std::vector<std::shared_ptr<WebSocket>> serverLinks;
  std::vector<Subscription> serverSubscriptions;
  Heard serverHeard;
  std::vector<std::string> serverErrors;
};

TEST_F(QtNetworkTest, WebSocketLinksCarryTextBothWaysAndReportThePeersClose) {
  auto server = listenOnLoopback();
  ASSERT_NE(server->port(), 0);
  auto link = connectTo(server->port());
  ASSERT_TRUE(link);
  Heard clientHeard;
  auto listening = link->listen(clientHeard.handlers());

  link->sendText(R"({"type":"ping"})");
  ASSERT_TRUE(runUntil([&] { return serverHeard.frames.size() == 1; }));
  EXPECT_EQ(serverHeard.frames[0].payload, R"({"type":"ping"})");
  EXPECT_TRUE(serverHeard.frames[0].isText);

  // The accented letter takes two bytes in UTF-8, so these 6 characters travel as 7 bytes; a
  // conversion through another encoding would break the comparison.
  serverLinks[0]->sendText("Zéphyn");
  ASSERT_TRUE(runUntil([&] { return clientHeard.frames.size() == 1; }));
  EXPECT_EQ(clientHeard.frames[0].payload, "Zéphyn");

  link->close();
  // Closing takes effect on this side at once: the send must throw although the event loop has not
  // run since close().
  EXPECT_THROW(link->sendText("late"), NetworkError);
  ASSERT_TRUE(runUntil([&] { return !serverHeard.endings.empty(); }));
  EXPECT_EQ(serverHeard.endings, (std::vector<std::string>{"closed"}));
  EXPECT_TRUE(clientHeard.endings.empty()) << "a link closed from this side reports nothing more";
  EXPECT_TRUE(serverErrors.empty());
}

TEST_F(QtNetworkTest, AConnectionThatCannotOpenFailsItsFuture) {
  // The wrong scheme is turned down immediately, so the error is checked without running the event
  // loop. The refused connection below is only known once the network answers and has to be waited
  // for.
  auto invalid = client.connect("http://127.0.0.1:1/", kLimit);
  ASSERT_TRUE(invalid.hasError());
  EXPECT_THROW((void)invalid.value(), NetworkError);

  auto refused = client.connect(wsUrl(unusedTcpPort()), kLimit);
  ASSERT_TRUE(settles(refused));
  EXPECT_TRUE(refused.hasError());
}

TEST_F(QtNetworkTest, ARequestThatIsNoUpgradeIsAnswered400AndTheServerKeepsRunning) {
  auto server = listenOnLoopback();
  QTcpSocket plain;
  QByteArray answer;
  // TCP may deliver the answer in several pieces, so they are collected and the start of the whole
  // is compared.
  QObject::connect(&plain, &QTcpSocket::readyRead, [&] { answer += plain.readAll(); });
  plain.connectToHost(QHostAddress::LocalHost, server->port());
  ASSERT_TRUE(runUntil([&] { return plain.state() == QAbstractSocket::ConnectedState; }));
  plain.write("GET /status HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  // The answer and the server's own error report reach the test by different ways, so the wait
  // covers both instead of relying on their order.
  ASSERT_TRUE(runUntil([&] { return answer.startsWith("HTTP/1.1 400 Bad Request") && !serverErrors.empty(); }));
  EXPECT_EQ(serverErrors, (std::vector<std::string>{std::string(kNotAnUpgradeRequest)}));

  EXPECT_TRUE(connectTo(server->port())) << "the server still upgrades real requests";
}

TEST_F(QtNetworkTest, AMessageAboveTheLimitEndsTheLinkUnread) {
  // Only the server gets the limit of 1000; the client keeps kLimit. The 5000 characters therefore
  // leave the client and are rejected on the receiving side.
  auto server = listenOnLoopback(1000);
  auto link = connectTo(server->port());
  ASSERT_TRUE(link);
  link->sendText(std::string(5000, 'x'));
  ASSERT_TRUE(runUntil([&] { return !serverHeard.endings.empty(); }));
  EXPECT_TRUE(serverHeard.frames.empty());
}

TEST_F(QtNetworkTest, AClosedServerReleasesItsPortAndKeepsItsLinks) {
  auto server = listenOnLoopback();
  const auto port = server->port();
  auto link = connectTo(port);
  ASSERT_TRUE(link);
  server->close();
  // Listening on the same number works only if close() has let go of the port. The same call
  // further down throws, because this server then holds it.
  auto again = servers.listen("127.0.0.1", port, kLimit, {});
  EXPECT_EQ(again->port(), port);
  link->sendText("still here");
  ASSERT_TRUE(runUntil([&] { return serverHeard.frames.size() == 1; }));
  EXPECT_THROW(servers.listen("127.0.0.1", port, kLimit, {}), NetworkError) << "the port is taken again";
  EXPECT_THROW(servers.listen("not an address", 0, kLimit, {}), NetworkError);
}

TEST_F(QtNetworkTest, UdpSocketsShareAPortWithReuseAndCarryDatagramsWithTheirSender) {
  QtUdpSocketFactory udp;
  const auto port = unusedUdpPort();
  auto listener = udp.open({.bindAddress = "127.0.0.1", .port = port, .reuseAddress = true, .timeToLive = 1});
  auto second = udp.open({.bindAddress = "127.0.0.1", .port = port, .reuseAddress = true, .timeToLive = 1});
  // Sharing has to be asked for by each socket: this one leaves reuseAddress out and must fail,
  // though both holders of the port allow it.
  EXPECT_THROW(udp.open({.bindAddress = "127.0.0.1", .port = port}), NetworkError);

  // While two sockets share the port, the system may hand a datagram to either one. Closing the
  // second leaves the listener as the only receiver.
  second->close();
  std::vector<Datagram> heard;
  auto listening = listener->listen([&](const Datagram& datagram) { heard.push_back(datagram); });
  auto sender = udp.open({.bindAddress = "127.0.0.1", .timeToLive = 1, .broadcast = true});
  sender->send("hello", "127.0.0.1", port);
  ASSERT_TRUE(runUntil([&] { return !heard.empty(); }));
  EXPECT_EQ(heard[0].payload, "hello");
  EXPECT_EQ(heard[0].sourceAddress, "127.0.0.1");
  EXPECT_EQ(heard[0].sourcePort, sender->localPort());
  EXPECT_THROW(sender->send("x", "not an address", port), NetworkError);
}

TEST_F(QtNetworkTest, InterfacesIncludeTheLoopbackOne) {
  const auto interfaces = QtNetworkInterfaces().list();
  bool loopbackSeen = false;
  for (const auto& entry : interfaces) {
    for (const auto& address : entry.addresses) {
      // Both the interface and the address must carry the loopback mark; finding the address alone
      // is not enough.
      if (address.ip == "127.0.0.1") loopbackSeen = entry.isLoopback && address.isLoopback;
    }
  }
  EXPECT_TRUE(loopbackSeen);
}

// Turns the end of a task into flags a test can poll. An exception is stored instead of escaping,
// and done is set last in both cases, so whoever sees done must still look at error. The coroutine
// keeps references to both, so they must live until it ends.
Task<void> runInto(Task<void> task, bool& done, std::exception_ptr& error) {
  try {
    co_await std::move(task);
  } catch (...) {
    error = std::current_exception();
  }
  done = true;
}

// The result stays empty while the attempt is pending, then holds true or false. The url is taken
// by value so that the coroutine owns it after the caller's temporary is gone.
Task<void> connectInto(GameConnection& connection, std::string url, std::optional<bool>& result) {
  result = co_await connection.connect(std::move(url));
}

TEST_F(QtNetworkTest, AGameConnectionJoinsALanGameHostOnLoopback) {
  QtScheduler scheduler;
  TaskScope scope;
  LanGameHost host(servers, Random(2026), {.bindAddress = "127.0.0.1", .port = 0});
  std::vector<std::string> actions;
  std::vector<std::string> joined;
  host.onClientAction = [&](const GameActionMessage& action) { actions.push_back(action.action); };
  host.onPlayerJoined = [&](const std::string& name) { joined.push_back(name); };

  bool hosting = false;
  std::exception_ptr hostError;
  scope.spawn(runInto(host.startHosting(), hosting, hostError));
  ASSERT_TRUE(runUntil([&] { return hosting; }));
  ASSERT_FALSE(hostError);

  GameConnection connection(scheduler, client);
  std::vector<MessagePtr> received;
  connection.onMessage = [&](MessagePtr message) { received.push_back(message); };
  std::optional<bool> opened;
  scope.spawn(connectInto(connection, wsUrl(host.port()), opened));
  ASSERT_TRUE(runUntil([&] { return opened.has_value(); }));
  ASSERT_EQ(opened, true);

  // The move goes out before the join request and must be dropped by the host. Messages on one
  // link keep their order, so once end_phase has arrived the move would have arrived too, and its
  // absence from the list is proof.
  connection.send(GameActionMessage::move("u_early", 3, 4));
  connection.send(JoinRequest({.playerName = "Ada", .version = "0.1.0"}));
  connection.send(GameActionMessage::endPhase());
  ASSERT_TRUE(runUntil([&] { return !received.empty() && !actions.empty(); }));

  const auto* accepted = received[0]->as<JoinAccepted>();
  ASSERT_NE(accepted, nullptr);
  EXPECT_EQ(accepted->playerNumber, 2);
  EXPECT_EQ(accepted->roomId, host.roomId());
  EXPECT_EQ(joined, (std::vector<std::string>{"Ada"}));
  EXPECT_EQ(actions, (std::vector<std::string>{"end_phase"})) << "the action sent before the join never arrived";

  bool left = false;
  host.onPlayerLeft = [&] { left = true; };
  connection.disconnect();
  EXPECT_TRUE(runUntil([&] { return left; }));
  bool stopped = false;
  scope.spawn(runInto(host.stopHosting(), stopped, hostError));
  // No event loop run lies between the spawn and this check, so stopHosting has to finish within
  // the spawn call itself. Starting discovery in the next test relies on the same.
  EXPECT_TRUE(stopped);
}

TEST_F(QtNetworkTest, AnAnnouncementSentToLoopbackAppearsInAListeningDiscovery) {
  QtScheduler scheduler;
  QtUdpSocketFactory udp;
  TaskScope scope;
  const auto port = unusedUdpPort();
  LanDiscovery discovery(scheduler, udp, {.discoveryPort = port, .bindAddress = "127.0.0.1"});
  std::vector<std::vector<LanGameInfo>> events;
  auto listening =
      discovery.discoveredGames().listen([&](const std::vector<LanGameInfo>& games) { events.push_back(games); });
  bool started = false;
  std::exception_ptr error;
  scope.spawn(runInto(discovery.startDiscovery(), started, error));
  ASSERT_TRUE(started);
  ASSERT_FALSE(error);

  // A plain socket plays the announcing host and sends straight to loopback, so the test needs no
  // broadcast on a real network.
  auto sender = udp.open({.bindAddress = "127.0.0.1", .timeToLive = 1});
  sender->send(
      LanAnnounce(
          {.hostName = "Ada", .port = 41235, .version = "0.1.0", .playerCount = 1, .maxPlayers = 2, .roomId = "q7w8e9"})
          .encode(),
      "127.0.0.1", port);
  ASSERT_TRUE(runUntil([&] { return !events.empty(); }));
  ASSERT_EQ(events[0].size(), 1u);
  EXPECT_EQ(events[0][0].roomId, "q7w8e9");
  EXPECT_EQ(events[0][0].address, "127.0.0.1");
  EXPECT_EQ(events[0][0].wsUrl(), "ws://127.0.0.1:41235");
  discovery.dispose();
}

}  // namespace
}  // namespace zv
