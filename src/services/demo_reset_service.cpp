/*
 * Compares the build id stored in the preferences with that of the running demo build and, when
 * they differ, clears the preferences, wipes the save data on disk and stores the new id, in that
 * order. The wipe handles its two deletions separately, so a failed one stops neither the other
 * nor the storing of the id.
 */
#include "services/demo_reset_service.h"

#include <exception>
#include <optional>
#include <string>

#include "config/app_mode_config.h"
#include "config/build_settings.h"
#include "core/log/log.h"
#include "core/platform/file_system.h"
#include "core/platform/preferences.h"
#include "data/database_folders.h"
#include "data/database_helper.h"

namespace zv {

Task<bool> DemoResetService::maybeReset() {
  if (!AppModeConfig::isDemo()) co_return false;
  std::string failure;
  try {
    auto& preferences = Preferences::instance();
    const auto stored = preferences.getString(kBuildIdKey);
    const auto& buildId = BuildSettings::instance().demoBuildId;
    // With no id stored, `stored` is an empty optional, which equals no build id, so a first run
    // resets as well.
    if (stored == buildId) co_return false;
    log::info("[DemoReset] New demo build detected ({} → {}) — clearing local data", stored.value_or("null"), buildId);
    preferences.clear();
    co_await wipeDesktopSaveData();
    // Must follow clear(), which would otherwise remove the new id along with the old one.
    preferences.setString(kBuildIdKey, buildId);
    log::info("[DemoReset] Demo reset complete for build {}", buildId);
    co_return true;
  } catch (const std::exception& e) {
    failure = e.what();
  }
  log::warning("[DemoReset] Reset failed (non-fatal): {}", failure);
  co_return false;
}

Task<void> DemoResetService::wipeDesktopSaveData() {
  DatabaseHelper::initializeDatabaseFactory();
  std::optional<std::string> failure;
  try {
    co_await DatabaseHelper::instance().deleteDatabase();
  } catch (const std::exception& e) {
    failure = e.what();
  }
  if (failure) log::warning("[DemoReset] Failed to delete SQLite DB (non-fatal): {}", *failure);

  // Reached even when the database could not be deleted, because that exception was caught above.
  const auto storySaves = storySavesFolderBeside(DatabaseHelper::databaseDirectory());
  try {
    auto& files = FileSystem::instance();
    if (files.exists(storySaves)) {
      files.removeAll(storySaves);
      log::info("[DemoReset] Deleted story_saves folder: {}", storySaves.string());
    }
  } catch (const std::exception& e) {
    log::warning("[DemoReset] Failed to delete story_saves folder (non-fatal): {}", e.what());
  }
}

}  // namespace zv
