#pragma once

#include <QColor>
#include <QWidget>

#include <cstdint>
#include <string>

#include "core/async/subscription.h"

namespace zv {

class FrameTicker;

// The large icon the waiting online screens breathe with: over 2 s it grows from 0.8 to 1.2 of its
// size and from half to full opacity, then back, for as long as it is shown.
class OnlinePulseIcon final : public QWidget {
 public:
  static constexpr std::int64_t kPulseMs = 2000;

  OnlinePulseIcon(FrameTicker& frames, int size, QWidget* parent);

  void setIcon(std::string icon, QColor color);
  const std::string& icon() const { return _icon; }
  // Where the pulse stands, 0 (small and faint) to 1 (large and full).
  double phase() const { return _phase; }
  static double phaseAt(std::int64_t elapsedMs);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  FrameTicker& _frames;
  int _size;
  std::string _icon;
  QColor _color;
  double _phase = 0;
  Subscription _frameCallback;
};

}  // namespace zv
