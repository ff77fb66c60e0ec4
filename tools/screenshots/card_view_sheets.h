#pragma once

#include <vector>

#include "screenshot_sheet.h"

namespace zv::screenshots {

// The card and unit views: a hand of card tiles, the card detail for a unit, a spell and a
// structure, and unit tiles in every highlight.
std::vector<Scene> cardViewScenes();

}  // namespace zv::screenshots
