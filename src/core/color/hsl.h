#pragma once

#include "core/color/argb.h"

namespace zv {

// A colour as hue (degrees, 0 up to 360), saturation and lightness (0 to 1) with its alpha (0 to
// 1): the form in which the screens shade a character's colour to a darker or lighter tone of the
// same hue. Grey colours have hue and saturation 0.
struct HslColor {
  double alpha = 1.0;
  double hue = 0.0;
  double saturation = 0.0;
  double lightness = 0.0;

  static HslColor fromArgb(Argb color);
  // Each channel rounded to the nearest of its 256 steps.
  Argb toArgb() const;
  // The same colour at `lightness`, clamped to 0..1.
  HslColor withLightness(double lightness) const;
};

// `color` with its lightness set to `lightness`, its hue, saturation and alpha kept.
Argb withLightness(Argb color, double lightness);

}  // namespace zv
