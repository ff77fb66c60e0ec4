#include "screens/splash/splash_sky_view.h"

#include <QImage>
#include <QPainter>
#include <QRegion>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <vector>

#include "core/random/random.h"
#include "screens/splash/sky_painters.h"
#include "screens/splash/soft_upscale.h"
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

// The sky is composed anew only where a layer changed, from layer images cleared only where they
// were last drawn: after any run of steps it must show what a sky made at that moment shows. A
// star, moon or streak drawn outside the pieces its layer reports would be left behind here. It is
// compared every fourth frame, 1.6 soft steps apart, so the checks fall on every phase of the steps.
TEST(SplashSkySteps, ASkyMovedOnStepByStepShowsWhatANewSkyShowsAtThatMoment) {
  const SkyObjects sky = skyOf(12);
  SplashSkyView stepped(sky);
  stepped.resize(640, 360);
  SkyDrivers drivers{0.02, 0.9, 0.0, 0.97, 0.2};
  for (int step = 1; step <= 60; ++step) {
    // A frame of each driver at the waiting splash's pace, a tenth of a second: the twinkle of
    // 3 s, the nebula of 6 s, the streaks of 8 s, the planet of 30 s, the orbit of 120 s.
    drivers.twinkle = std::fmod(drivers.twinkle + 0.1 / 3, 1.0);
    drivers.nebula = std::fmod(drivers.nebula + 0.1 / 6, 1.0);
    drivers.shootingStar = std::fmod(drivers.shootingStar + 0.1 / 8, 1.0);
    drivers.planet = std::fmod(drivers.planet + 0.1 / 30, 1.0);
    drivers.orbit = std::fmod(drivers.orbit + 0.1 / 120 * 7, 1.0);
    stepped.setDrivers(drivers);
    stepped.refreshLayers();
    if (step % 4 != 0) continue;
    SplashSkyView fresh(sky);
    fresh.resize(640, 360);
    fresh.setDrivers(drivers);
    fresh.refreshLayers();
    const test::PictureDifference difference = test::differenceOf(stepped.frame(), fresh.frame());
    EXPECT_EQ(difference.pixels, 0) << "at step " << step << ", by up to " << difference.largest;
  }
}

// The pixels `paint` draws on a clear picture of `size`, antialiased: how many, and how many of them
// lie where `allowed` says no pixel may.
struct DrawnPixels {
  int drawn = 0;
  int outside = 0;
};
template <typename Paint, typename Allowed>
DrawnPixels drawnPixels(QSizeF size, Paint paint, Allowed allowed) {
  QImage image(size.toSize(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p);
  }
  DrawnPixels pixels;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      if (qAlpha(image.pixel(x, y)) == 0) continue;
      ++pixels.drawn;
      if (!allowed(QPoint(x, y))) ++pixels.outside;
    }
  return pixels;
}

// The sky lays each layer's sharp part only inside the pieces the layer reports and clears only
// those: a pixel drawn outside them would be cut off, or left behind when the star moves on.
template <typename Painter>
void expectEveryPixelInsideItsPieces(const Painter& painter, QSizeF size, const char* what) {
  std::vector<QRectF> parts;
  painter.detailParts(size, parts);
  QRegion pieces;
  for (const QRectF& part : parts) pieces += part.toAlignedRect();
  const QRect bounds = painter.bounds(size).toAlignedRect();
  const DrawnPixels pixels = drawnPixels(
      size, [&](QPainter& p) { painter.paint(p, size); },
      [&](QPoint at) { return pieces.contains(at) && bounds.contains(at); });
  EXPECT_EQ(pixels.outside, 0) << what << ": " << pixels.outside << " of " << pixels.drawn
                               << " drawn pixels lie outside its pieces";
}

TEST(SplashSkyParts, EveryPixelALayerDrawsAtEachFrameLiesInsideThePiecesItReports) {
  const SkyObjects sky = skyOf(21);
  const QSizeF size(800, 450);
  for (const double t : {0.0, 0.17, 0.43, 0.71, 0.93}) {
    SkySprites sprites;
    expectEveryPixelInsideItsPieces(DistantSunPainter(t), size, "sun");
    expectEveryPixelInsideItsPieces(StarClusterPainter(sky.starClusters, t), size, "clusters");
    expectEveryPixelInsideItsPieces(StarFieldPainter(sky.stars, t, &sprites), size, "stars");
    expectEveryPixelInsideItsPieces(ConstellationPainter(sky.constellations, t, 1 - t, &sprites), size,
                                    "constellations");
    expectEveryPixelInsideItsPieces(OrbitingMoonsPainter(sky.orbitingMoons, t, t, false, &sprites), size,
                                    "moons in front");
    expectEveryPixelInsideItsPieces(OrbitingMoonsPainter(sky.orbitingMoons, t, t, true, &sprites), size,
                                    "moons behind");
    expectEveryPixelInsideItsPieces(ShootingStarPainter(sky.shootingStars, t), size, "shooting stars");
  }
}

