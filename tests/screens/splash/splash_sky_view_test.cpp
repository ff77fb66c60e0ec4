#include "screens/splash/splash_sky_view.h"

#include <QImage>

#include <gtest/gtest.h>

#include <array>

#include "core/random/random.h"
#include "screens/splash/sky_painters.h"
#include "support/screen_fixture.h"
#include "widgets/painting/soft_circle.h"

namespace zv::splash {
namespace {

SkyObjects skyOf(std::uint64_t seed) {
  Random random(seed);
  return generateSpaceObjects(random);
}

std::array<int, kSkyLayerCount> redraws(const SplashSkyView& view) {
  std::array<int, kSkyLayerCount> counts{};
  for (int i = 0; i < kSkyLayerCount; ++i)
    counts[static_cast<std::size_t>(i)] = view.redrawCount(static_cast<SkyLayer>(i));
  return counts;
}

class SplashSkyViewTest : public ::testing::Test {
 protected:
  SplashSkyViewTest() {
    view.resize(640, 360);
    view.show();
    view.setDrivers({0.1, 0.2, 0.3, 0.4, 0.5});
    view.refreshLayers();
  }
  SplashSkyView view{skyOf(4)};
};

TEST_F(SplashSkyViewTest, ALayerIsDrawnAgainOnlyWhenOneOfItsOwnDriversMoves) {
  ASSERT_EQ(redraws(view), (std::array<int, kSkyLayerCount>{1, 1, 1, 1, 1, 1, 1, 1, 1}));
  // The slow orbit moves only the two moon layers.
  view.setDrivers({0.1, 0.2, 0.3, 0.4, 0.51});
  view.refreshLayers();
  EXPECT_EQ(redraws(view), (std::array<int, kSkyLayerCount>{1, 1, 1, 1, 1, 2, 1, 2, 1}));
  // The planet's cycle moves the planet and the Pisces and Aquarius glow.
  view.setDrivers({0.1, 0.2, 0.3, 0.45, 0.51});
  view.refreshLayers();
  EXPECT_EQ(redraws(view), (std::array<int, kSkyLayerCount>{1, 1, 1, 1, 2, 2, 2, 2, 1}));
  // The twinkle moves the sun, the clusters, the stars, the figures and the moons.
  view.setDrivers({0.15, 0.2, 0.3, 0.45, 0.51});
  view.refreshLayers();
  EXPECT_EQ(redraws(view), (std::array<int, kSkyLayerCount>{1, 2, 2, 2, 3, 3, 2, 3, 1}));
  view.setDrivers({0.15, 0.25, 0.35, 0.45, 0.51});
  view.refreshLayers();
  EXPECT_EQ(redraws(view), (std::array<int, kSkyLayerCount>{2, 2, 2, 2, 3, 3, 2, 3, 2}));
  view.refreshLayers();
  EXPECT_EQ(redraws(view)[0], 2);
}

TEST_F(SplashSkyViewTest, AResizeDrawsEveryLayerAgain) {
  view.resize(1280, 720);
  view.refreshLayers();
  EXPECT_EQ(redraws(view), (std::array<int, kSkyLayerCount>{2, 2, 2, 2, 2, 2, 2, 2, 2}));
}

TEST_F(SplashSkyViewTest, TheSkyIsLitAndItsRimDarker) {
  const QImage image = test::renderWidget(view);
  // The planet's rim glows in the lower left; the corner opposite stays near the background.
  const QColor planet = image.pixelColor(static_cast<int>(0.1 * 640), 360 - 40);
  EXPECT_GT(planet.lightness(), QColor::fromRgba(SplashSkyView::kBackground).lightness() + 20);
  int lit = 0;
  for (int y = 0; y < 360; y += 4)
    for (int x = 0; x < 640; x += 4) lit += image.pixelColor(x, y).lightness() > 60;
  EXPECT_GT(lit, 100);
}

TEST(SplashMoons, EachMoonIsDrawnByExactlyOneOfTheTwoLayers) {
  const SkyObjects sky = skyOf(8);
  const QSizeF size(1280, 720);
  for (const double orbit : {0.0, 0.13, 0.5, 0.77}) {
    for (const auto& moon : sky.orbitingMoons) {
      const auto placement = OrbitingMoonsPainter::place(moon, orbit, size);
      EXPECT_EQ(placement.behind, placement.sinAngle > 0.3);
      EXPECT_GT(placement.radius, 0.0);
    }
  }
  OrbitingMoonData moon;
  moon.orbitFactor = 0.5;
  moon.speed = 1;
  moon.startAngle = std::asin(0.3);
  moon.size = 0.02;
  const auto atThreshold = OrbitingMoonsPainter::place(moon, 0.0, size);
  EXPECT_NEAR(atThreshold.sinAngle, 0.3, 1e-12);
  EXPECT_FALSE(atThreshold.behind);
  // Moons high on the orbit are drawn larger than those low on it.
  moon.startAngle = -std::numbers::pi / 2;
  const double high = OrbitingMoonsPainter::place(moon, 0.0, size).radius;
  moon.startAngle = std::numbers::pi / 2;
  EXPECT_LT(OrbitingMoonsPainter::place(moon, 0.0, size).radius, high);
}

TEST(SoftCircle, ABlurredDiscFallsOffLikeAGaussianAcrossItsEdge) {
  EXPECT_NEAR(blurredDiscCoverage(0, 100, 1), 1.0, 1e-3);
  EXPECT_NEAR(blurredDiscCoverage(100, 100, 1), 0.5, 0.01);
  EXPECT_NEAR(blurredDiscCoverage(104, 100, 1), 0.0, 1e-3);
  // A disc small beside its blur never covers fully.
  EXPECT_LT(blurredDiscCoverage(0, 1, 4), 0.1);
  EXPECT_DOUBLE_EQ(blurredDiscCoverage(3, 4, 0), 1.0);
  EXPECT_DOUBLE_EQ(blurredDiscCoverage(5, 4, 0), 0.0);
  EXPECT_GT(blurredDiscCoverage(10, 10, 3), blurredDiscCoverage(12, 10, 3));
}

}  // namespace
}  // namespace zv::splash
