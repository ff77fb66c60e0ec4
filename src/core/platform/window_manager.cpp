/*
 * Imitates a window by keeping the last values it was given and appending one text per window
 * command to a single log, in call order. Display queries are not logged.
 */
#include "core/platform/window_manager.h"

#include <stdexcept>

#include <fmt/format.h>

namespace zv {

void MemoryWindowManager::ensureInitialized() { _calls.emplace_back("initialize"); }

// Leaving full screen adds no "windowed" entry; the default options log only "ready 1280x720
// centred".
void MemoryWindowManager::readyToShow(const WindowShowOptions& options) {
  _fullScreen = false;
  _titleBarHidden = options.titleBarHidden;
  _options = options;
  _calls.push_back(
      fmt::format("ready {}x{}{}", options.size.width, options.size.height, options.centred ? " centred" : ""));
}

std::vector<DisplayInfo> MemoryWindowManager::allDisplays() const {
  if (!_listError.empty()) throw std::runtime_error(_listError);
  return _displays;
}

// Fails independently of allDisplays, which has its own error text and returns an empty list
// without throwing. The first display counts as the primary.
DisplayInfo MemoryWindowManager::primaryDisplay() const {
  if (!_primaryError.empty()) throw std::runtime_error(_primaryError);
  if (_displays.empty()) throw std::runtime_error("no display");
  return _displays.front();
}

void MemoryWindowManager::setBounds(const WindowBounds& bounds) {
  _bounds = bounds;
  // Logged as origin and size, not corners: left 100, top 50, right 900, bottom 650 gives "bounds
  // 100,50 800x600".
  _calls.push_back(fmt::format("bounds {},{} {}x{}", bounds.left, bounds.top, bounds.right - bounds.left,
                               bounds.bottom - bounds.top));
}

void MemoryWindowManager::show() {
  _shown = true;
  _calls.emplace_back("show");
}

void MemoryWindowManager::focus() { _calls.emplace_back("focus"); }

void MemoryWindowManager::setTitleBarHidden(bool hidden) {
  _titleBarHidden = hidden;
  _calls.emplace_back(hidden ? "title bar hidden" : "title bar shown");
}

void MemoryWindowManager::setFullScreen(bool on) {
  _fullScreen = on;
  _calls.emplace_back(on ? "full screen" : "windowed");
}

}  // namespace zv
