#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/json/json.h"
#include "core/text/enum_table.h"

namespace zv {

enum class LaunchSetting {
  defaultFlow,
  mainMenu,
  deckBuilder,
  gameplay,
  debugGameplay,
  aiVsAi,
  scenarioTest,
  onlineMode,
  storyMode,
  settings,
  worldMapTest,
};

inline constexpr auto kLaunchSettingTable =
    makeEnumTable<LaunchSetting, 11>("LaunchSetting", {{{LaunchSetting::defaultFlow, "defaultFlow"},
                                                        {LaunchSetting::mainMenu, "mainMenu"},
                                                        {LaunchSetting::deckBuilder, "deckBuilder"},
                                                        {LaunchSetting::gameplay, "gameplay"},
                                                        {LaunchSetting::debugGameplay, "debugGameplay"},
                                                        {LaunchSetting::aiVsAi, "aiVsAi"},
                                                        {LaunchSetting::scenarioTest, "scenarioTest"},
                                                        {LaunchSetting::onlineMode, "onlineMode"},
                                                        {LaunchSetting::storyMode, "storyMode"},
                                                        {LaunchSetting::settings, "settings"},
                                                        {LaunchSetting::worldMapTest, "worldMapTest"}}});

// Which screen the program opens on, and the developer launch variables, flags and switches,
// all fixed when the program is built (BuildSettings). Holds no state of its own.
class LaunchConfig {
 public:
  // The setting named by the build's launch text.
  static LaunchSetting current();
  // The route of `current` ("/splash" for defaultFlow).
  static std::string_view initialRoute();

  // "main_menu" or "mainmenu" gives mainMenu, and so on for every setting (any case); anything
  // else gives defaultFlow.
  static LaunchSetting parseLaunch(std::string_view text);
  static std::string_view routeFor(LaunchSetting setting);

  // The build's launch variables as an object name -> number (an integer where the text is one,
  // else a real). Malformed pieces are skipped without a message.
  static Json parseVars();
  static Json parseVars(std::string_view text);
  // The build's launch flags: trimmed, non-empty, in order.
  static std::vector<std::string> parseFlags();
  static std::vector<std::string> parseFlags(std::string_view text);

  // Whether a build-time switch is on: "1", "true", "yes" or "on", in any case.
  static bool isTruthy(std::string_view text);
};

}  // namespace zv
