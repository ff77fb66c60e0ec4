/*
 * Checks which unit overlays the renderer shows, where it puts them and when it works at all.
 * Overlays live in a store and units in a set of inputs; the renderer joins the two, keeping
 * overlays whose unit is on the board and visible to the viewer. Changes to the store arrive
 * through the scheduler, while inputs arrive when show() hands them over. The later tests count
 * frame callbacks, rebuilds, painters and kept pictures to see that no needless work is done.
 */
#include "vfx/painting/unit_overlay_renderer.h"

#include <QImage>

#include <gtest/gtest.h>

#include "models/card_model.h"
#include "support/screen_fixture.h"
#include "vfx/unit_overlay_controller.h"

namespace zv {
namespace {

// Takes the row first but returns x first: boardTile(10, 12) is (740, 618).
QPointF boardTile(int row, int col) { return {col * 61.0 + 8, row * 61.0 + 8}; }

class UnitOverlayRendererTest : public test::ScreenFixture {
 protected:
  UnitOverlayRendererTest() {
    renderer.resize(940, 940);
    inputs.tileToScreen = boardTile;
    inputs.cellSize = QSizeF(60, 60);
  }

  // Each unit also gets a buff, so it has one overlay to show before a test adds more. The unit
  // goes only into the fixture's inputs; the renderer learns of it at the next show(). An owner of
  // nullopt makes it neutral.
  UnitRef unit(std::string id, std::optional<Player> owner, Position at) {
    UnitRef made = makeUnit(makeCardRef(CardModel{.id = "unit_" + id, .name = id, .type = "unit"}), id, owner, at);
    inputs.units.push_back(made);
    store.updateBuffOverlay(id, "b_" + id, "physical", 1, 1);
    return made;
  }
  void show() { renderer.setInputs(inputs); }

