/*
 * Keeps a player's avatar choices: JSON in and out, lookup of the item worn in a slot, and changes
 * to the choices. Each change copies the whole loadout, alters the copy and returns it, so the
 * original stays as it was and a caller must use the result. Worn items are keyed by slot name.
 */
#include "models/avatar_loadout.h"

#include "core/json/json_reader.h"

namespace zv {

AvatarCropRect AvatarCropRect::fromJson(const Json& json) {
  const JsonReader r(json, "AvatarCropRect");
  // A default rectangle supplies the fallbacks, so a record that gives only some edges keeps the
  // type's defaults for the others.
  const AvatarCropRect defaults;
  return {.left = r.real("left", defaults.left),
          .top = r.real("top", defaults.top),
          .right = r.real("right", defaults.right),
          .bottom = r.real("bottom", defaults.bottom)};
}

Json AvatarCropRect::toJson() const {
  Json out = Json::object();
  out["left"] = left;
  out["top"] = top;
  out["right"] = right;
  out["bottom"] = bottom;
  return out;
}

AvatarLoadout AvatarLoadout::fromJson(const Json& json) {
  const JsonReader r(json, "AvatarLoadout");
  AvatarLoadout loadout;
  loadout.bodyType = avatarBodyTypeFromName(r.text("body_type", "male"));
  // The map is held in a local because items() only refers to its Json; before C++23 a temporary
  // in the loop header would be gone before the first pass.
  const Json equipped = r.map("equipped");
  for (const auto& [slot, itemId] : equipped.items()) {
    // The key is part of the reported path: a number under hat is named as equipped.hat.
    if (!itemId.is_string()) r.fail("equipped." + slot, "text", itemId);
    // The key is stored as written, not passed through avatarSlotFromName, so an unknown slot name
    // survives loading and saving instead of turning into accessory1.
    loadout.equipped.emplace(slot, itemId.get<std::string>());
  }
  loadout.displayMode = avatarDisplayModeFromName(r.text("display_mode", "portrait"));
  loadout.customCrop = r.optionalRecord<AvatarCropRect>("custom_crop");
  return loadout;
}

AvatarLoadout AvatarLoadout::fromJsonString(std::string_view text) { return fromJson(parseJson(text)); }

Json AvatarLoadout::toJson() const {
  Json out = Json::object();
  out["body_type"] = kAvatarBodyTypeTable.name(bodyType);
  out["equipped"] = json_maps::toJson(equipped);
  out["display_mode"] = kAvatarDisplayModeTable.name(displayMode);
  out["custom_crop"] = jsonOrNull(customCrop);
  return out;
}

std::string AvatarLoadout::toJsonString() const { return toJson().dump(); }

std::optional<std::string> AvatarLoadout::getEquippedItemId(AvatarSlot slot) const {
  const auto it = equipped.find(std::string(avatarSlotName(slot)));
  if (it == equipped.end()) return std::nullopt;
  return it->second;
}

AvatarLoadout AvatarLoadout::withEquipped(AvatarSlot slot, std::string itemId) const {
  AvatarLoadout next = *this;
  // An item already worn in the slot is replaced, so a slot holds at most one.
  next.equipped[std::string(avatarSlotName(slot))] = std::move(itemId);
  return next;
}

AvatarLoadout AvatarLoadout::withUnequipped(AvatarSlot slot) const {
  AvatarLoadout next = *this;
  next.equipped.erase(std::string(avatarSlotName(slot)));
  return next;
}

AvatarLoadout AvatarLoadout::withBodyType(AvatarBodyType type) const {
  AvatarLoadout next = *this;
  next.bodyType = type;
  return next;
}

AvatarLoadout AvatarLoadout::withDisplayMode(AvatarDisplayMode mode) const {
  AvatarLoadout next = *this;
  next.displayMode = mode;
  return next;
}

}  // namespace zv
