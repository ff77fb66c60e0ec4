#pragma once

#include <vector>

#include "screenshot_sheet.h"

namespace zv::screenshots {

// The story menus: the home, the new game screen with its warning, the save slots (none, three),
// the episode list (full and demo) and an episode's options sheet.
std::vector<Scene> storyMenuScenes();

}  // namespace zv::screenshots
