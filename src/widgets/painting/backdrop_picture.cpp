#include "widgets/painting/backdrop_picture.h"

#include <QPaintEngine>
#include <QPainter>
#include <QTransform>

#include <cmath>
#include <cstring>

namespace zv {
namespace {

// The image the painter draws into, or null when it draws into something else.
QImage* targetImage(QPainter& painter) {
  QPaintEngine* engine = painter.paintEngine();
  if (engine == nullptr || engine->paintDevice() == nullptr) return nullptr;
  if (engine->paintDevice()->devType() != QInternal::Image) return nullptr;
  auto* image = static_cast<QImage*>(engine->paintDevice());
  // Formats a kept picture is copied into unchanged.
  return image->format() == QImage::Format_ARGB32_Premultiplied || image->format() == QImage::Format_RGB32 ? image
                                                                                                           : nullptr;
}

// The same pixels in `rect` (in the target's coordinates) of the target and of the kept image,
// whose corner lies at `corner` of the target.
bool samePixels(const QImage& target, const QImage& kept, const QPoint& corner, const QRect& rect) {
  const auto bytes = static_cast<std::size_t>(rect.width()) * 4;
  for (int y = rect.top(); y <= rect.bottom(); ++y) {
    const uchar* now = target.constScanLine(y) + static_cast<std::ptrdiff_t>(rect.left()) * 4;
    const uchar* then = kept.constScanLine(y - corner.y()) + static_cast<std::ptrdiff_t>(rect.left() - corner.x()) * 4;
    if (std::memcmp(now, then, bytes) != 0) return false;
  }
  return true;
}

}  // namespace

void BackdropPicture::paint(QPainter& painter, const QRect& box, const QRegion& exposed,
                            const std::function<void(QPainter&)>& paint) {
  QImage* target = targetImage(painter);
  const QTransform& device = painter.deviceTransform();
  const bool whole = device.type() <= QTransform::TxTranslate && std::floor(device.dx()) == device.dx() &&
                     std::floor(device.dy()) == device.dy() && painter.opacity() >= 1 &&
                     painter.compositionMode() == QPainter::CompositionMode_SourceOver;
  const QPoint shift(static_cast<int>(device.dx()), static_cast<int>(device.dy()));
  const QRect onTarget = box.translated(shift);
  if (target == nullptr || !whole || !target->rect().contains(onTarget)) {
    paint(painter);
    return;
  }
  const QRegion shown = exposed.translated(shift) & onTarget;
  // A scaled image drawn at another place of the device samples its pixels a little differently, so
  // a picture is kept for the place it was painted at.
  if (!_picture.isNull() && _at == onTarget.topLeft() && _picture.size() == onTarget.size() &&
      _picture.format() == target->format()) {
    bool same = true;
    for (const QRect& rect : shown) {
      if (!samePixels(*target, _backdrop, onTarget.topLeft(), rect)) {
        same = false;
        break;
      }
    }
    if (same) {
      painter.save();
      painter.setCompositionMode(QPainter::CompositionMode_Source);
      painter.drawImage(box.topLeft(), _picture);
      painter.restore();
      return;
    }
  }
  // Only a repaint of the whole box shows all that lies beneath it; a part repainted over other
  // pixels is painted and nothing is kept.
  if (shown != QRegion(onTarget)) {
    paint(painter);
    return;
  }
  _backdrop = target->copy(onTarget);
  paint(painter);
  _picture = target->copy(onTarget);
  _at = onTarget.topLeft();
}

void BackdropPicture::invalidate() {
  _backdrop = QImage();
  _picture = QImage();
}

}  // namespace zv
