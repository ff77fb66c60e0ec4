/*
 * Pairs each wait with a timer and a completer in shared state; whichever comes first, the timer
 * or the release, removes the entry and then completes it.
 */
#include "core/async/delay_group.h"

#include <vector>

namespace zv {

DelayGroup::DelayGroup(Scheduler& scheduler) : _scheduler(scheduler), _state(std::make_shared<State>()) {}

DelayGroup::~DelayGroup() { _state->pending.clear(); }

Future<void> DelayGroup::wait(std::int64_t ms) {
  Completer<void> done;
  if (_state->released) {
    done.complete();
    return done.future();
  }
  const auto id = _state->nextId++;
  auto timer = Timer::oneShot(_scheduler, ms, [weak = std::weak_ptr<State>(_state), id] {
    auto state = weak.lock();
    if (!state) return;
    auto it = state->pending.find(id);
    if (it == state->pending.end()) return;
    // Copied because the erase destroys the entry, and completed last because waiters resume
    // inside that call.
    auto completion = it->second.done;
    // The timer has fired; dropping it from inside its own callback only forgets its id.
    state->pending.erase(it);
    completion.complete();
  });
  _state->pending.emplace(id, Pending{done, std::move(timer)});
  return done.future();
}

void DelayGroup::releaseAll() {
  // Set first, so a waiter resumed below that waits again finishes at once.
  _state->released = true;
  std::vector<Completer<void>> waiting;
  waiting.reserve(_state->pending.size());
  for (auto& [id, pending] : _state->pending) waiting.push_back(pending.done);
  // Cancels the timers before any waiter runs.
  _state->pending.clear();
  for (auto& done : waiting) done.complete();
}

}  // namespace zv
