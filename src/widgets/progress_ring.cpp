/*
 * Turns the ticker's elapsed time into an angle and paints a bright arc over a faint full circle,
 * subscribing on show and cancelling on hide.
 */
#include "widgets/progress_ring.h"

#include <QPainter>

#include <algorithm>

#include "widgets/frame_ticker.h"

namespace zv {

namespace {

constexpr double kRingStrokeFraction = 0.1;
constexpr int kRingArcDegrees = 100;

}  // namespace

ProgressRing::ProgressRing(FrameTicker& frames, int diameter, QColor color, QWidget* parent)
    : QWidget(parent), _frames(frames), _diameter(diameter), _color(color) {
  setObjectName(QStringLiteral("progressRing"));
  setFixedSize(diameter, diameter);
}

void ProgressRing::showEvent(QShowEvent*) {
  _frameCallback = _frames.addFrameCallback([this](std::int64_t elapsedMs) {
    // The remainder restarts each turn: 2000 ms leaves 667 of 1333, about half way round.
    _turn = static_cast<double>(elapsedMs % kTurnMs) / static_cast<double>(kTurnMs);
    update();
  });
}

void ProgressRing::hideEvent(QHideEvent*) { _frameCallback.cancel(); }

void ProgressRing::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double stroke = std::max(2.0, _diameter * kRingStrokeFraction);
  const QRectF ring = QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
  QColor track = _color;
  track.setAlphaF(0.18f);
  painter.setPen(QPen(track, stroke));
  painter.drawEllipse(ring);
  painter.setPen(QPen(_color, stroke, Qt::SolidLine, Qt::RoundCap));
  // Qt counts sixteenths of a degree anticlockwise from three o'clock, so subtracting turns the
  // arc clockwise: it starts at the top, and a quarter turn later at 0 degrees.
  painter.drawArc(ring, static_cast<int>((90.0 - 360.0 * _turn) * 16), kRingArcDegrees * 16);
}

}  // namespace zv
