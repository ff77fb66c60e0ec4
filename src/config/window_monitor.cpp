/*
 * Turns a display number given as text into screen edges: the parser yields a number from 1 up,
 * which the second function checks against the display list.
 */
#include "config/window_monitor.h"

#include <charconv>

#include "core/text/text_utils.h"

namespace zv {

std::optional<int> parseMonitorIndex(std::string_view text) {
  text = trimWhitespace(text);
  // std::from_chars takes no plus sign, so "+2" becomes "2" first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  int index = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, index);
  // In "2x" parsing stops before the x, so ptr differs from end and the text is refused.
  if (ec != std::errc() || ptr != end || index <= 0) return std::nullopt;
  return index;
}

std::optional<WindowBounds> boundsForMonitor(int index, const std::vector<DisplayInfo>& displays) {
  if (index < 1 || static_cast<std::size_t>(index) > displays.size()) return std::nullopt;
  const auto& display = displays[static_cast<std::size_t>(index - 1)];
  const auto origin = display.visiblePosition.value_or(DisplayPoint{});
  const auto size = display.visibleSize.value_or(display.size);
  return WindowBounds{origin.x, origin.y, origin.x + size.width, origin.y + size.height};
}

}  // namespace zv
