#include "widgets/beneath_picture.h"

#include <QBackingStore>
#include <QCoreApplication>
#include <QEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QWidget>
#include <QWindow>

#include <cmath>
#include <cstring>

namespace zv {

namespace {

constexpr int kPixelBytes = 4;

}  // namespace

BeneathPicture::BeneathPicture(QWidget& overlay) : QObject(&overlay), _overlay(overlay) {
  overlay.installEventFilter(this);
}

QImage* BeneathPicture::windowImage() const {
  const QWidget* window = _overlay.window();
  QBackingStore* store = _overlay.backingStore();
  if (store == nullptr || window == nullptr) return nullptr;
  QPaintDevice* device = store->paintDevice();
  if (device == nullptr || device->devType() != QInternal::Image) return nullptr;
  auto* image = static_cast<QImage*>(device);
  // Whole device pixels only: at a fractional ratio a region's edge splits pixels the window blends.
  const qreal ratio = image->devicePixelRatio();
  if (ratio < 1 || ratio != std::round(ratio) || image->depth() != kPixelBytes * 8) return nullptr;
  if (image->size() != window->size() * ratio) return nullptr;
  return image;
}

QRect BeneathPicture::boxOnImage(const QImage& image, const QRect& rect) const {
  const int ratio = static_cast<int>(std::lround(image.devicePixelRatio()));
  return {_overlay.mapTo(_overlay.window(), rect.topLeft()) * ratio, rect.size() * ratio};
}

bool BeneathPicture::holdsWhole() const {
  const QImage* image = windowImage();
  if (image == nullptr || _picture.format() != image->format() ||
      _picture.size() != _overlay.size() * image->devicePixelRatio())
    return false;
  return (_overlay.visibleRegion() - _held).isEmpty();
}

void BeneathPicture::repaintWhole() {
  QWidget* window = _overlay.window();
  const QWindow* handle = window != nullptr ? window->windowHandle() : nullptr;
  if (handle == nullptr || !handle->isExposed() || !_overlay.isVisible() || windowImage() == nullptr) {
    _overlay.update();
    return;
  }
  // What waits to be repainted is painted first, through the overlay as always: the picture is then
  // up to date wherever it holds, and no change beneath is left for the overlay to cover.
  QCoreApplication::sendPostedEvents(window, QEvent::UpdateRequest);
  if (!holdsWhole()) {
    _overlay.update();
    return;
  }
  // Opaque for this one repaint, the overlay is painted alone, then whatever lies above it.
  _overlay.setAttribute(Qt::WA_OpaquePaintEvent, true);
  _ownFrame = true;
  _overlay.repaint();
  _ownFrame = false;
  _overlay.setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void BeneathPicture::paintBeneath(QPainter& painter, const QRegion& region) {
  QImage* image = windowImage();
  // A picture of the overlay alone (a grab, a render) paints as it always did.
  if (image == nullptr || painter.paintEngine() == nullptr || painter.paintEngine()->paintDevice() != image) return;
  if (_ownFrame) {
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(0, 0), _picture);
    painter.restore();
    return;
  }
  const qreal ratio = image->devicePixelRatio();
  if (_picture.size() != _overlay.size() * ratio || _picture.format() != image->format()) {
    _picture = QImage(_overlay.size() * ratio, image->format());
    _picture.setDevicePixelRatio(ratio);
    _held = QRegion();
  }
  const int scale = static_cast<int>(std::lround(ratio));
  for (const QRect& rect : region& _overlay.rect()) {
    const QRect from = boxOnImage(*image, rect);
    if (!image->rect().contains(from)) continue;
    const QPoint to = rect.topLeft() * scale;
    const auto bytes = static_cast<std::size_t>(from.width()) * kPixelBytes;
    for (int y = 0; y < from.height(); ++y)
      std::memcpy(_picture.scanLine(to.y() + y) + to.x() * kPixelBytes,
                  image->constScanLine(from.y() + y) + from.x() * kPixelBytes, bytes);
    _held += rect;
  }
}

void BeneathPicture::drop() {
  _picture = QImage();
  _held = QRegion();
}

bool BeneathPicture::eventFilter(QObject* watched, QEvent* event) {
  // Moved, resized, hidden or put elsewhere, the overlay covers something else than its picture.
  switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Hide:
    case QEvent::ParentChange:
      drop();
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace zv
