#pragma once

#include <vector>

#include "screenshot_sheet.h"

namespace zv::screenshots {

// The settings screen in a debug build with the stream cursor on, and in a demo build; the layout
// editor on the balanced preset, and unlocked on a custom layout just saved; the prototype board
// in play with a refused card and with a unit chosen, and on its error page.
std::vector<Scene> settingsScenes();

}  // namespace zv::screenshots
