#pragma once

#include <vector>

#include "screenshot_sheet.h"

namespace zv::screenshots {

// The match screen's banners and overlays over a dark board: the set-up and remote banners, the
// mulligan banner (full and compact), the battle banner, the targeting strips, the response and
// standby prompts, the Sun and Moon shift, the layout settings overlay and the pre-battle intro.
std::vector<Scene> overlayStackScenes();

}  // namespace zv::screenshots
