#pragma once

#include <vector>

#include "screenshot_sheet.h"

namespace zv::screenshots {

// The match screen full size at the moments a match passes through: the mulligan, a main phase
// with a unit selected and its move cells shown, a spell being aimed, a battle turn with its
// popup, the result; and the frame's own effects: the glow of a shift into the Moon at its height
// and a tutorial pointing at the hand.
std::vector<Scene> matchScreenScenes();

}  // namespace zv::screenshots
