/*
 * Checks the pulse by advancing the scheduler in steps of 350 ms, half of one 700 ms leg, and the
 * glow's look separately through `glowAt`, which needs no widget.
 */
#include "screens/story/widgets/pulsing_glow_box.h"

#include <gtest/gtest.h>

#include <QWidget>

#include "support/screen_fixture.h"
#include "widgets/box_shadow_layer.h"

namespace zv {
namespace {

class PulsingGlowBoxTest : public test::ScreenFixture {};

// --- The glow box ----------------------------------------------------------------------------------

TEST_F(PulsingGlowBoxTest, TheGlowBoxPulsesSevenHundredMillisecondsEachWayWhileActive) {
  QWidget host;
  auto* box = new PulsingGlowBox(new QWidget, frames, true, QColor::fromRgba(PulsingGlowBox::kGold), 6, &host);
  EXPECT_TRUE(box->isPulsing());
  scheduler.advanceBy(350);
  EXPECT_NEAR(box->pulseValue(), 0.5, 1e-9);
  scheduler.advanceBy(350);
  EXPECT_NEAR(box->pulseValue(), 1.0, 1e-9);
  scheduler.advanceBy(350);
  // At 1050 ms the pulse is 350 ms into its way back: 1 - 350 / 700 = 0.5.
  EXPECT_NEAR(box->pulseValue(), 0.5, 1e-9);
  box->setActive(false);
  EXPECT_FALSE(box->isPulsing());
  EXPECT_EQ(box->pulseValue(), 0.0);
  // Time goes on after the stop, which shows that the pulse has ended and was not merely set back
  // to 0.
  scheduler.advanceBy(350);
  EXPECT_EQ(box->pulseValue(), 0.0);

  const BoxShadow full = PulsingGlowBox::glowAt(1.0, QColor::fromRgba(PulsingGlowBox::kGold));
  EXPECT_NEAR(full.color.alphaF(), 0.8, 0.01);
  EXPECT_DOUBLE_EQ(full.spreadRadius, 4);
  EXPECT_DOUBLE_EQ(full.blurRadius, 22);
  const BoxShadow low = PulsingGlowBox::glowAt(0.0, QColor::fromRgba(PulsingGlowBox::kGold));
  EXPECT_NEAR(low.color.alphaF(), 0.35, 0.01);
  EXPECT_DOUBLE_EQ(low.spreadRadius, 1);
  EXPECT_DOUBLE_EQ(low.blurRadius, 8);
}

}  // namespace
}  // namespace zv
