/*
 * Keeps the player's card counts and converts them to and from JSON. Changes made through add end
 * in setCount, which drops a card once no copies are left. The starting collection and a stored
 * one are instead built as whole maps and passed to the constructor.
 */
#include "game/story/card_collection.h"

#include <array>
#include <cstdint>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include "core/json/json_reader.h"

namespace zv {
namespace {

struct StartingCards {
  std::string_view id;
  std::int64_t copies;
};

// These 15 cards and the 54 units below make up the 69 of a new collection.
constexpr std::array kStartingCards = {
    StartingCards{"hero_king_hearts", 1},        StartingCards{"castle_king_hearts", 1},
    StartingCards{"relic_zephyn_wellspring", 1}, StartingCards{"spell_black_046", 4},
    StartingCards{"spell_black_049", 4},         StartingCards{"spell_black_050", 4},
};

// The starting units by number: footmen first, then the rest of the company. Number 29 is left
// out on purpose: a new player meets that card later.
constexpr std::array<std::pair<int, std::int64_t>, 12> kStartingUnits = {{
    {21, 8},
    {22, 6},
    {23, 4},
    {24, 4},
    {25, 4},
    {26, 4},
    {27, 4},
    {28, 4},
    {30, 4},
    {31, 4},
    {32, 4},
    {33, 4},
}};

}  // namespace

CardCollection CardCollection::fresh() {
  Counts cards;
  for (const auto& card : kStartingCards) cards.insert_or_assign(std::string(card.id), card.copies);
  // The number is padded to three digits, so 21 becomes "unit_black_021".
  for (const auto& [number, copies] : kStartingUnits)
    cards.insert_or_assign(fmt::format("unit_black_{:03d}", number), copies);
  return CardCollection(std::move(cards));
}

std::int64_t CardCollection::count(std::string_view id) const {
  // The map has no lookup by view, so the id is copied into a string first.
  const auto it = _cards.find(std::string(id));
  return it == _cards.end() ? 0 : it->second;
}

// With 3 copies, a delta of -5 gives -2, which setCount treats as removal.
void CardCollection::add(const std::string& id, std::int64_t delta) {
  std::int64_t copies = 0;
  // A sum past the 64-bit range keeps the most copies a count can hold, or removes the card.
  if (__builtin_add_overflow(count(id), delta, &copies))
    copies = delta > 0 ? std::numeric_limits<std::int64_t>::max() : 0;
  setCount(id, copies);
}

void CardCollection::setCount(const std::string& id, std::int64_t copies) {
  // Erasing keeps the order of the remaining cards, at a cost that grows with the collection.
  if (copies > 0)
    _cards.insert_or_assign(id, copies);
  else
    _cards.erase(id);
}

std::vector<std::string> CardCollection::ids() const {
  std::vector<std::string> out;
  out.reserve(_cards.size());
  for (const auto& [id, copies] : _cards) out.push_back(id);
  return out;
}

Json CardCollection::toJson() const {
  Json cards = Json::object();
  for (const auto& [id, copies] : _cards) cards[id] = copies;
  return Json{{"cards", std::move(cards)}};
}

CardCollection CardCollection::fromJson(const Json& json) {
  const JsonReader r(json, "CardCollection");
  const Json stored = r.map("cards");
  Counts cards;
  try {
    const JsonReader counts(stored, "cards");
    for (const auto& entry : stored.items()) cards.insert_or_assign(entry.key(), counts.requiredInt(entry.key()));
  } catch (const JsonTypeError& e) {
    throw e.nestedIn(r.recordName(), "cards");
  }
  // The counts bypass setCount, so a stored 0 remains an entry that ids() lists, and saving writes
  // it back.
  return CardCollection(std::move(cards));
}

}  // namespace zv
