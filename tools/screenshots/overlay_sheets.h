#pragma once

#include <vector>

#include "screenshot_sheet.h"

namespace zv::screenshots {

// The unit overlays over board cells: kill stacks fresh and steady, buffs, debuffs and shields.
std::vector<Scene> overlayScenes();

}  // namespace zv::screenshots
