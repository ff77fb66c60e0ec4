/*
 * Copies the constants generated by the build into a BuildSettings object and shares one such
 * object across the process. The holder is filled with the compiled values on first use; instance
 * reads through it and setInstance swaps its content, while compiled answers the build's own
 * values whatever is installed.
 */
#include "config/build_settings.h"

#include "zv_build_settings.h"

namespace zv {
namespace {

std::shared_ptr<const BuildSettings>& installedSettings() {
  static std::shared_ptr<const BuildSettings> settings =
      std::make_shared<const BuildSettings>(BuildSettings::compiled());
  return settings;
}

}  // namespace

BuildSettings BuildSettings::compiled() {
  BuildSettings settings;
  settings.appMode = generated::kAppMode;
  settings.launch = generated::kLaunch;
  settings.launchVars = generated::kLaunchVars;
  settings.launchFlags = generated::kLaunchFlags;
  settings.launchSlot = generated::kLaunchSlot;
  settings.startFullScreen = generated::kStartFullScreen;
  settings.demoBuildId = generated::kDemoBuildId;
  settings.humanSide = generated::kHumanSide;
  settings.scenarioId = generated::kScenarioId;
  settings.aiRandomP1 = generated::kAiRandomP1;
  settings.aiRandomP2 = generated::kAiRandomP2;
  settings.aiGameSpeed = generated::kAiGameSpeed;
  settings.aiAutoRestart = generated::kAiAutoRestart;
  settings.aiVision = generated::kAiVision;
  settings.aiAutoLaunch = generated::kAiAutoLaunch;
  settings.devCheckout = generated::kDevCheckout;
  settings.accountServiceUrl = generated::kAccountServiceUrl;
  return settings;
}

// The reference points into the installed object, so it must not be kept across a setInstance
// call, which may destroy that object.
const BuildSettings& BuildSettings::instance() { return *installedSettings(); }

void BuildSettings::setInstance(std::shared_ptr<const BuildSettings> settings) {
  installedSettings() = settings ? std::move(settings) : std::make_shared<const BuildSettings>(compiled());
}

}  // namespace zv
