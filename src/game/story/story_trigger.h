#pragma once

#include <optional>
#include <string_view>

#include "game/core/models/game_enums.h"
#include "game/story/story_event.h"
#include "game/story/story_script.h"

namespace zv {

// Whether a battle beat's trigger fires for a match event. Pure: it reads both records and
// nothing else. The story's own side is player 1, its opponent player 2; every text comparison is
// exact.
class TriggerMatcher {
 public:
  TriggerMatcher() = delete;  // a namespace of rules, never an object

  static bool matches(const StoryTrigger& trigger, const StoryGameEvent& event);

  // The side test: "player" is player 1, "opponent" player 2, "any" either, and an event that
  // belongs to no side matches only "any". Any other text never matches.
  static bool _matchesPlayer(std::string_view player, std::optional<Player> eventPlayer);
};

}  // namespace zv
