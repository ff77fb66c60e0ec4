#pragma once

#include <utility>
#include <vector>

#include "data/saved_deck.h"

// The six starter decks, by card id: the deck builder's suites check them against the shipped
// catalogue, and the headless computer matches play them.
namespace zv::test {

struct StarterDeck {
  const char* name;
  const char* champion;
  const char* castle;
  const char* relic;
  std::vector<std::pair<const char*, int>> cards;
};

// The six starter decks built from the shipped catalogue, each with its own champion and plan.
const std::vector<StarterDeck>& starterDecks();

// The deck as the deck builder hands it to the local deck store.
DeckSaveRequest deckSaveRequest(const StarterDeck& deck);

}  // namespace zv::test
