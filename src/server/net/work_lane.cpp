/*
 * Runs posted work on a fixed set of threads that share two queues, one mutex and one condition
 * variable. A caller takes a place with `admit`, then hands its work to `post`; a thread in
 * `_serve` runs it outside the lock and gives the place back afterwards, so places cover queued
 * and running work alike.
 */
#include "server/net/work_lane.h"

#include <algorithm>
#include <utility>

namespace zv::server {

// Two threads and a queue of 6 make 8 places, of which ordinary work may hold 4, on 1 thread.
WorkLane::WorkLane(std::size_t threads, std::size_t queue)
    : _places(std::max<std::size_t>(threads, 1) + queue),
      _ordinaryPlaces(std::max<std::size_t>(_places / 2, 1)),
      _ordinaryThreads(threads > 1 ? threads - 1 : 1) {
  const std::size_t count = std::max<std::size_t>(threads, 1);
  _threads.reserve(count);
  for (std::size_t i = 0; i < count; ++i) _threads.emplace_back([this] { _serve(); });
}

bool WorkLane::admit(Rank rank) {
  std::lock_guard lock(_mutex);
  if (_taken >= _places) return false;
  if (rank == Rank::ordinary) {
    if (_ordinaryTaken >= _ordinaryPlaces) return false;
    ++_ordinaryTaken;
  }
  ++_taken;
  return true;
}

void WorkLane::post(Rank rank, std::function<void()> work) {
  // Outlives the lock below, so that refused work and its captures are destroyed with the mutex
  // free.
  std::function<void()> dropped;
  {
    std::lock_guard lock(_mutex);
    if (_closing) {
      dropped = std::move(work);
      --_taken;
      if (rank == Rank::ordinary) --_ordinaryTaken;
    } else {
      (rank == Rank::preferred ? _preferred : _ordinary).push_back(std::move(work));
    }
  }
  // A thread that could not start ordinary work may start preferred work, so every one looks.
  _ready.notify_all();
}

bool WorkLane::_canStart() const {
  return !_preferred.empty() || (!_ordinary.empty() && _ordinaryRunning < _ordinaryThreads);
}

void WorkLane::_serve() {
  std::unique_lock lock(_mutex);
  for (;;) {
    _ready.wait(lock, [this] { return _canStart() || (_closing && _preferred.empty() && _ordinary.empty()); });
    // Waking with nothing to start means the lane is closing and both queues are drained.
    if (!_canStart()) return;
    const bool ordinary = _preferred.empty();
    auto& queue = ordinary ? _ordinary : _preferred;
    std::function<void()> work = std::move(queue.front());
    queue.pop_front();
    if (ordinary) ++_ordinaryRunning;
    lock.unlock();
    work();
    // Destroys the captures before the place is given back, and outside the lock.
    work = nullptr;
    lock.lock();
    --_taken;
    if (ordinary) {
      --_ordinaryTaken;
      --_ordinaryRunning;
    }
    _ready.notify_all();
  }
}

void WorkLane::join() {
  {
    std::lock_guard lock(_mutex);
    _closing = true;
  }
  _ready.notify_all();
  for (auto& thread : _threads) {
    if (thread.joinable()) thread.join();
  }
  _threads.clear();
}

}  // namespace zv::server
