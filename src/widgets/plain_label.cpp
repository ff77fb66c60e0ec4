/*
 * Builds labels from the view font and a palette colour, and recolours them later through the same
 * WindowText role.
 */
#include "widgets/plain_label.h"

#include <QLabel>
#include <QPalette>

#include "widgets/painting/text_painting.h"

namespace zv {

QLabel* plainLabel(const QString& text, int pixelSize, const QColor& color, bool bold, bool italic, bool wrap) {
  // Made without a parent, so the caller owns it until it is given one.
  auto* label = new QLabel(text);
  label->setFont(viewFont(pixelSize, bold, italic));
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
  label->setWordWrap(wrap);
  label->setTextFormat(Qt::PlainText);
  return label;
}

void setLabelInk(QLabel* label, const QColor& ink) {
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, ink);
  label->setPalette(palette);
}

}  // namespace zv
