#pragma once

#include <string>

#include "core/json/json.h"
#include "vfx/vfx_enums.h"

namespace zv {

// A named sound: an audio asset with its playback settings. The audio controller plays the asset
// path with volume, pitch, pitch variance and loop; the other fields are kept and written back.
// Reading follows the effect definitions' rules (defaults for missing keys, type errors for values
// of the wrong kind).
struct SfxDefinition {
  std::string id = "unknown";
  std::string name = "Unknown Sound";
  SfxCategory category = kDefaultSfxCategory;
  std::string assetPath;  // empty: no sound
  double volume = 1.0;
  double pitch = 1.0;  // relative play speed
  double pitchVariance = 0.0;
  bool loop = false;
  double fadeIn = 0.0;  // seconds
  double fadeOut = 0.0;
  bool positional = false;
  double maxDistance = 500.0;
  double rolloff = 1.0;

  static SfxDefinition fromJson(const Json& object);
  Json toJson() const;
  bool operator==(const SfxDefinition&) const = default;
};

}  // namespace zv
