/*
 * Draws a strip naming the current half, sun or moon, as a glowing symbol and word centred on a
 * gradient, and flashes it when the half changes. setHalf stores the half and the scale and, on a
 * change, restarts the flash and registers a frame callback, which repaints until the animation
 * ends and then cancels itself. sizeHint and paintEvent take their sizes from the same scaled
 * metrics, so measuring and drawing agree.
 */
#include "screens/debug/widgets/zephyn_phase_indicator.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "widgets/frame_ticker.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/curves.h"
#include "widgets/painting/icon_font.h"
#include "widgets/painting/material_colors.h"
#include "widgets/painting/text_painting.h"

namespace zv {

namespace {

constexpr QRgb kMoonAccent = material::kBlue300;
constexpr QRgb kSunDeep = material::kAmber900;

// The base is also the upper limit, so a scale above 1 enlarges nothing. For base 24 and floor 12,
// a scale of 0.75 gives 18, 0.4 gives 12 and 2 gives 24. The floor must not exceed the base, or
// std::clamp is undefined.
double sizedBetween(double base, double floor, double scale) { return std::clamp(base * scale, floor, base); }

// The half's symbol comes from the icon font: its glyphs are outlines, so they take the glow, where
// the colour emoji's bitmaps would not draw in the screens' painters.
QFont phaseSymbolFont(double pixelSize) { return IconFont::instance().font(std::max(1.0, std::round(pixelSize))); }

QFont phaseIndicatorFont(double pixelSize, bool bold, double spacing = 0) {
  QFont font = viewFont(1, bold);
  // Replaces the size given to viewFont above. Qt takes only pixel sizes above zero, hence the
  // lower limit of 1.
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
  if (spacing != 0) font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
  return font;
}

}  // namespace

ZephynPhaseIndicatorMetrics ZephynPhaseIndicatorMetrics::at(double scale) {
  return ZephynPhaseIndicatorMetrics{
      .paddingX = sizedBetween(8, 4, scale),
      .paddingY = sizedBetween(8, 2, scale),
      .symbolSize = sizedBetween(24, 12, scale),
      .symbolBlur = sizedBetween(12, 4, scale),
      .gap = sizedBetween(8, 4, scale),
      .labelSize = sizedBetween(12, 8, scale),
      .labelSpacing = sizedBetween(1.5, 0.5, scale),
      .labelBlur = sizedBetween(6, 2, scale),
  };
}

ZephynPhaseIndicator::ZephynPhaseIndicator(FrameTicker& frames, bool isSun, double scale, QWidget* parent)
    : QWidget(parent), _frames(frames), _isSun(isSun), _scale(scale), _flashController(frames.scheduler(), kFlashMs) {
  setObjectName(QStringLiteral("zephynPhaseIndicator"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The callback holds this widget's pointer, so it must not stay registered after the widget has
// gone.
ZephynPhaseIndicator::~ZephynPhaseIndicator() { _frame.cancel(); }

void ZephynPhaseIndicator::setHalf(bool isSun, double scale) {
  // The first call finds no earlier half and only records one, so nothing flashes when the strip
  // first appears. A change during a running flash starts it again from 0 and keeps using the
  // callback already registered.
  if (_lastIsSun && *_lastIsSun != isSun) {
    _flashController.reset(0);
    _flashController.forward();
    if (!_frame.isActive()) _frame = _frames.addFrameCallback([this](std::int64_t) { onFrame(); });
  }
  _lastIsSun = isSun;
  const bool resized = scale != _scale;
  _isSun = isSun;
  _scale = scale;
  if (resized) updateGeometry();
  update();
}

// The repaint is asked for before the check, so the frame on which the animation ends still draws
// once and clears the flash.
void ZephynPhaseIndicator::onFrame() {
  update();
  if (!_flashController.isAnimating()) _frame.cancel();
}

QColor ZephynPhaseIndicator::accentColor() const { return QColor::fromRgba(_isSun ? material::kAmber : kMoonAccent); }
QColor ZephynPhaseIndicator::deepColor() const { return QColor::fromRgba(_isSun ? kSunDeep : material::kIndigo900); }
std::string_view ZephynPhaseIndicator::symbolIcon() const { return _isSun ? "wb_sunny" : "dark_mode"; }
QString ZephynPhaseIndicator::label() const { return _isSun ? QStringLiteral("SUN") : QStringLiteral("MOON"); }

double ZephynPhaseIndicator::flashOpacity() const {
  const double t = curves::kEaseOut.transform(_flashController.value());
  // The flash fades as the eased time rises: at 0.25 it has three quarters of kFlashPeak. Without
  // a running animation the answer is 0, so a finished controller leaves no tint behind.
  if (!_flashController.isAnimating() || t <= 0.0 || t >= 1.0) return 0.0;
  return (1.0 - t) * kFlashPeak;
}

QSize ZephynPhaseIndicator::sizeHint() const {
  const ZephynPhaseIndicatorMetrics m = ZephynPhaseIndicatorMetrics::at(_scale);
  const QFontMetricsF symbolMetrics(phaseSymbolFont(m.symbolSize));
  const QFontMetricsF labelMetrics(phaseIndicatorFont(m.labelSize, true, m.labelSpacing));
  const double content = std::max(symbolMetrics.height(), labelMetrics.height());
  // The label is measured as "MOON" for both halves, so its share of the width stays the same when
  // the half changes; setHalf asks for a new layout only when the scale does.
  const double width = symbolMetrics.horizontalAdvance(IconFont::glyph(symbolIcon())) + m.gap +
                       labelMetrics.horizontalAdvance(QStringLiteral("MOON")) + 2 * m.paddingX;
  return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(content + 2 * m.paddingY)));
}

void ZephynPhaseIndicator::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = rect();
  const QColor deep = deepColor();
  const QColor accent = accentColor();
  QLinearGradient fill(box.topLeft(), box.topRight());
  fill.setColorAt(0, withAlpha(deep, 0.8));
  fill.setColorAt(1, withAlpha(deep, 0.5));
  painter.fillRect(box, fill);
  if (const double flash = flashOpacity(); flash > 0) painter.fillRect(box, withAlpha(accent, flash));
  painter.fillRect(QRectF(box.left(), box.top(), box.width(), 1), withAlpha(accent, 0.6));
  painter.fillRect(QRectF(box.left(), box.height() - 1, box.width(), 1), withAlpha(accent, 0.6));

  const ZephynPhaseIndicatorMetrics m = ZephynPhaseIndicatorMetrics::at(_scale);
  const QFont symbolFont = phaseSymbolFont(m.symbolSize);
  const QFont labelFont = phaseIndicatorFont(m.labelSize, true, m.labelSpacing);
  const QFontMetricsF symbolMetrics(symbolFont);
  const QFontMetricsF labelMetrics(labelFont);
  const double symbolWidth = symbolMetrics.horizontalAdvance(IconFont::glyph(symbolIcon()));
  const double labelWidth = labelMetrics.horizontalAdvance(label());
  double x = box.center().x() - (symbolWidth + m.gap + labelWidth) / 2;
  const double middle = box.center().y();
  // Text is placed by its baseline. With an ascent of 10 and a descent of 2 the baseline lies 4 px
  // below the middle, so the line reaches 6 px up and 6 px down.
  paintShadowedText(painter, symbolFont, QPointF(x, middle + (symbolMetrics.ascent() - symbolMetrics.descent()) / 2),
                    IconFont::glyph(symbolIcon()), accent, withAlpha(accent, 0.8), QPointF(0, 0), m.symbolBlur);
  x += symbolWidth + m.gap;
  paintShadowedText(painter, labelFont, QPointF(x, middle + (labelMetrics.ascent() - labelMetrics.descent()) / 2),
                    label(), accent, withAlpha(accent, 0.6), QPointF(0, 0), m.labelBlur);
}

}  // namespace zv
