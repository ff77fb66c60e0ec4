#include "widgets/painting/blur.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace zv {
namespace {

double totalAlpha(const QImage& image) {
  double sum = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) sum += qAlpha(image.pixel(x, y));
  return sum;
}

TEST(Blur, SpreadsADotEvenlyAndKeepsItsWeight) {
  QImage image(61, 61, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  for (int y = 28; y <= 32; ++y)
    for (int x = 28; x <= 32; ++x) image.setPixelColor(x, y, Qt::white);
  const double before = totalAlpha(image);

  gaussianBlur(image, 4.0);

  EXPECT_NEAR(totalAlpha(image), before, before * 0.03);
  EXPECT_EQ(qAlpha(image.pixel(30 - 6, 30)), qAlpha(image.pixel(30 + 6, 30)));
  EXPECT_EQ(qAlpha(image.pixel(30, 30 - 6)), qAlpha(image.pixel(30, 30 + 6)));
  EXPECT_GT(qAlpha(image.pixel(30, 30)), qAlpha(image.pixel(36, 30)));
  EXPECT_GT(qAlpha(image.pixel(36, 30)), 0);
  EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
}

// The blur in its plainest form: three box passes, each along the rows and then down the columns,
// every output pixel the rounded mean of the window about it read straight from the pass's input.
QImage plainBoxBlur(QImage image, double sigma) {
  const double ideal = std::sqrt(12.0 * sigma * sigma / 3 + 1.0);
  int lower = static_cast<int>(std::floor(ideal));
  if (lower % 2 == 0) --lower;
  const int m = static_cast<int>(
      std::lround((12.0 * sigma * sigma - 3 * lower * lower - 12.0 * lower - 9.0) / (-4.0 * lower - 4.0)));
  const int w = image.width();
  const int h = image.height();
  for (int pass = 0; pass < 3; ++pass) {
    const int radius = ((pass < m ? lower : lower + 2) - 1) / 2;
    if (radius <= 0) continue;
    const int width = 2 * radius + 1;
    for (const bool down : {false, true}) {
      const QImage in = image;
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          std::array<int, 4> sum{};
          for (int d = -radius; d <= radius; ++d) {
            const int sx = down ? x : x + d;
            const int sy = down ? y + d : y;
            if (sx < 0 || sy < 0 || sx >= w || sy >= h) continue;
            const QRgb px = reinterpret_cast<const QRgb*>(in.constScanLine(sy))[sx];
            for (int c = 0; c < 4; ++c) sum[c] += static_cast<int>((px >> (24 - 8 * c)) & 0xFF);
          }
          QRgb out = 0;
          for (int c = 0; c < 4; ++c) out |= static_cast<QRgb>((sum[c] + width / 2) / width) << (24 - 8 * c);
          reinterpret_cast<QRgb*>(image.scanLine(y))[x] = out;
        }
      }
    }
  }
  return image;
}

// The blur's fast passes (bands of columns, means by multiplication) give the plain form's pixels
// exactly: sizes below, at and past a band of columns and a box's reach, sigmas from a pixel's
// fraction to wider than the image, noise and full-strength pixels.
TEST(Blur, GivesExactlyThePixelsOfPlainBoxPasses) {
  struct Case {
    int width;
    int height;
    double sigma;
  };
  const Case cases[] = {{1, 1, 2.0},    {7, 3, 0.6},   {31, 33, 1.5}, {32, 5, 4.0},   {65, 40, 7.25},
                        {40, 70, 12.0}, {20, 9, 30.0}, {97, 61, 3.3}, {203, 37, 23.6}};
  std::mt19937 noise(7);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " sigma " << c.sigma);
    QImage image(c.width, c.height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x)
        reinterpret_cast<QRgb*>(image.scanLine(y))[x] = (x + y) % 5 == 0 ? 0xFFFFFFFFu : noise();
    const QImage expected = plainBoxBlur(image, c.sigma);
    gaussianBlur(image, c.sigma);
    EXPECT_EQ(image, expected);
  }
}

