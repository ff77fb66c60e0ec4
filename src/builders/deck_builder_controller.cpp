/*
 * Holds the deck builder's state and carries out what its views ask for. The catalogue loaded by
 * initialize feeds both the browser list and the draft: filter setters change `_filters` and go
 * through `_applyFilters`, while successful edits change `_draft` and end in `_edited`. Saving
 * copies the draft into a request, and loading builds a new draft from the stored deck. The
 * storage coroutines catch failures themselves, log them and answer with a plain result. Until the
 * first draft exists, adding, removing, saving and building at random do nothing.
 */
#include "builders/deck_builder_controller.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "core/async/completer.h"
#include "core/log/log.h"
#include "core/math/saturating.h"
#include "core/text/text_utils.h"
#include "game/deck/random_deck_rule.h"
#include "models/card_cost.h"

namespace zv {
namespace {

constexpr std::string_view kDeckBuilderTag = "[DeckBuilderController]";

// A failure's two console lines: what failed with the error, then the trace, which this build
// does not record.
void logDeckBuilderFailure(std::string_view what, const std::string& error) {
  log::error("{} ERROR {}: {}", kDeckBuilderTag, what, error);
  log::error("{} Stack trace: (not recorded)", kDeckBuilderTag);
}

// Sets each card of the walk to min(what is left, `maxCopies`, its copy limit) copies until
// `target` copies are placed or the walk ends; a card whose limit is 0 is passed over.
void placeRandomDeckCopies(DeckDraft& draft, const std::vector<CardRef>& cards, std::int64_t target,
                           std::int64_t maxCopies) {
  // With a target of 10, `maxCopies` of 4 and limits of at least 4, the walk places 4, 4 and 2.
  // Counts are assigned, not added, while `placed` grows each time, so the walk must list a card
  // only once. `maxCopies` must be at least 1, or the clamp's bounds would cross.
  std::int64_t placed = 0;
  for (const CardRef& card : cards) {
    if (placed >= target) break;
    const std::int64_t copies =
        std::min(std::clamp<std::int64_t>(target - placed, 1, maxCopies), DeckDraft::copyLimit(*card));
    if (copies <= 0) continue;
    draft.cardCounts[card->id] = copies;
    placed += copies;
  }
}

// Draws units until the deck holds 60 cards, each draw adding a copy within the card's limit;
// ends early when no unit has room left.
void topUpRandomDeck(DeckDraft& draft, const std::vector<CardRef>& units, Random& random) {
  // Captures the draft by reference, so each check sees the copies added by earlier draws.
  const auto hasRoom = [&draft](const CardRef& card) {
    return draft.getCardCount(card->id) < DeckDraft::copyLimit(*card);
  };
  // Checking for room before each draw guarantees that some unit can still take a copy; otherwise
  // the loop would spin forever on full units. It also keeps an empty list away from the draw,
  // since any_of over nothing is false.
  while (draft.totalCards() < DeckQuotas::kMinSize && std::any_of(units.begin(), units.end(), hasRoom)) {
    const CardRef& card = units[static_cast<std::size_t>(random.nextInt(static_cast<std::int64_t>(units.size())))];
    // Drawing a full unit adds nothing and the loop simply draws again. A unit not yet in the deck
    // starts from the zero that the map inserts.
    if (hasRoom(card)) draft.cardCounts[card->id] += 1;
  }
}

// The ascending order of a sort key. Texts compare by their UTF-8 bytes, which is code point order:
// upper case before lower case.
bool sortKeyBefore(const std::string& key, const CardModel& a, const CardModel& b) {
  const auto byName = [&] { return a.name < b.name; };
  if (key == "name") return byName();
  if (key == "type") return a.type != b.type ? a.type < b.type : byName();
  if (key == "rarity") {
    // Unknown words share rank 0 with "common", so those cards are told apart by name alone.
    const int left = CardFilters::_rarityOrder(a.rarity);
    const int right = CardFilters::_rarityOrder(b.rarity);
    return left != right ? left < right : byName();
  }
  if (key == "cost") return printedCost(a) != printedCost(b) ? printedCost(a) < printedCost(b) : byName();
  // An unknown key has no name tie-break: cards of equal cost compare equal, and the stable sort
  // leaves them in catalogue order.
  return printedCost(a) < printedCost(b);
}

}  // namespace

// --- CardFilters ---------------------------------------------------------------------------------

bool CardFilters::hasActiveFilters() const { return !searchQuery.empty() || type || karma || suit || cost || rarity; }

void CardFilters::clear() {
  searchQuery.clear();
  type.reset();
  karma.reset();
  suit.reset();
  cost.reset();
  rarity.reset();
}

int CardFilters::_rarityOrder(const std::string& rarity) {
  if (rarity == "uncommon") return 1;
  if (rarity == "rare") return 2;
  if (rarity == "epic") return 3;
  if (rarity == "legendary") return 4;
  return 0;
}

bool CardFilters::sortsBefore(const CardModel& a, const CardModel& b) const {
  // Swapping the arguments reverses the name tie-break too: rarity descending puts legendary cards
  // first and, among them, later names before earlier ones. Negating the result instead would make
  // equal cards each precede the other, which std::stable_sort does not allow.
  return ascending ? sortKeyBefore(sortKey, a, b) : sortKeyBefore(sortKey, b, a);
}

// The tests combine as "and": the first one that fails rejects the card, and an unset filter is
// skipped.
bool CardFilters::keeps(const CardModel& card) const {
  if (!searchQuery.empty()) {
    const std::string query = toLowerAscii(searchQuery);
    if (!containsText(toLowerAscii(card.name), query) && !containsText(toLowerAscii(card.description), query))
      return false;
  }
  if (type && !(*type == "item" ? card.isItem() : card.type == *type)) return false;
  if (karma && card.karma != *karma) return false;
  if (suit && !(card.stats && card.stats->suit == *suit)) return false;
  // A printed cost of 7 passes the top key 5 but not the key 4, which wants exactly 4.
  if (cost && !(*cost == DeckDraft::kTopCostKey ? printedCost(card) >= *cost : printedCost(card) == *cost))
    return false;
  if (rarity && card.rarity != *rarity) return false;
  return true;
}

// --- Construction and loading --------------------------------------------------------------------

DeckBuilderController::DeckBuilderController(Random random, DatabaseHelper& database)
    : _cardLoader(database), _database(database), _random(std::move(random)) {}

// Notifies at the start so views can show loading, and at the end once the outcome is in place.
// Applying the filters, and a saved deck that opens, each notify in between as well.
Task<void> DeckBuilderController::initialize() {
  _isLoading = true;
  _error.reset();
  notifyListeners();

  std::optional<std::string> failure;
  try {
    _allCards = co_await _cardLoader.getAllCards();
    // The fresh draft comes before the deck list is read, so there is something to edit when no
    // saved deck can be opened.
    _draft.emplace(_allCards, std::string(kNewDeckName));
    const std::vector<Json> rows = co_await _database.getAllDecks();
    if (!rows.empty()) {
      const auto name = rows.front().find("deck_name");
      if (name != rows.front().end() && name->is_string()) {
        const std::string deckName = name->get<std::string>();
        // `loadDeck` handles its own storage failure and answers false, so an unreadable saved
        // deck leaves the fresh draft in place and does not put the screen in the failed state.
        if (co_await loadDeck(deckName)) log::info("{} Auto-loaded deck: {}", kDeckBuilderTag, deckName);
      }
    }
    _applyFilters();
  } catch (...) {
    failure = errorText(std::current_exception());
  }
  if (failure) {
    logDeckBuilderFailure("loading cards", *failure);
    _error = "Failed to load cards: " + *failure;
  }
  // Reached on success and on failure alike, after `_error` is set, so listeners never see loading
  // finished with the failure still missing.
  _isLoading = false;
  notifyListeners();
}

Task<void> DeckBuilderController::retry() { co_await initialize(); }

// --- Filters -------------------------------------------------------------------------------------

void DeckBuilderController::setSearchQuery(std::string text) {
  _filters.searchQuery = std::move(text);
  _applyFilters();
}

void DeckBuilderController::setTypeFilter(std::optional<std::string> type) {
  _filters.type = std::move(type);
  _applyFilters();
}

void DeckBuilderController::setKarmaFilter(std::optional<std::string> karma) {
  _filters.karma = std::move(karma);
  _applyFilters();
}

void DeckBuilderController::setSuitFilter(std::optional<std::string> suit) {
  _filters.suit = std::move(suit);
  _applyFilters();
}

void DeckBuilderController::setCostFilter(std::optional<std::int64_t> cost) {
  _filters.cost = cost;
  _applyFilters();
}

void DeckBuilderController::setRarityFilter(std::optional<std::string> rarity) {
  _filters.rarity = std::move(rarity);
  _applyFilters();
}

void DeckBuilderController::setSort(std::string key, std::optional<bool> ascending) {
  _filters.sortKey = std::move(key);
  if (ascending) _filters.ascending = *ascending;
  _applyFilters();
}

void DeckBuilderController::toggleSortDirection() {
  _filters.ascending = !_filters.ascending;
  _applyFilters();
}

void DeckBuilderController::clearFilters() {
  _filters.clear();
  _applyFilters();
}

bool DeckBuilderController::isBrowsable(const CardModel& card) {
  return card.rarity != "token" && card.type != "relic";
}

std::vector<CardRef> DeckBuilderController::filterAndSort(const std::vector<CardRef>& cards,
                                                          const CardFilters& filters) {
  std::vector<CardRef> kept;
  for (const CardRef& card : cards)
    if (isBrowsable(*card) && filters.keeps(*card)) kept.push_back(card);
  // Must be stable: cards that compare equal keep their catalogue order, so the list does not
  // reshuffle when it is rebuilt.
  std::stable_sort(kept.begin(), kept.end(),
                   [&filters](const CardRef& a, const CardRef& b) { return filters.sortsBefore(*a, *b); });
  return kept;
}

void DeckBuilderController::_applyFilters() {
  // Starts again from the whole catalogue rather than the previous result, so loosening a filter
  // brings cards back.
  _filteredCards = filterAndSort(_allCards, _filters);
  notifyListeners();
}

// --- Deck edits ----------------------------------------------------------------------------------

void DeckBuilderController::_edited() {
  // The flag is set before notifying, so listeners already read the deck as changed.
  _hasUnsavedChanges = true;
  notifyListeners();
}

bool DeckBuilderController::addCard(const CardModel& card) {
  if (!_draft || !_draft->addCard(card)) return false;
  _edited();
  return true;
}

bool DeckBuilderController::removeCard(const std::string& cardId) {
  if (!_draft || !_draft->removeCard(cardId)) return false;
  _edited();
  return true;
}

void DeckBuilderController::removeAllCopies(const std::string& cardId) {
  if (_draft) _draft->removeAllCopies(cardId);
  _edited();
}

void DeckBuilderController::clearDeckCards() {
  if (_draft) _draft->clearAllCards();
  _edited();
}

void DeckBuilderController::selectChampion(std::optional<std::string> cardId) {
  // An empty optional clears the choice; the castle and relic setters work the same way.
  if (_draft) _draft->selectedChampionId = std::move(cardId);
  _edited();
}

void DeckBuilderController::selectCastle(std::optional<std::string> cardId) {
  if (_draft) _draft->selectedCastleId = std::move(cardId);
  _edited();
}

void DeckBuilderController::selectRelic(std::optional<std::string> cardId) {
  if (_draft) _draft->selectedRelicId = std::move(cardId);
  _edited();
}

void DeckBuilderController::setDeckName(std::string name) {
  if (_draft) _draft->deckName = std::move(name);
  _edited();
}

void DeckBuilderController::newDeck() {
  _draft.emplace(_allCards, std::string(kNewDeckName));
  _hasUnsavedChanges = false;
  notifyListeners();
}

// Works on the draft directly and notifies once at the end, so views are not told of a half-built
// deck. All draws come from `_random` in a fixed sequence; reordering them changes the deck that a
// given generator state produces.
void DeckBuilderController::buildRandomDeck() {
  if (!_draft) return;
  DeckDraft& draft = *_draft;
  draft.clear();

  std::vector<CardRef> heroes = draft.availableHeroes();
  std::vector<CardRef> castles = draft.availableCastles();
  _random.shuffle(heroes);
  _random.shuffle(castles);
  if (!heroes.empty()) draft.selectedChampionId = heroes.front()->id;
  if (!castles.empty()) draft.selectedCastleId = castles.front()->id;
  // Asked only now, so the draft already holds its champion and castle when it lists the relics.
  std::vector<CardRef> relics = draft.availableRelics();
  _random.shuffle(relics);
  if (!relics.empty()) draft.selectedRelicId = relics.front()->id;

  const RandomDeckPools pools = RandomDeckPools::shuffledFrom(_allCards, _random);
  const DeckQuotas quotas = DeckQuotas::forSize(biasedDeckSize(_random));
  placeRandomDeckCopies(draft, pools.units, quotas.units, DeckQuotas::kMaxUnitCopies);
  placeRandomDeckCopies(draft, pools.spells, quotas.spells, DeckQuotas::kMaxSpellCopies);
  placeRandomDeckCopies(draft, pools.itemsInDealingOrder(_random), quotas.items, DeckQuotas::kMaxItemCopies);
  placeRandomDeckCopies(draft, pools.sockets, quotas.sockets, DeckQuotas::kMaxSocketCopies);
  // The quotas can fall short when a pool runs out. If the chosen size is 80 but only 45 cards
  // were placed, this brings the deck to 60, not 80. It goes by each unit's copy limit, not by
  // `kMaxUnitCopies`.
  topUpRandomDeck(draft, pools.units, _random);

  draft.deckName = std::string(kRandomDeckName);
  _edited();
}

// --- Saved decks ---------------------------------------------------------------------------------

Task<bool> DeckBuilderController::saveDeck() {
  if (!_draft || !_draft->canSave()) co_return false;
  // Everything is copied out before the wait, so edits made during the write do not alter what is
  // stored.
  DeckSaveRequest request;
  request.deckName = _draft->deckName;
  // The request marks a missing champion with an empty string, which `loadDeck` turns back into no
  // champion.
  request.kingCardId = _draft->selectedChampionId.value_or("");
  request.castleCardId = _draft->selectedCastleId;
  request.relicCardIds = _draft->selectedRelicId;
  for (const auto& [id, count] : _draft->cardCounts) request.cardCounts[id] = saturateToInt(count);
  request.socketSlots = std::vector<std::string>{};

  std::optional<std::string> failure;
  try {
    co_await _database.saveDeck(std::move(request));
  } catch (...) {
    failure = errorText(std::current_exception());
  }
  if (failure) {
    logDeckBuilderFailure("saving deck", *failure);
    // Leaves before the flag is cleared, so a failed save still counts as unsaved, and listeners
    // are not notified.
    co_return false;
  }
  _hasUnsavedChanges = false;
  notifyListeners();
  co_return true;
}

// The name is taken by value because a coroutine keeps its parameters in its own frame; a
// reference could outlive the caller's string during the wait.
Task<bool> DeckBuilderController::loadDeck(std::string name) {
  std::optional<SavedDeck> saved;
  std::optional<std::string> failure;
  try {
    saved = co_await _database.loadDeck(std::move(name));
  } catch (...) {
    failure = errorText(std::current_exception());
  }
  if (failure) {
    logDeckBuilderFailure("loading deck", *failure);
    co_return false;
  }
  if (!saved) co_return false;

  DeckDraft::CardCounts counts;
  for (const auto& [id, quantity] : saved->cardCounts) counts[id] = quantity;
  std::optional<std::string> champion;
  if (!saved->kingCardId.empty()) champion = saved->kingCardId;
  // Replaces the draft only after both early exits, so a failed or missing load leaves it
  // untouched. References into the old draft's contents end here.
  _draft.emplace(_allCards, std::move(saved->deckName), std::move(champion), std::move(saved->castleCardId),
                 std::move(saved->relicCardIds), std::move(counts));
  _hasUnsavedChanges = false;
  notifyListeners();
  co_return true;
}

Task<std::vector<Json>> DeckBuilderController::getAllDecks() {
  std::vector<Json> rows;
  try {
    rows = co_await _database.getAllDecks();
  } catch (...) {
    logDeckBuilderFailure("getting decks", errorText(std::current_exception()));
  }
  // After a failure the assignment never happened, so this is still the empty list.
  co_return rows;
}

Task<bool> DeckBuilderController::deleteDeck(std::string name) {
  std::int64_t deleted = 0;
  std::optional<std::string> failure;
  try {
    deleted = co_await _database.deleteDeck(std::move(name));
  } catch (...) {
    failure = errorText(std::current_exception());
  }
  if (failure) logDeckBuilderFailure("deleting deck", *failure);
  // A failure leaves the count at 0, so it gives the same false as a name that matched nothing.
  co_return deleted > 0;
}

// --- Preview -------------------------------------------------------------------------------------

void DeckBuilderController::showCardPreview(CardRef card) {
  // The card is stored before the overlay is announced, so listeners draw the new card and not the
  // previous one.
  _previewCard = std::move(card);
  _isPreviewVisible = true;
  notifyListeners();
}

void DeckBuilderController::hideCardPreview() {
  _isPreviewVisible = false;
  notifyListeners();
}

}  // namespace zv
