/*
 * Reads and writes the avatar canvas configuration as JSON and answers lookups on it. Parsing runs
 * top down: the configuration reads its body list, each body its anchor map and each anchor its
 * slot and position. Lookups by slot go through the slot's name, which is the map key.
 */
#include "models/avatar_config.h"

#include "core/json/json_reader.h"

namespace zv {

AvatarAnchorPoint AvatarAnchorPoint::fromJson(const Json& json) {
  const JsonReader r(json, "AvatarAnchorPoint");
  return {.slot = avatarSlotFromName(r.requiredText("slot")), .x = r.requiredReal("x"), .y = r.requiredReal("y")};
}

Json AvatarAnchorPoint::toJson() const {
  Json out = Json::object();
  out["slot"] = avatarSlotName(slot);
  out["x"] = x;
  out["y"] = y;
  return out;
}

const AvatarAnchorPoint* AvatarBodyConfig::anchorFor(AvatarSlot slot) const {
  const auto it = anchors.find(std::string(avatarSlotName(slot)));
  // The pointer leads into this body's own map, so it must not outlive the body or that entry.
  return it == anchors.end() ? nullptr : &it->second;
}

AvatarBodyConfig AvatarBodyConfig::fromJson(const Json& json) {
  const JsonReader r(json, "AvatarBodyConfig");
  AvatarBodyConfig body;
  body.bodyType = avatarBodyTypeFromName(r.requiredText("body_type"));
  body.assetPath = r.requiredText("asset_path");
  // The result is dropped and the call stands for the requirement alone: the optional read below
  // is dereferenced untested, and an empty optional there would be undefined behaviour.
  r.requiredMap("anchors");
  body.anchors = *json_maps::optionalRecordMap<AvatarAnchorPoint>(r, "anchors");
  return body;
}

Json AvatarBodyConfig::toJson() const {
  Json out = Json::object();
  out["body_type"] = kAvatarBodyTypeTable.name(bodyType);
  out["asset_path"] = assetPath;
  out["anchors"] = json_maps::toJson(anchors);
  return out;
}

const AvatarBodyConfig* AvatarConfig::getBodyConfig(AvatarBodyType bodyType) const {
  for (const AvatarBodyConfig& body : bodyTypes)
    if (body.bodyType == bodyType) return &body;
  // With only a male body listed, a request for female gets the male one, so callers that care
  // must check bodyType on the result.
  return bodyTypes.empty() ? nullptr : &bodyTypes.front();
}

std::int64_t AvatarConfig::defaultZOrderFor(AvatarSlot slot) const {
  const auto it = defaultSlotZOrder.find(std::string(avatarSlotName(slot)));
  return it == defaultSlotZOrder.end() ? 0 : it->second;
}

AvatarConfig AvatarConfig::fromJson(const Json& json) {
  const JsonReader r(json, "AvatarConfig");
  AvatarConfig config;
  // The member's initial value is passed as the fallback, so the default sizes and the 0.4 crop
  // are written down in the struct alone.
  config.canvasWidth = r.integer("canvas_width", config.canvasWidth);
  config.canvasHeight = r.integer("canvas_height", config.canvasHeight);
  config.bodyTypes = r.requiredRecordList<AvatarBodyConfig>("body_types");
  config.defaultSlotZOrder = json_maps::requiredStrictIntMap(r, "default_slot_z_order");
  config.portraitCropFraction = r.real("portrait_crop_fraction", config.portraitCropFraction);
  return config;
}

Json AvatarConfig::toJson() const {
  Json out = Json::object();
  out["canvas_width"] = canvasWidth;
  out["canvas_height"] = canvasHeight;
  out["body_types"] = recordListToJson(bodyTypes);
  out["default_slot_z_order"] = json_maps::toJson(defaultSlotZOrder);
  out["portrait_crop_fraction"] = portraitCropFraction;
  return out;
}

}  // namespace zv