TEST(Blur, SigmaOfBoxShadowRadiusFollowsTheUsualConvention) {
  EXPECT_DOUBLE_EQ(blurSigmaForRadius(0), 0);
  EXPECT_NEAR(blurSigmaForRadius(28), 16.6658, 1e-4);
  EXPECT_NEAR(blurSigmaForRadius(10), 6.2735, 1e-4);
}

QImage shadowOn(const QRectF& box, double corner, const BoxShadow& shadow, QSize size) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  paintBoxShadow(painter, box, corner, shadow);
  return image;
}

// A large box is drawn from nine stretched pieces of one sprite; it must match a box small enough
// to be blurred whole, edge profile for edge profile.
TEST(Blur, NinePieceShadowMatchesAWholeBlur) {
  clearShadowSpriteCache();
  const BoxShadow shadow{QColor(0x80, 0xDE, 0xEA), 4, 12};
  const QImage small = shadowOn(QRectF(40, 40, 20, 20), 6, shadow, QSize(100, 100));
  const QImage large = shadowOn(QRectF(40, 40, 200, 160), 6, shadow, QSize(280, 240));
  EXPECT_EQ(shadowSpriteCacheSize(), 2);

  // Along the top edge, far from the small box's far side, the two profiles agree.
  for (int dy = -20; dy <= 4; dy += 2) {
    SCOPED_TRACE(dy);
    const int y = 40 + dy;
    EXPECT_NEAR(qAlpha(small.pixel(50, y)), qAlpha(large.pixel(140, y)), 24);
  }
  // Corners: the same distance out from the top-left corner gives the same strength.
  EXPECT_NEAR(qAlpha(small.pixel(30, 30)), qAlpha(large.pixel(30, 30)), 24);
  // Inside the large box the shadow is at full strength, and its colour is the shadow's.
  EXPECT_EQ(large.pixelColor(140, 120).rgb(), QColor(0x80, 0xDE, 0xEA).rgb());
  EXPECT_EQ(qAlpha(large.pixel(140, 120)), 255);
  EXPECT_EQ(qAlpha(large.pixel(1, 1)), 0);
}

// A widget repaints only the part of the screen that changed, so a shadow painted in pieces, each
// clipped to one part, must leave the pixels it leaves painted whole: any seam at a clip's edge stays
// on screen. Cut across its stretched sides and its middle, at full and half strength.
TEST(Blur, AShadowPaintedInClippedPartsMatchesItPaintedWhole) {
  clearShadowSpriteCache();
  const QSize size(280, 240);
  const QRectF box(40.5, 40.25, 200, 160);
  for (const QColor& colour : {QColor(0xFF, 0xC1, 0x07), QColor(0xFF, 0xC1, 0x07, 153)}) {
    SCOPED_TRACE(colour.alpha());
    const BoxShadow shadow{colour, 15, 40};
    const QImage whole = shadowOn(box, 24, shadow, size);
    QImage parts(size, QImage::Format_ARGB32_Premultiplied);
    parts.fill(Qt::transparent);
    QPainter painter(&parts);
    const int xs[] = {0, 37, 135, 141, 213, size.width()};
    const int ys[] = {0, 55, 122, 198, size.height()};
    for (std::size_t i = 0; i + 1 < std::size(xs); ++i)
      for (std::size_t j = 0; j + 1 < std::size(ys); ++j) {
        painter.setClipRect(QRect(QPoint(xs[i], ys[j]), QPoint(xs[i + 1] - 1, ys[j + 1] - 1)));
        paintBoxShadow(painter, box, 24, shadow);
      }
    painter.end();
    int differing = 0;
    for (int y = 0; y < size.height(); ++y)
      for (int x = 0; x < size.width(); ++x) differing += whole.pixel(x, y) != parts.pixel(x, y) ? 1 : 0;
    EXPECT_EQ(differing, 0);
  }
}

