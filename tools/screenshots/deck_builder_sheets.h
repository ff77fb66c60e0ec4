#pragma once

#include <vector>

#include "screenshot_sheet.h"

namespace zv::screenshots {

// The deck builder's card browser over the shipped catalogue (a filtered grid with badges and a
// hovered tile, both empty views) and the card preview overlay of each kind of card.
std::vector<Scene> deckBuilderScenes();

}  // namespace zv::screenshots
