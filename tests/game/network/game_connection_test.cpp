/*
 * Runs a GameConnection against an in-memory network on virtual time, covering the life of a link
 * from connect through keep-alives, loss and retry to disposal. The fixture acts as the remote
 * end: it accepts links, records the frames it is sent and can close or stop listening. Frames and
 * callbacks move only when the scheduler runs, so a test acts, runs the microtasks or advances the
 * clock, and then reads the recorded messages, errors, disconnect reasons and log lines. Later
 * tests cover numbered frames and how a retry asks the server to resume after the last one held.
 */
#include "game/network/game_connection.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/async/task_scope.h"
#include "core/async/virtual_scheduler.h"
#include "core/async/wait.h"
#include "core/log/log_capture.h"
#include "core/platform/memory_web_socket.h"
#include "game/network/game_action_message.h"
#include "game/network/match_messages.h"
#include "game/network/setup_messages.h"

namespace zv {
namespace {

constexpr std::uint16_t kPort = 41235;
// Has to name the same port as kPort, where the peer listens; otherwise the attempts would be
// refused.
constexpr std::string_view kUrl = "ws://127.0.0.1:41235";
const std::string kPhaseChange = PhaseChangeMessage({.phase = "mainPhase", .currentPlayer = 1}).encode();

// Stores connect's answer when the coroutine finishes, so an empty result means the attempt is
// still pending. The address and options are taken by value because the coroutine may outlive the
// call that started it; the connection and the result are references and must stay alive until it
// ends.
Task<void> connectInto(GameConnection& connection, std::string url, ConnectOptions options,
                       std::optional<bool>& result) {
  result = co_await connection.connect(std::move(url), options);
}

// A connection against an in-memory peer that listens on the LAN host's port. The peer's end of
// the latest link records every text frame it receives.
class GameConnectionTest : public ::testing::Test {
 protected:
  GameConnectionTest() {
    // Messages are stored in encoded form, so a test can compare them directly with the text the
    // peer sent.
    connection.onMessage = [this](MessagePtr message) { received.push_back(message->encode()); };
    connection.onDisconnected = [this](const std::string& reason) { disconnects.push_back(reason); };
    connection.onError = [this](const std::string& error) { errors.push_back(error); };
  }

  // Starts listening and takes over each link as it arrives. It may be called again after
  // stopPeer, and linksAccepted goes on counting across such restarts.
  void startPeer() {
    server =
        network.listen("0.0.0.0", kPort, 1 << 20, {.onConnection = [this](std::shared_ptr<WebSocket> socket) {
                         // The cast gives access to the in-memory socket's own controls, which the
                         // tests use to act as the remote end.
                         peer = std::dynamic_pointer_cast<MemoryWebSocket>(socket);
                         // Cleared for each link, so after a reconnect the list holds only what
                         // arrived on the new one.
                         peerFrames.clear();
                         peerListener = peer->listen({
                             .onFrame = [this](const WebSocketFrame& frame) { peerFrames.push_back(frame.payload); },
                         });
                         ++linksAccepted;
                       }});
  }
  // Later attempts are refused from here on. Tests that want the open link to end as well close it
  // through `peer`.
  void stopPeer() { server.reset(); }

  // Starts connect and runs what is due now; the answer lands in `connectResult`.
  void beginConnect(std::string url, ConnectOptions options = {}) {
    // Forgets the previous answer, which could otherwise pass for the result of this attempt.
    connectResult.reset();
    scope.spawn(connectInto(connection, std::move(url), options, connectResult));
    scheduler.runMicrotasks();
  }
  // For tests that need a link but are not about connecting; it expects no handshake delay. The
  // fallback to false lets a missing answer fail the test without throwing.
  bool connectNow(ConnectOptions options = {}) {
    beginConnect(std::string(kUrl), options);
    scheduler.runMicrotasks();
    EXPECT_TRUE(connectResult.has_value());
    return connectResult.value_or(false);
  }
  // Sending only queues the frame; the microtask run delivers it to the connection.
  void peerSends(std::string text) {
    peer->sendText(text);
    scheduler.runMicrotasks();
  }

