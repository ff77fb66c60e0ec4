/*
 * Builds a fixed pool of cards with the test card builders, numbering the bulk cards so that ids
 * stay unique and the order is the same on each call.
 */
#include "support/small_card_pool.h"

#include <string>

#include "support/match_builder.h"

namespace zv::test {

namespace {

// Starts from a unit card, then replaces its type and clears its stats, so the result no longer
// carries unit values.
CardRef smallPoolCard(const std::string& id, const std::string& name, const std::string& type) {
  return unitCard(name).id(id).card([&type](CardModel& card) {
    card.type = type;
    card.stats.reset();
  });
}

}  // namespace

// The pool holds 59 cards: 25 units, 15 spells, 6 items, 6 sockets, 3 champions, 2 castles and 2
// relics.
std::vector<CardRef> smallMatchPool() {
  std::vector<CardRef> cards;
  for (int i = 0; i < 25; ++i) cards.push_back(unitCard("Unit " + std::to_string(i)).id("unit_" + std::to_string(i)));
  for (int i = 0; i < 15; ++i)
    cards.push_back(smallPoolCard("spell_" + std::to_string(i), "Spell " + std::to_string(i), "spell"));
  for (int i = 0; i < 6; ++i) cards.push_back(itemCard("Item " + std::to_string(i)).id("item_" + std::to_string(i)));
  for (int i = 0; i < 6; ++i)
    cards.push_back(smallPoolCard("socket_" + std::to_string(i), "Socket " + std::to_string(i), "zephyn_socket"));
  for (const char* name : {"Alder", "Birch", "Cedar"})
    cards.push_back(unitCard(name).id(std::string("hero_") + name).hero().hp(20));
  cards.push_back(castleCard("Keep").id("castle_keep"));
  cards.push_back(castleCard("Tower").id("castle_tower"));
  cards.push_back(smallPoolCard("relic_orb", "Orb", "relic"));
  cards.push_back(smallPoolCard("relic_crown", "Crown", "relic"));
  return cards;
}

}  // namespace zv::test
