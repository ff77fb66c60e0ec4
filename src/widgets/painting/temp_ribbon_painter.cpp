/*
 * Lays out and draws a tilted, translucent box with "TEMP" on it, sized from the shorter side of
 * the space. Text is measured at a fixed 100 pixels and scaled by m / 100, so layout and drawing
 * agree at any size. Painting takes its geometry first, then lays shadow, box, blurred text shadow
 * and white text over one another in that order.
 */
#include "widgets/painting/temp_ribbon_painter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "widgets/painting/blur.h"
#include "widgets/painting/color_alpha.h"
#include "widgets/painting/text_painting.h"

namespace zv {

namespace {

const QString kText = QStringLiteral("TEMP");
constexpr int kLayoutSize = 100;

// The width of the text without the spacing Qt leaves after its last letter.
double textWidth(const QFontMetricsF& metrics) { return metrics.horizontalAdvance(kText) - 0.1 * kLayoutSize; }

}  // namespace

QFont TempRibbonPainter::textFont() {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(kLayoutSize);
  font.setBold(true);
  font.setLetterSpacing(QFont::AbsoluteSpacing, 0.1 * kLayoutSize);
  return font;
}

TempRibbonGeometry TempRibbonPainter::geometryFor(const QRectF& space) {
  TempRibbonGeometry g;
  g.m = kRelativeSize * std::min(space.width(), space.height());
  g.letterSpacing = 0.1 * g.m;
  g.cornerRadius = 0.2 * g.m;
  g.angle = kAngle;
  const QFontMetricsF metrics(textFont());
  const double unit = g.m / kLayoutSize;
  const QSizeF text(textWidth(metrics) * unit, metrics.height() * unit);
  // The padding follows m: a space of 200 by 300 gives m = 30, so 24 at each side and 9 above and
  // below.
  const QSizeF box(text.width() + 2 * 0.8 * g.m, text.height() + 2 * 0.3 * g.m);
  g.box = QRectF(space.center() - QPointF(box.width() / 2, box.height() / 2), box);
  return g;
}

void TempRibbonPainter::paint(QPainter& painter, const QRectF& space) {
  const TempRibbonGeometry g = geometryFor(space);
  // An empty space gives m = 0, and the divisions by unit below need it above zero.
  if (g.m <= 0) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  // With the origin at the centre, the rotation turns the ribbon about its own middle.
  painter.translate(space.center());
  painter.rotate(g.angle * 180.0 / std::numbers::pi);
  const QRectF box(-g.box.width() / 2, -g.box.height() / 2, g.box.width(), g.box.height());

  paintBoxShadow(painter, box.translated(2, 2), g.cornerRadius, {withAlpha(Qt::black, 0.3), 0, 8});
  painter.setPen(QPen(withAlpha(Qt::white, 0.8), 2));
  painter.setBrush(withAlpha(QColor::fromRgba(kBackground), kBackgroundOpacity));
  painter.drawRoundedRect(box, g.cornerRadius, g.cornerRadius);

  const QFont font = textFont();
  const QFontMetricsF metrics(font);
  const double unit = g.m / kLayoutSize;
  // In layout units, as the scale follows: half the height up to the line's top, then down by the
  // ascent.
  const QPointF baseline(-textWidth(metrics) / 2.0, -metrics.height() / 2.0 + metrics.ascent());
  painter.scale(unit, unit);
  const QPainterPath glyphs = textOutline(baseline, font, kText);
  // Dividing by unit cancels the scale: at m = 50 an offset of 2 is drawn as 1.
  makeBlurredShape(glyphs.translated(1 / unit, 1 / unit), withAlpha(Qt::black, 0.5), blurSigmaForRadius(4) / unit)
      .draw(painter);
  painter.fillPath(glyphs, Qt::white);
  painter.restore();
}

}  // namespace zv
