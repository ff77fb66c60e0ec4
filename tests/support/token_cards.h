#pragma once

#include <string>
#include <vector>

#include <tsl/ordered_map.h>

#include "game/core/systems/battle_ability_system.h"
#include "models/card_model.h"

namespace zv::test {

// The battle executor's registry of token cards in miniature: cards by id, and every id that a
// battle ability asked for, in order.
class FakeTokenCards {
 public:
  FakeTokenCards& add(CardRef card);
  // Answers from the registered cards, null for any other id. Holds this object by reference.
  TokenCardLookup lookup();
  const std::vector<std::string>& requestedIds() const { return _requestedIds; }

 private:
  tsl::ordered_map<std::string, CardRef> _cards;
  std::vector<std::string> _requestedIds;
};

}  // namespace zv::test
