#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json/json.h"
#include "models/avatar_enums.h"
#include "models/json_maps.h"

// One wearable piece of the avatar catalogue, read from an item manifest under "assets/avatar/"
// (a JSON array of items). Its image is placed on the avatar canvas at its offset, shifted by the
// body's anchor for its slot.
namespace zv {

struct AvatarItem {
  std::string id{};
  std::string name{};
  // An unknown slot name reads as accessory1.
  AvatarSlot slot = AvatarSlot::accessory1;
  // The layer image, relative to the asset folder "assets/".
  std::string assetPath{};
  // Replaced by the configuration's depth for the slot when the catalogue is loaded; the manifest's
  // own value is never used.
  std::int64_t defaultZOrder = 0;
  // A depth that wins over the slot's default.
  std::optional<std::int64_t> zOrderOverride{};
  // The left and top edge of the image on the canvas, before the anchor shift.
  double offsetX = 0.0;
  double offsetY = 0.0;
  // While this item is worn, no item of these slots is drawn (unknown names read as accessory1).
  std::optional<std::vector<AvatarSlot>> hideSlots{};
  // The layer shows only where this image is opaque; relative to "assets/".
  std::optional<std::string> pixelMaskPath{};
  // Carried and written back; nothing acts on them yet.
  bool isAnimated = false;
  std::optional<std::string> animationAssetPath{};
  // The picture the avatar builder lists the item with, relative to "assets/".
  std::optional<std::string> thumbnailPath{};
  // Extra words the builder's search finds the item by.
  std::optional<std::vector<std::string>> tags{};

  // Throws JsonTypeError when `id`, `name`, `slot` or `asset_path` is missing or any value has the
  // wrong kind.
  static AvatarItem fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const AvatarItem&) const = default;
};

// The item catalogue: item id to item, in load order.
using AvatarItemCatalogue = TextKeyedMap<AvatarItem>;

}  // namespace zv
