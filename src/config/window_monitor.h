#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace zv {

struct DisplayPoint {
  double x = 0;
  double y = 0;
};

struct DisplaySize {
  double width = 0;
  double height = 0;
};

// One display as the platform lists it. The work area (without task bars) may be unknown.
struct DisplayInfo {
  DisplaySize size;
  std::optional<DisplayPoint> visiblePosition;
  std::optional<DisplaySize> visibleSize;
};

// A window rectangle in screen coordinates.
struct WindowBounds {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
  bool operator==(const WindowBounds&) const = default;
};

// The display number of WINDOW_MONITOR (counted from 1); nullopt for an empty text, a text that
// is not an integer, or a number below 1.
std::optional<int> parseMonitorIndex(std::string_view text);

// The work area of display `index` (counted from 1): its visible position (0,0 when unknown) and
// visible size (its full size when unknown). Nullopt when there is no such display.
std::optional<WindowBounds> boundsForMonitor(int index, const std::vector<DisplayInfo>& displays);

}  // namespace zv
