#pragma once

#include <filesystem>
#include <memory>

#include "core/assets/asset_bundle.h"
#include "core/async/virtual_scheduler.h"
#include "core/async/wait.h"
#include "core/platform/environment.h"
#include "core/platform/preferences.h"
#include "core/time/clock.h"
#include "support/temp_folder.h"

namespace zv::test {

// Copies the real migration scripts from the checkout into `bundle`, under their asset paths.
void addMigrationScripts(MemoryAssetBundle& bundle);

// A private world for the database door: the data folder is a fresh temporary folder (never the
// user's), the assets are in memory with the real migration scripts, the preferences are in
// memory and the clock is manual. Everything is restored when the sandbox goes.
class DatabaseSandbox {
 public:
  DatabaseSandbox();
  DatabaseSandbox(const DatabaseSandbox&) = delete;  // installs and restores process-wide services
  DatabaseSandbox& operator=(const DatabaseSandbox&) = delete;
  ~DatabaseSandbox();

  // The data home standing in for XDG_DATA_HOME.
  const std::filesystem::path& dataHome() const { return _folder.path(); }
  std::filesystem::path databaseFolder() const;
  std::filesystem::path databasePath() const;

  MemoryEnvironment& environment() { return *_environment; }
  MemoryAssetBundle& assets() { return *_assets; }
  MemoryPreferences& preferences() { return *_preferences; }
  ManualClock& clock() { return *_clock; }

  // Runs a task of the door to its end and answers its result (its error is rethrown).
  template <typename T>
  T run(Task<T> task) {
    return runToCompletion(_scheduler, std::move(task));
  }

 private:
  TempFolder _folder;
  std::shared_ptr<MemoryEnvironment> _environment = std::make_shared<MemoryEnvironment>();
  std::shared_ptr<MemoryAssetBundle> _assets = std::make_shared<MemoryAssetBundle>();
  std::shared_ptr<MemoryPreferences> _preferences = std::make_shared<MemoryPreferences>();
  std::shared_ptr<ManualClock> _clock = std::make_shared<ManualClock>();
  VirtualScheduler _scheduler;
};

}  // namespace zv::test
