#pragma once

#include <vector>

#include "screenshot_sheet.h"

namespace zv::screenshots {

// The people at the table: the avatar paper doll on both bodies, its portrait crops, every shipped
// opponent's portrait and the player panels' portrait frames in both themes.
std::vector<Scene> portraitScenes();

}  // namespace zv::screenshots
