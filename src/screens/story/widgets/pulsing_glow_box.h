#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <cstdint>

#include "animation/animation_driver.h"
#include "core/async/subscription.h"
#include "widgets/box_shadow_layer.h"
#include "widgets/painting/blur.h"

namespace zv {

class FrameTicker;

// The tutorial's pointer at a part of the screen: while active, a gold glow breathes around the
// part it holds. The part fills the box; the glow lies beneath the box among its siblings, so
// turning it on never moves the layout, and it lets the pointer through.
class PulsingGlowBox final : public QWidget {
  Q_OBJECT

 public:
  static constexpr std::int64_t kPulseMs = 700;
  static constexpr QRgb kGold = 0xFFFFD700;
  static constexpr double kDefaultRadius = 6;

  // The glow at pulse value v (0 to 1): opacity 0.35 + 0.45 v, spread 1 + 3 v, blur 8 + 14 v.
  static BoxShadow glowAt(double v, const QColor& color);

  // Takes `child` (which may be null) as its own. The box needs a parent to draw its glow in.
  PulsingGlowBox(QWidget* child, FrameTicker& frames, bool active, QColor glowColor = QColor::fromRgba(kGold),
                 double borderRadius = kDefaultRadius, QWidget* parent = nullptr);
  PulsingGlowBox(const PulsingGlowBox&) = delete;  // its frame callback points at it
  PulsingGlowBox& operator=(const PulsingGlowBox&) = delete;
  ~PulsingGlowBox() override;

  // Turning active starts the pulse when it is not running; turning inactive stops it at 0.
  void setActive(bool active);
  bool isActive() const { return _active; }
  QWidget* child() const { return _child; }
  // v now: 0 to 1 over 700 ms, then back, for as long as the box is active.
  double pulseValue() const { return _controller.value(); }
  bool isPulsing() const { return _controller.isAnimating(); }
  BoxShadowLayer* glowLayer() const { return _glow; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void applyGlow();

  FrameTicker& _frames;
  QPointer<QWidget> _child;
  QColor _color;
  double _radius;
  bool _active = false;
  AnimationDriver _controller;
  QPointer<BoxShadowLayer> _glow;
  Subscription _frame;
};

}  // namespace zv
