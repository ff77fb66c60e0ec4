#pragma once

#include <QRect>
#include <QRectF>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <utility>

#include "animation/animation_driver.h"
#include "core/async/scheduler.h"
#include "core/async/subscription.h"

namespace zv {

class FrameTicker;

// One stretch of a value that runs in several linear pieces: from `begin` to `end` over `weight`
// parts of the whole run.
struct TweenSegment {
  double begin;
  double end;
  double weight;
};

// The value at linear progress t (0 to 1) of pieces laid end to end by their weights. Pieces of no
// weight are skipped; before the first piece the value is its start, after the last its end.
double tweenSequence(double t, std::initializer_list<TweenSegment> segments);

// The box a panel drawn scaled by up to `mostScale` about its centre covers, with its box shadow of
// that spread and blur: a timed overlay repaints that box, not the whole screen it lies over.
QRect overlayPanelBounds(const QRectF& panel, double mostScale, double shadowSpread, double shadowBlur);

// The opacity and scale a timed overlay's panel was last drawn at: a frame repaints the panel's
// box only when either has changed, and nothing while the panel holds.
class PanelFrame {
 public:
  // Whether the panel now looks other than at the last call; the new look is remembered.
  bool changedTo(double opacity, double scale);
  // The look last remembered, which the panel paints: between frames the clock moves on, and a
  // paint of the clock's own moment would leave the window showing other than a fresh render.
  double opacity() const { return _last.first; }
  double scale() const { return _last.second; }

 private:
  std::pair<double, double> _last{-1, -1};
};

// The single run of a timed overlay: a linear progress from 0 to 1 over its duration, started at
// once, with a repaint on every frame while it runs. It answers `onComplete` exactly once: when the
// run ends, or when it is finished or dropped before that (the overlay taken away early).
class OverlayTimeline {
 public:
  OverlayTimeline(FrameTicker& frames, std::int64_t durationMs, std::function<void()> onFrame,
                  std::function<void()> onComplete);
  OverlayTimeline(const OverlayTimeline&) = delete;  // its timer and frame callback point at it
  OverlayTimeline& operator=(const OverlayTimeline&) = delete;
  // Completes a run that has not completed yet.
  ~OverlayTimeline();

  // The linear progress now, 0 to 1.
  double progress() const { return _driver.value(); }
  std::int64_t durationMs() const { return _durationMs; }
  bool isCompleted() const { return _completed; }
  // Ends the run now and answers onComplete, unless it did already.
  void complete();

 private:
  std::int64_t _durationMs;
  AnimationDriver _driver;
  std::function<void()> _onFrame;
  std::function<void()> _onComplete;
  bool _completed = false;
  Timer _endTimer;
  Subscription _frame;
};

}  // namespace zv
