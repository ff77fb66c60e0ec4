/*
 * Drives LanHostState through hosting, announcing, the delayed hand-over to a match and teardown,
 * on virtual time and an in-memory network. open() builds the state from the fixture's choice and
 * lets it start; join() then connects a player to the port the host is bound to, so it needs an
 * open() that succeeded. Whatever the state hands over lands in handedOver, which then owns the
 * host and keeps it after the state is gone. Tests move the clock themselves, so delays and
 * announcement counts can be checked exactly.
 */
#include "online/lan_host_state.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/virtual_scheduler.h"
#include "core/log/log_capture.h"
#include "game/network/setup_messages.h"
#include "support/lan_test_network.h"

namespace zv {
namespace {

// One player's end of a link to the host, over the in-memory network.
struct LanHostTestPlayer {
  std::shared_ptr<WebSocket> socket;
  Subscription listener;
  // Undecoded payloads in the order they arrived; a test decodes them with GameMessage::decode.
  std::vector<std::string> frames;
  bool closed = false;
};

class LanHostStateTest : public ::testing::Test {
 protected:
  LanHostStateTest() {
    // One address of each kind the list has to sort out: loopback, IPv6, link-local, and an IPv4
    // address on each of two interfaces. Only the last two are expected back, in this order.
    network.interfaces.interfaces = {
        NetworkInterfaceInfo{.name = "lo", .isLoopback = true, .addresses = {{.ip = "127.0.0.1", .isLoopback = true}}},
        NetworkInterfaceInfo{
            .name = "eth0",
            .addresses = {{.ip = "192.168.1.20"}, {.ip = "fd00::2"}, {.ip = "fe80::1", .isLinkLocal = true}}},
        NetworkInterfaceInfo{.name = "wlan0", .addresses = {{.ip = "10.0.0.7"}}}};
    choice.playerName = "Ann";
    choice.deckId = 4;
    choice.castleCardId = "castle_keep";
    choice.relicCardIds = "relic_orb";
    choice.side = PlayerSide::moon;
  }

  LanHostState& open() {
    // The callback moves the inputs into the fixture, so the host inside them does not depend on
    // the state that made them.
    state = std::make_unique<LanHostState>(
        scheduler, network.sources, Random(3), choice,
        [this](NetworkedMatchInputs inputs) { handedOver.push_back(std::move(inputs)); });
    // Reads the flag at the time of the call, so a test can hide the screen after a player has
    // joined.
    state->isShown = [this] { return shown; };
    state->begin();
    scheduler.advanceBy(1);
    return *state;
  }

  std::unique_ptr<LanHostTestPlayer> join(std::string name) {
    auto player = std::make_unique<LanHostTestPlayer>();
    auto opened = network.webSockets.connect("ws://127.0.0.1:" + std::to_string(state->host()->port()), 1 << 20);
    scheduler.runMicrotasks();
    // A connect that failed or is still pending gives a player without a socket, which a caller
    // must not use.
    if (!opened.isCompleted() || opened.hasError()) return player;
    player->socket = opened.value();
    // The callbacks keep this bare pointer. It stays good when the unique_ptr is returned, because
    // the object itself does not move, but the player has to outlive the callbacks on its link.
    LanHostTestPlayer* raw = player.get();
    player->listener =
        player->socket->listen({.onFrame = [raw](const WebSocketFrame& f) { raw->frames.push_back(f.payload); },
                                .onClosed = [raw] { raw->closed = true; }});
    player->socket->sendText(JoinRequest({.playerName = std::move(name), .version = "0.1.0"}).encode());
    // Carries the request to the host and the answer back without moving the clock, so the
    // auto-start delay is still whole when join() returns.
    scheduler.runMicrotasks();
    return player;
  }

  std::size_t announcementsSent() const {
    std::size_t count = 0;
    // Counts from the start of the test, so a check that announcing has stopped compares against
    // an earlier count.
    for (const auto& datagram : network.udp.sent())
      if (datagram.port == test::LanTestNetwork::kDiscoveryPort) ++count;
    return count;
  }

