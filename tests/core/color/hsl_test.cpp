/*
 * Checks the conversion between ARGB colours and hue, saturation and lightness. One parameterised
 * test sets a colour's lightness and compares the exact result; the others look at the components
 * themselves, the way back to ARGB and lightness values out of range. Colours are compared bit for
 * bit, alpha included, while most components allow a small tolerance.
 */
#include "core/color/hsl.h"
#include "support/param_names.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

struct LightnessCase {
  Argb color;
  Argb atDarkTone;
  // GoogleTest finds this function by argument lookup and prints the case with it. The stream is
  // set back to decimal because std::hex would stay in force for later output.
  friend void PrintTo(const LightnessCase& c, std::ostream* out) { *out << "argb " << std::hex << c.color << std::dec; }
};

class HslLightnessTest : public ::testing::TestWithParam<LightnessCase> {};

// The speakers' colours shaded to lightness 0.35, as the dialogue's name tabs and borders show
// them; the expected tones come from an independent HSL conversion, halves rounded up (178.5 is
// 0xB3).
TEST_P(HslLightnessTest, KeepsHueAndSaturationAndAlpha) {
  EXPECT_EQ(withLightness(GetParam().color, 0.35), GetParam().atDarkTone) << std::hex << GetParam().color;
}

// Without saturation all three channels equal the lightness: 0.35 × 255 = 89.25, which rounds to
// 89 or 0x59.
INSTANTIATE_TEST_SUITE_P(SpeakerColours, HslLightnessTest,
                         ::testing::Values(LightnessCase{0xFFE91E63, 0xFFA31042}, LightnessCase{0xFF9C27B0, 0xFF822092},
                                           LightnessCase{0xFFFFEB3B, 0xFFB3A000}, LightnessCase{0xFF2196F3, 0xFF0962A9},
                                           LightnessCase{0xFF4CAF50, 0xFF367C39},
                                           // Greys, black and white have no hue: they become mid grey.
                                           LightnessCase{0xFF9E9E9E, 0xFF595959}, LightnessCase{0xFFFFFFFF, 0xFF595959},
                                           LightnessCase{0xFF000000, 0xFF595959},
                                           LightnessCase{0x80FF0000, 0x80B30000}),
                         zv::test::printedName);

TEST(HslColor, ReadsHueSaturationAndLightnessOfEachSextant) {
  const HslColor pink = HslColor::fromArgb(0xFFE91E63);
  // Red is 233, green 30 and blue 99, so the hue is 60 × (30 − 99) / 203 = −20.394, and adding 360
  // gives 339.606.
  EXPECT_NEAR(pink.hue, 339.606, 1e-3) << "a red-dominant colour with more blue than green wraps below 360";
  EXPECT_NEAR(pink.saturation, 0.8219, 1e-4);
  EXPECT_NEAR(pink.lightness, 0.5157, 1e-4);
  EXPECT_NEAR(HslColor::fromArgb(0xFF00FF00).hue, 120.0, 1e-9);
  EXPECT_NEAR(HslColor::fromArgb(0xFF0000FF).hue, 240.0, 1e-9);
  const HslColor white = HslColor::fromArgb(0xFFFFFFFF);
  // Exact on purpose: white has no spread between its channels, and the usual saturation formula
  // would divide 0 by 0 here.
  EXPECT_EQ(white.saturation, 0.0);
  EXPECT_EQ(white.lightness, 1.0);
}

TEST(HslColor, ComesBackToTheSameColourAndClampsTheLightness) {
  // The fourth colour has alpha 0, which must survive the round trip like the other channels.
  for (Argb color : {0xFFE91E63u, 0xFF006064u, 0xFF4A148Cu, 0x00123456u, 0xFFFF6F00u})
    EXPECT_EQ(HslColor::fromArgb(color).toArgb(), color) << std::hex << color;
  EXPECT_EQ(withLightness(0xFF2196F3, 1.5), 0xFFFFFFFFu);
  EXPECT_EQ(withLightness(0xFF2196F3, -1.0), 0xFF000000u);
}

}  // namespace
}  // namespace zv
