#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <tsl/ordered_map.h>

#include "core/async/task.h"
#include "core/json/json.h"

// The Fool's gear on the world map: what each piece adds to the champion's stats and which abilities
// it grants, read from one JSON file per piece under "assets/equipment/". The equipment screen shows
// the catalogue and the match set-up sums the equipped pieces onto the champion.
namespace zv {

// The kinds of equipment slot. The champion has four slots: a weapon, an armour and two accessories.
namespace EquipmentSlots {
inline constexpr std::string_view weapon = "weapon";
inline constexpr std::string_view armor = "armor";
inline constexpr std::string_view accessory = "accessory";
inline constexpr int kSlotCount = 4;

// True for exactly the three kinds.
bool isValid(std::string_view kind);
// The kind of the champion's slot of that index; an index outside 0 to 3 is an accessory slot.
std::string_view kindOfSlot(int index);
}  // namespace EquipmentSlots

// One piece of equipment, immutable once read.
struct EquipmentDef {
  std::string id = "?";
  std::string name = "?";
  std::string icon = "❔";
  // One of the three slot kinds: a file naming none of them gives an accessory.
  std::string slot = std::string(EquipmentSlots::accessory);
  // Stat key → amount, in file order.
  tsl::ordered_map<std::string, std::int64_t> statMods{};
  std::vector<std::string> grantedAbilities{};

  // Missing or null keys take their defaults; a key of the wrong kind anywhere (a number for
  // "name" or "description", a text among the stat amounts, a number among the abilities) throws
  // JsonTypeError naming it. Amounts are truncated toward zero.
  static EquipmentDef fromJson(const Json& json);

  // "+2 Void ATK, +1 Magic ATK, Ability: First Strike"; "No effect" for a piece that does nothing.
  std::string modsSummary() const;

  bool operator==(const EquipmentDef&) const = default;
};

// Equipment id → definition, in the order ids were first stored.
using EquipmentCatalog = tsl::ordered_map<std::string, EquipmentDef>;

// Every ".json" asset under "assets/equipment/" of the process-wide asset bundle, in listing order;
// a later file with a stored id replaces that piece in its place. A file that cannot be read,
// decoded or built is skipped without a word, so this never fails. Each call reads the files again.
Task<EquipmentCatalog> loadEquipmentCatalog();

// How the equipment screen words stat keys and ability ids.
namespace equipment_text {
// The first character in upper case; an empty text stays empty.
std::string cap(std::string_view text);
// "voidAtk" → "Void ATK", "magicDef" → "Magic DEF", "fireEff" → "Fire Effectiveness", "hp" → "HP",
// "visionRange" → "Vision", "attackRange" → "Range"; any other key capitalised.
std::string prettyStat(std::string_view key);
// "first_strike" → "First Strike".
std::string prettyAbility(std::string_view id);
}  // namespace equipment_text

}  // namespace zv
