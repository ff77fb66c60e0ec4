/*
 * Holds the state of the avatar editor: a working copy of the loadout, the selected slot, the
 * search text and an unsaved flag. Changes to items, body type and display mode go through
 * edited(), which replaces the copy, sets the flag, counts the edit and notifies the listeners.
 * The service receives the copy only through saveAvatar(), while revert() replaces it with the
 * service's loadout. filteredItems() combines the selected slot with the search text to give the
 * items on offer.
 */
#include "builders/avatar_builder_controller.h"

#include <algorithm>
#include <utility>

#include "core/text/text_utils.h"
#include "services/avatar_service.h"

namespace zv {

// Without a default case, compilers can warn when a new slot has no label; the empty result is
// left for values outside the listed ones. The views point at string literals and stay valid.
std::string_view avatarSlotLabel(AvatarSlot slot) {
  switch (slot) {
    case AvatarSlot::background:
      return "Background";
    case AvatarSlot::tail:
      return "Tail";
    case AvatarSlot::wings:
      return "Wings";
    case AvatarSlot::back:
      return "Back";
    case AvatarSlot::bottom:
      return "Bottom";
    case AvatarSlot::shoes:
      return "Shoes";
    case AvatarSlot::top:
      return "Top";
    case AvatarSlot::gloves:
      return "Gloves";
    case AvatarSlot::face:
      return "Face";
    case AvatarSlot::eyes:
      return "Eyes";
    case AvatarSlot::mouth:
      return "Mouth";
    case AvatarSlot::hair:
      return "Hair";
    case AvatarSlot::hat:
      return "Hat";
    case AvatarSlot::foreground:
      return "Foreground";
    case AvatarSlot::accessory1:
      return "Accessory 1";
    case AvatarSlot::accessory2:
      return "Accessory 2";
    case AvatarSlot::accessory3:
      return "Accessory 3";
  }
  return "";
}

// Built from the slot table on the first call, in the table's order, then shared; the reference
// stays valid until the program ends.
const std::vector<AvatarSlot>& avatarBuilderSlots() {
  static const std::vector<AvatarSlot> slots = [] {
    std::vector<AvatarSlot> all;
    for (const auto& entry : kAvatarSlotTable.entries) all.push_back(entry.first);
    return all;
  }();
  return slots;
}

// savedOrDefault() reads _service, so the class must declare _service before _loadout, whatever
// the order written here.
AvatarBuilderController::AvatarBuilderController(AvatarService& service)
    : _service(service), _loadout(savedOrDefault()) {}

AvatarLoadout AvatarBuilderController::savedOrDefault() const { return _service.loadout().value_or(defaultLoadout()); }

const AvatarItemCatalogue& AvatarBuilderController::itemRegistry() const { return _service.items(); }

const AvatarConfig& AvatarBuilderController::config() const { return _service.config(); }

void AvatarBuilderController::selectSlot(AvatarSlot slot) {
  // Choosing the selected slot again keeps the search text and notifies nobody; a real change
  // clears the text, which was meant for the previous slot's items.
  if (slot == _selectedSlot) return;
  _selectedSlot = slot;
  _searchQuery.clear();
  notifyListeners();
}

void AvatarBuilderController::setSearchQuery(std::string text) {
  if (text == _searchQuery) return;
  _searchQuery = std::move(text);
  notifyListeners();
}

void AvatarBuilderController::edited(AvatarLoadout loadout) {
  _loadout = std::move(loadout);
  _hasUnsavedChanges = true;
  ++_edits;
  notifyListeners();
}

// Nothing is compared here, so equipping an item that is already worn still counts as an unsaved
// edit, unlike setBodyType() with the current body type.
void AvatarBuilderController::equipItem(const AvatarItem& item) { edited(_loadout.withEquipped(item.slot, item.id)); }

void AvatarBuilderController::unequipSlot(AvatarSlot slot) { edited(_loadout.withUnequipped(slot)); }

void AvatarBuilderController::clearAll() {
  AvatarLoadout cleared = _loadout;
  // Only the equipped items go; body type and display mode stay.
  cleared.equipped.clear();
  edited(std::move(cleared));
}

void AvatarBuilderController::setBodyType(AvatarBodyType bodyType) {
  if (bodyType == _loadout.bodyType) return;
  edited(_loadout.withBodyType(bodyType));
}

void AvatarBuilderController::setDisplayMode(AvatarDisplayMode mode) { edited(_loadout.withDisplayMode(mode)); }

void AvatarBuilderController::revert() {
  _loadout = savedOrDefault();
  _hasUnsavedChanges = false;
  // Counted like an edit, because the working copy is no longer the one a save still under way was
  // given.
  ++_edits;
  notifyListeners();
}

Task<void> AvatarBuilderController::saveAvatar() {
  const std::uint64_t editsAtStart = _edits;
  Task<void> saving = _service.saveLoadout(_loadout);
  co_await std::move(saving);
  // Edits can arrive while the save is awaited. If it starts at count 4 and an item is equipped
  // meanwhile, the count is 5 and the flag stays set, since the saved loadout lacks that item.
  if (_edits == editsAtStart) _hasUnsavedChanges = false;
  notifyListeners();
}

// Returns null for an empty slot and also for an equipped id that the catalogue doesn't contain.
// The pointer refers to the service's own catalogue entry, so it must not outlive that entry.
const AvatarItem* AvatarBuilderController::getEquippedItem(AvatarSlot slot) const {
  const std::optional<std::string> id = getEquippedItemId(slot);
  if (!id) return nullptr;
  const auto found = _service.items().find(*id);
  return found == _service.items().end() ? nullptr : &found->second;
}

std::vector<AvatarItem> AvatarBuilderController::filteredItems() const {
  return filterItems(_service.getItemsForSlot(_selectedSlot), _searchQuery);
}

// An item stays if the query occurs in its name, its id or one of its tags, with both sides
// lower-cased first: "HAT" finds "Red Hat". An empty query keeps every item. The result is sorted
// by name either way, and items of equal name keep their incoming order.
std::vector<AvatarItem> AvatarBuilderController::filterItems(std::vector<AvatarItem> items, std::string_view query) {
  if (!query.empty()) {
    const std::string wanted = toLowerAscii(query);
    const auto finds = [&wanted](const AvatarItem& item) {
      if (containsText(toLowerAscii(item.name), wanted) || containsText(toLowerAscii(item.id), wanted)) return true;
      if (!item.tags) return false;
      return std::any_of(item.tags->begin(), item.tags->end(),
                         [&wanted](const std::string& tag) { return containsText(toLowerAscii(tag), wanted); });
    };
    std::erase_if(items, [&finds](const AvatarItem& item) { return !finds(item); });
  }
  // UTF-8 bytes compare in code point order: every capital before every small letter.
  std::stable_sort(items.begin(), items.end(),
                   [](const AvatarItem& a, const AvatarItem& b) { return a.name < b.name; });
  return items;
}

}  // namespace zv
