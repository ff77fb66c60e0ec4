#include "screens/match/widgets/zephyn_phase_indicator.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "widgets/frame_ticker.h"
#include "widgets/painting/blur.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/curves.h"
#include "widgets/painting/material_colors.h"
#include "widgets/painting/text_painting.h"

namespace zv {

namespace {

constexpr QRgb kMoonAccent = material::kBlue300;
constexpr QRgb kSunDeep = material::kAmber900;

double sizedBetween(double base, double floor, double scale) { return std::clamp(base * scale, floor, base); }

// The half's symbol is the colour emoji, from the emoji font where the system has one.
QFont phaseSymbolFont(double pixelSize) {
  QFont font;
  font.setFamilies({QStringLiteral("Noto Color Emoji"), QStringLiteral("DejaVu Sans")});
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
  return font;
}

QFont phaseIndicatorFont(double pixelSize, bool bold, double spacing = 0) {
  QFont font = viewFont(1, bold);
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

ZephynPhaseIndicator::~ZephynPhaseIndicator() { _frame.cancel(); }

void ZephynPhaseIndicator::setHalf(bool isSun, double scale) {
  if (_lastIsSun && *_lastIsSun != isSun) {
    _flashController.reset(0);
    _flashController.forward();
    if (!_frame.isActive()) _frame = _frames.addFrameCallback([this](std::int64_t) { onFrame(); });
  }
  _lastIsSun = isSun;
  const bool resized = scale != _scale;
  const bool changed = resized || isSun != _isSun;
  _isSun = isSun;
  _scale = scale;
  if (resized) updateGeometry();
  // The flash repaints at its own frames.
  if (changed) update();
}

void ZephynPhaseIndicator::onFrame() {
  update();
  if (!_flashController.isAnimating()) _frame.cancel();
}

QColor ZephynPhaseIndicator::accentColor() const { return QColor::fromRgba(_isSun ? material::kAmber : kMoonAccent); }
QColor ZephynPhaseIndicator::deepColor() const { return QColor::fromRgba(_isSun ? kSunDeep : material::kIndigo900); }
QString ZephynPhaseIndicator::symbol() const {
  return _isSun ? QStringLiteral("\u2600\uFE0F") : QStringLiteral("\U0001F319");
}
QString ZephynPhaseIndicator::label() const { return _isSun ? QStringLiteral("SUN") : QStringLiteral("MOON"); }

double ZephynPhaseIndicator::flashOpacity() const {
  const double t = curves::kEaseOut.transform(_flashController.value());
  if (!_flashController.isAnimating() || t <= 0.0 || t >= 1.0) return 0.0;
  return (1.0 - t) * kFlashPeak;
}

QSize ZephynPhaseIndicator::sizeHint() const {
  const ZephynPhaseIndicatorMetrics m = ZephynPhaseIndicatorMetrics::at(_scale);
  const QFontMetricsF symbolMetrics(phaseSymbolFont(m.symbolSize));
  const QFontMetricsF labelMetrics(phaseIndicatorFont(m.labelSize, true, m.labelSpacing));
  const double content = std::max(symbolMetrics.height(), labelMetrics.height());
  const double width = symbolMetrics.horizontalAdvance(symbol()) + m.gap +
                       labelMetrics.horizontalAdvance(QStringLiteral("MOON")) + 2 * m.paddingX;
  return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(content + 2 * m.paddingY)));
}

void ZephynPhaseIndicator::paintEvent(QPaintEvent* event) {
  QPainter onScreen(this);
  _picture.paint(onScreen, rect(), event->region(), {_isSun, _scale, flashOpacity()},
                 [this](QPainter& painter) { paintFace(painter); });
}

void ZephynPhaseIndicator::paintFace(QPainter& painter) {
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
  const double symbolWidth = symbolMetrics.horizontalAdvance(symbol());
  const double labelWidth = labelMetrics.horizontalAdvance(label());
  double x = box.center().x() - (symbolWidth + m.gap + labelWidth) / 2;
  const double middle = box.center().y();
  paintSymbol(painter, QPointF(x, middle + (symbolMetrics.ascent() - symbolMetrics.descent()) / 2), m);
  x += symbolWidth + m.gap;
  paintShadowedText(painter, labelFont, QPointF(x, middle + (labelMetrics.ascent() - labelMetrics.descent()) / 2),
                    label(), accent, withAlpha(accent, 0.6), QPointF(0, 0), m.labelBlur);
}

// A colour glyph has no outline to blur, so the glow is made from its picture: the glyph's pixels
// in the accent colour, blurred. Both pictures are kept until the half or the size changes.
void ZephynPhaseIndicator::paintSymbol(QPainter& painter, QPointF baseline, const ZephynPhaseIndicatorMetrics& m) {
  const double ratio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
  const QColor accent = accentColor();
  const QFont font = phaseSymbolFont(m.symbolSize);
  const SymbolKey key{symbol(), font.pixelSize(), accent.rgba(), m.symbolBlur, ratio};
  if (!_symbolKey || !(*_symbolKey == key)) {
    const QFontMetricsF metrics(font);
    const double sigma = blurSigmaForRadius(m.symbolBlur);
    _symbolMargin = std::ceil(3 * sigma) + 1;
    const QSizeF size(metrics.horizontalAdvance(key.text) + 2 * _symbolMargin, metrics.height() + 2 * _symbolMargin);
    _symbolGlyph = QImage((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    _symbolGlyph.setDevicePixelRatio(ratio);
    _symbolGlyph.fill(Qt::transparent);
    {
      QPainter glyph(&_symbolGlyph);
      glyph.setRenderHint(QPainter::Antialiasing);
      glyph.setRenderHint(QPainter::TextAntialiasing);
      glyph.setFont(font);
      glyph.setPen(accent);
      glyph.drawText(QPointF(_symbolMargin, _symbolMargin + metrics.ascent()), key.text);
    }
    _symbolGlow = _symbolGlyph.copy();
    _symbolGlow.setDevicePixelRatio(ratio);
    {
      QPainter glow(&_symbolGlow);
      glow.setCompositionMode(QPainter::CompositionMode_SourceIn);
      glow.fillRect(QRectF(QPointF(0, 0), size), withAlpha(accent, 0.8));
    }
    gaussianBlur(_symbolGlow, sigma * ratio);
    _symbolKey = key;
  }
  const QFontMetricsF metrics(font);
  const QPointF topLeft(baseline.x() - _symbolMargin, baseline.y() - metrics.ascent() - _symbolMargin);
  painter.drawImage(topLeft, _symbolGlow);
  painter.drawImage(topLeft, _symbolGlyph);
}

}  // namespace zv
