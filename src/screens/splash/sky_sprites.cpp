/*
 * Draws small circles and pictures by rendering each distinct one once into an image and copying
 * that image afterwards. A request is reduced to a key, which is looked up first; on a miss the
 * image is rendered and stored, and either way it is copied at whole device pixels with the
 * opacity applied then. Images sit in a list ordered by last use, with an index into it and a
 * running byte total, and all three must change together. Starting a drawing advances the counter
 * by which unused images age out.
 */
#include "screens/splash/sky_sprites.h"

#include <QPaintDevice>
#include <QPainter>
#include <QTransform>

#include <cmath>

#include "widgets/painting/row_bands.h"
#include "widgets/painting/soft_circle.h"

namespace zv::splash {

namespace {

// Radius and sigma are rounded to 1/64 of a device pixel, so nearly equal sizes share an image.
constexpr double kSizeSteps = 64.0;
constexpr int kPlaceSteps = 16;
// What an image costs besides its pixels: its header and the nodes that keep it. Tiny star sprites
// are mostly that.
constexpr std::size_t kRecordBytes = 256;

std::size_t keptBytes(const QImage& image) { return static_cast<std::size_t>(image.sizeInBytes()) + kRecordBytes; }

}  // namespace

namespace {

// Copying works only where one image fits any position: an image target with at most translation
// and uniform, positive scaling. Rotated, sheared, mirrored or unevenly scaled painters are drawn
// to directly.
bool stampsOn(const QPainter& painter, const QTransform& device) {
  return painter.device() != nullptr && painter.device()->devType() == QInternal::Image &&
         device.type() <= QTransform::TxScale && device.m11() == device.m22() && device.m11() > 0;
}

}  // namespace

void SkySprites::circle(QPainter& painter, QPointF centre, double radius, const QColor& color, double sigma) {
  if (radius <= 0.0 || color.alpha() == 0) return;
  const QTransform device = painter.deviceTransform();
  if (!stampsOn(painter, device)) {
    paintSoftCircle(painter, centre, radius, color, sigma);
    return;
  }
  const double scale = device.m11();
  const QPointF at = device.map(centre);
  QPointF anchor(std::floor(at.x()), std::floor(at.y()));
  int withinX = static_cast<int>(std::lround((at.x() - anchor.x()) * kPlaceSteps));
  int withinY = static_cast<int>(std::lround((at.y() - anchor.y()) * kPlaceSteps));
  // A fraction can round up to a whole pixel: 0.98 * 16 gives 16, which becomes step 0 of the next
  // pixel.
  if (withinX == kPlaceSteps) {
    withinX = 0;
    anchor.rx() += 1;
  }
  if (withinY == kPlaceSteps) {
    withinY = 0;
    anchor.ry() += 1;
  }
  const int radiusKey = static_cast<int>(std::lround(radius * scale * kSizeSteps));
  const int sigmaKey = static_cast<int>(std::lround(std::max(0.0, sigma) * scale * kSizeSteps));
  // Alpha stays out of the key and is applied as opacity, so fades reuse one image. The forced
  // alpha bits keep the first field nonzero, which tells circles from the looks of `stamp`, whose
  // first field is 0.
  const Key key{color.rgb() | 0xFF000000u, static_cast<std::uint64_t>(radiusKey), sigmaKey, withinX, withinY};
  const Sprite* sprite = find(key);
  if (sprite == nullptr) {
    // Rendering uses the rounded sizes, so the image depends on the key alone, not on which caller
    // came first.
    const double r = radiusKey / kSizeSteps;
    const double s = sigmaKey / kSizeSteps;
    // Room for the blur out to three sigma plus a margin: r 1.5 and s 1 give ceil(4.5) + 2 = 7, a
    // 15 by 15 image.
    const int pad = static_cast<int>(std::ceil(r + 3.0 * s)) + 2;
    QImage image(2 * pad + 1, 2 * pad + 1, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
      // The inner scope ends this painter before the image is moved into the cache.
      QPainter p(&image);
      p.setRenderHint(QPainter::Antialiasing);
      const QPointF within(static_cast<double>(withinX) / kPlaceSteps, static_cast<double>(withinY) / kPlaceSteps);
      paintSoftCircle(p, QPointF(pad, pad) + within, r, QColor::fromRgb(std::get<0>(key)), s);
    }
    sprite = &keep(key, Sprite{std::move(image), QPointF(-pad, -pad)});
  }
  painter.save();
  painter.resetTransform();
  painter.setOpacity(painter.opacity() * color.alphaF());
  drawImageInBands(painter, QRectF(anchor + sprite->offset, QSizeF(sprite->image.size())), sprite->image,
                   QRectF(sprite->image.rect()));
  painter.restore();
}

// `draw` runs only on a miss when stamping, so `look` must differ whenever its result would. It
// draws round the origin in the caller's units, within `reach`.
void SkySprites::stamp(QPainter& painter, QPointF centre, std::uint64_t look, double reach, double opacity,
                       const std::function<void(QPainter&)>& draw, Look kept) {
  if (opacity <= 0.0) return;
  const QTransform device = painter.deviceTransform();
  if (!stampsOn(painter, device)) {
    painter.save();
    painter.translate(centre);
    painter.setOpacity(painter.opacity() * opacity);
    draw(painter);
    painter.restore();
    return;
  }
  const double scale = device.m11();
  const int pad = static_cast<int>(std::ceil(reach * scale)) + 2;
  const Key key{0, look, pad, kept == Look::passing ? 1 : 0, 0};
  const Sprite* sprite = find(key);
  if (sprite == nullptr) {
    QImage image(2 * pad + 1, 2 * pad + 1, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
      QPainter p(&image);
      p.setRenderHint(QPainter::Antialiasing);
      // The origin falls on the middle of the central pixel; copies land on whole pixels, without
      // the sub-pixel steps of `circle`.
      p.translate(pad + 0.5, pad + 0.5);
      p.scale(scale, scale);
      draw(p);
    }
    sprite = &keep(key, Sprite{std::move(image), QPointF(-pad, -pad)});
  }
  const QPointF at = device.map(centre);
  const QPointF anchor(std::floor(at.x()), std::floor(at.y()));
  painter.save();
  painter.resetTransform();
  painter.setOpacity(painter.opacity() * opacity);
  drawImageInBands(painter, QRectF(anchor + sprite->offset, QSizeF(sprite->image.size())), sprite->image,
                   QRectF(sprite->image.rect()));
  painter.restore();
}

void SkySprites::beginDrawing() {
  ++_drawing;
  // The list runs from the most recently stamped, so those left unstamped longest are at its end.
  while (!_order.empty() && _order.back().second.drawing < _drawing - kDrawingsKept) dropLast();
  // Passing looks expire on their own limit and may lie anywhere in the list, so all of it is
  // walked.
  for (auto it = _order.begin(); it != _order.end();) {
    const bool passing = std::get<0>(it->first) == 0 && std::get<3>(it->first) == 1;
    if (passing && it->second.drawing < _drawing - kPassingLooksKept) {
      _bytes -= keptBytes(it->second.image);
      _index.erase(it->first);
      it = _order.erase(it);
    } else {
      ++it;
    }
  }
}

const SkySprites::Sprite* SkySprites::find(const Key& key) {
  const auto it = _index.find(key);
  if (it == _index.end()) return nullptr;
  // Splicing moves the node without invalidating iterators, so the index entry stays right.
  _order.splice(_order.begin(), _order, it->second);
  it->second->second.drawing = _drawing;
  return &it->second->second;
}

// Expects a key that `find` has just missed. The new image is at the front and the last one is
// never dropped, so the returned reference holds even when that image alone exceeds the limit.
const SkySprites::Sprite& SkySprites::keep(const Key& key, Sprite sprite) {
  _bytes += keptBytes(sprite.image);
  sprite.drawing = _drawing;
  _order.emplace_front(key, std::move(sprite));
  _index[key] = _order.begin();
  while (_bytes > kByteLimit && _order.size() > 1) dropLast();
  return _order.front().second;
}

// Needs a non-empty list. The index entry goes first, because the key is read from the node being
// removed.
void SkySprites::dropLast() {
  _bytes -= keptBytes(_order.back().second.image);
  _index.erase(_order.back().first);
  _order.pop_back();
}

}  // namespace zv::splash
