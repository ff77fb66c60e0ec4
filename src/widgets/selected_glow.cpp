/*
 * Draws a glow as a widget of its own beside the target and varies its strength over time.
 * Selecting starts a frame callback that stores a new strength and asks for a repaint; the paint
 * turns that strength into two shadows around the target's box. Events filtered from the target
 * lead to the same placement step as a selection change, so geometry and stacking are decided in
 * one place.
 */
#include "widgets/selected_glow.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

#include "widgets/frame_ticker.h"
#include "widgets/painting/curves.h"
#include "widgets/sibling_halo.h"

namespace zv {

double SelectedGlow::strengthAt(std::int64_t elapsedMs) {
  // The second modulo brings a negative time into 0 to 2999: -500 becomes 2500. The falling half
  // then mirrors the rising one, so 2500 gives a progress of (3000 - 2500) / 1500 = 0.33.
  const std::int64_t phase = ((elapsedMs % (2 * kPulseMs)) + 2 * kPulseMs) % (2 * kPulseMs);
  const double progress =
      phase <= kPulseMs ? static_cast<double>(phase) / kPulseMs : static_cast<double>(2 * kPulseMs - phase) / kPulseMs;
  return kMinStrength + (kMaxStrength - kMinStrength) * curves::kEaseInOut.transform(progress);
}

SelectedGlowShadows SelectedGlow::shadowsFor(double v, const QColor& color) {
  QColor under = color;
  under.setAlphaF(static_cast<float>(0.42 * v + 0.28));
  QColor over(255, 255, 255);
  over.setAlphaF(static_cast<float>(0.35 * v + 0.21));
  return {{under, 5.6 * v + 2.8, 11.2 * v + 16.8}, {over, 2.8 * v + 1.4, 5.6 * v + 8.4}};
}

int SelectedGlow::reach() {
  // The white shadow's sizes are half the coloured one's, so measuring the coloured one covers
  // both. Three sigmas past the spread take in nearly the whole blur; the colour plays no part.
  const auto strongest = shadowsFor(kMaxStrength, Qt::white).under;
  return static_cast<int>(std::ceil(strongest.spreadRadius + 3.0 * blurSigmaForRadius(strongest.blurRadius))) + 2;
}

void SelectedGlow::paintGlow(QPainter& painter, const QRectF& box, double cornerRadius, const QColor& color,
                             double strength) {
  const auto shadows = shadowsFor(strength, color);
  paintBoxShadow(painter, box, cornerRadius, shadows.under);
  paintBoxShadow(painter, box, cornerRadius, shadows.over);
}

SelectedGlow::SelectedGlow(QWidget* target, FrameTicker& frames, bool selected, QColor color, double cornerRadius)
    : QWidget(target != nullptr ? target->parentWidget() : nullptr),
      _target(target),
      _frames(frames),
      _color(color),
      _cornerRadius(cornerRadius) {
  setObjectName(QStringLiteral("selectedGlow"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
  hide();
  if (_target != nullptr) {
    _target->installEventFilter(this);
    connect(_target, &QObject::destroyed, this, [this] {
      stopPulse();
      hide();
    });
  }
  // _selected starts false, so passing false changes nothing and the glow stays hidden.
  setSelected(selected);
}

SelectedGlow::~SelectedGlow() = default;

void SelectedGlow::setSelected(bool selected) {
  if (selected == _selected) return;
  _selected = selected;
  if (_selected) {
    startPulse();
  } else {
    stopPulse();
  }
  followTarget();
}

void SelectedGlow::setHeld(bool held) {
  if (held == _held) return;
  _held = held;
  // Unselected, the flag just waits for startPulse to read it at the next selection.
  if (!_selected) return;
  stopPulse();
  startPulse();
  update();
}

void SelectedGlow::setGlowColor(const QColor& color) {
  if (color == _color) return;
  _color = color;
  update();
}

void SelectedGlow::setCornerRadius(double radius) {
  if (radius == _cornerRadius) return;
  _cornerRadius = radius;
  update();
}

void SelectedGlow::startPulse() {
  if (_held) {
    _strength = kMaxStrength;
    return;
  }
  _strength = strengthAt(0);
  _pulse = _frames.addFrameCallback([this](std::int64_t elapsedMs) {
    _strength = strengthAt(elapsedMs);
    update();
  });
}

void SelectedGlow::stopPulse() {
  _pulse.cancel();
  _strength = kMinStrength;
}

void SelectedGlow::followTarget() { placeHaloAround(*this, _target, reach(), _selected); }

bool SelectedGlow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _target && movesHaloTarget(event->type())) followTarget();
  return QWidget::eventFilter(watched, event);
}

void SelectedGlow::paintEvent(QPaintEvent*) {
  if (!_selected || _target == nullptr) return;
  QPainter painter(this);
  const int r = reach();
  // The widget begins reach() pixels up and left of the target, so the target's box starts at (r,
  // r) here.
  paintGlow(painter, QRectF(r, r, _target->width(), _target->height()), _cornerRadius, _color, _strength);
}

}  // namespace zv
