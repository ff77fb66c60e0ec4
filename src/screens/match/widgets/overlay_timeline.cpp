/*
 * Drives a timed overlay by pairing a linear animation with a one-shot timer of equal length, and
 * computes the values and repaint box drawn from it. Each frame calls onFrame; the timer, an early
 * call or the destructor leads to complete(), whose flag lets the run end just once.
 */
#include "screens/match/widgets/overlay_timeline.h"

#include <algorithm>
#include <utility>

#include "widgets/frame_ticker.h"
#include "widgets/painting/blur.h"

namespace zv {

double tweenSequence(double t, std::initializer_list<TweenSegment> segments) {
  if (segments.size() == 0) return 0.0;
  double total = 0.0;
  for (const TweenSegment& segment : segments) total += std::max(0.0, segment.weight);
  if (total <= 0.0) return segments.begin()->begin;
  // Progress is measured in weight units: with weights 20, 60 and 20, t = 0.1 gives 10, halfway
  // through the first piece.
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

QRect overlayPanelBounds(const QRectF& panel, double mostScale, double shadowSpread, double shadowBlur) {
  const QSizeF size = panel.size() * std::max(1.0, mostScale);
  const QRectF scaled(panel.center() - QPointF(size.width() / 2, size.height() / 2), size);
  // The shadow fades out three deviations past its grown box; antialiasing reaches a pixel further.
  const double reach = (shadowSpread + 3.0 * blurSigmaForRadius(shadowBlur)) * std::max(1.0, mostScale) + 2;
  return scaled.adjusted(-reach, -reach, reach, reach).toAlignedRect();
}

// The remembered pair starts at -1, -1, so the first real look counts as a change.
bool PanelFrame::changedTo(double opacity, double scale) {
  const std::pair<double, double> now{opacity, scale};
  if (now == _last) return false;
  _last = now;
  return true;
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
  // Dropped before complete(), so a run ending in destruction still answers onComplete but asks
  // for no repaint.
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
  // The member is emptied before the call, and nothing here touches the object afterwards.
  if (_onComplete) std::exchange(_onComplete, nullptr)();
}

}  // namespace zv
