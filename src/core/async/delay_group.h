#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include <tsl/ordered_map.h>

#include "core/async/completer.h"
#include "core/async/scheduler.h"

namespace zv {

// The pauses of one object with `dispose()`: each wait ends at its time, or at once when the
// object releases the group, so that a disposed controller never leaves a sequence waiting on a
// timer that outlives it. After the release every new wait ends at once.
class DelayGroup {
 public:
  explicit DelayGroup(Scheduler& scheduler);
  DelayGroup(const DelayGroup&) = delete;  // its timers report back to it
  DelayGroup& operator=(const DelayGroup&) = delete;
  // Cancels the timers without resuming anyone: the owner releases the group in its own dispose,
  // while the sequences that wait can still use it.
  ~DelayGroup();

  // Settles after `ms` (zero or less: after the queued steps), or at the release.
  Future<void> wait(std::int64_t ms);
  // Ends every pending wait now, in the order they began; later waits end at once.
  void releaseAll();
  bool isReleased() const { return _state->released; }
  std::size_t pendingCount() const { return _state->pending.size(); }

 private:
  struct Pending {
    Completer<void> done;
    Timer timer;
  };
  struct State {
    tsl::ordered_map<std::uint64_t, Pending> pending;
    std::uint64_t nextId = 1;
    bool released = false;
  };

  Scheduler& _scheduler;
  std::shared_ptr<State> _state;
};

}  // namespace zv
