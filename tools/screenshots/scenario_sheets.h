#pragma once

#include <vector>

#include "screenshot_sheet.h"

namespace zv::screenshots {

// The scenario browser over the shipped library (every scenario, narrowed by a category and a
// search, narrowed to nothing, and its help dialog) and the scenario host over the shipped cards: a
// scenario in play, a tribute summon waiting for its second sacrifice, the end views of a completed
// and a failed scenario, and the error view of one that could not start.
std::vector<Scene> scenarioScenes();

}  // namespace zv::screenshots
