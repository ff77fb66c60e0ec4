#pragma once

#include <QBrush>
#include <QColor>
#include <QPainterPath>
#include <QPointF>

class QPainter;

namespace zv {

// Soft shapes drawn without blurring pixels. A blurred circle is one radial gradient whose stops
// follow the falloff of a disc blurred by a Gaussian of that sigma, so glows of any size cost one
// gradient fill, the same at every frame.

// How much of a disc of `radius`, blurred by a Gaussian of `sigma`, covers a point `distance` from
// its centre: 1 deep inside a sharp disc, 1/2 on the edge of a large one, below 1 everywhere for a
// disc small beside its blur.
double blurredDiscCoverage(double distance, double radius, double sigma);

// A circle filled with `color` (its alpha included) and blurred by `sigma`; a sigma of zero or less
// draws it sharp and antialiased.
void paintSoftCircle(QPainter& painter, QPointF centre, double radius, const QColor& color, double sigma);

// A stroke of `width` along `path` in `brush`, softened as if blurred by `sigma`: nested strokes
// whose bands follow the blurred stroke's cross-section; zero sigma draws a plain stroke.
void paintSoftStroke(QPainter& painter, const QPainterPath& path, const QBrush& brush, double width, double sigma,
                     Qt::PenCapStyle cap = Qt::RoundCap);

}  // namespace zv
