/*
 * Draws a box's fill and border in one call, and leaves its pen and brush set on the painter.
 */
#include "widgets/painting/rounded_box.h"

#include <QPen>

namespace zv {

void paintRoundedBox(QPainter& painter, const QRectF& rect, double radius, const QColor& fill, const QColor& border,
                     double borderWidth) {
  // Half the pen falls outside its path, so a width of 3 needs 1.5.
  const double inset = borderWidth / 2;
  painter.setPen(borderWidth > 0 ? QPen(border, borderWidth) : Qt::NoPen);
  painter.setBrush(fill);
  painter.drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), radius, radius);
}

}  // namespace zv
