#include "widgets/painting/text_painting.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>

#include "widgets/painting/blur.h"

namespace zv {

QFont viewFont(int pixelSize, bool bold, bool italic) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(std::max(1, pixelSize));
  font.setBold(bold);
  font.setItalic(italic);
  return font;
}

QStringList elidedLines(const QString& text, const QFont& font, double width, int maxLines) {
  QStringList lines;
  if (text.isEmpty() || maxLines <= 0 || width <= 0) return lines;
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    if (lines.size() + 1 == maxLines) {
      // The last line allowed takes the rest of the text, shortened to fit.
      lines << QFontMetricsF(font).elidedText(text.mid(line.textStart()).trimmed(), Qt::ElideRight, width);
      break;
    }
    lines << text.mid(line.textStart(), line.textLength()).trimmed();
  }
  layout.endLayout();
  return lines;
}

void paintShadowedText(QPainter& painter, const QFont& font, QPointF baseline, const QString& text, const QColor& color,
                       const QColor& shadow, QPointF shadowOffset, double blurRadius) {
  if (text.isEmpty()) return;
  if (shadow.alpha() > 0) {
    QPainterPath glyphs;
    glyphs.addText(baseline + shadowOffset, font, text);
    makeBlurredShape(glyphs, shadow, blurSigmaForRadius(blurRadius)).draw(painter);
  }
  painter.save();
  painter.setFont(font);
  painter.setPen(color);
  painter.drawText(baseline, text);
  painter.restore();
}

}  // namespace zv
