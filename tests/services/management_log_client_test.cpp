/*
 * Runs the log client against a management tool faked on an in-memory network, with time moved by
 * hand. The client opens a link, registers, answers the acknowledgement with its status, and from
 * then on sends log lines and pings and hands incoming commands to a callback. The fixture keeps
 * both ends visible: frames the tool received, commands the client passed on, log lines and
 * connection attempts. Sending and receiving finish in microtasks, so a test has to run the
 * scheduler before it looks at the result. Later tests cover lost links, retries and shutdown.
 */
#include "services/management_log_client.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "core/async/task_scope.h"
#include "core/async/virtual_scheduler.h"
#include "core/json/json.h"
#include "core/log/log_capture.h"
#include "core/platform/environment.h"
#include "core/platform/memory_web_socket.h"
#include "core/time/clock.h"
#include "core/time/local_time.h"

namespace zv {
namespace {

// The frames are compared as exact text, so the order of the members counts too. The pid is the
// one the fixture sets in its environment.
constexpr const char* kRegister =
    R"({"type":"register","service_id":"game_client","service_name":"Game Client","pid":4242,"port":0})";
constexpr const char* kRunning = R"({"type":"status","service_id":"game_client","status":"running","pid":4242})";
constexpr const char* kStopped = R"({"type":"status","service_id":"game_client","status":"stopped","pid":4242})";

// A management tool on the in-memory network: it records what each link sends and how it ended.
class ManagementLogClientTest : public ::testing::Test {
 protected:
  // The client is a member and so already exists when this body runs; the process id and the
  // callback are in place before a test calls connect().
  ManagementLogClientTest() {
    environment->setProcessId(4242);
    Environment::setInstance(environment);
    client.onCommand = [this](const std::string& command) { commands.push_back(command); };
  }
  // The environment instance is global, so it is cleared here or the next test would inherit this
  // one's process id.
  ~ManagementLogClientTest() override { Environment::setInstance(nullptr); }

  void startTool() {
    // On a new link heard is emptied and the listener replaced, so heard holds only the frames of
    // the latest link. After a reconnect the registration is therefore its first entry, whatever
    // the earlier link carried.
    tool = network.listen("127.0.0.1", 9000, 1 << 20, {.onConnection = [this](std::shared_ptr<WebSocket> socket) {
                            toolEnd = std::dynamic_pointer_cast<MemoryWebSocket>(socket);
                            toolEnds.push_back(toolEnd);
                            heard.clear();
                            toolListener = toolEnd->listen({
                                .onFrame = [this](const WebSocketFrame& frame) { heard.push_back(frame.payload); },
                                .onClosed = [this] { toolSawClose = true; },
                            });
                            ++links;
                          }});
  }
  // Runs microtasks but moves no time: with the tool listening and no handshake delay the link is
  // up on return, while a delayed handshake is still pending and retry timers have not fired.
  void connect() {
    scope.spawn(client.connect());
    scheduler.runMicrotasks();
  }
  void toolSends(const std::string& text) {
    toolEnd->sendText(text);
    scheduler.runMicrotasks();
  }
  // Clears the registration and the connection log lines, so a test that starts here sees only
  // what happens afterwards. No virtual time passes, so ping and retry times can be counted from
  // zero.
  void connected() {
    startTool();
    connect();
    ASSERT_TRUE(client.isConnected());
    heard.clear();
    logs.clear();
  }

  // Members are built from the top down and destroyed in reverse. The client is given the
  // scheduler and the network, so both must stand above it to outlive it.
  VirtualScheduler scheduler;
  MemoryWebSocketNetwork network{scheduler};
  std::shared_ptr<MemoryEnvironment> environment = std::make_shared<MemoryEnvironment>();
  log::ScopedCapture logs;
  ManagementLogClient client{scheduler, network};
  TaskScope scope;

