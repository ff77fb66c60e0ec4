/*
 * Converts effect definitions between JSON and plain C++ records, and derives a layer's colours
 * and an effect's playing time from them. Reading goes from the outside in: a definition reads its
 * layers, and a layer reads its colour stops and its optional emitter and screen settings,
 * starting from a default-built record whose members supply the fallbacks. A type error in a
 * nested layer or stop gains its list position on the way out and ends the whole definition.
 * Writing uses the same keys and enumeration tables, so a key renamed in a fromJson must be
 * renamed in the matching toJson too.
 */
#include "vfx/vfx_definition.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "core/color/hex_color.h"
#include "core/json/json_reader.h"
#include "models/vfx_json_rules.h"

namespace zv {
namespace {

// A colour text under `key`, failing the record when it is not hexadecimal.
Argb readColorText(const JsonReader& reader, std::string_view key, const std::string& text) {
  const auto color = VfxColor::parseHexColor(text);
  if (!color) {
    // The error carries the record, the key and the offending text in quotes, so a bad colour can
    // be found in a long effect file. For a stop inside a list the key is an indexed path such as
    // "colors[1]".
    throw JsonTypeError(reader.recordName(), std::string(key), "a hexadecimal colour text", "\"" + text + "\"");
  }
  return *color;
}

// Keeps an absent colour apart from a malformed one: without a text the result is nullopt, while a
// text that is not hexadecimal throws instead of counting as unset.
std::optional<Argb> optionalColorText(const JsonReader& reader, std::string_view key) {
  const auto text = reader.optionalText(key);
  if (!text) return std::nullopt;
  return readColorText(reader, key, *text);
}

// Reads one element of a list and, when it fails, rethrows the error with the outer record and the
// element's path added. A bad stop passes through here twice, once for "colors[0]" in the layer
// and once for "layers[2]" in the definition, so the final error leads down to the stop. Only
// JsonTypeError is caught; other exceptions pass unchanged.
template <typename R>
R readNested(const Json& value, const std::string& outerRecord, const std::string& path) {
  try {
    return R::fromJson(value);
  } catch (const JsonTypeError& e) {
    throw e.nestedIn(outerRecord, path);
  }
}

// Writes a key only when the member holds a value, so an unset member leaves no null behind. The
// branch is picked at compile time from the type: doubles go through vfx_json::real like the other
// real values here, records write themselves with toJson, and integers, flags and texts are
// assigned as they are.
template <typename T>
void putIfSet(Json& out, const char* key, const std::optional<T>& value) {
  if (!value) return;
  if constexpr (std::is_same_v<T, double>) {
    out[key] = vfx_json::real(*value);
  } else if constexpr (requires { value->toJson(); }) {
    out[key] = value->toJson();
  } else {
    out[key] = *value;
  }
}

}  // namespace

// ----- VfxColor -----

std::optional<Argb> VfxColor::parseHexColor(std::string_view text) {
  // Works on a copy because the mark is cut out of the text. Only the first "#" goes, wherever it
  // stands: "#FF8800" becomes "FF8800", which has six digits and so reads as an opaque colour.
  std::string digits(text);
  if (const auto mark = digits.find('#'); mark != std::string::npos) digits.erase(mark, 1);
  return argbFromHexDigits(digits);
}

// Unlike most keys, a "color" of an unexpected kind, such as a list or a flag, does not fail the
// record; none of the branches applies and the stop keeps its opaque white. A text that is not
// hexadecimal still throws.
VfxColor VfxColor::fromJson(const Json& object) {
  const JsonReader reader(object, "VfxColor");
  VfxColor stop;
  if (const auto it = object.find("color"); it != object.end()) {
    if (it->is_string()) {
      stop.color = readColorText(reader, "color", it->get<std::string>());
    } else if (it->is_number_unsigned()) {
      // The mask keeps the low 32 bits: 0x1FF00FF00 is stored as 0xFF00FF00. An integer is taken
      // as complete ARGB, so 0x00FF00 has alpha 0, whereas the text "00FF00" is opaque.
      stop.color = static_cast<Argb>(it->get<std::uint64_t>() & 0xFFFFFFFFu);
    } else if (it->is_number_integer()) {
      // Takes colours saved as signed 32-bit numbers. Going through the unsigned type keeps the
      // two's complement bits, so -16711936 becomes 0xFF00FF00 and -1 becomes opaque white.
      stop.color = static_cast<Argb>(static_cast<std::uint64_t>(it->get<std::int64_t>()) & 0xFFFFFFFFu);
    }
  }
  stop.position = reader.real("position", 0.0);
  return stop;
}

// The colour is written through argbText, while the screen colours use argbShortText; swapping the
// helpers would change the format of written files.
Json VfxColor::toJson() const {
  Json out = Json::object();
  out["color"] = vfx_json::argbText(color);
  out["position"] = vfx_json::real(position);
  return out;
}

// ----- VfxParticleConfig -----

VfxParticleConfig VfxParticleConfig::fromJson(const Json& object) {
  // The reader is given the record's name for its error messages. Each default below is the
  // member's own initialiser, so changing a number in the struct also changes what a file without
  // that key means.
  const JsonReader reader(object, "VfxParticleConfig");
  VfxParticleConfig config;
  config.count = vfx_json::integer<int>(reader, "count", config.count);
  config.lifetime = reader.real("lifetime", config.lifetime);
  config.lifetimeVariance = reader.real("lifetime_variance", config.lifetimeVariance);
  config.speed = reader.real("speed", config.speed);
  config.speedVariance = reader.real("speed_variance", config.speedVariance);
  config.size = reader.real("size", config.size);
  config.sizeVariance = reader.real("size_variance", config.sizeVariance);
  config.sizeOverLife = reader.real("size_over_life", config.sizeOverLife);
  config.rotation = reader.real("rotation", config.rotation);
  config.rotationVariance = reader.real("rotation_variance", config.rotationVariance);
  config.gravity = reader.real("gravity", config.gravity);
  config.drag = reader.real("drag", config.drag);
  config.fadeIn = reader.real("fade_in", config.fadeIn);
  config.fadeOut = reader.real("fade_out", config.fadeOut);
  // This fallback comes from the constant beside the shape table, not from the member, so the
  // constant and the initialiser of emitShape have to stay equal.
  config.emitShape = vfx_json::enumValue(reader, "emit_shape", kVfxShapeTable, kDefaultVfxShape);
  config.emitRadius = reader.real("emit_radius", config.emitRadius);
  config.emitAngle = reader.real("emit_angle", config.emitAngle);
  config.emitSpread = reader.real("emit_spread", config.emitSpread);
  return config;
}

// Writes each key, also those still at their defaults, so a written emitter keeps its values if
// the defaults change later. The count is assigned directly and stays an integer, because the
// reader rejects a real there.
Json VfxParticleConfig::toJson() const {
  using vfx_json::real;
  Json out = Json::object();
  out["count"] = count;
  out["lifetime"] = real(lifetime);
  out["lifetime_variance"] = real(lifetimeVariance);
  out["speed"] = real(speed);
  out["speed_variance"] = real(speedVariance);
  out["size"] = real(size);
  out["size_variance"] = real(sizeVariance);
  out["size_over_life"] = real(sizeOverLife);
  out["rotation"] = real(rotation);
  out["rotation_variance"] = real(rotationVariance);
  out["gravity"] = real(gravity);
  out["drag"] = real(drag);
  out["fade_in"] = real(fadeIn);
  out["fade_out"] = real(fadeOut);
  out["emit_shape"] = std::string(kVfxShapeTable.name(emitShape));
  out["emit_radius"] = real(emitRadius);
  out["emit_angle"] = real(emitAngle);
  out["emit_spread"] = real(emitSpread);
  return out;
}

// ----- VfxScreenConfig -----

VfxScreenConfig VfxScreenConfig::fromJson(const Json& object) {
  const JsonReader reader(object, "VfxScreenConfig");
  VfxScreenConfig config;
  config.flash = reader.flag("flash", config.flash);
  // Goes through the text-only helper, so an integer is an error here although a gradient stop
  // accepts one. Without the key the colour stays unset rather than becoming a default colour.
  config.flashColor = optionalColorText(reader, "flash_color");
  config.flashIntensity = reader.real("flash_intensity", config.flashIntensity);
  config.flashDuration = reader.real("flash_duration", config.flashDuration);
  config.shake = reader.flag("shake", config.shake);
  config.shakeIntensity = reader.real("shake_intensity", config.shakeIntensity);
  config.shakeDuration = reader.real("shake_duration", config.shakeDuration);
  config.shakeFrequency = reader.real("shake_frequency", config.shakeFrequency);
  config.vignette = reader.flag("vignette", config.vignette);
  config.vignetteColor = optionalColorText(reader, "vignette_color");
  config.vignetteIntensity = reader.real("vignette_intensity", config.vignetteIntensity);
  config.chromatic = reader.flag("chromatic", config.chromatic);
  config.chromaticIntensity = reader.real("chromatic_intensity", config.chromaticIntensity);
  return config;
}

// The two colours are the only keys that may be missing from the result; switched-off effects
// still write their flags and strengths.
Json VfxScreenConfig::toJson() const {
  using vfx_json::real;
  Json out = Json::object();
  out["flash"] = flash;
  if (flashColor) out["flash_color"] = vfx_json::argbShortText(*flashColor);
  out["flash_intensity"] = real(flashIntensity);
  out["flash_duration"] = real(flashDuration);
  out["shake"] = shake;
  out["shake_intensity"] = real(shakeIntensity);
  out["shake_duration"] = real(shakeDuration);
  out["shake_frequency"] = real(shakeFrequency);
  out["vignette"] = vignette;
  if (vignetteColor) out["vignette_color"] = vfx_json::argbShortText(*vignetteColor);
  out["vignette_intensity"] = real(vignetteIntensity);
  out["chromatic"] = chromatic;
  out["chromatic_intensity"] = real(chromaticIntensity);
  return out;
}

// ----- VfxLayer -----

VfxLayer VfxLayer::fromJson(const Json& object) {
  const JsonReader reader(object, "VfxLayer");
  VfxLayer layer;
  // The stops are read first, so a bad colour is the error reported even when later keys are bad too.
  if (const auto it = object.find("colors"); it != object.end() && it->is_array()) {
    for (std::size_t i = 0; i < it->size(); ++i) {
      const Json& element = (*it)[i];
      // The index counts all elements of the JSON list, including skipped ones, so the path
      // matches the file and not the position in layer.colors.
      const std::string path = "colors[" + std::to_string(i) + "]";
      if (element.is_object()) {
        layer.colors.push_back(readNested<VfxColor>(element, reader.recordName(), path));
      } else if (element.is_string()) {
        // A bare text is shorthand for a stop at position 0. The path is passed as the key, so a
        // bad text is reported with its index without going through readNested.
        layer.colors.push_back({readColorText(reader, path, element.get<std::string>()), 0.0});
      }
    }
  }
  layer.id = reader.text("id", layer.id);
  layer.category = vfx_json::enumValue(reader, "category", kVfxCategoryTable, kDefaultVfxCategory);
  layer.style = vfx_json::enumValue(reader, "style", kVfxStyleTable, kDefaultVfxStyle);
  layer.motion = vfx_json::enumValue(reader, "motion", kVfxMotionTable, kDefaultVfxMotion);
  layer.blend = vfx_json::enumValue(reader, "blend", kVfxBlendTable, kDefaultVfxBlend);
  layer.easing = vfx_json::enumValue(reader, "easing", kVfxEasingTable, kDefaultVfxEasing);
  layer.delay = reader.real("delay", layer.delay);
  layer.duration = reader.real("duration", layer.duration);
  layer.loop = reader.flag("loop", layer.loop);
  layer.loopCount = vfx_json::integer<int>(reader, "loop_count", layer.loopCount);
  layer.opacity = reader.real("opacity", layer.opacity);
  layer.scale = reader.real("scale", layer.scale);
  layer.rotation = reader.real("rotation", layer.rotation);
  // From here most members are optional and have no fallback: a missing key stays unset, and
  // toJson then leaves it out again.
  layer.spriteSheet = reader.optionalText("sprite_sheet");
  layer.frameCount = vfx_json::optionalInteger<int>(reader, "frame_count");
  layer.frameRate = reader.optionalReal("frame_rate");
  layer.particles = reader.optionalRecord<VfxParticleConfig>("particles");
  layer.screen = reader.optionalRecord<VfxScreenConfig>("screen");
  layer.projectileSpeed = reader.optionalReal("projectile_speed");
  layer.projectileArc = reader.optionalReal("projectile_arc");
  layer.projectileHoming = reader.optionalFlag("projectile_homing");
  layer.projectileRotation = reader.optionalReal("projectile_rotation");
  layer.impactRadius = reader.optionalReal("impact_radius");
  layer.impactGrow = reader.optionalFlag("impact_grow");
  layer.auraRadius = reader.optionalReal("aura_radius");
  layer.auraRotation = reader.optionalReal("aura_rotation");
  layer.auraPulse = reader.optionalReal("aura_pulse");
  layer.sfxId = reader.optionalText("sfx_id");
  layer.anchor = reader.text("anchor", layer.anchor);
  return layer;
}

Json VfxLayer::toJson() const {
  using vfx_json::real;
  Json out = Json::object();
  out["id"] = id;
  out["category"] = std::string(kVfxCategoryTable.name(category));
  out["style"] = std::string(kVfxStyleTable.name(style));
  out["motion"] = std::string(kVfxMotionTable.name(motion));
  out["blend"] = std::string(kVfxBlendTable.name(blend));
  out["easing"] = std::string(kVfxEasingTable.name(easing));
  out["delay"] = real(delay);
  out["duration"] = real(duration);
  out["loop"] = loop;
  out["loop_count"] = loopCount;
  // The list is written even when it is empty, and its order must be kept because the first stop
  // is the primary colour.
  Json stops = Json::array();
  for (const auto& stop : colors) stops.push_back(stop.toJson());
  out["colors"] = std::move(stops);
  out["opacity"] = real(opacity);
  out["scale"] = real(scale);
  out["rotation"] = real(rotation);
  putIfSet(out, "sprite_sheet", spriteSheet);
  putIfSet(out, "frame_count", frameCount);
  putIfSet(out, "frame_rate", frameRate);
  putIfSet(out, "particles", particles);
  putIfSet(out, "screen", screen);
  putIfSet(out, "projectile_speed", projectileSpeed);
  putIfSet(out, "projectile_arc", projectileArc);
  putIfSet(out, "projectile_homing", projectileHoming);
  putIfSet(out, "projectile_rotation", projectileRotation);
  putIfSet(out, "impact_radius", impactRadius);
  putIfSet(out, "impact_grow", impactGrow);
  putIfSet(out, "aura_radius", auraRadius);
  putIfSet(out, "aura_rotation", auraRotation);
  putIfSet(out, "aura_pulse", auraPulse);
  putIfSet(out, "sfx_id", sfxId);
  // Leaving out "target" works only because the reader falls back to the member's initialiser,
  // which is the same constant. If that default changed, layers written without the key would
  // change their anchor.
  if (anchor != kVfxAnchorTarget) out["anchor"] = anchor;
  return out;
}

// The empty check must come first, since front() on an empty vector is undefined.
Argb VfxLayer::primaryColor() const { return colors.empty() ? kOpaqueWhite : colors.front().color; }

// Gives callers at least two colours to blend between. A single opaque red stop, 0xFFFF0000,
// yields that red and then the same red at opacity 0, a fade-out; no stops yield the same fade in
// white. From two stops on, the colours are copied as they are and nothing is added.
std::vector<Argb> VfxLayer::gradientColors() const {
  if (colors.size() < 2) {
    const Argb primary = primaryColor();
    return {primary, withOpacity(primary, 0.0)};
  }
  std::vector<Argb> out;
  out.reserve(colors.size());
  for (const auto& stop : colors) out.push_back(stop.color);
  return out;
}

// ----- VfxDefinition -----

VfxDefinition VfxDefinition::fromJson(const Json& object) {
  const JsonReader reader(object, "VfxDefinition");
  VfxDefinition definition;
  definition.id = reader.text("id", definition.id);
  definition.name = reader.text("name", definition.name);
  definition.description = reader.optionalText("description");
  definition.tags = reader.textList("tags");
  if (const auto it = object.find("layers"); it != object.end() && it->is_array()) {
    for (std::size_t i = 0; i < it->size(); ++i) {
      const Json& element = (*it)[i];
      // Skipped elements still use up an index: if element 1 is a number, element 2 becomes the
      // second stored layer but is reported as "layers[2]".
      if (!element.is_object()) continue;
      definition.layers.push_back(
          readNested<VfxLayer>(element, reader.recordName(), "layers[" + std::to_string(i) + "]"));
    }
  }
  definition.totalDuration = reader.real("total_duration", definition.totalDuration);
  definition.requiresSource = reader.flag("requires_source", definition.requiresSource);
  definition.requiresTarget = reader.flag("requires_target", definition.requiresTarget);
  definition.isAreaEffect = reader.flag("is_area_effect", definition.isAreaEffect);
  return definition;
}

// Tags and layers are written even when empty; only an unset description is left out. The layers
// keep their order, which is the drawing order.
Json VfxDefinition::toJson() const {
  Json out = Json::object();
  out["id"] = id;
  out["name"] = name;
  if (description) out["description"] = *description;
  out["tags"] = tags;
  Json layerList = Json::array();
  for (const auto& layer : layers) layerList.push_back(layer.toJson());
  out["layers"] = std::move(layerList);
  out["total_duration"] = vfx_json::real(totalDuration);
  out["requires_source"] = requiresSource;
  out["requires_target"] = requiresTarget;
  out["is_area_effect"] = isAreaEffect;
  return out;
}

double VfxDefinition::calculatedDuration() const {
  double longest = 0.0;
  for (const auto& layer : layers) longest = std::max(longest, layer.delay + layer.duration);
  // Reached with 0 when there are no layers or none ends after the start; only then does the
  // stored total duration decide.
  return longest > 0.0 ? longest : totalDuration;
}

}  // namespace zv
