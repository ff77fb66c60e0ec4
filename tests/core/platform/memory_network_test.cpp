/*
 * Checks the in-memory WebSocket and UDP networks, which replace real sockets in tests.
 * Connections, closings and datagrams are queued on a virtual scheduler, so a test acts first,
 * then runs the microtasks and looks at the result. The addresses are matched inside the network
 * object, including wildcard, loopback and broadcast addresses.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/async/virtual_scheduler.h"
#include "core/platform/memory_udp.h"
#include "core/platform/memory_web_socket.h"

namespace zv {
namespace {

TEST(MemoryWebSocketNetwork, ConnectsOnlyWhereAServerListensAndDeliversAsALaterStep) {
  VirtualScheduler scheduler;
  MemoryWebSocketNetwork network(scheduler);
  std::vector<std::shared_ptr<WebSocket>> accepted;
  auto server =
      network.listen("127.0.0.1", 0, 64,
                     {.onConnection = [&](std::shared_ptr<WebSocket> link) { accepted.push_back(std::move(link)); }});
  // Port 0 asks for a free port, and the network hands out its first one.
  EXPECT_EQ(server->port(), MemoryWebSocketNetwork::kFirstFreePort);
  EXPECT_THROW(network.listen("0.0.0.0", server->port(), 64, {}), NetworkError);

  struct Case {
    std::string url;
    bool opens;
  };
  const auto port = std::to_string(server->port());
  // The server is bound to 127.0.0.1. Path and query do not matter and localhost means the same
  // address, so two cases open. The others fail by address, by a port without a listener, by a
  // port above 65535 and by scheme.
  for (const auto& c : std::vector<Case>{{"ws://127.0.0.1:" + port + "/x?seat=1", true},
                                         {"ws://localhost:" + port, true},
                                         {"ws://10.0.0.5:" + port, false},
                                         {"ws://127.0.0.1:1", false},
                                         {"ws://127.0.0.1:99999", false},
                                         {"tcp://127.0.0.1:" + port, false}}) {
    auto opened = network.connect(c.url, 128);
    EXPECT_FALSE(opened.isCompleted()) << "the handshake completes as a later step";
    scheduler.runMicrotasks();
    ASSERT_TRUE(opened.isCompleted()) << c.url;
    EXPECT_EQ(!opened.hasError(), c.opens) << c.url;
  }
  EXPECT_EQ(accepted.size(), 2u);

  server->close();
  EXPECT_FALSE(network.isListening(MemoryWebSocketNetwork::kFirstFreePort));
  auto late = network.connect("ws://127.0.0.1:" + port, 128);
  scheduler.runMicrotasks();
  EXPECT_TRUE(late.hasError());
}

TEST(MemoryWebSocketNetwork, DroppingOneEndClosesTheOther) {
  VirtualScheduler scheduler;
  MemoryWebSocketNetwork network(scheduler);
  std::shared_ptr<WebSocket> serverEnd;
  auto server = network.listen("0.0.0.0", 9000, 64,
                               {.onConnection = [&](std::shared_ptr<WebSocket> link) { serverEnd = std::move(link); }});
  auto opened = network.connect("ws://192.168.1.4:9000", 64);
  scheduler.runMicrotasks();
  bool closed = false;
  auto listening = serverEnd->listen({.onClosed = [&] { closed = true; }});
  // The future holds the client's end of the link, so emptying it drops that end. The close
  // handler has to be set before this, and it runs with the microtasks below.
  opened = {};
  scheduler.runMicrotasks();
  EXPECT_TRUE(closed);
}

TEST(MemoryUdpNetwork, DeliversByPortBindAddressAndBroadcastPermission) {
  VirtualScheduler scheduler;
  MemoryUdpNetwork network(scheduler, "192.168.1.20");
  std::vector<std::string> heard;
  auto any = network.open({.bindAddress = "0.0.0.0", .port = 7000, .reuseAddress = true});
  auto local = network.open({.bindAddress = "127.0.0.1", .port = 7000, .reuseAddress = true});
  EXPECT_THROW(network.open({.port = 7000}), NetworkError) << "sharing a port needs reuse on both";
  auto a = any->listen([&](const Datagram& d) { heard.push_back("any:" + d.payload + "@" + d.sourceAddress); });
  auto l = local->listen([&](const Datagram& d) { heard.push_back("local:" + d.payload); });

  auto sender = network.open({});
  sender->send("one", "127.0.0.1", 7000);
  sender->send("two", "192.168.1.20", 7000);
  EXPECT_THROW(sender->send("three", "255.255.255.255", 7000), NetworkError) << "broadcast is off";
  auto broadcaster = network.open({.broadcast = true});
  broadcaster->send("four", "255.255.255.255", 7000);
  EXPECT_TRUE(heard.empty()) << "datagrams arrive as a later step";
  scheduler.runMicrotasks();
  EXPECT_EQ(heard, (std::vector<std::string>{"any:one@192.168.1.20", "local:one", "any:two@192.168.1.20",
                                             "any:four@192.168.1.20", "local:four"}));
  // The refused "three" is not recorded, which leaves one, two and four.
  EXPECT_EQ(network.sent().size(), 3u);

  local->close();
  heard.clear();
  // Arrives as if from another machine. With local closed, only the wildcard socket hears it.
  network.inject(7000, "five", "192.168.1.99");
  scheduler.runMicrotasks();
  EXPECT_EQ(heard, (std::vector<std::string>{"any:five@192.168.1.99"}));
}

}  // namespace
}  // namespace zv
