#include "widgets/painting/disc_sprites.h"

#include <QImage>
#include <QPainter>
#include <QRadialGradient>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <vector>

namespace zv {
namespace {

// A ground that is neither black nor white, so both additive and ordinary glows show on it.
QImage ground(QSize size = QSize(96, 96)) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(QColor(0xFF2F4A2A));
  return image;
}

struct PaintSetup {
  QPointF translation;
  QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
  double opacity = 1;
};

void prepare(QPainter& painter, const PaintSetup& setup) {
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(setup.translation);
  painter.setCompositionMode(setup.mode);
  painter.setOpacity(setup.opacity);
}

// The disc as the raster engine fills it, without any sprite.
QImage filledDirectly(const PaintSetup& setup, QPointF centre, double radius, const std::vector<RadialStop>& stops) {
  QImage image = ground();
  QPainter painter(&image);
  prepare(painter, setup);
  QRadialGradient gradient(centre, radius);
  for (const auto& [at, color] : stops) gradient.setColorAt(at, color);
  painter.setPen(Qt::NoPen);
  painter.setBrush(gradient);
  painter.drawEllipse(centre, radius, radius);
  return image;
}

QImage fromSprite(const PaintSetup& setup, QPointF centre, double radius, const std::vector<RadialStop>& stops) {
  QImage image = ground();
  QPainter painter(&image);
  prepare(painter, setup);
  paintRadialDisc(painter, centre, radius, stops.data(), stops.size());
  return image;
}

int largestChannelDifference(const QImage& a, const QImage& b) {
  int largest = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y);
      const QRgb q = b.pixel(x, y);
      largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
    }
  }
  return largest;
}

// How far the picture stands from the bare ground, summed over its pixels and channels.
double lightAdded(const QImage& image) {
  const QRgb bare = ground().pixel(0, 0);
  double sum = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      sum += std::abs(qRed(p) - qRed(bare)) + std::abs(qGreen(p) - qGreen(bare)) + std::abs(qBlue(p) - qBlue(bare));
    }
  }
  return sum;
}

QColor withAlpha(QRgb rgb, double alpha) {
  QColor color = QColor::fromRgb(rgb);
  color.setAlphaF(static_cast<float>(alpha));
  return color;
}

struct DiscCase {
  const char* name;
  PaintSetup setup;
  QPointF centre;
  double radius;
  std::vector<RadialStop> stops;
  int tolerance = 8;  // levels a pixel may differ by
};

void PrintTo(const DiscCase& c, std::ostream* out) { *out << c.name; }

class DiscSpriteLooks : public ::testing::TestWithParam<DiscCase> {};

// A disc from its sprite lands where the fill would have put it, at its strength and in its mode.
// The sprite's centre and radius are kept to a quarter (small discs an eighth) of a pixel, so a
// pixel on the steep rim of a spark between those steps may move by a few levels; nothing more, and
// the disc as a whole keeps its strength.
TEST_P(DiscSpriteLooks, AsTheGradientFillWouldDrawIt) {
  clearDiscSpriteCache();
  const DiscCase& c = GetParam();
  const QImage direct = filledDirectly(c.setup, c.centre, c.radius, c.stops);
  const QImage sprite = fromSprite(c.setup, c.centre, c.radius, c.stops);
  EXPECT_EQ(discSpriteCacheSize(), 1);
  EXPECT_LE(largestChannelDifference(direct, sprite), c.tolerance);
  const double light = lightAdded(direct);
  EXPECT_GT(light, 0);
  EXPECT_NEAR(lightAdded(sprite), light, 0.06 * light);
  // Far from the disc nothing was touched.
  EXPECT_EQ(sprite.pixel(0, 0), ground().pixel(0, 0));
}

const QColor kMagenta = withAlpha(0xFF930069, 1);
const QColor kCyan = withAlpha(0xFF00D4FF, 1);

INSTANTIATE_TEST_SUITE_P(
    Discs, DiscSpriteLooks,
    ::testing::Values(
        DiscCase{
            "Glow",
            {},
            QPointF(40, 40),
            14.5,
            {{0.0, withAlpha(0xFF930069, 0.5)}, {0.5, withAlpha(0xFF930069, 0.2)}, {1.0, withAlpha(0xFF930069, 0)}}},
        DiscCase{
            "OrbCoreBetweenPixels",
            {},
            QPointF(40.37, 41.81),
            6.2,
            {{0.0, withAlpha(0xFFFFFFFF, 0.85)}, {0.35, withAlpha(0xFF930069, 0.9)}, {1.0, withAlpha(0xFF930069, 0.5)}},
            16},
        DiscCase{"AdditiveSparkOnItsSteps",
                 {.mode = QPainter::CompositionMode_Plus},
                 QPointF(30.625, 52.125),
                 3.375,
                 {{0.0, withAlpha(0xFFFFFFFF, 0.7)}, {1.0, withAlpha(0xFFFFFFFF, 0.7)}}},
        DiscCase{"AdditiveSparkBetweenItsSteps",
                 {.mode = QPainter::CompositionMode_Plus},
                 QPointF(30.6, 52.1),
                 3.3,
                 {{0.0, withAlpha(0xFFFFFFFF, 0.7)}, {1.0, withAlpha(0xFFFFFFFF, 0.7)}},
                 24},
        DiscCase{
            "AdditiveGlowUnderAMovedPainter",
            {.translation = QPointF(7.5, -3.25), .mode = QPainter::CompositionMode_Plus},
            QPointF(33.2, 50.9),
            12,
            {{0.0, withAlpha(0xFF00D4FF, 0.3)}, {0.5, withAlpha(0xFF00D4FF, 0.1)}, {1.0, withAlpha(0xFF00D4FF, 0)}}},
        DiscCase{"RingAtHalfOpacity",
                 {.opacity = 0.5},
                 QPointF(48, 48),
                 40,
                 {{0.0, withAlpha(0xFF00D4FF, 0)},
                  {0.35, withAlpha(0xFF00D4FF, 0)},
                  {0.6, withAlpha(0xFF00D4FF, 0.3)},
                  {0.75, withAlpha(0xFF00D4FF, 0.6)},
                  {0.85, withAlpha(0xFF00D4FF, 0.3)},
                  {1.0, withAlpha(0xFF00D4FF, 0)}}},
        DiscCase{"SolidMarker", {}, QPointF(8, 8), 5, {{0.0, kMagenta}, {1.0, kMagenta}}},
        DiscCase{"SolidCyanBeyondTheLeftEdge", {}, QPointF(-2.3, 20.6), 6, {{0.0, kCyan}, {1.0, kCyan}}, 16}),
    [](const ::testing::TestParamInfo<DiscCase>& info) { return std::string(info.param.name); });

