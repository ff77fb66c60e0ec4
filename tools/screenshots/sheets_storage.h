#pragma once

#include <QTemporaryDir>

#include <memory>

#include "core/platform/environment.h"
#include "core/platform/preferences.h"

namespace zv::screenshots {

// The process-wide stores of one scene or benchmark: an environment whose data folders are a fresh
// folder of its own, preferences in memory, and the database opened anew in that folder; everything
// it replaced comes back when it goes.
class SheetsStorage {
 public:
  SheetsStorage();
  SheetsStorage(const SheetsStorage&) = delete;  // installs and restores process-wide services
  SheetsStorage& operator=(const SheetsStorage&) = delete;
  ~SheetsStorage();

 protected:
  QTemporaryDir _folder;
  std::shared_ptr<MemoryEnvironment> _environment = std::make_shared<MemoryEnvironment>();
  std::shared_ptr<MemoryPreferences> _preferences = std::make_shared<MemoryPreferences>();
};

}  // namespace zv::screenshots
