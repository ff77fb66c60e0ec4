#pragma once

#include <QColor>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <cstdint>

#include "core/async/subscription.h"
#include "widgets/painting/blur.h"

namespace zv {

class FrameTicker;

// The two soft shadows of a selection glow at strength v (0.35 to 1.0), the coloured one first.
struct SelectedGlowShadows {
  BoxShadow under;
  BoxShadow over;
};

// The pulsing glow around the selected card or unit. It sits just beneath its target among the
// target's siblings and reaches past the target's edges, so selecting never moves the layout, and
// it lets the pointer through. While selected it pulses: brighter over 1500 ms, then back.
class SelectedGlow final : public QWidget {
  Q_OBJECT

 public:
  static constexpr std::int64_t kPulseMs = 1500;
  static constexpr QRgb kDefaultColor = 0xFF80DEEA;
  static constexpr double kMinStrength = 0.35;
  static constexpr double kMaxStrength = 1.0;

  // The glow's strength `elapsedMs` after the pulse began: eased in and out from 0.35 to 1.0 and
  // back, endlessly.
  static double strengthAt(std::int64_t elapsedMs);
  static SelectedGlowShadows shadowsFor(double strength, const QColor& color);
  // How far past the target's box the strongest glow can reach.
  static int reach();
  // Paints the glow of strength `strength` around `box` (for painters that draw their own items).
  static void paintGlow(QPainter& painter, const QRectF& box, double cornerRadius, const QColor& color,
                        double strength);

  // The target needs a parent widget, which then owns the glow.
  SelectedGlow(QWidget* target, FrameTicker& frames, bool selected = false,
               QColor color = QColor::fromRgba(kDefaultColor), double cornerRadius = 0);
  ~SelectedGlow() override;

  void setSelected(bool selected);
  bool isSelected() const { return _selected; }
  void setGlowColor(const QColor& color);
  void setCornerRadius(double radius);
  // Holds a selected glow still at its strongest while a popup waits for the player: a pulse would
  // have the glow, and everything over it, drawn again at every frame of a screen that waits.
  void setHeld(bool held);
  bool isHeld() const { return _held; }
  bool isPulsing() const { return _pulse.isActive(); }
  // The strength the glow is drawn with now (the lowest while not selected).
  double strength() const { return _strength; }
  QWidget* target() const { return _target; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void followTarget();
  void startPulse();
  void stopPulse();

  QPointer<QWidget> _target;
  FrameTicker& _frames;
  QColor _color;
  double _cornerRadius;
  bool _selected = false;
  bool _held = false;
  double _strength = kMinStrength;
  Subscription _pulse;
};

}  // namespace zv