  // Declared before the network, which is built on it and must be destroyed first.
  VirtualScheduler scheduler;
  test::LanTestNetwork network{scheduler};
  log::ScopedCapture logs;
  LanPlayerChoice choice;
  bool shown = true;
  std::vector<NetworkedMatchInputs> handedOver;
  // Declared last and so destroyed first, while the scheduler, the network and the vector its
  // callback fills still exist.
  std::unique_ptr<LanHostState> state;
};

TEST_F(LanHostStateTest, OpeningHostsAndAnnouncesTheGameAndListsEachAddressWithTheBoundPort) {
  LanHostState& host = open();
  ASSERT_FALSE(host.isStarting());
  EXPECT_FALSE(host.errorText());
  ASSERT_NE(host.host(), nullptr);
  EXPECT_TRUE(host.host()->isHosting());
  const std::string port = std::to_string(host.host()->port());
  EXPECT_EQ(host.addressLines(), (std::vector<std::string>{"192.168.1.20:" + port, "10.0.0.7:" + port}))
      << "loopback and link-local addresses are no use to another machine, nor IPv6 ones to a host on IPv4";
  EXPECT_FALSE(host.reachesOnlyThisMachine());
  EXPECT_EQ(host.roomId().size(), 6u);
  EXPECT_EQ(host.roomId(), host.host()->roomId());
  EXPECT_FALSE(host.canStartGame()) << "nobody has joined yet";

  ASSERT_EQ(announcementsSent(), 1u) << "the first announcement goes at once";
  const auto& datagram = network.udp.sent().back();
  EXPECT_EQ(datagram.address, "127.0.0.1");
  const auto announce = LanAnnounce::fromJson(GameMessage::parseObject(datagram.payload));
  EXPECT_EQ(announce.hostName, "Ann");
  EXPECT_EQ(std::to_string(announce.port), port) << "the port the host is bound to";
  EXPECT_EQ(announce.roomId, host.roomId());
  // Two whole intervals after the first announcement: 1 + 2 = 3.
  scheduler.advanceBy(LanDiscovery::kAnnounceIntervalMs * 2);
  EXPECT_EQ(announcementsSent(), 3u) << "then every 2 s";
}

TEST_F(LanHostStateTest, AJoinedPlayerStartsTheMatch500MsLaterWithTheRunningHostAndTheHubsChoices) {
  LanHostState& host = open();
  auto player = join("Bob");
  EXPECT_EQ(host.joinedName(), "Bob");
  EXPECT_TRUE(host.canStartGame());
  ASSERT_EQ(player->frames.size(), 1u);
  EXPECT_EQ(GameMessage::decode(player->frames[0])->as<JoinAccepted>()->hostName, "Ann")
      << "the joining machine names its opponent by the host's player";
  // join() took no time, so this stops at 498 ms of the 500; the next step reaches the deadline
  // exactly.
  scheduler.advanceBy(LanHostState::kAutoStartDelayMs - 2);
  EXPECT_TRUE(handedOver.empty());
  scheduler.advanceBy(2);
  ASSERT_EQ(handedOver.size(), 1u);
  const NetworkedMatchInputs& inputs = handedOver.front();
  EXPECT_EQ(inputs.config.networkMode, NetworkMode::lanHost);
  EXPECT_EQ(inputs.config.username, "Ann");
  EXPECT_EQ(inputs.config.remotePlayerName, "Bob");
  ASSERT_NE(inputs.lanHost, nullptr);
  EXPECT_TRUE(inputs.lanHost->isHosting()) << "the match gets the host still running, with its client";
  EXPECT_TRUE(inputs.lanHost->hasClient());
  EXPECT_EQ(inputs.deckId, 4);
  EXPECT_EQ(inputs.castleCardId, "castle_keep");
  EXPECT_EQ(inputs.relicCardIds, "relic_orb");
  EXPECT_EQ(inputs.side, PlayerSide::moon);
  // The host moved out with the inputs, so the state has none left to close.
  EXPECT_EQ(host.host(), nullptr);

  const std::size_t sent = announcementsSent();
  scheduler.advanceBy(LanDiscovery::kAnnounceIntervalMs * 2);
  EXPECT_EQ(announcementsSent(), sent) << "a game under way is no longer announced";
  // Neither a late start request nor the end of the state may add a match or touch the host that
  // was given away.
  host.startGame();
  state.reset();
  EXPECT_EQ(handedOver.size(), 1u) << "one match per join";
  EXPECT_TRUE(handedOver.front().lanHost->isHosting()) << "closing the screen leaves the match's host alone";
  EXPECT_FALSE(player->closed);
}

TEST_F(LanHostStateTest, StartGameBeforeTheDelayStartsOnceAndTheDelayAddsNoSecondMatch) {
  LanHostState& host = open();
  host.startGame();
  EXPECT_TRUE(handedOver.empty()) << "no player, no match";
  auto player = join("Bob");
  scheduler.advanceBy(100);
  host.startGame();
  ASSERT_EQ(handedOver.size(), 1u);
  // Runs to 600 ms after the join, past the original 500 ms deadline, so a timer left armed would
  // show up as a second match.
  scheduler.advanceBy(LanHostState::kAutoStartDelayMs);
  EXPECT_EQ(handedOver.size(), 1u);
}

TEST_F(LanHostStateTest, APlayerWhoLeavesWithinTheDelayStartsNothingAndTheHostWaitsAgain) {
  LanHostState& host = open();
  int changes = 0;
  // Set after open(), so the changes of starting up are not counted.
  host.onChanged = [&changes] { ++changes; };
  auto player = join("Bob");
  scheduler.advanceBy(200);
  player->socket->close();
  // The player left at 200 ms and this runs to 700 ms, well past the deadline of the start it had
  // set off.
  scheduler.advanceBy(LanHostState::kAutoStartDelayMs);
  EXPECT_TRUE(handedOver.empty());
  EXPECT_FALSE(host.joinedName());
  EXPECT_FALSE(host.canStartGame());
  EXPECT_GE(changes, 2) << "the view shows the join and the leave";
}

TEST_F(LanHostStateTest, AScreenNoLongerShownStartsNoMatchAndClosingItThenFreesThePort) {
  LanHostState& host = open();
  // Read now, because the host can no longer be asked once the state is gone.
  const std::uint16_t port = host.host()->port();
  auto player = join("Bob");
  shown = false;
  scheduler.advanceBy(LanHostState::kAutoStartDelayMs);
  EXPECT_TRUE(handedOver.empty());
  state.reset();
  // The closing reaches the player's end only when the queued work runs.
  scheduler.runMicrotasks();
  EXPECT_TRUE(player->closed) << "the host is not left running without an owner";
  EXPECT_FALSE(network.webSockets.isListening(port));
  const std::size_t sent = announcementsSent();
  scheduler.advanceBy(LanDiscovery::kAnnounceIntervalMs * 2);
  EXPECT_EQ(announcementsSent(), sent);
}

// Starting needs both the game port and a socket for announcing. When the second fails, the first
// is already the host's to give back, so both cases must end with the port free and no UDP socket
// open.
TEST_F(LanHostStateTest, APortOrAnAnnouncementThatCannotOpenShowsTheFailureAndLeavesNothingRunning) {
  struct Case {
    const char* name;
    bool portTaken;
    const char* error;
  };
  for (const Case& failure : {Case{"port taken", true, "Failed to start hosting: Address already in use"},
                              Case{"no broadcast socket", false, "Failed to start hosting: no route to the network"}}) {
    SCOPED_TRACE(failure.name);
    choice.playerName = "Ann";
    // A fixed port, so that the first case can occupy it beforehand and both can ask about it
    // afterwards.
    network.sources.lanGamePort = 41999;
    std::unique_ptr<WebSocketServer> squatter;
    if (failure.portTaken)
      squatter = network.webSockets.listen("127.0.0.1", 41999, 1024, {});
    else
      network.udp.failNextOpen("no route to the network");
    LanHostState& host = open();
    EXPECT_FALSE(host.isStarting());
    EXPECT_EQ(host.errorText(), failure.error);
    EXPECT_EQ(host.host(), nullptr);
    // The squatter goes first; otherwise its own listening would be taken for the host's in the
    // next check.
    squatter.reset();
    EXPECT_FALSE(network.webSockets.isListening(41999)) << "no player can join a game that failed to start";
    EXPECT_EQ(network.udp.openSocketCount(), 0u);
    state.reset();
  }
}

// With no address another machine could reach, the list names the loopback address, where a
// second window on this machine joins, and says that only this machine can.
TEST_F(LanHostStateTest, WithoutANetworkAddressTheListNamesLoopbackForThisMachineOnly) {
  struct Case {
    const char* label;
    bool unreadable;
  };
  for (const Case& c : {Case{"loopback only", false}, Case{"unreadable interfaces", true}}) {
    SCOPED_TRACE(c.label);
    network.interfaces.interfaces = {
        NetworkInterfaceInfo{.name = "lo", .isLoopback = true, .addresses = {{.ip = "127.0.0.1", .isLoopback = true}}}};
    // The interfaces are still set, but reading them fails, and the outcome must equal that of a
    // machine with loopback alone.
    if (c.unreadable) network.interfaces.failure = "no interfaces";
    LanHostState& host = open();
    EXPECT_FALSE(host.errorText());
    EXPECT_EQ(host.addressLines(), std::vector<std::string>{"127.0.0.1:" + std::to_string(host.host()->port())});
    EXPECT_TRUE(host.reachesOnlyThisMachine());
    EXPECT_EQ(host.roomId().size(), 6u);
    EXPECT_TRUE(host.host()->isHosting()) << "the game is still hosted and announced";
    // At least one, since the network is shared by both passes and the count runs on.
    EXPECT_GE(announcementsSent(), 1u);
    state.reset();
  }
}

}  // namespace
}  // namespace zv
