/*
 * Derives the save folder from the database folder, so both share one parent, in user data or
 * beside the executable.
 */
#include "data/database_folders.h"

namespace zv {

std::filesystem::path databaseFolder(const Environment& environment) {
  if (auto root = userDataFolder(environment)) return *root / "databases";
  return environment.executableFolder() / "databases";
}

std::filesystem::path storySavesFolderBeside(const std::filesystem::path& databaseFolder) {
  // Expects a path without a trailing separator: "x/databases" gives "x/story_saves", while
  // parent_path of "x/databases/" is "x/databases" itself.
  return databaseFolder.parent_path() / kStorySavesFolderName;
}

std::filesystem::path storySavesFolder(const Environment& environment) {
  return storySavesFolderBeside(databaseFolder(environment));
}

}  // namespace zv
