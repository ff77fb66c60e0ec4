/*
 * Checks a glow that pulses beneath a target widget while it is selected. The pure functions for
 * strength and shadows are tested with plain numbers first; the widget is then driven by advancing
 * the test's scheduler by hand. Selection, holding and the target's visibility together decide
 * whether the glow shows and moves, and several tests also require that the frame source stops
 * once nothing is left to animate.
 */
#include "widgets/selected_glow.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

#include "support/param_names.h"
#include "support/screen_fixture.h"

namespace zv {
namespace {

struct StrengthCase {
  std::int64_t elapsedMs;
  double strength;
  friend void PrintTo(const StrengthCase& c, std::ostream* out) { *out << c.elapsedMs << " ms"; }
};

class SelectedGlowStrength : public ::testing::TestWithParam<StrengthCase> {};

// At 375 ms the progress is 375/1500 = 0.25, eased to 0.1291619, so the strength is about 0.434.
// At 2625 ms the way down has run 1125 ms, which leaves 0.25 again. 4500 ms is one full period of
// 3000 plus 1500, so it is back at the peak.
TEST_P(SelectedGlowStrength, PulsesEasedBetweenItsBounds) {
  EXPECT_NEAR(SelectedGlow::strengthAt(GetParam().elapsedMs), GetParam().strength, 1e-6);
}

// 0.35 + 0.65 × ease-in-out(progress), the progress running up over 1500 ms and down again.
INSTANTIATE_TEST_SUITE_P(OnePulse, SelectedGlowStrength,
                         ::testing::Values(StrengthCase{0, 0.35}, StrengthCase{375, 0.35 + 0.65 * 0.1291619},
                                           StrengthCase{750, 0.675}, StrengthCase{1500, 1.0}, StrengthCase{2250, 0.675},
                                           StrengthCase{2625, 0.35 + 0.65 * 0.1291619}, StrengthCase{3000, 0.35},
                                           StrengthCase{4500, 1.0}),
                         zv::test::printedName);

// The expected numbers lie on straight lines over the strength. The under spread, for instance, is
// 2.8 + 5.6 × strength: 4.76 at 0.35 and 8.4 at 1. The over shadow's spread and blur are half
// those of the under one.
TEST(SelectedGlowShadowsTest, FollowTheStrengthFromFaintToFull) {
  const QColor cyan = QColor::fromRgba(SelectedGlow::kDefaultColor);
  const auto faint = SelectedGlow::shadowsFor(0.35, cyan);
  // Alpha gets a wider tolerance than the lengths because a colour rounds it when storing it.
  EXPECT_NEAR(faint.under.color.alphaF(), 0.427, 0.002);
  EXPECT_NEAR(faint.under.spreadRadius, 4.76, 1e-9);
  EXPECT_NEAR(faint.under.blurRadius, 20.72, 1e-9);
  EXPECT_NEAR(faint.over.color.alphaF(), 0.3325, 0.002);
  EXPECT_NEAR(faint.over.spreadRadius, 2.38, 1e-9);
  EXPECT_NEAR(faint.over.blurRadius, 10.36, 1e-9);
  const auto full = SelectedGlow::shadowsFor(1.0, cyan);
  EXPECT_NEAR(full.under.color.alphaF(), 0.70, 0.002);
  EXPECT_NEAR(full.under.spreadRadius, 8.4, 1e-9);
  EXPECT_NEAR(full.under.blurRadius, 28, 1e-9);
  EXPECT_NEAR(full.over.color.alphaF(), 0.56, 0.002);
  EXPECT_NEAR(full.over.spreadRadius, 4.2, 1e-9);
  EXPECT_NEAR(full.over.blurRadius, 14, 1e-9);
  EXPECT_EQ(full.under.color.rgb(), cyan.rgb());
  // The inner shadow is white even though cyan was asked for; only the outer one takes the colour.
  EXPECT_EQ(full.over.color.rgb(), QColor(Qt::white).rgb());
}

class SelectedGlowTest : public test::ScreenFixture {
 protected:
  SelectedGlowTest() {
    board.resize(400, 300);
    board.setObjectName("board");
    // Created before the board is shown, so that board.show() brings it up too.
    card = new QWidget(&board);
    card->setGeometry(150, 100, 100, 100);
    card->setAutoFillBackground(true);
    QPalette palette;
    palette.setColor(QPalette::Window, Qt::black);
    card->setPalette(palette);
    board.setAutoFillBackground(true);
    // The card took its own copy of the palette, so reusing the variable does not recolour it.
    palette.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    board.setPalette(palette);
    board.show();
  }
  // The board's colour just outside the card's left edge.
  QColor besideCard() { return test::renderWidget(board).pixelColor(145, 150); }

