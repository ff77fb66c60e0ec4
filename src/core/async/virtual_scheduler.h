#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <unordered_map>
#include <utility>

#include "core/async/scheduler.h"

namespace zv {

// A scheduler on a virtual clock for tests and headless matches: nothing waits for real time.
// Order is fixed: every queued microtask first, then timers by due time, ties by creation order.
class VirtualScheduler final : public Scheduler {
 public:
  // 2026-01-01T00:00:00Z, so that time-stamped ids made in tests are reproducible.
  static constexpr std::int64_t kDefaultEpochMicros = 1767225600LL * 1000000LL;
  // runUntilIdle gives up after this many steps (a one-shot timer that re-arms itself forever).
  static constexpr std::uint64_t kMaxStepsPerRun = 50'000'000;

  explicit VirtualScheduler(std::int64_t epochMicrosAtZero = kDefaultEpochMicros)
      : _epochMicrosAtZero(epochMicrosAtZero) {}
  VirtualScheduler(const VirtualScheduler&) = delete;  // queued steps point at this scheduler
  VirtualScheduler& operator=(const VirtualScheduler&) = delete;

  void post(std::function<void()> step) override;
  TimerId startTimer(std::int64_t delayMs, std::function<void()> callback) override;
  TimerId startPeriodicTimer(std::int64_t intervalMs, std::function<void()> callback) override;
  bool cancelTimer(TimerId id) override;
  bool isTimerActive(TimerId id) const override;
  std::int64_t now() const override { return _now; }
  std::int64_t epochMicros() const override { return _epochMicrosAtZero + _now * 1000; }

  // Runs the queued microtasks (and those they queue) without touching timers.
  void runMicrotasks();
  // Runs microtasks and timers, advancing the clock, until no microtask and no one-shot timer is
  // left; periodic timers fire on the way but never keep it running. Returns false when it
  // stopped at kMaxStepsPerRun.
  bool runUntilIdle();
  // Runs everything due within the next `ms` milliseconds, then sets the clock to now + ms.
  void advanceBy(std::int64_t ms);
  void advanceTo(std::int64_t timeMs);

  std::size_t pendingMicrotasks() const { return _microtasks.size(); }
  std::size_t pendingTimers() const { return _timers.size(); }
  std::size_t pendingOneShotTimers() const { return _oneShotCount; }

 private:
  struct TimerEntry {
    std::int64_t due = 0;
    std::int64_t interval = 0;  // 0 for one-shot
    std::function<void()> callback;
  };

  void runStep(std::function<void()>& step);
  // Fires the earliest timer whose due time is at most `limit`; false when there is none.
  bool fireNextTimer(std::int64_t limit);

  std::int64_t _epochMicrosAtZero;
  std::int64_t _now = 0;
  TimerId _nextTimerId = 1;
  std::deque<std::function<void()>> _microtasks;
  std::unordered_map<TimerId, TimerEntry> _timers;
  std::map<std::pair<std::int64_t, TimerId>, TimerId> _queue;  // (due, id) -> id
  std::size_t _oneShotCount = 0;
};

}  // namespace zv
