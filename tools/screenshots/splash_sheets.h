#pragma once

#include <vector>

#include "screenshot_sheet.h"

namespace zv::screenshots {

// The splash screen full size: waiting with its loading line, ready with the prompt, in a demo
// build with its badge, part-way through its exit, and with the message of a failed start.
std::vector<Scene> splashScenes();

}  // namespace zv::screenshots
