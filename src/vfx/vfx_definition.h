#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/color/argb.h"
#include "core/json/json.h"
#include "vfx/vfx_enums.h"

namespace zv {

// Effect definitions: a named visual effect as a list of timed layers, each drawn by the effect
// painter by its category, optionally with a particle emitter, a screen effect and a sound. The
// records are plain values, built once (from the effect files or in code) and never changed after
// they are registered. Times are in seconds, angles in degrees, distances in logical pixels.
//
// Reading: a missing or null key takes its default, an enumeration word that names no value takes
// the enumeration's default; a present value of the wrong kind (a text for a number, a real for an
// integer) or a colour text that is not hexadecimal fails the whole definition with JsonTypeError.
//
// Every member has an initialiser (`{}` for the optional ones), so that a definition built in code
// names only the fields that differ from the defaults.

// One gradient stop. The painter uses the colours in list order and ignores the positions.
struct VfxColor {
  Argb color = kOpaqueWhite;
  double position = 0.0;

  // "color" is a colour text or an integer holding the ARGB value (its low 32 bits); anything
  // else gives opaque white.
  static VfxColor fromJson(const Json& object);
  Json toJson() const;

  // A colour text: the first "#" is dropped; exactly six digits are RRGGBB and opaque, any other
  // length is read whole as an ARGB number (so eight digits are AARRGGBB, three give alpha 0).
  // Case-insensitive. Nullopt when the text is not hexadecimal.
  static std::optional<Argb> parseHexColor(std::string_view text);

  bool operator==(const VfxColor&) const = default;
};

struct VfxParticleConfig {
  int count = 10;
  double lifetime = 1.0;
  double lifetimeVariance = 0.2;
  double speed = 100.0;  // pixels per second
  double speedVariance = 20.0;
  double size = 8.0;  // the radius
  double sizeVariance = 2.0;
  double sizeOverLife = 0.5;  // factor reached at the end of a particle's life
  double rotation = 0.0;      // mean spin, degrees per second
  double rotationVariance = 0.0;
  double gravity = 0.0;  // pixels per second squared, downward
  double drag = 0.0;     // per second
  double fadeIn = 0.1;   // fraction of the particle's life
  double fadeOut = 0.3;
  VfxShape emitShape = VfxShape::point;
  double emitRadius = 0.0;
  double emitAngle = 0.0;  // 0 = to the right, growing clockwise on screen
  double emitSpread = 360.0;

  static VfxParticleConfig fromJson(const Json& object);
  Json toJson() const;
  bool operator==(const VfxParticleConfig&) const = default;
};

// A full-screen effect that a layer publishes when it starts. The renderer draws the flash; the
// shake duration only lengthens how long it keeps the configuration. The other fields are kept.
struct VfxScreenConfig {
  bool flash = false;
  std::optional<Argb> flashColor{};
  double flashIntensity = 0.3;  // peak opacity
  double flashDuration = 0.1;
  bool shake = false;
  double shakeIntensity = 5.0;
  double shakeDuration = 0.2;
  double shakeFrequency = 30.0;
  bool vignette = false;
  std::optional<Argb> vignetteColor{};
  double vignetteIntensity = 0.5;
  bool chromatic = false;
  double chromaticIntensity = 0.02;

  // The two colour keys take only colour texts.
  static VfxScreenConfig fromJson(const Json& object);
  // Colours are written as "#" and hexadecimal without leading zeros.
  Json toJson() const;
  bool operator==(const VfxScreenConfig&) const = default;
};

inline constexpr std::string_view kVfxAnchorTarget = "target";
inline constexpr std::string_view kVfxAnchorSource = "source";

// One timed layer of an effect. Style, motion, loop count, sprite sheet, frame values, projectile
// speed and homing are kept and written back only; the painter reads the rest.
struct VfxLayer {
  std::string id = "layer";
  VfxCategory category = kDefaultVfxCategory;
  VfxStyle style = kDefaultVfxStyle;
  VfxMotion motion = kDefaultVfxMotion;
  VfxBlend blend = kDefaultVfxBlend;
  VfxEasing easing = kDefaultVfxEasing;
  double delay = 0.0;  // seconds after the effect starts
  double duration = 1.0;
  bool loop = false;
  int loopCount = 0;
  std::vector<VfxColor> colors{};
  double opacity = 1.0;
  double scale = 1.0;
  double rotation = 0.0;
  std::optional<std::string> spriteSheet{};
  std::optional<int> frameCount{};
  std::optional<double> frameRate{};
  std::optional<VfxParticleConfig> particles{};
  std::optional<VfxScreenConfig> screen{};
  std::optional<double> projectileSpeed{};
  std::optional<double> projectileArc{};  // pixels of rise at the middle of the flight
  std::optional<bool> projectileHoming{};
  std::optional<double> projectileRotation{};  // degrees per second
  std::optional<double> impactRadius{};
  std::optional<bool> impactGrow{};
  std::optional<double> auraRadius{};
  std::optional<double> auraRotation{};  // degrees per second
  std::optional<double> auraPulse{};     // pulses per second
  std::optional<std::string> sfxId{};    // a sound definition's id
  std::string anchor{kVfxAnchorTarget};  // "target" or "source"

  // "colors" that is not a list gives no stops; a stop element that is an object is a VfxColor,
  // a text is a colour text at position 0, and any other element is skipped.
  static VfxLayer fromJson(const Json& object);
  // Optional members only when set; "anchor" only when it is not "target".
  Json toJson() const;

  // The first stop's colour, or opaque white without stops.
  Argb primaryColor() const;
  // The stops' colours in list order; with fewer than two stops, the primary colour followed by
  // the same colour at opacity 0. Always at least two colours.
  std::vector<Argb> gradientColors() const;

  bool operator==(const VfxLayer&) const = default;
};

struct VfxDefinition {
  std::string id = "unknown";
  std::string name = "Unknown Effect";
  std::optional<std::string> description{};
  std::vector<std::string> tags{};
  std::vector<VfxLayer> layers{};  // in drawing order
  double totalDuration = 1.0;
  bool requiresSource = false;  // played from the caster to the target, not at the target alone
  bool requiresTarget = true;
  bool isAreaEffect = false;

  // "layers" that is not a list gives no layers; elements that are not objects are skipped.
  static VfxDefinition fromJson(const Json& object);
  Json toJson() const;

  // How long the effect plays: the largest delay + duration of its layers when that is above 0,
  // else the total duration. Looping does not lengthen it.
  double calculatedDuration() const;

  bool operator==(const VfxDefinition&) const = default;
};

}  // namespace zv
