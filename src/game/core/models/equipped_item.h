#pragma once

#include <optional>

#include "models/card_model.h"

namespace zv {

struct EquippedItemOptions {
  int currentCooldown = 0;
  // Unset: the item's configured uses, or -1 (unlimited) when it has none.
  std::optional<int> remainingUses{};
  int killStacks = 0;
};

// An item card in one of a unit's item slots, with the counters it gathers while equipped.
struct EquippedItem {
  explicit EquippedItem(CardRef card, EquippedItemOptions options = {});

  CardRef card;
  int currentCooldown = 0;
  int remainingUses = -1;  // -1: unlimited
  std::optional<int> possessedHp{};
  int killStacks = 0;
};

}  // namespace zv
