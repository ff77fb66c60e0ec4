/*
 * While the icon is shown, each frame's elapsed time becomes a phase from 0 to 1, and the repaint
 * derives both the icon's size and its opacity from that one value.
 */
#include "screens/online/online_pulse_icon.h"

#include <QPainter>

#include <cmath>
#include <utility>

#include "widgets/frame_ticker.h"
#include "widgets/painting/icon_font.h"

namespace zv {

OnlinePulseIcon::OnlinePulseIcon(FrameTicker& frames, int size, QWidget* parent)
    : QWidget(parent), _frames(frames), _size(size) {
  // Room for the largest step of the pulse.
  const int room = static_cast<int>(std::ceil(size * 1.2));
  setFixedSize(room, room);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void OnlinePulseIcon::setIcon(std::string icon, QColor color) {
  _icon = std::move(icon);
  _color = color;
  update();
}

double OnlinePulseIcon::phaseAt(std::int64_t elapsedMs) {
  // Time wraps every 4000 ms, one way out and one back: at 3000 ms forth is 1.5, folded to a
  // linear 0.5 and eased to 0.5.
  const std::int64_t within = elapsedMs % (2 * kPulseMs);
  const double forth = static_cast<double>(within) / static_cast<double>(kPulseMs);
  // Eased both ways, as a breath.
  const double linear = forth <= 1.0 ? forth : 2.0 - forth;
  return 0.5 - 0.5 * std::cos(linear * M_PI);
}

void OnlinePulseIcon::showEvent(QShowEvent*) {
  _frameCallback = _frames.addFrameCallback([this](std::int64_t elapsedMs) {
    _phase = phaseAt(elapsedMs);
    update();
  });
}

// The phase keeps its last value while hidden, until the first frame after the next show replaces
// it.
void OnlinePulseIcon::hideEvent(QHideEvent*) { _frameCallback.cancel(); }

void OnlinePulseIcon::paintEvent(QPaintEvent*) {
  if (_icon.empty()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(0.5 + 0.5 * _phase);
  const double scale = 0.8 + 0.4 * _phase;
  IconFont::instance().paint(painter, _icon, QRectF(rect()).center(), _size * scale, _color);
}

}  // namespace zv
