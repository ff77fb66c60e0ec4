#pragma once

#include <vector>

#include "screenshot_sheet.h"

namespace zv::screenshots {

// The timed overlays of the match over a dark board, each caught while fully shown: the phase
// announcement, the card activation announcement and the draw banners.
std::vector<Scene> timedOverlayScenes();

}  // namespace zv::screenshots
