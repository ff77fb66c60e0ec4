#pragma once

#include <vector>

#include "screenshot_sheet.h"

namespace zv::screenshots {

// The action popups over the match screen: a hand card's and a socketed card's, the socket slot
// chooser, the battle turn's actions with their attack type, items and cost choices, the enemy and
// berserked read-outs, and the main-phase unit, discard choice and wall popups.
std::vector<Scene> selectionPopupScenes();

}  // namespace zv::screenshots
