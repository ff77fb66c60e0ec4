#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "core/platform/window_manager.h"

namespace zv {

// The display number of WINDOW_MONITOR (counted from 1); nullopt for an empty text, a text that
// is not an integer, or a number below 1.
std::optional<int> parseMonitorIndex(std::string_view text);

// The work area of display `index` (counted from 1): its visible position (0,0 when unknown) and
// visible size (its full size when unknown). Nullopt when there is no such display.
std::optional<WindowBounds> boundsForMonitor(int index, const std::vector<DisplayInfo>& displays);

}  // namespace zv
