#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tsl/ordered_map.h>
#include <tsl/ordered_set.h>

#include "core/async/task.h"
#include "core/json/json.h"
#include "world/world_conditions.h"

// The player's progress in the world — the items carried, the story flags, the world variables
// (the cycle, the confidant ranks), the equipment owned and worn — and the items themselves: the
// item catalogue under "assets/items/" and what the inventory's buttons do with them.
namespace zv::world {

// Owned by the world map while it is shown; the equipment screen and the duels change the same
// object in place.
struct WorldState {
  using Inventory = tsl::ordered_map<std::string, std::int64_t>;
  using Loadout = tsl::ordered_map<int, std::string>;

  // Item id → count. The operations keep every count at least 1; a save is read as it stands.
  Inventory inventory{};
  WorldFlags flags{};
  WorldVars vars{};
  tsl::ordered_set<std::string> ownedEquipment{};
  // Champion slot → equipment id, in the order the slots were first filled.
  Loadout championLoadout{};

  // A new game: two health potions, a coin pouch and a map fragment; the first cycle; the six
  // starting pieces of gear, the apprentice staff in the weapon slot.
  static WorldState fresh();

  // The "world" object of a save. Absent keys give empty values; a key of the wrong kind, a count
  // that is no number (or beyond 64 bits) or a loadout entry that is no text throws JsonTypeError
  // naming it. Counts are truncated and kept as read, duplicates of a list merge, and a loadout key
  // that is not a decimal integer stands for slot 0.
  static WorldState fromJson(const Json& json);
  // "inventory", "flags", "vars", "ownedEquipment", "championLoadout" (slots as decimal texts).
  Json toJson() const;

  // The count becomes the old one (0 when not carried) plus `delta`; at 0 or below the item goes.
  void addItem(const std::string& itemId, std::int64_t delta);
  // Puts the piece in the slot, replacing what was there; answers the piece.
  std::string equipGear(int slot, std::string equipmentId);
  // Empties the slot; answers what was in it.
  std::optional<std::string> unequipGear(int slot);
  // The pieces on the champion, in the order their slots were first filled.
  std::vector<std::string> loadoutEquipmentIds() const;

  bool operator==(const WorldState&) const = default;
};

// A button of the inventory's detail panel: "examine" and "drop" do what they say; any other id
// uses the item up.
struct ItemAction {
  std::string id = "examine";
  std::string label = "Examine";

  static ItemAction fromJson(const Json& json);
  bool operator==(const ItemAction&) const = default;
};

// One item of the catalogue.
struct ItemDef {
  std::string id = "?";
  std::string name = "?";
  // Usually one emoji.
  std::string icon = "❔";
  std::string description{};
  std::vector<ItemAction> actions{};
  // A recipe the item teaches: a dialogue that gives the item teaches the recipe instead.
  std::optional<std::string> grantsRecipe{};

  // Without "actions" the item offers "Examine" and "Drop"; a present empty list offers nothing.
  // A key of the wrong kind throws JsonTypeError naming it.
  static ItemDef fromJson(const Json& json);
  bool operator==(const ItemDef&) const = default;
};

// Item id → definition, in the order ids were first stored.
using ItemCatalog = tsl::ordered_map<std::string, ItemDef>;

inline constexpr std::string_view kItemFolder = "assets/items/";

// Every ".json" asset under "assets/items/", in listing order; a later file with a stored id
// replaces that entry in its place, and a file that cannot be read is skipped without a word.
Task<ItemCatalog> loadItemCatalog();

// One row of the item inventory.
struct InvItem {
  std::string id;
  // The catalogue's name, else the id.
  std::string name;
  std::string icon = "❔";
  std::string description{};
  // None for an item the catalogue lacks.
  std::vector<ItemAction> actions{};
  std::int64_t count = 0;

  bool operator==(const InvItem&) const = default;
};

// A row per carried item, in the inventory's order.
std::vector<InvItem> inventoryItems(const WorldState& world, const ItemCatalog& catalog);

// What one button of the inventory does: "drop" takes one away ("Dropped <name>."), "examine"
// changes nothing and tells the description (the name when there is none), any other action uses
// one up ("<label> — <name>."). Answers the message to show.
std::string applyItemAction(WorldState& world, const InvItem& item, const ItemAction& action);

}  // namespace zv::world
