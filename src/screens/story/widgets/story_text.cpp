/*
 * Wraps story text into evenly spaced lines, measures it and paints it, and sets single lines with
 * a dark halo. heightFor builds on lineCount, while lineCount and draw each make a fresh
 * QTextLayout with the same font, alignment and break rule, so the room measured for a width is
 * the room the painted lines take. The spacing comes from the font's pixel size, so the font has
 * to carry one rather than a point size.
 */
#include "screens/story/widgets/story_text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <utility>

#include "widgets/painting/boxed_text.h"
#include "widgets/painting/text_painting.h"

namespace zv {

namespace {

// Lays the text out in lines `advance` apart, each centred in its line box.
void layOutLines(QTextLayout& layout, double width, double advance, double glyphHeight) {
  layout.beginLayout();
  // With an advance of 24 and glyphs 20 high, the first line starts at 2 and the next at 26.
  double top = (advance - glyphHeight) / 2;
  while (true) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    // The width decides where this line breaks, so it is set before the next createLine call; zero
    // or negative widths count as 1.
    line.setLineWidth(std::max(1.0, width));
    line.setPosition(QPointF(0, top));
    top += advance;
  }
  layout.endLayout();
}

}  // namespace

SpacedParagraph::SpacedParagraph(QString text, QFont font, double lineHeight, Qt::Alignment alignment)
    : _text(std::move(text)), _font(std::move(font)), _lineHeight(lineHeight), _alignment(alignment) {}

double SpacedParagraph::lineAdvance() const { return _lineHeight * _font.pixelSize(); }

int SpacedParagraph::lineCount(double width) const {
  if (_text.isEmpty()) return 1;
  QTextLayout layout(_text, _font);
  QTextOption option(_alignment);
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layOutLines(layout, width, lineAdvance(), QFontMetricsF(_font).height());
  return std::max(1, layout.lineCount());
}

// Rounded up so that a fraction is not cut off: three lines of 22.4 need 67.2 and get 68.
double SpacedParagraph::heightFor(double width) const { return std::ceil(lineCount(width) * lineAdvance()); }

void SpacedParagraph::draw(QPainter& painter, const QRectF& box, const QColor& color) const {
  if (_text.isEmpty()) return;
  QTextLayout layout(_text, _font);
  QTextOption option(_alignment);
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layOutLines(layout, box.width(), lineAdvance(), QFontMetricsF(_font).height());
  painter.save();
  painter.setPen(color);
  layout.draw(&painter, box.topLeft());
  painter.restore();
}

QFont storyFont(double pixelSize, bool bold, bool italic) {
  return weightedFont(pixelSize, bold ? QFont::Bold : QFont::Normal, italic);
}

void drawHaloText(QPainter& painter, const QRectF& box, Qt::Alignment alignment, const QString& text,
                  const QColor& ink) {
  constexpr double kHalo = 1.2;
  constexpr double kHaloAlpha = 0.45;
  QColor halo(Qt::black);
  // Follows the ink's own alpha, so the halo fades along with the text.
  halo.setAlphaF(static_cast<float>(kHaloAlpha * ink.alphaF()));
  painter.setPen(halo);
  for (const QPointF offset : {QPointF(-kHalo, 0), QPointF(kHalo, 0), QPointF(0, -kHalo), QPointF(0, kHalo)})
    painter.drawText(box.translated(offset), static_cast<int>(alignment), text);
  painter.setPen(ink);
  drawBoxedText(painter, box, static_cast<int>(alignment), text);
}

}  // namespace zv
