#pragma once

#include <cstddef>
#include <vector>

#include "game/story/story_script.h"
#include "game/story/story_state.h"

namespace zv {

// Whether the choice panel offers a choice: one without a condition always; "flag:x" only while x
// is set and "!flag:x" only while it is not. Any other condition ("var:" forms included, which the
// story engine weighs itself) never hides a choice.
bool isChoiceVisible(const StoryChoice& choice, const StoryTextSet& flags);

// The places in `choices` of the choices offered, in list order. The panel numbers and reports a
// choice by its place in the full list, so a hidden first choice leaves the first button reading 2.
std::vector<std::size_t> offeredChoiceIndices(const std::vector<StoryChoice>& choices, const StoryTextSet& flags);

}  // namespace zv
