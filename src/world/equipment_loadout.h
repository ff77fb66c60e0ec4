#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tsl/ordered_map.h>

#include "models/card_model.h"
#include "world/equipment.h"
#include "world/world_state.h"

// What the champion's loadout adds up to, as the equipment screen shows it: the summed stat
// bonuses, the abilities granted, and which owned pieces a slot may take.
namespace zv::world::equipment_loadout {

// Stat key → summed amount over the equipped pieces the catalogue knows, in slot order; keys in
// the order they first appear. A piece the catalogue lacks adds nothing.
tsl::ordered_map<std::string, std::int64_t> summedMods(const WorldState::Loadout& loadout,
                                                       const EquipmentCatalog& catalog);

// The abilities the equipped pieces grant, each once, in the order they first appear.
std::vector<std::string> grantedAbilities(const WorldState::Loadout& loadout, const EquipmentCatalog& catalog);

// The owned pieces of `kind` the slot at `index` may take, sorted by name: a piece worn in another
// slot is left out, the one in this very slot stays, and an owned id the catalogue lacks is never
// offered.
std::vector<EquipmentDef> ownedForSlot(const WorldState& world, const EquipmentCatalog& catalog, std::string_view kind,
                                       int index);

// The equipped piece of a slot when the catalogue knows it; an unknown id shows as an empty slot.
std::optional<EquipmentDef> equippedIn(const WorldState::Loadout& loadout, const EquipmentCatalog& catalog, int index);

// The glyph an empty slot shows: a dagger, a shield, or a ring for the accessories.
std::string_view emptySlotIcon(int index);

// One of the five stat lines of the champion's preview.
struct BaseLine {
  std::string label;
  std::int64_t base = 0;
  std::int64_t bonus = 0;
};

// "HP", "Magic ATK", "Void ATK", "Move" and "Vision" of the champion with the loadout's bonus on
// each; none without a champion or without its stats. Attacks and move default to 0, vision to 5.
std::vector<BaseLine> baseLines(const CardModel* champion, const tsl::ordered_map<std::string, std::int64_t>& mods);

// What follows the base value on a line: "  +5 = 35", "  -1 = 1", or nothing for a bonus of 0.
std::string bonusText(const BaseLine& line);

// A bonus chip's text: "+2 Void ATK", "+0 Speed", "-1 Move".
std::string modChipText(std::string_view key, std::int64_t amount);

}  // namespace zv::world::equipment_loadout
