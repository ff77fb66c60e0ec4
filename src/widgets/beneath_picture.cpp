#include "widgets/beneath_picture.h"

#include <QBackingStore>
#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QPaintEngine>
#include <QPainter>
#include <QWidget>
#include <QWindow>

#include <cmath>
#include <cstring>
#include <utility>

namespace zv {

namespace {

constexpr int kPixelBytes = 4;

// The picture of the last overlay gone, kept for the next one: a fresh image of the screen's size
// would cost the first touch of all its pages at the next showing.
QImage& sparePicture() {
  static QImage spare;
  return spare;
}

}  // namespace

QImage* windowBackingImage(const QWidget& widget) {
  QBackingStore* store = widget.backingStore();
  QPaintDevice* device = store != nullptr ? store->paintDevice() : nullptr;
  if (device == nullptr || device->devType() != QInternal::Image) return nullptr;
  return static_cast<QImage*>(device);
}

BeneathPicture::BeneathPicture(QWidget& overlay) : QObject(&overlay), _overlay(overlay) {
  overlay.installEventFilter(this);
}

BeneathPicture::~BeneathPicture() { drop(); }

QImage* BeneathPicture::windowImage() const {
  const QWidget* window = _overlay.window();
  QImage* image = window != nullptr ? windowBackingImage(_overlay) : nullptr;
  if (image == nullptr) return nullptr;
  // Whole device pixels only: at a fractional ratio a region's edge splits pixels the window blends.
  const qreal ratio = image->devicePixelRatio();
  if (ratio < 1 || ratio != std::round(ratio) || image->depth() != kPixelBytes * 8) return nullptr;
  if (image->size() != window->size() * ratio) return nullptr;
  return image;
}

QRegion BeneathPicture::missing() const {
  const QImage* image = windowImage();
  if (image == nullptr || _picture.format() != image->format() ||
      _picture.size() != _overlay.size() * image->devicePixelRatio())
    return _overlay.rect();
  return _overlay.visibleRegion() - _held;
}

bool BeneathPicture::holdsWhole() const { return missing().isEmpty(); }

void BeneathPicture::take(const QImage& image, const QRegion& region) {
  const qreal ratio = image.devicePixelRatio();
  const QSize size = _overlay.size() * ratio;
  if (_picture.size() != size || _picture.format() != image.format()) {
    QImage& spare = sparePicture();
    _picture = spare.size() == size && spare.format() == image.format() ? std::exchange(spare, QImage())
                                                                        : QImage(size, image.format());
    _picture.setDevicePixelRatio(ratio);
    _held = QRegion();
  }
  const int scale = static_cast<int>(std::lround(ratio));
  const QPoint origin = _overlay.mapTo(_overlay.window(), QPoint(0, 0));
  const QRegion inside = region & _overlay.rect();
  for (const QRect& rect : inside) {
    const QRect from((rect.topLeft() + origin) * scale, rect.size() * scale);
    if (!image.rect().contains(from)) continue;
    const QPoint to = rect.topLeft() * scale;
    const auto bytes = static_cast<std::size_t>(from.width()) * kPixelBytes;
    for (int y = 0; y < from.height(); ++y)
      std::memcpy(_picture.scanLine(to.y() + y) + static_cast<std::ptrdiff_t>(to.x()) * kPixelBytes,
                  image.constScanLine(from.y() + y) + static_cast<std::ptrdiff_t>(from.x()) * kPixelBytes, bytes);
    _held += rect;
  }
}

void BeneathPicture::repaintWhole() {
  // Painted when the window would paint an update, so the frame shows the overlay as it is then.
  if (_framePending) return;
  _framePending = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (_framePending) paintFrame();
      },
      Qt::QueuedConnection);
}

void BeneathPicture::paintFrame() {
  _framePending = false;
  QWidget* window = _overlay.window();
  const QWindow* handle = window != nullptr ? window->windowHandle() : nullptr;
  const bool onScreen = handle != nullptr && handle->isExposed() && _overlay.isVisible() && windowImage() != nullptr;
  // What waits to be repainted is painted first, through the overlay as always: the picture is then
  // up to date wherever it holds, and no change beneath is left for the overlay to cover.
  if (onScreen) QCoreApplication::sendPostedEvents(window, QEvent::UpdateRequest);
  if (!onScreen || !holdsWhole()) {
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
  take(*image, region);
}

void BeneathPicture::offerSpare(QImage image) {
  if (sparePicture().isNull()) sparePicture() = std::move(image);
}

void BeneathPicture::drop() {
  // An overlay is hidden before it goes: its picture is kept for the next one from here too.
  if (!_picture.isNull()) sparePicture() = std::exchange(_picture, QImage());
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
