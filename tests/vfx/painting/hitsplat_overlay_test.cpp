/*
 * Checks the layer that shows hitsplats over the board, and the look of a single one. The overlay
 * tests add hits to a controller, run the scheduler's microtasks so that the overlay takes them
 * in, and then read the widgets it made. Time is virtual: advancing the scheduler slides and
 * expires the hits. The dot tests build one widget without an overlay, render it and compare a
 * pixel.
 */
#include "vfx/painting/hitsplat_overlay.h"

#include <gtest/gtest.h>

#include "game/hitsplat/hitsplat_controller.h"
#include "support/screen_fixture.h"

namespace zv {
namespace {

// The board's anchor: the middle of a cell's width, a third of the way down it.
QPointF anchorOf(const Position& cell) { return {cell.col * 61.0 + 30, cell.row * 61.0 + 18}; }

class HitsplatOverlayTest : public test::ScreenFixture {
 protected:
  // The overlay is shown here because it makes no widgets for hits that arrive before it is shown.
  HitsplatOverlayTest() {
    overlay.resize(920, 920);
    overlay.setCellAnchor(anchorOf);
    overlay.show();
  }
  void deliver() { scheduler.runMicrotasks(); }
  // Call this after deliver(), with exactly one hitsplat on the overlay: it dereferences the first
  // entry.
  HitsplatWidget& only() {
    EXPECT_EQ(overlay.shown().size(), 1u);
    return *overlay.widgetFor(overlay.shown().begin()->first);
  }

