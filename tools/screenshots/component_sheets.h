#pragma once

#include <vector>

#include "screenshot_sheet.h"

namespace zv::screenshots {

// The shared components of the screens, one or more sheets each.
std::vector<Scene> componentScenes();

}  // namespace zv::screenshots
