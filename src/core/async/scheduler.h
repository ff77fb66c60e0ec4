#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <utility>

namespace zv {

using TimerId = std::uint64_t;
class DelayAwaitable;

// The one place where asynchronous steps wait. Everything runs on one thread: `post` queues a step
// that runs after the current one (a microtask), timers run after all queued microtasks.
// A scheduler outlives every task, timer and awaitable that uses it.
class Scheduler {
 public:
  virtual ~Scheduler() = default;

  virtual void post(std::function<void()> step) = 0;
  // A delay of zero or less fires as soon as the queued microtasks have run.
  virtual TimerId startTimer(std::int64_t delayMs, std::function<void()> callback) = 0;
  // An interval of zero or less is treated as 1 ms, so a periodic timer can never spin.
  virtual TimerId startPeriodicTimer(std::int64_t intervalMs, std::function<void()> callback) = 0;
  // Returns false when the timer already fired (one-shot) or was cancelled. Safe from the timer's
  // own callback.
  virtual bool cancelTimer(TimerId id) = 0;
  virtual bool isTimerActive(TimerId id) const = 0;

  // Milliseconds on the scheduler's monotonic clock.
  virtual std::int64_t now() const = 0;
  // Wall-clock microseconds since the Unix epoch (virtual in tests), used for time-stamped ids.
  virtual std::int64_t epochMicros() const = 0;

  // `co_await scheduler.delay(ms)`; destroying the waiting coroutine cancels the timer.
  DelayAwaitable delay(std::int64_t ms);
};

class DelayAwaitable {
 public:
  DelayAwaitable(Scheduler& scheduler, std::int64_t ms) : _scheduler(&scheduler), _ms(ms) {}
  DelayAwaitable(const DelayAwaitable&) = delete;
  DelayAwaitable& operator=(const DelayAwaitable&) = delete;
  DelayAwaitable(DelayAwaitable&& other) noexcept
      : _scheduler(other._scheduler), _ms(other._ms), _timer(std::exchange(other._timer, 0)) {}
  DelayAwaitable& operator=(DelayAwaitable&&) = delete;
  ~DelayAwaitable() {
    if (_timer != 0) _scheduler->cancelTimer(_timer);
  }

  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> waiting) {
    _timer = _scheduler->startTimer(_ms, [this, waiting] {
      _timer = 0;
      waiting.resume();
    });
  }
  void await_resume() noexcept {}

 private:
  Scheduler* _scheduler;
  std::int64_t _ms;
  TimerId _timer = 0;
};

inline DelayAwaitable Scheduler::delay(std::int64_t ms) { return DelayAwaitable(*this, ms); }

// Owns one timer and cancels it when dropped; the usual way for an object with `dispose()` to hold
// its timers.
class [[nodiscard]] Timer {
 public:
  Timer() = default;
  Timer(Scheduler& scheduler, TimerId id) : _scheduler(&scheduler), _id(id) {}
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;
  Timer(Timer&& other) noexcept : _scheduler(other._scheduler), _id(std::exchange(other._id, 0)) {}
  Timer& operator=(Timer&& other) noexcept {
    if (this != &other) {
      cancel();
      _scheduler = other._scheduler;
      _id = std::exchange(other._id, 0);
    }
    return *this;
  }
  ~Timer() { cancel(); }

  static Timer oneShot(Scheduler& scheduler, std::int64_t delayMs, std::function<void()> callback) {
    return Timer(scheduler, scheduler.startTimer(delayMs, std::move(callback)));
  }
  static Timer periodic(Scheduler& scheduler, std::int64_t intervalMs, std::function<void()> callback) {
    return Timer(scheduler, scheduler.startPeriodicTimer(intervalMs, std::move(callback)));
  }

  void cancel() {
    if (_id != 0 && _scheduler != nullptr) _scheduler->cancelTimer(std::exchange(_id, 0));
    _id = 0;
  }
  bool isActive() const { return _id != 0 && _scheduler != nullptr && _scheduler->isTimerActive(_id); }

 private:
  Scheduler* _scheduler = nullptr;
  TimerId _id = 0;
};

}  // namespace zv
