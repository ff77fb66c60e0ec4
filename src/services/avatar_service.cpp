/*
 * Holds the one process-wide avatar service and fills it from the assets and the preferences.
 * initialize runs an AvatarItemLoader for the configuration and the items, then reads the saved
 * loadout; saveLoadout changes memory first and the preferences second.
 */
#include "services/avatar_service.h"

#include <exception>
#include <string>
#include <utility>

#include "core/log/log.h"
#include "core/platform/preferences.h"
#include "services/avatar_item_loader.h"

namespace zv {

namespace {

// A function-local static is built at the first call, so it does not depend on the order in which
// globals of other source files are built.
std::shared_ptr<AvatarService>& installedAvatarService() {
  static std::shared_ptr<AvatarService> service;
  return service;
}

}  // namespace

AvatarService& AvatarService::instance() {
  auto& service = installedAvatarService();
  if (!service) service = std::make_shared<AvatarService>();
  return *service;
}

void AvatarService::setInstance(std::shared_ptr<AvatarService> service) {
  installedAvatarService() = std::move(service);
}

Task<void> AvatarService::initialize() {
  if (_initialized) co_return;
  const AvatarItemLoader loader;
  AvatarConfig config = co_await loader.loadConfig();
  AvatarItemCatalogue items = co_await loader.loadAllItems(config);
  // Stored only after both loads have finished, so a load that raises leaves no new configuration
  // beside an old catalogue.
  _config = std::move(config);
  _items = std::move(items);
  // One attempt only, also when the preferences store fails below: start-up runs this once.
  _initialized = true;
  _loadout = loadFromPrefs();
}

std::optional<AvatarLoadout> AvatarService::loadFromPrefs() {
  const std::optional<std::string> text = Preferences::instance().getString(kLoadoutKey);
  if (!text) return std::nullopt;
  try {
    return AvatarLoadout::fromJsonString(*text);
  } catch (const std::exception& e) {
    log::warning("[AvatarService] The saved avatar does not read ({}); starting without one", e.what());
    return std::nullopt;
  }
}

Task<void> AvatarService::saveLoadout(AvatarLoadout loadout) {
  _loadout = std::move(loadout);
  // Taken from the member, because the parameter has just been moved from.
  const std::string text = _loadout->toJsonString();
  Preferences::instance().setString(kLoadoutKey, text);
  co_return;
}

std::vector<AvatarItem> AvatarService::getItemsForSlot(AvatarSlot slot) const {
  std::vector<AvatarItem> found;
  for (const auto& [id, item] : _items)
    if (item.slot == slot) found.push_back(item);
  return found;
}

}  // namespace zv
