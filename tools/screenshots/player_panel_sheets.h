#pragma once

#include <vector>

#include "screenshot_sheet.h"

namespace zv::screenshots {

// The player panel column in the match screen and at several heights, its info cards, Flow
// displays and socket zones in their states.
std::vector<Scene> playerPanelScenes();

}  // namespace zv::screenshots
