#include "vfx/painting/overlay_picture_cache.h"

#include <QImage>
#include <QPainter>
#include <QTransform>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "vfx/painting/multi_unit_overlay_painter.h"

// A named namespace: a unity batch puts this file beside the painter's tests, whose helpers and
// constants share these names.
namespace zv::overlay_pictures_test {
namespace {

constexpr QSizeF kCell(60.5, 60.5);
constexpr std::int64_t kNowMillis = 1'767'225'600'000;

// A board-like ground of changing colours, opaque, so that a glow added where it should only have
// covered (or the other way round) shows.
QImage ground(QSize size) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < size.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < size.width(); ++x) line[x] = qRgb((x * 7) % 256, (y * 5) % 256, ((x + y) * 3) % 200 + 30);
  }
  return image;
}

QImage paintOver(const UnitOverlay& overlay, QPointF origin, std::int64_t nowMillis, OverlayPictureCache* pictures,
                 const QTransform& transform = {}) {
  QImage image = ground(QSize(260, 260));
  QPainter painter(&image);
  painter.setTransform(transform);
  const OverlaysByKey overlays{{overlay.key, overlay}};
  const OverlayPlacements placements{{"u1", {origin, Position{2, 2}, {1, 1}}}};
  MultiUnitOverlayPainter layer(overlays, placements, nowMillis, kCell);
  layer.setPictureCache(pictures);
  layer.paint(painter);
  return image;
}

int largestDifference(const QImage& a, const QImage& b) {
  int most = 0;
  for (int y = 0; y < a.height(); ++y) {
    const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    const auto* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
    for (int x = 0; x < a.width(); ++x) {
      most = std::max({most, std::abs(qRed(p[x]) - qRed(q[x])), std::abs(qGreen(p[x]) - qGreen(q[x])),
                       std::abs(qBlue(p[x]) - qBlue(q[x]))});
    }
  }
  return most;
}

std::vector<UnitOverlay> loopingOverlays() {
  return {UnitOverlay::shield("u1", "ward", 3, 8), UnitOverlay::shield("u1", "ward", 8, 8),
          UnitOverlay::buff("u1", "power", "physical", 2, 5, "buff_power"),
          UnitOverlay::buff("u1", "plain", "magical", 1, 5, std::nullopt),
          UnitOverlay::debuff("u1", "poison", "poison", 2, 3, true, "debuff_poison")};
}

// A kept picture copied into place leaves what the overlay's strokes leave, to the rounding of
// the picture's colours, over a bright and changing ground: the shield's sparks still add their
// light to what lies beneath, on whole and fractional origins, on a painter that scales as a
// high-density screen does, and whichever phase is drawn.
TEST(OverlayPictures, ACopiedPictureLeavesWhatTheStrokesWould) {
  struct Case {
    QPointF origin;
    QTransform transform;
    const char* name;
  };
  const std::vector<Case> cases{{{100, 100}, {}, "whole pixel"},
                                {{100.37, 99.81}, {}, "between pixels"},
                                {{40.25, 40.5}, QTransform::fromScale(2, 2), "twice as dense"}};
  for (const UnitOverlay& overlay : loopingOverlays()) {
    for (const Case& c : cases) {
      for (const std::int64_t later : {0, 130, 377, 611}) {
        OverlayPictureCache pictures;
        const QImage strokes = paintOver(overlay, c.origin, kNowMillis + later, nullptr, c.transform);
        const QImage copied = paintOver(overlay, c.origin, kNowMillis + later, &pictures, c.transform);
        ASSERT_EQ(pictures.size(), 1u) << overlay.key << " " << c.name;
        // A picture's colours are rounded once more than the strokes' blends.
        EXPECT_LE(largestDifference(strokes, copied), 3) << overlay.key << " " << c.name << " at +" << later << " ms";
        // Drawn again from the kept picture, the same pixels.
        EXPECT_EQ(paintOver(overlay, c.origin, kNowMillis + later, &pictures, c.transform), copied) << overlay.key;
        EXPECT_EQ(pictures.size(), 1u);
      }
    }
  }
}

