/*
 * Checks the panel shown after a duel by constructing it with a result, a level and the progress
 * towards the next one, then reading its texts, colours and geometry. The first tests compare a
 * win with a loss, the third feeds the progress bar values beyond its ends, and the last sends
 * real clicks and examines the rendered dim.
 */
#include "screens/world/widgets/world_duel_result_overlay.h"

#include <QTest>

#include <gtest/gtest.h>

#include <vector>

#include "support/screen_fixture.h"
#include "widgets/tap_area.h"

namespace zv::world {
namespace {

// The spoils mix lines with and without an icon and counts of one and more. A line without an icon
// gets the card back glyph, and a count is written only above one, so Wind Dancer has no "×1".
DuelResult wonWithSpoils() {
  return DuelResult{.won = true,
                    .exp = 188,
                    .newLevel = 3,
                    .loot = {{.label = "40.00", .count = 1, .icon = "◈"},
                             {.label = "Health Potion", .count = 2, .icon = "🧪"},
                             {.label = "Wind Dancer", .count = 1},
                             {.label = "Marsh Wisp", .count = 3}}};
}

TEST(WorldDuelResultOverlay, AWinShowsItsLevelUpSpoilsAndLevelRowInLightGreen) {
  QWidget world;
  world.resize(1280, 720);
  WorldDuelResultOverlay panel(wonWithSpoils(), 3, 38, 121, {}, &world);
  EXPECT_EQ(panel.titleText(), QStringLiteral("VICTORY"));
  EXPECT_EQ(panel.outcomeColor(), QColor::fromRgba(0xFF8BC34A));
  EXPECT_EQ(panel.expText(), QStringLiteral("+188 EXP"));
  EXPECT_EQ(panel.levelUpText(), QStringLiteral("⚔ Duel Level Up!  →  Lv 3"));
  EXPECT_EQ(panel.lootLines(),
            (std::vector<QString>{QStringLiteral("◈ 40.00"), QStringLiteral("🧪 Health Potion  ×2"),
                                  QStringLiteral("🂠 Wind Dancer"), QStringLiteral("🂠 Marsh Wisp  ×3")}));
  EXPECT_EQ(panel.levelText(), QStringLiteral("Lv 3"));
  EXPECT_EQ(panel.progressText(), QStringLiteral("38/121"));
  EXPECT_EQ(panel.size(), world.size());
  const QRectF box = panel.boxRect();
  EXPECT_EQ(box.width(), WorldDuelResultOverlay::kBoxWidth);
  EXPECT_DOUBLE_EQ(box.center().x(), 640.0);
  // Continue spans the box's inner width at its foot.
  const QRect button = panel.continueButton()->geometry();
  EXPECT_EQ(button.width(), WorldDuelResultOverlay::kBoxWidth - 2 * WorldDuelResultOverlay::kPadding);
  EXPECT_TRUE(box.contains(button));
  // QRect::bottom() is the last pixel row, one less than top plus height, while QRectF::bottom()
  // is the true edge; the tolerance of 1 absorbs that difference.
  EXPECT_NEAR(button.bottom(), box.bottom() - WorldDuelResultOverlay::kPadding, 1.0);
}

TEST(WorldDuelResultOverlay, ALossIsRedWithNoBadgeNoSpoilsAndAShorterBox) {
  QWidget world;
  world.resize(1280, 720);
  // The winning panel is built only as a yardstick for the height of the losing one.
  WorldDuelResultOverlay won(wonWithSpoils(), 3, 38, 121, {}, &world);
  WorldDuelResultOverlay lost(DuelResult{.won = false, .exp = 0}, 2, 70, 110, {}, &world);
  EXPECT_EQ(lost.titleText(), QStringLiteral("DEFEAT"));
  EXPECT_EQ(lost.outcomeColor(), QColor::fromRgba(0xFFF44336));
  EXPECT_EQ(lost.expText(), QStringLiteral("+0 EXP"));
  EXPECT_TRUE(lost.levelUpText().isEmpty());
  EXPECT_TRUE(lost.lootLines().empty());
  EXPECT_LT(lost.boxRect().height(), won.boxRect().height());
}

TEST(WorldDuelResultOverlay, TheBarFillsByTheLevelsShareHeldToItsEnds) {
  struct Case {
    std::int64_t exp;
    std::int64_t expToNext;
    double share;
  };
  // 55 of 110 gives 0.5, 150 of 100 would give 1.5 and is held to 1, and -5 is held to 0. A zero
  // or negative amount to the next level yields an empty bar instead of a division by it.
  const Case cases[] = {{55, 110, 0.5}, {0, 100, 0.0}, {150, 100, 1.0}, {-5, 100, 0.0}, {5, 0, 0.0}, {5, -3, 0.0}};
  for (const Case& c : cases) {
    WorldDuelResultOverlay panel(DuelResult{}, 1, c.exp, c.expToNext, {});
    EXPECT_DOUBLE_EQ(panel.progress(), c.share) << c.exp << "/" << c.expToNext;
  }
}

TEST(WorldDuelResultOverlay, TheDimSwallowsTapsAndOnlyContinueContinues) {
  QWidget world;
  world.resize(640, 480);
  // Created before the panel, this sibling lies beneath it in the stacking order and fills the
  // world, so a click the panel let through would be counted here. Both are owned by the world.
  auto* below = new TapArea(&world);
  below->setGeometry(world.rect());
  int belowTaps = 0;
  QObject::connect(below, &TapArea::tapped, [&belowTaps] { ++belowTaps; });
  int continues = 0;
  auto* panel = new WorldDuelResultOverlay(
      wonWithSpoils(), 3, 38, 121, [&continues] { ++continues; }, &world);
  world.show();
  QTest::mouseClick(panel, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  // The first click lands on the dim in the corner, this one inside the box but away from the
  // button; neither may continue or reach the area below.
  QTest::mouseClick(panel, Qt::LeftButton, Qt::NoModifier, panel->boxRect().topLeft().toPoint() + QPoint(30, 30));
  EXPECT_EQ(continues, 0);
  EXPECT_EQ(belowTaps, 0);
  QTest::mouseClick(panel->continueButton(), Qt::LeftButton);
  EXPECT_EQ(continues, 1);
  // Black at 70 % over the world.
  const QImage drawn = test::renderWithoutBackground(*panel);
  // 70 % of 255 is 178.5, hence an alpha of 179 give or take one for rounding.
  EXPECT_NEAR(drawn.pixelColor(5, 5).alpha(), 179, 1);
  EXPECT_EQ(drawn.pixelColor(5, 5).red(), 0);
}

}  // namespace
}  // namespace zv::world
