#pragma once

#include <vector>

#include "screenshot_sheet.h"

namespace zv::screenshots {

// The online test harness over a scripted account service and the in-memory game server: its set-up
// page, a start waiting for the match with its log, the error page of a refused login, and the
// viewer's match a few turns in with the log strip below.
std::vector<Scene> onlineBotTestScenes();

}  // namespace zv::screenshots
