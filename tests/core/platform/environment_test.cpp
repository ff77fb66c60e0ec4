/*
 * Checks which folder is chosen for user data from the environment's variables, and that the real
 * environment knows its own process and executable.
 */
#include "core/platform/environment.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

TEST(UserDataFolder, PrefersAnAbsoluteXdgDataHomeThenHome) {
  MemoryEnvironment env;
  env.setExecutableFolder("/opt/zv");
  // The executable's folder is no fallback: without a usable variable there is no answer.
  EXPECT_EQ(userDataFolder(env), std::nullopt);
  env.setVariable("HOME", "/home/ada");
  EXPECT_EQ(userDataFolder(env), std::filesystem::path("/home/ada/.local/share/ZephynVantor"));
  env.setVariable("XDG_DATA_HOME", "relative/data");
  EXPECT_EQ(userDataFolder(env), std::filesystem::path("/home/ada/.local/share/ZephynVantor"));
  // An empty value counts as unset, and a relative one is passed over too, so HOME decides in both
  // cases.
  env.setVariable("XDG_DATA_HOME", "");
  EXPECT_EQ(userDataFolder(env), std::filesystem::path("/home/ada/.local/share/ZephynVantor"));
  env.setVariable("XDG_DATA_HOME", "/data/xdg");
  EXPECT_EQ(userDataFolder(env), std::filesystem::path("/data/xdg/ZephynVantor"));
}

TEST(SystemEnvironment, KnowsItsProcessAndExecutable) {
  SystemEnvironment env;
  EXPECT_TRUE(env.processId().has_value());
  EXPECT_FALSE(env.executableFolder().empty());
  EXPECT_EQ(env.variable("ZV_SURELY_UNSET_VARIABLE_42"), std::nullopt);
}

}  // namespace
}  // namespace zv
