#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/async/change_notifier.h"
#include "core/async/task.h"
#include "core/json/json.h"
#include "core/random/random.h"
#include "data/database_helper.h"
#include "game/deck/deck_draft.h"
#include "models/card_model.h"
#include "services/card_loader_service.h"

namespace zv {

// What the card browser shows of the catalogue: a search over names and descriptions, five
// filters, and the sort. Unset filters keep every card.
struct CardFilters {
  // Matched anywhere in the name or the description, ignoring case; never trimmed.
  std::string searchQuery{};
  // "item" also keeps equipment; any other word keeps exactly that type.
  std::optional<std::string> type{};
  std::optional<std::string> karma{};
  // The suit in the card's stats; a card without stats never matches.
  std::optional<std::string> suit{};
  // 5 keeps every cost of 5 and above.
  std::optional<std::int64_t> cost{};
  std::optional<std::string> rarity{};
  // "cost", "name", "type" or "rarity"; any other word sorts by cost alone.
  std::string sortKey = "cost";
  bool ascending = true;

  // A search text or any filter is set; the sort does not count.
  bool hasActiveFilters() const;
  // Empties the search and the five filters; the sort stays.
  void clear();

  // "common" 0, "uncommon" 1, "rare" 2, "epic" 3, "legendary" 4, any other word 0.
  static int _rarityOrder(const std::string& rarity);
  // Whether `a` goes before `b` under the sort, descending included: descending asks the same
  // question of `b` and `a`, so equal cards stay equal and a stable sort keeps their order.
  bool sortsBefore(const CardModel& a, const CardModel& b) const;
  // Whether the card passes the search and the five filters.
  bool keeps(const CardModel& card) const;
};

// The observable state of the deck builder screen: the catalogue, the browser's filtered and
// sorted cards, the deck under construction with its unsaved-changes flag, the saved decks and the
// previewed card. Every view reads it and acts only through it; each change notifies once (an
// edit marked "always" notifies even when it changed nothing). Storage failures are logged and
// answered as false or an empty list; only a failed catalogue puts it in the failed state.
//
// The controller outlives the operations it runs: a host that closes while one waits cancels it.
class DeckBuilderController : public ChangeNotifier {
 public:
  static constexpr std::string_view kNewDeckName = "New Deck";
  static constexpr std::string_view kRandomDeckName = "Random Deck";

  // `random` is the screen's own generator: every random deck draws from it.
  explicit DeckBuilderController(Random random, DatabaseHelper& database = DatabaseHelper::instance());

  // Loads the catalogue, starts a fresh draft, opens the most recently saved deck when there is one
  // and filters. A failure of the catalogue or the deck list ends in the failed state with "Failed
  // to load cards: <error>".
  Task<void> initialize();
  // `initialize` again, which replaces the draft.
  Task<void> retry();

  // Each sets its filter and refilters.
  void setSearchQuery(std::string text);
  void setTypeFilter(std::optional<std::string> type);
  void setKarmaFilter(std::optional<std::string> karma);
  void setSuitFilter(std::optional<std::string> suit);
  void setCostFilter(std::optional<std::int64_t> cost);
  void setRarityFilter(std::optional<std::string> rarity);
  // The direction changes only when `ascending` is given.
  void setSort(std::string key, std::optional<bool> ascending = std::nullopt);
  void toggleSortDirection();
  void clearFilters();

  // One copy more within the copy limit. False without a draft or at the limit: then nothing
  // changes and no one is told.
  bool addCard(const CardModel& card);
  // One copy less; false without a draft or when the deck holds none.
  bool removeCard(const std::string& cardId);
  // These always mark the deck changed and notify, whether or not the draft changed.
  void removeAllCopies(const std::string& cardId);
  void clearDeckCards();
  void selectChampion(std::optional<std::string> cardId);
  void selectCastle(std::optional<std::string> cardId);
  void selectRelic(std::optional<std::string> cardId);
  void setDeckName(std::string name);

  // A fresh "New Deck" over the whole catalogue, nothing chosen, nothing unsaved.
  void newDeck();
  // Refills the draft at random from the catalogue: a champion, a castle and a relic when the
  // catalogue has them, then 60 to 100 cards in the shared random-deck shares, units topping it up
  // to 60 within their copy limits. Named "Random Deck" and unsaved. Nothing without a draft.
  void buildRandomDeck();

  // Stores the draft under its name as it is typed, over any saved deck of that name, whatever its
  // deck rules say. False for a blank name (nothing written) or a storage failure.
  Task<bool> saveDeck();
  // Replaces the draft by the saved deck of that name; false when there is none or it cannot be
  // read, the draft then unchanged. The filters are left alone.
  Task<bool> loadDeck(std::string name);
  // The saved-deck rows as stored, newest first; empty on a storage failure. Notifies no one.
  Task<std::vector<Json>> getAllDecks();
  // Deletes every saved deck of that name; true only when one was deleted. The draft and its
  // unsaved-changes flag stay. Notifies no one.
  Task<bool> deleteDeck(std::string name);

  void showCardPreview(CardRef card);
  // The card stays remembered while the overlay is hidden.
  void hideCardPreview();

  bool isLoading() const { return _isLoading; }
  // Set only in the failed state.
  const std::optional<std::string>& error() const { return _error; }
  // The available catalogue, by name.
  const std::vector<CardRef>& allCards() const { return _allCards; }
  // What the browser shows: no token and no relic, filtered and sorted.
  const std::vector<CardRef>& filteredCards() const { return _filteredCards; }
  // Null until the first load has made one.
  const DeckDraft* draft() const { return _draft ? &*_draft : nullptr; }
  const CardFilters& filters() const { return _filters; }
  const CardRef& previewCard() const { return _previewCard; }
  bool isPreviewVisible() const { return _isPreviewVisible; }
  bool hasUnsavedChanges() const { return _hasUnsavedChanges; }

  // A card the browser and the random deck may offer: neither a token nor a relic (relics have a
  // picker of their own).
  static bool isBrowsable(const CardModel& card);
  // The browsable cards of `cards` that `filters` keeps, in its order; equal cards keep theirs.
  static std::vector<CardRef> filterAndSort(const std::vector<CardRef>& cards, const CardFilters& filters);

 private:
  void _applyFilters();
  // Marks the deck changed and notifies.
  void _edited();

  CardLoaderService _cardLoader;
  DatabaseHelper& _database;
  Random _random;

  bool _isLoading = true;
  std::optional<std::string> _error{};
  std::vector<CardRef> _allCards{};
  std::vector<CardRef> _filteredCards{};
  std::optional<DeckDraft> _draft{};
  CardFilters _filters{};
  CardRef _previewCard{};
  bool _isPreviewVisible = false;
  bool _hasUnsavedChanges = false;
};

}  // namespace zv
