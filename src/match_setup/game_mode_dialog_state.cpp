/*
 * Keeps the picks made in the game mode dialog, builds the selection a match starts from, and
 * prepares the rows, preview and subtitles the view draws. loadData and chooseDeck are coroutines:
 * they read through the injected sources into locals and store the results only after their last
 * wait, once they have seen that the dialog is still open. The other choices apply at once. A
 * stored list or choice ends in changed(), which calls the view's callback. Saved deck rows are
 * read leniently, so a field of the wrong type counts as missing.
 */
#include "match_setup/game_mode_dialog_state.h"

#include <algorithm>
#include <exception>

#include "core/json/json.h"
#include "core/log/log.h"
#include "data/database_helper.h"
#include "game/ai/ai_personality_manager.h"

namespace zv {

namespace {

constexpr int kMaxStars = 5;

// A number stored as text or as a float, such as "60" or 60.0, gives none rather than an
// exception.
std::optional<std::int64_t> integerField(const Json& row, const char* key) {
  const auto it = row.find(key);
  if (it == row.end() || !it->is_number_integer()) return std::nullopt;
  return it->get<std::int64_t>();
}

std::optional<std::string> textField(const Json& row, const char* key) {
  const auto it = row.find(key);
  if (it == row.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

GameModeDialogLayout GameModeDialogLayout::forWindow(double width, double height) {
  GameModeDialogLayout layout;
  // A height of 720 gives 0.8; 400 would give 0.44 and is held at 0.5.
  layout.scale = std::clamp(height / 900.0, 0.5, 1.0);
  layout.compact = height < 500;
  layout.veryCompact = height < 400;
  // The lower bound wins over the window's share: a 300 wide window gives 270, raised to 280.
  layout.width = std::clamp(0.9 * width, 280.0, 420.0);
  layout.maxHeight = 0.85 * height;
  layout.scrolls = !layout.veryCompact;
  return layout;
}

GameModeDialogSources GameModeDialogSources::shipped() {
  GameModeDialogSources sources;
  sources.decks = []() -> Task<std::vector<Json>> { co_return co_await DatabaseHelper::instance().getAllDecks(); };
  sources.deck = [](std::int64_t deckId) -> Task<std::optional<SavedDeck>> {
    co_return co_await DatabaseHelper::instance().loadDeckById(deckId);
  };
  sources.personalities = []() -> Task<std::vector<AIPersonalityRef>> {
    auto& catalogue = AIPersonalityManager::instance();
    // The catalogue must finish loading before its enabled entries are read.
    co_await catalogue.loadAll();
    co_return catalogue.enabled();
  };
  return sources;
}

GameModeDialogState::GameModeDialogState(GameModeDialogSources sources) : _sources(std::move(sources)) {}

Task<void> GameModeDialogState::loadData() {
  // Both results wait in locals, so a failure of the second read also discards the decks already
  // fetched.
  std::vector<Json> decks;
  std::vector<AIPersonalityRef> personalities;
  try {
    decks = co_await _sources.decks();
    personalities = co_await _sources.personalities();
  } catch (const std::exception& e) {
    // The lists stay empty and loading; the random deck and opponent still start a match.
    log::warning("[GameModeDialog] Loading decks and opponents failed: {}", e.what());
    co_return;
  }
  // The dialog may have been closed while the reads were suspended. This object must outlive the
  // coroutine, since the check reads its member.
  if (_closed) co_return;
  _decks = std::move(decks);
  _personalities = std::move(personalities);
  _decksLoading = false;
  _personalitiesLoading = false;
  changed();
}

Task<void> GameModeDialogState::chooseDeck(std::int64_t deckId) {
  // The name is copied out before the wait below, because `_decks` may be replaced meanwhile and
  // the iterator would no longer hold. A row without an integer id matches nothing.
  const auto row = std::find_if(_decks.begin(), _decks.end(),
                                [deckId](const Json& deck) { return integerField(deck, "deck_id") == deckId; });
  const std::optional<std::string> name = row != _decks.end() ? textField(*row, "deck_name") : std::nullopt;
  std::optional<std::string> castle;
  std::optional<std::string> refusal;
  try {
    // No deck under this id raises nothing: the choice is still stored, with its id and any listed
    // name but no castle.
    const std::optional<SavedDeck> deck = co_await _sources.deck(deckId);
    if (deck) {
      deck->requirePlayableSize();
      castle = deck->castleCardId;
    }
  } catch (const JsonTypeError& e) {
    refusal = e.what();
  } catch (const JsonParseError& e) {
    refusal = e.what();
  } catch (const std::exception& e) {
    // Other errors say nothing about the deck itself, so the earlier pick stays as it was.
    log::warning("[GameModeDialog] Reading deck {} failed: {}", deckId, e.what());
    co_return;
  }
  // A deck whose row was edited past the deck rules is chosen as a deck that is gone: no castle,
  // and the match host plays a random deck in its place.
  if (refusal) log::warning("[GameModeDialog] Deck {} does not load: {}", deckId, *refusal);
  if (_closed) co_return;
  // The random flag is left alone: the pick counts in selection() only after chooseCustomDeck()
  // has turned random off.
  _deckId = deckId;
  _deckName = name;
  _castleCardId = castle;
  changed();
}

void GameModeDialogState::chooseRandomDeck() {
  _randomDeck = true;
  // Forgetting the pick means that going back to the custom row leaves canStart() false until a
  // deck is picked again.
  _deckId.reset();
  _deckName.reset();
  _castleCardId.reset();
  changed();
}

void GameModeDialogState::chooseCustomDeck() {
  if (!customDeckEnabled()) return;
  _randomDeck = false;
  changed();
}

void GameModeDialogState::chooseRandomOpponent() {
  _randomOpponent = true;
  _personalityId.reset();
  _personality.reset();
  changed();
}

void GameModeDialogState::chooseOpponentRow() {
  // No personality is needed to start: canStart() looks at the deck alone, and selection() then
  // carries no opponent id.
  _randomOpponent = false;
  changed();
}

void GameModeDialogState::choosePersonality(const std::string& id) {
  const auto it = std::find_if(_personalities.begin(), _personalities.end(),
                               [&id](const AIPersonalityRef& personality) { return personality->id == id; });
  // An unknown id keeps the previous opponent, so the id and the personality below always change
  // together.
  if (it == _personalities.end()) return;
  _personality = *it;
  _personalityId = id;
  changed();
}

void GameModeDialogState::chooseSide(PlayerSide side) {
  _side = side;
  changed();
}

GameModeSelection GameModeDialogState::selection() const {
  GameModeSelection selection;
  // While random is on, the deck fields stay empty, which is how the selection expresses a random
  // deck; the opponent fields work the same way.
  if (!_randomDeck) {
    selection.deckId = _deckId;
    selection.deckName = _deckName;
    selection.castleCardId = _castleCardId;
  }
  if (!_randomOpponent) {
    selection.aiPersonalityId = _personalityId;
    if (_personality) selection.aiName = _personality->character.name;
  }
  selection.side = _side;
  return selection;
}

std::vector<DeckListEntry> GameModeDialogState::deckEntries() const {
  std::vector<DeckListEntry> entries;
  for (const Json& row : _decks) {
    const auto id = integerField(row, "deck_id");
    // A row without an id could not be chosen, so it is left out. A missing name or count still
    // gives an entry, with "" or 0 cards.
    if (!id) continue;
    DeckListEntry entry;
    entry.deckId = *id;
    entry.name = textField(row, "deck_name").value_or("");
    entry.totalCards = integerField(row, "total_cards").value_or(0);
    entry.playable = isPlayableDeckSize(entry.totalCards);
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::vector<OpponentListEntry> GameModeDialogState::opponentEntries() const {
  std::vector<OpponentListEntry> entries;
  for (const auto& personality : _personalities) {
    const auto& character = personality->character;
    entries.push_back({personality->id, character.title.empty() ? character.name : character.title,
                       stars(personality->meta.difficulty)});
  }
  return entries;
}

std::optional<OpponentPreview> GameModeDialogState::preview(const GameModeDialogLayout& layout) const {
  if (_randomOpponent || !_personality || layout.veryCompact) return std::nullopt;
  return OpponentPreview{_personality->character.name, stars(_personality->meta.difficulty), previewTags(*_personality),
                         _personality->character.lore.shortBio};
}

std::optional<std::string> GameModeDialogState::randomDeckSubtitle(const GameModeDialogLayout& layout) {
  if (layout.compact) return std::nullopt;
  return "Auto-generated test deck";
}

std::optional<std::string> GameModeDialogState::customDeckSubtitle(const GameModeDialogLayout& layout) const {
  if (layout.compact || customDeckEnabled()) return std::nullopt;
  return "No saved decks found";
}

std::optional<std::string> GameModeDialogState::randomOpponentSubtitle(const GameModeDialogLayout& layout) {
  if (layout.compact) return std::nullopt;
  return "Face a random AI personality";
}

std::string GameModeDialogState::stars(std::int64_t difficulty) {
  // Clamped at 64 bits before narrowing, so a huge difficulty cannot wrap: 7 gives five filled
  // stars, -1 none, and 3 gives "★★★☆☆".
  const int filled = static_cast<int>(std::clamp<std::int64_t>(difficulty, 0, kMaxStars));
  std::string text;
  for (int i = 0; i < filled; ++i) text += "★";
  for (int i = filled; i < kMaxStars; ++i) text += "☆";
  return text;
}

std::vector<std::string> GameModeDialogState::previewTags(const AIPersonality& personality) {
  std::vector<std::string> tags;
  tags.push_back(personality.meta.tags.empty() ? std::string("Balanced") : personality.meta.tags.front());
  const double aggression = personality.strategy.aggressionLevel;
  // Both bounds are exclusive: exactly 0.6 or 0.4 adds no second tag.
  if (aggression > 0.6) {
    tags.emplace_back("Aggro");
  } else if (aggression < 0.4) {
    tags.emplace_back("Def");
  }
  return tags;
}

bool GameModeDialogState::isPlayableDeckSize(std::int64_t totalCards) {
  return totalCards >= SavedDeck::kMinValidCards && totalCards <= SavedDeck::kMaxValidCards;
}

void GameModeDialogState::changed() const {
  // Calling an empty std::function throws, so a state without a view skips the call.
  if (onChanged) onChanged();
}

}  // namespace zv
