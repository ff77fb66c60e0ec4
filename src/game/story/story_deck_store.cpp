#include "game/story/story_deck_store.h"

#include <exception>
#include <utility>

#include "core/platform/preferences.h"

namespace zv {

Task<StoryDecks> StoryDeckStore::load() {
  StoryDecks decks;
  try {
    const auto& preferences = Preferences::instance();
    auto names = preferences.getStringList(kNamesKey);
    auto active = preferences.getString(kActiveKey);
    // A key that holds a value of another type spoils the pair, like a failed read.
    const bool wellFormed =
        (names || !preferences.contains(kNamesKey)) && (active || !preferences.contains(kActiveKey));
    if (wellFormed)
      decks =
          StoryDecks{.names = std::move(names).value_or(std::vector<std::string>{}), .activeName = std::move(active)};
  } catch (const std::exception&) {
    decks = StoryDecks{};
  }
  co_return decks;
}

Task<void> StoryDeckStore::persist(std::vector<std::string> names, std::optional<std::string> activeName) {
  try {
    auto& preferences = Preferences::instance();
    preferences.setStringList(kNamesKey, names);
    if (activeName && !activeName->empty())
      preferences.setString(kActiveKey, *activeName);
    else
      preferences.remove(kActiveKey);
  } catch (const std::exception&) {
    // The deck builder persists the names again after its next change.
  }
  co_return;
}

Task<std::optional<std::string>> StoryDeckStore::activeDeck() {
  std::optional<std::string> name;
  try {
    name = Preferences::instance().getString(kActiveKey);
  } catch (const std::exception&) {
    name.reset();
  }
  co_return name;
}

}  // namespace zv
