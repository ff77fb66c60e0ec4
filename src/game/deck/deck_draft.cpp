/*
 * Holds the editable state of one deck and works out its issues, tallies and JSON form from that
 * state on each call, caching nothing. Card ids are resolved against the pool; ids it lacks still
 * count toward the deck's size but drop out of copy limit checks and tallies. addCard enforces the
 * copy limit, yet the fields are public and can be filled directly, so validationIssues checks the
 * limits again. Errors alone decide isValid, while canSave looks only at the name.
 */
#include "game/deck/deck_draft.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "core/text/text_utils.h"
#include "models/card_cost.h"

namespace zv {

// Ids and counts are taken as given; a count above its copy limit is kept and shows up only in
// validationIssues.
DeckDraft::DeckDraft(std::vector<CardRef> cardPool, std::string deckName, std::optional<std::string> selectedChampionId,
                     std::optional<std::string> selectedCastleId, std::optional<std::string> selectedRelicId,
                     CardCounts cardCounts)
    : deckName(std::move(deckName)),
      selectedChampionId(std::move(selectedChampionId)),
      selectedCastleId(std::move(selectedCastleId)),
      selectedRelicId(std::move(selectedRelicId)),
      cardCounts(std::move(cardCounts)),
      _cardPool(std::move(cardPool)) {}

std::int64_t DeckDraft::copyLimit(const CardModel& card) {
  if (card.isMajorArcana.value_or(false)) return 1;
  return card.deckLimit.value_or(kDefaultCopyLimit);
}

// A linear search in which the first match wins; null when the pool lacks the id. Methods that
// resolve every entry therefore cost deck entries times pool size.
CardRef DeckDraft::getCard(const std::string& id) const {
  for (const auto& card : _cardPool)
    if (card->id == id) return card;
  return nullptr;
}

std::int64_t DeckDraft::getCardCount(const std::string& id) const {
  const auto it = cardCounts.find(id);
  return it == cardCounts.end() ? 0 : it->second;
}

// Looks only at copies of this card. A deck already at kMaxCards still accepts another, and
// validationIssues then reports the size.
bool DeckDraft::canAddCard(const CardModel& card) const { return getCardCount(card.id) < copyLimit(card); }

std::int64_t DeckDraft::totalCards() const {
  std::int64_t total = 0;
  // Entries outside the pool are summed too, so the total can be larger than the sum of
  // typeDistribution.
  for (const auto& [id, count] : cardCounts) total += count;
  return total;
}

// A name made only of whitespace does not count. The deck rules are not consulted, so an
// unfinished deck passes.
bool DeckDraft::canSave() const { return !trimWhitespace(deckName).empty(); }

std::vector<ValidationIssue> DeckDraft::validationIssues() const {
  std::vector<ValidationIssue> issues;
  const auto total = totalCards();
  if (total < kMinCards) {
    issues.push_back({ValidationSeverity::error, "DECK_TOO_SMALL",
                      fmt::format("Deck needs at least {} cards (currently {})", kMinCards, total)});
  } else if (total > kMaxCards) {
    issues.push_back({ValidationSeverity::error, "DECK_TOO_LARGE",
                      fmt::format("Deck cannot exceed {} cards (currently {})", kMaxCards, total)});
  }
  if (!selectedChampionId)
    issues.push_back({ValidationSeverity::error, "NO_CHAMPION_SELECTED",
                      "You must select a starting Hero (Champion) for your deck"});
  if (!selectedCastleId)
    issues.push_back({ValidationSeverity::error, "NO_CASTLE_SELECTED", "You must select a Castle for your deck"});
  for (const auto& [id, count] : cardCounts) {
    const auto card = getCard(id);
    // Without the card there is no limit to compare with, so an id outside the pool raises no
    // issue here.
    if (!card) continue;
    const auto limit = copyLimit(*card);
    if (count > limit)
      issues.push_back({ValidationSeverity::error, "CARD_OVER_LIMIT",
                        fmt::format("{} exceeds copy limit ({} max)", card->name, limit), id});
  }
  const auto types = typeDistribution();
  // The type tally has no starting keys, and at() throws on a missing one, so a deck without units
  // must be caught first.
  const auto units = types.contains("unit") ? types.at("unit") : 0;
  // Held back until the deck reaches its minimum size: 59 cards with 5 units raise DECK_TOO_SMALL
  // but not this, while 60 cards with 19 units do raise it.
  if (units < kMinUnits && total >= kMinCards)
    issues.push_back({ValidationSeverity::warning, "LOW_UNIT_COUNT",
                      fmt::format("Low unit count ({}) - consider adding more units", units)});
  if (!types.contains("spell") && total >= kMinCards)
    issues.push_back(
        {ValidationSeverity::warning, "NO_SPELLS", "No spells in deck - spells provide tactical flexibility"});
  if (!selectedRelicId)
    issues.push_back(
        {ValidationSeverity::warning, "NO_RELIC_SELECTED", "No relic selected - relics provide passive bonuses"});
  return issues;
}

std::vector<ValidationIssue> DeckDraft::errors() const {
  std::vector<ValidationIssue> found;
  // The list is a temporary that lives as long as the loop, so its issues can be moved out instead
  // of copied.
  for (auto& issue : validationIssues())
    if (issue.severity == ValidationSeverity::error) found.push_back(std::move(issue));
  return found;
}

std::vector<ValidationIssue> DeckDraft::warnings() const {
  std::vector<ValidationIssue> found;
  for (auto& issue : validationIssues())
    if (issue.severity == ValidationSeverity::warning) found.push_back(std::move(issue));
  return found;
}

bool DeckDraft::isValid() const { return errors().empty(); }

// Null both when nothing is selected and when the selected id is not in the pool.
CardRef DeckDraft::_selected(const std::optional<std::string>& id) const { return id ? getCard(*id) : nullptr; }

CardRef DeckDraft::selectedChampion() const { return _selected(selectedChampionId); }

CardRef DeckDraft::selectedCastle() const { return _selected(selectedCastleId); }

CardRef DeckDraft::selectedRelic() const { return _selected(selectedRelicId); }

std::vector<CardRef> DeckDraft::availableHeroes() const {
  std::vector<CardRef> found;
  for (const auto& card : _cardPool)
    if (card->stats && card->stats->isHeroUnit && card->rarity != "token") found.push_back(card);
  return found;
}

std::vector<CardRef> DeckDraft::availableCastles() const {
  std::vector<CardRef> found;
  for (const auto& card : _cardPool)
    if (card->stats && card->stats->isCastle && card->rarity != "token") found.push_back(card);
  return found;
}

std::vector<CardRef> DeckDraft::availableRelics() const {
  std::vector<CardRef> found;
  for (const auto& card : _cardPool)
    if (card->type == "relic" && card->rarity != "token") found.push_back(card);
  return found;
}

// Takes the starting map by value and returns it, so starting keys keep their place, and their 0
// when no card matches. Other keys are appended when first met, with operator[] starting them at
// 0.
template <typename Map, typename KeyOf>
Map DeckDraft::_tally(Map tally, KeyOf keyOf) const {
  for (const auto& [id, count] : cardCounts) {
    const auto card = getCard(id);
    if (!card) continue;
    if (auto key = keyOf(*card)) tally[*key] += count;
  }
  return tally;
}

DeckDraft::Tally DeckDraft::typeDistribution() const {
  return _tally(Tally{}, [](const CardModel& card) { return std::optional<std::string>(card.type); });
}

DeckDraft::Tally DeckDraft::suitDistribution() const {
  return _tally(Tally{{"diamonds", 0}, {"clubs", 0}, {"spades", 0}, {"hearts", 0}, {"none", 0}},
                [](const CardModel& card) -> std::optional<std::string> {
                  if (!card.stats) return std::nullopt;
                  return card.stats->suit.value_or("none");
                });
}

DeckDraft::Tally DeckDraft::karmaDistribution() const {
  return _tally(Tally{{"white", 0}, {"black", 0}, {"neutral", 0}},
                [](const CardModel& card) { return std::optional<std::string>(card.karma); });
}

DeckDraft::CostCurve DeckDraft::costCurve() const {
  CostCurve curve;
  // Starting with every cost keeps the curve in ascending order whatever the order of the deck,
  // with empty costs shown as 0.
  for (std::int64_t cost = 0; cost <= kTopCostKey; ++cost) curve[cost] = 0;
  return _tally(std::move(curve), [](const CardModel& card) {
    // Clamping files negative costs under 0 and high ones under 5: two copies at cost 7 and one at
    // cost 5 make curve[5] equal to 3.
    return std::optional<std::int64_t>(std::clamp<std::int64_t>(printedCost(card), 0, kTopCostKey));
  });
}

Json DeckDraft::toJson() const {
  const auto idOrNull = [](const std::optional<std::string>& id) { return id ? Json(*id) : Json(nullptr); };
  Json cards = Json::array();
  for (const auto& [id, count] : cardCounts) cards.push_back(Json{{"cardId", id}, {"count", count}});
  Json json = Json::object();
  json["deckName"] = deckName;
  json["championCardId"] = idOrNull(selectedChampionId);
  json["kingCardId"] = idOrNull(selectedChampionId);
  json["castleCardId"] = idOrNull(selectedCastleId);
  json["relicCardId"] = idOrNull(selectedRelicId);
  json["cards"] = std::move(cards);
  return json;
}

bool DeckDraft::addCard(const CardModel& card) {
  if (!canAddCard(card)) return false;
  // A card new to the deck starts at 0 through operator[], so its first copy is stored as 1 at the
  // end of the deck order.
  cardCounts[card.id] += 1;
  return true;
}

bool DeckDraft::removeCard(const std::string& id) {
  auto it = cardCounts.find(id);
  // The counts are public, so an entry of zero or less may exist; it is treated as having no
  // copies and left alone.
  if (it == cardCounts.end() || it->second <= 0) return false;
  // The last copy takes its entry along, since an entry left at 0 would still be written by toJson
  // and still create its type key, which would silence NO_SPELLS for a spell. Otherwise the count
  // is changed through it.value(), because this map's iterators give only const access through the
  // arrow.
  if (it->second == 1)
    cardCounts.erase(it);
  else
    it.value() -= 1;
  return true;
}

void DeckDraft::removeAllCopies(const std::string& id) { cardCounts.erase(id); }

void DeckDraft::clearAllCards() { cardCounts.clear(); }

// The deck name and the card pool stay, so the same draft can be filled again.
void DeckDraft::clear() {
  selectedChampionId.reset();
  selectedCastleId.reset();
  selectedRelicId.reset();
  cardCounts.clear();
}

}  // namespace zv
