/*
 * Supplies the main menu with its data: button lists built afresh on each call, the footer text
 * and sizes scaled from the available height. The button list follows the mode passed in, while
 * the footer asks AppModeConfig itself, so a caller's choice of mode has no effect on the suffix.
 */
#include "menus/main_menu_items.h"

#include <algorithm>

namespace zv {

std::vector<MainMenuButton> mainMenuButtons(AppMode mode) {
  if (mode == AppMode::demo) {
    // Avatar builder and settings share slot 6, which keeps seven buttons within the 1..6 range of
    // entrySlot.
    return {
        {"main_menu.gameplay_demo", "", 1, "sports_esports", MenuAccent::deepPurple, MenuAction::gameplayDemo},
        {"main_menu.lan_play", "/lan-mode", 2, "lan", MenuAccent::blue},
        {"main_menu.online_play", "/online-mode", 3, "public", MenuAccent::purple},
        {"main_menu.story_demo", "/story-mode", 4, "auto_stories", MenuAccent::orange},
        {"main_menu.deck_builder", "/deck-builder", 5, "style", MenuAccent::green},
        {"main_menu.avatar_builder", "/avatar-builder", 6, "face", MenuAccent::teal},
        {"main_menu.settings", "/settings", 6, "settings", MenuAccent::grey},
    };
  }
  // The two story buttons share slot 3, so seven buttons rise in six slots.
  return {
      {"main_menu.lan_play", "/lan-mode", 1, "lan", MenuAccent::blue},
      {"main_menu.online_play", "/online-mode", 2, "public", MenuAccent::purple},
      {"main_menu.story_mode", "/story-home", 3, "menu_book", MenuAccent::orange},
      {"main_menu.story_demo", "/story-mode", 3, "auto_stories", MenuAccent::orange},
      {"main_menu.deck_builder", "/deck-builder", 4, "style", MenuAccent::green},
      {"main_menu.avatar_builder", "/avatar-builder", 5, "face", MenuAccent::teal},
      {"main_menu.settings", "/settings", 6, "settings", MenuAccent::grey},
  };
}

std::vector<DeveloperButton> developerButtons() {
  return {
      {"AI vs AI", "/ai-vs-ai", "smart_toy"},
      {"Scenarios", "/scenario-test", "science"},
      {"Online Bot Test", "/online-bot-test", "cell_tower"},
      {"World Map Test", "/world-map-test", "map"},
  };
}

std::string mainMenuFooter(std::string_view version) {
  std::string footer(version);
  if (AppModeConfig::isDemo()) footer += AppModeConfig::versionSuffix();
  return footer;
}

MainMenuLayout MainMenuLayout::forContentHeight(double height) {
  MainMenuLayout layout;
  // A height of 600 gives 0.75; heights up to 400 all give 0.5 and those from 800 up give 1.
  const double s = std::clamp(height / 800.0, 0.5, 1.0);
  layout.scale = s;
  // The comparison is strict: a height of 480 gives exactly 0.6 and hides the subtitles.
  layout.showSubtitles = s > 0.6;
  // Below a scale of about 0.71 the floor of 34 takes over: at 0.5 the product would be 24.
  layout.buttonMinHeight = std::clamp(48 * s, 34.0, 48.0);
  layout.sideMargin = 32 * s;
  layout.verticalMargin = 12 * s;
  layout.titleSize = std::clamp(32 * s, 16.0, 32.0);
  layout.emblemSize = std::clamp(64 * s, 28.0, 64.0);
  return layout;
}

}  // namespace zv
