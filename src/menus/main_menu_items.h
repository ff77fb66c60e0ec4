#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "config/app_mode_config.h"

namespace zv {

// The accent hue of a main menu button, named by its Material hue; the screen picks the shades.
enum class MenuAccent { blue, purple, orange, green, teal, grey, deepPurple };

// What pressing a main menu button does: open its route, or first ask for a match set-up in the
// game mode dialog (the demo's game-play button).
enum class MenuAction { openRoute, gameplayDemo };

// One navigation button of the main menu: its title key (the subtitle is the key with "_subtitle"
// appended), where it leads, the entry slot it rises in with, its icon and its accent.
struct MainMenuButton {
  std::string_view titleKey;
  std::string_view route;  // empty for the game-play demo
  int entrySlot;           // 1..6
  std::string_view icon;
  MenuAccent accent;
  MenuAction action = MenuAction::openRoute;

  std::string subtitleKey() const { return std::string(titleKey) + "_subtitle"; }
};

// A small button of the developer section: a fixed English label over its route.
struct DeveloperButton {
  std::string_view label;
  std::string_view route;
  std::string_view icon;
};

inline constexpr std::string_view kDebugGameplayRoute = "/debug-gameplay";
inline constexpr std::string_view kDebugGameplayTitleKey = "debug.gameplay";
inline constexpr std::string_view kDebugGameplaySubtitleKey = "debug.gameplay_subtitle";

// The navigation buttons of the app mode, top to bottom: the full list in debug and release
// builds, the demo list (game-play demo first, no story home) in demo builds.
std::vector<MainMenuButton> mainMenuButtons(AppMode mode);

// The developer section's small buttons, in reading order: a row of "AI vs AI" and "Scenarios",
// then "Online Bot Test", then "World Map Test".
std::vector<DeveloperButton> developerButtons();

// The footer: the version, followed by the build's suffix in demo builds only.
std::string mainMenuFooter(std::string_view version);

// The menu's sizes for the height its content has: everything follows s = height / 800, held to
// 0.5..1; subtitles show only above s = 0.6.
struct MainMenuLayout {
  static constexpr double kMaxContentWidth = 450;
  static constexpr double kCornerMargin = 16;
  static constexpr double kAudioToggleSize = 40;
  static constexpr double kAudioToggleGap = 8;

  double scale = 1;
  bool showSubtitles = true;
  double buttonMinHeight = 48;
  double sideMargin = 32;
  double verticalMargin = 12;
  double titleSize = 32;
  double emblemSize = 64;

  static MainMenuLayout forContentHeight(double height);
};

}  // namespace zv