  // Must stay ahead of the network and the connection, whose initializers use it; members are
  // built in declaration order.
  VirtualScheduler scheduler;
  MemoryWebSocketNetwork network{scheduler};
  log::ScopedCapture logs;
  GameConnection connection{scheduler, network};
  TaskScope scope;
  std::optional<bool> connectResult;

  std::unique_ptr<WebSocketServer> server;
  std::shared_ptr<MemoryWebSocket> peer;
  Subscription peerListener;
  std::vector<std::string> peerFrames;
  int linksAccepted = 0;

  std::vector<std::string> received;
  std::vector<std::string> disconnects;
  std::vector<std::string> errors;
};

// The query can hold a seat's key, so log lines must leave it out, while the attempt itself and
// serverUrl() keep the full address.
TEST_F(GameConnectionTest, ConnectsAndLogsTheAddressWithoutItsQuery) {
  startPeer();
  beginConnect("ws://127.0.0.1:41235/game?seat=SEAT-KEY-42");
  scheduler.runMicrotasks();
  EXPECT_EQ(connectResult, true);
  EXPECT_EQ(connection.state(), ConnectionState::connected);
  EXPECT_EQ(connection.serverUrl(), "ws://127.0.0.1:41235/game?seat=SEAT-KEY-42");
  EXPECT_TRUE(logs.contains("[GameConnection] Connecting to ws://127.0.0.1:41235/game..."));
  EXPECT_TRUE(logs.contains("[GameConnection] Connected to ws://127.0.0.1:41235/game"));
  EXPECT_FALSE(logs.contains("SEAT-KEY-42"));
  EXPECT_EQ(network.connectAttempts().back(), "ws://127.0.0.1:41235/game?seat=SEAT-KEY-42");
  EXPECT_EQ(network.clientEnd(0)->maxMessageBytes(), GameConnection::kMaxMessageBytes);
}

TEST_F(GameConnectionTest, ASecondConnectWhileConnectingAnswersFalseAndLeavesTheFirstAlone) {
  startPeer();
  network.setHandshakeDelay(200);
  beginConnect(std::string(kUrl));
  EXPECT_EQ(connection.state(), ConnectionState::connecting);

  std::optional<bool> second;
  // The second call differs in both address and options, so the checks below would notice either
  // one being taken over.
  scope.spawn(connectInto(connection, "ws://10.0.0.9:41235", {.autoReconnect = true}, second));
  // Answered with no scheduler run in between: the refusal does not wait for the first attempt.
  EXPECT_EQ(second, false);
  EXPECT_TRUE(logs.contains("[GameConnection] Already connected or connecting"));
  EXPECT_EQ(connection.serverUrl(), kUrl);
  EXPECT_FALSE(connection.autoReconnect());

  scheduler.advanceBy(200);
  EXPECT_EQ(connectResult, true);
  std::optional<bool> third;
  scope.spawn(connectInto(connection, std::string(kUrl), {}, third));
  EXPECT_EQ(third, true) << "already connected answers true at once";
  // Three calls to connect, but just one attempt on the network.
  EXPECT_EQ(network.connectAttempts().size(), 1u);
}

TEST_F(GameConnectionTest, AFailedAttemptAnswersFalseAndReportsTheError) {
  struct Case {
    std::string url;
    std::string error;
  };
  // One address is well formed but nobody listens there, the other has the wrong scheme; both must
  // end in the same state with the same form of error.
  for (const auto& c :
       std::vector<Case>{{std::string(kUrl), "Connection refused"}, {"http://nowhere", "Invalid WebSocket address"}}) {
    errors.clear();
    beginConnect(c.url);
    scheduler.runMicrotasks();
    EXPECT_EQ(connectResult, false) << c.url;
    EXPECT_EQ(connection.state(), ConnectionState::disconnected);
    EXPECT_EQ(errors, (std::vector<std::string>{"Connection failed: " + c.error}));
    EXPECT_TRUE(logs.contains("[GameConnection] Connection failed: " + c.error));
  }
  EXPECT_EQ(scheduler.pendingTimers(), 0u) << "no retry without autoReconnect";
}

struct BadFrame {
  const char* name;
  std::string text;
  // Only a part of the expected log line, so a case can check the reason or the quoted raw frame.
  std::string error;
  friend void PrintTo(const BadFrame& c, std::ostream* out) { *out << c.name; }
};

class GameConnectionBadFrames : public GameConnectionTest, public ::testing::WithParamInterface<BadFrame> {};

// A frame that cannot be read must cost nothing but itself: one log line, no message delivered,
// and the link still working for the next frame.
TEST_P(GameConnectionBadFrames, EachIsLoggedOnceAndTheNextGoodFrameIsDelivered) {
  startPeer();
  ASSERT_TRUE(connectNow());
  // Removes the lines written while connecting, so the count concerns the bad frame alone.
  logs.clear();
  peerSends(GetParam().text);
  EXPECT_EQ(logs.count("[GameConnection] Error parsing message: "), 1u);
  EXPECT_TRUE(logs.contains(GetParam().error)) << logs.texts().back();
  EXPECT_TRUE(received.empty());
  peerSends(kPhaseChange);
  EXPECT_EQ(received, (std::vector<std::string>{kPhaseChange}));
  EXPECT_EQ(connection.state(), ConnectionState::connected);
}

// The integer case shows that a game_over winner is read strictly: 1.0 is refused, not converted.
// A frame without a type is reported as type null. The last case checks that a token's value is
// masked before the raw frame is quoted in the log.
INSTANTIATE_TEST_SUITE_P(
    Frames, GameConnectionBadFrames,
    ::testing::Values(BadFrame{"JsonArray", "[1,2]", "(raw: [1,2])"},
                      BadFrame{"NotJson", "hello there", "(raw: hello there)"},
                      BadFrame{"UnknownType", R"({"type":"mystery"})", "Unknown message type: mystery"},
                      BadFrame{"NoType", R"({"winner":1})", "Unknown message type: null"},
                      BadFrame{"StrictIntegerAsReal", R"({"type":"game_over","winner":1.0,"reason":"x"})", "winner"},
                      BadFrame{"TokenInRawFrameIsMasked", R"({"type":"mystery","token":"s3cret"})",
                               R"((raw: {"type":"mystery","token":"***"}))"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameConnectionTest, ABinaryFrameOrAnOversizedOneIsDroppedAndTheLinkStays) {
  startPeer();
  ASSERT_TRUE(connectNow());
  peer->sendBinary("\x01\x02");
  scheduler.runMicrotasks();
  EXPECT_TRUE(logs.contains("Error parsing message: Expected a text frame, got 2 bytes of binary data (raw: <2 bytes"));

  // A valid message padded past the limit: refused before it is read.
  Json padded = PhaseChangeMessage({.phase = "mainPhase", .currentPlayer = 1}).toJson();
  // The padding alone is as long as the limit, so the rest of the message pushes the frame over
  // it.
  padded["padding"] = std::string(GameConnection::kMaxMessageBytes, 'x');
  const std::string oversized = padded.dump();
  peerSends(oversized);
  EXPECT_TRUE(logs.contains(
      fmt::format("[GameConnection] Dropping a message of {} bytes: over the limit of 1048576", oversized.size())));
  EXPECT_TRUE(received.empty());
  peerSends(kPhaseChange);
  EXPECT_EQ(received.size(), 1u);
}

TEST_F(GameConnectionTest, APingIsAnsweredAtOnceEvenWithoutOnMessageAndKeepAlivesNeverReachIt) {
  startPeer();
  ASSERT_TRUE(connectNow());
  // With no callback installed, the pong can only come from the connection itself.
  connection.onMessage = nullptr;
  logs.clear();
  peerSends(PingMessage().encode());
  // peerSends has already run the microtasks once; this run makes sure the reply has reached the
  // peer as well.
  scheduler.runMicrotasks();
  EXPECT_EQ(peerFrames, (std::vector<std::string>{R"({"type":"pong"})"}));
  // A pong is taken without a log line, unlike the phase change below, which is reported as
  // received and then as dropped.
  peerSends(PongMessage().encode());
  EXPECT_FALSE(logs.contains("onMessage is null"));
  EXPECT_FALSE(logs.contains("Received message"));

  peerSends(kPhaseChange);
  EXPECT_TRUE(
      logs.contains(fmt::format("[GameConnection] Received message type=phase_change, {} chars", kPhaseChange.size())));
  EXPECT_TRUE(logs.contains("[GameConnection] WARNING: onMessage is null! Dropping phase_change"));
}

TEST_F(GameConnectionTest, EachMessageGoesToTheCallbackInstalledWhenItArrives) {
  startPeer();
  ASSERT_TRUE(connectNow());
  std::vector<std::string> second;
  connection.onMessage = [&](MessagePtr message) {
    received.push_back(std::string(message->type()));
    // The callback replaces itself while it is running, as a screen handing over to the next one
    // might.
    connection.onMessage = [&](MessagePtr next) { second.push_back(std::string(next->type())); };
  };
  // Both frames are queued before anything is delivered, so a callback looked up once for the
  // whole batch would wrongly receive the second one too.
  peer->sendText(kPhaseChange);
  peer->sendText(GameOverMessage({.winner = 0, .reason = "Draw"}).encode());
  scheduler.runMicrotasks();
  EXPECT_EQ(received, (std::vector<std::string>{"phase_change"}));
  EXPECT_EQ(second, (std::vector<std::string>{"game_over"}));
}

TEST_F(GameConnectionTest, AnExceptionInOnMessageIsLoggedAndListeningGoesOn) {
  startPeer();
  ASSERT_TRUE(connectNow());
  connection.onMessage = [&](MessagePtr message) {
    // An exception from the receiver is logged in the same form as a parse error, raw frame
    // included, and must not end the listening.
    if (message->type() == PhaseChangeMessage::kType) throw std::runtime_error("screen not ready");
    received.push_back(std::string(message->type()));
  };
  peerSends(kPhaseChange);
  EXPECT_TRUE(logs.contains("[GameConnection] Error parsing message: screen not ready (raw: " + kPhaseChange + ")"));
  peerSends(GameOverMessage({.winner = 1, .reason = "Champion fell"}).encode());
  EXPECT_EQ(received, (std::vector<std::string>{"game_over"}));
}

TEST_F(GameConnectionTest, PingsEvery15SecondsAndNeverTimesOutOnMissingPongs) {
  startPeer();
  ASSERT_TRUE(connectNow());
  // One millisecond short of the interval, so the ping is pinned to exactly 15 seconds.
  scheduler.advanceBy(14'999);
  EXPECT_TRUE(peerFrames.empty());
  scheduler.advanceBy(1);
  EXPECT_EQ(peerFrames, (std::vector<std::string>{R"({"type":"ping"})"}));
  EXPECT_TRUE(logs.contains("[GameConnection] Sending ping: 15 chars"));
  scheduler.advanceBy(60'000);
  // One ping at 15 seconds and four more in the next 60. The peer never answers any of them, and
  // the link still counts as connected.
  EXPECT_EQ(peerFrames.size(), 5u);
  EXPECT_EQ(connection.state(), ConnectionState::connected);
}

TEST_F(GameConnectionTest, SendWritesOneTextFrameAndLogsItsLength) {
  startPeer();
  ASSERT_TRUE(connectNow());
  const auto action = GameActionMessage::endPhase();
  connection.send(action);
  // The frame reaches the peer only after this run, although send has already returned.
  scheduler.runMicrotasks();
  EXPECT_EQ(peerFrames, (std::vector<std::string>{action.encode()}));
  EXPECT_TRUE(logs.contains(fmt::format("[GameConnection] Sending game_action: {} chars", action.encode().size())));
}

TEST_F(GameConnectionTest, SendWhileReconnectingIsLoggedAndNothingIsSentOnceTheLinkIsBack) {
  startPeer();
  ASSERT_TRUE(connectNow({.autoReconnect = true}));
  peer->close();
  scheduler.runMicrotasks();
  EXPECT_EQ(connection.state(), ConnectionState::reconnecting);
  EXPECT_EQ(disconnects, (std::vector<std::string>{"Connection closed"}));
  EXPECT_TRUE(logs.contains("[GameConnection] Stream closed"));

  // The link is down and a retry is waiting. The action is dropped, not queued, so the caller must
  // send it again if it still matters.
  connection.send(GameActionMessage::endPhase());
  EXPECT_TRUE(
      logs.contains("[GameConnection] Cannot send: not connected (state=ConnectionState.reconnecting, channel=false)"));

  // The first retry is due 500 ms after the loss.
  scheduler.advanceBy(500);
  EXPECT_EQ(connection.state(), ConnectionState::connected);
  EXPECT_EQ(linksAccepted, 2);
  EXPECT_TRUE(peerFrames.empty()) << "nothing was queued while the link was down";
  EXPECT_TRUE(errors.empty());
}

TEST_F(GameConnectionTest, RetriesBackOffFrom500MsAndStopAfterFiveFailures) {
  startPeer();
  ASSERT_TRUE(connectNow({.autoReconnect = true}));
  // Listening stops before the link is closed, so every retry finds nobody there.
  stopPeer();
  peer->close();
  scheduler.runMicrotasks();
  const auto droppedAt = scheduler.now();
  EXPECT_EQ(network.connectAttempts().size(), 1u);

  // Each wait starts when the attempt before it has failed, so the due times add up: 500, 1500,
  // 3500, 7500 and 15500 ms after the loss.
  std::int64_t due = droppedAt;
  std::size_t attempts = 1;
  for (const std::int64_t delay : {500, 1000, 2000, 4000, 8000}) {
    due += delay;
    // Checking 1 ms early and then on time shows that each retry comes neither sooner nor later
    // than its delay.
    scheduler.advanceTo(due - 1);
    EXPECT_EQ(network.connectAttempts().size(), attempts) << "before the retry due at +" << delay;
    scheduler.advanceTo(due);
    EXPECT_EQ(network.connectAttempts().size(), ++attempts) << "the retry due at +" << delay;
  }
  for (int n = 1; n <= 5; ++n) {
    // The shift doubles the delay with each attempt: 500 << 0 is 500 and 500 << 4 is 8000.
    EXPECT_TRUE(logs.contains(fmt::format("[GameConnection] Reconnecting in {}ms (attempt {}/5)", 500 << (n - 1), n)));
  }
  EXPECT_TRUE(logs.contains("[GameConnection] Max reconnect attempts reached"));
  EXPECT_EQ(connection.state(), ConnectionState::disconnected);
  // Every failed retry reports its own error, and giving up adds one more at the end.
  std::vector<std::string> expected(5, "Connection failed: Connection refused");
  expected.push_back("Max reconnect attempts reached");
  EXPECT_EQ(errors, expected);
  // The loss is reported once; failed retries are errors, not further disconnects.
  EXPECT_EQ(disconnects.size(), 1u);
  scheduler.advanceBy(60'000);
  // The first connect plus five retries.
  EXPECT_EQ(network.connectAttempts().size(), 6u) << "no attempt after the last";
}

TEST_F(GameConnectionTest, ASuccessfulRetryGivesTheNextLossFiveFreshAttempts) {
  startPeer();
  ASSERT_TRUE(connectNow({.autoReconnect = true}));
  stopPeer();
  peer->close();
  scheduler.advanceBy(500);  // first retry fails
  // The count goes up when a retry is scheduled, not when it runs: 1 at the loss, and 2 once the
  // first retry has failed and the second is waiting.
  EXPECT_EQ(connection.reconnectAttempts(), 2);
  startPeer();
  scheduler.advanceBy(1000);  // second retry succeeds
  EXPECT_EQ(connection.state(), ConnectionState::connected);
  // Success resets the count, so the next loss starts again with the 500 ms delay.
  EXPECT_EQ(connection.reconnectAttempts(), 0);

  peer->close();
  scheduler.runMicrotasks();
  EXPECT_TRUE(logs.contains("[GameConnection] Reconnecting in 500ms (attempt 1/5)"));
  EXPECT_EQ(disconnects, (std::vector<std::string>{"Connection closed", "Connection closed"}));
}

TEST_F(GameConnectionTest, DisconnectDuringTheWaitBeforeARetryCancelsItQuietly) {
  startPeer();
  ASSERT_TRUE(connectNow({.autoReconnect = true}));
  stopPeer();
  peer->close();
  scheduler.runMicrotasks();
  connection.disconnect();
  EXPECT_TRUE(logs.contains("[GameConnection] Disconnected"));
  // Well past the 15.5 seconds that a full series of retries would take.
  scheduler.advanceBy(30'000);
  EXPECT_EQ(network.connectAttempts().size(), 1u);
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(connection.state(), ConnectionState::disconnected);
  // An explicit disconnect also switches automatic reconnection off, so nothing later brings the
  // link back.
  EXPECT_FALSE(connection.autoReconnect());
}

TEST_F(GameConnectionTest, AStreamErrorOrAFailedSendEndsTheLinkWithItsReason) {
  startPeer();
  ASSERT_TRUE(connectNow());
  // Client ends are numbered in the order they connected, so 0 is the first link and 1 the one
  // opened below.
  network.clientEnd(0)->breakWith("connection reset");
  scheduler.runMicrotasks();
  EXPECT_TRUE(logs.contains("[GameConnection] Stream error: connection reset"));
  EXPECT_EQ(disconnects, (std::vector<std::string>{"Stream error: connection reset"}));
  EXPECT_EQ(connection.state(), ConnectionState::disconnected);

  ASSERT_TRUE(connectNow());
  network.clientEnd(1)->failSendsWith("broken pipe");
  connection.send(GameActionMessage::endPhase());
  EXPECT_TRUE(logs.contains("[GameConnection] Send error: broken pipe"));
  EXPECT_EQ(disconnects.back(), "Send failed: broken pipe");
  // Checked before the scheduler runs: a failed send ends the link within the call to send itself.
  EXPECT_EQ(connection.state(), ConnectionState::disconnected);
  // The closing has to travel to the other end, which takes a microtask run.
  scheduler.runMicrotasks();
  EXPECT_FALSE(peer->isOpen()) << "the abandoned link was closed";
}

// The handshake cannot be recalled once it has begun, so a link may still open after the caller
// has given up. It must then be closed and not adopted, or the connection would come back to life
// unasked.
TEST_F(GameConnectionTest, DisconnectWhileConnectingAnswersFalseAndClosesALateLink) {
  startPeer();
  network.setHandshakeDelay(300);
  beginConnect(std::string(kUrl));
  connection.disconnect();
  // The waiting caller gets its answer at once, not after the 300 ms handshake.
  EXPECT_EQ(connectResult, false);
  scheduler.advanceBy(300);
  scheduler.runMicrotasks();
  EXPECT_EQ(connection.state(), ConnectionState::disconnected);
  ASSERT_TRUE(peer);
  EXPECT_FALSE(peer->isOpen()) << "the link that opened after all was closed again";
  // The link was never up from the caller's point of view, so there is no loss to report.
  EXPECT_TRUE(disconnects.empty());
}

TEST_F(GameConnectionTest, ACallbackMayDisconnectAndNoRetryFollows) {
  startPeer();
  ASSERT_TRUE(connectNow({.autoReconnect = true}));
  connection.onDisconnected = [&](const std::string& reason) {
    disconnects.push_back(reason);
    // Runs while the connection is still handling the loss. Whether to retry must therefore be
    // decided with this call taken into account, or a retry would follow a deliberate disconnect.
    connection.disconnect();
  };
  peer->close();
  scheduler.advanceBy(20'000);
  EXPECT_EQ(disconnects.size(), 1u);
  EXPECT_EQ(network.connectAttempts().size(), 1u);
  EXPECT_EQ(connection.state(), ConnectionState::disconnected);
}

// The game server numbers a seat's frames: one the connection holds already is dropped, one after a
// gap is taken and the gap logged, and a frame without a number is read as it comes.
TEST_F(GameConnectionTest, ANumberedFrameItHoldsAlreadyIsDroppedAndAnUnnumberedOneIsRead) {
  startPeer();
  ASSERT_TRUE(connectNow());
  // The turn repeats the frame's number, so the received texts show which frames got through.
  const auto hash = [](std::int64_t turn) { return StateHashMessage({.turn = turn, .hash = "ab"}); };
  // Frames 0 and 1 are new; the second 1 and the late 0 are not above the last number held and are
  // dropped.
  for (const std::int64_t number : {0, 1, 1, 0}) peerSends(hash(number).encodeNumbered(number));
  peerSends(kPhaseChange);
  peerSends(hash(3).encodeNumbered(3));
  // Frame 3 was taken despite the gap, so the missing frame 2 now counts as old and cannot fill
  // it.
  peerSends(hash(2).encodeNumbered(2));
  // The callback sees the plain messages: the frame number does not appear when they are encoded
  // again.
  EXPECT_EQ(received, (std::vector<std::string>{hash(0).encode(), hash(1).encode(), kPhaseChange, hash(3).encode()}));
  EXPECT_EQ(connection.lastFrame(), 3);
  EXPECT_TRUE(logs.contains("[GameConnection] Dropping frame 1: frames up to 1 are here already"));
  EXPECT_TRUE(logs.contains("[GameConnection] Dropping frame 0: frames up to 1 are here already"));
  EXPECT_TRUE(logs.contains("[GameConnection] Frame 3 follows frame 1: the frames between are missing"));
  EXPECT_TRUE(logs.contains("[GameConnection] Dropping frame 2: frames up to 3 are here already"));
}

// A retry on the seat's address names the last frame it holds, so that the server sends exactly the
// frames after it; a join, or another address, starts the numbers over.
TEST_F(GameConnectionTest, EachRetryOnTheSeatsAddressNamesTheLastFrameItHolds) {
  const std::string seat = "ws://127.0.0.1:41235/?seatKey=SEAT-KEY-42";
  startPeer();
  beginConnect(std::string(kUrl), {.autoReconnect = true});
  scheduler.runMicrotasks();
  peerSends(StateHashMessage({.turn = 1, .hash = "ab"}).encodeNumbered(4));
  peer->close();
  scheduler.advanceBy(500);
  ASSERT_EQ(connection.state(), ConnectionState::connected);
  // This address has no query, so the number is added with "?"; the seat's address below already
  // has one and gets "&".
  EXPECT_EQ(network.connectAttempts().back(), "ws://127.0.0.1:41235?lastSeq=4");

  connection.disconnect();
  beginConnect(seat, {.autoReconnect = true});
  scheduler.runMicrotasks();
  EXPECT_EQ(network.connectAttempts().back(), seat) << "another seat's frames are its own";
  for (const std::int64_t number : {0, 1, 2})
    peerSends(StateHashMessage({.turn = 1, .hash = "ab"}).encodeNumbered(number));
  peer->close();
  scheduler.advanceBy(500);
  ASSERT_EQ(connection.state(), ConnectionState::connected);
  EXPECT_EQ(network.connectAttempts().back(), seat + "&lastSeq=2");
  EXPECT_FALSE(logs.contains("SEAT-KEY-42")) << "the address is logged without its query";
  EXPECT_FALSE(logs.contains("lastSeq"));

  EXPECT_EQ(connection.lastFrame(), 2) << "the retry kept its number";
  // A join makes the server number from the start again. If the old number 2 were kept, the new
  // frame 0 would be dropped as already held.
  connection.send(JoinRequest({.playerName = "Ada", .version = "1.0.0", .token = "t", .roomId = "r"}));
  EXPECT_EQ(connection.lastFrame(), std::nullopt) << "the server sends the start and every frame again";
  peerSends(StateHashMessage({.turn = 1, .hash = "ab"}).encodeNumbered(0));
  EXPECT_EQ(connection.lastFrame(), 0);
}

TEST_F(GameConnectionTest, DisposeEndsTheLinkAndTimersWithoutALogLine) {
  startPeer();
  ASSERT_TRUE(connectNow({.autoReconnect = true}));
  // Cleared so that the check below sees only what dispose writes, which must be nothing;
  // disconnect, by contrast, logs a line.
  logs.clear();
  connection.dispose();
  // Covers the keep-alive timer, which would otherwise fire on a disposed connection.
  EXPECT_EQ(scheduler.pendingTimers(), 0u);
  EXPECT_TRUE(logs.lines().empty());
  scheduler.runMicrotasks();
  EXPECT_FALSE(peer->isOpen());
  EXPECT_TRUE(disconnects.empty());
  // Disposal is final: a later connect answers false without trying the network, although the peer
  // is still listening.
  beginConnect(std::string(kUrl));
  EXPECT_EQ(connectResult, false);
  EXPECT_EQ(network.connectAttempts().size(), 1u);
}

}  // namespace
}  // namespace zv
