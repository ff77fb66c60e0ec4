/*
 * Checks how a debug build maps relative asset paths into the source folder recorded in its build
 * settings. Tests install a mode and a folder through the fixture, then ask DeveloperCheckout for
 * the folder or for a file inside it. An empty answer means that the build has no usable checkout
 * or that the path was refused.
 */
#include "config/developer_checkout.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "config/app_mode_config.h"
#include "config/build_settings.h"
#include "core/log/log_capture.h"

namespace zv {
namespace {

class DeveloperCheckoutTest : public ::testing::Test {
 protected:
  ~DeveloperCheckoutTest() override {
    BuildSettings::setInstance(nullptr);
    AppModeConfig::reset();
  }

  // Installs the settings first, because AppModeConfig::initialize reads the mode from them.
  static void build(const std::string& appMode, const std::string& checkout) {
    BuildSettings settings;
    settings.appMode = appMode;
    settings.devCheckout = checkout;
    BuildSettings::setInstance(std::make_shared<const BuildSettings>(settings));
    AppModeConfig::initialize();
  }
};

TEST_F(DeveloperCheckoutTest, ADebugBuildFindsAssetsInsideItsCheckout) {
  build("debug", "/home/dev/zephyn");
  EXPECT_EQ(DeveloperCheckout::folder(), std::filesystem::path("/home/dev/zephyn"));
  EXPECT_EQ(DeveloperCheckout::fileFor("assets/cards/art/unit_white_001.jpg"),
            std::filesystem::path("/home/dev/zephyn/assets/cards/art/unit_white_001.jpg"));
}

TEST_F(DeveloperCheckoutTest, OnlyADebugBuildWithAFolderHonoursIt) {
  for (const auto& [mode, folder] : {std::pair{"demo", "/home/dev/zephyn"}, std::pair{"release", "/home/dev/zephyn"},
                                     std::pair{"regular", "/home/dev/zephyn"}, std::pair{"debug", ""}}) {
    SCOPED_TRACE(std::string(mode) + " '" + folder + "'");
    build(mode, folder);
    EXPECT_EQ(DeveloperCheckout::folder(), std::nullopt);
    EXPECT_EQ(DeveloperCheckout::fileFor("assets/cards/art/unit_white_001.jpg"), std::nullopt);
  }
}

TEST_F(DeveloperCheckoutTest, RefusesAPathThatWouldLeaveTheCheckout) {
  build("debug", "/home/dev/zephyn");
  // The second path starts inside the checkout but climbs out again, since its two ".." outnumber
  // the one folder before them. The drive path is listed because POSIX systems would treat it as
  // relative.
  for (const char* path : {"../secrets.txt", "assets/../../etc/passwd", "/etc/passwd", "C:/Windows/win.ini"}) {
    SCOPED_TRACE(path);
    // A new capture for each path makes every refusal log its own line, not borrow an earlier one.
    log::ScopedCapture capture;
    EXPECT_EQ(DeveloperCheckout::fileFor(path), std::nullopt);
    EXPECT_TRUE(capture.contains("[DevCheckout] Refused"));
  }
}

}  // namespace
}  // namespace zv
