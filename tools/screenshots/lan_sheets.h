#pragma once

#include <vector>

#include "screenshot_sheet.h"

namespace zv::screenshots {

// The LAN screens over the in-memory network: the hub with its panels side by side and, narrow,
// stacked; the host waiting, connected and failed; the join list empty, with two games, and with
// an error in its red box.
std::vector<Scene> lanScenes();

}  // namespace zv::screenshots
