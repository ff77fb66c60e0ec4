/*
 * Works out the size of a random deck, its split into four shares, and the cards that may fill
 * each share. Quotas and copy limits are plain arithmetic, while the size, the pools and the item
 * order take their randomness from the generator passed in. Equal generator states therefore give
 * equal results only when the calls come in the same order.
 */
#include "game/deck/random_deck_rule.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "game/ai/ai_board_view.h"

namespace zv {
namespace {

bool growsWithBearerKills(const CardModel& card) {
  return std::any_of(card.effects.begin(), card.effects.end(),
                     [](const CardEffect& effect) { return effect.trigger == EffectTrigger::onEquippedUnitKills; });
}

}  // namespace

DeckQuotas DeckQuotas::forSize(int size) {
  DeckQuotas quotas;
  // Size 70 gives 42 units, 18 spells (from 17.5), 4 items (from 3.5) and the remaining 6 sockets.
  quotas.units = static_cast<int>(std::lround(0.6 * size));
  quotas.spells = static_cast<int>(std::lround(0.25 * size));
  quotas.items = static_cast<int>(std::lround(0.05 * size));
  // Taking the remainder instead of a rounded share keeps the sum of the four equal to the size.
  quotas.sockets = size - quotas.units - quotas.spells - quotas.items;
  return quotas;
}

int randomDeckCopyLimit(const CardModel& card, int shareLimit) {
  // A card without a limit of its own falls back to the share's, so the minimum below leaves that
  // unchanged.
  const std::int64_t own = std::max<std::int64_t>(0, card.deckLimit.value_or(shareLimit));
  return static_cast<int>(std::min<std::int64_t>(shareLimit, own));
}

int biasedDeckSize(double r) {
  // Cubing pushes the draws towards the minimum: 0.5 gives 5 + 60 = 65, and 0.9 gives 29 + 60 =
  // 89.
  const auto size = std::lround(r * r * r * 40.0) + DeckQuotas::kMinSize;
  // Keeps the result in range even for an r outside [0, 1).
  return static_cast<int>(std::clamp<long>(size, DeckQuotas::kMinSize, DeckQuotas::kMaxSize));
}

int biasedDeckSize(Random& random) { return biasedDeckSize(random.nextDouble()); }

RandomDeckPools RandomDeckPools::shuffledFrom(const std::vector<CardRef>& pool, Random& random) {
  RandomDeckPools pools;
  for (const CardRef& card : pool) {
    if (card->rarity == "token" || card->type == "relic") continue;
    // A card without stats counts as neither hero nor castle, and its stats are tested before they
    // are read.
    const bool heroOrCastle = card->stats && (card->stats->isHeroUnit || isCastleCard(*card));
    if (card->isUnit() && !heroOrCastle) pools.units.push_back(card);
    if (card->type == "spell") pools.spells.push_back(card);
    if (card->isSocket()) pools.sockets.push_back(card);
    if (card->isItem()) pools.items.push_back(card);
  }
  // Each shuffle advances the same generator, so reordering these four lines would change the
  // decks a seed produces.
  random.shuffle(pools.units);
  random.shuffle(pools.spells);
  random.shuffle(pools.sockets);
  random.shuffle(pools.items);
  return pools;
}

std::vector<CardRef> RandomDeckPools::itemsInDealingOrder(Random& random) const {
  std::vector<CardRef> order;
  std::vector<CardRef> others;
  for (const CardRef& card : items) (growsWithBearerKills(*card) ? order : others).push_back(card);
  // Shuffling before the lists are joined keeps the kill-growing items ahead of the rest.
  random.shuffle(order);
  random.shuffle(others);
  order.insert(order.end(), others.begin(), others.end());
  return order;
}

}  // namespace zv
