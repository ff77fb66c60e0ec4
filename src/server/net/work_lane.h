#pragma once

// Boost 1.74's awaitable header uses std::exchange without including <utility>.
#include <utility>

#include <boost/asio/thread_pool.hpp>

#include <atomic>
#include <cstddef>

namespace zv::server {

// A few threads of their own for one kind of costly work (hashing passwords) and a bounded queue
// before them, so that the work cannot take the threads every other call waits on, and so that
// work beyond the queue is turned away at once instead of waiting ever longer.
//
//   if (!lane.admit()) return busy();          // `threads + queue` calls are already in
//   co_await co_spawn(lane.executor(), [&lane]() -> awaitable<void> { ...; lane.release(); co_return; },
//   use_awaitable);
class WorkLane {
 public:
  WorkLane(std::size_t threads, std::size_t queue) : _pool(threads), _capacity(threads + queue) {}
  WorkLane(const WorkLane&) = delete;  // owns threads
  WorkLane& operator=(const WorkLane&) = delete;
  ~WorkLane() { _pool.join(); }

  // Takes a place for one call; false when every place is taken. Each place taken is given back
  // with `release` once its work is done.
  bool admit() {
    std::size_t taken = _taken.load();
    do {
      if (taken >= _capacity) return false;
    } while (!_taken.compare_exchange_weak(taken, taken + 1));
    return true;
  }
  void release() { _taken.fetch_sub(1); }

  boost::asio::thread_pool::executor_type executor() { return _pool.get_executor(); }
  // Finishes the work under way; none starts after.
  void join() { _pool.join(); }

 private:
  boost::asio::thread_pool _pool;
  const std::size_t _capacity;
  std::atomic<std::size_t> _taken{0};
};

}  // namespace zv::server