// The cache holds one picture for each phase of a look, so the picture of a phase must be what
// every moment of that phase, in every turn of the loop, shows.
TEST(OverlayLoops, EveryTurnOfTheLoopShowsTheSamePicturesAndEachPhaseHoldsStill) {
  for (const UnitOverlay& overlay : loopingOverlays()) {
    const std::optional<OverlayLoop> loop = MultiUnitOverlayPainter::loopOf(overlay);
    ASSERT_TRUE(loop) << overlay.key;
    ASSERT_GE(loop->phases, MultiUnitOverlayPainter::kFewestPhases);
    ASSERT_LE(loop->phases, MultiUnitOverlayPainter::kMostPhases);
    // Steps of at most about a 48th of a second: the motion stays smooth at the frame rate.
    EXPECT_LE(loop->seconds / loop->phases, 1.0 / 40) << overlay.key;
    const auto loopMillis = static_cast<std::int64_t>(std::llround(loop->seconds * 1000));
    ASSERT_EQ(loopMillis * 1000, std::llround(loop->seconds * 1'000'000)) << "a loop of whole milliseconds";
    const std::int64_t start = kNowMillis - kNowMillis % loopMillis;
    const double phaseMillis = loop->seconds * 1000 / loop->phases;
    std::vector<QImage> firstTurn;
    for (int phase = 0; phase < loop->phases; phase += 5) {
      const auto early = start + static_cast<std::int64_t>(std::ceil(phase * phaseMillis + 1));
      const auto late = start + static_cast<std::int64_t>(std::floor((phase + 1) * phaseMillis - 1));
      const QImage picture = paintOver(overlay, {100, 100}, early, nullptr);
      EXPECT_EQ(paintOver(overlay, {100, 100}, late, nullptr), picture) << overlay.key << " phase " << phase;
      for (const int turn : {1, 7}) {
        EXPECT_EQ(paintOver(overlay, {100, 100}, early + turn * loopMillis, nullptr), picture)
            << overlay.key << " phase " << phase << " turn " << turn;
      }
      firstTurn.push_back(picture);
    }
    // And it does move.
    if (overlay.type == UnitOverlayType::shield) {
      for (std::size_t i = 1; i < firstTurn.size(); ++i) EXPECT_NE(firstTurn[i], firstTurn[i - 1]) << overlay.key;
    }
  }
}

// Frame after frame over several turns of the loop, a look makes one picture a phase and no more.
TEST(OverlayLoops, FramesOverSeveralTurnsMakeOnePictureAPhase) {
  for (const UnitOverlay& overlay : loopingOverlays()) {
    const OverlayLoop loop = MultiUnitOverlayPainter::loopOf(overlay).value();
    OverlayPictureCache pictures;
    const auto turns = static_cast<std::int64_t>(3 * loop.seconds * 1000);
    for (std::int64_t later = 0; later < turns; later += 16)
      paintOver(overlay, {100, 100}, kNowMillis + later, &pictures);
    EXPECT_EQ(pictures.size(), static_cast<std::size_t>(loop.phases)) << overlay.key;
  }
}

