#pragma once

#include <vector>

#include "screenshot_sheet.h"

namespace zv::screenshots {

// The story deck builder over the shipped catalogue and a collection some way into the world: its
// saved deck chips, a first visit, a filter, the preview and the narrow layout.
std::vector<Scene> storyDeckBuilderScenes();

}  // namespace zv::screenshots
