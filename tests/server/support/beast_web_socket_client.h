#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/async/scheduler.h"
#include "core/platform/web_socket.h"

namespace zv::server::test {

// The clients' WebSocket port over Boost.Beast, for loopback tests against the game server: "ws://"
// addresses in plain TCP, each link read and written on this client's own network thread. What a
// link reports (its opening, frames, its end) waits here until the test's thread calls deliver(),
// which hands it on as the platform would, on the one thread that runs the program's steps, with
// `scheduler` for the steps that come later.
//
//   BeastWebSocketClient sockets(scheduler);
//   GameConnection connection(scheduler, sockets);
//   while (!done) { sockets.waitForEvents(10ms); sockets.deliver(); scheduler.runUntilIdle(); }
class BeastWebSocketClient final : public WebSocketClient {
 public:
  static constexpr std::chrono::seconds kConnectTimeLimit{10};

  explicit BeastWebSocketClient(Scheduler& scheduler);
  BeastWebSocketClient(const BeastWebSocketClient&) = delete;  // its thread and links point at it
  BeastWebSocketClient& operator=(const BeastWebSocketClient&) = delete;
  // Closes every link and joins the network thread.
  ~BeastWebSocketClient() override;

  Future<std::shared_ptr<WebSocket>> connect(const std::string& url, std::size_t maxMessageBytes) override;

  // Hands on the events that arrived, in arrival order, at most `most` of them; answers how many.
  std::size_t deliver(std::size_t most = SIZE_MAX);
  // Waits up to `limit` for an event to arrive; true when one waits.
  bool waitForEvents(std::chrono::milliseconds limit);

  struct Network;
  // Queues an event for the test's thread (from the network thread).
  void arrived(std::function<void()> event);

 private:
  Scheduler& _scheduler;
  std::shared_ptr<Network> _network;
  std::mutex _mutex;
  std::condition_variable _changed;
  std::deque<std::function<void()>> _inbox;
  std::thread _thread;
};

}  // namespace zv::server::test