  std::unique_ptr<WebSocketServer> tool;
  std::shared_ptr<MemoryWebSocket> toolEnd;                // the latest link
  std::vector<std::shared_ptr<MemoryWebSocket>> toolEnds;  // every link, kept open by the tool
  Subscription toolListener;
  std::vector<std::string> heard;
  // Set when a link closes at the tool's end and not reset by a new link.
  bool toolSawClose = false;
  int links = 0;
  std::vector<std::string> commands;
};

TEST_F(ManagementLogClientTest, RegistersFirstOnTheLoopbackToolPort) {
  startTool();
  connect();

  EXPECT_TRUE(client.isConnected());
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard[0], kRegister);
  EXPECT_EQ(network.connectAttempts(), std::vector<std::string>{"ws://127.0.0.1:9000"});
  EXPECT_EQ(network.clientEnd(0)->maxMessageBytes(), kWrapperMaxMessageBytes);
  // The whole log is compared, which also pins the order: the success line comes before the
  // registration line. The extra parentheses keep the macro from splitting the list at its commas.
  EXPECT_EQ(logs.texts(), (std::vector<std::string>{"[ManagementLogClient] Connecting to ws://127.0.0.1:9000...",
                                                    "[ManagementLogClient] ✓ Connected to Management GUI",
                                                    "[ManagementLogClient] Registration sent"}));