// A layer's steady sharp part (the sun's disc, the constellations' lines, the planet's body) is
// laid only inside the bounds the layer reports for it: a pixel outside them would be cut off.
template <typename Painter>
void expectSteadyPixelsInsideTheirBounds(const Painter& painter, QSizeF size, const char* what) {
  const QRect bounds = painter.steadyBounds(size).toAlignedRect();
  const DrawnPixels pixels = drawnPixels(
      size, [&](QPainter& p) { painter.paintSteady(p, size); }, [&](QPoint at) { return bounds.contains(at); });
  EXPECT_GT(pixels.drawn, 0) << what;
  EXPECT_EQ(pixels.outside, 0) << what << ": " << pixels.outside << " of " << pixels.drawn
                               << " drawn pixels lie outside its bounds";
}

TEST(SplashSkyParts, EveryPixelALayersSteadyPartDrawsLiesInsideItsSteadyBounds) {
  const SkyObjects sky = skyOf(21);
  for (const QSizeF size : {QSizeF(800, 450), QSizeF(450, 800)})
    for (const double t : {0.0, 0.17, 0.43, 0.71, 0.93}) {
      expectSteadyPixelsInsideTheirBounds(DistantSunPainter(t), size, "sun");
      expectSteadyPixelsInsideTheirBounds(ConstellationPainter(sky.constellations, t, 1 - t), size, "constellations");
      expectSteadyPixelsInsideTheirBounds(PlanetPainter(t), size, "planet");
    }
}

TEST(SplashSkySteps, OnlyWhatChangedIsComposedAgain) {
  SplashSkyView view(skyOf(3));
  view.resize(1280, 720);
  view.setDrivers({0.5, 0.5, 0.0, 0.5, 0.5});
  EXPECT_EQ(view.refreshLayers(), QRegion(view.rect()));
  EXPECT_TRUE(view.refreshLayers().isEmpty());
  // A twinkle a frame on: the stars and the moons' faces change, the soft parts keep their step.
  view.setDrivers({0.51, 0.5, 0.0, 0.5, 0.5});
  const QRegion twinkled = view.refreshLayers();
  EXPECT_FALSE(twinkled.isEmpty());
  int area = 0;
  for (const QRect& piece : twinkled) area += piece.width() * piece.height();
  EXPECT_LT(area, 1280 * 720 / 3) << area;
  // The next step of the soft parts changes the whole sky.
  view.setDrivers({0.51 + 1.0 / 12, 0.5, 0.0, 0.5, 0.5});
  EXPECT_EQ(view.refreshLayers(), QRegion(view.rect()));
}