TEST(DiscSprites, APulsingGlowReusesItsSprite) {
  clearDiscSpriteCache();
  QImage image = ground();
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  for (const double strength : {0.2, 0.35, 0.5, 0.9}) {
    paintRadialDisc(painter, QPointF(40, 40), 12,
                    {{0.0, withAlpha(0xFF00D4FF, 0.3 * strength)}, {1.0, withAlpha(0xFF00D4FF, 0)}});
  }
  // Moved by whole pixels the disc is the same sprite too.
  paintRadialDisc(painter, QPointF(52, 43), 12, {{0.0, withAlpha(0xFF00D4FF, 0.3)}, {1.0, withAlpha(0xFF00D4FF, 0)}});
  EXPECT_EQ(discSpriteCacheSize(), 1);
  // Another radius, position within the pixel or colour is another sprite.
  paintRadialDisc(painter, QPointF(40, 40), 13, {{0.0, withAlpha(0xFF00D4FF, 0.3)}, {1.0, withAlpha(0xFF00D4FF, 0)}});
  paintRadialDisc(painter, QPointF(40.5, 40), 12, {{0.0, withAlpha(0xFF00D4FF, 0.3)}, {1.0, withAlpha(0xFF00D4FF, 0)}});
  paintSolidDisc(painter, QPointF(40, 40), 12, QColor(0xFF930069));
  EXPECT_EQ(discSpriteCacheSize(), 4);
}

// Under a turned painter, without antialiasing, for a tiny spark or a very large disc, the disc is
// filled as before and no sprite is kept.
TEST(DiscSprites, DiscsASpriteCannotStandForAreFilledDirectly) {
  const std::vector<RadialStop> stops{{0.0, withAlpha(0xFF930069, 0.8)}, {1.0, withAlpha(0xFF930069, 0.1)}};
  const auto paint = [&](bool sprite, double turn, bool antialiased, double radius) {
    QImage image = ground(QSize(220, 220));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, antialiased);
    painter.translate(110, 110);
    painter.rotate(turn);
    if (sprite) {
      paintRadialDisc(painter, QPointF(3.3, 1.2), radius, stops.data(), stops.size());
    } else {
      QRadialGradient gradient(QPointF(3.3, 1.2), radius);
      for (const auto& [at, color] : stops) gradient.setColorAt(at, color);
      painter.setPen(Qt::NoPen);
      painter.setBrush(gradient);
      painter.drawEllipse(QPointF(3.3, 1.2), radius, radius);
    }
    return image;
  };
  struct Case {
    double turn;
    bool antialiased;
    double radius;
  };
  for (const Case c : {Case{30, true, 20}, Case{0, false, 20}, Case{0, true, kSmallestSpriteRadius - 0.5},
                       Case{0, true, kLargestSpriteRadius + 4}}) {
    SCOPED_TRACE(testing::Message() << c.turn << " " << c.antialiased << " " << c.radius);
    clearDiscSpriteCache();
    EXPECT_EQ(paint(true, c.turn, c.antialiased, c.radius), paint(false, c.turn, c.antialiased, c.radius));
    EXPECT_EQ(discSpriteCacheSize(), 0);
  }
}

TEST(DiscSprites, TheCacheKeepsWithinItsBudget) {
  clearDiscSpriteCache();
  QImage image = ground(QSize(200, 200));
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  std::size_t made = 0;
  const auto disc = [&](int step) {
    const double radius = kLargestSpriteRadius - (step % 64) / 4.0;
    const QPointF centre(100 + (step / 64 % 4) / 4.0, 100 + (step / 256 % 4) / 4.0);
    paintSolidDisc(painter, centre, radius, QColor::fromRgb(0xFF000000u | static_cast<QRgb>(step / 1024)));
    const int side = 2 * (static_cast<int>(std::ceil(radius)) + 1) + 1;
    return static_cast<std::size_t>(side * side * 4);
  };
  int step = 0;
  for (; made < 2 * kDiscSpriteCacheBytes; ++step) {
    made += disc(step);
    ASSERT_LE(discSpriteCacheBytes(), kDiscSpriteCacheBytes);
  }
  EXPECT_GT(discSpriteCacheBytes(), kDiscSpriteCacheBytes / 2);
  // The disc drawn last is still kept: drawing it again makes nothing new.
  const int kept = discSpriteCacheSize();
  const std::size_t bytes = discSpriteCacheBytes();
  disc(step - 1);
  EXPECT_EQ(discSpriteCacheSize(), kept);
  EXPECT_EQ(discSpriteCacheBytes(), bytes);
  clearDiscSpriteCache();
  EXPECT_EQ(discSpriteCacheSize(), 0);
  EXPECT_EQ(discSpriteCacheBytes(), 0u);
}

}  // namespace
}  // namespace zv