  QWidget board;
  // Owned by the board. A test may delete it earlier, as Qt then removes it from the board's
  // children.
  QWidget* card;
};

TEST_F(SelectedGlowTest, CreatedSelectedPulsesFromItsFirstFrame) {
  // The glow is a child of the board but lives on the test's stack, so it is gone before the board
  // is destroyed.
  SelectedGlow glow(card, frames, true);
  EXPECT_TRUE(glow.isVisible());
  EXPECT_DOUBLE_EQ(glow.strength(), 0.35);
  runFrames(1);
  EXPECT_GT(glow.strength(), 0.35);
  // Four milliseconds past the peak; the eased curve is so flat there that 1e-3 is ample. The same
  // holds at 3008, just past the low point.
  scheduler.advanceTo(1504);
  EXPECT_NEAR(glow.strength(), 1.0, 1e-3);
  scheduler.advanceTo(3008);
  EXPECT_NEAR(glow.strength(), 0.35, 1e-3);
}

TEST_F(SelectedGlowTest, SitsBeneathItsTargetAndReachesPastIt) {
  SelectedGlow glow(card, frames, true);
  const int reach = SelectedGlow::reach();
  EXPECT_EQ(glow.geometry(), card->geometry().adjusted(-reach, -reach, reach, reach));
  EXPECT_TRUE(glow.testAttribute(Qt::WA_TransparentForMouseEvents));
  const auto& siblings = board.children();
  // Qt paints siblings in list order. The glow was created after the card and would lie on top had
  // it not been moved down.
  EXPECT_LT(siblings.indexOf(&glow), siblings.indexOf(card));
  // Nothing is called on the glow here: it has to notice the move by itself.
  card->move(20, 30);
  EXPECT_EQ(glow.geometry(), card->geometry().adjusted(-reach, -reach, reach, reach));
}

TEST_F(SelectedGlowTest, TintsTheSurroundingsInItsColourAndDropsAtOnceWhenDeselected) {
  // Taken before a glow exists, as the reference for both the unselected and the deselected state.
  const QColor plain = besideCard();
  SelectedGlow glow(card, frames, false, QColor(0xFF, 0x40, 0x40));
  EXPECT_FALSE(glow.isVisible());
  EXPECT_EQ(besideCard(), plain);

  glow.setSelected(true);
  scheduler.advanceTo(1504);
  const QColor lit = besideCard();
  EXPECT_GT(lit.red(), plain.red() + 80);
  EXPECT_GT(lit.red(), lit.green() + 40);  // the glow's own red, under the white inner shadow

  glow.setSelected(false);
  EXPECT_FALSE(glow.isVisible());
  EXPECT_EQ(besideCard(), plain);
  EXPECT_DOUBLE_EQ(glow.strength(), 0.35);
  // A hidden glow must not keep asking for frames.
  EXPECT_FALSE(frames.isRunning());
}

TEST_F(SelectedGlowTest, ReselectingStartsThePulseAgainFromFaint) {
  SelectedGlow glow(card, frames, true);
  scheduler.advanceTo(1504);
  glow.setSelected(false);
  glow.setSelected(true);
  // A pulse that resumed would still be near 1.0 here.
  EXPECT_DOUBLE_EQ(glow.strength(), 0.35);
  runFrames(1);
  EXPECT_LT(glow.strength(), 0.36);
}

// Held (a popup stands over it), a selected glow shows at its strongest without frames; let go, it
// pulses again from faint. A glow that is not selected stays dark either way.
TEST_F(SelectedGlowTest, HeldItStandsStillAtItsStrongestAndLetGoItPulsesAgain) {
  SelectedGlow glow(card, frames, true);
  runFrames(10);
  glow.setHeld(true);
  EXPECT_DOUBLE_EQ(glow.strength(), SelectedGlow::kMaxStrength);
  EXPECT_FALSE(frames.isRunning());
  runFrames(10);
  // Ten further frames change nothing, so the strength is held and not merely caught at its peak.
  EXPECT_DOUBLE_EQ(glow.strength(), SelectedGlow::kMaxStrength);

  glow.setHeld(false);
  EXPECT_TRUE(glow.isPulsing());
  EXPECT_DOUBLE_EQ(glow.strength(), 0.35);

  glow.setSelected(false);
  glow.setHeld(true);
  // Holding alone does not light an unselected glow.
  EXPECT_DOUBLE_EQ(glow.strength(), SelectedGlow::kMinStrength);
  glow.setSelected(true);
  EXPECT_DOUBLE_EQ(glow.strength(), SelectedGlow::kMaxStrength) << "selected while held";
  EXPECT_FALSE(frames.isRunning());
}

TEST_F(SelectedGlowTest, FollowsItsTargetOutOfSightAndStopsWhenTheTargetIsGone) {
  // On the heap and left to the board, since it has to outlive the card that is deleted below.
  auto* glow = new SelectedGlow(card, frames, true);
  card->hide();
  EXPECT_FALSE(glow->isVisible());
  card->show();
  EXPECT_TRUE(glow->isVisible());
  delete card;
  EXPECT_FALSE(glow->isVisible());
  EXPECT_FALSE(frames.isRunning());
  // A frame callback left behind would now run against a deleted target.
  runFrames(3);  // nothing left to pulse
}

}  // namespace
}  // namespace zv
