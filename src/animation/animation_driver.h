#pragma once

#include <cstdint>

#include "core/async/scheduler.h"

namespace zv {

// A value from 0 to 1 that runs on the scheduler's clock: once forward, once back, repeating from 0
// or repeating forth and back, over a fixed duration. The value is worked out from the clock when it
// is read, so it is exact at any virtual time; whoever shows it repaints on the frame ticker. It
// holds no timer, so dropping it stops it.
class AnimationDriver {
 public:
  enum class Mode { stopped, forward, reverse, repeat, repeatReverse };

  // A reverse duration of zero or less means the forward one. A duration of zero or less jumps.
  AnimationDriver(Scheduler& scheduler, std::int64_t durationMs, std::int64_t reverseDurationMs = 0);

  // Runs from the current value up to 1 and stays there.
  void forward();
  // Runs from the current value down to 0 and stays there, over the reverse duration.
  void reverse();
  // 0 to 1, jumping back to 0, for as long as it lives.
  void repeat();
  // 0 to 1 and back to 0, for as long as it lives.
  void repeatReverse();
  // Holds the current value.
  void stop();
  // Stops at `value` (clamped to 0..1).
  void reset(double value = 0.0);

  double value() const;
  Mode mode() const { return _mode; }
  // Forward or back and not yet at its end, or repeating.
  bool isAnimating() const;
  // A forward run that has reached 1.
  bool isCompleted() const { return _mode == Mode::forward && value() >= 1.0; }
  std::int64_t durationMs() const { return _durationMs; }
  std::int64_t reverseDurationMs() const { return _reverseDurationMs; }

 private:
  void start(Mode mode);
  double elapsedFraction(std::int64_t durationMs) const;

  Scheduler& _scheduler;
  std::int64_t _durationMs;
  std::int64_t _reverseDurationMs;
  Mode _mode = Mode::stopped;
  std::int64_t _startMs = 0;
  double _startValue = 0.0;
};

// Progress t mapped through the interval [begin, end]: 0 before it, 1 after it, linear inside.
double intervalProgress(double t, double begin, double end);

}  // namespace zv
