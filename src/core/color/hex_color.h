#pragma once

#include <optional>
#include <string_view>

#include "core/color/argb.h"

namespace zv {

// A colour from the hexadecimal digits of a data file's colour text, its "#" already dropped:
// exactly six digits are RRGGBB and opaque; any other count is read whole as an ARGB number, so
// eight digits are AARRGGBB and three give alpha 0. Either case; up to 16 digits, of which the colour
// keeps the low 32 bits. Nullopt for no digits, more than 16 or anything not hexadecimal.
std::optional<Argb> argbFromHexDigits(std::string_view digits);

}  // namespace zv
