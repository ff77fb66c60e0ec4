#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zv::server {

// A few threads of their own for one kind of costly work (hashing passwords) and a bounded queue
// before them, so that the work cannot take the threads every other call waits on, and so that
// work beyond the queue is turned away at once instead of waiting ever longer.
//
// Work is of two ranks. Preferred work (the logins of existing accounts) runs first, and ordinary
// work (registrations, logins of unknown names) never holds more than half the places nor, with
// two threads or more, every thread: however much ordinary work comes, a preferred call finds a
// place and, unless other preferred work has them, a free thread.
//
//   if (!lane.admit(rank)) return busy();   // that rank's places are all taken
//   lane.post(rank, [] { ...; });           // gives its place back once it has run
class WorkLane {
 public:
  enum class Rank { preferred, ordinary };

  WorkLane(std::size_t threads, std::size_t queue);
  WorkLane(const WorkLane&) = delete;  // owns threads
  WorkLane& operator=(const WorkLane&) = delete;
  ~WorkLane() { join(); }

  // Takes a place for one call of `rank`; false when none is left to it. Each place taken is
  // handed to `post`, which gives it back.
  bool admit(Rank rank);
  // Runs `work`, admitted before, on a thread of the lane, preferred work first and each rank in
  // the order it came. `work` must not throw. After `join` the work is dropped unrun.
  void post(Rank rank, std::function<void()> work);
  // Runs what is queued, waits for it and ends the threads; nothing runs after.
  void join();

  std::size_t places() const { return _places; }
  // The most places and threads ordinary work may hold at once.
  std::size_t ordinaryPlaces() const { return _ordinaryPlaces; }
  std::size_t ordinaryThreads() const { return _ordinaryThreads; }

 private:
  void _serve();
  bool _canStart() const;

  const std::size_t _places;
  const std::size_t _ordinaryPlaces;
  const std::size_t _ordinaryThreads;
  std::mutex _mutex;
  std::condition_variable _ready;
  std::deque<std::function<void()>> _preferred;
  std::deque<std::function<void()>> _ordinary;
  std::size_t _taken = 0;
  std::size_t _ordinaryTaken = 0;
  std::size_t _ordinaryRunning = 0;
  bool _closing = false;
  std::vector<std::thread> _threads;
};

}  // namespace zv::server
