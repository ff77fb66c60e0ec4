/*
 * Holds the changes to the player's progress and its passage to and from JSON, and joins the
 * carried items with their catalogue. Reading takes the stored values as they stand, while later
 * changes to counts go through addItem, which drops an entry that falls to zero. Inventory rows
 * are copies made from the state and the catalogue; an action chosen on a row is applied back to
 * the state by id and answers with a message.
 */
#include "world/world_state.h"

#include <exception>
#include <limits>
#include <utility>

#include "core/assets/asset_bundle.h"
#include "core/json/json_reader.h"
#include "game/story/campaign_catalog.h"

namespace zv::world {
namespace {

// The slot a loadout key names: a decimal integer with an optional sign, within range; anything
// else stands for slot 0.
int slotOfKey(std::string_view key) {
  std::string_view digits = key;
  bool negative = false;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty()) return 0;
  std::int64_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
    // Checked after each digit, so the 64-bit value cannot overflow however long the key is. The
    // limit applies before the sign: "-12" gives -12, while "2147483648" gives 0 with or without a
    // minus.
    if (value > std::numeric_limits<int>::max()) return 0;
  }
  return static_cast<int>(negative ? -value : value);
}

}  // namespace

WorldState WorldState::fresh() {
  WorldState world;
  world.inventory = {{"health_potion", 2}, {"coin_pouch", 1}, {"map_fragment", 1}};
  world.vars.insert_or_assign("cycle", Json(1));
  for (const char* id : {"eq_apprentice_staff", "eq_voidpiercer_wand", "eq_star_mantle", "eq_wanderers_boots",
                         "eq_seers_lens", "eq_augurs_pendant"})
    world.ownedEquipment.insert(id);
  // The staff is listed among the owned pieces as well: owning and wearing are kept apart, and
  // neither follows from the other.
  world.championLoadout.insert_or_assign(0, "eq_apprentice_staff");
  return world;
}

WorldState WorldState::fromJson(const Json& json) {
  const JsonReader r(json, "WorldState");
  WorldState world;

  const Json inventory = r.map("inventory");
  try {
    const JsonReader counts(inventory, "inventory");
    for (const auto& entry : inventory.items())
      world.inventory.insert_or_assign(entry.key(), counts.requiredInt(entry.key()));
  } catch (const JsonTypeError& e) {
    throw e.nestedIn(r.recordName(), "inventory");
  }
  for (std::string& flag : r.textList("flags")) world.flags.insert(std::move(flag));
  // A named copy, because items() refers to the object it walks and that object must outlive the
  // loop. The values are taken over as JSON of whatever kind they have.
  const Json vars = r.map("vars");
  for (const auto& entry : vars.items()) world.vars.insert_or_assign(entry.key(), entry.value());
  for (std::string& id : r.textList("ownedEquipment")) world.ownedEquipment.insert(std::move(id));

  // Keys that come down to the same slot overwrite each other: with "0" and then "abc", slot 0
  // ends up with the second piece.
  const Json loadout = r.map("championLoadout");
  try {
    const JsonReader slots(loadout, "championLoadout");
    for (const auto& entry : loadout.items())
      world.championLoadout.insert_or_assign(slotOfKey(entry.key()), slots.requiredText(entry.key()));
  } catch (const JsonTypeError& e) {
    throw e.nestedIn(r.recordName(), "championLoadout");
  }
  return world;
}

Json WorldState::toJson() const {
  Json counts = Json::object();
  for (const auto& [id, count] : inventory) counts[id] = count;
  Json flagList = Json::array();
  for (const std::string& flag : flags) flagList.push_back(flag);
  Json variables = Json::object();
  for (const auto& [name, value] : vars) variables[name] = value;
  Json owned = Json::array();
  for (const std::string& id : ownedEquipment) owned.push_back(id);
  Json loadout = Json::object();
  for (const auto& [slot, id] : championLoadout) loadout[std::to_string(slot)] = id;
  return Json{{"inventory", std::move(counts)},
              {"flags", std::move(flagList)},
              {"vars", std::move(variables)},
              {"ownedEquipment", std::move(owned)},
              {"championLoadout", std::move(loadout)}};
}

