/*
 * Checks the painter that draws kill stacks, buffs, debuffs and shields over units. The first
 * tests ask it for plain values, such as orb positions, marker shapes and easings, without
 * drawing. The later ones paint into a transparent image and look for pixels with any alpha, to
 * see that an overlay draws, keeps to its unit and stays inside the box that paintedBounds()
 * gives. The helpers set ages against one fixed time, so the animation phases are the same on
 * every run.
 */
#include "vfx/painting/multi_unit_overlay_painter.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <utility>

#include "support/param_names.h"
#include "vfx/buff_icon_registry.h"
#include "widgets/painting/icon_font.h"

namespace zv {
namespace {

constexpr QSizeF kCell(60, 60);
constexpr std::int64_t kNowMillis = 1'767'225'600'000;

// The default age of 10 seconds is well past the 0.8 seconds of the soul's absorption, so a stack
// is settled unless a test asks for a younger one.
UnitOverlay killStack(int stacks, std::int64_t ageMillis = 10'000) {
  UnitOverlay overlay = UnitOverlay::killStack("u1", "item_blade", stacks, 10, KillStackOverlayConfig{}, std::nullopt);
  // lastUpdated is in microseconds while the tests count in milliseconds, hence the factor of
  // 1000.
  overlay.lastUpdated = (kNowMillis - ageMillis) * 1000;
  return overlay;
}

// Here time and elapsed are in seconds: time drives the looping breath, and elapsed is the time
// since the last stack was gained. The unit stands at the origin, in cell {5, 5}.
KillStackFrame frameOf(const UnitOverlay& overlay, QSize footprint = {1, 1}, double time = 0, double elapsed = 10) {
  return MultiUnitOverlayPainter::killStackFrame(overlay, OverlayUnitPlacement{{0, 0}, Position{5, 5}, footprint},
                                                 kCell, time, elapsed);
}

struct OrbCountCase {
  int stacks;
  int orbs;
  std::optional<QString> badge;
  friend void PrintTo(const OrbCountCase& c, std::ostream* out) { *out << c.stacks << " stacks"; }
};

class KillStackOrbs : public ::testing::TestWithParam<OrbCountCase> {};

TEST_P(KillStackOrbs, DrawsAtMostTenOrbsAndABadgePastFour) {
  const OrbCountCase& c = GetParam();
  const KillStackFrame frame = frameOf(killStack(c.stacks));
  EXPECT_EQ(frame.orbCount, c.orbs);
  EXPECT_EQ(static_cast<int>(frame.orbs.size()), c.orbs);
  EXPECT_EQ(frame.badge, c.badge);
}

// Twelve stacks are capped both in orbs and in the badge, which reads "x10". Four and five sit on
// either side of the badge's threshold; empty braces mean no badge.
INSTANTIATE_TEST_SUITE_P(Stacks, KillStackOrbs,
                         ::testing::Values(OrbCountCase{12, 10, QStringLiteral("x10")}, OrbCountCase{4, 4, {}},
                                           OrbCountCase{5, 5, QStringLiteral("x5")}, OrbCountCase{0, 0, {}}),
                         zv::test::printedName);

// A two by two unit covers 120 by 120 px, so the ring's middle is (60, 60).
TEST(KillStackFrameGeometry, ALargeUnitsOrbsCircleTheMiddleOfItsFootprintOnAScaledRing) {
  const double time = 0.37;
  const KillStackFrame frame = frameOf(killStack(3), {2, 2}, time);
  // The breath swings between 0.7 and 1.0, one and a half times a second. At 0.37 it is about
  // 0.80, which shrinks the ring from 44 to about 35 px, so a radius that ignored the breath would
  // fail.
  const double b = 0.85 + 0.15 * std::sin(2 * std::numbers::pi * 1.5 * time);
  EXPECT_DOUBLE_EQ(frame.breath, b);
  EXPECT_EQ(frame.centre, QPointF(60, 60));
  EXPECT_DOUBLE_EQ(frame.ringRadius, 44);
  for (const ChargeOrbFrame& orb : frame.orbs) {
    const QPointF d = orb.centre - frame.centre;
    EXPECT_NEAR(std::hypot(d.x(), d.y()), 44 * b, 1e-9);
    EXPECT_NEAR(orb.coreRadius, 12 * b, 1e-9);
  }
  EXPECT_FALSE(frame.fresh);
}

// The newest orb is the last in the list. At the moment of the gain it alone is checked for the
// spawn effects, while the first orb is already in place with a spawn of 1.
TEST(KillStackFrameGeometry, TheNewestOrbSpawnsFromTheMiddleWhileTheSoulIsAbsorbed) {
  UnitOverlay overlay = killStack(3);
  const KillStackFrame atGain = frameOf(overlay, {1, 1}, 0, 0);
  ASSERT_TRUE(atGain.fresh);
  const ChargeOrbFrame& newest = atGain.orbs.back();
  EXPECT_EQ(newest.centre, atGain.centre);  // ease-out-back of 0 is 0
  EXPECT_DOUBLE_EQ(newest.alpha, 0.5);
  // Dividing by 2.5 core radii, the size of the normal glow, leaves just the enlargement.
  EXPECT_NEAR(newest.glowRadius / (2.5 * newest.coreRadius), 3, 1e-9);  // glow enlarged threefold
  EXPECT_DOUBLE_EQ(atGain.orbs.front().spawn, 1);

  // Past the middle of the spawn the ring radius overshoots before it settles.
  const KillStackFrame overshoot = frameOf(overlay, {1, 1}, 0, 0.6);
  const QPointF d = overshoot.orbs.back().centre - overshoot.centre;
  EXPECT_GT(std::hypot(d.x(), d.y()), overshoot.ringRadius * overshoot.breath);

  // The end is exclusive: at exactly 0.8 seconds the stack is no longer fresh.
  const KillStackFrame settled = frameOf(overlay, {1, 1}, 0, 0.8);
  EXPECT_FALSE(settled.fresh);
  EXPECT_DOUBLE_EQ(settled.orbs.back().spawn, 1);
}

// The angle points from the unit's cell {5, 5} to the source cell, with columns as x and rows as
// y. Column 8 in the same row gives 0, and row 7 in the same column gives half pi. Without a
// source, or with the unit's own cell as source, there is no direction, so the upper left, -3/4
// pi, is used.
TEST(KillStackFrameGeometry, TheSoulComesFromTheKillsCellOrFromTheUpperLeft) {
  UnitOverlay overlay = killStack(1);
  EXPECT_DOUBLE_EQ(frameOf(overlay).sourceAngle, -3 * std::numbers::pi / 4);
  overlay.sourceRow = 5;
  overlay.sourceCol = 8;  // straight to the right
  EXPECT_DOUBLE_EQ(frameOf(overlay).sourceAngle, 0);
  overlay.sourceRow = 7;
  overlay.sourceCol = 5;  // below: y points down
  EXPECT_DOUBLE_EQ(frameOf(overlay).sourceAngle, std::numbers::pi / 2);
  overlay.sourceRow = 5;
  overlay.sourceCol = 5;  // its own cell says nothing
  EXPECT_DOUBLE_EQ(frameOf(overlay).sourceAngle, -3 * std::numbers::pi / 4);
}

TEST(BuffMarkers, AFlameBuffDrawsTenFlamesAndItsBadgeNeverTheRoundIcon) {
  const UnitOverlay flame = UnitOverlay::buff("u1", "b1", "magical", 2, 3, "buff_inner_flame");
  const BuffMarker marker = MultiUnitOverlayPainter::buffMarker(flame);
  EXPECT_EQ(marker.shape, BuffMarkerShape::flames);
  EXPECT_EQ(marker.flameCount, 10);
  EXPECT_FALSE(marker.glyph);
  EXPECT_EQ(marker.badgeCentre, QPointF(13, 7));
}

TEST(BuffMarkers, ABuffWithoutALookStillDrawsWithTheSlowPulse) {
  UnitOverlay plain = UnitOverlay::buff("u1", "b1", std::nullopt, 1, 1, std::nullopt);
  // Removes the look by hand, whatever buff() filled in. A buff then falls back to an arrow and a
  // pulse of 1.0, whereas a status without a look is not drawn at all.
  plain.buffDebuffConfig.reset();
  const BuffMarker marker = MultiUnitOverlayPainter::buffMarker(plain);
  EXPECT_TRUE(marker.drawn);
  EXPECT_DOUBLE_EQ(marker.pulseSpeed, 1.0);
  EXPECT_EQ(marker.shape, BuffMarkerShape::arrow);
  EXPECT_EQ(marker.anchor, QPointF(8, 8));
  EXPECT_FALSE(marker.badgeCentre);
}

// The damage-over-time flag decides both the pulse of 2.5 and the drop; the second overlay has it
// off and shows no drop.
TEST(StatusMarkers, DamageOverTimePulsesFasterAndShowsTheOrangeDrop) {
  const UnitOverlay burning = UnitOverlay::debuff("u1", "d1", "poison", 1, 1, true, "debuff_mystery");
  const BuffMarker marker = MultiUnitOverlayPainter::statusMarker(burning);
  EXPECT_TRUE(marker.drawn);
  EXPECT_DOUBLE_EQ(marker.pulseSpeed, 2.5);
  EXPECT_EQ(marker.dropCentre, QPointF(13, 4));
  EXPECT_EQ(marker.shape, BuffMarkerShape::glyph);
  EXPECT_EQ(marker.glyph->icon, "science");  // the unlisted icon falls back to its category

  // Neither "debuff_mystery" nor "arcane" is known to the icon registry, so no glyph is found and
  // the arrow is drawn instead.
  const UnitOverlay weak = UnitOverlay::debuff("u1", "d2", "arcane", 3, 5, false, "debuff_mystery");
  const BuffMarker plain = MultiUnitOverlayPainter::statusMarker(weak);
  EXPECT_EQ(plain.shape, BuffMarkerShape::arrow);
  EXPECT_FALSE(plain.dropCentre);
  EXPECT_EQ(plain.badgeCentre, QPointF(24, 11));
}

TEST(StatusMarkers, AStatusWithoutADebuffLookDrawsNothing) {
  UnitOverlay status = UnitOverlay::debuff("u1", "d1", "poison", 1, 1, false, std::nullopt);
  status.buffDebuffConfig.reset();
  EXPECT_FALSE(MultiUnitOverlayPainter::statusMarker(status).drawn);
}

// Half a shield gives 0.7 rather than 0.5, so a weakened shield stays clearly visible. A maximum
// of 0 counts as full, and 15 of 10 is held at 1.0.
TEST(ShieldStrength, FollowsTheShieldsFillAndIsFullWithoutAMaximum) {
  EXPECT_DOUBLE_EQ(MultiUnitOverlayPainter::shieldStrength(UnitOverlay::shield("u1", "s1", 5, 10)), 0.7);
  EXPECT_DOUBLE_EQ(MultiUnitOverlayPainter::shieldStrength(UnitOverlay::shield("u1", "s1", 3, 0)), 1.0);
  EXPECT_DOUBLE_EQ(MultiUnitOverlayPainter::shieldStrength(UnitOverlay::shield("u1", "s1", 10, 10)), 1.0);
  EXPECT_DOUBLE_EQ(MultiUnitOverlayPainter::shieldStrength(UnitOverlay::shield("u1", "s1", 15, 10)), 1.0);
}

TEST(OverlayEasings, EndWhereTheyShould) {
  EXPECT_DOUBLE_EQ(MultiUnitOverlayPainter::easeOutCubic(0), 0);
  EXPECT_DOUBLE_EQ(MultiUnitOverlayPainter::easeOutCubic(1), 1);
  // The terms of this curve cancel at 0 only up to rounding, so the check allows a tiny error. At
  // 0.7 it is above 1, the overshoot that carries a new orb past its ring.
  EXPECT_NEAR(MultiUnitOverlayPainter::easeOutBack(0), 0, 1e-12);
  EXPECT_DOUBLE_EQ(MultiUnitOverlayPainter::easeOutBack(1), 1);
  EXPECT_GT(MultiUnitOverlayPainter::easeOutBack(0.7), 1);
}

// Paints the overlays over a transparent board and answers how much of each unit's cell is drawn.
class OverlayPainting : public ::testing::Test {
 protected:
  QImage paint(const OverlaysByKey& overlays) const {
    QImage image(400, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    MultiUnitOverlayPainter(overlays, placements, kNowMillis, kCell).paint(painter);
    return image;
  }
  // Counts the pixels with any alpha, both edges of the area included. This works because paint()
  // starts from a fully transparent image.
  static int paintedPixels(const QImage& image, QRect area) {
    int painted = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
      for (int x = area.left(); x <= area.right(); ++x) painted += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    }
    return painted;
  }

