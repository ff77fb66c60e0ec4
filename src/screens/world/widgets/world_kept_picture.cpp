/*
 * Redraws a widget-sized image only when its pixel size, ratio or look differs from the kept one,
 * then stamps that image through the caller's painter.
 */
#include "screens/world/widgets/world_kept_picture.h"

#include <QPainter>
#include <QWidget>

#include <cmath>

namespace zv::world {

void WorldKeptPicture::paint(QPainter& painter, const QWidget& widget, std::uint64_t look,
                             const std::function<void(QPainter&)>& draw, QPointF offset) {
  const double ratio = widget.devicePixelRatioF();
  // Rounding up covers a partial last pixel: 101 wide at ratio 1.25 gives 126.25, so 127.
  const QSize pixels(static_cast<int>(std::ceil(widget.width() * ratio)),
                     static_cast<int>(std::ceil(widget.height() * ratio)));
  if (pixels.isEmpty()) return;
  if (_image.isNull() || _image.size() != pixels || _image.devicePixelRatio() != ratio || _look != look) {
    ++_draws;
    _look = look;
    if (_image.size() != pixels) _image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    _image.setDevicePixelRatio(ratio);
    _image.fill(Qt::transparent);
    QPainter drawing(&_image);
    draw(drawing);
  }
  // At ratio 2, x 10.3 becomes 20.6, then 21, then 10.5.
  const QPointF at(std::round(offset.x() * ratio) / ratio, std::round(offset.y() * ratio) / ratio);
  painter.drawImage(at, _image);
}

}  // namespace zv::world
