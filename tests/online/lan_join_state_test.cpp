/*
 * Exercises the parsing of typed addresses and LanJoinState, which lists games heard by broadcast,
 * joins a host and passes the open connection to the match. The other end is a real LanGameHost on
 * the in-memory network, or a small server that stays silent or refuses. A join test sets up its
 * host, calls open(), starts an attempt and advances virtual time. The attempt then ends as one
 * entry in handedOver or as a text in errorText(). Tests that loop over cases share one fixture,
 * so they reset the state, the host and the recorded results between passes.
 */
#include "online/lan_join_state.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/task_scope.h"
#include "core/async/virtual_scheduler.h"
#include "core/log/log_capture.h"
#include "game/network/lan_game_host.h"
#include "game/network/match_messages.h"
#include "game/network/setup_messages.h"
#include "support/lan_test_network.h"

namespace zv {
namespace {

TEST(LanAddressParseTest, AHostAloneOrWithAPortThatIsNoNumberGoesToTheGamePort) {
  struct Case {
    const char* typed;
    std::optional<std::string> expected;
  };
  // The second argument of parseLanAddress below, 41235, replaces a port that is missing or
  // unusable. 70000 is a number but above 65535, the highest port, so it is replaced as well.
  // Blank text gives no URL at all.
  const Case cases[] = {
      {"10.0.0.5", "ws://10.0.0.5:41235"},
      {"10.0.0.5:5000", "ws://10.0.0.5:5000"},
      {"10.0.0.5:abc", "ws://10.0.0.5:41235"},
      {"10.0.0.5:", "ws://10.0.0.5:41235"},
      {"10.0.0.5:70000", "ws://10.0.0.5:41235"},
      {"  host.lan:41300  ", "ws://host.lan:41300"},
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
  // Held so that the link stays up after the connection callback returns.
  std::shared_ptr<WebSocket> peer;
  Subscription listener;
  // Shows that the joining side let go of its socket.
  bool peerClosed = false;

  // Port 0 leaves the choice of port to the network, and url() reads the one it chose, so url()
  // works only after this. The callbacks capture this object, which must therefore not be moved or
  // copied while the server runs.
  void listen(MemoryWebSocketNetwork& network) {
    server = network.listen("127.0.0.1", 0, 1 << 20, {.onConnection = [this](std::shared_ptr<WebSocket> link) {
                              peer = std::move(link);
                              // Only the closing is listened for; a join_request arrives and gets
                              // no answer.
                              listener = peer->listen({.onClosed = [this] { peerClosed = true; }});
                            }});
  }
  std::string url() const { return "ws://127.0.0.1:" + std::to_string(server->port()); }
};

// A host that answers each join_request with a refusal: the refusal comes while the join waits.
struct LanRefusingHost {
  std::unique_ptr<WebSocketServer> server;
  std::shared_ptr<WebSocket> peer;
  Subscription listener;
  std::string reason;

  void listen(MemoryWebSocketNetwork& network, std::string refusal) {
    // Stored before the server exists, because the frame callback reads it when a request comes
    // in.
    reason = std::move(refusal);
    server = network.listen("127.0.0.1", 0, 1 << 20, {.onConnection = [this](std::shared_ptr<WebSocket> link) {
                              peer = std::move(link);
                              listener = peer->listen({.onFrame = [this](const WebSocketFrame& frame) {
                                // as() gives null for another kind of message, so those get no
                                // refusal.
                                if (GameMessage::decode(frame.payload)->as<JoinRequest>() != nullptr)
                                  peer->sendText(JoinRejected({.reason = reason}).encode());
                              }});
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
  // The state goes first, while all it uses is alive. The host's callback is then cleared because
  // joined is declared after host and destroyed before it, so a late call would write to a vector
  // that no longer exists.
  ~LanJoinStateTest() override {
    state.reset();
    if (host) host->onPlayerJoined = {};
  }

  LanJoinState& open() {
    state = std::make_unique<LanJoinState>(scheduler, network.sources, choice, [this](NetworkedMatchInputs inputs) {
      handedOver.push_back(std::move(inputs));
    });
    state->begin();
    // Enough for the discovery to start or fail; the clock stays at 0, which the timings in the
    // tests count from.
    scheduler.runMicrotasks();
    return *state;
  }

  // A real LAN host on the in-memory network, hosted by `hostName`; its port.
  std::uint16_t startHost(std::string hostName = "Ann") {
    host = std::make_unique<LanGameHost>(
        network.webSockets, Random(5),
        LanGameHostOptions{.bindAddress = "127.0.0.1", .port = 0, .hostName = std::move(hostName)});
    // Set before hosting starts, so no join can go unrecorded.
    host->onPlayerJoined = [this](const std::string& name) { joined.push_back(name); };
    tasks.spawn(host->startHosting());
    // The port is known only once hosting has begun, so this must run before it is read.
    scheduler.runMicrotasks();
    return host->port();
  }
  std::string hostUrl() const { return "ws://127.0.0.1:" + std::to_string(host->port()); }

  // Another player's socket, joined to the host as `name`.
  std::shared_ptr<WebSocket> joinAnotherPlayer(const std::string& name) {
    // Needs a host already started by startHost(), as the result is used without a check.
    auto opened = network.webSockets.connect(hostUrl(), 1 << 20);
    scheduler.runMicrotasks();
    std::shared_ptr<WebSocket> player = opened.value();
    player->sendText(JoinRequest({.playerName = name, .version = "0.1.0"}).encode());
    scheduler.runMicrotasks();
    return player;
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
  // Declared after host and so destroyed before it, since the spawned startHosting() runs on that
  // object.
  TaskScope tasks;
  std::unique_ptr<LanJoinState> state;
};

TEST_F(LanJoinStateTest, HeardGamesAreListedOncePerRoomInFirstHeardOrderAndDroppedWhenSilent) {
  LanJoinState& join = open();
  EXPECT_TRUE(join.discovery().isDiscovering());
  announce("Ann", "room01", 41235, "192.168.1.30");
  announce("Cy", "room02", 41235, "192.168.1.31");
  scheduler.advanceBy(5000);
  // The same room id again at 5 s: Ann's silence is counted from here, Cy's still from 0.
  announce("Ann", "room01", 41235, "192.168.1.30");
  ASSERT_EQ(join.games().size(), 2u) << "a second announcement refreshes its row";
  EXPECT_EQ(join.games()[0].hostName, "Ann");
  EXPECT_EQ(join.games()[0].wsUrl(), "ws://192.168.1.30:41235");
  EXPECT_EQ(join.games()[1].hostName, "Cy");

  scheduler.advanceBy(6000);
  EXPECT_EQ(join.games().size(), 2u) << "11 s of silence, but the next sweep is at 12 s";
  // Now at 12 s, when the sweep runs: Cy has been silent for 12 s and goes, Ann for 7 s and stays.
  scheduler.advanceBy(1000);
  ASSERT_EQ(join.games().size(), 1u) << "Cy has been silent for more than 10 s";
  EXPECT_EQ(join.games()[0].hostName, "Ann");
  // Now at 20 s. Ann's last announcement is 15 s old, past the 10 s limit.
  scheduler.advanceBy(8000);
  EXPECT_TRUE(join.games().empty());
}

TEST_F(LanJoinStateTest, AnAcceptedJoinHandsTheOpenConnectionToTheMatchAsTheLanClient) {
  const std::uint16_t port = startHost();
  LanJoinState& join = open();
  join.connectToGame("ws://127.0.0.1:" + std::to_string(port), "Ann");
  // True before the scheduler has run, so a second tap in the same turn already finds the attempt
  // under way.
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
  // The choice given to the join screen names no side, and none is made up for it.
  EXPECT_FALSE(inputs.side);
  EXPECT_FALSE(join.discovery().isDiscovering()) << "the discovery ends with the hand-over";
  // The connection moved into the inputs, so ending the state has nothing of the match's to close.
  EXPECT_EQ(join.connection(), nullptr);

  state.reset();
  EXPECT_EQ(handedOver.front().connection->state(), ConnectionState::connected)
      << "closing the screen leaves the match's connection alone";
}

TEST_F(LanJoinStateTest, ABlankAddressStartsNothing) {
  startHost();
  LanJoinState& join = open();
  join.connectManual("   ");
  EXPECT_EQ(join.errorText(), "Enter an IP address");
  EXPECT_FALSE(join.isConnecting());
  // The blank text is turned down before the network is asked for anything.
  EXPECT_TRUE(network.webSockets.connectAttempts().empty());

  join.connectManual(" 127.0.0.1:" + std::to_string(host->port()) + " ");
  // Checked before time moves: the error goes when the attempt starts, not when it succeeds.
  EXPECT_FALSE(join.errorText()) << "a new attempt clears the old error";
  scheduler.advanceBy(10);
  EXPECT_EQ(handedOver.size(), 1u);
}

// The opponent is named by the host's acceptance, kept by the rule the host keeps a joining name
// by; never by the address, which names a machine and not a player.
TEST_F(LanJoinStateTest, TheOpponentIsNamedByTheHostsAcceptanceAndNeverByTheAddress) {
  struct Case {
    const char* label;
    std::string hostName;  // empty: an acceptance that names nobody
    bool typed;
    std::string expected;
  };
  // The listed game is called "Announced Ann" while its host says "Ann", which tells the two
  // sources apart. Spaces are trimmed and 40 letters are cut to 32. If the acceptance names
  // nobody, a listed game falls back on its announced name and a typed address on "Player".
  for (const Case& c :
       {Case{"typed address", "Ann", true, "Ann"}, Case{"listed game under another name", "Ann", false, "Ann"},
        Case{"padded name", "  Ann  ", true, "Ann"},
        Case{"long name", std::string(40, 'a'), true, std::string(32, 'a')},
        Case{"typed, nobody named", "", true, "Player"}, Case{"listed, nobody named", "", false, "Announced Ann"}}) {
    SCOPED_TRACE(c.label);
    const std::uint16_t port = startHost(c.hostName);
    LanJoinState& join = open();
    if (c.typed)
      join.connectManual("127.0.0.1:" + std::to_string(port));
    else
      join.connectToGame(hostUrl(), "Announced Ann");
    scheduler.advanceBy(10);
    ASSERT_EQ(handedOver.size(), 1u);
    EXPECT_EQ(handedOver.front().config.remotePlayerName, c.expected);
    EXPECT_EQ(joined, std::vector<std::string>{"Bob"});
    // The vectors outlive the pass, and a leftover entry would break the next one's count of
    // exactly one hand-over.
    handedOver.clear();
    joined.clear();
    state.reset();
    // Cleared before the host goes, as the fixture's destructor does.
    host->onPlayerJoined = {};
    host.reset();
  }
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
      auto opened = network.webSockets.connect(url, 1 << 20);
      scheduler.runMicrotasks();
      // An open socket is enough to fill the host; this player never sends a join_request.
      firstPlayer = opened.value();
    } else if (name == "refused socket") {
      // Nothing listens on this port, so the socket itself is refused.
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
      // With the 10 ms above this makes 4990 of the 5000 ms; the 20 ms that follow lead past the
      // limit, to 5010.
      scheduler.advanceBy(LanJoinState::kJoinAnswerMs - 20);
      EXPECT_TRUE(join.isConnecting()) << "the host has 5 s to answer";
      scheduler.advanceBy(20);
    }
    EXPECT_FALSE(join.isConnecting());
    ASSERT_TRUE(join.errorText());
    // This failure names the address it tried, so the case holds only the beginning of the text
    // and the URL is added here.
    const std::string expected = name == "refused socket" ? failure.expected + url : failure.expected;
    EXPECT_EQ(*join.errorText(), expected);
    EXPECT_EQ(join.connection(), nullptr);
    EXPECT_TRUE(handedOver.empty());
    // Set only in the silent case, the one where a server of this test took the socket.
    if (silent.peer) {
      scheduler.runMicrotasks();
      EXPECT_TRUE(silent.peerClosed) << "the refused attempt's socket is closed";
    }
    // Ended inside the pass, because the silent server it was talking to goes out of scope with
    // it.
    state.reset();
    host.reset();
  }
}

// What the screen is told, in order: the error text at each change.
struct LanJoinNotices {
  std::vector<std::optional<std::string>> texts;
  // Takes the state's one onChanged slot and keeps references to both objects, so this one has to
  // stay alive until the state is gone or stops reporting.
  void follow(LanJoinState& join) {
    join.onChanged = [this, &join] { texts.push_back(join.errorText()); };
  }
};

// A host's refusal reaches the join screen as the host gave it, whenever it comes: at once on
// connecting (a host that is full, or whose match is over) or while the join waits for the answer.
TEST_F(LanJoinStateTest, AHostsRefusalIsWhatTheScreenShows) {
  struct Case {
    const char* label;
    std::string reason;
    // Sets the host up and gives its address.
    std::function<std::string(std::vector<std::shared_ptr<WebSocket>>&)> host;
  };
  // Lives outside the loop because a case captures it by reference and its server must still run
  // during the join.
  LanRefusingHost refusing;
  const Case cases[] = {
      {"a third player at a full host", "Game is full",
       [this](std::vector<std::shared_ptr<WebSocket>>& players) {
         startHost();
         // Kept in the caller's vector so that Cy still holds the place when the join is made.
         players.push_back(joinAnotherPlayer("Cy"));
         return hostUrl();
       }},
      {"a refusal while the join waits", "Game is full",
       [this, &refusing](std::vector<std::shared_ptr<WebSocket>>&) {
         refusing.listen(network.webSockets, "Game is full");
         return refusing.url();
       }},
      {"a player back at a finished match", "The match is over",
       [this](std::vector<std::shared_ptr<WebSocket>>&) {
         startHost();
         auto player = joinAnotherPlayer("Bob");
         host->sendToClient(GameStartMessage({.yourPlayer = 2, .seed = 7}));
         // Starting and then ending the match is what changes the host's answer; the player leaves
         // afterwards, so the place is free and the refusal cannot be about a full game.
         host->sendToClient(GameOverMessage::announce(Player::player1, "Bob's Champion was defeated!"));
         // The player's game restarts: its old link goes, and it joins again.
         player->close();
         scheduler.runMicrotasks();
         return hostUrl();
       }},
      {"a player back at a match it left", "The match is over",
       [this](std::vector<std::shared_ptr<WebSocket>>&) {
         startHost();
         auto player = joinAnotherPlayer("Bob");
         // No game over is sent here: a player leaving a started match is enough to end it for the
         // host.
         host->sendToClient(GameStartMessage({.yourPlayer = 2, .seed = 7}));
         player->close();
         scheduler.runMicrotasks();
         return hostUrl();
       }},
      {"a third player at a finished match", "The match is over",
       [this](std::vector<std::shared_ptr<WebSocket>>& players) {
         startHost();
         players.push_back(joinAnotherPlayer("Cy"));
         host->sendToClient(GameStartMessage({.yourPlayer = 2, .seed = 7}));
         // Cy is still connected, so the host is both full and finished, and the finished match is
         // the reason it must give.
         host->sendToClient(GameOverMessage::announce(std::nullopt, "Draw"));
         return hostUrl();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<std::shared_ptr<WebSocket>> players;
    const std::string url = c.host(players);
    // Setting up the host recorded its first player, and only the join under test may count below.
    // The log is emptied for the same reason.
    joined.clear();
    logs.clear();
    LanJoinState& join = open();
    LanJoinNotices notices;
    // Followed before the attempt starts, so that every text it reports is kept, not only the
    // last.
    notices.follow(join);
    join.connectToGame(url, "Ann");
    scheduler.advanceBy(10);
    EXPECT_FALSE(join.isConnecting());
    EXPECT_EQ(join.errorText(), c.reason);
    ASSERT_FALSE(notices.texts.empty());
    EXPECT_EQ(notices.texts.back(), c.reason) << "the screen is told the reason, not a stand-in for it";
    for (const auto& text : notices.texts) EXPECT_NE(text, "Connection rejected by host");
    EXPECT_TRUE(logs.contains("[LanJoin] Join refused: " + c.reason));
    EXPECT_EQ(join.connection(), nullptr);
    EXPECT_TRUE(handedOver.empty());
    EXPECT_TRUE(joined.empty()) << "the host took nobody into its game";
    // Waits out the time allowed for an answer, when a timer left over from the attempt would
    // replace the reason with its own text.
    scheduler.advanceBy(LanJoinState::kJoinAnswerMs);
    EXPECT_EQ(join.errorText(), c.reason) << "nothing comes after the answer";
    state.reset();
    if (host) host->onPlayerJoined = {};
    host.reset();
  }
}

TEST_F(LanJoinStateTest, ATapWhileAJoinRunsIsIgnoredAndClosingThenClosesTheAttempt) {
  LanSilentHost silent;
  silent.listen(network.webSockets);
  LanJoinState& join = open();
  join.connectToGame(silent.url(), "Ann");
  scheduler.advanceBy(10);
  // A different address, so that a tap wrongly taken up would show as a second connect attempt.
  join.connectToGame("ws://127.0.0.1:41778", "Cy");
  scheduler.advanceBy(10);
  EXPECT_EQ(network.webSockets.connectAttempts().size(), 1u);
  ASSERT_NE(silent.peer, nullptr);
  EXPECT_FALSE(silent.peerClosed);

  state.reset();
  scheduler.runMicrotasks();
  EXPECT_TRUE(silent.peerClosed) << "an attempt is not left open without an owner";
  // Passes the moment when the closed attempt's wait would have ended, to show that nothing of it
  // is left to act.
  scheduler.advanceBy(LanJoinState::kJoinAnswerMs);
  EXPECT_TRUE(handedOver.empty());
}

TEST_F(LanJoinStateTest, ADiscoveryThatCannotListenIsLoggedAndTypingStillJoins) {
  // Starting the host opens only a WebSocket server, so this failure is still waiting when open()
  // starts the discovery.
  network.udp.failNextOpen("port in use");
  const std::uint16_t port = startHost();
  LanJoinState& join = open();
  EXPECT_TRUE(logs.contains("[LanJoin] Discovery failed: port in use"));
  EXPECT_TRUE(join.games().empty());
  // Typing an address does not depend on the discovery, so the join must go through as usual.
  join.connectManual("127.0.0.1:" + std::to_string(port));
  scheduler.advanceBy(10);
  EXPECT_EQ(handedOver.size(), 1u);
}

}  // namespace
}  // namespace zv
