/*
 * Keeps cards by id, a later card replacing an earlier one, and hands out a lookup that records
 * the requested id, found or not.
 */
#include "support/token_cards.h"

#include <utility>

namespace zv::test {

FakeTokenCards& FakeTokenCards::add(CardRef card) {
  const std::string id = card->id;
  _cards.insert_or_assign(id, std::move(card));
  return *this;
}

TokenCardLookup FakeTokenCards::lookup() {
  return [this](const std::string& tokenCardId) -> CardRef {
    _requestedIds.push_back(tokenCardId);
    const auto it = _cards.find(tokenCardId);
    return it == _cards.end() ? nullptr : it->second;
  };
}

}  // namespace zv::test
