#pragma once

#include <vector>

#include "screenshot_sheet.h"

namespace zv::screenshots {

// The story's dialogue and scene views over the shipped backgrounds: portraits with a speaker's tab,
// a narrator's line, a choice with one option under the pointer, both kinds of question, every
// background with three characters on its stage, a captioned illustration at the top and the box
// of an illustration that could not be found.
std::vector<Scene> storyScenes();

}  // namespace zv::screenshots
