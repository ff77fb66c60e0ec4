#pragma once

#include <vector>

#include "screenshot_sheet.h"

namespace zv::screenshots {

// The ways into an online match: the matchmaking screen searching and failed with "Retry", the
// lobby host waiting for a guest, and the lobby browser with lobbies, empty and joining.
std::vector<Scene> onlineMatchScenes();

}  // namespace zv::screenshots
