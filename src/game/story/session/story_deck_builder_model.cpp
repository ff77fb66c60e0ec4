/*
 * Keeps one deck draft built from the owned cards and moves it to and from storage in coroutines
 * that answer with the text to show. Saving and deleting change the deck row first and the name
 * list second, and copy the new names and active deck into the model once both have gone through.
 * Edits go to the draft and then notify the listeners, while the lists and texts for display are
 * worked out afresh from the draft and the owned pool at each call. The storage is held by
 * reference, so it has to outlive the model.
 */
#include "game/story/session/story_deck_builder_model.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "core/async/completer.h"
#include "data/database_helper.h"
#include "data/database_tables.h"
#include "models/card_cost.h"

namespace zv {

namespace {

// ASCII blanks only; any other kind of space counts as part of a name.
constexpr std::string_view kStoryDeckBlanks = " \t\r\n\f\v";

// Blanks inside the name stay. For "  Fire deck " `first` is 2 and `last` is 10, so 9 characters
// are taken: "Fire deck". A text of blanks alone gives an empty name, which save() refuses.
std::string trimmedDeckName(const std::string& text) {
  const auto first = text.find_first_not_of(kStoryDeckBlanks);
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(kStoryDeckBlanks);
  return text.substr(first, last - first + 1);
}

std::string quotedDeckName(const std::string& name) { return "\"" + name + "\""; }

// A failure as the screen writes it after its step's words.
std::string storyDeckFailure(std::string_view step, const std::exception_ptr& error) {
  // The step brings its own colon and blank, so a failed save reads "Save failed: Exception: " and
  // then the error's text.
  return std::string(step) + "Exception: " + errorText(error);
}

// Cost first, then name; the one order of the browser and of the deck list.
bool storyCostThenName(std::int64_t costA, const std::string& nameA, std::int64_t costB, const std::string& nameB) {
  // Names are compared byte by byte, so at equal cost "Zeal" comes before "arrow". Equal cost and
  // equal name give false both ways, as the sorts below require.
  if (costA != costB) return costA < costB;
  return nameA < nameB;
}

}  // namespace

// --- DatabaseStoryDeckStorage -------------------------------------------------------------------

Task<StoryDecks> DatabaseStoryDeckStorage::loadNames() { return StoryDeckStore::load(); }

Task<void> DatabaseStoryDeckStorage::persistNames(std::vector<std::string> names,
                                                  std::optional<std::string> activeName) {
  return StoryDeckStore::persist(std::move(names), std::move(activeName));
}

Task<std::optional<SavedDeck>> DatabaseStoryDeckStorage::loadDeck(std::string name) {
  return _database.loadDeck(std::move(name));
}

Task<bool> DatabaseStoryDeckStorage::hasDeck(std::string name) {
  // The name is bound to the placeholder, so quotes in it need no escaping. One row is enough to
  // answer the question.
  QueryOptions options{.where = "deck_name = ?", .whereArgs = {Json(name)}, .limit = 1};
  Task<std::vector<Json>> query = _database.query(std::string(db::kLocalDecks), std::move(options));
  const std::vector<Json> rows = co_await std::move(query);
  co_return !rows.empty();
}

Task<std::int64_t> DatabaseStoryDeckStorage::saveDeck(DeckSaveRequest deck) {
  return _database.saveDeck(std::move(deck));
}

Task<std::int64_t> DatabaseStoryDeckStorage::deleteDeck(std::string name) {
  return _database.deleteDeck(std::move(name));
}

// --- StoryDeckBuilderModel -----------------------------------------------------------------------

StoryDeckBuilderModel::StoryDeckBuilderModel(const std::vector<CardRef>& allCards,
                                             const std::set<std::string>& ownedCardIds, StoryDeckStorage& storage)
    : _storage(storage), _ownedIds(ownedCardIds), _draft({}, "") {
  // Null entries are passed over, which lets browsedCards() dereference every card of `_owned`
  // without a check. The pool keeps the catalogue's order.
  for (const CardRef& card : allCards)
    if (card && ownedCardIds.contains(card->id)) _owned.push_back(card);
  // The member list could only give the draft an empty pool, because `_owned` is filled in the
  // body above; the draft is built anew once the cards are there.
  _draft = DeckDraft(_owned, "");
}

// The match is exact, so "Fire" and "fire" are two different decks.
bool StoryDeckBuilderModel::_isListed(const std::string& name) const {
  return std::find(_names.begin(), _names.end(), name) != _names.end();
}

Task<void> StoryDeckBuilderModel::open() {
  Task<StoryDecks> reading = _storage.loadNames();
  StoryDecks decks = co_await std::move(reading);
  _names = std::move(decks.names);
  _activeName = std::move(decks.activeName);
  // An active name that the list lacks is kept as read but not loaded: its row may belong to the
  // free deck builder, which writes to the same table.
  if (_activeName && _isListed(*_activeName)) {
    Task<std::optional<std::string>> loading = load(*_activeName, false);
    co_await std::move(loading);
  }
  // Needed for the names even when no deck was loaded; a load() that succeeded has already
  // notified for the draft.
  notifyListeners();
}

Task<std::optional<std::string>> StoryDeckBuilderModel::load(std::string name, bool toast) {
  std::optional<std::string> message;
  try {
    Task<std::optional<SavedDeck>> reading = _storage.loadDeck(name);
    const std::optional<SavedDeck> row = co_await std::move(reading);
    // A missing row leaves the draft and the name field as they were, and nobody is notified.
    if (!row) {
      if (toast) message = quotedDeckName(name) + " not found.";
      co_return message;
    }
    DeckDraft::CardCounts kept;
    std::int64_t skipped = 0;
    // `skipped` counts copies, not ids: a row with 3 of an owned card and 2 of an uncollected one
    // keeps the 3 and reports 2 skipped.
    for (const auto& [cardId, count] : row->cardCounts) {
      if (_ownedIds.contains(cardId))
        kept[cardId] = count;
      else
        skipped += count;
    }
    // An empty stored id is no card at all, so it is never owned either.
    const auto ownedOrNone = [this](const std::optional<std::string>& id) -> std::optional<std::string> {
      if (id && _ownedIds.contains(*id)) return id;
      return std::nullopt;
    };
    // The name field follows the loaded deck, so a save() right after it writes back to the same
    // name.
    _nameText = name;
    // An uncollected champion, castle or relic becomes an empty pick and is not counted in
    // `skipped`.
    _draft = DeckDraft(_owned, name, ownedOrNone(std::optional<std::string>(row->kingCardId)),
                       ownedOrNone(row->castleCardId), ownedOrNone(row->relicCardIds), std::move(kept));
    if (toast) {
      message = skipped == 0 ? "Loaded " + quotedDeckName(name) + "."
                             : "Loaded " + quotedDeckName(name) + " (" + std::to_string(skipped) +
                                   " uncollected card(s) skipped).";
    }
    notifyListeners();
  } catch (...) {
    if (toast) message = storyDeckFailure("Load failed: ", std::current_exception());
  }
  co_return message;
}

Task<std::string> StoryDeckBuilderModel::save() {
  // The checks down to the deck limit run before the first wait, so a refusal there touches
  // neither storage nor model.
  const std::string name = trimmedDeckName(_nameText);
  if (name.empty()) co_return "Enter a deck name first.";
  if (!_draft.selectedChampionId) co_return "Pick a Champion before saving.";
  const bool listed = _isListed(name);
  // The limit holds for new names only: with five decks listed, saving over one of them still
  // works and a sixth name is refused. The message spells the number out, so it has to change
  // together with `kMaxStoryDecks`.
  if (!listed && _names.size() >= kMaxStoryDecks) co_return "Max 5 story decks — delete one first.";
  try {
    if (!listed) {
      // The name list is all that tells a story deck from a free one: saving over a free deck
      // would take the player's deck-builder deck away without a word.
      Task<bool> asking = _storage.hasDeck(name);
      const bool taken = co_await std::move(asking);
      if (taken) co_return "A Deck Builder deck is already named " + quotedDeckName(name) + ".";
    }
    DeckSaveRequest request;
    request.deckName = name;
    request.kingCardId = *_draft.selectedChampionId;
    for (const auto& [cardId, count] : _draft.cardCounts) request.cardCounts[cardId] = static_cast<int>(count);
    // Castle and relic may be left unpicked, so each has a fallback; the champion needs none, as
    // its absence was refused above.
    request.castleCardId = _draft.selectedCastleId.value_or("");
    request.relicCardIds = _draft.selectedRelicId.value_or("");
    // The row is written before its name is listed, so a failed write adds no name without a deck.
    Task<std::int64_t> saving = _storage.saveDeck(std::move(request));
    co_await std::move(saving);
    // The new list is built on a copy; if storing it throws, `_names` and `_activeName` keep their
    // old values.
    std::vector<std::string> names = _names;
    if (!listed) names.push_back(name);
    Task<void> persisting = _storage.persistNames(names, name);
    co_await std::move(persisting);
    _names = std::move(names);
    _activeName = name;
    _draft.deckName = name;
  } catch (...) {
    co_return storyDeckFailure("Save failed: ", std::current_exception());
  }
  notifyListeners();
  co_return "Saved " + quotedDeckName(name) + " — now your active deck.";
}

Task<std::string> StoryDeckBuilderModel::deleteDeck(std::string name) {
  try {
    // The row goes first; when that throws, the name stays listed.
    Task<std::int64_t> deleting = _storage.deleteDeck(name);
    co_await std::move(deleting);
    std::vector<std::string> names = _names;
    std::erase(names, name);
    // Deleting the active deck leaves none active instead of choosing another: with A and B listed
    // and A active, deleting A stores B alone and no active name.
    std::optional<std::string> active = _activeName == name ? std::nullopt : _activeName;
    Task<void> persisting = _storage.persistNames(names, active);
    co_await std::move(persisting);
    _names = std::move(names);
    _activeName = std::move(active);
  } catch (...) {
    co_return storyDeckFailure("Delete failed: ", std::current_exception());
  }
  notifyListeners();
  co_return "Deleted " + quotedDeckName(name) + ".";
}

Task<std::string> StoryDeckBuilderModel::setActive(std::string name) {
  _activeName = name;
  Task<void> persisting = _storage.persistNames(_names, name);
  co_await std::move(persisting);
  notifyListeners();
  co_return quotedDeckName(name) + " is now your active deck.";
}

std::optional<std::string> StoryDeckBuilderModel::add(const CardModel& card) {
  // A refusal is answered with the message and without a notification.
  if (!_draft.addCard(card)) return copyLimitMessage(card);
  notifyListeners();
  return std::nullopt;
}

void StoryDeckBuilderModel::removeCard(const std::string& cardId) {
  if (_draft.removeCard(cardId)) notifyListeners();
}

void StoryDeckBuilderModel::clearCards() {
  _draft.clearAllCards();
  notifyListeners();
}

// None clears the pick, after which save() refuses until a champion is chosen again.
void StoryDeckBuilderModel::pickChampion(std::optional<std::string> cardId) {
  _draft.selectedChampionId = std::move(cardId);
  notifyListeners();
}

void StoryDeckBuilderModel::pickCastle(std::optional<std::string> cardId) {
  _draft.selectedCastleId = std::move(cardId);
  notifyListeners();
}

void StoryDeckBuilderModel::pickRelic(std::optional<std::string> cardId) {
  _draft.selectedRelicId = std::move(cardId);
  notifyListeners();
}

void StoryDeckBuilderModel::setFilter(StoryCardFilter filter) {
  // Choosing the current filter again notifies no one.
  if (filter == _filter) return;
  _filter = filter;
  notifyListeners();
}

void StoryDeckBuilderModel::showPreview(CardRef card) {
  _previewCard = std::move(card);
  notifyListeners();
}

void StoryDeckBuilderModel::hidePreview() {
  if (!_previewCard) return;
  _previewCard = nullptr;
  notifyListeners();
}

std::optional<std::string> StoryDeckBuilderModel::addPreviewed() {
  // A listener that add() notifies may hide the preview, so the card is held in a local reference
  // first.
  const CardRef card = _previewCard;
  if (!card) return std::nullopt;
  std::optional<std::string> refused = add(*card);
  // The preview ends whether or not the card was taken; the refusal is still returned.
  hidePreview();
  return refused;
}

std::vector<CardRef> StoryDeckBuilderModel::browsedCards() const {
  std::vector<CardRef> shown;
  for (const CardRef& card : _owned)
    if (isBrowsable(*card) && keeps(_filter, *card)) shown.push_back(card);
  // Costs 2 "Zed", 1 "Bow" and 2 "Ash" come out as Bow, Ash, Zed. Cards equal in both cost and
  // name keep their order in the pool.
  std::stable_sort(shown.begin(), shown.end(), [](const CardRef& a, const CardRef& b) {
    return storyCostThenName(printedCost(*a), a->name, printedCost(*b), b->name);
  });
  return shown;
}

std::vector<StoryDeckRow> StoryDeckBuilderModel::rowsOf(const DeckDraft& draft) {
  std::vector<StoryDeckRow> rows;
  for (const auto& [cardId, count] : draft.cardCounts)
    rows.push_back(StoryDeckRow{.cardId = cardId, .card = draft.getCard(cardId), .count = count});
  // Comparing through cost() and label() covers rows whose card is null, which sort at cost 0 by
  // their id.
  std::stable_sort(rows.begin(), rows.end(), [](const StoryDeckRow& a, const StoryDeckRow& b) {
    return storyCostThenName(a.cost(), a.label(), b.cost(), b.label());
  });
  return rows;
}

std::string StoryDeckBuilderModel::countText() const {
  // The second figure is the minimum, not a cap, so a total of 63 reads "63 / 60".
  return std::to_string(_draft.totalCards()) + " / " + std::to_string(DeckDraft::kMinCards);
}

std::string StoryDeckBuilderModel::statusText() const {
  const std::vector<ValidationIssue> errors = _draft.errors();
  // One error is shown at a time; the next appears once the first is mended.
  return errors.empty() ? std::string("Deck is legal — ready to save.") : errors.front().message;
}

bool StoryDeckBuilderModel::isBrowsable(const CardModel& card) {
  // `stats` may be absent, and a card without it cannot count as a castle.
  return !card.isToken() && !card.isRelic() && !(card.stats && card.stats->isCastle);
}

bool StoryDeckBuilderModel::keeps(StoryCardFilter filter, const CardModel& card) {
  switch (filter) {
    case StoryCardFilter::all:
      return true;
    case StoryCardFilter::unit:
      return card.type == "unit";
    case StoryCardFilter::spell:
      return card.type == "spell";
    case StoryCardFilter::item:
      return card.isItem();
  }
  // Reached only by a value outside the enum, which then filters nothing.
  return true;
}

std::string StoryDeckBuilderModel::copyLimitMessage(const CardModel& card) {
  return card.name + " is at its copy limit (" + std::to_string(DeckDraft::copyLimit(card)) + ").";
}

}  // namespace zv
