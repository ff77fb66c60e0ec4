#pragma once

#include <vector>

#include "game/network/setup_messages.h"
#include "models/card_model.h"
#include "support/database_sandbox.h"
#include "support/shipped_cards.h"

namespace zv::server::test {

// The shipped catalogue, loaded once for the whole test binary.
inline const std::vector<CardRef>& shippedServerCatalogue() {
  static const std::vector<CardRef> cards = [] {
    zv::test::DatabaseSandbox sandbox;
    return zv::test::loadShippedCatalogue(sandbox);
  }();
  return cards;
}

// Sixty plain units of the shipped catalogue with its first champion and castle: a deck a room
// plays, as a seat's "player_ready" brings it.
inline PlayerReadyFields plainServerDeck() {
  PlayerReadyFields ready;
  for (const CardRef& card : shippedServerCatalogue()) {
    if (card->isToken() || !card->stats) continue;
    if (card->stats->isHeroUnit) {
      if (ready.championId.empty()) ready.championId = card->id;
    } else if (card->stats->isCastle) {
      if (ready.castleId.empty()) ready.castleId = card->id;
    } else if (card->isUnit() && ready.deckCardIds.size() < 60) {
      ready.deckCardIds.push_back(card->id);
    }
  }
  return ready;
}

}  // namespace zv::server::test
