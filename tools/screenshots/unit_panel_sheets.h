#pragma once

#include <vector>

#include "screenshot_sheet.h"

namespace zv::screenshots {

// The info panel's unit and tile views: the match screen with one of the player's units selected;
// a sheet of the unit views side by side at the region's own size (an own hero with every section,
// an enemy in sight, in fog and never seen), from the top and scrolled to their ends; and a sheet of
// the tile views (a bridged river with traps, a remembered castle, a field out of sight).
std::vector<Scene> unitPanelScenes();

}  // namespace zv::screenshots
