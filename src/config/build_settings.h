#pragma once

#include <memory>
#include <string>

namespace zv {

// The texts fixed when the program is built (CMake cache settings ZV_APP_MODE, ZV_LAUNCH, ...),
// one value per build. Process-wide and replaceable, so tests can stand in for any build.
struct BuildSettings {
  std::string appMode;          // "debug", "demo", "release" or "regular"
  std::string launch;           // the screen to open on ("main_menu", "ai_vs_ai" ...)
  std::string launchVars;       // "name=value" pieces separated by ","
  std::string launchFlags;      // flags separated by ","
  std::string launchSlot;       // a story save slot number, loaded by the episode list on its first visit
  std::string startFullScreen;  // on when it reads "true" in any case
  std::string demoBuildId;      // 13 digits in a demo build
  std::string humanSide;        // side of the human in a match host opened without a selection
  std::string scenarioId;       // a scenario to open at once
  std::string aiRandomP1;       // computer-versus-computer switches and values
  std::string aiRandomP2;
  std::string aiGameSpeed;
  std::string aiAutoRestart;
  std::string aiVision;
  std::string aiAutoLaunch;
  // The root of a developer working copy whose card files and art a debug build prefers to the
  // packaged ones; empty for none.
  std::string devCheckout;
  std::string accountServiceUrl;  // the online account service of demo and release builds (https)

  // The values this build was made with.
  static BuildSettings compiled();

  // Process-wide and read-only: the build's own constants, fixed before start-up ends.
  static const BuildSettings& instance();
  // Null restores the compiled values.
  static void setInstance(std::shared_ptr<const BuildSettings> settings);
};

}  // namespace zv
