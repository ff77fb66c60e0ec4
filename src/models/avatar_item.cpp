/*
 * Converts a wearable item between its JSON record and the struct. Reading demands four texts and
 * gives the other fields a default or leaves them empty; writing puts out every key, with null for
 * an empty field, so a key absent on input appears as an explicit null on output.
 */
#include "models/avatar_item.h"

#include "core/json/json_reader.h"

namespace zv {

AvatarItem AvatarItem::fromJson(const Json& json) {
  const JsonReader r(json, "AvatarItem");
  AvatarItem item;
  item.id = r.requiredText("id");
  item.name = r.requiredText("name");
  item.slot = avatarSlotFromName(r.requiredText("slot"));
  item.assetPath = r.requiredText("asset_path");
  item.defaultZOrder = r.integer("default_z_order", 0);
  item.zOrderOverride = r.optionalInt("z_order_override");
  item.offsetX = r.real("offset_x", 0.0);
  item.offsetY = r.real("offset_y", 0.0);
  // A missing list leaves the optional empty, while a list without entries becomes an empty
  // vector; toJson keeps the two apart as null and [].
  if (const auto names = r.optionalTextList("hide_slots")) {
    std::vector<AvatarSlot> slots;
    slots.reserve(names->size());
    // Each name yields one entry, so ["hat", "cape"] becomes hat and accessory1 and is written
    // back that way.
    for (const std::string& name : *names) slots.push_back(avatarSlotFromName(name));
    item.hideSlots = std::move(slots);
  }
  item.pixelMaskPath = r.optionalText("pixel_mask_path");
  item.isAnimated = r.flag("is_animated", false);
  item.animationAssetPath = r.optionalText("animation_asset_path");
  item.thumbnailPath = r.optionalText("thumbnail_path");
  item.tags = r.optionalTextList("tags");
  return item;
}

Json AvatarItem::toJson() const {
  Json out = Json::object();
  out["id"] = id;
  out["name"] = name;
  out["slot"] = avatarSlotName(slot);
  out["asset_path"] = assetPath;
  out["default_z_order"] = defaultZOrder;
  out["z_order_override"] = jsonOrNull(zOrderOverride);
  out["offset_x"] = offsetX;
  out["offset_y"] = offsetY;
  if (hideSlots) {
    Json slots = Json::array();
    for (const AvatarSlot slot : *hideSlots) slots.push_back(avatarSlotName(slot));
    out["hide_slots"] = std::move(slots);
  } else {
    out["hide_slots"] = nullptr;
  }
  out["pixel_mask_path"] = jsonOrNull(pixelMaskPath);
  out["is_animated"] = isAnimated;
  out["animation_asset_path"] = jsonOrNull(animationAssetPath);
  out["thumbnail_path"] = jsonOrNull(thumbnailPath);
  out["tags"] = jsonOrNull(tags);
  return out;
}

}  // namespace zv
