#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/json/json.h"
#include "models/avatar_enums.h"
#include "models/json_maps.h"

// The canvas every avatar is composed on ("assets/avatar/avatar_config.json"): its size, the body
// image of each body type with the anchor points its items hang from, the default depth of each
// slot and how much of the canvas the portrait shows. Canvas coordinates are pixels from the top
// left; crops and the portrait fraction are fractions of the canvas.
namespace zv {

// Where one body shifts the items of one slot, in canvas pixels.
struct AvatarAnchorPoint {
  // The slot the file names; lookups go by the key the anchor is filed under.
  AvatarSlot slot = AvatarSlot::accessory1;
  double x = 0.0;
  double y = 0.0;

  static AvatarAnchorPoint fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const AvatarAnchorPoint&) const = default;
};

struct AvatarBodyConfig {
  AvatarBodyType bodyType = AvatarBodyType::male;
  // The base body image, relative to the asset folder "assets/".
  std::string assetPath{};
  // By slot name.
  TextKeyedMap<AvatarAnchorPoint> anchors{};

  // The anchor filed under the slot's name, or null.
  const AvatarAnchorPoint* anchorFor(AvatarSlot slot) const;

  static AvatarBodyConfig fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const AvatarBodyConfig&) const = default;
};

// The depth the body is drawn at: a layer of lower depth stands behind the figure (backdrops, wings,
// tails, capes), every other layer is drawn over it.
inline constexpr std::int64_t kAvatarBodyDepth = 0;

struct AvatarConfig {
  static constexpr std::string_view kAssetPath = "assets/avatar/avatar_config.json";

  std::int64_t canvasWidth = 512;
  std::int64_t canvasHeight = 1024;
  std::vector<AvatarBodyConfig> bodyTypes{};
  // By slot name; a slot without an entry has depth 0.
  TextKeyedMap<std::int64_t> defaultSlotZOrder{};
  double portraitCropFraction = 0.4;

  // The configuration used before the file is read and whenever it cannot be: 512 x 1024, no
  // bodies, no depths, a portrait of the top 40 %.
  static AvatarConfig builtInDefault() { return {}; }

  // The body of `bodyType`; else the first body; null when there is none. Never fails.
  const AvatarBodyConfig* getBodyConfig(AvatarBodyType bodyType) const;
  // The slot's entry in the default depths, or 0.
  std::int64_t defaultZOrderFor(AvatarSlot slot) const;

  // Throws JsonTypeError for a missing `body_types` or `default_slot_z_order`, or a value of the
  // wrong kind anywhere, a depth written with a fraction (5.0) included.
  static AvatarConfig fromJson(const Json& json);
  Json toJson() const;
  bool operator==(const AvatarConfig&) const = default;
};

}  // namespace zv
