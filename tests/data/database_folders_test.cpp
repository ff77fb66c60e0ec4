/*
 * Checks where the database and the story saves are placed: both sit beside the executable until
 * XDG_DATA_HOME is set, and then both move to the program's folder under it.
 */
#include "data/database_folders.h"

#include <gtest/gtest.h>

#include "core/platform/environment.h"

namespace zv {
namespace {

TEST(DatabaseFolders, DatabaseAndStorySavesShareTheDataFolder) {
  MemoryEnvironment env;
  env.setExecutableFolder("/opt/zv");
  EXPECT_EQ(databaseFolder(env), std::filesystem::path("/opt/zv/databases"));
  EXPECT_EQ(storySavesFolder(env), std::filesystem::path("/opt/zv/story_saves"));
  // Changed on the same environment, so the folder has to be worked out anew at each call.
  env.setVariable("XDG_DATA_HOME", "/data/xdg");
  EXPECT_EQ(databaseFolder(env), std::filesystem::path("/data/xdg/ZephynVantor/databases"));
  EXPECT_EQ(storySavesFolder(env), std::filesystem::path("/data/xdg/ZephynVantor/story_saves"));
}

}  // namespace
}  // namespace zv
