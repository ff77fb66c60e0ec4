#pragma once

#include <vector>

#include "screenshot_sheet.h"

namespace zv::screenshots {

// The match of two computer opponents over the shipped cards and personalities: the setup page with
// both sides chosen and with player 1 left to chance, the loading view, the match running and
// paused, the countdown to the next match after a game over, and the error view of a match that
// could not be built.
std::vector<Scene> aiVsAiScenes();

}  // namespace zv::screenshots
