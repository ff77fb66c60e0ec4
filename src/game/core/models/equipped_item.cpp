/*
 * Keeps the use, cooldown and kill-stack counters of an equipped item card and answers what they
 * allow. The constructor fills them from the options and the card's item configuration. Callers
 * ask canActivate before use, since use does not check it.
 */
#include "game/core/models/equipped_item.h"

#include <cassert>
#include <utility>

namespace zv {

EquippedItem::EquippedItem(CardRef card, EquippedItemOptions options)
    : card(std::move(card)), currentCooldown(options.currentCooldown), killStacks(options.killStacks) {
  assert(this->card != nullptr);
  const std::optional<ItemConfig>& config = this->card->itemConfig;
  // A count given in the options, even 0, wins over the card's configured uses.
  if (options.remainingUses) {
    remainingUses = *options.remainingUses;
  } else if (config && config->uses) {
    remainingUses = static_cast<int>(*config->uses);
  }
  if (config && config->possessed && config->possessedHp) possessedHp = static_cast<int>(*config->possessedHp);
}

bool EquippedItem::use() {
  // Only positive counts go down, so -1 stays unlimited.
  if (remainingUses > 0) --remainingUses;
  const std::optional<ItemConfig>& config = card->itemConfig;
  if (config && config->cooldownTurns && *config->cooldownTurns > 0)
    currentCooldown = static_cast<int>(*config->cooldownTurns);
  // A consumable is used up by its first use, whatever its count; other items only when the count
  // is 0.
  return config && (config->consumable || remainingUses == 0);
}

bool EquippedItem::canActivate() const {
  return currentCooldown < 1 && remainingUses != 0 && card->itemConfig && card->itemConfig->activateCost;
}

// The first matching effect decides; later ones are ignored.
const CardEffect* EquippedItem::_killEffect() const {
  for (const CardEffect& effect : card->effects)
    if (effect.trigger == kEquippedUnitKillsTrigger) return &effect;
  return nullptr;
}

int EquippedItem::maxKillStacks() const {
  const CardEffect* effect = _killEffect();
  return effect != nullptr && effect->maxStacks ? static_cast<int>(*effect->maxStacks) : -1;
}

bool EquippedItem::canGainKillStacks() const {
  if (_killEffect() == nullptr) return false;
  const int cap = maxKillStacks();
  // A negative cap means no limit, which is why the missing kill effect is ruled out first.
  return cap < 0 || killStacks < cap;
}

ItemDestination EquippedItem::getDestinationOnUnequip() const {
  return card->itemConfig && card->itemConfig->possessed ? ItemDestination::hand : ItemDestination::scrap;
}

}  // namespace zv
