#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/json/json.h"
#include "models/avatar_enums.h"
#include "models/json_maps.h"

// The player's avatar: the body, the item worn in each slot, and how they like it shown. Loadouts
// are values: every change makes a new one, and nothing checks that an item exists or fits its
// slot.
namespace zv {

// A crop of the avatar canvas, each edge a fraction of the canvas width or height.
struct AvatarCropRect {
  double left = 0.0;
  double top = 0.0;
  double right = 1.0;
  double bottom = 0.4;

  // A missing or null edge takes its default.
  static AvatarCropRect fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const AvatarCropRect&) const = default;
};

struct AvatarLoadout {
  AvatarBodyType bodyType = AvatarBodyType::male;
  // Slot name to item id, in the order the player's file holds them.
  TextKeyedMap<std::string> equipped{};
  // The player's preference; the game's own views choose the mode they show.
  AvatarDisplayMode displayMode = AvatarDisplayMode::portrait;
  std::optional<AvatarCropRect> customCrop{};

  // Throws JsonTypeError for a value of the wrong kind (an item id that is not a text included).
  static AvatarLoadout fromJson(const Json& json);
  // The same from JSON text; throws JsonParseError for text that is not JSON.
  static AvatarLoadout fromJsonString(std::string_view text);
  // Every key, `custom_crop` null when there is none.
  Json toJson() const;
  std::string toJsonString() const;

  std::optional<std::string> getEquippedItemId(AvatarSlot slot) const;
  bool hasEquippedItems() const { return !equipped.empty(); }

  // A new loadout with one field changed; the others, the crop included, are kept.
  AvatarLoadout withEquipped(AvatarSlot slot, std::string itemId) const;
  AvatarLoadout withUnequipped(AvatarSlot slot) const;
  AvatarLoadout withBodyType(AvatarBodyType type) const;
  AvatarLoadout withDisplayMode(AvatarDisplayMode mode) const;

  bool operator==(const AvatarLoadout&) const = default;
};

}  // namespace zv
