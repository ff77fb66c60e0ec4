/*
 * Checks the board tile for a unit inside a bare 300 x 300 parent: the space it takes, the glow
 * layer it exposes, and when it repaints. Each test builds a unit, hands it to a tile together
 * with a set of flags, and then reads pixels of a rendered image, the layer's shadows or a count
 * of paint events. Later changes reach the tile by two calls: setFlags for its flags and
 * followUnit for the unit it shares with the test.
 */
#include "widgets/unit_art_widget.h"

#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

#include "support/match_builder.h"
#include "support/paint_events.h"
#include "support/screen_fixture.h"

namespace zv {
namespace {

using test::unitCard;

// The id and the square are fixed because a tile's place comes from setGeometry in each test, not
// from the unit's position.
UnitRef widgetTestUnitOf(CardRef card, std::optional<Player> owner, UnitCategory category = UnitCategory::unit) {
  return makeUnit(std::move(card), "u1", owner, Position{3, 3}, UnitOptions{.category = category});
}

class UnitArtWidgetTest : public ::testing::Test {
 protected:
  UnitArtWidgetTest() { board.resize(300, 300); }
  // Tiles are created with new as children of this board, so Qt deletes them along with it.
  QWidget board;
};

TEST_F(UnitArtWidgetTest, FillsTheSpaceItsParentGivesIt) {
  auto* tile = new UnitArtWidget(widgetTestUnitOf(unitCard(), Player::player1), {}, &board);
  EXPECT_EQ(tile->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
  EXPECT_EQ(tile->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
  tile->setGeometry(40, 40, 120, 60);
  board.show();
  // The tile is 120 wide, so x 119 is its last column: the player's colour must reach the right
  // edge.
  EXPECT_EQ(test::renderWidget(*tile).pixelColor(119, 30).rgb(), QColor::fromRgba(0xFF2196F3).rgb());
}

TEST_F(UnitArtWidgetTest, AUnitWithoutAFlagHasNoGlow) {
  auto* tile = new UnitArtWidget(widgetTestUnitOf(unitCard(), Player::player2), {}, &board);
  tile->setGeometry(100, 100, 60, 60);
  board.show();
  // The layer exists even with nothing to show. A null one has to stop the test here, as the next
  // lines dereference it.
  ASSERT_NE(tile->glowLayer(), nullptr);
  EXPECT_TRUE(tile->glowLayer()->shadows().empty());
  EXPECT_FALSE(tile->glowLayer()->isVisible());
}

TEST_F(UnitArtWidgetTest, AHighlightGlowsBeyondTheTileAndFollowsItsFlags) {
  auto* tile = new UnitArtWidget(widgetTestUnitOf(unitCard(), Player::player1), {.isAttackTarget = true}, &board);
  tile->setGeometry(100, 100, 60, 60);
  board.show();
  BoxShadowLayer* glow = tile->glowLayer();
  ASSERT_TRUE(glow->isVisible());
  EXPECT_EQ(glow->shadows().size(), 3u);
  // The tile covers 100 to 159 both ways, so the layer must span at least 90 to 169.
  EXPECT_TRUE(glow->geometry().contains(tile->geometry().adjusted(-10, -10, 10, 10)));
  // Yellow light just outside the tile.
  const QColor beside = test::renderWidget(board).pixelColor(96, 130);
  // The pixel at x 96 is four to the left of the tile's edge, and y 130 is half way down it.
  EXPECT_GT(beside.red(), 100);
  EXPECT_GT(beside.green(), 100);

  // The new flags replace the old set as a whole: isAttackTarget is not named here, so its three
  // shadows give way to the single one of canAct.
  tile->setFlags({.canAct = true});
  EXPECT_EQ(glow->shadows().size(), 1u);
  tile->setFlags({});
  EXPECT_FALSE(glow->isVisible());
}

TEST_F(UnitArtWidgetTest, ASelectedBuildingShowsNoHighlight) {
  auto* wall =
      new UnitArtWidget(widgetTestUnitOf(unitCard("Wall").structure(), Player::player1, UnitCategory::building),
                        {.isSelected = true}, &board);
  wall->setGeometry(100, 100, 60, 60);
  board.show();
  EXPECT_TRUE(wall->glowLayer()->shadows().empty());
  EXPECT_EQ(test::renderWidget(*wall).pixelColor(0, 30).rgb(), QColor::fromRgba(0xFF5C4A3D).rgb());
}

// A board sets every tile's flags at every build: only a change of what the tile shows (its flags,
// its hit points, its attack) repaints it, and the board beneath it.
TEST_F(UnitArtWidgetTest, ATileRepaintsOnlyWhenItsLookChanges) {
  const UnitRef unit = widgetTestUnitOf(unitCard(), Player::player1);
  auto* tile = new UnitArtWidget(unit, {}, &board);
  tile->setGeometry(100, 100, 60, 60);
  board.show();
  // The paints of the first showing must be over before the counter starts, or they would be
  // counted below.
  QApplication::processEvents();
  test::PaintEvents paints(*tile);

  tile->setFlags({});
  tile->followUnit();
  QApplication::processEvents();
  EXPECT_EQ(paints.count, 0);

  // The test and the tile share this unit, so the tile needs no new one, only the call to
  // followUnit.
  unit->hp -= 1;
  tile->followUnit();
  QApplication::processEvents();
  EXPECT_EQ(paints.count, 1) << "new hit points";

  tile->setFlags({.canAct = true});
  QApplication::processEvents();
  // The exact number is left open, since the glow may add paints of its own. It serves as the mark
  // that setting the same flags again must not move.
  const int afterFlags = paints.count;
  EXPECT_GT(afterFlags, 1) << "new flags (and the glow that comes with them)";
  tile->setFlags({.canAct = true});
  QApplication::processEvents();
  EXPECT_EQ(paints.count, afterFlags);
}

// A tile keeps its picture while nothing beneath it changes; a change of its own look must still
// show, and show as a tile made with that look would.
TEST_F(UnitArtWidgetTest, ATileWhoseLookChangesOverTheSameGroundShowsItsNewLook) {
  const UnitRef unit = widgetTestUnitOf(unitCard(), Player::player1);
  auto* tile = new UnitArtWidget(unit, {}, &board);
  tile->setGeometry(100, 100, 60, 60);
  board.show();
  QImage image(board.size(), QImage::Format_ARGB32_Premultiplied);
  // Each render starts from the same opaque ground and keeps only the tile's own square, so two
  // results can differ only by what is drawn there.
  const auto rendered = [&image](QWidget& widget) {
    image.fill(QColor(0xFF20301C));
    widget.render(&image);
    return image.copy(100, 100, 60, 60);
  };
  // This render must come before the change, so that the tile has already drawn its old look once
  // over this ground.
  const QImage before = rendered(board);
  unit->hp -= 3;
  tile->followUnit();
  tile->setFlags({.canAct = true});
  const QImage after = rendered(board);
  EXPECT_NE(after, before);

  QWidget fresh;
  fresh.resize(board.size());
  // The shared unit has already lost its 3 hit points, so this tile is new but has the final look.
  // It needs the same place because the render helper cuts out a fixed square.
  auto* same = new UnitArtWidget(unit, {.canAct = true}, &fresh);
  same->setGeometry(100, 100, 60, 60);
  fresh.show();
  EXPECT_EQ(rendered(fresh), after);
}

}  // namespace
}  // namespace zv
