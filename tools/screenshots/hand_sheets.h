#pragma once

#include <vector>

#include "screenshot_sheet.h"

namespace zv::screenshots {

// The hand strip in the match screen (a selection, the story glow and hint, a discard cost, a row
// too long for the strip, an empty hand in set-up), the hand-limit discard dialog and the scrap
// pile dialog.
std::vector<Scene> handScenes();

}  // namespace zv::screenshots
