#include "game/core/models/equipped_item.h"

#include <cassert>
#include <utility>

namespace zv {

EquippedItem::EquippedItem(CardRef card, EquippedItemOptions options)
    : card(std::move(card)), currentCooldown(options.currentCooldown), killStacks(options.killStacks) {
  assert(this->card != nullptr);
  const std::optional<ItemConfig>& config = this->card->itemConfig;
  if (options.remainingUses) {
    remainingUses = *options.remainingUses;
  } else if (config && config->uses) {
    remainingUses = static_cast<int>(*config->uses);
  }
  if (config && config->possessed && config->possessedHp) possessedHp = static_cast<int>(*config->possessedHp);
}

}  // namespace zv
