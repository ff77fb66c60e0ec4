#pragma once

#include <QImage>
#include <QPainter>
#include <QRect>
#include <QRectF>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace zv {

// The raster engine shares any fill of 96 rows or more out to its own thread pool. For the small
// pictures an animated screen lays at every frame, waking those threads and waiting for them
// costs far more than the few rows each one draws, above all on a busy machine: such pictures are
// laid in bands of fewer rows, each drawn on the painter's own thread.
inline constexpr int kRowBand = 64;

// Lays the part `source` (image pixels) of `image` on `target` (the painter's units), one pixel of
// the image to one of the device, band by band.
inline void drawImageInBands(QPainter& painter, const QRectF& target, const QImage& image, const QRectF& source) {
  if (source.height() <= kRowBand || source.height() <= 0) {
    painter.drawImage(target, image, source);
    return;
  }
  const double scale = target.height() / source.height();
  for (double row = 0; row < source.height(); row += kRowBand) {
    const double rows = std::min<double>(kRowBand, source.height() - row);
    painter.drawImage(QRectF(target.left(), target.top() + row * scale, target.width(), rows * scale), image,
                      QRectF(source.left(), source.top() + row, source.width(), rows));
  }
}

// Runs `draw` once for each band of `kRowBand` device rows of `area` (the painter's units) with the
// painter clipped to that band, so a picture drawn over the area, scaled or not, is filled band by
// band. The bands meet on whole device rows, so no row is drawn twice.
template <typename Draw>
void drawInRowBands(QPainter& painter, const QRectF& area, Draw draw) {
  const QTransform device = painter.deviceTransform();
  const QRect pixels = device.mapRect(area).toAlignedRect();
  if (device.type() > QTransform::TxScale || pixels.height() <= kRowBand) {
    draw();
    return;
  }
  const QTransform back = device.inverted();
  for (int top = pixels.top(); top <= pixels.bottom(); top += kRowBand) {
    const QRect band(pixels.left(), top, pixels.width(), std::min(kRowBand, pixels.bottom() + 1 - top));
    painter.save();
    painter.setClipRect(back.mapRect(QRectF(band)), Qt::IntersectClip);
    draw();
    painter.restore();
  }
}

}  // namespace zv