TEST(OverlayLoops, KillStacksAndFlamesAreDrawnAtTheTimeItself) {
  UnitOverlay stack = UnitOverlay::killStack("u1", "item_blade", 3, 10, KillStackOverlayConfig{}, std::nullopt);
  EXPECT_FALSE(MultiUnitOverlayPainter::loopOf(stack));
  EXPECT_FALSE(MultiUnitOverlayPainter::loopOf(UnitOverlay::buff("u1", "f", "magical", 1, 5, "buff_inner_flame")));
  stack.lastUpdated = (kNowMillis - 10'000) * 1000;
  OverlayPictureCache pictures;
  EXPECT_EQ(paintOver(stack, {100, 100}, kNowMillis, &pictures), paintOver(stack, {100, 100}, kNowMillis, nullptr));
  EXPECT_EQ(pictures.size(), 0u);
}

TEST(OverlayLoops, AMarkerThatDoesNotPulseHasOnePicture) {
  UnitOverlay still = UnitOverlay::buff("u1", "still", "physical", 1, 1, "buff_power");
  still.buffDebuffConfig->pulseSpeed = 0;
  const std::optional<OverlayLoop> loop = MultiUnitOverlayPainter::loopOf(still);
  ASSERT_TRUE(loop);
  EXPECT_EQ(loop->phases, 1);
  OverlayPictureCache pictures;
  for (std::int64_t later = 0; later < 3000; later += 170) paintOver(still, {100, 100}, kNowMillis + later, &pictures);
  EXPECT_EQ(pictures.size(), 1u);
}

OverlayPictureKey keyOf(int phase) {
  OverlayPictureKey key;
  key.type = UnitOverlayType::shield;
  key.phase = phase;
  return key;
}

OverlayPicture pictureOf(int side) {
  OverlayPicture picture;
  picture.image = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
  return picture;
}

TEST(OverlayPictureCacheBound, ThePictureDrawnLongestAgoGoesFirstPastTheBound) {
  const std::size_t one = static_cast<std::size_t>(pictureOf(10).bytes());
  OverlayPictureCache pictures(3 * one);
  for (int phase = 0; phase < 3; ++phase) {
    ASSERT_TRUE(pictures.makeRoomFor(one, kNowMillis + phase));
    pictures.keep(keyOf(phase), pictureOf(10), kNowMillis + phase);
  }
  EXPECT_EQ(pictures.bytes(), 3 * one);
  // Phase 0 is drawn again; well after, a fourth picture pushes out phase 1, the least lately drawn.
  ASSERT_NE(pictures.find(keyOf(0), kNowMillis + 10), nullptr);
  const std::int64_t later = kNowMillis + 10 + OverlayPictureCache::kInUseMillis;
  ASSERT_TRUE(pictures.makeRoomFor(one, later));
  pictures.keep(keyOf(3), pictureOf(10), later);
  EXPECT_EQ(pictures.size(), 3u);
  EXPECT_LE(pictures.bytes(), pictures.mostBytes());
  EXPECT_NE(pictures.find(keyOf(0), later), nullptr);
  EXPECT_EQ(pictures.find(keyOf(1), later), nullptr);
  EXPECT_NE(pictures.find(keyOf(2), later), nullptr);
  EXPECT_NE(pictures.find(keyOf(3), later), nullptr);
  pictures.clear();
  EXPECT_EQ(pictures.size(), 0u);
  EXPECT_EQ(pictures.bytes(), 0u);
}

TEST(OverlayPictureCacheBound, PicturesInUseAreNotPushedOutAndAPictureLargerThanTheBoundIsNotKept) {
  const std::size_t one = static_cast<std::size_t>(pictureOf(10).bytes());
  OverlayPictureCache pictures(2 * one);
  EXPECT_FALSE(pictures.makeRoomFor(3 * one, kNowMillis));
  for (int phase = 0; phase < 2; ++phase) {
    ASSERT_TRUE(pictures.makeRoomFor(one, kNowMillis));
    pictures.keep(keyOf(phase), pictureOf(10), kNowMillis);
  }
  EXPECT_FALSE(pictures.makeRoomFor(one, kNowMillis + OverlayPictureCache::kInUseMillis - 1));
  EXPECT_EQ(pictures.size(), 2u);
  EXPECT_TRUE(pictures.makeRoomFor(one, kNowMillis + OverlayPictureCache::kInUseMillis));
  EXPECT_EQ(pictures.size(), 1u);
}

// With more looks than the cache holds, the overlays beyond it are drawn stroke by stroke and
// still look as they should.
TEST(OverlayPictureCacheBound, AFullCacheStillDrawsEveryOverlay) {
  const UnitOverlay shield = UnitOverlay::shield("u1", "ward", 5, 8);
  OverlayPictureCache none(64);
  EXPECT_EQ(paintOver(shield, {100, 100}, kNowMillis, &none), paintOver(shield, {100, 100}, kNowMillis, nullptr));
  EXPECT_EQ(none.size(), 0u);
}

}  // namespace
}  // namespace zv::overlay_pictures_test