TEST(SplashSoftUpscale, EnlargesWithBilinearWeightsAndHeldEdges) {
  QImage small(9, 7, QImage::Format_ARGB32_Premultiplied);
  Random random(77);
  for (int y = 0; y < small.height(); ++y)
    for (int x = 0; x < small.width(); ++x) {
      const int alpha = static_cast<int>(random.nextInt(256));
      const auto channel = [&] { return static_cast<int>(random.nextInt(static_cast<std::uint32_t>(alpha + 1))); };
      small.setPixel(x, y, qRgba(channel(), channel(), channel(), alpha));
    }
  // What a bilinear enlargement gives, sample centres aligned, the edges held.
  const auto expected = [&](int factor, int x, int y, int shift) {
    const auto tap = [factor](int i, int count, int& first, int& second) {
      const double at = std::max(0.0, (i + 0.5) / factor - 0.5);
      first = std::min(static_cast<int>(at), count - 1);
      second = std::min(first + 1, count - 1);
      return at - std::floor(at);
    };
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    const double fx = tap(x, small.width(), x0, x1);
    const double fy = tap(y, small.height(), y0, y1);
    const auto value = [&](int px, int py) { return static_cast<double>((small.pixel(px, py) >> shift) & 0xFF); };
    return (value(x0, y0) * (1 - fx) + value(x1, y0) * fx) * (1 - fy) +
           (value(x0, y1) * (1 - fx) + value(x1, y1) * fx) * fy;
  };
  for (const int factor : {4, 3}) {
    const QSize target(small.width() * factor, small.height() * factor);
    const QImage large = upscaleSoftImage(small, factor, target);
    ASSERT_EQ(large.size(), target);
    for (int y = 0; y < target.height(); ++y)
      for (int x = 0; x < target.width(); ++x)
        for (const int shift : {0, 8, 16, 24})
          ASSERT_NEAR((large.pixel(x, y) >> shift) & 0xFF, expected(factor, x, y, shift), 1.5)
              << "factor " << factor << " at " << x << "," << y;
  }
  // A target wider than the source reaches holds its last column.
  const QImage wide = upscaleSoftImage(small, 4, QSize(small.width() * 4 + 3, 4));
  EXPECT_EQ(wide.pixel(wide.width() - 1, 0), wide.pixel(small.width() * 4 - 1, 0));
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

// Stamps into a picture of their own, counting how often each look had to be drawn.
class SkySpritesTest : public ::testing::Test {
 protected:
  void stamp(std::uint64_t look, SkySprites::Look kept = SkySprites::Look::lasting) {
    QPainter painter(&picture);
    sprites.stamp(
        painter, QPointF(16, 16), look, 3, 1.0,
        [this, look](QPainter& p) {
          ++drawn[look];
          p.fillRect(QRectF(-2, -2, 4, 4), Qt::white);
        },
        kept);
  }
  QImage picture = blankPicture();
  SkySprites sprites;
  std::map<std::uint64_t, int> drawn;

 private:
  static QImage blankPicture() {
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
  }
};

TEST_F(SkySpritesTest, AWaitingSkyKeepsOnlyWhatItsLastDrawingsStampedHoweverManyLooksItLeaves) {
  // Each drawing stamps the look that stays and one it never shows again, as a moon that grows by a
  // quarter pixel does: the sprites kept stay within the last drawings', far below the byte limit.
  constexpr int kDrawings = 10 * SkySprites::kDrawingsKept;
  std::size_t most = 0;
  for (int drawing = 0; drawing < kDrawings; ++drawing) {
    sprites.beginDrawing();
    stamp(1);
    stamp(100 + static_cast<std::uint64_t>(drawing));
    most = std::max(most, sprites.size());
  }
  EXPECT_LE(most, static_cast<std::size_t>(SkySprites::kDrawingsKept) + 2);
  EXPECT_EQ(drawn[1], 1) << "the look stamped at every drawing is drawn once";
}

TEST_F(SkySpritesTest, ASpriteOutlivesItsLastStampByTheDrawingsKeptAndNoMore) {
  sprites.beginDrawing();
  stamp(7);
  for (int drawing = 0; drawing < SkySprites::kDrawingsKept; ++drawing) sprites.beginDrawing();
  stamp(7);
  EXPECT_EQ(drawn[7], 1) << "stamped again within the drawings kept";
  for (int drawing = 0; drawing <= SkySprites::kDrawingsKept; ++drawing) sprites.beginDrawing();
  EXPECT_EQ(sprites.size(), 0u);
  stamp(7);
  EXPECT_EQ(drawn[7], 2) << "let go one drawing later";
}

// A moon's look at one size is left behind as it grows: kept for a few drawings of its layer, not for
// the drawings a lasting look is kept, while a lasting look stamped beside it stays.
TEST_F(SkySpritesTest, APassingLookOutlivesItsLastStampByAFewDrawingsAndNoMore) {
  sprites.beginDrawing();
  stamp(3, SkySprites::Look::passing);
  stamp(4);
  for (int drawing = 0; drawing < SkySprites::kPassingLooksKept; ++drawing) sprites.beginDrawing();
  stamp(3, SkySprites::Look::passing);
  EXPECT_EQ(drawn[3], 1) << "stamped again within the drawings kept";
  for (int drawing = 0; drawing <= SkySprites::kPassingLooksKept; ++drawing) sprites.beginDrawing();
  EXPECT_EQ(sprites.size(), 1u) << "the lasting look stays";
  stamp(3, SkySprites::Look::passing);
  EXPECT_EQ(drawn[3], 2) << "let go one drawing later";
  stamp(4);
  EXPECT_EQ(drawn[4], 1);
}

// The splash left waiting: its moons grow and shrink and the glowing figures change colour all the
// while, yet once its first seconds are drawn the sprites its layers keep stop growing.
TEST(SplashSkyMemory, TheSpritesOfAWaitingSkyStayWithinWhatItsFirstSecondsKept) {
  SplashSkyView view(skyOf(5));
  view.resize(480, 270);
  SkyDrivers drivers{0.1, 0.3, 0.0, 0.6, 0.25};
  constexpr int kSettled = 3 * SkySprites::kDrawingsKept;
  std::size_t settled = 0;
  std::size_t most = 0;
  // A minute of frames a tenth of a second apart, as an unfocused splash draws them.
  for (int frame = 1; frame <= 600; ++frame) {
    drivers.twinkle = std::fmod(drivers.twinkle + 0.1 / 3, 1.0);
    drivers.nebula = std::fmod(drivers.nebula + 0.1 / 6, 1.0);
    drivers.shootingStar = std::fmod(drivers.shootingStar + 0.1 / 8, 1.0);
    drivers.planet = std::fmod(drivers.planet + 0.1 / 30, 1.0);
    drivers.orbit = std::fmod(drivers.orbit + 0.1 / 120, 1.0);
    view.setDrivers(drivers);
    view.refreshLayers();
    if (frame == kSettled) settled = view.spriteBytes();
    if (frame > kSettled) most = std::max(most, view.spriteBytes());
  }
  ASSERT_GT(settled, 0u);
  EXPECT_LE(most, settled * 3 / 2) << most << " bytes at most after " << settled;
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
