/*
 * Runs posted steps and timer callbacks from the Qt event loop, each behind a guard that logs what
 * it throws, because Qt does not support exceptions leaving a slot. Both kinds of timer are made
 * by addTimer, and cancelTimer retires them, including a one-shot that fires.
 */
#include "services/qt/qt_scheduler.h"

#include <QMetaObject>

#include <algorithm>
#include <chrono>
#include <exception>

#include "core/log/log.h"

namespace zv {

QtScheduler::QtScheduler(QObject* parent) : QObject(parent) { _clock.start(); }

QtScheduler::~QtScheduler() {
  // These are also children of this object, but Qt takes a deleted child off its parent's list, so
  // none is deleted twice.
  for (auto& [id, timer] : _timers) delete timer;
}

void QtScheduler::runGuarded(const std::function<void()>& step) {
  try {
    step();
  } catch (const std::exception& e) {
    log::error("[Scheduler] Uncaught error in a scheduled step: {}", e.what());
  } catch (...) {
    log::error("[Scheduler] Uncaught non-standard error in a scheduled step");
  }
}

void QtScheduler::post(std::function<void()> step) {
  // Queued even on the same thread, so the step runs after the current one returns. With this
  // object as context, Qt drops steps still waiting when it is destroyed.
  QMetaObject::invokeMethod(
      this, [this, step = std::move(step)] { runGuarded(step); }, Qt::QueuedConnection);
}

TimerId QtScheduler::addTimer(std::int64_t ms, bool periodic, std::function<void()> callback) {
  const TimerId id = _nextId++;
  auto* timer = new QTimer(this);
  timer->setSingleShot(!periodic);
  timer->setTimerType(Qt::PreciseTimer);
  // A periodic 0 becomes 1 ms, as a 0 ms QTimer would fire on each pass of the event loop. A
  // negative one-shot delay becomes 0, and the upper bound is about 24.8 days.
  timer->setInterval(static_cast<int>(std::clamp<std::int64_t>(ms, periodic ? 1 : 0, INT32_MAX)));
  connect(timer, &QTimer::timeout, this, [this, id, periodic, callback = std::move(callback)] {
    if (!periodic) cancelTimer(id);  // done before the callback, which may start new timers
    runGuarded(callback);
  });
  _timers.emplace(id, timer);
  timer->start();
  return id;
}

TimerId QtScheduler::startTimer(std::int64_t delayMs, std::function<void()> callback) {
  return addTimer(delayMs, false, std::move(callback));
}

TimerId QtScheduler::startPeriodicTimer(std::int64_t intervalMs, std::function<void()> callback) {
  return addTimer(intervalMs, true, std::move(callback));
}

bool QtScheduler::cancelTimer(TimerId id) {
  auto it = _timers.find(id);
  // Also the result for a one-shot that has already fired.
  if (it == _timers.end()) return false;
  it->second->stop();
  it->second->deleteLater();  // it may be the timer whose signal is running now
  _timers.erase(it);
  return true;
}

bool QtScheduler::isTimerActive(TimerId id) const { return _timers.count(id) != 0; }

// Milliseconds since construction, for measuring intervals; epochMicros follows the system clock,
// which can jump when it is set.
std::int64_t QtScheduler::now() const { return _clock.elapsed(); }

std::int64_t QtScheduler::epochMicros() const {
  const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::microseconds>(sinceEpoch).count();
}

}  // namespace zv
