#include <QCoreApplication>
#include <QEvent>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/async/task_scope.h"
#include "core/json/json.h"
#include "services/management_log_client.h"
#include "services/qt/qt_scheduler.h"
#include "services/qt/qt_web_socket.h"
#include "services/qt/qt_web_socket_server.h"
#include "support/qt_event_loop.h"

namespace zv {
namespace {

using test::runUntil;

// A management tool made of the game's own WebSocket server on loopback, talking to the client
// over Qt's WebSockets.
class QtManagementLogTest : public ::testing::Test {
 protected:
  void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

  void startTool() {
    // Port 0 asks for any free port, so a client must take its settings from tool->port(). The
    // accepted link and its subscription go into members because both have to outlast this
    // callback.
    tool = servers.listen("127.0.0.1", 0, 1 << 20, {.onConnection = [this](std::shared_ptr<WebSocket> link) {
                            toolLink = link;
                            toolListener = link->listen({
                                .onFrame = [this](const WebSocketFrame& frame) { heard.push_back(frame.payload); },
                                .onClosed = [this] { toolSawClose = true; },
                            });
                          }});
  }
  ManagementLogSettings settingsFor(std::uint16_t port) {
    ManagementLogSettings settings;
    settings.managementPort = port;
    return settings;
  }

  QtScheduler scheduler;
  QtWebSocketClient sockets;
  QtWebSocketServerFactory servers;
  std::unique_ptr<WebSocketServer> tool;
  std::shared_ptr<WebSocket> toolLink;
  Subscription toolListener;
  std::vector<std::string> heard;
  bool toolSawClose = false;
  TaskScope scope;
};

TEST_F(QtManagementLogTest, RegistersTakesAStopCommandAndReportsStoppedOnDisconnect) {
  startTool();
  ManagementLogClient client(scheduler, sockets, settingsFor(tool->port()));
  std::vector<std::string> commands;
  client.onCommand = [&](const std::string& command) { commands.push_back(command); };

  scope.spawn(client.connect());
  ASSERT_TRUE(runUntil([&] { return !heard.empty(); }));
  // Compared as raw text, so the order of the keys is part of the expectation; the process id is
  // filled in at run time.
  EXPECT_EQ(heard[0], R"({"type":"register","service_id":"game_client","service_name":"Game Client","pid":)" +
                          std::to_string(QCoreApplication::applicationPid()) + R"(,"port":0})");
  EXPECT_TRUE(client.isConnected());

  toolLink->sendText(R"({"type":"register_ack"})");
  // The running status is the second frame and is expected only once the tool has acknowledged the
  // registration.
  ASSERT_TRUE(runUntil([&] { return heard.size() == 2; }));
  EXPECT_EQ(parseJson(heard[1])["status"], "running");

  toolLink->sendText(R"({"type":"command","command":"stop"})");
  ASSERT_TRUE(runUntil([&] { return !commands.empty(); }));
  EXPECT_EQ(commands, std::vector<std::string>{"stop"});

  // Logged right before disconnecting: the line must still go out, ahead of the stopped status,
  // which makes it frame 2 and the status frame 3.
  client.log("info", "[Main] Stopping");
  bool disconnected = false;
  // The lambda captures nothing and takes references as parameters. The lambda object is a
  // temporary, and captures would be gone when the coroutine resumes, whereas the referenced
  // locals live on through the wait below.
  scope.spawn([](ManagementLogClient& c, bool& done) -> Task<void> {
    co_await c.disconnect();
    done = true;
  }(client, disconnected));
  // The client finishing and the tool noticing the close are separate events, so both are awaited
  // before the frames are counted.
  ASSERT_TRUE(runUntil([&] { return disconnected && toolSawClose; }));
  ASSERT_EQ(heard.size(), 4u);
  EXPECT_EQ(parseJson(heard[2])["type"], "log");
  EXPECT_EQ(parseJson(heard[3])["status"], "stopped");
  EXPECT_FALSE(client.isConnected());
}

TEST_F(QtManagementLogTest, WithNoToolListeningTheClientGoesOnAndLogsNothingOut) {
  startTool();
  const auto port = tool->port();
  // Closing the tool after reading its port leaves an address where nothing listens.
  tool.reset();
  ManagementLogClient client(scheduler, sockets, settingsFor(port));
  bool attempted = false;
  scope.spawn([](ManagementLogClient& c, bool& done) -> Task<void> {
    co_await c.connect();
    done = true;
  }(client, attempted));
  // The flag is set only after connect() returns normally, so reaching it shows that a refused
  // connection is not thrown at the caller.
  ASSERT_TRUE(runUntil([&] { return attempted; }));
  EXPECT_FALSE(client.isConnected());
  EXPECT_NO_THROW(client.log("warning", "nobody hears this"));
  client.dispose();
}

}  // namespace
}  // namespace zv
