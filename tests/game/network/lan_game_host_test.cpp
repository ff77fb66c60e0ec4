/*
 * Plays the remote player against a LanGameHost over an in-memory WebSocket network. A test starts
 * the host, connects or joins a TestClient, sends messages from either side and then compares the
 * frames the client got, the callbacks the fixture recorded and the captured log. Two states run
 * through the tests: who holds the single client seat, and whether the match is over; stopping and
 * starting the host resets both. Frames travel as scheduler microtasks, so results on the far side
 * show only after runMicrotasks.
 */
#include "game/network/lan_game_host.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/async/virtual_scheduler.h"
#include "core/async/wait.h"
#include "core/log/log_capture.h"
#include "core/platform/memory_web_socket.h"
#include "game/network/match_messages.h"

namespace zv {
namespace {

constexpr std::string_view kHostUrl = "ws://127.0.0.1:41235";

// A client of the host: the test's end of one in-memory link.
struct TestClient {
  std::shared_ptr<WebSocket> socket;
  Subscription listener;
  std::vector<std::string> frames;
  bool closed = false;

  void send(const GameMessage& message) { socket->sendText(message.encode()); }
};

class LanGameHostTest : public ::testing::Test {
 protected:
  // Turns the three callbacks into plain records, so a test can check how often and in what order
  // they ran. Actions are kept in encoded form, which makes them comparable as text.
  LanGameHostTest() {
    host.onPlayerJoined = [this](const std::string& name) { joined.push_back(name); };
    host.onPlayerLeft = [this] { ++left; };
    host.onClientAction = [this](const GameActionMessage& action) { actions.push_back(action.encode()); };
  }

  void startHosting() { runToCompletion(scheduler, host.startHosting()); }

  // Opens a link without joining, which is enough to take the host's seat. Frames sent by the host
  // during the connection, such as a rejection, are already in frames when this returns.
  std::unique_ptr<TestClient> connectClient() {
    auto client = std::make_unique<TestClient>();
    auto opened = network.connect(std::string(kHostUrl), 1 << 20);
    scheduler.runMicrotasks();
    // EXPECT and not ASSERT, since ASSERT returns without a value and cannot be used in a function
    // that returns one. On failure the client comes back with a null socket.
    EXPECT_TRUE(opened.isCompleted() && !opened.hasError());
    if (!opened.isCompleted() || opened.hasError()) return client;
    client->socket = opened.value();
    auto* raw = client.get();
    client->listener = client->socket->listen({
        .onFrame = [raw](const WebSocketFrame& frame) { raw->frames.push_back(frame.payload); },
        .onClosed = [raw] { raw->closed = true; },
    });
    // The first run completes the connection; this second one delivers what was waiting for a
    // listener, so a refused client has its rejection and its closed flag set.
    scheduler.runMicrotasks();
    return client;
  }

  // Also waits for the answer, so frames normally starts with the host's join_accepted. Tests that
  // count later frames clear it first.
  std::unique_ptr<TestClient> joinClient(std::string name = "Ada") {
    auto client = connectClient();
    client->send(JoinRequest({.playerName = std::move(name), .version = "0.1.0"}));
    scheduler.runMicrotasks();
    return client;
  }

