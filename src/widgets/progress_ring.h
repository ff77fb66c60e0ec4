#pragma once

#include <QColor>
#include <QWidget>

#include <cstdint>

#include "core/async/subscription.h"

namespace zv {

class FrameTicker;

// The screens' progress indicator for a wait of unknown length: an arc that turns once every
// 1333 ms on the frame ticker while the ring is shown, and holds no frame callback while hidden.
class ProgressRing final : public QWidget {
 public:
  static constexpr std::int64_t kTurnMs = 1333;
  static constexpr QRgb kDefaultColor = 0xFF90CAF9;

  ProgressRing(FrameTicker& frames, int diameter = 36, QColor color = QColor::fromRgba(kDefaultColor),
               QWidget* parent = nullptr);

  // How far round the arc is, 0 to 1.
  double turn() const { return _turn; }
  bool isTurning() const { return _frameCallback.isActive(); }

  QSize sizeHint() const override { return {_diameter, _diameter}; }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  FrameTicker& _frames;
  int _diameter;
  QColor _color;
  double _turn = 0;
  Subscription _frameCallback;
};

}  // namespace zv
