/*
 * Drives a LanDiscovery through announcing and listening on an in-memory UDP network under virtual
 * time, so many seconds of broadcasts and clean-ups pass without waiting. Incoming datagrams enter
 * through hear, change the list of games and come back as snapshots on the discoveredGames stream,
 * which the fixture collects in events; outgoing ones are read from network.sent(). Work is queued
 * on the scheduler, so a test has to let it run before it looks at the result. Captured log lines
 * are checked along with the state, and the last test feeds made-up network interfaces to the
 * address lookup.
 */
#include "game/network/lan_discovery.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/async/virtual_scheduler.h"
#include "core/async/wait.h"
#include "core/log/log_capture.h"
#include "core/platform/memory_udp.h"
#include "game/network/match_messages.h"
#include "game/network/setup_messages.h"

namespace zv {
namespace {

constexpr std::uint16_t kDiscoveryPort = 41234;

// The defaults make a complete, valid announcement, so a test names just the fields it is about.
// The room id matters most, because it decides whether two announcements count as one game.
std::string announce(std::string hostName, std::string roomId, std::int64_t port = 41235) {
  return LanAnnounce({.hostName = std::move(hostName),
                      .port = port,
                      .version = "0.1.0",
                      .playerCount = 1,
                      .maxPlayers = 2,
                      .roomId = std::move(roomId)})
      .encode();
}

// Reduces a snapshot to its room ids in list order, so one comparison checks content and order
// together.
std::vector<std::string> roomsOf(const std::vector<LanGameInfo>& games) {
  std::vector<std::string> rooms;
  for (const auto& game : games) rooms.push_back(game.roomId);
  return rooms;
}

class LanDiscoveryTest : public ::testing::Test {
 protected:
  // Subscribes before any test body runs, so events holds each list emitted from the start and its
  // size counts the emissions. The subscription is kept in a member so that it lasts as long as
  // the fixture.
  LanDiscoveryTest() {
    listening =
        discovery.discoveredGames().listen([this](const std::vector<LanGameInfo>& games) { events.push_back(games); });
  }

  void startListening() { runToCompletion(scheduler, discovery.startDiscovery()); }
  // A datagram from another machine, handled before this returns.
  void hear(std::string payload, std::string from = "192.168.1.31") {
    network.inject(kDiscoveryPort, std::move(payload), std::move(from));
    scheduler.runMicrotasks();
  }

