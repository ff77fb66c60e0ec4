#include "data/database_folders.h"

namespace zv {

std::filesystem::path databaseFolder(const Environment& environment) {
  if (auto root = userDataFolder(environment)) return *root / "databases";
  return environment.executableFolder() / "databases";
}

std::filesystem::path storySavesFolder(const Environment& environment) {
  return databaseFolder(environment).parent_path() / "story_saves";
}

}  // namespace zv
