#pragma once

#include <vector>

#include "screenshot_sheet.h"

namespace zv::screenshots {

// The login screen in both modes and with a failure, and the online hub signed out, signed in
// with a running match to rejoin and its decks, and with the lobby name prompt.
std::vector<Scene> onlineHubScenes();

}  // namespace zv::screenshots
