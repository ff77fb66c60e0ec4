#pragma once

#include <vector>

#include "screenshot_sheet.h"

namespace zv::screenshots {

// The side panel's parts: the status panel in every kind of match and phase, the Sun/Moon bar
// flashing, and the spectator's vision toggle.
std::vector<Scene> sidePanelScenes();

}  // namespace zv::screenshots
