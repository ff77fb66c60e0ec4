/*
 * Checks the sky that generateSpaceObjects draws from a random generator, and the functions that
 * turn one of its objects and a time into visibility, alpha or angle. The helper sky() seeds a
 * fresh generator on each call, so the range tests look at the same fixed skies on every run. The
 * remaining tests build single stars and moons by hand, which lets exact results be worked out
 * without the generator.
 */
#include "vfx/sky/splash_sky.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <set>

#include "core/random/random.h"
#include "support/param_names.h"
#include "vfx/sky/constellations.h"

namespace zv::splash {
namespace {

constexpr double kTau = 2.0 * std::numbers::pi;

SkyObjects sky(std::uint64_t seed = 7) {
  Random random(seed);
  return generateSpaceObjects(random);
}

TEST(SplashSky, DrawsEveryObjectOnceWithinItsRanges) {
  const SkyObjects objects = sky();
  // The sizes are asserted, not just expected, because code below indexes the vectors and would
  // read past the end of a short one.
  ASSERT_EQ(objects.stars.size(), 100u);
  ASSERT_EQ(objects.shootingStars.size(), 3u);
  ASSERT_EQ(objects.nebulae.size(), 3u);
  ASSERT_EQ(objects.starClusters.size(), 5u);
  ASSERT_EQ(objects.orbitingMoons.size(), 23u);
  ASSERT_EQ(objects.constellations.size(), 12u);
  for (const auto& star : objects.stars) {
    EXPECT_GE(star.size, 0.5);
    EXPECT_LT(star.size, 2.5);
    EXPECT_GE(star.brightness, 0.5);
    EXPECT_GE(star.twinkleSpeed, 1.0);
    EXPECT_LT(star.twinkleSpeed, 3.0);
    EXPECT_LT(star.twinklePhase, kTau);
  }
  for (std::size_t i = 0; i < objects.shootingStars.size(); ++i) {
    const auto& star = objects.shootingStars[i];
    // Launches sit at 0, 1/3 and 2/3 of the cycle. A flight may last almost 0.5, so one star can
    // still be flying when the next starts.
    EXPECT_DOUBLE_EQ(star.delay, static_cast<double>(i) / 3.0);
    EXPECT_GE(star.duration, 0.2);
    EXPECT_LT(star.duration, 0.5);
    EXPECT_GE(star.direction, 0.3);
    EXPECT_LT(star.direction, 0.8);
  }
  const std::uint32_t nebulaColors[] = {0xFF4A148C, 0xFF1A237E, 0xFF880E4F};
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(objects.nebulae[i].color, nebulaColors[i]);
  for (const auto& cluster : objects.starClusters) {
    EXPECT_GE(cluster.starCount, 10);
    EXPECT_LE(cluster.starCount, 24);
    EXPECT_GE(cluster.seed, 0);
    EXPECT_LE(cluster.seed, 9999);
    EXPECT_LE(std::abs(cluster.rotationSpeed), 0.05);
  }
}

TEST(SplashSky, TheSameGeneratorDrawsTheSameSkyAndAnotherADifferentOne) {
  const SkyObjects a = sky(11);
  const SkyObjects b = sky(11);
  const SkyObjects c = sky(12);
  EXPECT_DOUBLE_EQ(a.stars[57].x, b.stars[57].x);
  EXPECT_DOUBLE_EQ(a.constellations[4].rotation, b.constellations[4].rotation);
  EXPECT_NE(a.stars[57].x, c.stars[57].x);
}

TEST(SplashSky, MoonsTurnAtSevenEightAndSevenSpeedsAndDysnomiaTheOtherWay) {
  for (const std::uint64_t seed : {1u, 2u, 3u, 99u}) {
    const SkyObjects objects = sky(seed);
    std::map<int, int> speeds;
    // Stops before the last moon, index 22, whose values are fixed and checked after the loop.
    for (int i = 0; i < kDysnomiaIndex; ++i) {
      const auto& moon = objects.orbitingMoons[static_cast<std::size_t>(i)];
      EXPECT_EQ(moon.index, i);
      EXPECT_EQ(moon.numeral, kMoonTable[i].numeral);
      EXPECT_EQ(moon.color, kMoonTable[i].color);
      EXPECT_DOUBLE_EQ(moon.orbitFactor, 0.5 + 0.5 * i / 22.0);
      // The factor i % 7 - 3 runs from -3 to 3, so tilts lie between -0.21 and 0.21. Moon 9 gives
      // 2 - 3 = -1, hence -0.07.
      EXPECT_NEAR(moon.tilt, ((i % 7) - 3) * 0.07, 1e-12);
      EXPECT_GE(moon.size, 0.018);
      EXPECT_LT(moon.size, 0.030);
      // Neighbouring moons start the golden angle apart, about 2.4 radians, wrapped to one turn:
      // moon 3 gets 7.2 - 6.283, about 0.917.
      EXPECT_NEAR(moon.startAngle, std::fmod(i * (3.0 - std::sqrt(5.0)) * std::numbers::pi, kTau), 1e-12);
      ++speeds[moon.speed];
    }
    EXPECT_EQ(speeds, (std::map<int, int>{{1, 7}, {2, 8}, {3, 7}}));
    const auto& dysnomia = objects.orbitingMoons.back();
    EXPECT_EQ(dysnomia.index, kDysnomiaIndex);
    EXPECT_EQ(dysnomia.speed, -3);
    EXPECT_DOUBLE_EQ(dysnomia.orbitFactor, 0.35);
    EXPECT_DOUBLE_EQ(dysnomia.size, 0.027);
    EXPECT_EQ(dysnomia.numeral, "");
    EXPECT_EQ(dysnomia.color, 0xFF8B0000u);
  }
  EXPECT_EQ(kMoonTable[0].name, "The Fool");
  EXPECT_EQ(kMoonTable[21].name, "The World");
  EXPECT_EQ(kMoonTable[kDysnomiaIndex].name, "Dysnomia");
}

TEST(SplashSky, ConstellationsArcAcrossTheSkyLargerNearTheMiddle) {
  const SkyObjects objects = sky();
  for (std::size_t i = 0; i < 12; ++i) {
    const auto& figure = objects.constellations[i];
    SCOPED_TRACE(figure.signKey);
    EXPECT_EQ(figure.signKey, kConstellationAnchors[i].signKey);
    EXPECT_NE(findConstellation(figure.signKey), nullptr);
    EXPECT_DOUBLE_EQ(figure.x, kConstellationAnchors[i].x);
    // A figure at x = 0.5 has a base of 0.12, one at either edge 0.105. The random part adds less
    // than 0.02.
    const double base = (1 - std::abs(figure.x - 0.5)) * 0.03 + 0.09;
    EXPECT_GE(figure.size, base);
    EXPECT_LT(figure.size, base + 0.02);
    EXPECT_LE(std::abs(figure.rotation), 0.06);
  }
  EXPECT_EQ(objects.constellations.back().signKey, "pisces");
}

struct FlightCase {
  double t;
  bool flying;
  friend void PrintTo(const FlightCase& c, std::ostream* out) { *out << "t " << c.t; }
};

class ShootingStarFlight : public ::testing::TestWithParam<FlightCase> {};

// A star launched two thirds into the cycle that flies a fifth of it.
TEST_P(ShootingStarFlight, IsSeenOnlyBetweenItsLaunchAndItsEnd) {
  ShootingStarData star;
  star.delay = 2.0 / 3.0;
  star.duration = 0.2;
  star.brightness = 1.0;
  EXPECT_EQ(shootingStarFlight(star, GetParam().t).has_value(), GetParam().flying) << "t = " << GetParam().t;
}

// The flight runs from 0.6667 to 0.8667. The launch itself counts as flying, 0.866 lies just
// before the end and 0.8667 just after it.
INSTANTIATE_TEST_SUITE_P(Cycle, ShootingStarFlight,
                         ::testing::Values(FlightCase{0.0, false}, FlightCase{0.3, false}, FlightCase{0.6666, false},
                                           FlightCase{2.0 / 3.0, true}, FlightCase{0.75, true}, FlightCase{0.866, true},
                                           FlightCase{0.8667, false}, FlightCase{0.95, false}, FlightCase{1.0, false}),
                         zv::test::printedName);

TEST(SplashSky, AShootingStarFadesInOverItsFirstTenthAndOutOverItsLastThreeTenths) {
  ShootingStarData star;
  star.brightness = 0.8;
  EXPECT_DOUBLE_EQ(shootingStarAlpha(star, 0.0), 0.0);
  // The second argument is progress through the flight, not cycle time. At 0.05 half of the
  // fade-in is done, so 0.8 becomes 0.4; at 0.85 the remaining 0.15 is half of the fade-out, again
  // 0.4.
  EXPECT_DOUBLE_EQ(shootingStarAlpha(star, 0.05), 0.4);
  EXPECT_DOUBLE_EQ(shootingStarAlpha(star, 0.5), 0.8);
  EXPECT_NEAR(shootingStarAlpha(star, 0.85), 0.4, 1e-12);
  EXPECT_DOUBLE_EQ(shootingStarAlpha(star, 1.0), 0.0);
  star.delay = 0.25;
  star.duration = 0.5;
  EXPECT_NEAR(*shootingStarFlight(star, 0.5), 0.5, 1e-12);
}

TEST(SplashSky, AMoonIsBehindThePlanetOnlyAboveASineOfPointThree) {
  EXPECT_FALSE(isBehindPlanet(0.3));
  EXPECT_TRUE(isBehindPlanet(0.3000001));
  EXPECT_FALSE(isBehindPlanet(-1.0));
  OrbitingMoonData moon;
  moon.speed = 2;
  moon.startAngle = 0.5;
  // A moon makes speed turns per cycle on top of its start angle: 2 turns * 0.25 is half a turn,
  // or pi. A negative speed runs the angle backwards.
  EXPECT_NEAR(moonAngle(moon, 0.25), std::numbers::pi + 0.5, 1e-12);
  moon.speed = -3;
  EXPECT_NEAR(moonAngle(moon, 0.5), -3 * std::numbers::pi + 0.5, 1e-12);
}

TEST(SplashSky, NumeralsShowOnlyOnBrightFrontMoonsAndNeverOnDysnomia) {
  OrbitingMoonData tower;
  tower.index = 16;
  tower.numeral = "XVI";
  EXPECT_TRUE(showsNumeral(tower, false, 0.76));
  EXPECT_FALSE(showsNumeral(tower, false, 0.75));
  EXPECT_FALSE(showsNumeral(tower, true, 0.99));
  OrbitingMoonData dysnomia;
  dysnomia.index = kDysnomiaIndex;
  EXPECT_FALSE(showsNumeral(dysnomia, false, 1.0));
  // A numeral set by hand still stays hidden, so the index decides and not the text.
  dysnomia.numeral = "X";
  EXPECT_FALSE(showsNumeral(dysnomia, false, 1.0));

  tower.startAngle = 0.0;
  // The twinkle starts at 0.7 and reaches 1.0 at t = 0.25 / 2.6, about 0.096, which is a quarter
  // wave at 2.6 waves per cycle.
  EXPECT_DOUBLE_EQ(moonTwinkle(tower, 0.0), 0.7);
  EXPECT_NEAR(moonTwinkle(tower, 0.25 / 2.6), 1.0, 1e-12);
}

TEST(SplashSky, LongerNumeralsAreDrawnSmaller) {
  EXPECT_DOUBLE_EQ(numeralSizeFactor(1), 1.0);
  EXPECT_DOUBLE_EQ(numeralSizeFactor(2), 0.85);
  EXPECT_DOUBLE_EQ(numeralSizeFactor(3), 0.7);
  EXPECT_DOUBLE_EQ(numeralSizeFactor(4), 0.55);
  EXPECT_DOUBLE_EQ(numeralSizeFactor(5), 0.45);
}

}  // namespace
}  // namespace zv::splash
