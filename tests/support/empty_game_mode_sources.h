#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "match_setup/game_mode_dialog_state.h"

namespace zv::test {

// What the main menu's game mode dialog reads when a suite has no decks and no opponents for it.
inline GameModeDialogSources emptyGameModeSources() {
  GameModeDialogSources sources;
  sources.decks = []() -> Task<std::vector<Json>> { co_return std::vector<Json>{}; };
  sources.deck = [](std::int64_t) -> Task<std::optional<SavedDeck>> { co_return std::nullopt; };
  sources.personalities = []() -> Task<std::vector<AIPersonalityRef>> { co_return std::vector<AIPersonalityRef>{}; };
  return sources;
}

}  // namespace zv::test