  VirtualScheduler scheduler;
  MemoryWebSocketNetwork network{scheduler};
  log::ScopedCapture logs;
  // The fixed seed makes the room id the same in each run, yet the tests read it from the host and
  // do not write it out.
  LanGameHost host{network, Random(7)};
  std::vector<std::string> joined;
  int left = 0;
  std::vector<std::string> actions;
};

TEST_F(LanGameHostTest, TheRoomIdIsSixCharactersFromItsOwnSourceFixedAtConstruction) {
  EXPECT_EQ(host.roomId().size(), LanGameHost::kRoomIdLength);
  EXPECT_EQ(host.roomId().find_first_not_of(LanGameHost::kRoomIdAlphabet), std::string::npos);
  // These extra hosts are never started, so the id must already be settled in the constructor,
  // without a port being bound.
  EXPECT_EQ(LanGameHost(network, Random(7)).roomId(), host.roomId()) << "the same source gives the same id";
  EXPECT_NE(LanGameHost(network, Random(8)).roomId(), host.roomId());
  EXPECT_FALSE(host.isHosting());
}

TEST_F(LanGameHostTest, StartingBindsTheLanPortOnceAndLogsTheRoom) {
  startHosting();
  EXPECT_TRUE(host.isHosting());
  EXPECT_TRUE(network.isListening(41235));
  EXPECT_TRUE(logs.contains("[LanGameHost] Hosting on port 41235 (room: " + host.roomId() + ")"));
  // A second start while hosting is not an error: it logs a line and leaves the running server
  // alone, so the port is bound and reported once.
  startHosting();
  EXPECT_TRUE(logs.contains("[LanGameHost] Already hosting"));
  EXPECT_EQ(logs.count("Hosting on port"), 1u);
}

TEST_F(LanGameHostTest, APortThatCannotBeBoundIsLoggedAndRaised) {
  // Occupies the host's port on the same in-memory network, so the bind fails just as it would
  // with another program there.
  auto squatter = network.listen("0.0.0.0", 41235, 1024, {});
  EXPECT_THROW(startHosting(), NetworkError);
  EXPECT_TRUE(logs.contains("[LanGameHost] Failed to start hosting: Address already in use"));
  EXPECT_FALSE(host.isHosting());
}

TEST_F(LanGameHostTest, AJoinIsAcceptedAsPlayerTwoWithTheRoomId) {
  startHosting();
  auto client = joinClient("Ada");
  EXPECT_TRUE(logs.contains("[LanGameHost] New WebSocket connection"));
  EXPECT_TRUE(logs.contains("[LanGameHost] Player joined: Ada (version: 0.1.0)"));
  ASSERT_EQ(client->frames.size(), 1u);
  // The decoded message stays in a named variable because accepted points into it. The cast gives
  // null for another message type, hence the ASSERT before the fields are read.
  const auto answer = GameMessage::decode(client->frames[0]);
  const auto* accepted = answer->as<JoinAccepted>();
  ASSERT_NE(accepted, nullptr);
  EXPECT_EQ(accepted->playerNumber, 2);
  EXPECT_EQ(accepted->roomId, host.roomId());
  EXPECT_EQ(joined, (std::vector<std::string>{"Ada"}));
  EXPECT_EQ(host.clientName(), "Ada");
}

TEST_F(LanGameHostTest, TheAcceptanceNamesTheHostingPlayerWhenTheHostHasAName) {
  // Uses a port of its own, so this host and the fixture's can both listen on one network in the
  // second half of the test.
  LanGameHost named(network, Random(7), LanGameHostOptions{.port = 41240, .hostName = "Ann"});
  runToCompletion(scheduler, named.startHosting());
  auto opened = network.connect("ws://127.0.0.1:41240", 1 << 20);
  scheduler.runMicrotasks();
  std::vector<std::string> frames;
  const Subscription listening =
      opened.value()->listen({.onFrame = [&frames](const WebSocketFrame& frame) { frames.push_back(frame.payload); }});
  opened.value()->sendText(JoinRequest({.playerName = "Bo", .version = "0.1.0"}).encode());
  scheduler.runMicrotasks();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(GameMessage::decode(frames[0])->as<JoinAccepted>()->hostName, "Ann");

  startHosting();
  auto client = joinClient();
  ASSERT_EQ(client->frames.size(), 1u);
  // The key is left out altogether and not sent as an empty string, so a client can tell that
  // there is no name.
  EXPECT_EQ(client->frames[0].find("host_name"), std::string::npos) << "a host without a name names nobody";
}

struct LanGameHostNameCase {
  const char* label;
  std::string sent;
  std::string kept;
  // Lets a failing case print its label in place of the raw struct. As a friend it is found by
  // argument-dependent lookup, which is how the test library looks for it.
  friend void PrintTo(const LanGameHostNameCase& c, std::ostream* out) { *out << c.label; }
};

// Adds the parameter to the ordinary fixture, so the name cases use the same host, network and
// helpers as the other tests.
class LanGameHostNames : public LanGameHostTest, public ::testing::WithParamInterface<LanGameHostNameCase> {};

TEST_P(LanGameHostNames, TheJoiningNameIsCutTo32UnitsThenTrimmed) {
  startHosting();
  auto client = joinClient(GetParam().sent);
  EXPECT_EQ(joined, (std::vector<std::string>{GetParam().kept}));
}

// The order of the two steps shows in SpacesAtTheCut: 30 letters, 3 spaces and 4 letters are cut
// to 30 letters and 2 spaces, then trimmed to 30 letters; trimming first would leave the two
// spaces. A name with nothing left becomes "Player". The last case has a four-byte character
// crossing the limit after 31 letters; it is dropped whole, not split. Labels become test names,
// so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Rule, LanGameHostNames,
    ::testing::Values(LanGameHostNameCase{"Long", std::string(40, 'n'), std::string(32, 'n')},
                      LanGameHostNameCase{"OnlySpaces", "     ", "Player"}, LanGameHostNameCase{"Empty", "", "Player"},
                      LanGameHostNameCase{"PaddedBothSides", "  Bo  ", "Bo"},
                      LanGameHostNameCase{"SpacesAtTheCut", std::string(30, 'a') + "   zzzz", std::string(30, 'a')},
                      LanGameHostNameCase{"WideCharacterAtTheCut", std::string(31, 'w') + "\xF0\x9F\x8C\x9F",
                                          std::string(31, 'w')}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(LanGameHostTest, ASecondConnectionGetsGameIsFullAndIsClosedWhileTheFirstNoticesNothing) {
  startHosting();
  auto first = connectClient();  // not yet joined: the seat is taken all the same
  auto second = connectClient();
  EXPECT_TRUE(logs.contains("[LanGameHost] Rejecting connection: already have a client"));
  EXPECT_EQ(second->frames, (std::vector<std::string>{R"({"type":"join_rejected","reason":"Game is full"})"}));
  EXPECT_TRUE(second->closed);
  EXPECT_TRUE(first->frames.empty());
  EXPECT_FALSE(first->closed);
  // The first client can still join after the refusal, so turning away the second connection must
  // not touch the seat or its state.
  first->send(JoinRequest({.playerName = "Ada", .version = "0.1.0"}));
  scheduler.runMicrotasks();
  EXPECT_EQ(joined, (std::vector<std::string>{"Ada"}));
  EXPECT_EQ(left, 0);
}

TEST_F(LanGameHostTest, AGameActionBeforeTheJoinNeverReachesTheMatch) {
  startHosting();
  auto client = connectClient();
  client->send(GameActionMessage::endPhase());
  scheduler.runMicrotasks();
  EXPECT_TRUE(actions.empty());
  EXPECT_TRUE(logs.contains("[LanGameHost] Dropping game_action before join"));

  // Join and action are sent back to back before the host runs. They are handled in order, so the
  // action counts, and a single recorded action shows that the early one was discarded and not
  // kept for later.
  client->send(JoinRequest({.playerName = "Ada", .version = "0.1.0"}));
  client->send(GameActionMessage::endPhase());
  scheduler.runMicrotasks();
  EXPECT_EQ(actions, (std::vector<std::string>{GameActionMessage::endPhase().encode()}));
}

TEST_F(LanGameHostTest, EachClientMessageTypeGetsItsOwnHandling) {
  startHosting();
  auto client = joinClient();
  // Clears the acceptance and the lines of the join, so the exact frame list and the count of five
  // lines below cover these seven messages only.
  client->frames.clear();
  logs.clear();

  client->send(PingMessage());
  client->send(PongMessage());
  client->send(UnitTurnMessage({.unitId = "u_17"}));
  client->send(PlayerReady({.championId = "", .castleId = "", .deckCardIds = {}}));
  client->send(GameOverMessage({.winner = 1, .reason = "x"}));
  // A known type with text where a number belongs; the next one is not JSON at all. Both end as
  // parse errors and neither costs the client its connection.
  client->socket->sendText(R"({"type":"join_accepted","player_number":"two","room_id":"r"})");
  client->socket->sendText("][");
  scheduler.runMicrotasks();

  EXPECT_EQ(client->frames, (std::vector<std::string>{R"({"type":"pong"})"}));
  EXPECT_TRUE(logs.contains("[LanGameHost] Unhandled client message: PongMessage"));
  EXPECT_TRUE(logs.contains(
      "[LanGameHost] Client sent UnitTurnMessage for u_17 (CLIENT waiting for HOST to act with this unit)"));
  EXPECT_TRUE(logs.contains("[LanGameHost] Unhandled client message: GameOverMessage"));
  EXPECT_EQ(logs.count("[LanGameHost] Error parsing client message: "), 2u);
  // The five are one for pong, one for unit_turn, one for game_over and two parse errors. Ping is
  // answered with a pong and logs nothing.
  EXPECT_EQ(logs.lines().size(), 5u) << "player_ready is taken without a word";
  EXPECT_TRUE(host.hasClient());
}

TEST_F(LanGameHostTest, BinaryAndOversizedFramesAreDroppedAndTheClientStays) {
  startHosting();
  auto client = joinClient();
  logs.clear();
  // The cast reaches sendBinary on the in-memory socket. The payload is a valid action from a
  // joined client, so it would show up in actions if the host read binary frames as text.
  std::dynamic_pointer_cast<MemoryWebSocket>(client->socket)->sendBinary(GameActionMessage::endPhase().encode());
  Json oversized = GameActionMessage::endPhase().toJson();
  oversized["padding"] = std::string(LanGameHost::kMaxMessageBytes, 'x');
  client->socket->sendText(oversized.dump());
  scheduler.runMicrotasks();
  EXPECT_TRUE(actions.empty());
  // Just the oversized frame is logged; the binary one is dropped without a line.
  ASSERT_EQ(logs.lines().size(), 1u);
  EXPECT_TRUE(logs.contains("[LanGameHost] Dropping a client message of "));
  EXPECT_TRUE(host.hasClient());
}

TEST_F(LanGameHostTest, SendingToTheClientNeedsOneAndAFailedSendMeansItIsGone) {
  startHosting();
  host.sendToClient(PhaseChangeMessage({.phase = "mainPhase", .currentPlayer = 1}));
  EXPECT_TRUE(logs.contains("[LanGameHost] Cannot send: no client connected"));

  auto client = joinClient();
  client->frames.clear();
  const GameStartMessage start({.yourPlayer = 2, .p1Champion = "c1", .p2Champion = "c2", .seed = 99});
  host.sendToClient(start);
  scheduler.runMicrotasks();
  EXPECT_EQ(client->frames, (std::vector<std::string>{start.encode()}));

  // peer() of the first client link is the host's own end, so the next send fails inside the host
  // and not at the client.
  network.clientEnd(0)->peer()->failSendsWith("broken pipe");
  host.sendToClient(start);
  // No microtasks run between the send and these checks: the failed send gives up the client and
  // calls onPlayerLeft before sendToClient returns.
  EXPECT_TRUE(logs.contains("[LanGameHost] Send error: broken pipe"));
  EXPECT_TRUE(logs.contains("[LanGameHost] Client \"Ada\" disconnected"));
  EXPECT_EQ(left, 1);
  EXPECT_FALSE(host.hasClient());
}

TEST_F(LanGameHostTest, AfterTheClientLeavesANewOneCanConnectAndJoin) {
  startHosting();
  auto first = joinClient("Ada");
  first->socket->close();
  scheduler.runMicrotasks();
  EXPECT_TRUE(logs.contains("[LanGameHost] Client disconnected"));
  EXPECT_TRUE(logs.contains("[LanGameHost] Client \"Ada\" disconnected"));
  EXPECT_EQ(left, 1);
  // The name goes with the client, so it must be read before that if it is still needed.
  EXPECT_EQ(host.clientName(), std::nullopt);

  auto second = joinClient("Bo");
  EXPECT_EQ(joined, (std::vector<std::string>{"Ada", "Bo"}));
  EXPECT_EQ(left, 1);
}

// A LAN match has no way back in: once it is over (its game_over sent, or its player gone after its
// start) the host takes nobody into it, so a player whose game restarted does not wait there for a
// start that never comes.
TEST_F(LanGameHostTest, OnceItsMatchIsOverTheHostRefusesEveryJoinWithTheMatchIsOver) {
  const GameStartMessage start({.yourPlayer = 2, .p1Champion = "c1", .p2Champion = "c2", .seed = 99});
  const GameOverMessage over = GameOverMessage::announce(Player::player1, "Ada's Champion was defeated!");
  struct Case {
    const char* label;
    bool sendStart;
    bool sendOver;
    bool clientLeaves;
  };
  // Each case brings the match to its end by another route: by game_over with or without a start,
  // or by the player leaving once the start was sent. The last one shows that game_over is enough
  // without a start.
  for (const Case& c : {Case{"game over, the player still there", true, true, false},
                        Case{"game over, the player gone", true, true, true},
                        Case{"the player gone after the start", true, false, true},
                        Case{"game over before any start", false, true, false}}) {
    SCOPED_TRACE(c.label);
    startHosting();
    auto first = joinClient("Ada");
    if (c.sendStart) host.sendToClient(start);
    if (c.sendOver) host.sendToClient(over);
    // Closed after the messages were sent but before the scheduler runs, so the start already
    // counts when the host notices the departure.
    if (c.clientLeaves) first->socket->close();
    scheduler.runMicrotasks();
    EXPECT_TRUE(host.isMatchOver());
    // Forgets the first, legitimate join, so any name found later would be one that was let into a
    // finished match.
    joined.clear();

    auto late = connectClient();
    EXPECT_TRUE(logs.contains("[LanGameHost] Rejecting connection: the match is over"));
    EXPECT_EQ(late->frames, (std::vector<std::string>{R"({"type":"join_rejected","reason":"The match is over"})"}));
    EXPECT_TRUE(late->closed);
    EXPECT_TRUE(joined.empty());
    EXPECT_EQ(host.hasClient(), !c.clientLeaves) << "a refused socket never becomes the client";

    // The player who stayed keeps the connection, but actions are ignored and a repeated join on
    // the same socket gets the rejection that a newcomer gets.
    if (!c.clientLeaves) {
      first->frames.clear();
      actions.clear();
      first->send(GameActionMessage::endPhase());
      first->send(JoinRequest({.playerName = "Ada", .version = "0.1.0"}));
      scheduler.runMicrotasks();
      EXPECT_TRUE(actions.empty()) << "the finished match hears no more actions";
      EXPECT_EQ(first->frames, (std::vector<std::string>{R"({"type":"join_rejected","reason":"The match is over"})"}));
      EXPECT_TRUE(joined.empty());
    }
    // The same host serves all four cases, so it has to be stopped here for the next startHosting
    // to begin a fresh match.
    runToCompletion(scheduler, host.stopHosting());
  }
}

TEST_F(LanGameHostTest, APlayerWhoLeavesBeforeTheStartIsReplacedAndAStartThatReachesNobodyEndsTheMatch) {
  startHosting();
  auto first = joinClient("Ada");
  first->socket->close();
  scheduler.runMicrotasks();
  EXPECT_FALSE(host.isMatchOver()) << "nothing has started: the seat is free again";
  auto second = joinClient("Bo");
  EXPECT_EQ(joined, (std::vector<std::string>{"Ada", "Bo"}));
  second->socket->close();
  scheduler.runMicrotasks();

  // The seat is empty at this point, Bo having left before the start. Unlike the earlier
  // departures, this closes the match, and the next connection is refused although nobody is
  // seated.
  host.sendToClient(GameStartMessage({.yourPlayer = 2, .seed = 99}));
  EXPECT_TRUE(host.isMatchOver()) << "a start sent to nobody is lost, and with it the match";
  auto late = connectClient();
  EXPECT_EQ(late->frames, (std::vector<std::string>{R"({"type":"join_rejected","reason":"The match is over"})"}));
  EXPECT_EQ(joined, (std::vector<std::string>{"Ada", "Bo"}));
}

TEST_F(LanGameHostTest, AClientErrorIsLoggedAndCountsAsLeaving) {
  startHosting();
  auto client = joinClient();
  // Breaks the host's end of the link. The error and the loss of the link it implies must be
  // reported as one departure, not two.
  network.clientEnd(0)->peer()->breakWith("connection reset");
  scheduler.runMicrotasks();
  EXPECT_TRUE(logs.contains("[LanGameHost] Client error: connection reset"));
  EXPECT_EQ(left, 1);
}

TEST_F(LanGameHostTest, StoppingClosesClientAndServerWithoutOnPlayerLeftAndHostingCanStartAgain) {
  startHosting();
  auto client = joinClient();
  runToCompletion(scheduler, host.stopHosting());
  EXPECT_TRUE(logs.contains("[LanGameHost] Stopped hosting"));
  EXPECT_TRUE(client->closed);
  EXPECT_FALSE(network.isListening(41235));
  EXPECT_FALSE(host.isHosting());
  // onPlayerLeft is for a player who goes away by himself; when the host ends the session, its
  // owner already knows.
  EXPECT_EQ(left, 0);
  startHosting();
  EXPECT_TRUE(network.isListening(41235));
  EXPECT_FALSE(host.isMatchOver());
}

TEST_F(LanGameHostTest, HostingAgainAfterAFinishedMatchTakesAPlayerForTheNextOne) {
  startHosting();
  auto client = joinClient("Ada");
  // Sending game_over marks the match as finished, and the stop and start that follow must clear
  // the mark, or Bo would be refused.
  host.sendToClient(GameOverMessage::announce(Player::player2, "x"));
  runToCompletion(scheduler, host.stopHosting());
  startHosting();
  EXPECT_FALSE(host.isMatchOver());
  auto next = joinClient("Bo");
  EXPECT_EQ(joined, (std::vector<std::string>{"Ada", "Bo"}));
}

TEST_F(LanGameHostTest, ARequestThatIsNoUpgradeGets400AndTheServerKeepsRunning) {
  startHosting();
  // A plain request fails for its sender alone: it gets status 400 and the host logs a server
  // error, but the listener stays open and the next client can join.
  EXPECT_EQ(network.sendPlainRequest(41235), 400);
  scheduler.runMicrotasks();
  EXPECT_TRUE(logs.contains(std::string("[LanGameHost] Server error: ") + std::string(kNotAnUpgradeRequest)));
  auto client = joinClient();
  EXPECT_EQ(joined.size(), 1u);
}

}  // namespace
}  // namespace zv
