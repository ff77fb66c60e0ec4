#pragma once

#include <QColor>
#include <QPainter>
#include <QRectF>

namespace zv {

// A filled rounded box whose border of `borderWidth` lies inside `rect`; no border for 0.
void paintRoundedBox(QPainter& painter, const QRectF& rect, double radius, const QColor& fill, const QColor& border,
                     double borderWidth);

}  // namespace zv
