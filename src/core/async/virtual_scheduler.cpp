/*
 * Keeps each waiting timer in two places: `_timers` by id, with its callback, and `_queue` by
 * (due, id), whose first key fires next. Starting, cancelling and firing change both together. The
 * run methods drain the microtasks before each timer, and the clock moves only when a timer fires
 * or `advanceTo` ends.
 */
#include "core/async/virtual_scheduler.h"

#include <algorithm>
#include <exception>
#include <limits>

#include "core/log/log.h"

namespace zv {

void VirtualScheduler::post(std::function<void()> step) { _microtasks.push_back(std::move(step)); }

TimerId VirtualScheduler::startTimer(std::int64_t delayMs, std::function<void()> callback) {
  const TimerId id = _nextTimerId++;
  // A negative delay counts as 0, so no timer is created already overdue.
  const std::int64_t due = _now + std::max<std::int64_t>(0, delayMs);
  _timers.emplace(id, TimerEntry{due, 0, std::move(callback)});
  _queue.emplace(std::make_pair(due, id), id);
  ++_oneShotCount;
  return id;
}

TimerId VirtualScheduler::startPeriodicTimer(std::int64_t intervalMs, std::function<void()> callback) {
  const TimerId id = _nextTimerId++;
  // At least 1, because an interval of 0 marks a one-shot entry.
  const std::int64_t interval = std::max<std::int64_t>(1, intervalMs);
  const std::int64_t due = _now + interval;
  _timers.emplace(id, TimerEntry{due, interval, std::move(callback)});
  _queue.emplace(std::make_pair(due, id), id);
  return id;
}

bool VirtualScheduler::cancelTimer(TimerId id) {
  auto it = _timers.find(id);
  if (it == _timers.end()) return false;
  // The queue key is rebuilt from the stored due time, so `due` must always match the key in
  // `_queue`.
  _queue.erase(std::make_pair(it->second.due, id));
  if (it->second.interval == 0) --_oneShotCount;
  _timers.erase(it);
  return true;
}

bool VirtualScheduler::isTimerActive(TimerId id) const { return _timers.count(id) != 0; }

void VirtualScheduler::runStep(std::function<void()>& step) {
  try {
    step();
  } catch (const std::exception& e) {
    log::error("[Scheduler] Uncaught error in a scheduled step: {}", e.what());
  } catch (...) {
    log::error("[Scheduler] Uncaught non-standard error in a scheduled step");
  }
}

void VirtualScheduler::runMicrotasks() {
  while (!_microtasks.empty()) {
    // Taken off the queue before it runs, since the step may post more; those run in this same
    // loop.
    auto step = std::move(_microtasks.front());
    _microtasks.pop_front();
    runStep(step);
  }
}

bool VirtualScheduler::fireNextTimer(std::int64_t limit) {
  if (_queue.empty()) return false;
  auto first = _queue.begin();
  const auto [due, id] = first->first;
  if (due > limit) return false;
  _queue.erase(first);
  auto it = _timers.find(id);
  _now = std::max(_now, due);
  std::function<void()> callback;
  if (it->second.interval == 0) {
    callback = std::move(it->second.callback);
    _timers.erase(it);
    --_oneShotCount;
  } else {
    // Re-armed before it runs, so the callback may cancel its own timer.
    it->second.due = due + it->second.interval;
    // Counted from the due time: an interval of 10 started at 0 fires at 10, 20 and 30.
    _queue.emplace(std::make_pair(it->second.due, id), id);
    // A copy, as cancelling from inside the callback destroys the stored one.
    callback = it->second.callback;
  }
  runStep(callback);
  return true;
}

bool VirtualScheduler::runUntilIdle() {
  std::uint64_t steps = 0;
  while (true) {
    runMicrotasks();
    if (_oneShotCount == 0) return true;
    // Periodic firings count as steps too.
    if (++steps > kMaxStepsPerRun) {
      log::error("[Scheduler] runUntilIdle stopped after {} timer steps", kMaxStepsPerRun);
      return false;
    }
    fireNextTimer(std::numeric_limits<std::int64_t>::max());
  }
}

void VirtualScheduler::advanceTo(std::int64_t timeMs) {
  runMicrotasks();
  while (fireNextTimer(timeMs)) runMicrotasks();
  _now = std::max(_now, timeMs);
  runMicrotasks();
}

void VirtualScheduler::advanceBy(std::int64_t ms) { advanceTo(_now + std::max<std::int64_t>(0, ms)); }

}  // namespace zv
