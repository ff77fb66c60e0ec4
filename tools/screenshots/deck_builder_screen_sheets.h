#pragma once

#include <vector>

#include "screenshot_sheet.h"

namespace zv::screenshots {

// The deck builder screen over the shipped catalogue: its three layouts, the loading and failed
// views, the preview over it, and each of its dialogs.
std::vector<Scene> deckBuilderScreenScenes();

}  // namespace zv::screenshots
