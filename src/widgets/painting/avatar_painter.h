#pragma once

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "models/avatar_enums.h"
#include "models/avatar_loadout.h"

class QPainter;

namespace zv {

// One drawable item of an avatar: its picture placed on the canvas at (x, y), its depth, the mask
// it is cut out by (null for none) and the slot it is worn in.
struct AvatarLayer {
  QImage image;
  double x = 0.0;
  double y = 0.0;
  std::int64_t zOrder = 0;
  QImage mask;
  AvatarSlot slot = AvatarSlot::accessory1;
};

// What the avatar painter draws: the body and the layers (sorted by depth), the part of the canvas a
// display mode shows, and the slots whose layers are hidden.
struct AvatarPicture {
  QImage body;
  std::shared_ptr<const std::vector<AvatarLayer>> layers;
  AvatarDisplayMode displayMode = AvatarDisplayMode::fullBody;
  int canvasWidth = 512;
  int canvasHeight = 1024;
  double portraitCropFraction = 0.4;
  std::optional<AvatarCropRect> customCrop;
  std::set<AvatarSlot> hiddenSlots;
};

// How a shown part of the canvas lands in a view: scaled by `scale` (the whole part fits, its
// aspect kept) and moved by `offset` so it stands centred.
struct AvatarPlacement {
  double scale = 0.0;
  QPointF offset;
};

// Draws a paper doll: the layers behind the figure, the body, then every other layer by depth, each
// masked item cut out by its mask, the shown part of the canvas fitted and centred in the view.
class AvatarPainter {
 public:
  explicit AvatarPainter(AvatarPicture picture) : _picture(std::move(picture)) {}

  // The part of a canvas of `width` x `height` that `mode` shows: all of it, the top `fraction` of
  // it, or the crop (all of it without one).
  static QRectF sourceRect(AvatarDisplayMode mode, int width, int height, double fraction,
                           const std::optional<AvatarCropRect>& crop);
  // Where `source` lands in a view of `size`; a scale of 0 when the source is empty.
  static AvatarPlacement placement(const QRectF& source, const QSizeF& size);

  QRectF sourceRect() const;
  void paint(QPainter& painter, const QSizeF& size) const;

 private:
  void paintLayer(QPainter& painter, const AvatarLayer& layer) const;

  AvatarPicture _picture;
};

}  // namespace zv
