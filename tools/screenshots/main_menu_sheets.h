#pragma once

#include <vector>

#include "screenshot_sheet.h"

namespace zv::screenshots {

// The main menu full size in a debug, a demo and a release build, rising in and leaving for the
// splash, and the game mode dialog over it: the debug set-up with a saved deck and an opponent
// chosen, and the demo set-up on its first choices.
std::vector<Scene> mainMenuScenes();

}  // namespace zv::screenshots
