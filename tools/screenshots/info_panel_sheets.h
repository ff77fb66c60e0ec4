#pragma once

#include <vector>

#include "screenshot_sheet.h"

namespace zv::screenshots {

// The match screen's info panel: on the full screen in set-up, with a hand card selected and with
// an opponent's card opened; and a sheet of its views side by side at the region's own size, from
// the top and scrolled to their ends.
std::vector<Scene> infoPanelScenes();

}  // namespace zv::screenshots
