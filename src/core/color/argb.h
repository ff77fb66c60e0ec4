#pragma once

#include <cstdint>

namespace zv {

// A colour as 0xAARRGGBB. The presentation layers pass colours in this form; the painters turn
// them into their toolkit's colour at the last moment.
using Argb = std::uint32_t;

constexpr Argb kOpaqueWhite = 0xFFFFFFFF;

constexpr std::uint32_t argbAlpha(Argb color) { return color >> 24; }

// The same colour with its alpha replaced by `opacity` (0..1, clamped): the red, green and blue
// stay as they are.
constexpr Argb withOpacity(Argb color, double opacity) {
  const double clamped = opacity < 0.0 ? 0.0 : (opacity > 1.0 ? 1.0 : opacity);
  const auto alpha = static_cast<std::uint32_t>(clamped * 255.0 + 0.5);
  return (alpha << 24) | (color & 0x00FFFFFFu);
}

}  // namespace zv