// With 2 carried, a delta of -1 leaves 1 and a delta of -5 removes the entry. An item added again
// after its removal goes to the end of the order, since a new key is appended.
void WorldState::addItem(const std::string& itemId, std::int64_t delta) {
  const auto it = inventory.find(itemId);
  const std::int64_t old = it == inventory.end() ? 0 : it->second;
  std::int64_t count = 0;
  // A sum past the 64-bit range keeps the most a count can hold, or takes the item away.
  if (__builtin_add_overflow(old, delta, &count)) count = delta > 0 ? std::numeric_limits<std::int64_t>::max() : 0;
  if (count > 0)
    inventory.insert_or_assign(itemId, count);
  else
    inventory.erase(itemId);
}

// Neither ownership nor the slot number is checked here. Replacing a piece keeps the slot's place
// in the order, whereas emptying the slot and filling it again moves it to the end.
std::string WorldState::equipGear(int slot, std::string equipmentId) {
  championLoadout.insert_or_assign(slot, equipmentId);
  return equipmentId;
}

std::optional<std::string> WorldState::unequipGear(int slot) {
  const auto it = championLoadout.find(slot);
  if (it == championLoadout.end()) return std::nullopt;
  // Copied out before the erase, which invalidates the iterator.
  std::string removed = it->second;
  championLoadout.erase(it);
  return removed;
}

std::vector<std::string> WorldState::loadoutEquipmentIds() const {
  std::vector<std::string> ids;
  ids.reserve(championLoadout.size());
  for (const auto& [slot, id] : championLoadout) ids.push_back(id);
  return ids;
}

ItemAction ItemAction::fromJson(const Json& json) {
  const JsonReader r(json, "ItemAction");
  // The fallbacks come from a default-built record, so the initialisers in the struct remain the
  // one place that sets them.
  const ItemAction defaults;
  return ItemAction{.id = r.text("id", defaults.id), .label = r.text("label", defaults.label)};
}

ItemDef ItemDef::fromJson(const Json& json) {
  const JsonReader r(json, "ItemDef");
  const ItemDef defaults;
  return ItemDef{
      .id = r.text("id", defaults.id),
      .name = r.text("name", defaults.name),
      .icon = r.text("icon", defaults.icon),
      .description = r.text("description", defaults.description),
      .actions = r.recordList<ItemAction>("actions", {ItemAction{"examine", "Examine"}, ItemAction{"drop", "Drop"}}),
      .grantsRecipe = r.optionalText("grantsRecipe"),
  };
}

Task<ItemCatalog> loadItemCatalog() {
  try {
    co_return readCampaignCatalog<ItemDef>(AssetBundle::instance(), kItemFolder);
  } catch (const std::exception&) {
    // With an empty catalogue the inventory still lists what is carried, each row under its id.
    co_return ItemCatalog{};
  }
}

std::vector<InvItem> inventoryItems(const WorldState& world, const ItemCatalog& catalog) {
  std::vector<InvItem> rows;
  rows.reserve(world.inventory.size());
  for (const auto& [id, count] : world.inventory) {
    const auto found = catalog.find(id);
    if (found == catalog.end()) {
      // Icon, description and actions keep the row's defaults, so an unknown item is shown with
      // its count but offers no buttons.
      rows.push_back(InvItem{.id = id, .name = id, .count = count});
      continue;
    }
    const ItemDef& item = found->second;
    rows.push_back(InvItem{.id = id,
                           .name = item.name,
                           .icon = item.icon,
                           .description = item.description,
                           .actions = item.actions,
                           .count = count});
  }
  return rows;
}

// The row holds its own strings, so its name can still be read after the last one has left the
// inventory. Its count is not updated; fresh rows have to be built to show the new one.
std::string applyItemAction(WorldState& world, const InvItem& item, const ItemAction& action) {
  if (action.id == "drop") {
    world.addItem(item.id, -1);
    return "Dropped " + item.name + ".";
  }
  if (action.id == "examine") return item.description.empty() ? item.name : item.description;
  // Reached by every id other than the two above: an action labelled "Drink" on "Tonic" takes one
  // away and answers "Drink — Tonic."
  world.addItem(item.id, -1);
  return action.label + " — " + item.name + ".";
}

}  // namespace zv::world
