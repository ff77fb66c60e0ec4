#pragma once

#include <vector>

#include "screenshot_sheet.h"
#include "sheets_storage.h"

namespace zv::screenshots {

// The world view over the shipped zones: each outdoor zone at dawn, midday, dusk and night, the
// interiors, the collision overlay, a tap walk with its path and goal, and people with an emote
// beside a lit marker.
std::vector<Scene> worldScenes();

// The world's stores for one scene or benchmark: preferences of its own (persistence off) and a
// database in a fresh folder.
using WorldSheetsStorage = SheetsStorage;

}  // namespace zv::screenshots
