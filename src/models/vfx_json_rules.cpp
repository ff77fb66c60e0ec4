/*
 * Writes colours as hexadecimal text; widths pad with zeros, so rgbText turns 0x800000FF into
 * "#0000ff".
 */
#include "models/vfx_json_rules.h"

#include <fmt/format.h>

namespace zv::vfx_json {

std::string argbText(Argb color) { return fmt::format("#{:08x}", color); }

std::string argbShortText(Argb color) { return fmt::format("#{:x}", color); }

std::string rgbText(Argb color) { return fmt::format("#{:06x}", color & 0x00FFFFFFu); }

}  // namespace zv::vfx_json