  // Declared before the overlay, which is built from it, so the store is also destroyed after the
  // overlay.
  HitsplatController store{scheduler};
  HitsplatOverlay overlay{store, frames};
};

TEST_F(HitsplatOverlayTest, AHitsplatStandsLeftOfAndAboveItsCellsAnchor) {
  store.showDamage(7, Position{4, 6}, "player1_unit_1");
  deliver();
  const HitsplatWidget& hit = only();
  EXPECT_EQ(hit.place(), anchorOf(Position{4, 6}) + QPointF(-30, -20));
  EXPECT_EQ(hit.stackOffset(), 1);
  EXPECT_FALSE(hit.isHidden());
}

// Showing the second overlay does not bring back the earlier hit, while the fixture's overlay,
// already visible, has it. Both listen to the same store.
TEST_F(HitsplatOverlayTest, HitsplatsAddedBeforeItWasShownAreNotShown) {
  HitsplatOverlay hidden(store, frames);
  store.showDamage(7, Position{1, 1}, "u1");
  deliver();
  EXPECT_TRUE(hidden.shown().empty());
  hidden.show();
  deliver();
  EXPECT_TRUE(hidden.shown().empty());
  EXPECT_EQ(overlay.shown().size(), 1u);
}

// The lift is 20 px times the unit's live count, not the hit's own place in the order, so both
// hits on "knight" stand at 40 px. The hit on "other" shows that units are counted apart: the
// count stays 2, not 3.
TEST_F(HitsplatOverlayTest, EveryHitsplatOfAUnitIsLiftedByItsLiveCount) {
  store.showDamage(3, Position{5, 5}, "knight");
  runFrames(10);
  store.showHealing(2, Position{5, 5}, "knight");
  store.showDamage(1, Position{7, 7}, "other");
  deliver();
  ASSERT_EQ(overlay.shown().size(), 3u);
  const std::string first = overlay.shown().begin()->first;
  const std::string second = std::next(overlay.shown().begin())->first;
  EXPECT_EQ(overlay.widgetFor(first)->stackOffset(), 2) << "both lifted 40 px";
  EXPECT_EQ(overlay.widgetFor(second)->stackOffset(), 2);
  store.removeHitsplat(first);
  deliver();
  EXPECT_EQ(overlay.widgetFor(first), nullptr);
  const HitsplatWidget* survivor = overlay.widgetFor(second);
  ASSERT_NE(survivor, nullptr);
  EXPECT_EQ(survivor->stackOffset(), 1) << "the survivor drops back to 20 px";
  // Up is negative, so the lift is subtracted from the animation's own rise.
  EXPECT_DOUBLE_EQ(survivor->verticalShift(), survivor->frame().rise - 20);
}

TEST_F(HitsplatOverlayTest, AHitsplatGoesWhenItsTimeIsUp) {
  store.showDamage(3, Position{5, 5}, "knight");
  deliver();
  EXPECT_EQ(overlay.shown().size(), 1u);
  scheduler.advanceBy(1200);
  EXPECT_TRUE(overlay.shown().empty());
}

TEST_F(HitsplatOverlayTest, ANewPlaceIsReachedBySlidingOver180Ms) {
  store.showDamage(3, Position{2, 2}, "knight");
  deliver();
  HitsplatWidget& hit = only();
  const QPointF from = hit.place();
  // A new anchor changes the target at once but the place only as time passes. Here the hit goes
  // from (122, 120) to (72, 74).
  overlay.setCellAnchor([](const Position& cell) { return QPointF(cell.col * 41.0 + 20, cell.row * 41.0 + 12); });
  const QPointF to(2 * 41.0 + 20 - 30, 2 * 41.0 + 12 - 20);
  EXPECT_EQ(hit.place(), from);
  EXPECT_EQ(hit.targetPlace(), to);
  scheduler.advanceBy(90);
  EXPECT_GT(hit.place().x(), to.x());
  EXPECT_LT(hit.place().x(), from.x());
  // Half the time must cover more than half the way, so x has to be below 97, the midpoint of 122
  // and 72.
  EXPECT_LT(std::abs(hit.place().x() - to.x()), std::abs(hit.place().x() - from.x())) << "eased out";
  scheduler.advanceBy(90);
  EXPECT_EQ(hit.place(), to);
}

// The argument is the elapsed fraction of the animation, 0 to 1. The scale pops to 1.3, dips to
// 0.9, settles at 1.0 and ends at 0.8. The rise begins after 0.3 and reaches 40 px upwards, and
// the opacity is full from 0.1 to 0.6.
TEST(HitsplatAnimation, PopsRisesAndFadesOverItsDuration) {
  const HitsplatFrame start = HitsplatWidget::frameAt(0);
  EXPECT_DOUBLE_EQ(start.scale, 0);
  EXPECT_DOUBLE_EQ(start.opacity, 0);
  EXPECT_NEAR(HitsplatWidget::frameAt(0.15).scale, 1.3, 1e-9);
  EXPECT_NEAR(HitsplatWidget::frameAt(0.25).scale, 0.9, 1e-9);
  EXPECT_NEAR(HitsplatWidget::frameAt(0.5).scale, 1.0, 1e-9);
  EXPECT_NEAR(HitsplatWidget::frameAt(1.0).scale, 0.8, 1e-9);
  EXPECT_DOUBLE_EQ(HitsplatWidget::frameAt(0.3).rise, 0);
  EXPECT_NEAR(HitsplatWidget::frameAt(1.0).rise, -40, 1e-9);
  EXPECT_NEAR(HitsplatWidget::frameAt(0.1).opacity, 1, 1e-9);
  EXPECT_DOUBLE_EQ(HitsplatWidget::frameAt(0.6).opacity, 1);
  EXPECT_NEAR(HitsplatWidget::frameAt(1.0).opacity, 0, 1e-9);
}

struct DotCase {
  const char* name;
  std::optional<std::string> source;
  std::optional<QRgb> dot;
  friend void PrintTo(const DotCase& c, std::ostream* out) { *out << c.name; }
};

// WithParamInterface adds the parameter alone; TestWithParam would bring in a second
// ::testing::Test base beside the fixture's.
class HitsplatDot : public test::ScreenFixture, public ::testing::WithParamInterface<DotCase> {};

TEST_P(HitsplatDot, IsDrawnInTheSideColourOfTheSource) {
  const DotCase& c = GetParam();
  HitsplatController store(scheduler);
  HitsplatEvent event = store.stamped(HitsplatEvent::rawDamage(12, {3, 3}, "u1", c.source));
  // The board must be declared before the hit. The hit then goes first and leaves its parent; in
  // the other order the board would try to delete a child that lives on the stack.
  QWidget board;
  board.resize(400, 400);
  HitsplatWidget hit(event, 1, frames, &board);
  hit.setPlace(QPointF(150, 200));
  // Past the pop and before the fade: full size, fully opaque.
  scheduler.advanceBy(540);
  const std::optional<QPointF> dot = hit.dotCentre();
  ASSERT_EQ(dot.has_value(), c.dot.has_value());
  if (!c.dot) return;
  const QImage picture = test::renderWidget(hit);
  // The text's soft glow reaches faintly over the dot.
  const QColor drawn = picture.pixelColor(dot->toPoint());
  const QColor expected = QColor::fromRgba(*c.dot);
  EXPECT_NEAR(drawn.red(), expected.red(), 3);
  EXPECT_NEAR(drawn.green(), expected.green(), 3);
  EXPECT_NEAR(drawn.blue(), expected.blue(), 3);
  EXPECT_EQ(drawn.alpha(), 255);
}

// The side is found anywhere in the source text, and player2 is looked for before player1, so
// "player2_player1" gets the red dot. A source with neither gets no dot.
INSTANTIATE_TEST_SUITE_P(Cases, HitsplatDot,
                         ::testing::Values(DotCase{"player2Prefix", "player2_unit_4", 0xFFF44336},
                                           DotCase{"player1Inside", "token_player1_9", 0xFF2196F3},
                                           DotCase{"player2BeforePlayer1", "player2_player1", 0xFFF44336},
                                           DotCase{"noSource", std::nullopt, std::nullopt},
                                           DotCase{"emptySource", "", std::nullopt},
                                           DotCase{"neutral", "neutral_token_1", std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zv
