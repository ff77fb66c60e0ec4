#pragma once

#include <cstdint>

#include "models/card_model.h"

namespace zv {

// The Flow a card asks when it is played from the hand, before any reduction: an item also pays
// its equip cost, so its face shows both together and never a smaller figure than it takes.
inline std::int64_t printedCost(const CardModel& card) {
  const std::int64_t equip = card.isItem() && card.itemConfig ? card.itemConfig->equipCost : 0;
  return card.cost + equip;
}

}  // namespace zv
