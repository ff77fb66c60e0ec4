/*
 * Drives LanJoinState without any widgets, over an in-memory network and a virtual clock. The
 * fixture holds the network, the player's choice and the state; its helpers start a real host,
 * inject discovery datagrams and open the state under test. A join ends in one of two places the
 * tests read: the callback that fills handedOver, or the state's errorText(). Time and queued work
 * move when a test runs microtasks or advances the scheduler, so a check placed before such a call
 * sees the state in mid-attempt.
 */
#include "screens/online/lan_join_state.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/task_scope.h"
#include "core/async/virtual_scheduler.h"
#include "core/log/log_capture.h"
#include "game/network/lan_game_host.h"
#include "game/network/setup_messages.h"
#include "support/lan_test_network.h"

namespace zv {
namespace {

TEST(LanAddressParseTest, AHostAloneOrWithAPortThatIsNoNumberGoesToTheGamePort) {
  struct Case {
    const char* typed;
    std::optional<LanTypedAddress> expected;
  };
  const Case cases[] = {
      {"10.0.0.5", LanTypedAddress{"ws://10.0.0.5:41235", "10.0.0.5"}},
      {"10.0.0.5:5000", LanTypedAddress{"ws://10.0.0.5:5000", "10.0.0.5"}},
      {"10.0.0.5:abc", LanTypedAddress{"ws://10.0.0.5:41235", "10.0.0.5"}},
      {"10.0.0.5:", LanTypedAddress{"ws://10.0.0.5:41235", "10.0.0.5"}},
      {"10.0.0.5:70000", LanTypedAddress{"ws://10.0.0.5:41235", "10.0.0.5"}},
      {"  host.lan:41300  ", LanTypedAddress{"ws://host.lan:41300", "host.lan"}},
      {"", std::nullopt},
      {"   ", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(parseLanAddress(c.typed, 41235), c.expected);
  }
}

// A host that takes the socket and never answers.
struct LanSilentHost {
  std::unique_ptr<WebSocketServer> server;
  std::shared_ptr<WebSocket> peer;
  // Kept as a member so that it lives as long as the peer it listens to; being declared after
  // peer, it is destroyed first.
  Subscription listener;
  bool peerClosed = false;

  // The callbacks capture this, so the struct must stay where it is while the server runs. Port 0
  // asks the network for a free port, which is why url() works only after this call.
  void listen(MemoryWebSocketNetwork& network) {
    server = network.listen("127.0.0.1", 0, 1 << 20, {.onConnection = [this](std::shared_ptr<WebSocket> link) {
                              peer = std::move(link);
                              listener = peer->listen({.onClosed = [this] { peerClosed = true; }});
                            }});
  }
  std::string url() const { return "ws://127.0.0.1:" + std::to_string(server->port()); }
};

class LanJoinStateTest : public ::testing::Test {
 protected:
  LanJoinStateTest() {
    choice.playerName = "Bob";
    choice.deckId = 9;
    choice.castleCardId = "castle_tower";
  }
  // The state goes first, while the network and the host it talks to still exist. The host's
  // callback is then cleared because it appends to joined, which is declared after host and so is
  // destroyed before it.
  ~LanJoinStateTest() override {
    state.reset();
    if (host) host->onPlayerJoined = {};
  }

  // Replaces any earlier state, and the returned reference is good until state is reset. The
  // microtasks let the discovery started by begin() open its socket or fail, so anything that
  // should affect that opening must be arranged before this call.
  LanJoinState& open() {
    state = std::make_unique<LanJoinState>(scheduler, network.sources, choice, [this](NetworkedMatchInputs inputs) {
      handedOver.push_back(std::move(inputs));
    });
    state->begin();
    scheduler.runMicrotasks();
    return *state;
  }

  // A real LAN host on the in-memory network; its port.
  std::uint16_t startHost() {
    host = std::make_unique<LanGameHost>(network.webSockets, Random(5),
                                         LanGameHostOptions{.bindAddress = "127.0.0.1", .port = 0});
    host->onPlayerJoined = [this](const std::string& name) { joined.push_back(name); };
    tasks.spawn(host->startHosting());
    // startHosting() is a task, so it has to run before the port chosen in place of 0 can be read.
    scheduler.runMicrotasks();
    return host->port();
  }

  void announce(const std::string& hostName, const std::string& roomId, std::int64_t port, const std::string& from) {
    network.udp.inject(test::LanTestNetwork::kDiscoveryPort,
                       LanAnnounce({.hostName = hostName,
                                    .port = port,
                                    .version = "0.1.0",
                                    .playerCount = 1,
                                    .maxPlayers = 2,
                                    .roomId = roomId})
                           .encode(),
                       from);
    scheduler.runMicrotasks();
  }

  VirtualScheduler scheduler;
  test::LanTestNetwork network{scheduler};
  log::ScopedCapture logs;
  LanPlayerChoice choice;
  std::vector<NetworkedMatchInputs> handedOver;
  std::unique_ptr<LanGameHost> host;
  std::vector<std::string> joined;
  // Declared after host, so the spawned hosting task is ended before the host it runs on is
  // destroyed.
  TaskScope tasks;
  std::unique_ptr<LanJoinState> state;
};

TEST_F(LanJoinStateTest, HeardGamesAreListedOncePerRoomInFirstHeardOrderAndDroppedWhenSilent) {
  LanJoinState& join = open();
  EXPECT_TRUE(join.discovery().isDiscovering());
  announce("Ann", "room01", 41235, "192.168.1.30");
  announce("Cy", "room02", 41235, "192.168.1.31");
  // Both games are heard at 0 s and Ann again at 5 s, so from here the two rows age differently.
  scheduler.advanceBy(5000);
  announce("Ann", "room01", 41235, "192.168.1.30");
  ASSERT_EQ(join.games().size(), 2u) << "a second announcement refreshes its row";
  EXPECT_EQ(join.games()[0].hostName, "Ann");
  EXPECT_EQ(join.games()[0].wsUrl(), "ws://192.168.1.30:41235");
  EXPECT_EQ(join.games()[1].hostName, "Cy");

  scheduler.advanceBy(6000);
  EXPECT_EQ(join.games().size(), 2u) << "11 s of silence, but the next sweep is at 12 s";
  scheduler.advanceBy(1000);
  ASSERT_EQ(join.games().size(), 1u) << "Cy has been silent for more than 10 s";
  EXPECT_EQ(join.games()[0].hostName, "Ann");
  // This is 20 s on the clock. Ann was last heard at 5 s, so her 15 s of silence are past the 10 s
  // limit too.
  scheduler.advanceBy(8000);
  EXPECT_TRUE(join.games().empty());
}

TEST_F(LanJoinStateTest, AnAcceptedJoinHandsTheOpenConnectionToTheMatchAsTheLanClient) {
  const std::uint16_t port = startHost();
  LanJoinState& join = open();
  join.connectToGame("ws://127.0.0.1:" + std::to_string(port), "Ann");
  // Read before the scheduler moves: the attempt counts as running from the call itself, not from
  // the moment the socket opens.
  EXPECT_TRUE(join.isConnecting());
  scheduler.advanceBy(10);
  EXPECT_EQ(joined, std::vector<std::string>{"Bob"}) << "the join_request carries the hub's name";
  ASSERT_EQ(handedOver.size(), 1u);
  const NetworkedMatchInputs& inputs = handedOver.front();
  EXPECT_EQ(inputs.config.networkMode, NetworkMode::lanClient);
  EXPECT_EQ(inputs.config.username, "Bob");
  EXPECT_EQ(inputs.config.remotePlayerName, "Ann");
  ASSERT_NE(inputs.connection, nullptr);
  EXPECT_EQ(inputs.connection->state(), ConnectionState::connected);
  EXPECT_EQ(inputs.deckId, 9);
  EXPECT_EQ(inputs.castleCardId, "castle_tower");
  EXPECT_FALSE(inputs.side);
  EXPECT_FALSE(join.discovery().isDiscovering()) << "the discovery ends with the hand-over";
  // The connection has moved into the inputs and the state no longer holds it, so the reset below
  // has nothing to close.
  EXPECT_EQ(join.connection(), nullptr);

  state.reset();
  EXPECT_EQ(handedOver.front().connection->state(), ConnectionState::connected)
      << "closing the screen leaves the match's connection alone";
}

TEST_F(LanJoinStateTest, ATypedAddressNamesTheOpponentAndABlankOneStartsNothing) {
  const std::uint16_t port = startHost();
  LanJoinState& join = open();
  // Refused before any socket is tried, as the empty list of connect attempts shows.
  join.connectManual("   ");
  EXPECT_EQ(join.errorText(), "Enter an IP address");
  EXPECT_FALSE(join.isConnecting());
  EXPECT_TRUE(network.webSockets.connectAttempts().empty());

  join.connectManual(" 127.0.0.1:" + std::to_string(port) + " ");
  EXPECT_FALSE(join.errorText()) << "a new attempt clears the old error";
  scheduler.advanceBy(10);
  ASSERT_EQ(handedOver.size(), 1u);
  // A typed address brings no host name with it, so the host part without its port serves as the
  // opponent's name.
  EXPECT_EQ(handedOver.front().config.remotePlayerName, "127.0.0.1");
}

TEST_F(LanJoinStateTest, EachFailedJoinShowsItsTextAndLeavesNoConnectionOpen) {
  struct Case {
    const char* name;
    const char* expected;
  };
  for (const Case& failure : {Case{"full", "Game is full"}, Case{"refused socket", "Failed to connect to "},
                              Case{"silent host", "Connection rejected by host"}}) {
    SCOPED_TRACE(failure.name);
    std::string url;
    LanSilentHost silent;
    std::shared_ptr<WebSocket> firstPlayer;
    const std::string name = failure.name;
    if (name == "full") {
      const std::uint16_t port = startHost();
      url = "ws://127.0.0.1:" + std::to_string(port);
      // The open socket alone takes the seat: no join request is sent on it, yet Bob hears that
      // the game is full. firstPlayer holds the link for the rest of the pass.
      auto opened = network.webSockets.connect(url, 1 << 20);
      scheduler.runMicrotasks();
      firstPlayer = opened.value();
    } else if (name == "refused socket") {
      url = "ws://127.0.0.1:41777";
    } else {
      silent.listen(network.webSockets);
      url = silent.url();
    }
    LanJoinState& join = open();
    join.connectToGame(url, "Ann");
    scheduler.advanceBy(10);
    if (name == "silent host") {
      EXPECT_TRUE(join.isConnecting());
      // 10 ms have passed already, so this reaches 10 + 5000 - 20 = 4990 ms, just inside the
      // limit; the 20 ms after it reach 5010 and end the wait.
      scheduler.advanceBy(LanJoinState::kJoinAnswerMs - 20);
      EXPECT_TRUE(join.isConnecting()) << "the host has 5 s to answer";
      scheduler.advanceBy(20);
    }
    EXPECT_FALSE(join.isConnecting());
    ASSERT_TRUE(join.errorText());
    // The refused socket is the one case whose text names the URL that was tried.
    const std::string expected = name == "refused socket" ? failure.expected + url : failure.expected;
    EXPECT_EQ(*join.errorText(), expected);
    EXPECT_EQ(join.connection(), nullptr);
    EXPECT_TRUE(handedOver.empty());
    // Set in the silent case alone. The close travels over the network, so the peer hears of it
    // after another round of microtasks.
    if (silent.peer) {
      scheduler.runMicrotasks();
      EXPECT_TRUE(silent.peerClosed) << "the refused attempt's socket is closed";
    }
    // The state goes before the host, and before silent and firstPlayer, which end with this pass
    // of the loop.
    state.reset();
    host.reset();
  }
}

TEST_F(LanJoinStateTest, ATapWhileAJoinRunsIsIgnoredAndClosingThenClosesTheAttempt) {
  LanSilentHost silent;
  silent.listen(network.webSockets);
  LanJoinState& join = open();
  join.connectToGame(silent.url(), "Ann");
  scheduler.advanceBy(10);
  // Nothing listens on this port, but that does not matter: the count of connect attempts stays at
  // 1, so the second tap never reaches the network.
  join.connectToGame("ws://127.0.0.1:41778", "Cy");
  scheduler.advanceBy(10);
  EXPECT_EQ(network.webSockets.connectAttempts().size(), 1u);
  ASSERT_NE(silent.peer, nullptr);
  EXPECT_FALSE(silent.peerClosed);

  state.reset();
  scheduler.runMicrotasks();
  EXPECT_TRUE(silent.peerClosed) << "an attempt is not left open without an owner";
  // Runs past the point where the answer would have timed out, to show that nothing left over from
  // the closed state hands a match over.
  scheduler.advanceBy(LanJoinState::kJoinAnswerMs);
  EXPECT_TRUE(handedOver.empty());
}

TEST_F(LanJoinStateTest, ADiscoveryThatCannotListenIsLoggedAndTypingStillJoins) {
  // Armed before open(), whose discovery makes the next UDP opening. startHost() in between gets
  // the web sockets alone, so it does not use the failure up.
  network.udp.failNextOpen("port in use");
  const std::uint16_t port = startHost();
  LanJoinState& join = open();
  EXPECT_TRUE(logs.contains("[LanJoin] Discovery failed: port in use"));
  EXPECT_TRUE(join.games().empty());
  join.connectManual("127.0.0.1:" + std::to_string(port));
  scheduler.advanceBy(10);
  EXPECT_EQ(handedOver.size(), 1u);
}

}  // namespace
}  // namespace zv