  // The renderer is built on the store, so the store is declared before it and outlives it.
  UnitOverlayController store{scheduler};
  UnitOverlayRendererInputs inputs;
  UnitOverlayRenderer renderer{store, frames};
};

TEST_F(UnitOverlayRendererTest, AWalkingUnitStandsBetweenTheCellsOfItsFractionalPosition) {
  const UnitRef knight = unit("knight", Player::player1, {3, 4});
  // Column 4.5 lies halfway between two tiles: x is 8 + 274.5 = 282.5. The entry wins over the
  // unit's own position until it is removed.
  inputs.animatingPositions["knight"] = VisualPosition{3, 4.5};
  EXPECT_EQ(UnitOverlayRenderer::screenPositionFor(*knight, inputs), QPointF(8 + 4.5 * 61, 8 + 3 * 61));
  inputs.animatingPositions["knight"] = VisualPosition{3, 5};
  EXPECT_EQ(UnitOverlayRenderer::screenPositionFor(*knight, inputs), boardTile(3, 5));
  inputs.animatingPositions.clear();
  EXPECT_EQ(UnitOverlayRenderer::screenPositionFor(*knight, inputs), boardTile(3, 4));
}

TEST_F(UnitOverlayRendererTest, ShowsTheViewersOwnUnitsAndOnlyTheEnemiesItSees) {
  unit("mine_in_fog", Player::player1, {1, 1});
  unit("enemy_seen", Player::player2, {2, 2});
  unit("enemy_unseen", Player::player2, {3, 3});
  unit("enemy_concealed", Player::player2, {4, 4});
  unit("neutral_unseen", std::nullopt, {5, 5});
  inputs.viewingPlayer = Player::player1;
  // The viewer's own unit stands on a cell missing from this set and is shown all the same. The
  // concealed enemy stands on a listed cell, so only its concealment hides it. A neutral unit
  // follows the same fog as an enemy.
  inputs.visiblePositions = std::unordered_set<Position>{{2, 2}, {4, 4}};
  inputs.concealedUnitIds = std::unordered_set<std::string>{"enemy_concealed"};
  show();
  std::vector<std::string> shown;
  for (const auto& [key, overlay] : renderer.shownOverlays()) shown.push_back(overlay.unitId);
  EXPECT_EQ(shown, (std::vector<std::string>{"mine_in_fog", "enemy_seen"}));
  EXPECT_EQ(renderer.placements().size(), 2u);
}

TEST_F(UnitOverlayRendererTest, ASpectatorOfBothSidesSeesEveryOverlay) {
  unit("a", Player::player1, {1, 1});
  unit("b", Player::player2, {3, 3});
  show();
  EXPECT_EQ(renderer.shownOverlays().size(), 2u);
}

TEST_F(UnitOverlayRendererTest, OverlaysOfUnitsNotOnTheBoardOrWithoutAValueAreNotShown) {
  unit("a", Player::player1, {1, 1});
  // A shield with value 0 and a buff on a unit missing from the inputs are filtered by the
  // renderer, not the store, which goes on counting all three.
  store.updateShieldOverlay("a", "spent", 0, 5);
  store.updateBuffOverlay("gone", "b", "physical", 2, 2);
  show();
  EXPECT_EQ(renderer.shownOverlays().size(), 1u);
  EXPECT_EQ(store.overlayCount(), 3u);
}

TEST_F(UnitOverlayRendererTest, SeveralChangesInOneStepRebuildOnce) {
  unit("a", Player::player1, {1, 1});
  show();
  const int before = renderer.rebuildCount();
  store.updateBuffOverlay("a", "b2", "magical", 1, 1);
  store.updateDebuffOverlay("a", "d1", "poison", 1, 1, true);
  store.updateShieldOverlay("a", "s1", 3, 5);
  EXPECT_EQ(renderer.rebuildCount(), before);
  // The change notices run as microtasks and the rebuild may wait for a zero-delay step, so both
  // are run before counting. The four overlays are these three and the buff from unit().
  scheduler.runMicrotasks();
  scheduler.advanceBy(0);
  EXPECT_EQ(renderer.rebuildCount(), before + 1);
  EXPECT_EQ(renderer.shownOverlays().size(), 4u);
}

TEST_F(UnitOverlayRendererTest, NothingShownMeansNoTickingAndNoPainter) {
  show();
  EXPECT_FALSE(renderer.isShowingOverlays());
  EXPECT_EQ(frames.callbackCount(), 0u);
  (void)test::renderWidget(renderer);
  EXPECT_EQ(renderer.paintersMade(), 0);

  unit("a", Player::player1, {1, 1});
  show();
  EXPECT_EQ(frames.callbackCount(), 1u);
  const QImage image = test::renderWidget(renderer);
  EXPECT_EQ(renderer.paintersMade(), 1);
  // Tile (1, 1) starts at (69, 69), so this pixel lies 8 px inside it.
  EXPECT_GT(qAlpha(image.pixel(69 + 8, 69 + 8)), 0);  // the buff marker at the unit's top left

  store.removeAllForUnit("a");
  scheduler.advanceBy(0);
  EXPECT_FALSE(renderer.isShowingOverlays());
  EXPECT_EQ(frames.callbackCount(), 0u);
}

// Held while a popup waits for the player, the overlays stand still at the moment they were held:
// no frames, and the same picture however long the wait. Let go, they tick and move on again.
TEST_F(UnitOverlayRendererTest, HeldTheyStandStillWithoutFramesAndLetGoTheyMoveOn) {
  store.updateShieldOverlay("a", "ward", 3, 8);
  unit("a", Player::player1, {2, 2});
  show();
  runFrames(5);
  renderer.setHeld(true);
  EXPECT_EQ(frames.callbackCount(), 0u);
  const QImage held = test::renderWidget(renderer);
  runFrames(40);
  EXPECT_EQ(test::renderWidget(renderer), held) << "the turning shield holds still";
  // This is the id unit() already used, so it changes the existing marker and adds no second one.
  store.updateBuffOverlay("a", "b_a", "physical", 2, 2);
  scheduler.advanceBy(0);
  EXPECT_EQ(frames.callbackCount(), 0u) << "a change while held starts no frames";

  renderer.setHeld(false);
  EXPECT_EQ(frames.callbackCount(), 1u);
  EXPECT_NE(test::renderWidget(renderer), held);
}

TEST_F(UnitOverlayRendererTest, FollowsANewStoreAndLetsTheOldOneGo) {
  unit("a", Player::player1, {1, 1});
  show();
  // Local to the test, this store is destroyed before the fixture's renderer that follows it. The
  // inputs stay with the renderer across the switch, so the new store's buff on the same unit
  // shows without another show().
  UnitOverlayController other{scheduler};
  renderer.setController(other);
  EXPECT_FALSE(renderer.isShowingOverlays());
  const int rebuilds = renderer.rebuildCount();
  store.updateBuffOverlay("a", "again", "physical", 1, 1);
  scheduler.advanceBy(0);
  EXPECT_EQ(renderer.rebuildCount(), rebuilds);
  other.updateBuffOverlay("a", "b", "physical", 1, 1);
  scheduler.advanceBy(0);
  EXPECT_TRUE(renderer.isShowingOverlays());
}

TEST_F(UnitOverlayRendererTest, TakesNoPointerInput) {
  EXPECT_TRUE(renderer.testAttribute(Qt::WA_TransparentForMouseEvents));
}

// A frame repaints the boxes about the units that carry overlays, not the board between them;
// while a kill stack absorbs its soul (which flies in from cells away) its box widens to hold it.
TEST_F(UnitOverlayRendererTest, AFrameRepaintsTheBoxesOfTheOverlaysOnly) {
  unit("a", Player::player1, {1, 1});
  unit("b", Player::player2, {10, 12});
  show();
  const std::optional<QRegion> region = renderer.frameRegion();
  ASSERT_TRUE(region.has_value());
  EXPECT_TRUE(region->contains(QRect(boardTile(1, 1).toPoint(), QSize(30, 30))));
  EXPECT_TRUE(region->contains(QRect(boardTile(10, 12).toPoint(), QSize(30, 30))));
  EXPECT_FALSE(region->intersects(QRect(boardTile(6, 6).toPoint(), QSize(60, 60))));

  const UnitRef killer = inputs.units.front();
  store.updateKillStackOverlay(*killer, "item_blade", 3, 10);
  scheduler.advanceBy(1);
  const std::optional<QRegion> absorbing = renderer.frameRegion();
  ASSERT_TRUE(absorbing.has_value());
  EXPECT_TRUE(absorbing->contains(QRect(boardTile(1, 1).toPoint() - QPoint(90, 90), QSize(200, 200))));
  // This square ends 40 px short of the other unit's tile at (740, 618): only the killer's box
  // widens, not its neighbour's.
  EXPECT_FALSE(absorbing->intersects(QRect(boardTile(10, 12).toPoint() - QPoint(60, 60), QSize(20, 20))));
}

// Units whose markers look alike share their pictures, a picture for each phase drawn; the layer
// hidden (its screen closed or covered), they are let go.
TEST_F(UnitOverlayRendererTest, UnitsThatLookAlikeShareAPictureAndHiddenTheLayerKeepsNone) {
  // The two buffs differ in id, unit and owner but not in look, so one picture serves both. The
  // clock stands still between the renders, so the second finds the same phase and adds nothing.
  unit("a", Player::player1, {1, 1});
  unit("b", Player::player2, {4, 7});
  show();
  renderer.show();
  QImage image(renderer.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  renderer.render(&image);
  EXPECT_EQ(renderer.pictures().size(), 1u);
  renderer.render(&image);
  EXPECT_EQ(renderer.pictures().size(), 1u);
  // Qt sends a hide event only to a widget that was shown, so the pictures' release below depends
  // on this.
  ASSERT_TRUE(renderer.isVisible());
  renderer.hide();
  EXPECT_EQ(renderer.pictures().size(), 0u);
  EXPECT_EQ(renderer.pictures().bytes(), 0u);
}

}  // namespace
}  // namespace zv
