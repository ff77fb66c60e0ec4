#pragma once

#include <vector>

#include "screenshot_sheet.h"

namespace zv::screenshots {

// The world view over the shipped zones: each outdoor zone at dawn, midday, dusk and night, the
// interiors, the collision overlay, a tap walk with its path and goal, and people with an emote
// beside a lit marker.
std::vector<Scene> worldScenes();

}  // namespace zv::screenshots
