/*
 * Works out an animation's value on demand from a mode, a start value and a start time, without
 * storing progress. Each start freezes the current value as the new start value and stamps the
 * scheduler's time; value() then adds or subtracts the share of the duration that has passed
 * since. Stopping and resetting leave only the start value, which is returned as it is.
 */
#include "animation/animation_driver.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zv {

AnimationDriver::AnimationDriver(Scheduler& scheduler, std::int64_t durationMs, std::int64_t reverseDurationMs)
    : _scheduler(scheduler),
      _durationMs(durationMs),
      _reverseDurationMs(reverseDurationMs > 0 ? reverseDurationMs : durationMs) {}

void AnimationDriver::start(Mode mode) {
  // Must come before the two lines below, because value() still needs the old start time and mode.
  // Reversing at 0.4 thus goes on from 0.4.
  _startValue = value();
  _startMs = _scheduler.now();
  _mode = mode;
}

void AnimationDriver::forward() { start(Mode::forward); }

void AnimationDriver::reverse() { start(Mode::reverse); }

void AnimationDriver::repeat() {
  start(Mode::repeat);
  if (_startValue >= 1.0) _startValue = 0.0;
}

void AnimationDriver::repeatReverse() { start(Mode::repeatReverse); }

void AnimationDriver::stop() {
  _startValue = value();
  _mode = Mode::stopped;
}

void AnimationDriver::reset(double value) {
  _startValue = std::clamp(value, 0.0, 1.0);
  _mode = Mode::stopped;
}

double AnimationDriver::elapsedFraction(std::int64_t durationMs) const {
  const auto elapsed = static_cast<double>(_scheduler.now() - _startMs);
  // Infinity sends a forward run to 1 and a reverse one to 0 at once; the repeating modes catch it
  // and give 0.
  if (durationMs <= 0) return std::numeric_limits<double>::infinity();
  return elapsed / static_cast<double>(durationMs);
}

double AnimationDriver::value() const {
  switch (_mode) {
    case Mode::stopped:
      return _startValue;
    case Mode::forward:
      return std::min(1.0, _startValue + elapsedFraction(_durationMs));
    case Mode::reverse:
      // The duration is that of the full range, so from 0.4 a 200 ms reverse takes 80 ms.
      return std::max(0.0, _startValue - elapsedFraction(_reverseDurationMs));
    case Mode::repeat: {
      const double run = _startValue + elapsedFraction(_durationMs);
      return std::isfinite(run) ? run - std::floor(run) : 0.0;
    }
    case Mode::repeatReverse: {
      // One period is a run up and a run down; the value starts on the way up.
      const double run = _startValue + elapsedFraction(_durationMs);
      if (!std::isfinite(run)) return 0.0;
      const double phase = std::fmod(run, 2.0);
      // A run of 1.3 is on its way down and gives 0.7.
      return phase <= 1.0 ? phase : 2.0 - phase;
    }
  }
  return _startValue;
}

bool AnimationDriver::isAnimating() const {
  switch (_mode) {
    case Mode::stopped:
      return false;
    case Mode::forward:
      return value() < 1.0;
    case Mode::reverse:
      return value() > 0.0;
    case Mode::repeat:
    case Mode::repeatReverse:
      return true;
  }
  return false;
}

double intervalProgress(double t, double begin, double end) {
  // An empty or inverted interval becomes a step at `begin`, which also avoids dividing by zero.
  if (end <= begin) return t < begin ? 0.0 : 1.0;
  return std::clamp((t - begin) / (end - begin), 0.0, 1.0);
}

}  // namespace zv
