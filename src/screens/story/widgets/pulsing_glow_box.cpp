/*
 * Drives a breathing glow around a held widget. setActive starts or stops both the driver and a
 * frame callback, and applyGlow turns the driver's current value into the shadow given to the glow
 * layer.
 */
#include "screens/story/widgets/pulsing_glow_box.h"

#include <QResizeEvent>

#include <utility>

#include "widgets/box_shadow_layer.h"
#include "widgets/frame_ticker.h"
#include "widgets/painting/color_alpha.h"

namespace zv {

// Halfway, at v = 0.5, this gives opacity 0.575, spread 2.5 and blur 15.
BoxShadow PulsingGlowBox::glowAt(double v, const QColor& color) {
  return BoxShadow{.color = withAlpha(color, 0.35 + 0.45 * v), .spreadRadius = 1 + 3 * v, .blurRadius = 8 + 14 * v};
}

PulsingGlowBox::PulsingGlowBox(QWidget* child, FrameTicker& frames, bool active, QColor glowColor, double borderRadius,
                               QWidget* parent)
    : QWidget(parent),
      _frames(frames),
      _child(child),
      _color(std::move(glowColor)),
      _radius(borderRadius),
      _controller(frames.scheduler(), kPulseMs) {
  setObjectName(QStringLiteral("pulsingGlowBox"));
  if (_child != nullptr) {
    _child->setParent(this);
    _child->show();
  }
  _glow = new BoxShadowLayer(this);
  setActive(active);
}

// The callback is cancelled first because it uses the layer. The layer lies among the box's
// siblings, so it is deleted here; the QPointer is null if it has already gone.
PulsingGlowBox::~PulsingGlowBox() {
  _frame.cancel();
  delete _glow;
}

void PulsingGlowBox::setActive(bool active) {
  // `_active` starts false, so constructing an inactive box returns here.
  if (active == _active) return;
  _active = active;
  if (_active) {
    if (!_controller.isAnimating()) _controller.repeatReverse();
    if (!_frame.isActive()) _frame = _frames.addFrameCallback([this](std::int64_t) { applyGlow(); });
  } else {
    _frame.cancel();
    _controller.reset(0);
  }
  applyGlow();
}

void PulsingGlowBox::applyGlow() {
  if (_glow == nullptr) return;
  if (!_active) {
    _glow->setShadows({}, _radius);
    return;
  }
  _glow->setShadows({glowAt(pulseValue(), _color)}, _radius);
  _glow->update();
}

void PulsingGlowBox::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (_child != nullptr) _child->setGeometry(rect());
}

}  // namespace zv
