#pragma once

#include <vector>

#include "screenshot_sheet.h"

namespace zv::screenshots {

// The match board's grid of cells at three moments of a match: a battle turn with the acting
// unit's moves, attack targets and the hover preview; a Moon turn with fog, a remembered building,
// bushes and a stealthed unit; and a main phase choosing tributes while a large summon waits for
// its cells.
std::vector<Scene> boardCellScenes();

}  // namespace zv::screenshots
