#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <tuple>

#include "animation/animation_driver.h"
#include "core/async/subscription.h"
#include "widgets/painting/backdrop_picture.h"

class QPainter;

namespace zv {

class FrameTicker;

// The sizes of the bar at a size factor: each the base size times the factor, between a floor and
// the base.
struct ZephynPhaseIndicatorMetrics {
  double paddingX = 8;
  double paddingY = 8;
  double symbolSize = 24;
  double symbolBlur = 12;
  double gap = 8;
  double labelSize = 12;
  double labelSpacing = 1.5;
  double labelBlur = 6;

  static ZephynPhaseIndicatorMetrics at(double scale);
};

// The full-width Sun or Moon bar of the status panel: which half of the six-turn cycle the match is
// in, with a flash of the new half's colour when it changes.
class ZephynPhaseIndicator final : public QWidget {
 public:
  static constexpr std::int64_t kFlashMs = 600;
  static constexpr double kFlashPeak = 0.7;

  ZephynPhaseIndicator(FrameTicker& frames, bool isSun, double scale, QWidget* parent = nullptr);
  ZephynPhaseIndicator(const ZephynPhaseIndicator&) = delete;  // its frame callback points at it
  ZephynPhaseIndicator& operator=(const ZephynPhaseIndicator&) = delete;
  ~ZephynPhaseIndicator() override;

  // The status panel's rebuild. The half seen at the previous update is compared with the new one:
  // the first update never flashes, a later change does.
  void setHalf(bool isSun, double scale);

  bool isSun() const { return _isSun; }
  double scale() const { return _scale; }
  QColor accentColor() const;
  QColor deepColor() const;
  // "☀️" or "🌙".
  QString symbol() const;
  QString label() const;
  // The accent's opacity over the bar now: 0.7 fading to 0 while the flash runs, else 0.
  double flashOpacity() const;
  bool isFlashing() const { return _flashController.isAnimating(); }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  struct SymbolKey {
    QString text;
    int pixelSize = 0;
    QRgb accent = 0;
    double blur = 0;
    double ratio = 1;
    bool operator==(const SymbolKey&) const = default;
  };

  void onFrame();
  void paintFace(QPainter& painter);
  void paintSymbol(QPainter& painter, QPointF baseline, const ZephynPhaseIndicatorMetrics& m);

  FrameTicker& _frames;
  bool _isSun;
  double _scale;
  AnimationDriver _flashController;
  std::optional<bool> _lastIsSun;
  Subscription _frame;
  // The symbol and its glow as last drawn, and what they were drawn for.
  std::optional<SymbolKey> _symbolKey;
  QImage _symbolGlyph;
  QImage _symbolGlow;
  double _symbolMargin = 0;
  // The whole bar as last painted, for its half, size factor and flash: repainted unchanged over
  // the same pixels, it is copied.
  ShownPicture<std::tuple<bool, double, double>> _picture;
};

}  // namespace zv
