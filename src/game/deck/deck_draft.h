#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <tsl/ordered_map.h>

#include "core/json/json.h"
#include "models/card_model.h"

namespace zv {

enum class ValidationSeverity { error, warning };

// One finding of the deck rules; `cardId` is set only for "CARD_OVER_LIMIT".
struct ValidationIssue {
  ValidationSeverity severity = ValidationSeverity::error;
  std::string code;
  std::string message;
  std::optional<std::string> cardId{};

  bool operator==(const ValidationIssue&) const = default;
};

// A deck under construction: its name, champion, castle and relic, and the copies of each card,
// resolved against a card pool. It answers every deck rule; it never touches storage and tells no
// one about its changes (its owner does).
class DeckDraft {
 public:
  using CardCounts = tsl::ordered_map<std::string, std::int64_t>;
  // Copies per type, suit or karma word, in the order of the starting keys, then as first met.
  using Tally = tsl::ordered_map<std::string, std::int64_t>;
  // Copies per cost, 0 to 5; key 5 holds every cost of 5 and above.
  using CostCurve = tsl::ordered_map<std::int64_t, std::int64_t>;

  static constexpr std::int64_t kMinCards = 60;
  static constexpr std::int64_t kMaxCards = 100;
  static constexpr std::int64_t kDefaultCopyLimit = 4;
  static constexpr std::int64_t kMinUnits = 20;
  static constexpr std::int64_t kTopCostKey = 5;

  explicit DeckDraft(std::vector<CardRef> cardPool, std::string deckName = "New Deck",
                     std::optional<std::string> selectedChampionId = std::nullopt,
                     std::optional<std::string> selectedCastleId = std::nullopt,
                     std::optional<std::string> selectedRelicId = std::nullopt, CardCounts cardCounts = {});

  // Most copies of `card` one deck may hold: 1 for a major arcana (whatever its deck limit), else
  // its deck limit, else 4.
  static std::int64_t copyLimit(const CardModel& card);

  CardRef getCard(const std::string& id) const;
  std::int64_t getCardCount(const std::string& id) const;
  bool canAddCard(const CardModel& card) const;
  std::int64_t totalCards() const;
  bool canSave() const;

  // Built afresh on every call: size, champion, castle, copy limits, then the warnings.
  std::vector<ValidationIssue> validationIssues() const;
  std::vector<ValidationIssue> errors() const;
  std::vector<ValidationIssue> warnings() const;
  bool isValid() const;

  CardRef selectedChampion() const;
  CardRef selectedCastle() const;
  CardRef selectedRelic() const;
  std::vector<CardRef> availableHeroes() const;
  std::vector<CardRef> availableCastles() const;
  std::vector<CardRef> availableRelics() const;

  // The tallies of the deck panel. Each walks the counts in order and skips ids outside the pool.
  // Copies per card type, in the order the types are first met.
  Tally typeDistribution() const;
  // Starts from diamonds, clubs, spades, hearts and "none" (a unit whose stats carry no suit); a
  // card without stats is in no suit at all.
  Tally suitDistribution() const;
  // Starts from white, black and neutral.
  Tally karmaDistribution() const;
  CostCurve costCurve() const;

  // deckName, championCardId, kingCardId (the champion again, under the name saved decks give it),
  // castleCardId, relicCardId (null when unset) and cards as {cardId, count} in deck order. The
  // pool is not written, and nothing reads this form back: saved decks are database rows.
  Json toJson() const;

  // Adds one copy when the copy limit allows; false (and nothing changed) otherwise.
  bool addCard(const CardModel& card);
  // False when the id has no copies; otherwise one copy goes (the entry with its last copy).
  bool removeCard(const std::string& id);
  void removeAllCopies(const std::string& id);
  void clearAllCards();
  void clear();

  std::string deckName;
  std::optional<std::string> selectedChampionId;
  std::optional<std::string> selectedCastleId;
  std::optional<std::string> selectedRelicId;
  CardCounts cardCounts;

 private:
  CardRef _selected(const std::optional<std::string>& id) const;
  // Adds each in-pool entry's copies to the key `keyOf(card)` gives, starting from `tally`; a key
  // of none leaves the entry out.
  template <typename Map, typename KeyOf>
  Map _tally(Map tally, KeyOf keyOf) const;

  std::vector<CardRef> _cardPool;
};

}  // namespace zv