  // The units lie far apart, u1 from x = 10 and u2 from x = 200, so a stray pixel can be put down
  // to the wrong unit.
  OverlayPlacements placements{{"u1", {{10, 10}, Position{0, 0}, {1, 1}}}, {"u2", {{200, 10}, Position{0, 3}, {1, 1}}}};
};

// An overlay that is skipped must not end the loop over the others. "b0" has a count of 0, and
// "ghost" has no entry in the placements; "b2" must still appear at u2.
TEST_F(OverlayPainting, AnEmptyOverlayOrAnUnplacedUnitDrawsNothingAndTheNextStillDraws) {
  OverlaysByKey overlays;
  UnitOverlay empty = UnitOverlay::buff("u1", "b0", "physical", 0, 1, std::nullopt);
  UnitOverlay stray = UnitOverlay::buff("ghost", "b1", "physical", 2, 3, std::nullopt);
  UnitOverlay shown = UnitOverlay::buff("u2", "b2", "physical", 1, 1, std::nullopt);
  for (UnitOverlay* o : {&empty, &stray, &shown}) overlays.insert({o->key, *o});
  const QImage image = paint(overlays);
  EXPECT_EQ(paintedPixels(image, QRect(0, 0, 100, 100)), 0);
  EXPECT_GT(paintedPixels(image, QRect(200, 10, 30, 30)), 20);
}

TEST_F(OverlayPainting, EveryKindDrawsOverItsOwnUnitOnly) {
  // The kill stack is only 300 ms old, so the absorbed soul is drawn along with the orbs and the
  // badge.
  std::vector<UnitOverlay> kinds{killStack(6, 300), UnitOverlay::buff("u1", "b", "magical", 2, 3, "buff_inner_flame"),
                                 UnitOverlay::debuff("u1", "d", "poison", 2, 3, true, "debuff_bleed"),
                                 UnitOverlay::shield("u1", "s", 4, 8)};
  for (const UnitOverlay& overlay : kinds) {
    // One overlay at a time, so that a failure names the kind that drew too little or strayed to
    // u2.
    OverlaysByKey overlays{{overlay.key, overlay}};
    const QImage image = paint(overlays);
    EXPECT_GT(paintedPixels(image, QRect(0, 0, 90, 90)), 40) << overlay.key;
    EXPECT_EQ(paintedPixels(image, QRect(170, 0, 120, 120)), 0) << overlay.key;
  }
}

// A frame repaints only the overlays' boxes: whatever each kind draws, at any moment of its loop,
// on a unit of one cell or of two by two, lies inside its box (a pixel outside would stay behind
// on the screen), and the same while a kill stack absorbs its soul.
TEST(OverlayPaintedBounds, HoldEveryPixelTheOverlayDrawsThroughItsLoop) {
  UnitOverlay flames = UnitOverlay::buff("u1", "f", "magical", 3, 5, "buff_inner_flame");
  UnitOverlay glyph = UnitOverlay::buff("u1", "g", "physical", 4, 5, "buff_power");
  UnitOverlay arrow = UnitOverlay::buff("u1", "a", "physical", 2, 5, std::nullopt);
  UnitOverlay bleed = UnitOverlay::debuff("u1", "d", "poison", 3, 3, true, "debuff_bleed");
  UnitOverlay shield = UnitOverlay::shield("u1", "s", 8, 8);
  UnitOverlay stack = killStack(10);
  // A shared start time puts these overlays in the settled state, 10 seconds old; the absorption
  // has its own loop below.
  flames.lastUpdated = glyph.lastUpdated = arrow.lastUpdated = bleed.lastUpdated = shield.lastUpdated =
      stack.lastUpdated;
  // Leaves at least 110 px around even a two by two unit, so that drawing outside the box lands in
  // the image and is seen instead of being clipped away.
  const QPointF origin(130, 130);
  for (const UnitOverlay& overlay : {flames, glyph, arrow, bleed, shield, stack}) {
    for (const QSize footprint : {QSize(1, 1), QSize(2, 2)}) {
      const OverlayPlacements placements{{"u1", {origin, Position{5, 5}, footprint}}};
      // Taken once, at kNowMillis: this one box has to hold for every later moment sampled below.
      const QRectF bounds = MultiUnitOverlayPainter::paintedBounds(overlay, placements.at("u1"), kCell, kNowMillis);
      ASSERT_FALSE(bounds.isNull()) << overlay.key;
      // Grows the box outwards to whole pixels, so that a partly covered edge pixel counts as
      // inside.
      const QRect box = bounds.toAlignedRect();
      // Takes 22 samples over almost 4 seconds. A step of 190 ms does not divide a second, so the
      // samples fall on different phases of the pulses.
      for (std::int64_t later = 0; later < 4000; later += 190) {
        QImage image(360, 360, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
          // The inner block ends the painter before the image's pixels are read.
          QPainter painter(&image);
          const OverlaysByKey overlays{{overlay.key, overlay}};
          MultiUnitOverlayPainter(overlays, placements, kNowMillis + later, kCell).paint(painter);
        }
        // Grows from an empty rectangle into the bounds of the drawn pixels; it stays empty if
        // nothing was drawn.
        QRect drawn;
        for (int y = 0; y < image.height(); ++y) {
          const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
          for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) > 0) drawn |= QRect(x, y, 1, 1);
          }
        }
        ASSERT_FALSE(drawn.isEmpty()) << overlay.key;
        EXPECT_TRUE(box.contains(drawn)) << overlay.key << " " << footprint.width() << "x" << footprint.height()
                                         << " at +" << later << " ms drew " << drawn.x() << "," << drawn.y() << " "
                                         << drawn.width() << "x" << drawn.height() << " outside " << box.x() << ","
                                         << box.y() << " " << box.width() << "x" << box.height();
      }
    }
  }
  // The soul's wisps come from every side in turn: each frame of the absorption lies in that
  // frame's box, which is wider than the settled stack's.
  const QPointF middle(600, 600);
  for (const QSize footprint : {QSize(1, 1), QSize(2, 2)}) {
    const OverlayPlacements placements{{"u1", {middle, Position{5, 5}, footprint}}};
    // Here the age varies and the time stays fixed, giving 20 frames from 0 to 760 ms, each
    // checked against a box of its own.
    for (std::int64_t age = 0; age < 800; age += 40) {
      UnitOverlay absorbing = killStack(3, age);
      constexpr std::array<std::pair<int, int>, 5> kFrom{{{-1, -1}, {0, 3}, {4, 0}, {-2, 5}, {3, -3}}};
      // Takes the five directions in turn: ages 0 and 200 both use the first, {-1, -1}, so each
      // direction is seen at four different ages.
      const auto [dRow, dCol] = kFrom[static_cast<std::size_t>(age / 40) % kFrom.size()];
      absorbing.sourceRow = 5 + dRow;
      absorbing.sourceCol = 5 + dCol;
      const QRect box =
          MultiUnitOverlayPainter::paintedBounds(absorbing, placements.at("u1"), kCell, kNowMillis).toAlignedRect();
      // The settled stack has ten orbs and this one three, so the extra width comes from the soul
      // and not from the orb count.
      EXPECT_GT(box.width(), MultiUnitOverlayPainter::paintedBounds(stack, placements.at("u1"), kCell, kNowMillis)
                                 .toAlignedRect()
                                 .width());
      QImage image(1400, 1400, QImage::Format_ARGB32_Premultiplied);
      image.fill(Qt::transparent);
      {
        QPainter painter(&image);
        const OverlaysByKey overlays{{absorbing.key, absorbing}};
        MultiUnitOverlayPainter(overlays, placements, kNowMillis, kCell).paint(painter);
        // Erases everything inside the box: Clear sets the pixels to transparent whatever the
        // brush. Any pixel that still has alpha was therefore drawn outside it.
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.fillRect(box, Qt::transparent);
      }
      int outside = 0;
      for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) outside += qAlpha(line[x]) > 0 ? 1 : 0;
      }
      EXPECT_EQ(outside, 0) << footprint.width() << "x" << footprint.height() << " at " << age << " ms";
    }
  }
}

}  // namespace
}  // namespace zv
