#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/random/random.h"

namespace zv::splash {

// The objects of the splash sky, drawn once per visit from the screen's own generator and never
// changed after. Positions are fractions of the screen (x of the width, y of the height); sizes of
// stars are pixels, other sizes fractions of the width. Colours are 0xAARRGGBB.

struct StarData {
  double x = 0;
  double y = 0;
  double size = 0;
  double brightness = 0;
  double twinkleSpeed = 0;  // twinkles per twinkle period
  double twinklePhase = 0;
  double tint = 0;  // 0 white, 1 lavender
};

struct ShootingStarData {
  double startX = 0;
  double startY = 0;
  double direction = 0;  // in right angles below the horizontal, moving right
  double length = 0;
  double duration = 0;  // fraction of the 8 s cycle
  double delay = 0;     // fraction of the cycle
  double brightness = 0;
};

struct NebulaData {
  double x = 0;
  double y = 0;
  double radius = 0;
  double phase = 0;
  std::uint32_t color = 0;
};

struct StarClusterData {
  double x = 0;
  double y = 0;
  double radius = 0;
  double brightness = 0;
  double rotationSpeed = 0;  // turns per twinkle period
  int starCount = 0;
  int seed = 0;
};

struct OrbitingMoonData {
  int index = 0;
  std::string numeral;
  std::uint32_t color = 0;
  double orbitFactor = 0;
  double startAngle = 0;  // radians
  int speed = 0;          // whole turns per orbit period
  double tilt = 0;
  double size = 0;
};

struct ConstellationData {
  std::string signKey;
  double x = 0;
  double y = 0;
  double size = 0;
  double rotation = 0;  // radians
  double twinklePhase = 0;
};

struct SkyObjects {
  std::vector<StarData> stars;
  std::vector<ShootingStarData> shootingStars;
  std::vector<NebulaData> nebulae;
  std::vector<StarClusterData> starClusters;
  std::vector<OrbitingMoonData> orbitingMoons;
  std::vector<ConstellationData> constellations;
};

// The values of the splash screen's drivers that the sky reads, each in 0..1.
struct SkyDrivers {
  double twinkle = 0;       // 3 s, repeating
  double nebula = 0;        // 6 s, forth and back
  double shootingStar = 0;  // 8 s, repeating
  double planet = 0;        // 30 s, repeating
  double orbit = 0;         // 120 s, repeating

  bool operator==(const SkyDrivers&) const = default;
};

inline constexpr int kStarCount = 100;
inline constexpr int kShootingStarCount = 3;
inline constexpr int kNebulaCount = 3;
inline constexpr int kStarClusterCount = 5;
inline constexpr int kMoonCount = 23;
// The dark moon that circles the other way and never shows a numeral.
inline constexpr int kDysnomiaIndex = 22;

// The moon table: numeral and colour of each moon, with the major arcana card (or "Dysnomia") it
// stands for.
struct MoonTableEntry {
  std::string_view numeral;
  std::uint32_t color;
  std::string_view name;
};
extern const MoonTableEntry kMoonTable[kMoonCount];

// The signs in the order the sky arcs them, with their anchors.
struct ConstellationAnchor {
  std::string_view signKey;
  double x;
  double y;
};
extern const ConstellationAnchor kConstellationAnchors[12];

// Draws the whole sky from `random`, in a fixed order of draws: 100 stars, 3 shooting stars,
// 3 nebulae, 5 star clusters, the moons (the shuffle of their speeds first), the constellations.
SkyObjects generateSpaceObjects(Random& random);

// A shooting star's progress through its own flight at cycle value t, 0 at launch and 1 at its end;
// none while it is not flying.
std::optional<double> shootingStarFlight(const ShootingStarData& star, double t);
// Its opacity at flight progress f: faded in over the first tenth, out over the last three tenths.
double shootingStarAlpha(const ShootingStarData& star, double flight);

// Where a moon stands on its orbit at orbit value `orbit`, in radians.
double moonAngle(const OrbitingMoonData& moon, double orbit);
// A moon is behind the planet while the sine of its angle is above 0.3; at 0.3 it is in front.
bool isBehindPlanet(double sinAngle);
double moonTwinkle(const OrbitingMoonData& moon, double twinkle);
// Only front moons show their numeral, only while their twinkle is above 0.75, and never Dysnomia.
bool showsNumeral(const OrbitingMoonData& moon, bool behind, double twinkle);
// The numeral's size factor by its length in letters.
double numeralSizeFactor(std::size_t length);

}  // namespace zv::splash
