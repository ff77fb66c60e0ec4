#pragma once

#include <vector>

#include "screenshot_sheet.h"

namespace zv::screenshots {

// The deck builder's deck panel over shipped cards: a valid 60-card deck at the top and scrolled
// to its cards with a row of three copies under the pointer; the waiting ring, an empty deck and
// a deck with two errors; the champion, castle and relic rows chosen and not, with their open
// lists and a relic with and without effect texts; and the kit's confirmation dialogs: "Clear All
// Cards?" over the panel and a three-button question.
std::vector<Scene> deckPanelScenes();

}  // namespace zv::screenshots
