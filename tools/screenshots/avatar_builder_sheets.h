#pragma once

#include <vector>

#include "screenshot_sheet.h"

namespace zv::screenshots {

// The avatar builder over the shipped avatar catalogue: a new player's empty avatar, a dressed one
// with a search, an empty slot, a search that finds nothing, the saved message and its two
// questions.
std::vector<Scene> avatarBuilderScenes();

}  // namespace zv::screenshots
