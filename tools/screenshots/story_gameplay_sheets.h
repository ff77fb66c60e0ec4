#pragma once

#include <vector>

#include "screenshot_sheet.h"

namespace zv::screenshots {

// The story gameplay screen: loading, the error page, a scene with two characters, an
// illustration and the debug panel, the completion and exit dialogs, and a story battle in its
// briefing and at END TURN glowing, each with the story's line over the board.
std::vector<Scene> storyGameplayScenes();

}  // namespace zv::screenshots
