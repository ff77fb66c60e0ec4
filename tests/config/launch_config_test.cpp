/*
 * Checks how text fixed at build time becomes the application mode, the first screen, the launch
 * variables and the launch flags. Tests install a BuildSettings object and then read it through
 * AppModeConfig, which needs an initialize call, or LaunchConfig, which is asked directly. The
 * parsers for variables, flags and switches are also tested on plain strings. Malformed input is
 * dropped or falls back to a default.
 */
#include "config/launch_config.h"

#include <gtest/gtest.h>

#include "config/app_mode_config.h"
#include "config/build_settings.h"
#include "support/param_names.h"

namespace zv {
namespace {

class BuildSettingsOverride : public ::testing::Test {
 protected:
  // Takes the settings by value and shares a const copy, so changes a test makes to its own object
  // afterwards have no effect.
  void use(BuildSettings settings) { BuildSettings::setInstance(std::make_shared<const BuildSettings>(settings)); }
  // Both are process-wide, so a mode left behind here would leak into later tests, among them the
  // one that expects debug before initialize.
  void TearDown() override {
    BuildSettings::setInstance(nullptr);
    AppModeConfig::reset();
  }
};

struct AppModeCase {
  const char* text;
  AppMode mode;
  const char* displayName;
  const char* suffix;
  // The null check comes before the dereference, so a case without text prints as "empty" and does
  // not crash the printer.
  friend void PrintTo(const AppModeCase& c, std::ostream* out) { *out << (c.text && *c.text ? c.text : "empty"); }
};

class AppModeText : public BuildSettingsOverride, public ::testing::WithParamInterface<AppModeCase> {};

TEST_P(AppModeText, InitializeReadsTheBuildsModeInAnyCase) {
  const auto& c = GetParam();
  BuildSettings settings;
  settings.appMode = c.text;
  use(settings);
  AppModeConfig::initialize();
  EXPECT_EQ(AppModeConfig::current(), c.mode);
  EXPECT_EQ(AppModeConfig::displayName(), c.displayName);
  EXPECT_EQ(AppModeConfig::versionSuffix(), c.suffix);
  // The debug section is tied to the mode itself, so this is computed from the case and needs no
  // column of its own.
  EXPECT_EQ(AppModeConfig::showDebugSection(), c.mode == AppMode::debug);
}

// "regular" is a second spelling of release, and letter case is ignored. An unknown word such as
// "production" gives debug, not release, so a misspelt mode produces a build with the debug
// section showing.
INSTANTIATE_TEST_SUITE_P(Modes, AppModeText,
                         ::testing::Values(AppModeCase{"demo", AppMode::demo, "Demo", "-demo"},
                                           AppModeCase{"DeMo", AppMode::demo, "Demo", "-demo"},
                                           AppModeCase{"release", AppMode::release, "Release", ""},
                                           AppModeCase{"ReGuLaR", AppMode::release, "Release", ""},
                                           AppModeCase{"debug", AppMode::debug, "Debug", "-debug"},
                                           AppModeCase{"", AppMode::debug, "Debug", "-debug"},
                                           AppModeCase{"production", AppMode::debug, "Debug", "-debug"}),
                         zv::test::printedName);

TEST_F(BuildSettingsOverride, AppModeIsDebugUntilInitialized) {
  BuildSettings settings;
  settings.appMode = "release";
  use(settings);
  // Installing release settings changes nothing by itself; the mode stays debug until initialize
  // reads them.
  EXPECT_TRUE(AppModeConfig::isDebug());
  AppModeConfig::initialize();
  EXPECT_TRUE(AppModeConfig::isRelease());
}

struct LaunchCase {
  const char* text;
  LaunchSetting setting;
  const char* route;
  // Prints the setting beside the text, so a failing row shows which spelling was expected to lead
  // where.
  friend void PrintTo(const LaunchCase& c, std::ostream* out) {
    *out << (c.text && *c.text ? c.text : "empty") << " is " << kLaunchSettingTable.name(c.setting);
  }
};

class LaunchText : public BuildSettingsOverride, public ::testing::WithParamInterface<LaunchCase> {};

TEST_P(LaunchText, NamesTheSettingAndItsRoute) {
  const auto& c = GetParam();
  BuildSettings settings;
  settings.launch = c.text;
  use(settings);
  // Unlike the mode, the launch setting needs no initialize call; it is worked out from the
  // installed settings when asked for.
  EXPECT_EQ(LaunchConfig::current(), c.setting);
  EXPECT_EQ(LaunchConfig::initialRoute(), c.route);
}

// Case is ignored and the underscore may be left out, so "main_menu" and "MainMenu" are the same
// setting. A hyphen is not accepted: "main-menu" is unknown and falls back to the default flow at
// "/splash", although the route itself is spelled with one.
INSTANTIATE_TEST_SUITE_P(
    Settings, LaunchText,
    ::testing::Values(LaunchCase{"default", LaunchSetting::defaultFlow, "/splash"},
                      LaunchCase{"main_menu", LaunchSetting::mainMenu, "/main-menu"},
                      LaunchCase{"MainMenu", LaunchSetting::mainMenu, "/main-menu"},
                      LaunchCase{"main-menu", LaunchSetting::defaultFlow, "/splash"},
                      LaunchCase{"deckbuilder", LaunchSetting::deckBuilder, "/deck-builder"},
                      LaunchCase{"gameplay", LaunchSetting::gameplay, "/gameplay"},
                      LaunchCase{"debug_gameplay", LaunchSetting::debugGameplay, "/debug-gameplay"},
                      LaunchCase{"AI_VS_AI", LaunchSetting::aiVsAi, "/ai-vs-ai"},
                      LaunchCase{"scenariotest", LaunchSetting::scenarioTest, "/scenario-test"},
                      LaunchCase{"online_mode", LaunchSetting::onlineMode, "/online-mode"},
                      LaunchCase{"storymode", LaunchSetting::storyMode, "/story-mode"},
                      LaunchCase{"Settings", LaunchSetting::settings, "/settings"},
                      LaunchCase{"World_Map_Test", LaunchSetting::worldMapTest, "/world-map-test"}),
    zv::test::printedName);

// The text form joins the enum's name and the value's name with a dot.
TEST(LaunchSetting, TextFormNamesTheEnum) {
  EXPECT_EQ(kLaunchSettingTable.textForm(LaunchSetting::defaultFlow), "LaunchSetting.defaultFlow");
  EXPECT_EQ(kAppModeTable.textForm(AppMode::demo), "AppMode.demo");
}

TEST(LaunchConfig, ParseVarsKeepsWellFormedNumbersOnly) {
  // Spaces around names and values are trimmed, so " gold = 50 " is kept. The other pieces go
  // because they lack a name (=3), an equals sign (flag) or a number (x=abc, y=).
  const auto vars = LaunchConfig::parseVars(" gold = 50 ,ratio=0.5,=3,flag,x=abc, ,y=");
  EXPECT_EQ(vars.dump(), R"({"gold":50,"ratio":0.5})");
  // The number kind follows the spelling: 50 stays an integer and 0.5 becomes a floating-point
  // value, so callers can tell them apart.
  EXPECT_TRUE(vars.at("gold").is_number_integer());
  EXPECT_TRUE(vars.at("ratio").is_number_float());
}

TEST(LaunchConfig, ParseVarsLetsALaterPieceReplaceAnEarlierOne) {
  EXPECT_EQ(LaunchConfig::parseVars("a=1,b=2,a=-3.25").dump(), R"({"a":-3.25,"b":2})");
  // An exponent makes the value floating point, hence 1000.0. The words inf and nan are dropped,
  // as JSON has no way to write them as numbers.
  EXPECT_EQ(LaunchConfig::parseVars("big=1e3,inf=inf,nan=nan").dump(), R"({"big":1000.0})");
  EXPECT_TRUE(LaunchConfig::parseVars("").empty());
}

TEST(LaunchConfig, ParseFlagsKeepsTrimmedNonEmptyPiecesInOrder) {
  // Blank pieces vanish after trimming, so a trailing comma or a lone space does not create an
  // empty flag.
  EXPECT_EQ(LaunchConfig::parseFlags("a, ,b,"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(LaunchConfig::parseFlags("  met_mentor ,chapter_two"),
            (std::vector<std::string>{"met_mentor", "chapter_two"}));
  EXPECT_TRUE(LaunchConfig::parseFlags("").empty());
}

TEST_F(BuildSettingsOverride, VarsAndFlagsComeFromTheBuild) {
  BuildSettings settings;
  settings.launchVars = "gold=5";
  settings.launchFlags = "x,y";
  use(settings);
  // Called without an argument, both parsers take their text from the installed build settings.
  EXPECT_EQ(LaunchConfig::parseVars().dump(), R"({"gold":5})");
  EXPECT_EQ(LaunchConfig::parseFlags(), (std::vector<std::string>{"x", "y"}));
}

TEST(LaunchConfig, SwitchIsOnOnlyForTheFourWords) {
  // The accepted words are on, yes, 1 and true in any case. Nothing is trimmed here, unlike in the
  // parsers above, so " on" with its leading space is off.
  for (const char* on : {"ON", "Yes", "1", "true", "TRUE", "on"}) EXPECT_TRUE(LaunchConfig::isTruthy(on)) << on;
  for (const char* off : {"2", "enabled", "", "0", "false", " on"}) EXPECT_FALSE(LaunchConfig::isTruthy(off)) << off;
}

}  // namespace
}  // namespace zv
