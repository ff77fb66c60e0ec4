/*
 * Converts a sound definition to and from JSON. The two directions share their key names, such as
 * asset_path for assetPath, so a key renamed in one must be renamed in the other or a saved value
 * is not read back.
 */
#include "vfx/sfx_definition.h"

#include "core/json/json_reader.h"
#include "models/vfx_json_rules.h"

namespace zv {

SfxDefinition SfxDefinition::fromJson(const Json& object) {
  const JsonReader reader(object, "SfxDefinition");
  // A fresh object supplies the fallbacks, so the defaults live only in the struct's member
  // initialisers: an object holding just an id keeps volume 1.0 and max_distance 500.
  SfxDefinition sound;
  sound.id = reader.text("id", sound.id);
  sound.name = reader.text("name", sound.name);
  sound.category = vfx_json::enumValue(reader, "category", kSfxCategoryTable, kDefaultSfxCategory);
  sound.assetPath = reader.text("asset_path", sound.assetPath);
  sound.volume = reader.real("volume", sound.volume);
  sound.pitch = reader.real("pitch", sound.pitch);
  sound.pitchVariance = reader.real("pitch_variance", sound.pitchVariance);
  sound.loop = reader.flag("loop", sound.loop);
  sound.fadeIn = reader.real("fade_in", sound.fadeIn);
  sound.fadeOut = reader.real("fade_out", sound.fadeOut);
  sound.positional = reader.flag("positional", sound.positional);
  sound.maxDistance = reader.real("max_distance", sound.maxDistance);
  sound.rolloff = reader.real("rolloff", sound.rolloff);
  return sound;
}

Json SfxDefinition::toJson() const {
  using vfx_json::real;
  Json out = Json::object();
  out["id"] = id;
  out["name"] = name;
  // The category is written as its name from the same table that fromJson reads it with.
  out["category"] = std::string(kSfxCategoryTable.name(category));
  out["asset_path"] = assetPath;
  out["volume"] = real(volume);
  out["pitch"] = real(pitch);
  out["pitch_variance"] = real(pitchVariance);
  out["loop"] = loop;
  out["fade_in"] = real(fadeIn);
  out["fade_out"] = real(fadeOut);
  out["positional"] = positional;
  out["max_distance"] = real(maxDistance);
  out["rolloff"] = real(rolloff);
  return out;
}

}  // namespace zv