  // A second call on an open link only logs; the tool still counts one link.
  connect();
  EXPECT_TRUE(logs.contains("[ManagementLogClient] Already connected"));
  EXPECT_EQ(links, 1);
}

TEST_F(ManagementLogClientTest, AnswersTheAcknowledgementWithTheRunningStatus) {
  connected();
  toolSends(R"({"type":"register_ack"})");
  // The running status is a reply to the acknowledgement and not part of connecting, so it is the
  // only frame heard since the registration.
  EXPECT_EQ(heard, std::vector<std::string>{kRunning});
  EXPECT_TRUE(logs.contains("[ManagementLogClient] ✓ Registration acknowledged"));
}

TEST_F(ManagementLogClientTest, HandsEveryCommandOnUnchangedAndIgnoresACommandWithoutOne) {
  connected();
  // The client does not check commands against a list: even the made-up last one reaches the
  // callback with its capitals and hyphen intact. The frame without a command is dropped before
  // the "Received command" line, hence five lines for six frames.
  for (const auto* command : {"stop", "hot_reload", "hot_restart", "restart", "Self-Destruct"}) {
    toolSends(std::string(R"({"type":"command","command":")") + command + "\"}");
  }
  toolSends(R"({"type":"command"})");
  EXPECT_EQ(commands, (std::vector<std::string>{"stop", "hot_reload", "hot_restart", "restart", "Self-Destruct"}));
  EXPECT_TRUE(logs.contains("[ManagementLogClient] Received command: stop"));
  EXPECT_EQ(logs.count("Received command"), 5u);
}

struct FrameCase {
  std::string name;
  std::string frame;
  std::string logged;  // empty: nothing is logged
  friend void PrintTo(const FrameCase& c, std::ostream* out) { *out << c.name; }
};

class ManagementLogClientFrames : public ManagementLogClientTest, public ::testing::WithParamInterface<FrameCase> {};

// Whatever the frame, no command runs, nothing is sent back and the link stays open. Only the
// start of the log line is compared, because the parser's own wording follows it.
TEST_P(ManagementLogClientFrames, AreLoggedAsTheToolsWordsOrAsFailuresAndTheLinkStays) {
  connected();
  toolSends(GetParam().frame);
  if (GetParam().logged.empty()) {
    EXPECT_TRUE(logs.texts().empty());
  } else {
    ASSERT_EQ(logs.texts().size(), 1u);
    EXPECT_TRUE(logs.texts()[0].starts_with(GetParam().logged)) << logs.texts()[0];
  }
  EXPECT_TRUE(commands.empty());
  EXPECT_TRUE(heard.empty());
  EXPECT_TRUE(client.isConnected());
}

// A missing type is reported as null and its "stop" is not carried out. Text that is no JSON, an
// array in place of an object, and a type or command that is not text are failures; a pong is
// expected and passes silently.
INSTANTIATE_TEST_SUITE_P(
    Cases, ManagementLogClientFrames,
    ::testing::Values(FrameCase{"Pong", R"({"type":"pong"})", ""},
                      FrameCase{"UnknownType", R"({"type":"reload_config"})",
                                "[ManagementLogClient] Unknown message type: reload_config"},
                      FrameCase{"NoType", R"({"command":"stop"})", "[ManagementLogClient] Unknown message type: null"},
                      FrameCase{"NoJson", "stop", "[ManagementLogClient] Failed to handle message: "},
                      FrameCase{"NoObject", R"(["command","stop"])",
                                "[ManagementLogClient] Failed to handle message: "},
                      FrameCase{"TypeNotText", R"({"type":7})", "[ManagementLogClient] Failed to handle message: "},
                      FrameCase{"CommandNotText", R"({"type":"command","command":["stop"]})",
                                "[ManagementLogClient] Failed to handle message: "}),
    [](const auto& info) { return info.param.name; });

TEST_F(ManagementLogClientTest, IgnoresABinaryFrame) {
  connected();
  // The payload would be a valid stop command as text, so only the binary kind of the frame can be
  // the reason it is ignored.
  toolEnd->sendBinary(R"({"type":"command","command":"stop"})");
  scheduler.runMicrotasks();
  EXPECT_TRUE(commands.empty());
  EXPECT_TRUE(logs.texts().empty());
}

TEST_F(ManagementLogClientTest, LogLinesCarryTheLevelMessageAndALocalTimeStampWithoutZone) {
  connected();
  client.log("warning", "[TurnManager] Unit u_7 skipped");
  client.log("error", "bad byte \xff here");
  scheduler.runMicrotasks();
  ASSERT_EQ(heard.size(), 2u);
  const Json line = parseJson(heard[0]);
  std::vector<std::string> keys;
  for (const auto& [key, value] : line.items()) keys.push_back(key);
  // The keys are compared in the order they were written, so this also relies on the Json type
  // keeping that order instead of sorting.
  EXPECT_EQ(keys, (std::vector<std::string>{"type", "service_id", "level", "message", "timestamp"}));
  EXPECT_EQ(line["type"], "log");
  EXPECT_EQ(line["service_id"], "game_client");
  EXPECT_EQ(line["level"], "warning");
  EXPECT_EQ(line["message"], "[TurnManager] Unit u_7 skipped");
  // Three digits of a second, or six when there are microseconds, and the end right after them: a
  // Z or an offset would not match.
  const std::regex stamp(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(\d{3})?$)");
  EXPECT_TRUE(std::regex_match(line["timestamp"].get<std::string>(), stamp)) << line["timestamp"];
  // The lone byte FF is not valid UTF-8 and is replaced by U+FFFD, the bytes EF BF BD, instead of
  // making the send fail.
  EXPECT_EQ(parseJson(heard[1])["message"], "bad byte \xEF\xBF\xBD here") << "a line that is no valid UTF-8 still goes";

  // One time in whole milliseconds, 5.123 s past the base, and one with microseconds, 5.123456 s,
  // to cover both lengths of the stamp. The expected text comes from localIsoTimestamp, so the
  // test does not depend on the machine's time zone.
  for (const std::int64_t micros : {1767225600LL * 1000000 + 5'123'000, 1767225600LL * 1000000 + 5'123'456}) {
    Clock::setInstance(std::make_shared<ManualClock>(micros));
    client.log("info", "tick");
    // The real clock is back before the microtasks run, so the stamp must be taken inside log()
    // and not when the frame goes out.
    Clock::setInstance(nullptr);
    scheduler.runMicrotasks();
    EXPECT_EQ(parseJson(heard.back())["timestamp"], localIsoTimestamp(micros));
  }
}

TEST_F(ManagementLogClientTest, PingsEveryThirtySecondsWhileConnected) {
  connected();
  // The first ping is due a full interval after connecting, not at once: none at 29,999 ms, one at
  // 30,000, the second at 60,000.
  scheduler.advanceBy(29'999);
  EXPECT_TRUE(heard.empty());
  scheduler.advanceBy(1);
  EXPECT_EQ(heard, std::vector<std::string>{R"({"type":"ping"})"});
  scheduler.advanceBy(30'000);
  EXPECT_EQ(heard.size(), 2u);
}

TEST_F(ManagementLogClientTest, WithoutAToolItRetriesEveryFiveSecondsAndDropsLogLines) {
  connect();
  EXPECT_FALSE(client.isConnected());
  EXPECT_TRUE(logs.contains("[ManagementLogClient] Failed to connect: Connection refused"));
  // Without a link both calls return quietly; the line is lost, not stored.
  EXPECT_NO_THROW(client.log("info", "lost line"));
  EXPECT_NO_THROW(client.sendStatus("running"));

  scheduler.advanceBy(4999);
  EXPECT_EQ(network.connectAttempts().size(), 1u);
  scheduler.advanceBy(1);
  EXPECT_EQ(network.connectAttempts().size(), 2u);
  // Attempts fall at 0, 5, 10 and 15 s, which makes four by now. The tool starts at 15 s and is
  // found by the fifth attempt at 20 s.
  scheduler.advanceBy(10'000);
  EXPECT_EQ(network.connectAttempts().size(), 4u);

  startTool();
  scheduler.advanceBy(5000);
  EXPECT_TRUE(client.isConnected());
  EXPECT_EQ(heard, std::vector<std::string>{kRegister}) << "the line logged while away was not queued";
  // Four more retry intervals pass without an attempt, so a successful link ends the retries.
  scheduler.advanceBy(20'000);
  EXPECT_EQ(network.connectAttempts().size(), 5u);
}

struct LossCase {
  std::string name;
  bool toolCloses;  // else the link breaks under the client
  std::string logged;
  friend void PrintTo(const LossCase& c, std::ostream* out) { *out << c.name; }
};

class ManagementLogClientLosses : public ManagementLogClientTest, public ::testing::WithParamInterface<LossCase> {};

// The tool keeps listening here and only the link is lost, so the first retry succeeds. The line
// logged in between is dropped, and the new link carries nothing but the registration.
TEST_P(ManagementLogClientLosses, AreLoggedAndTheLinkIsReopenedFiveSecondsLater) {
  connected();
  if (GetParam().toolCloses) {
    toolEnd->close();
  } else {
    network.clientEnd(0)->breakWith("Connection reset by peer");
  }
  scheduler.runMicrotasks();
  EXPECT_FALSE(client.isConnected());
  EXPECT_TRUE(logs.contains(GetParam().logged));
  client.log("info", "while away");

  scheduler.advanceBy(4999);
  EXPECT_EQ(links, 1);
  scheduler.advanceBy(1);
  EXPECT_EQ(links, 2);
  EXPECT_TRUE(client.isConnected());
  EXPECT_EQ(heard, std::vector<std::string>{kRegister});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ManagementLogClientLosses,
    ::testing::Values(LossCase{"ToolCloses", true, "[ManagementLogClient] WebSocket connection closed"},
                      LossCase{"LinkBreaks", false, "[ManagementLogClient] WebSocket error: Connection reset by peer"}),
    [](const auto& info) { return info.param.name; });

// However the tool went away, its absence is one line and its return one line: the attempts every
// 5 s between them say nothing, and the next loss is told again.
struct AbsenceCase {
  std::string name;
  bool toolCloses;  // else the link breaks under the client
  // The lines of the first absence (the client may never have reached the tool) and of the second.
  std::vector<std::string> firstLoss;
  std::string secondLoss;
  bool startsWithoutTool = false;
  friend void PrintTo(const AbsenceCase& c, std::ostream* out) { *out << c.name; }
};

class ManagementLogClientAbsences : public ManagementLogClientTest, public ::testing::WithParamInterface<AbsenceCase> {
 protected:
  // The server goes first so that it no longer listens and the coming retries are refused. The
  // break is applied to the newest client end, since earlier rounds may have left older ones
  // behind.
  void loseTheTool() {
    tool.reset();
    if (GetParam().toolCloses)
      toolEnd->close();
    else
      network.clientEnd(network.clientEndCount() - 1)->breakWith("Connection reset by peer");
    scheduler.runMicrotasks();
  }
};

TEST_P(ManagementLogClientAbsences, AreLoggedOnceWhileTheAttemptsGoOnEveryFiveSeconds) {
  const AbsenceCase& absence = GetParam();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // In the first round a client that never had a tool makes its first, refused attempt here.
    // Otherwise the link is set up if needed and then lost; in the second round it is still up
    // from the end of the first.
    if (round == 0 && absence.startsWithoutTool) {
      connect();
    } else {
      if (!client.isConnected()) connected();
      logs.clear();
      loseTheTool();
    }
    EXPECT_FALSE(client.isConnected());
    // Taken after the loss, so the first retry is number before + 1 and comes exactly 5 s later.
    // Twelve rounds of 4,999 + 1 ms cover a minute of absence.
    const std::size_t before = network.connectAttempts().size();
    for (std::size_t attempt = 1; attempt <= 12; ++attempt) {
      scheduler.advanceBy(4999);
      ASSERT_EQ(network.connectAttempts().size(), before + attempt - 1) << "attempt " << attempt << " came early";
      scheduler.advanceBy(1);
      ASSERT_EQ(network.connectAttempts().size(), before + attempt);
    }
    // The full log of that minute is compared: the lines of the loss itself and nothing from the
    // twelve refused attempts.
    EXPECT_EQ(logs.texts(), round == 0 ? absence.firstLoss : std::vector<std::string>{absence.secondLoss});

    logs.clear();
    startTool();
    scheduler.advanceBy(5000);
    ASSERT_TRUE(client.isConnected());
    EXPECT_EQ(logs.count("[ManagementLogClient] ✓ Connected to Management GUI"), 1u);
    EXPECT_EQ(logs.count("[ManagementLogClient] Registration sent"), 1u);
    EXPECT_FALSE(logs.contains("[ManagementLogClient] Failed to connect: Connection refused"));
    scheduler.advanceBy(60'000);
    EXPECT_EQ(logs.count("[ManagementLogClient] ✓ Connected to Management GUI"), 1u) << "a link kept is not retried";
  }
}

// Only the first case starts without a tool, so its first absence shows the connecting and refusal
// lines. By its second absence it has had a link, and the loss reads like that of the case where
// the tool closes.
INSTANTIATE_TEST_SUITE_P(Cases, ManagementLogClientAbsences,
                         ::testing::Values(AbsenceCase{"NeverThere",
                                                       true,
                                                       {"[ManagementLogClient] Connecting to ws://127.0.0.1:9000...",
                                                        "[ManagementLogClient] Failed to connect: Connection refused"},
                                                       "[ManagementLogClient] WebSocket connection closed",
                                                       true},
                                           AbsenceCase{"ToolCloses",
                                                       true,
                                                       {"[ManagementLogClient] WebSocket connection closed"},
                                                       "[ManagementLogClient] WebSocket connection closed"},
                                           AbsenceCase{
                                               "LinkBreaks",
                                               false,
                                               {"[ManagementLogClient] WebSocket error: Connection reset by peer"},
                                               "[ManagementLogClient] WebSocket error: Connection reset by peer"}),
                         [](const auto& info) { return info.param.name; });

TEST_F(ManagementLogClientTest, AFailedSendIsLoggedAndKeepsTheLink) {
  connected();
  network.clientEnd(0)->failSendsWith("Broken pipe");
  EXPECT_NO_THROW(client.log("info", "x"));
  EXPECT_NO_THROW(client.sendStatus("running"));
  // Moves on one ping interval so that the ping fails as well. Each kind of send logs its own
  // failure, and none of them throws or drops the link.
  scheduler.advanceBy(30'000);
  EXPECT_EQ(logs.texts(), (std::vector<std::string>{"[ManagementLogClient] Failed to send log: Broken pipe",
                                                    "[ManagementLogClient] Failed to send status: Broken pipe",
                                                    "[ManagementLogClient] Failed to send ping: Broken pipe"}));
  EXPECT_TRUE(client.isConnected());
}

TEST_F(ManagementLogClientTest, ALinkThatCannotTakeTheRegistrationIsGivenUpAndRetried) {
  int opened = 0;
  tool = network.listen("127.0.0.1", 9000, 1 << 20, {.onConnection = [&](std::shared_ptr<WebSocket> socket) {
                          toolEnd = std::dynamic_pointer_cast<MemoryWebSocket>(socket);
                          toolListener = toolEnd->listen(
                              {.onFrame = [this](const WebSocketFrame& frame) { heard.push_back(frame.payload); }});
                          // Sending must be broken from inside this callback, before the client
                          // writes its registration. Only the first link is affected, so the retry
                          // 5 s later gets through.
                          if (++opened == 1) network.clientEnd(0)->failSendsWith("Broken pipe");
                        }});
  connect();
  EXPECT_FALSE(client.isConnected());
  EXPECT_TRUE(logs.contains("[ManagementLogClient] Failed to connect: Broken pipe"));
  scheduler.advanceBy(5000);
  EXPECT_TRUE(client.isConnected());
  EXPECT_EQ(heard, std::vector<std::string>{kRegister});
}

TEST_F(ManagementLogClientTest, TwoAttemptsAtOnceKeepOneLink) {
  startTool();
  network.setHandshakeDelay(100);
  // Neither attempt has finished its handshake when the other starts, so the check for an open
  // link stops neither and the tool sees two links. The first to open is kept and registers; the
  // second finds a link in place and is closed.
  connect();
  connect();
  scheduler.advanceBy(100);
  EXPECT_TRUE(client.isConnected());
  EXPECT_EQ(links, 2);
  const auto first = network.clientEnd(0);
  const auto second = network.clientEnd(1);
  EXPECT_TRUE(first && first->isOpen());
  EXPECT_FALSE(second && second->isOpen()) << "the later link is closed unused";
  EXPECT_EQ(logs.count("[ManagementLogClient] Registration sent"), 1u);
}

TEST_F(ManagementLogClientTest, DisconnectReportsStoppedBeforeClosingAndNothingReconnects) {
  connected();
  bool done = false;
  scope.spawn([](ManagementLogClient& c, bool& finished) -> Task<void> {
    co_await c.disconnect();
    finished = true;
  }(client, done));
  scheduler.runMicrotasks();

  EXPECT_TRUE(done);
  // The stopped status has to go out while the link is still open, so that the tool hears it
  // before it sees the close.
  EXPECT_EQ(heard, std::vector<std::string>{kStopped});
  EXPECT_TRUE(toolSawClose);
  EXPECT_FALSE(client.isConnected());
  EXPECT_TRUE(logs.contains("[ManagementLogClient] Disconnected"));
  // A minute would hold two pings and twelve retries. None comes, and no timer is left waiting.
  scheduler.advanceBy(60'000);
  EXPECT_EQ(links, 1);
  EXPECT_EQ(heard.size(), 1u) << "no ping after disconnect";
  EXPECT_EQ(scheduler.pendingTimers(), 0u);
}

TEST_F(ManagementLogClientTest, ALinkThatOpensAfterDisconnectIsClosedUnused) {
  startTool();
  network.setHandshakeDelay(100);
  connect();
  // Disconnects while the handshake is still under way. The link opens at 100 ms all the same, and
  // the client has to notice that it is no longer wanted, close it without registering and plan no
  // retry.
  scope.spawn(client.disconnect());
  scheduler.advanceBy(100);
  EXPECT_FALSE(client.isConnected());
  EXPECT_TRUE(heard.empty()) << "no registration on a link nobody wants";
  EXPECT_TRUE(toolSawClose);
  scheduler.advanceBy(60'000);
  EXPECT_EQ(links, 1);
}

TEST_F(ManagementLogClientTest, DisposeEndsTheLinkAndEveryTimerWithoutAWord) {
  connect();
  scheduler.advanceBy(100);
  // With no tool, a retry is waiting at this point; dispose() has to cancel it, so the count of
  // attempts stays at one.
  client.dispose();
  scheduler.advanceBy(60'000);
  EXPECT_EQ(network.connectAttempts().size(), 1u);

  ManagementLogClient other(scheduler, network);
  startTool();
  scope.spawn(other.connect());
  scheduler.runMicrotasks();
  heard.clear();
  // The second client has an open link. Unlike disconnect(), dispose() is not awaited and sends no
  // stopped status: the tool just sees the link close, and the ping timer goes with it.
  other.dispose();
  scheduler.runMicrotasks();
  EXPECT_TRUE(heard.empty());
  EXPECT_TRUE(toolSawClose);
  EXPECT_EQ(scheduler.pendingTimers(), 0u);
}

}  // namespace
}  // namespace zv
