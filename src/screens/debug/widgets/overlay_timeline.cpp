/*
 * Runs one timed overlay and blends its values. A driver advances over the duration, a frame
 * callback lets the owner repaint, and a one-shot timer ends the run. The timer and the destructor
 * both go through complete, which a flag lets pass once, so the completion callback fires a single
 * time even when the overlay is removed early.
 */
#include "screens/debug/widgets/overlay_timeline.h"

#include <algorithm>
#include <utility>

#include "widgets/frame_ticker.h"

namespace zv {

double tweenSequence(double t, std::initializer_list<TweenSegment> segments) {
  if (segments.size() == 0) return 0.0;
  double total = 0.0;
  for (const TweenSegment& segment : segments) total += std::max(0.0, segment.weight);
  if (total <= 0.0) return segments.begin()->begin;
  // With weights 1 and 3 the total is 4, so t = 0.5 gives at = 2, a third of the way through the
  // second segment: (2 - 1) / 3.
  const double at = std::clamp(t, 0.0, 1.0) * total;
  double start = 0.0;
  for (const TweenSegment& segment : segments) {
    const double weight = std::max(0.0, segment.weight);
    if (weight <= 0.0) continue;
    if (at <= start + weight) return segment.begin + (segment.end - segment.begin) * ((at - start) / weight);
    start += weight;
  }
  return (segments.end() - 1)->end;
}

OverlayTimeline::OverlayTimeline(FrameTicker& frames, std::int64_t durationMs, std::function<void()> onFrame,
                                 std::function<void()> onComplete)
    : _durationMs(std::max<std::int64_t>(0, durationMs)),
      _driver(frames.scheduler(), _durationMs),
      _onFrame(std::move(onFrame)),
      _onComplete(std::move(onComplete)) {
  _driver.forward();
  _endTimer = Timer::oneShot(frames.scheduler(), _durationMs, [this] { complete(); });
  _frame = frames.addFrameCallback([this](std::int64_t) {
    if (_onFrame) _onFrame();
  });
}

OverlayTimeline::~OverlayTimeline() {
  _frame.cancel();
  // Cleared before complete, which would otherwise ask for one more repaint during destruction;
  // the completion callback still runs.
  _onFrame = nullptr;
  complete();
}

void OverlayTimeline::complete() {
  if (_completed) return;
  _completed = true;
  _endTimer.cancel();
  // The last frame shows the run's end; nothing repaints after it.
  if (_onFrame) _onFrame();
  _frame.cancel();
  if (_onComplete) std::exchange(_onComplete, nullptr)();
}

}  // namespace zv
