#pragma once

#include <vector>

#include "screenshot_sheet.h"

namespace zv::screenshots {

// The feedback drawn over a board in battle: unit overlays, effects with particles and a suit mark,
// hitsplats and a "TRIGGERED!" popup.
std::vector<Scene> boardFeedbackScenes();

}  // namespace zv::screenshots
