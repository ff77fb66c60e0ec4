#pragma once

// Boost 1.74's awaitable header uses std::exchange without including <utility>.
#include <utility>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>

#include <chrono>
#include <future>
#include <optional>
#include <thread>
#include <vector>

#include "models/card_model.h"
#include "server/game/game_server.h"

namespace zv::server::test {

// The game server as a process runs it: its own network loop and storage thread, started at once.
// Dropped, it stops in order; dropped after `crash`, it goes as a kill -9 leaves a server: the loop
// stops where it is, no socket closes in order, and the writes still queued for the store are lost.
class GameServerProcess {
 public:
  GameServerProcess(const GameServerOptions& options, const std::vector<CardRef>& cards, SeatLedger& ledger)
      : server(_network, _storage, options, cards, ledger) {
    server.start();
    _thread = std::thread([this] {
      _network.run();
      _ended.set_value();
    });
  }
  GameServerProcess(const GameServerProcess&) = delete;  // its threads point at it
  GameServerProcess& operator=(const GameServerProcess&) = delete;
  // The sockets and coroutines end on their own once the server stops; a loop still busy after five
  // seconds is stopped.
  ~GameServerProcess() {
    if (!_crashed) {
      server.stop();
      _guard.reset();
      if (_ended.get_future().wait_for(std::chrono::seconds(5)) != std::future_status::ready) _network.stop();
    }
    _thread.join();
    if (_crashed) {
      // The storage thread ends the write it is in, whose answers it hands to the stopped loop, and
      // starts none of those still queued. What the loop had still to do goes after that (a storage
      // thread handing over an answer while the loop is dropped would race with it), while the
      // stopped storage threads its rooms' strands belong to still stand; the server then has
      // nothing left to post when it goes.
      _storage.stop();
      _storage.join();
      server.stop();
      _network.shutdown();
      return;
    }
    _storage.join();
  }

  // The loop stops at once; the process then only waits for a write the storage thread is in.
  void crash() {
    _crashed = true;
    _network.stop();
  }

 private:
  // A loop whose steps left over from a crash can be dropped before the storage threads go.
  struct Loop : boost::asio::io_context {
    using boost::asio::io_context::shutdown;
  };
  Loop _network;
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> _guard{
      boost::asio::make_work_guard(_network)};
  boost::asio::thread_pool _storage{1};

 public:
  GameServer server;

 private:
  std::promise<void> _ended;
  std::thread _thread;
  bool _crashed = false;
};

}  // namespace zv::server::test
