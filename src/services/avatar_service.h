#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "core/async/task.h"
#include "models/avatar_config.h"
#include "models/avatar_enums.h"
#include "models/avatar_item.h"
#include "models/avatar_loadout.h"

namespace zv {

// The player's avatar for the whole run: the canvas configuration and the item catalogue, read
// once at start-up, and the loadout the player saved, kept in the preferences as JSON text. The
// avatar builder saves through it; the match screens and the networked screens only read it.
// App-only: no match reads it, and after start-up only a save changes it.
class AvatarService {
 public:
  static constexpr std::string_view kLoadoutKey = "avatar_loadout";

  // The process-wide service, created on first use.
  static AvatarService& instance();
  // Replaces it (tests); null installs a fresh, uninitialised one.
  static void setInstance(std::shared_ptr<AvatarService> service);

  // Reads the configuration, then the catalogue, then the saved loadout from the process-wide
  // preferences, once: a later call reads nothing again. Saved text that does not decode leaves no
  // loadout. A preferences store that cannot be read at all is raised, the configuration and the
  // catalogue kept.
  Task<void> initialize();

  // Holds `loadout` at once, then writes its JSON text to "avatar_loadout"; completes when the
  // write did. A failed write is raised to the caller, and the service keeps the new loadout for
  // the rest of the run all the same.
  Task<void> saveLoadout(AvatarLoadout loadout);

  // The catalogue's items of `slot`, in catalogue order.
  std::vector<AvatarItem> getItemsForSlot(AvatarSlot slot) const;
  // A loadout is held that wears something; the items are not looked up in the catalogue.
  bool hasActiveAvatar() const { return _loadout && _loadout->hasEquippedItems(); }

  bool isInitialized() const { return _initialized; }
  // The built-in default until initialised.
  const AvatarConfig& config() const { return _config; }
  // Item id to item, in load order; empty until initialised.
  const AvatarItemCatalogue& items() const { return _items; }
  const std::optional<AvatarLoadout>& loadout() const { return _loadout; }

 private:
  static std::optional<AvatarLoadout> loadFromPrefs();

  AvatarConfig _config = AvatarConfig::builtInDefault();
  AvatarItemCatalogue _items;
  std::optional<AvatarLoadout> _loadout;
  bool _initialized = false;
};

}  // namespace zv
