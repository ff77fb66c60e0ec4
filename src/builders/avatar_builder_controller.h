#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/async/change_notifier.h"
#include "core/async/task.h"
#include "models/avatar_config.h"
#include "models/avatar_enums.h"
#include "models/avatar_item.h"
#include "models/avatar_loadout.h"

namespace zv {

class AvatarService;

// The word every view of the avatar builder names a slot by: "Hair", "Accessory 1" ...
std::string_view avatarSlotLabel(AvatarSlot slot);
// Every slot, in the order the builder lists them.
const std::vector<AvatarSlot>& avatarBuilderSlots();

// The avatar builder's working copy of the player's avatar and everything the player does to it:
// the slot being browsed, the search over its items and whether anything was edited since the
// last save. Every view reads it and acts only through it; each change notifies once. Only
// `saveAvatar` hands the working loadout to the service; until then the saved avatar stays as it
// was.
class AvatarBuilderController : public ChangeNotifier {
 public:
  // Starts from the service's saved loadout, or the default one when nothing is saved, on "hair"
  // with an empty search and nothing unsaved.
  explicit AvatarBuilderController(AvatarService& service);

  // The avatar of a player who never saved one: male, nothing worn, shown as a portrait, no crop.
  static AvatarLoadout defaultLoadout() { return AvatarLoadout{}; }

  // Another slot empties the search; the slot already chosen changes nothing.
  void selectSlot(AvatarSlot slot);
  // The text as typed, spaces included.
  void setSearchQuery(std::string text);

  // Each of these marks the avatar edited.
  void equipItem(const AvatarItem& item);
  void unequipSlot(AvatarSlot slot);
  // Nothing worn any more; the body, the display mode and the crop stay.
  void clearAll();
  // Choosing the body already chosen changes nothing and marks nothing.
  void setBodyType(AvatarBodyType bodyType);
  // Marks the avatar edited also when the mode is already the chosen one.
  void setDisplayMode(AvatarDisplayMode mode);

  // Back to what the service holds, nothing unsaved; the slot and the search stay. Always
  // notifies.
  void revert();
  // Hands the working loadout of this moment to the service and waits for its write; then nothing
  // is unsaved, unless the player edited again while it was writing. A failed write is raised and
  // leaves the edits unsaved. Always notifies once it has saved.
  Task<void> saveAvatar();

  const AvatarLoadout& loadout() const { return _loadout; }
  AvatarSlot selectedSlot() const { return _selectedSlot; }
  const std::string& searchQuery() const { return _searchQuery; }
  bool hasUnsavedChanges() const { return _hasUnsavedChanges; }

  // Read through to the service.
  const AvatarItemCatalogue& itemRegistry() const;
  const AvatarConfig& config() const;

  std::optional<std::string> getEquippedItemId(AvatarSlot slot) const { return _loadout.getEquippedItemId(slot); }
  // Null for an empty slot and for a worn id the catalogue does not know.
  const AvatarItem* getEquippedItem(AvatarSlot slot) const;
  // The chosen slot's items the search finds, by name; worked out again at every read.
  std::vector<AvatarItem> filteredItems() const;

  // The items whose lower-cased name, id or one of whose tags holds the lower-cased query (any
  // item for an empty one), sorted by name in code order, capitals first; equal names keep their
  // order.
  static std::vector<AvatarItem> filterItems(std::vector<AvatarItem> items, std::string_view query);

 private:
  AvatarLoadout savedOrDefault() const;
  void edited(AvatarLoadout loadout);

  AvatarService& _service;
  AvatarLoadout _loadout;
  AvatarSlot _selectedSlot = AvatarSlot::hair;
  std::string _searchQuery;
  bool _hasUnsavedChanges = false;
  // Counts the edits, so a save that ends after another edit leaves that edit unsaved.
  std::uint64_t _edits = 0;
};

}  // namespace zv
