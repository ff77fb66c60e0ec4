#pragma once

#include <vector>

#include "screenshot_sheet.h"

namespace zv::screenshots {

// The match board's grid of cells at four moments of a match: a battle turn with the acting
// unit's moves and the hover preview; a Moon turn with fog, remembered buildings, bushes and a
// stealthed unit; a large summon waiting for its cells; and a choice of tributes.
std::vector<Scene> boardCellScenes();

}  // namespace zv::screenshots