  // Declaration order matters: the network is built from the scheduler and the discovery from
  // both, and members are destroyed in reverse, so neither dependency goes away before its user.
  // The log capture also starts before the discovery exists.
  VirtualScheduler scheduler;
  MemoryUdpNetwork network{scheduler, "192.168.1.20"};
  log::ScopedCapture logs;
  LanDiscovery discovery{scheduler, network};
  Subscription listening;
  // One whole list per emission, not one entry per game: events[1] is the complete list after the
  // second change.
  std::vector<std::vector<LanGameInfo>> events;
};

TEST_F(LanDiscoveryTest, BroadcastingSendsOneFixedAnnouncementAtOnceAndEveryTwoSeconds) {
  runToCompletion(scheduler, discovery.startBroadcasting("Ada", "k3x9q2"));
  ASSERT_EQ(network.opened().size(), 1u);
  const auto& options = network.opened()[0];
  EXPECT_EQ(options.bindAddress, "0.0.0.0");
  // Port 0 lets the system pick a free sending port; the discovery port appears only as the
  // destination of each datagram. A time to live of 1 keeps the datagrams from being routed beyond
  // the local network.
  EXPECT_EQ(options.port, 0);
  EXPECT_TRUE(options.reuseAddress);
  EXPECT_EQ(options.timeToLive, 1);
  EXPECT_TRUE(options.broadcast);
  EXPECT_TRUE(logs.contains("[LanDiscovery] Broadcasting on UDP 41234: Ada"));

  // Compared as exact text, so a renamed, reordered or added key in the encoding fails here, even
  // if the decoder would still accept it.
  const std::string expected =
      R"({"type":"lan_announce","host_name":"Ada","port":41235,"version":"0.1.0","player_count":1,"max_players":2,"room_id":"k3x9q2"})";
  ASSERT_EQ(network.sent().size(), 1u) << "the first announcement goes at once";
  // One millisecond before the interval ends nothing new may go out. With sends at 0, 2,000 and
  // 4,000 ms the count is three.
  scheduler.advanceTo(1'999);
  EXPECT_EQ(network.sent().size(), 1u);
  scheduler.advanceTo(2'000);
  scheduler.advanceTo(4'000);
  ASSERT_EQ(network.sent().size(), 3u);
  for (const auto& datagram : network.sent()) {
    EXPECT_EQ(datagram.payload, expected);
    EXPECT_EQ(datagram.address, "255.255.255.255");
    EXPECT_EQ(datagram.port, kDiscoveryPort);
  }

  runToCompletion(scheduler, discovery.stopBroadcasting());
  // Ten more seconds would have brought five more announcements if the timer had survived the
  // stop.
  scheduler.advanceBy(10'000);
  EXPECT_EQ(network.sent().size(), 3u);
  EXPECT_EQ(network.openSocketCount(), 0u);
  EXPECT_FALSE(discovery.isBroadcasting());
}

TEST_F(LanDiscoveryTest, AFailedSendIsLoggedAndAnnouncingGoesOn) {
  runToCompletion(scheduler, discovery.startBroadcasting("Ada", "room01"));
  network.failSends("Network is unreachable");
  scheduler.advanceTo(2'000);
  EXPECT_TRUE(logs.contains("[LanDiscovery] Broadcast send error: Network is unreachable"));
  network.failSends(std::nullopt);
  scheduler.advanceTo(4'000);
  // The sends at 0 and 4 s are counted and the refused one at 2 s is not, so a failure costs one
  // announcement and does not end the repetition.
  EXPECT_EQ(network.sent().size(), 2u);
  EXPECT_TRUE(discovery.isBroadcasting());
}

// A machine whose network refuses broadcasts (one with loopback only) refuses every one: the host
// waiting for a player logs that once, not every 2 s.
TEST_F(LanDiscoveryTest, ABroadcastFailureIsLoggedOnceAndAgainOnlyWhenItChanges) {
  // Set before the start, so the first announcement fails as well: the sends at 0, 2, 4, 6, 8 and
  // 10 s all fail for the same reason and yield a single line.
  network.failSends("Network is unreachable");
  runToCompletion(scheduler, discovery.startBroadcasting("Ada", "room01"));
  scheduler.advanceTo(10'000);
  EXPECT_EQ(logs.count("[LanDiscovery] Broadcast send error: Network is unreachable"), 1u);
  EXPECT_TRUE(discovery.isBroadcasting()) << "announcing goes on";

  network.failSends("Operation not permitted");
  // The sends at 12 and 14 s fail with a new reason. The text of the error decides what is news,
  // so this adds one line for the pair.
  scheduler.advanceTo(14'000);
  EXPECT_EQ(logs.count("[LanDiscovery] Broadcast send error: Operation not permitted"), 1u);
  network.failSends(std::nullopt);
  scheduler.advanceTo(18'000);
  EXPECT_EQ(logs.count("[LanDiscovery] Broadcast sends again"), 1u);
  EXPECT_EQ(network.sent().size(), 2u) << "the announcements at 16 s and 18 s";
  network.failSends("Network is unreachable");
  scheduler.advanceTo(20'000);
  EXPECT_EQ(logs.count("[LanDiscovery] Broadcast send error: Network is unreachable"), 2u)
      << "a failure after sends that worked is news again";

  // Starts again without a stop in between. The error text is the same as at 20 s, so a third line
  // can appear only if the remembered failure is forgotten on a new start.
  runToCompletion(scheduler, discovery.startBroadcasting("Ada", "room02"));
  EXPECT_EQ(logs.count("[LanDiscovery] Broadcast send error: Network is unreachable"), 3u)
      << "a new announcement reports its own first failure";
}

TEST_F(LanDiscoveryTest, ASocketThatCannotBeOpenedIsLoggedAndRaised) {
  network.failNextOpen("Address already in use");
  // The error reaches the caller as well as the log, and the object must be left as if it had not
  // been started.
  EXPECT_THROW(runToCompletion(scheduler, discovery.startDiscovery()), NetworkError);
  EXPECT_TRUE(logs.contains("[LanDiscovery] Failed to start discovery: Address already in use"));
  EXPECT_FALSE(discovery.isDiscovering());

  network.failNextOpen("Permission denied");
  EXPECT_THROW(runToCompletion(scheduler, discovery.startBroadcasting("Ada", "room01")), NetworkError);
  EXPECT_TRUE(logs.contains("[LanDiscovery] Failed to start broadcasting: Permission denied"));
  EXPECT_FALSE(discovery.isBroadcasting());
  // Neither failed start may leave a repeating timer behind, since it would go on firing with no
  // socket to serve.
  EXPECT_EQ(scheduler.pendingTimers(), 0u);
}

TEST_F(LanDiscoveryTest, GamesAreListedInFirstHeardOrderAndARepeatReplacesItsEntryInPlace) {
  startListening();
  EXPECT_EQ(network.opened()[0].port, kDiscoveryPort);
  EXPECT_TRUE(network.opened()[0].reuseAddress);
  EXPECT_EQ(network.opened()[0].timeToLive, 1);
  EXPECT_TRUE(logs.contains("[LanDiscovery] Listening for LAN games on UDP 41234"));

  hear(announce("Ada", "roomaa"), "192.168.1.31");
  scheduler.advanceTo(1'000);
  hear(announce("Bo", "roombb"), "192.168.1.32");
  scheduler.advanceTo(1'500);
  // Removes the lines of the first two discoveries, so the check below sees just what the third
  // datagram logs.
  logs.clear();
  // Host name, port and sender address all differ from the first announcement and only the room id
  // is the same, which shows that the room id alone identifies a game.
  hear(announce("Ada (again)", "roomaa", 50000), "192.168.1.33");

  EXPECT_FALSE(logs.contains("Discovered game")) << "a known room is no new game";
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(roomsOf(events[0]), (std::vector<std::string>{"roomaa"}));
  EXPECT_EQ(roomsOf(events[1]), (std::vector<std::string>{"roomaa", "roombb"}));
  EXPECT_EQ(roomsOf(events[2]), (std::vector<std::string>{"roomaa", "roombb"}));
  // The renewed entry stays at index 0 although it was heard last. Its address comes from the
  // sender of the datagram, as the announcement carries none, and lastSeen is the virtual time in
  // milliseconds.
  const auto& renewed = events[2][0];
  EXPECT_EQ(renewed.hostName, "Ada (again)");
  EXPECT_EQ(renewed.address, "192.168.1.33");
  EXPECT_EQ(renewed.port, 50000);
  EXPECT_EQ(renewed.lastSeen, 1'500);
  EXPECT_EQ(renewed.wsUrl(), "ws://192.168.1.33:50000");
  EXPECT_EQ(events[1][1].toString(), "LanGameInfo(Bo @ 192.168.1.32:41235, room=roombb)");
}

TEST_F(LanDiscoveryTest, TheFirstAnnouncementOfARoomIsLogged) {
  startListening();
  hear(announce("Ada", "roomaa"), "192.168.1.31");
  EXPECT_TRUE(logs.contains("[LanDiscovery] Discovered game: Ada at 192.168.1.31:41235"));
}

// Clean-up runs every 3 s, so a game leaves the list at the first run that finds it more than 10 s
// old, which can be later than the moment it passes that age.
TEST_F(LanDiscoveryTest, CleanUpDropsGamesMoreThanTenSecondsOldAndKeepsOneExactlyTenSecondsOld) {
  startListening();
  scheduler.advanceTo(1'500);
  hear(announce("Ada", "roomaa"));
  scheduler.advanceTo(2'000);
  hear(announce("Bo", "roombb"));
  events.clear();

  scheduler.advanceTo(11'999);  // clean-ups at 3, 6 and 9 s removed nothing and emitted nothing
  scheduler.runMicrotasks();
  EXPECT_TRUE(events.empty());

  scheduler.advanceTo(12'000);  // Ada is 10.5 s old, Bo exactly 10 s
  scheduler.runMicrotasks();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(roomsOf(events[0]), (std::vector<std::string>{"roombb"}));

  // Bo is now 13 s old and goes too. Losing the last game emits an empty list, so a listener
  // learns that nothing is left to show.
  scheduler.advanceTo(15'000);
  scheduler.runMicrotasks();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_TRUE(events[1].empty());
  EXPECT_TRUE(discovery.games().empty());
}

TEST_F(LanDiscoveryTest, BadDatagramsAreDroppedInSilence) {
  startListening();
  Json padded = Json::parse(announce("Ada", "roomaa"));
  // The padding alone is as long as the limit, so the whole datagram is certain to exceed it,
  // while the announcement inside remains complete.
  padded["padding"] = std::string(LanDiscovery::kMaxDatagramBytes, ' ');
  Json missingPort = Json::parse(announce("Ada", "roomaa"));
  missingPort.erase("port");
  Json portAsText = Json::parse(announce("Ada", "roomaa"));
  portAsText["port"] = "41235";
  // Drops the line logged when listening began, so that the log must be completely empty after the
  // loop.
  logs.clear();
  // The payloads fail at different stages: text that is no JSON, JSON that is no object, bytes
  // that are not UTF-8, a valid message of another type, a missing field, a field of the wrong
  // type and a datagram over the size limit.
  for (const std::string& payload : {std::string("not json"), std::string("[1,2,3]"), std::string("\xFF\xFE"),
                                     PingMessage().encode(), missingPort.dump(), portAsText.dump(), padded.dump()}) {
    hear(payload);
  }
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(discovery.games().empty());
  EXPECT_TRUE(logs.lines().empty());
  hear(announce("Ada", "roomaa"));
  EXPECT_EQ(events.size(), 1u) << "discovery goes on after bad datagrams";
}

TEST_F(LanDiscoveryTest, RestartingDiscoveryStartsFromNoGamesWithoutAnEvent) {
  startListening();
  hear(announce("Ada", "roomaa"));
  // Stopping emits no empty list: the event count is still 1 after the restart below, which covers
  // both the stop and the new start.
  runToCompletion(scheduler, discovery.stopDiscovery());
  EXPECT_FALSE(discovery.isDiscovering());
  hear(announce("Bo", "roombb"));
  EXPECT_TRUE(discovery.games().empty()) << "nobody listens after stopDiscovery";
  startListening();
  scheduler.runMicrotasks();
  EXPECT_EQ(events.size(), 1u);
  hear(announce("Bo", "roombb"));
  ASSERT_EQ(events.size(), 2u);
  // Ada was heard less than 10 s ago in virtual time, so her absence comes from the restart and
  // not from a clean-up.
  EXPECT_EQ(roomsOf(events[1]), (std::vector<std::string>{"roombb"}));
}

TEST_F(LanDiscoveryTest, DisposeStopsBothHalvesClosesTheStreamAndIsSafeTwice) {
  startListening();
  runToCompletion(scheduler, discovery.startBroadcasting("Ada", "roomaa"));
  EXPECT_EQ(roomsOf(discovery.games()), (std::vector<std::string>{"roomaa"})) << "a host hears its own announcement";
  events.clear();
  // Called twice and without waiting for anything: sockets and timers must be gone as soon as
  // dispose returns.
  discovery.dispose();
  discovery.dispose();
  EXPECT_EQ(network.openSocketCount(), 0u);
  EXPECT_EQ(scheduler.pendingTimers(), 0u);
  hear(announce("Bo", "roombb"));
  // Listening after dispose does not throw, but the stream stays closed, so the datagram that
  // follows leaves no event.
  startListening();
  hear(announce("Bo", "roombb"));
  EXPECT_TRUE(events.empty()) << "a closed stream carries nothing, even after a restart";
}

TEST(LanDiscoveryAddresses, ListsNonLoopbackAddressesInterfaceByInterface) {
  MemoryNetworkInterfaces interfaces({
      {"lo", true, {{"127.0.0.1", true, false}, {"::1", true, false}}},
      {"eth0", false, {{"192.168.1.20", false, false}, {"fe80::1%eth0", false, true}, {"2001:db8::20", false, false}}},
      {"wlan0", false, {{"10.0.0.7", false, false}, {"127.0.0.2", true, false}}},
  });
  VirtualScheduler scheduler;
  EXPECT_EQ(runToCompletion(scheduler, LanDiscovery::getLocalIpAddresses(interfaces)),
            (std::vector<std::string>{"192.168.1.20", "2001:db8::20", "10.0.0.7"}));

  log::ScopedCapture logs;
  interfaces.failure = "Operation not permitted";
  // A failed lookup yields an empty list and a log line instead of an exception, so a caller
  // cannot tell it from a machine without usable addresses except by the log.
  EXPECT_TRUE(runToCompletion(scheduler, LanDiscovery::getLocalIpAddresses(interfaces)).empty());
  EXPECT_TRUE(logs.contains("[LanDiscovery] Failed to get local IPs: Operation not permitted"));
}

}  // namespace
}  // namespace zv
