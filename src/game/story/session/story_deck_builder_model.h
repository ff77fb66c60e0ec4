#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/async/change_notifier.h"
#include "core/async/task.h"
#include "data/saved_deck.h"
#include "game/deck/deck_draft.h"
#include "game/story/story_deck_store.h"
#include "models/card_cost.h"
#include "models/card_model.h"

namespace zv {

class DatabaseHelper;

// What the world map's card inventory opens the story deck builder with: the whole catalogue by
// name and the ids the player has collected (how many copies plays no part).
struct StoryDeckBuilderInputs {
  std::vector<CardRef> allCards{};
  std::set<std::string> ownedCardIds{};
};

// Where the story decks live: their contents are saved-deck rows of the local database, the same
// rows the free deck builder writes, and only the name list in the preferences tells them apart.
class StoryDeckStorage {
 public:
  virtual ~StoryDeckStorage() = default;

  virtual Task<StoryDecks> loadNames() = 0;
  virtual Task<void> persistNames(std::vector<std::string> names, std::optional<std::string> activeName) = 0;
  virtual Task<std::optional<SavedDeck>> loadDeck(std::string name) = 0;
  // Whether any saved deck, of whichever builder, has that name.
  virtual Task<bool> hasDeck(std::string name) = 0;
  virtual Task<std::int64_t> saveDeck(DeckSaveRequest deck) = 0;
  virtual Task<std::int64_t> deleteDeck(std::string name) = 0;
};

// The game's story deck storage: the database door's saved decks and `StoryDeckStore`.
class DatabaseStoryDeckStorage final : public StoryDeckStorage {
 public:
  explicit DatabaseStoryDeckStorage(DatabaseHelper& database) : _database(database) {}

  Task<StoryDecks> loadNames() override;
  Task<void> persistNames(std::vector<std::string> names, std::optional<std::string> activeName) override;
  Task<std::optional<SavedDeck>> loadDeck(std::string name) override;
  Task<bool> hasDeck(std::string name) override;
  Task<std::int64_t> saveDeck(DeckSaveRequest deck) override;
  Task<std::int64_t> deleteDeck(std::string name) override;

 private:
  DatabaseHelper& _database;
};

// The browser's type filter, each with its chip's word.
enum class StoryCardFilter { all, unit, spell, item };

struct StoryCardFilterWord {
  StoryCardFilter filter;
  std::string_view word;   // "all", "unit", "spell", "item"
  std::string_view label;  // "All", "Units", "Spells", "Items"
};
inline constexpr StoryCardFilterWord kStoryCardFilters[] = {{StoryCardFilter::all, "all", "All"},
                                                            {StoryCardFilter::unit, "unit", "Units"},
                                                            {StoryCardFilter::spell, "spell", "Spells"},
                                                            {StoryCardFilter::item, "item", "Items"}};

// One row of the deck list: a card id of the draft with its copies; `card` is null for an id the
// owned pool lacks, which then counts as cost 0 and reads as its id.
struct StoryDeckRow {
  std::string cardId;
  CardRef card;
  std::int64_t count = 0;

  std::int64_t cost() const { return card ? printedCost(*card) : 0; }
  const std::string& label() const { return card ? card->name : cardId; }
  std::string_view karma() const { return card ? std::string_view(card->karma) : std::string_view(); }
};

// The story deck builder's rules and state, without a view: the owned pool, the draft, the
// browser's filter and order, the story deck names with the active one, the name field's text and
// the previewed card. Every storage step answers the message the screen shows for it; each change
// of state notifies once. A story deck never replaces a deck of the free deck builder: a name that
// a saved deck holds outside the story list is refused.
class StoryDeckBuilderModel : public ChangeNotifier {
 public:
  static constexpr std::size_t kMaxStoryDecks = 5;

  StoryDeckBuilderModel(const std::vector<CardRef>& allCards, const std::set<std::string>& ownedCardIds,
                        StoryDeckStorage& storage);

  // Reads the names and the active deck and loads the active deck without a message when it is
  // listed.
  Task<void> open();
  // Replaces the draft by the saved deck of that name, keeping only what is owned; never changes
  // the active deck. The message, or none when `toast` is off.
  Task<std::optional<std::string>> load(std::string name, bool toast = true);
  // Saves the draft under the trimmed name field's text, whatever the deck rules say, and makes
  // it the active deck.
  Task<std::string> save();
  // Deletes the deck at once; the draft stays as it is.
  Task<std::string> deleteDeck(std::string name);
  Task<std::string> setActive(std::string name);

  // One copy more; the copy-limit message when the limit refuses it.
  std::optional<std::string> add(const CardModel& card);
  void removeCard(const std::string& cardId);
  // Empties the cards; the champion, castle and relic stay.
  void clearCards();
  void pickChampion(std::optional<std::string> cardId);
  void pickCastle(std::optional<std::string> cardId);
  void pickRelic(std::optional<std::string> cardId);
  void setFilter(StoryCardFilter filter);
  // What the name field holds as it is typed; no one is told.
  void setNameText(std::string text) { _nameText = std::move(text); }

  void showPreview(CardRef card);
  void hidePreview();
  // The preview's add button: adds the card and ends the preview (the copy-limit message when
  // refused).
  std::optional<std::string> addPreviewed();

  const std::vector<CardRef>& owned() const { return _owned; }
  const DeckDraft& draft() const { return _draft; }
  StoryCardFilter filter() const { return _filter; }
  const std::vector<std::string>& names() const { return _names; }
  const std::optional<std::string>& activeName() const { return _activeName; }
  bool isActive(const std::string& name) const { return _activeName == name; }
  const std::string& nameText() const { return _nameText; }
  const CardRef& previewCard() const { return _previewCard; }

  // The owned cards the filter keeps, neither tokens, relics nor castles, by cost then name.
  std::vector<CardRef> browsedCards() const;
  // The draft's cards by cost then name.
  std::vector<StoryDeckRow> deckRows() const { return rowsOf(_draft); }
  // "<n> / 60".
  std::string countText() const;
  // The first error of the deck rules, or the legal line when there is none.
  std::string statusText() const;
  bool isLegal() const { return _draft.isValid(); }

  // Whether the browser may show the card at all: no token, relic or castle.
  static bool isBrowsable(const CardModel& card);
  static bool keeps(StoryCardFilter filter, const CardModel& card);
  static std::string copyLimitMessage(const CardModel& card);
  // The deck list's rows of any draft: by cost then name, an id outside the pool at cost 0 by its id.
  static std::vector<StoryDeckRow> rowsOf(const DeckDraft& draft);

 private:
  bool _isListed(const std::string& name) const;

  StoryDeckStorage& _storage;
  std::vector<CardRef> _owned;
  std::set<std::string> _ownedIds;
  DeckDraft _draft;
  StoryCardFilter _filter = StoryCardFilter::all;
  std::vector<std::string> _names;
  std::optional<std::string> _activeName;
  std::string _nameText;
  CardRef _previewCard;
};

}  // namespace zv
