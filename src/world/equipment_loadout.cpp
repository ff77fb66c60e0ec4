/*
 * Answers questions about a loadout by joining its slot and id entries with the catalogue.
 * `summedMods` and `grantedAbilities` both go through `knownEquipped`, so they agree on which
 * pieces count. The sums have the form `baseLines` takes, and `bonusText` words the lines it
 * returns. Nothing here changes the world or the loadout.
 */
#include "world/equipment_loadout.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

namespace zv::world::equipment_loadout {

namespace {

// The known pieces on the champion, in slot order.
std::vector<const EquipmentDef*> knownEquipped(const WorldState::Loadout& loadout, const EquipmentCatalog& catalog) {
  // These pointers lead into the catalogue and hold only while it lives unchanged; both callers
  // are done with them before they return.
  std::vector<const EquipmentDef*> pieces;
  for (const auto& [slot, id] : loadout) {
    const auto found = catalog.find(id);
    if (found != catalog.end()) pieces.push_back(&found->second);
  }
  return pieces;
}

}  // namespace

tsl::ordered_map<std::string, std::int64_t> summedMods(const WorldState::Loadout& loadout,
                                                       const EquipmentCatalog& catalog) {
  tsl::ordered_map<std::string, std::int64_t> sums;
  for (const EquipmentDef* piece : knownEquipped(loadout, catalog)) {
    // A missing key starts at 0. Amounts of +2 and -2 leave the key in place with a sum of 0
    // rather than removing it.
    for (const auto& [key, amount] : piece->statMods) sums[key] += amount;
  }
  return sums;
}

std::vector<std::string> grantedAbilities(const WorldState::Loadout& loadout, const EquipmentCatalog& catalog) {
  std::vector<std::string> abilities;
  for (const EquipmentDef* piece : knownEquipped(loadout, catalog)) {
    for (const std::string& ability : piece->grantedAbilities) {
      if (std::find(abilities.begin(), abilities.end(), ability) == abilities.end()) abilities.push_back(ability);
    }
  }
  return abilities;
}

std::vector<EquipmentDef> ownedForSlot(const WorldState& world, const EquipmentCatalog& catalog, std::string_view kind,
                                       int index) {
  // Ids worn in the other slots. With a ring in slot 2, asking for slot 3 leaves it out, while
  // asking for slot 2 still offers it. The views borrow the loadout's strings, so they must not
  // outlive this call.
  std::vector<std::string_view> others;
  for (const auto& [slot, id] : world.championLoadout) {
    if (slot != index) others.push_back(id);
  }
  std::vector<EquipmentDef> fitting;
  for (const std::string& id : world.ownedEquipment) {
    const auto found = catalog.find(id);
    if (found == catalog.end() || found->second.slot != kind) continue;
    if (std::find(others.begin(), others.end(), id) != others.end()) continue;
    fitting.push_back(found->second);
  }
  // A stable sort keeps pieces of the same name in the order of `ownedEquipment`. Names compare
  // byte by byte, so ASCII capitals come before small letters.
  std::stable_sort(fitting.begin(), fitting.end(),
                   [](const EquipmentDef& a, const EquipmentDef& b) { return a.name < b.name; });
  return fitting;
}

std::optional<EquipmentDef> equippedIn(const WorldState::Loadout& loadout, const EquipmentCatalog& catalog, int index) {
  const auto slot = loadout.find(index);
  if (slot == loadout.end()) return std::nullopt;
  const auto found = catalog.find(slot->second);
  if (found == catalog.end()) return std::nullopt;
  return found->second;
}

std::string_view emptySlotIcon(int index) {
  if (index == 0) return "🗡️";
  if (index == 1) return "🛡️";
  return "💍";
}

std::vector<BaseLine> baseLines(const CardModel* champion, const tsl::ordered_map<std::string, std::int64_t>& mods) {
  if (champion == nullptr || !champion->stats) return {};
  const CardStats& stats = *champion->stats;
  const auto bonusOf = [&mods](std::string_view key) {
    const auto found = mods.find(std::string(key));
    return found == mods.end() ? std::int64_t{0} : found->second;
  };
  // The lines are fixed: a bonus under another key, such as "speed", shows on none of them, and a
  // stat the champion lacks still gets its line.
  return {
      BaseLine{.label = "HP", .base = stats.hp, .bonus = bonusOf("hp")},
      BaseLine{.label = "Magic ATK", .base = stats.magicAtk.value_or(0), .bonus = bonusOf("magicAtk")},
      BaseLine{.label = "Void ATK", .base = stats.voidAtk.value_or(0), .bonus = bonusOf("voidAtk")},
      BaseLine{.label = "Move", .base = stats.move.value_or(0), .bonus = bonusOf("move")},
      BaseLine{.label = "Vision", .base = stats.visionRange.value_or(5), .bonus = bonusOf("visionRange")},
  };
}

std::string bonusText(const BaseLine& line) {
  if (line.bonus == 0) return {};
  // Only a positive bonus needs a sign added, as a negative number brings its own: base 7 with
  // bonus -2 gives "  -2 = 5".
  return fmt::format("  {}{} = {}", line.bonus > 0 ? "+" : "", line.bonus, line.base + line.bonus);
}

std::string modChipText(std::string_view key, std::int64_t amount) {
  return fmt::format("{}{} {}", amount >= 0 ? "+" : "", amount, equipment_text::prettyStat(key));
}

}  // namespace zv::world::equipment_loadout
