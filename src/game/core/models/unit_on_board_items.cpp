// Items of a unit: its slots and their kinds, equipping and unequipping, the item bonus record with
// its Sun and Moon effects and kill stacks, and the champion's equipment loadout.

#include "game/core/models/unit_bonus_stat_fields.h"
#include "game/core/models/unit_on_board.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "core/math/saturating.h"

namespace zv {
namespace {

// Decides which items a unit may carry and turns what it carries into bonuses. Slot questions
// build on one another: a slot's kind decides whether it accepts an item, the slot search picks a
// candidate, and the equip check combines both with the item's restrictions. Equipping and
// unequipping change the slot map and then rebuild the item record from nothing, reading each
// effect's JSON by key name. Loadout equipment goes another way: it is added onto a record of its
// own, which is not rebuilt here.
constexpr std::string_view kAnySlot = "any";

// Empty both for a card without an item configuration and for one that names no slot kind; such an
// item fits a free slot of whatever kind.
std::optional<std::string> itemKindOf(const CardModel& card) {
  return card.itemConfig ? card.itemConfig->slotType : std::nullopt;
}

// Item numbers are summed into int fields; a sum past the int range stops at its end.
// Amounts are int-sized, or kill stacks times an int-sized number, so the 64-bit sum is exact.
void addTo(int& field, std::int64_t amount) { field = saturateToInt(field + amount); }

// Creates the entry at 0 when the key is new, then adds with the same limit as a plain field.
void addTo(StatMap& map, std::string_view key, std::int64_t amount) { addTo(map[std::string(key)], amount); }

// A JSON integer, held within the int range; reals (2.0 included), texts and the rest are not whole
// numbers.
std::optional<std::int64_t> wholeNumber(const Json& value) {
  if (!value.is_number_integer()) return std::nullopt;
  const std::optional<std::int64_t> number = jsonAsInt(value);
  if (!number) return std::nullopt;
  return saturateToInt(*number);
}

// Equipment adds to the first five plain stats and "hp"; an item to all seven.
constexpr std::size_t kEquipmentStatFieldCount = 5;

int UnitBonus::*itemStatField(std::string_view key) { return unitBonusStatField(key); }

// The count limits the search to the leading fields, so a later stat's name finds nothing here.
int UnitBonus::*equipmentStatField(std::string_view key) { return unitBonusStatField(key, kEquipmentStatFieldCount); }

// A key that ends in the suffix and has a word before it ("fireAtk", never "Atk" alone).
bool hasWordBefore(std::string_view text, std::string_view suffix) {
  return text.size() > suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// The text must end in the suffix, as hasWordBefore checks first; a shorter text would make the
// subtraction wrap around. "fireAtk" has 7 characters, less 3 leaves "fire".
std::string_view withoutSuffix(std::string_view text, std::string_view suffix) {
  return text.substr(0, text.size() - suffix.size());
}

void appendOnce(std::vector<std::string>& list, const std::string& word) {
  if (std::find(list.begin(), list.end(), word) == list.end()) list.push_back(word);
}

// Only "sun" and "moon" restrict anything; a missing or different word passes in both phases.
bool passesPhase(const std::optional<std::string>& condition, bool isSunPhase) {
  if (!condition) return true;
  if (*condition == "sun") return isSunPhase;
  if (*condition == "moon") return !isSunPhase;
  return true;
}

bool isEquipTrigger(EffectTrigger trigger) {
  return trigger == EffectTrigger::onEquip || trigger == EffectTrigger::passive ||
         trigger == EffectTrigger::passiveWhileEquipped;
}

// Puts typed stat changes into the JSON shape of an effect value, so that _applyEffectValue reads
// both by the same rules.
Json statChangesAsJson(const StatModTemplate& mods) {
  Json out = Json::object();
  for (const auto& [key, value] : mods.statChanges) out[key] = value;
  return out;
}

// Whether a restriction word of an item admits the unit's card.
bool restrictionAdmits(const std::string& word, const CardModel& card) {
  if (word == card.id) return true;
  if (card.subtype && word == *card.subtype) return true;
  // The id and subtype were tried first because they need no stats; the hero words below do.
  if (!card.stats) return false;
  if (word == "hero") return card.stats->isHeroUnit;
  const std::optional<std::string>& rank = card.stats->heroRank;
  // An unset rank equals none of these words, so it is refused without a separate check.
  if (word == "hero_king") return rank == "king";
  if (word == "hero_queen") return rank == "queen";
  if (word == "hero_jack") return rank == "jack";
  return false;
}

}  // namespace

int UnitOnBoard::itemSlotCount() const {
  if (_stats() == nullptr) return 0;
  // Clamped before narrowing: a negative number becomes 0 slots and one past the int range its
  // maximum.
  return static_cast<int>(std::clamp<std::int64_t>(_stats()->itemSlots, 0, std::numeric_limits<int>::max()));
}

const std::vector<std::string>& UnitOnBoard::itemSlotTypes() const {
  // Static because the function returns a reference, which has to outlive the call.
  static const std::vector<std::string> kNone;
  return _stats() == nullptr ? kNone : _stats()->itemSlotTypes;
}

bool UnitOnBoard::hasActivatableItems() const {
  return std::any_of(equippedItems.begin(), equippedItems.end(),
                     [](const auto& entry) { return entry.second.canActivate(); });
}

std::string UnitOnBoard::getSlotType(int slot) const {
  const std::vector<std::string>& kinds = itemSlotTypes();
  // The list of kinds may be shorter than the slot count. With 3 slots and one kind, "ring", slot
  // 0 is "ring" and slots 1 and 2 are "any". The sign is tested first, as a negative slot cast to
  // an unsigned type would become huge.
  if (slot >= 0 && static_cast<std::size_t>(slot) < kinds.size()) return kinds[static_cast<std::size_t>(slot)];
  return std::string(kAnySlot);
}

// The slot must exist and be empty, so an item in place is never replaced. After that an "any"
// slot, an item without a kind or equal kinds will do.
bool UnitOnBoard::canSlotAcceptItem(int slot, const CardModel& card) const {
  if (slot < 0 || slot >= itemSlotCount() || equippedItems.contains(slot)) return false;
  const std::string slotKind = getSlotType(slot);
  const std::optional<std::string> itemKind = itemKindOf(card);
  return slotKind == kAnySlot || !itemKind || *itemKind == slotKind;
}

// Searches from the strictest match to the loosest, lowest slot first, so that an "any" slot is
// not used up while one of the item's own kind is free. Answers -1 when no slot is free.
int UnitOnBoard::findSlotForItem(const CardModel& card) const {
  const int count = itemSlotCount();
  const auto firstFree = [&](auto&& fits) {
    for (int slot = 0; slot < count; ++slot)
      if (!equippedItems.contains(slot) && fits(getSlotType(slot))) return slot;
    return -1;
  };
  if (const std::optional<std::string> kind = itemKindOf(card)) {
    if (const int slot = firstFree([&](const std::string& slotKind) { return slotKind == *kind; }); slot >= 0)
      return slot;
  }
  if (const int slot = firstFree([](const std::string& slotKind) { return slotKind == kAnySlot; }); slot >= 0)
    return slot;
  // Right for an item without a kind. For one with a kind this slot may be of another kind, so the
  // answer still has to pass canSlotAcceptItem.
  return firstFree([](const std::string&) { return true; });
}

bool UnitOnBoard::hasItemInSlotType(std::string_view kind) const {
  // The "any" kind never counts as taken, so several such items can be worn together.
  if (kind == kAnySlot) return false;
  for (int slot = 0; slot < itemSlotCount(); ++slot) {
    const auto it = equippedItems.find(slot);
    if (it == equippedItems.end()) continue;
    // Either kind counts: an item without a kind sitting in a "ring" slot also keeps a second ring
    // out.
    if (itemKindOf(*it->second.card) == kind || getSlotType(slot) == kind) return true;
  }
  return false;
}

bool UnitOnBoard::canEquipItem(const CardModel& item) const {
  if (!item.isItem() || !hasItemSlots()) return false;
  // A missing or empty list restricts nothing; otherwise one fitting word is enough.
  if (item.itemConfig && item.itemConfig->unitRestrictions && !item.itemConfig->unitRestrictions->empty()) {
    const std::vector<std::string>& words = *item.itemConfig->unitRestrictions;
    if (std::none_of(words.begin(), words.end(),
                     [&](const std::string& word) { return restrictionAdmits(word, *card); }))
      return false;
  }
  // One item per kind: a second ring is refused even while another slot is free.
  if (const std::optional<std::string> kind = itemKindOf(item); kind && hasItemInSlotType(*kind)) return false;
  // The slot the equip would choose must take the item: a unit it would refuse is no target.
  return canSlotAcceptItem(findSlotForItem(item), item);
}

// Needs a card that is not null. It looks at the slot alone; unit restrictions and the rule of one
// item per kind are checked in canEquipItem. False means nothing changed.
bool UnitOnBoard::equipItem(const CardRef& item, int slot) {
  assert(item != nullptr);
  if (!canSlotAcceptItem(slot, *item)) return false;
  const std::optional<std::string> kind = itemKindOf(*item);
  const std::string slotKind = getSlotType(slot);
  if (kind && *kind != kAnySlot && slotKind != kAnySlot && *kind != slotKind) return false;
  equippedItems.insert_or_assign(slot, EquippedItem(item));
  recalculateItemBonuses();
  return true;
}

std::optional<EquippedItem> UnitOnBoard::unequipItem(int slot) {
  const auto it = equippedItems.find(slot);
  if (it == equippedItems.end()) return std::nullopt;
  // Copied out before the erase ends the entry; the copy still carries its kill stacks.
  EquippedItem removed = it->second;
  equippedItems.erase(it);
  recalculateItemBonuses();
  return removed;
}

// Null for an empty slot. Changing kill stacks through this pointer does not touch the bonuses;
// they follow at the next recalculateItemBonuses.
EquippedItem* UnitOnBoard::getEquippedItem(int slot) {
  auto it = equippedItems.find(slot);
  return it == equippedItems.end() ? nullptr : &it.value();
}

const EquippedItem* UnitOnBoard::getEquippedItem(int slot) const {
  const auto it = equippedItems.find(slot);
  return it == equippedItems.end() ? nullptr : &it->second;
}

std::vector<EquippedItem*> UnitOnBoard::getAllEquippedItems() {
  std::vector<EquippedItem*> items;
  for (auto it = equippedItems.begin(); it != equippedItems.end(); ++it) items.push_back(&it.value());
  return items;
}

void UnitOnBoard::recalculateItemBonuses(bool isSunPhase) {
  // Emptied first, because everything below adds: without this each call would count the same
  // items again.
  bonuses.reset(BonusSource::item);
  UnitBonus& record = bonuses[BonusSource::item];

  for (const auto& [slot, item] : equippedItems) {
    for (const CardEffect& effect : item.card->effects) {
      const bool phaseFits = passesPhase(effect.phaseCondition, isSunPhase);
      if (phaseFits && isEquipTrigger(effect.trigger.kind())) {
        // The value and the stat changes add up: "fireAtk" 2 in one and 1 in the other give 3 for
        // "fire".
        _applyEffectValue(effect.value);
        if (effect.statMods) _applyEffectValue(statChangesAsJson(*effect.statMods));
      }
      // Kill-stack growth holds in Sun and Moon alike.
      if (effect.trigger == kEquippedUnitKillsTrigger && item.killStacks > 0 && effect.value.is_object()) {
        for (const auto& [key, raw] : effect.value.items()) {
          const std::optional<std::int64_t> perKill = wholeNumber(raw);
          if (!perKill) continue;
          // With 2 per kill, 3 kill stacks give 6. The total is worked out afresh from the stack
          // count at each rebuild.
          const std::int64_t amount = *perKill * item.killStacks;
          if (int UnitBonus::*const field = itemStatField(key)) {
            addTo(record.*field, amount);
          } else if (hasWordBefore(key, "Atk")) {
            addTo(record.manifestAtk, withoutSuffix(key, "Atk"), amount);
          } else if (hasWordBefore(key, "Def")) {
            addTo(record.manifestDef, withoutSuffix(key, "Def"), amount);
          }
        }
      }
      // Abilities depend on the phase alone here, not on the kind of trigger.
      if (phaseFits && effect.abilities)
        for (const std::string& ability : *effect.abilities) appendOnce(record.grantedAbilities, ability);
    }
  }
}

void UnitOnBoard::_applyEffectValue(const Json& value) {
  // An effect value may be something other than an object, such as a number or text; it then adds
  // nothing.
  if (!value.is_object()) return;
  UnitBonus& record = bonuses[BonusSource::item];
  // Plain stats are looked up by their exact names first; the second loop goes through the keys
  // for those built from a word and a suffix.
  for (const auto& [key, field] : kUnitBonusStatFields) {
    const auto it = value.find(key);
    if (it == value.end()) continue;
    if (const std::optional<std::int64_t> amount = wholeNumber(*it)) addTo(record.*field, *amount);
  }

  for (const auto& [key, raw] : value.items()) {
    const std::optional<std::int64_t> amount = wholeNumber(raw);
    if (!amount) continue;
    if (hasWordBefore(key, "Atk")) {
      addTo(record.manifestAtk, withoutSuffix(key, "Atk"), *amount);
    } else if (hasWordBefore(key, "Def")) {
      addTo(record.manifestDef, withoutSuffix(key, "Def"), *amount);
    } else if (hasWordBefore(key, "Effectiveness")) {
      addTo(record.effectiveness, withoutSuffix(key, "Effectiveness"), *amount);
    } else if (hasWordBefore(key, "Eff")) {
      // The short and long suffix lead to the same entry: "fireEff" 1 and "fireEffectiveness" 2
      // make 3 for "fire".
      addTo(record.effectiveness, withoutSuffix(key, "Eff"), *amount);
    }
  }
}

// Adds to what the equipment record already holds and never empties it, so applying the same
// loadout twice counts it twice.
void UnitOnBoard::applyEquipmentMods(const StatMap& mods, const std::vector<std::string>& abilities) {
  UnitBonus& record = bonuses[BonusSource::equipment];
  for (const auto& [key, amount] : mods) {
    if (key == "hp") {
      // The current hit points move with the maximum, and a piece that takes some leaves at least one.
      addTo(record.hp, amount);
      addTo(hp, amount);
      // With 3 hit points a piece of -5 gives -2, raised to 1, while the record keeps the full -5.
      if (amount < 0 && hp < 1) hp = 1;
    } else if (int UnitBonus::*const field = equipmentStatField(key)) {
      addTo(record.*field, amount);
    } else if (hasWordBefore(key, "Atk")) {
      addTo(record.manifestAtk, withoutSuffix(key, "Atk"), amount);
    } else if (hasWordBefore(key, "Def")) {
      addTo(record.manifestDef, withoutSuffix(key, "Def"), amount);
    } else if (hasWordBefore(key, "Effectiveness")) {
      addTo(record.effectiveness, withoutSuffix(key, "Effectiveness"), amount);
    } else if (hasWordBefore(key, "Eff")) {
      addTo(record.effectiveness, withoutSuffix(key, "Eff"), amount);
    }
  }
  for (const std::string& ability : abilities) appendOnce(record.grantedAbilities, ability);
}

}  // namespace zv
