#pragma once

#include <vector>

#include "screenshot_sheet.h"

namespace zv::screenshots {

// The Joker's Gambit dialog over the match: mid-reveal, a win with cards being chosen, and a loss.
std::vector<Scene> gambitScenes();

}  // namespace zv::screenshots
