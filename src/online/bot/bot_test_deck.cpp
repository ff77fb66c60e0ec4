/*
 * Deals a random deck from a card catalogue and turns it into the id list, log line and request
 * body that describe it. Dealing sorts the cards into shuffled pools, fills a quota from each of
 * four pools, then adds single units while the deck is too small. The copies live in one
 * insertion-ordered map, so the id list follows the order of dealing. With the same cards and the
 * same generator state the same deck comes out, as long as the draws keep their order.
 */
#include "online/bot/bot_test_deck.h"

#include <algorithm>

#include <fmt/format.h>

#include "game/deck/deck_draft.h"
#include "game/deck/random_deck_rule.h"

namespace zv {
namespace {

std::vector<CardRef> botDeckCardsWhere(const std::vector<CardRef>& cards, bool (*keep)(const CardModel&)) {
  std::vector<CardRef> kept;
  for (const CardRef& card : cards)
    if (keep(*card)) kept.push_back(card);
  return kept;
}

bool botDeckIsChampion(const CardModel& card) { return card.stats && card.stats->isHeroUnit; }
bool botDeckIsCastle(const CardModel& card) { return card.stats && card.stats->isCastle; }
bool botDeckIsRelic(const CardModel& card) { return card.isRelic(); }

// The pools are shuffled before this is called, so the front card is a random pick.
CardRef botDeckFirst(const std::vector<CardRef>& pool) { return pool.empty() ? nullptr : pool.front(); }

// Walks `cards` in order until `target` copies are placed: each card takes what is left, at least
// one and at most `maxCopies`, within its own copy limit.
void botDeckPlace(BotTestDeck& deck, const std::vector<CardRef>& cards, std::int64_t target, std::int64_t maxCopies) {
  std::int64_t placed = 0;
  for (const CardRef& card : cards) {
    if (placed >= target) break;
    // With a target of 10, `maxCopies` 4 and copy limits of at least 4, three cards get 4, 4 and
    // 2. A card limited to 1 takes 1 and leaves the rest to the cards after it; one limited to 0
    // is passed over.
    const std::int64_t copies =
        std::min(std::clamp<std::int64_t>(target - placed, 1, maxCopies), DeckDraft::copyLimit(*card));
    if (copies <= 0) continue;
    deck.counts[card->id] = copies;
    placed += copies;
  }
}

std::int64_t botDeckTotal(const BotTestDeck& deck) {
  std::int64_t total = 0;
  for (const auto& [id, count] : deck.counts) total += count;
  return total;
}

}  // namespace

BotTestDeck BotTestDeck::deal(const std::vector<CardRef>& cards, Random& random) {
  BotTestDeck deck;
  std::vector<CardRef> champions = botDeckCardsWhere(cards, botDeckIsChampion);
  std::vector<CardRef> castles = botDeckCardsWhere(cards, botDeckIsCastle);
  std::vector<CardRef> relics = botDeckCardsWhere(cards, botDeckIsRelic);
  // These shuffles, the pool shuffle, the size draw and the top-up share one generator, so moving
  // one changes the deck a seed gives.
  random.shuffle(champions);
  random.shuffle(castles);
  random.shuffle(relics);
  // Units, spells, sockets and items, shuffled in that order after the three above.
  const RandomDeckPools pools = RandomDeckPools::shuffledFrom(cards, random);
  deck.pools = PoolSizes{.units = pools.units.size(),
                         .spells = pools.spells.size(),
                         .items = pools.items.size(),
                         .sockets = pools.sockets.size(),
                         .champions = champions.size(),
                         .castles = castles.size()};
  deck.champion = botDeckFirst(champions);
  deck.castle = botDeckFirst(castles);
  deck.relic = botDeckFirst(relics);

  deck.targetSize = biasedDeckSize(random);
  const DeckQuotas quotas = DeckQuotas::forSize(deck.targetSize);
  botDeckPlace(deck, pools.units, quotas.units, DeckQuotas::kMaxUnitCopies);
  botDeckPlace(deck, pools.spells, quotas.spells, DeckQuotas::kMaxSpellCopies);
  botDeckPlace(deck, pools.items, quotas.items, DeckQuotas::kMaxItemCopies);
  botDeckPlace(deck, pools.sockets, quotas.sockets, DeckQuotas::kMaxSocketCopies);

  // Counted afresh because a pool that runs out leaves its quota short. The top-up aims at the
  // smallest legal size, not at `targetSize`: a deck that aimed at 80 and reached 55 gets five
  // more units.
  std::int64_t total = botDeckTotal(deck);
  for (int attempts = 0; total < DeckQuotas::kMinSize && !pools.units.empty() && attempts < kMaxTopUpAttempts;
       ++attempts) {
    const CardRef& unit =
        pools.units[static_cast<std::size_t>(random.nextInt(static_cast<std::int64_t>(pools.units.size())))];
    const auto found = deck.counts.find(unit->id);
    const std::int64_t count = found == deck.counts.end() ? 0 : found->second;
    // A refused draw still uses up an attempt, which ends the loop when each unit is at its limit.
    // A unit limited to 2 copies stops at 2, one limited to 10 stops at 4.
    if (count >= std::min(kMaxTopUpCopies, DeckDraft::copyLimit(*unit))) continue;
    deck.counts[unit->id] = count + 1;
    ++total;
  }
  return deck;
}

std::vector<std::string> BotTestDeck::cardIds() const {
  std::vector<std::string> ids;
  // A top-up copy of a card already dealt raises its count in place, so all copies of a card stand
  // together.
  for (const auto& [id, count] : counts)
    for (std::int64_t copy = 0; copy < count; ++copy) ids.push_back(id);
  return ids;
}

std::string BotTestDeck::poolsLine() const {
  return fmt::format("Card pools: {} units, {} spells, {} items, {} sockets, {} champions, {} castles", pools.units,
                     pools.spells, pools.items, pools.sockets, pools.champions, pools.castles);
}

Json BotTestDeck::requestBody() const {
  Json body = Json::object();
  body["deckName"] = kBotTestDeckName;
  // The champion and castle keys are sent even when nothing was dealt, with an empty id, unlike
  // the relic key.
  body["kingCardId"] = champion ? champion->id : std::string();
  body["castleCardId"] = castle ? castle->id : std::string();
  body["cardIds"] = cardIds();
  if (relic) body["relicCardIds"] = Json::array({relic->id});
  return body;
}

}  // namespace zv
