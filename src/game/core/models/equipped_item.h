#pragma once

#include <optional>

#include "core/text/enum_table.h"
#include "models/card_model.h"

namespace zv {

// The trigger of an item effect that grows with every kill of the unit carrying the item.
inline constexpr const char* kEquippedUnitKillsTrigger = "on_equipped_unit_kills";

// Where an item card goes when it leaves its slot: a possessed item returns to the hand, any
// other item is spent.
enum class ItemDestination { hand, scrap };
inline constexpr auto kItemDestinationTable = makeEnumTable<ItemDestination, 2>(
    "ItemDestination", {{{ItemDestination::hand, "hand"}, {ItemDestination::scrap, "scrap"}}});

struct EquippedItemOptions {
  int currentCooldown = 0;
  // Unset: the item's configured uses, or -1 (unlimited) when it has none.
  std::optional<int> remainingUses{};
  int killStacks = 0;
};

// An item card in one of a unit's item slots, with the counters it gathers while equipped. The
// match keeps the counters: the turn loop counts the cooldown down at its owner's turn start, the
// item action spends uses, the combat executor adds kill stacks.
struct EquippedItem {
  explicit EquippedItem(CardRef card, EquippedItemOptions options = {});

  CardRef card;
  int currentCooldown = 0;
  int remainingUses = -1;  // -1: unlimited
  std::optional<int> possessedHp{};
  int killStacks = 0;

  // Spends one activation and starts the cooldown. True when the item is used up (consumable, or
  // no uses left); the caller then takes it off the unit.
  bool use();
  // Off cooldown, with uses left, and the item has an activated ability (an activate cost).
  bool canActivate() const;
  // The cap of the item's kill effect; -1 for no cap, and when the item has no kill effect.
  int maxKillStacks() const;
  // The item has a kill effect whose cap is not reached.
  bool canGainKillStacks() const;
  ItemDestination getDestinationOnUnequip() const;

  // The same card object (cards are shared read-only data) and the same counters.
  friend bool operator==(const EquippedItem&, const EquippedItem&) = default;

 private:
  const CardEffect* _killEffect() const;
};

}  // namespace zv
