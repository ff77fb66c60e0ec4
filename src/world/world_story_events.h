#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "core/json/json.h"
#include "game/story/story_script.h"

// Story events: dialogues the world starts by itself once their condition holds (an arrival, a
// day, a flag), one JSON file each under "assets/story_events/".
namespace zv::world {

struct StoryEvent {
  // The event's name, and the order in which the events are checked.
  std::string id;
  // The world condition under which it starts; none starts it at the first check.
  std::optional<std::string> when;
  std::vector<StoryBeat> beats;
  // A once-only event fires one time, setting the world flag "event." + id.
  bool once = true;

  // Keys "id" (the asset path when absent), "when", "beats" (in the world beat format) and "once"
  // (true). A key of the wrong kind throws JsonTypeError naming it.
  static StoryEvent fromJson(const Json& json, const std::string& assetPath);

  // The world flag that marks a once-only event as fired.
  std::string firedFlag() const { return "event." + id; }
};

// Every ".json" asset under "assets/story_events/" of the process-wide asset bundle, sorted by id
// in text order, events of one id in listing order. A file that cannot be read, decoded or built is
// skipped without a word, so this never fails.
Task<std::vector<StoryEvent>> loadStoryEvents();

}  // namespace zv::world
