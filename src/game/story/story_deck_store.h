#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/async/task.h"

namespace zv {

// The names of the campaign player's story decks and which of them is active.
struct StoryDecks {
  std::vector<std::string> names{};
  std::optional<std::string> activeName{};

  bool operator==(const StoryDecks&) const = default;
};

// Keeps the story deck names in the process-wide preferences; the decks themselves are saved
// decks of the local database under those names. The store never reports a failure: a read that
// fails gives no decks, a write that fails is dropped.
class StoryDeckStore {
 public:
  static constexpr std::string_view kNamesKey = "story_deck_names_v1";
  static constexpr std::string_view kActiveKey = "story_active_deck_v1";

  StoryDeckStore() = delete;  // a set of operations on the preferences, with no state of its own

  // The names (none stored gives an empty list) and the active name. Any failure, a stored value
  // of the wrong type included, gives no names and no active deck.
  static Task<StoryDecks> load();
  // Writes the names, then the active name; no active name, or an empty one, removes the key.
  static Task<void> persist(std::vector<std::string> names, std::optional<std::string> activeName);
  // The active deck's name; none when there is none or it cannot be read.
  static Task<std::optional<std::string>> activeDeck();
};

}  // namespace zv
