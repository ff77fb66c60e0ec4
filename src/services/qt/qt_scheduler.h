/*
 * Declares a scheduler that hands its work to Qt's event loop and tracks running timers by id. An
 * id counts as active exactly while it is in the timer map, and ids count up from 1, so a
 * cancelled id is not given to a later timer.
 */
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>
#include <unordered_map>

#include "core/async/scheduler.h"

namespace zv {

// The app's scheduler on the Qt event loop: microtasks are queued calls, timers are QTimers.
class QtScheduler final : public QObject, public Scheduler {
  Q_OBJECT

 public:
  explicit QtScheduler(QObject* parent = nullptr);
  ~QtScheduler() override;

  void post(std::function<void()> step) override;
  TimerId startTimer(std::int64_t delayMs, std::function<void()> callback) override;
  TimerId startPeriodicTimer(std::int64_t intervalMs, std::function<void()> callback) override;
  bool cancelTimer(TimerId id) override;
  bool isTimerActive(TimerId id) const override;
  std::int64_t now() const override;
  std::int64_t epochMicros() const override;

 private:
  TimerId addTimer(std::int64_t ms, bool periodic, std::function<void()> callback);
  void runGuarded(const std::function<void()>& step);

  QElapsedTimer _clock;
  TimerId _nextId = 1;
  // An entry leaves through cancelTimer; the destructor deletes what remains.
  std::unordered_map<TimerId, QTimer*> _timers;
};

}  // namespace zv
