#pragma once

#include <QTemporaryDir>

#include <memory>
#include <vector>

#include "core/platform/environment.h"
#include "core/platform/preferences.h"
#include "screenshot_sheet.h"

namespace zv::screenshots {

// The world view over the shipped zones: each outdoor zone at dawn, midday, dusk and night, the
// interiors, the collision overlay, a tap walk with its path and goal, and people with an emote
// beside a lit marker.
std::vector<Scene> worldScenes();

// The world's stores for one scene or benchmark: preferences of its own (persistence off) and a
// database in a fresh folder; everything it replaced comes back when it goes.
class WorldSheetsStorage {
 public:
  WorldSheetsStorage();
  WorldSheetsStorage(const WorldSheetsStorage&) = delete;  // installs and restores process-wide services
  WorldSheetsStorage& operator=(const WorldSheetsStorage&) = delete;
  ~WorldSheetsStorage();

 private:
  QTemporaryDir _folder;
  std::shared_ptr<MemoryEnvironment> _environment = std::make_shared<MemoryEnvironment>();
  std::shared_ptr<MemoryPreferences> _preferences = std::make_shared<MemoryPreferences>();
};

}  // namespace zv::screenshots
