#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <tsl/ordered_map.h>

#include "core/json/json.h"
#include "core/random/random.h"
#include "models/card_model.h"

namespace zv {

// The name under which each test account keeps its one random deck on the account service.
inline constexpr const char* kBotTestDeckName = "Bot Test Deck";

// A test account's deck as the account service stored it: the deck id it answered and what the
// deck holds. The champion and castle are "" when the pool had none.
struct _SyncedDeck {
  std::string deckId;
  std::string championCardId;
  std::string castleCardId;
  std::optional<std::string> relicCardId;
  // One entry per copy, in the order the deck was dealt.
  std::vector<std::string> cardIds;
};

// A random deck dealt for a test account from the whole catalogue, before it goes to the server.
struct BotTestDeck {
  // The sizes of the pools it was dealt from, for the "Card pools" log line.
  struct PoolSizes {
    std::size_t units = 0;
    std::size_t spells = 0;
    std::size_t items = 0;
    std::size_t sockets = 0;
    std::size_t champions = 0;
    std::size_t castles = 0;
  };

  // The number of top-up draws tried at most while the deck is below the smallest size.
  static constexpr int kMaxTopUpAttempts = 500;
  // A unit the top-up draws gets no further copy past this many.
  static constexpr std::int64_t kMaxTopUpCopies = 4;

  CardRef champion;
  CardRef castle;
  CardRef relic;
  // The size it aimed at (60 to 100) and the copies of each card, in the order they were dealt.
  int targetSize = 0;
  tsl::ordered_map<std::string, std::int64_t> counts;
  PoolSizes pools;

  // Deals a deck: the first champion, castle and relic of their shuffled pools, then units,
  // spells, items and sockets by the shared shares of the drawn size, then units drawn at random
  // until the deck holds 60 cards, the unit pool is empty or 500 draws were tried. A card never
  // gets more copies than the deck rules allow it, so the game server takes every deck this deals
  // from a catalogue large enough for 60 cards. Every draw comes from `random`.
  static BotTestDeck deal(const std::vector<CardRef>& cards, Random& random);

  // Each card id repeated by its count, in dealing order.
  std::vector<std::string> cardIds() const;
  // "Card pools: <u> units, <s> spells, <i> items, <k> sockets, <c> champions, <x> castles".
  std::string poolsLine() const;
  // The body of the deck's create or update request; "relicCardIds" only when a relic was dealt.
  Json requestBody() const;
};

}  // namespace zv
