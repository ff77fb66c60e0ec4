/*
 * Converts packed ARGB to HSL and back, so that a colour's lightness can be changed alone.
 * Channels are worked on as fractions of 1 and rounded to bytes only when packed again.
 */
#include "core/color/hsl.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace zv {

namespace {

double unitChannel(Argb color, int shift) { return static_cast<double>((color >> shift) & 0xFFu) / 255.0; }

// Clamped first, since a value above 255 would spill into the neighbouring channel's bits.
std::uint32_t unitToByte(double unit) {
  return static_cast<std::uint32_t>(std::lround(std::clamp(unit, 0.0, 1.0) * 255.0));
}

// The remainder that is never negative, so hues below 0 wrap into 0..360.
double nonNegativeRest(double value, double modulus) {
  // `fmod` keeps the sign of `value`: -1 over 6 gives -1, which becomes 5.
  const double rest = std::fmod(value, modulus);
  return rest < 0 ? rest + modulus : rest;
}

}  // namespace

HslColor HslColor::fromArgb(Argb color) {
  const double red = unitChannel(color, 16);
  const double green = unitChannel(color, 8);
  const double blue = unitChannel(color, 0);
  const double max = std::max({red, green, blue});
  const double min = std::min({red, green, blue});
  const double delta = max - min;

  double hue = 0.0;
  if (delta > 0.0) {
    // Exact comparison works because `max` is a copy of one channel. With red largest and blue
    // above green the quotient is negative and wraps to just below 360 degrees.
    if (max == red)
      hue = 60.0 * nonNegativeRest((green - blue) / delta, 6.0);
    else if (max == green)
      hue = 60.0 * ((blue - red) / delta + 2.0);
    else
      hue = 60.0 * ((red - green) / delta + 4.0);
  }
  const double lightness = (max + min) / 2.0;
  // The widest gap between channels this lightness allows; it is 0 for black and white, where
  // dividing would fail.
  const double spread = 1.0 - std::abs(2.0 * lightness - 1.0);
  const double saturation = spread > 0.0 ? std::clamp(delta / spread, 0.0, 1.0) : 0.0;
  return HslColor{.alpha = static_cast<double>(argbAlpha(color)) / 255.0,
                  .hue = hue,
                  .saturation = saturation,
                  .lightness = lightness};
}

Argb HslColor::toArgb() const {
  // Hue 210, saturation 0.5 and lightness 0.4 give chroma 0.4, secondary 0.2 and match 0.2; the
  // fourth sector then yields red 0.2, green 0.4, blue 0.6, or bytes 51, 102, 153.
  const double chroma = (1.0 - std::abs(2.0 * lightness - 1.0)) * saturation;
  const double h = nonNegativeRest(hue, 360.0);
  const double secondary = chroma * (1.0 - std::abs(nonNegativeRest(h / 60.0, 2.0) - 1.0));
  const double match = lightness - chroma / 2.0;
  double red = 0.0;
  double green = 0.0;
  double blue = 0.0;
  if (h < 60.0) {
    red = chroma;
    green = secondary;
  } else if (h < 120.0) {
    red = secondary;
    green = chroma;
  } else if (h < 180.0) {
    green = chroma;
    blue = secondary;
  } else if (h < 240.0) {
    green = secondary;
    blue = chroma;
  } else if (h < 300.0) {
    red = secondary;
    blue = chroma;
  } else {
    red = chroma;
    blue = secondary;
  }
  return (unitToByte(alpha) << 24) | (unitToByte(red + match) << 16) | (unitToByte(green + match) << 8) |
         unitToByte(blue + match);
}

HslColor HslColor::withLightness(double value) const {
  HslColor copy = *this;
  copy.lightness = std::clamp(value, 0.0, 1.0);
  return copy;
}

// A grey stays grey, its saturation being 0: opaque white at 0.5 becomes 0xFF808080.
Argb withLightness(Argb color, double lightness) { return HslColor::fromArgb(color).withLightness(lightness).toArgb(); }

}  // namespace zv