TEST(Blur, AnOffsetShadowFallsBelowItsBox) {
  clearShadowSpriteCache();
  const BoxShadow drop{.color = QColor(Qt::black), .spreadRadius = 0, .blurRadius = 4, .offset = QPointF(0, 6)};
  const QImage image = shadowOn(QRectF(20, 20, 60, 60), 8, drop, QSize(100, 100));
  // Just below the box the shadow is strong; just above it, where the box moved away, it is faint.
  EXPECT_GT(qAlpha(image.pixel(50, 82)), 200);
  EXPECT_LT(qAlpha(image.pixel(50, 22)), 40);
  EXPECT_EQ(qAlpha(image.pixel(50, 50)), 255);
}

TEST(Blur, ShadowAlphaComesFromTheColourAndReusesTheSprite) {
  clearShadowSpriteCache();
  QColor faint(0, 0, 0, 64);
  const QImage a = shadowOn(QRectF(20, 20, 160, 160), 0, {faint, 0, 10}, QSize(200, 200));
  faint.setAlpha(128);
  const QImage b = shadowOn(QRectF(20, 20, 160, 160), 0, {faint, 0, 10}, QSize(200, 200));
  EXPECT_EQ(shadowSpriteCacheSize(), 1);
  EXPECT_NEAR(qAlpha(a.pixel(100, 100)), 64, 1);
  EXPECT_NEAR(qAlpha(b.pixel(100, 100)), 128, 1);
  EXPECT_NEAR(qAlpha(b.pixel(100, 20)), 64, 6);  // half strength on the edge itself
}

// A sprite made ahead on the pool is the one the paint would have made itself, and the paint takes
// it instead of making another: a small box blurred whole, large boxes drawn in nine pieces, a
// translucent colour, a drop shadow and square corners.
TEST(Blur, APrefetchedShadowPaintsTheSamePixelsAndMakesNoOtherSprite) {
  struct Case {
    QRectF box;
    double corner;
    BoxShadow shadow;
  };
  const Case cases[] = {
      {QRectF(40.5, 40.25, 20, 20), 6, {QColor(0x80, 0xDE, 0xEA), 4, 12}},
      {QRectF(40.5, 40.25, 200, 160), 24, {QColor(0xFF, 0xC1, 0x07, 153), 15, 40}},
      {QRectF(30, 30, 180, 150), 0, {QColor(0xFF, 0x6F, 0x00, 90), 8, 20}},
      {QRectF(50, 20, 120, 140), 8, {.color = QColor(0, 0, 0, 128), .blurRadius = 4, .offset = QPointF(0, 6)}},
  };
  const QSize size(280, 240);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.box.width() << "x" << c.box.height() << " corner " << c.corner);
    clearShadowSpriteCache();
    const QImage madeInPaint = shadowOn(c.box, c.corner, c.shadow, size);
    clearShadowSpriteCache();
    prefetchBoxShadow(c.box, c.corner, c.shadow);
    EXPECT_EQ(shadowSpriteCacheSize(), 1);
    const QImage prefetched = shadowOn(c.box, c.corner, c.shadow, size);
    EXPECT_EQ(shadowSpriteCacheSize(), 1);
    EXPECT_EQ(prefetched, madeInPaint);
  }
}

TEST(Blur, CacheStaysWithinItsLimit) {
  clearShadowSpriteCache();
  QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&image);
  for (int i = 0; i < kShadowSpriteCacheLimit + 20; ++i)
    paintBoxShadow(painter, QRectF(10, 10, 10, 10), 0, {QColor::fromRgb(static_cast<QRgb>(i)), 0, 4});
  EXPECT_EQ(shadowSpriteCacheSize(), kShadowSpriteCacheLimit);
}

}  // namespace
}  // namespace zv
