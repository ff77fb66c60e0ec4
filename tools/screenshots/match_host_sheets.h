#pragma once

#include <vector>

#include "screenshot_sheet.h"

namespace zv::screenshots {

// The match host against the computer over the shipped cards: a match in the human's main phase of
// the second cycle with the host's side panel, without a saved avatar and with one on the human's
// card, a tribute summon waiting for its second sacrifice, and the error view of a match that could
// not be built.
std::vector<Scene> matchHostScenes();

}  // namespace zv::screenshots
