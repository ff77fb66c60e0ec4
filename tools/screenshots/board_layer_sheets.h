#pragma once

#include <vector>

#include "screenshot_sheet.h"

namespace zv::screenshots {

// The board's layers over its cells and its camera: a 20 × 20 board in the camera with both
// scrollbars, and a standard board with a unit walking between two cells, large units (the
// selected one glowing, an enemy seen by one of its cells) and their overlays and a hitsplat.
std::vector<Scene> boardLayerScenes();

}  // namespace zv::screenshots
