/*
 * Fixes what the main menu offers in each app mode, in which order, and how its layout follows the
 * height of the content. The button lists take the mode as an argument and can be tested directly,
 * whereas the footer reads the mode of the running build, so those checks swap the global settings
 * through a scope object that clears them again.
 */
#include "menus/main_menu_items.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "config/app_mode_config.h"
#include "config/build_settings.h"
#include "support/param_names.h"

namespace zv {
namespace {

std::vector<std::string> titleKeys(AppMode mode) {
  std::vector<std::string> keys;
  for (const auto& button : mainMenuButtons(mode)) keys.emplace_back(button.titleKey);
  return keys;
}

// Switches the build's app mode for one test.
class AppModeScope {
 public:
  // Copies the compiled settings and changes only the mode. The new instance is installed before
  // AppModeConfig is initialized, so the changed mode is already in place at that moment.
  explicit AppModeScope(const char* mode) {
    BuildSettings settings = BuildSettings::compiled();
    settings.appMode = mode;
    BuildSettings::setInstance(std::make_shared<const BuildSettings>(settings));
    AppModeConfig::initialize();
  }
  AppModeScope(const AppModeScope&) = delete;  // restores the mode once
  AppModeScope& operator=(const AppModeScope&) = delete;
  // Both globals are cleared, since either one left behind would carry this mode into later tests
  // in the same process.
  ~AppModeScope() {
    BuildSettings::setInstance(nullptr);
    AppModeConfig::reset();
  }
};

const std::vector<std::string> kFullList = {
    "main_menu.lan_play",     "main_menu.online_play",    "main_menu.story_mode", "main_menu.story_demo",
    "main_menu.deck_builder", "main_menu.avatar_builder", "main_menu.settings"};

// Debug gets the same list as release, so the routes and slots are checked on release alone.
TEST(MainMenuButtons, DebugAndReleaseShowTheFullListInOrder) {
  EXPECT_EQ(titleKeys(AppMode::release), kFullList);
  EXPECT_EQ(titleKeys(AppMode::debug), kFullList);
  std::vector<std::string> routes;
  std::vector<int> slots;
  for (const auto& button : mainMenuButtons(AppMode::release)) {
    routes.emplace_back(button.route);
    // The entry slot is the button's place in the opening animation, not its index: buttons that
    // share a number move together, so the seven buttons use six slots.
    slots.push_back(button.entrySlot);
    EXPECT_EQ(button.action, MenuAction::openRoute);
  }
  EXPECT_EQ(routes, (std::vector<std::string>{"/lan-mode", "/online-mode", "/story-home", "/story-mode",
                                              "/deck-builder", "/avatar-builder", "/settings"}));
  // The two story buttons rise together.
  EXPECT_EQ(slots, (std::vector<int>{1, 2, 3, 3, 4, 5, 6}));
}

TEST(MainMenuButtons, DemoStartsWithTheGameplayDemoAndHasNoStoryHome) {
  EXPECT_EQ(titleKeys(AppMode::demo),
            (std::vector<std::string>{"main_menu.gameplay_demo", "main_menu.lan_play", "main_menu.online_play",
                                      "main_menu.story_demo", "main_menu.deck_builder", "main_menu.avatar_builder",
                                      "main_menu.settings"}));
  const auto buttons = mainMenuButtons(AppMode::demo);
  EXPECT_EQ(buttons.front().action, MenuAction::gameplayDemo);
  EXPECT_EQ(buttons.front().accent, MenuAccent::deepPurple);
  // The avatar and settings buttons rise together.
  EXPECT_EQ(buttons[5].entrySlot, 6);
  EXPECT_EQ(buttons[6].entrySlot, 6);
  // The subtitle key is the title key with "_subtitle" added, so a translation needs both keys.
  EXPECT_EQ(buttons[1].subtitleKey(), "main_menu.lan_play_subtitle");
}

// These buttons carry plain labels instead of translation keys.
TEST(MainMenuButtons, TheDeveloperSectionLeadsToTheTestScreens) {
  std::vector<std::string> labels;
  std::vector<std::string> routes;
  for (const auto& button : developerButtons()) {
    labels.emplace_back(button.label);
    routes.emplace_back(button.route);
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"AI vs AI", "Scenarios", "Online Bot Test", "World Map Test"}));
  EXPECT_EQ(routes, (std::vector<std::string>{"/ai-vs-ai", "/scenario-test", "/online-bot-test", "/world-map-test"}));
}

// The inner blocks end each scope before the next one begins. Overlapping scopes would not nest,
// because a destructor clears the settings rather than bringing back the previous mode.
TEST(MainMenuFooter, OnlyADemoBuildAppendsItsSuffix) {
  {
    AppModeScope mode("release");
    EXPECT_EQ(mainMenuFooter("v1.0"), "v1.0");
  }
  {
    AppModeScope mode("debug");
    EXPECT_EQ(mainMenuFooter("v1.0"), "v1.0");
  }
  AppModeScope mode("demo");
  EXPECT_EQ(mainMenuFooter("v1.0"), "v1.0-demo");
}

struct ScaleCase {
  double height;
  double scale;
  bool subtitles;
  double buttonHeight;
  double title;
  double emblem;
  friend void PrintTo(const ScaleCase& c, std::ostream* out) { *out << "height " << c.height; }
};

class MainMenuScale : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(MainMenuScale, FollowsTheContentHeight) {
  const auto& c = GetParam();
  const auto layout = MainMenuLayout::forContentHeight(c.height);
  EXPECT_DOUBLE_EQ(layout.scale, c.scale);
  EXPECT_EQ(layout.showSubtitles, c.subtitles);
  EXPECT_DOUBLE_EQ(layout.buttonMinHeight, c.buttonHeight);
  EXPECT_DOUBLE_EQ(layout.titleSize, c.title);
  EXPECT_DOUBLE_EQ(layout.emblemSize, c.emblem);
  EXPECT_DOUBLE_EQ(layout.sideMargin, 32 * c.scale);
  EXPECT_DOUBLE_EQ(layout.verticalMargin, 12 * c.scale);
}

// The scale fits height / 800 held between 0.5 and 1, so 300 and 400 agree, as do 800 and 1080.
// Subtitles appear above 480, hence the pair 480 and 481. Buttons are 48 times the scale but at
// least 34: 0.9 gives 43.2, while 0.6 would give 28.8 and is raised. Title and emblem are 32 and
// 64 times the scale, with no such floor.
INSTANTIATE_TEST_SUITE_P(Heights, MainMenuScale,
                         ::testing::Values(ScaleCase{300, 0.5, false, 34, 16, 32},
                                           ScaleCase{400, 0.5, false, 34, 16, 32},
                                           ScaleCase{480, 0.6, false, 34, 19.2, 38.4},
                                           ScaleCase{481, 481.0 / 800, true, 34, 32 * 481.0 / 800, 64 * 481.0 / 800},
                                           ScaleCase{720, 0.9, true, 43.2, 28.8, 57.6},
                                           ScaleCase{800, 1.0, true, 48, 32, 64},
                                           ScaleCase{1080, 1.0, true, 48, 32, 64}),
                         zv::test::printedName);

}  // namespace
}  // namespace zv
