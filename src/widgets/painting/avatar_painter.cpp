/*
 * Draws an avatar in canvas coordinates, with the painter's transform fitting the shown part into
 * the view. The display mode gives a source rectangle, that rectangle and the view size give a
 * placement, and the layers are then drawn in two runs with the body between them.
 */
#include "widgets/painting/avatar_painter.h"

#include <QPainter>

#include <algorithm>

#include "models/avatar_config.h"

namespace zv {

QRectF AvatarPainter::sourceRect(AvatarDisplayMode mode, int width, int height, double fraction,
                                 const std::optional<AvatarCropRect>& crop) {
  const double w = width;
  const double h = height;
  switch (mode) {
    case AvatarDisplayMode::fullBody:
      return {0, 0, w, h};
    case AvatarDisplayMode::portrait:
      // The default 512 x 1024 canvas with a fraction of 0.4 shows its top 409.6 rows.
      return {0, 0, w, h * fraction};
    case AvatarDisplayMode::customCrop:
      if (!crop) return {0, 0, w, h};
      // The crop's edges are fractions of the canvas, not pixels.
      return QRectF(QPointF(crop->left * w, crop->top * h), QPointF(crop->right * w, crop->bottom * h));
  }
  return {0, 0, w, h};
}

AvatarPlacement AvatarPainter::placement(const QRectF& source, const QSizeF& size) {
  if (source.width() <= 0 || source.height() <= 0) return {};
  // The tighter side decides: 512 x 409.6 in a 200 x 200 view scales by 0.390625 to 200 x 160,
  // leaving an offset of (0, 20).
  const double scale = std::min(size.width() / source.width(), size.height() / source.height());
  return {scale, QPointF((size.width() - source.width() * scale) / 2, (size.height() - source.height() * scale) / 2)};
}

QRectF AvatarPainter::sourceRect() const {
  return sourceRect(_picture.displayMode, _picture.canvasWidth, _picture.canvasHeight, _picture.portraitCropFraction,
                    _picture.customCrop);
}

void AvatarPainter::paint(QPainter& painter, const QSizeF& size) const {
  const QRectF source = sourceRect();
  if (source.width() <= 0 || source.height() <= 0) return;
  const AvatarPlacement place = placement(source, size);
  painter.save();
  painter.translate(place.offset);
  painter.scale(place.scale, place.scale);
  // The transforms act on a point in reverse order: the source's corner moves to the origin, then
  // it is scaled, then centred. The clip is set after them because its rectangle is in canvas
  // coordinates.
  painter.translate(-source.topLeft());
  painter.setClipRect(source, Qt::IntersectClip);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);

  static const std::vector<AvatarLayer> kNoLayers;
  const std::vector<AvatarLayer>& layers = _picture.layers ? *_picture.layers : kNoLayers;
  // The layers are sorted by depth: those below the body's depth stand behind the figure.
  const auto front = std::find_if(layers.begin(), layers.end(),
                                  [](const AvatarLayer& layer) { return layer.zOrder >= kAvatarBodyDepth; });
  // When no layer reaches the body's depth, this run draws them all and the one after the body is
  // empty.
  for (auto it = layers.begin(); it != front; ++it) paintLayer(painter, *it);
  if (!_picture.body.isNull()) painter.drawImage(QPointF(0, 0), _picture.body);
  for (auto it = front; it != layers.end(); ++it) paintLayer(painter, *it);
  painter.restore();
}

void AvatarPainter::paintLayer(QPainter& painter, const AvatarLayer& layer) const {
  if (_picture.hiddenSlots.contains(layer.slot) || layer.image.isNull()) return;
  const QPointF at(layer.x, layer.y);
  if (layer.mask.isNull()) {
    painter.drawImage(at, layer.image);
    return;
  }
  // The item stays only where its mask is opaque, weighted by the mask's alpha; past the mask's
  // edges nothing of it remains.
  QImage cut(layer.image.size(), QImage::Format_ARGB32_Premultiplied);
  cut.fill(Qt::transparent);
  // The mask is first laid on a transparent image of the item's size, because composing a smaller
  // mask directly would leave the item untouched beyond its edges.
  QImage mask(layer.image.size(), QImage::Format_ARGB32_Premultiplied);
  mask.fill(Qt::transparent);
  {
    QPainter maskPainter(&mask);
    maskPainter.drawImage(QPointF(0, 0), layer.mask);
  }
  {
    QPainter cutPainter(&cut);
    cutPainter.drawImage(QPointF(0, 0), layer.image);
    // This mode multiplies what is already there by the mask's alpha: an item pixel of alpha 200
    // under a mask of 128 ends near 100.
    cutPainter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    cutPainter.drawImage(QPointF(0, 0), mask);
  }
  painter.drawImage(at, cut);
}

}  // namespace zv
