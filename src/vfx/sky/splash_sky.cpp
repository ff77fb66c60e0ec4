/*
 * Generates the objects of an animated sky from a random generator and two fixed tables, and
 * computes how they move and fade. generateSpaceObjects fills a SkyObjects once; the functions
 * after it are pure and work out a shooting star's or a moon's state from the stored values and a
 * clock value. Positions of stars and figures are fractions, not pixels.
 */
#include "vfx/sky/splash_sky.h"

#include <cmath>
#include <numbers>

namespace zv::splash {

// A row's position is the moon's index, so rows must not be reordered. Colours repeat (VIII and
// XX, XI and XVII) and cannot identify a moon.
const MoonTableEntry kMoonTable[kMoonCount] = {
    {"0", 0xFF9B59B6, "The Fool"},
    {"I", 0xFFE74C3C, "The Magician"},
    {"II", 0xFF3498DB, "The High Priestess"},
    {"III", 0xFF2ECC71, "The Empress"},
    {"IV", 0xFFE67E22, "The Emperor"},
    {"V", 0xFFF1C40F, "The Hierophant"},
    {"VI", 0xFFE91E63, "The Lovers"},
    {"VII", 0xFF95A5A6, "The Chariot"},
    {"VIII", 0xFFFF5722, "Strength"},
    {"IX", 0xFF607D8B, "The Hermit"},
    {"X", 0xFF9C27B0, "Wheel of Fortune"},
    {"XI", 0xFF00BCD4, "Justice"},
    {"XII", 0xFF8BC34A, "The Hanged Man"},
    {"XIII", 0xFF000000, "Death"},
    {"XIV", 0xFF03A9F4, "Temperance"},
    {"XV", 0xFF9E9E9E, "The Devil"},
    {"XVI", 0xFFFF9800, "The Tower"},
    {"XVII", 0xFF00BCD4, "The Star"},
    {"XVIII", 0xFF9575CD, "The Moon"},
    {"XIX", 0xFFFFC107, "The Sun"},
    {"XX", 0xFFFF5722, "Judgement"},
    {"XXI", 0xFF4CAF50, "The World"},
    {"", 0xFF8B0000, "Dysnomia"},
};

// The keys match those of constellationPatterns, so findConstellation resolves each of them.
const ConstellationAnchor kConstellationAnchors[12] = {
    {"aries", 0.92, 0.38},       {"taurus", 0.82, 0.28},    {"gemini", 0.7, 0.2},     {"cancer", 0.58, 0.16},
    {"leo", 0.46, 0.15},         {"virgo", 0.34, 0.18},     {"libra", 0.24, 0.24},    {"scorpio", 0.15, 0.32},
    {"sagittarius", 0.08, 0.42}, {"capricorn", 0.05, 0.54}, {"aquarius", 0.12, 0.62}, {"pisces", 0.22, 0.68},
};

namespace {

constexpr double kTau = 2.0 * std::numbers::pi;
constexpr std::uint32_t kNebulaColors[kNebulaCount] = {0xFF4A148C, 0xFF1A237E, 0xFF880E4F};

}  // namespace

SkyObjects generateSpaceObjects(Random& random) {
  // Draws advance the caller's generator, and their order fixes the picture for a given seed: a
  // draw added, removed or moved changes whatever is generated after it.
  auto draw = [&random] { return random.nextDouble(); };
  SkyObjects sky;

  for (int i = 0; i < kStarCount; ++i) {
    StarData star;
    star.x = draw();
    star.y = draw();
    star.size = 0.5 + 2 * draw();
    star.brightness = 0.5 + 0.5 * draw();
    star.twinkleSpeed = 1 + 2 * draw();
    star.twinklePhase = kTau * draw();
    star.tint = draw();
    sky.stars.push_back(star);
  }
  for (int i = 0; i < kShootingStarCount; ++i) {
    ShootingStarData star;
    star.startX = 0.2 + 0.6 * draw();
    star.startY = 0.4 * draw();
    star.direction = 0.3 + 0.5 * draw();
    star.length = 0.1 + 0.15 * draw();
    star.duration = 0.2 + 0.3 * draw();
    // Delays are spread evenly over the cycle instead of drawn. The cast prevents an integer
    // division, which would make each delay 0.
    star.delay = static_cast<double>(i) / kShootingStarCount;
    star.brightness = 0.7 + 0.3 * draw();
    sky.shootingStars.push_back(star);
  }
  for (int i = 0; i < kNebulaCount; ++i) {
    NebulaData nebula;
    nebula.x = 0.1 + 0.8 * draw();
    nebula.y = 0.1 + 0.8 * draw();
    nebula.radius = 0.15 + 0.2 * draw();
    nebula.phase = kTau * draw();
    nebula.color = kNebulaColors[i];
    sky.nebulae.push_back(nebula);
  }
  for (int i = 0; i < kStarClusterCount; ++i) {
    StarClusterData cluster;
    cluster.x = draw();
    cluster.y = draw();
    cluster.radius = 0.02 + 0.03 * draw();
    cluster.brightness = 0.3 + 0.4 * draw();
    cluster.rotationSpeed = (draw() - 0.5) * 0.1;
    cluster.starCount = 10 + static_cast<int>(random.nextInt(15));
    cluster.seed = static_cast<int>(random.nextInt(10000));
    sky.starClusters.push_back(cluster);
  }

  // Seven moons turn once per orbit period, eight twice and seven three times; which is random.
  std::vector<int> speeds = {1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3};
  // The list needs an entry for each index the loop below reads; its 7 + 8 + 7 entries make 22.
  random.shuffle(speeds);
  const double goldenAngle = (3.0 - std::sqrt(5.0)) * std::numbers::pi;
  for (int i = 0; i < kDysnomiaIndex; ++i) {
    OrbitingMoonData moon;
    moon.index = i;
    moon.numeral = std::string(kMoonTable[i].numeral);
    moon.color = kMoonTable[i].color;
    // Steps of about 137.5 degrees keep neighbouring moons apart: moon 3 lands at 412.5, which
    // wraps to 52.5.
    moon.startAngle = std::fmod(i * goldenAngle, kTau);
    moon.speed = speeds[static_cast<std::size_t>(i)];
    moon.orbitFactor = 0.5 + 0.5 * i / 22.0;
    // Tilts repeat every seven moons, from -0.21 through 0 at i = 3 to 0.21.
    moon.tilt = ((i % 7) - 3) * 0.07;
    moon.size = 0.018 + 0.012 * draw();
    sky.orbitingMoons.push_back(moon);
  }
  OrbitingMoonData dysnomia;
  dysnomia.index = kDysnomiaIndex;
  dysnomia.numeral = std::string(kMoonTable[kDysnomiaIndex].numeral);
  dysnomia.color = kMoonTable[kDysnomiaIndex].color;
  dysnomia.startAngle = 0;
  // The negative speed turns it against the other moons, and its orbit factor of 0.35 lies inside
  // their smallest, 0.5. It takes no random draws.
  dysnomia.speed = -3;
  dysnomia.orbitFactor = 0.35;
  dysnomia.tilt = 0;
  dysnomia.size = 0.027;
  sky.orbitingMoons.push_back(dysnomia);

  for (const auto& anchor : kConstellationAnchors) {
    ConstellationData figure;
    figure.signKey = std::string(anchor.signKey);
    figure.x = anchor.x;
    figure.y = anchor.y;
    // Figures near the middle of the arc are drawn larger.
    figure.size = (1 - std::abs(anchor.x - 0.5)) * 0.03 + 0.09 + 0.02 * draw();
    figure.rotation = (draw() - 0.5) * 0.12;
    figure.twinklePhase = kTau * draw();
    sky.constellations.push_back(figure);
  }
  return sky;
}

std::optional<double> shootingStarFlight(const ShootingStarData& star, double t) {
  double progress = std::fmod(t - star.delay, 1.0);
  // fmod keeps the sign of its first argument: t 0.1 with delay 0.5 gives -0.4, which becomes 0.6
  // of the cycle.
  if (progress < 0) progress += 1.0;
  // The duration test also keeps the division below from dividing by zero.
  if (progress > star.duration || star.duration <= 0) return std::nullopt;
  return progress / star.duration;
}

double shootingStarAlpha(const ShootingStarData& star, double flight) {
  double alpha = star.brightness;
  // Fades in over the first tenth and out over the last three tenths: flights 0.05 and 0.85 both
  // give half the brightness.
  if (flight < 0.1) alpha *= flight / 0.1;
  if (flight > 0.7) alpha *= (1 - flight) / 0.3;
  return alpha;
}

// Whole-number speeds bring each moon back to its start angle when orbit goes from 0 to 1, so the
// loop has no jump.
double moonAngle(const OrbitingMoonData& moon, double orbit) { return kTau * orbit * moon.speed + moon.startAngle; }

// A sine above 0.3 covers about 17.5 to 162.5 degrees, less than half a turn.
bool isBehindPlanet(double sinAngle) { return sinAngle > 0.3; }

double moonTwinkle(const OrbitingMoonData& moon, double twinkle) {
  // Swings between 0.4 and 1.0. The index raises the rate, so moon 10 pulses twice as fast as moon
  // 0.
  return 0.7 + 0.3 * std::sin(kTau * twinkle * (1 + 0.1 * moon.index) + moon.startAngle);
}

bool showsNumeral(const OrbitingMoonData& moon, bool behind, double twinkle) {
  return !behind && moon.index != kDysnomiaIndex && !moon.numeral.empty() && twinkle > 0.75;
}

double numeralSizeFactor(std::size_t length) {
  switch (length) {
    case 1:
      return 1.0;
    case 2:
      return 0.85;
    case 3:
      return 0.7;
    case 4:
      return 0.55;
    default:
      // Takes five characters, as in "XVIII", and also a length of 0.
      return 0.45;
  }
}

}  // namespace zv::splash
