/*
 * Covers how a build's launch text, app mode and automated login decide the first route, and how
 * the application shell then puts its window, navigator and theme together. The fixture replaces
 * the process-wide environment, file system and build settings with its own, so each test starts
 * from a default debug build and calls build again for another. Those settings must be in place
 * before MyApp is constructed, since the shell opens its first route while it is being built.
 */
#include "screens/app/launch_settings.h"

#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "config/app_mode_config.h"
#include "config/auto_test_config.h"
#include "config/build_settings.h"
#include "core/log/log_capture.h"
#include "core/platform/environment.h"
#include "core/platform/file_system.h"
#include "navigation/app_navigator.h"
#include "screens/main_menu_screen.h"
#include "screens/main_window.h"
#include "screens/match/ai_vs_ai_unified_screen.h"
#include "screens/splash_screen.h"
#include "services/localization.h"
#include "support/management_recorder.h"
#include "support/param_names.h"
#include "support/screen_fixture.h"
#include "widgets/fullscreen_handler.h"
#include "widgets/stream_cursor_overlay.h"

namespace zv {
namespace {

using Names = std::vector<std::string>;

// A build with its own launch text and app mode, on an environment and file system of its own.
class LaunchSettingsTest : public test::ScreenFixture {
 protected:
  // The members are already constructed when this body runs, so the instances installed here
  // exist. AutoTestConfig is reset before build so that no login left by an earlier test can steer
  // the route.
  LaunchSettingsTest() {
    Environment::setInstance(environment);
    FileSystem::setInstance(files);
    AutoTestConfig::reset();
    build("default", "debug");
  }
  // Undoes the process-wide state, so that later tests do not see this one's settings. A MyApp
  // local to a test is destroyed before this runs, while its settings are still installed.
  ~LaunchSettingsTest() override {
    AutoTestConfig::reset();
    AppModeConfig::reset();
    BuildSettings::setInstance(nullptr);
    FileSystem::setInstance(nullptr);
    Environment::setInstance(nullptr);
  }

  // Replaces the whole settings object, then initialises the app mode again; in the other order
  // the mode would still come from the previous settings.
  void build(const std::string& launch, const std::string& mode) {
    BuildSettings settings;
    settings.launch = launch;
    settings.appMode = mode;
    BuildSettings::setInstance(std::make_shared<const BuildSettings>(settings));
    AppModeConfig::initialize();
  }
  // Both variables must be set before initialize, which is what turns them into a login.
  void autoTestUser() {
    environment->setVariable("AUTO_TEST_USERNAME", "tester");
    environment->setVariable("AUTO_TEST_PASSWORD", "pw");
    AutoTestConfig::initialize();
  }
  ScreenContext context() { return ScreenContext{scheduler, frames, settings, texts, fixedRandom(9)}; }

  std::shared_ptr<MemoryEnvironment> environment = std::make_shared<MemoryEnvironment>();
  std::shared_ptr<MemoryFileSystem> files = std::make_shared<MemoryFileSystem>();
  Localization texts = Localization::fromJson(parseJson(R"({"app.title": "Zephyn Vantor"})"));
  log::ScopedCapture logs;
};

struct LaunchCase {
  const char* launch;
  const char* route;
  // googletest finds this through argument-dependent lookup when it prints a parameter. A null or
  // empty launch text prints as "empty", so that case stays recognisable.
  friend void PrintTo(const LaunchCase& c, std::ostream* out) { *out << (c.launch && *c.launch ? c.launch : "empty"); }
};

class LaunchTexts : public LaunchSettingsTest, public ::testing::WithParamInterface<LaunchCase> {};

TEST_P(LaunchTexts, PickTheFirstRouteByTheirLowerCasedText) {
  build(GetParam().launch, "debug");
  EXPECT_EQ(MyApp::firstRoute(), GetParam().route);
}

INSTANTIATE_TEST_SUITE_P(Texts, LaunchTexts,
                         ::testing::Values(LaunchCase{"default", "/splash"}, LaunchCase{"", "/splash"},
                                           LaunchCase{"Main_Menu", "/main-menu"}, LaunchCase{"mainmenu", "/main-menu"},
                                           // A hyphen is not recognised: the default flow.
                                           LaunchCase{"main-menu", "/splash"}, LaunchCase{"AIVSAI", "/ai-vs-ai"},
                                           LaunchCase{"debug_gameplay", "/debug-gameplay"},
                                           LaunchCase{"DeckBuilder", "/deck-builder"},
                                           LaunchCase{"settings", "/settings"},
                                           LaunchCase{"world_map_test", "/world-map-test"},
                                           // Reached only from screens.
                                           LaunchCase{"lan_mode", "/splash"}, LaunchCase{"avatar_builder", "/splash"}),
                         zv::test::printedName);

TEST_F(LaunchSettingsTest, AnAutomatedTestLoginOpensOnTheOnlineModeScreenWhateverTheLaunchText) {
  // The launch text names another target, so reaching "/online-mode" shows that the login takes
  // precedence.
  build("ai_vs_ai", "debug");
  autoTestUser();
  EXPECT_EQ(MyApp::firstRoute(), "/online-mode");
}

TEST_F(LaunchSettingsTest, OutsideDebugBuildsTheTestLoginIsIgnored) {
  build("main_menu", "release");
  autoTestUser();
  EXPECT_EQ(MyApp::firstRoute(), "/main-menu");
}

TEST_F(LaunchSettingsTest, TheLaunchTargetIsToldInItsEnumSpelling) {
  EXPECT_EQ(MyApp::launchSettingText(), "LaunchSetting.defaultFlow");
  build("Scenario_Test", "debug");
  EXPECT_EQ(MyApp::launchSettingText(), "LaunchSetting.scenarioTest");
}

TEST_F(LaunchSettingsTest, TheShellOpensTheSplashUnderTheStreamCursorInATitledWindow) {
  MyApp app(context());
  MainWindow& window = app.window();
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Zephyn Vantor"));
  EXPECT_EQ(window.cursorOverlay()->content(), window.routeHost());
  EXPECT_EQ(window.routeHost()->currentWidget(), &app.navigator());
  EXPECT_NE(window.findChild<FullscreenHandler*>(QStringLiteral("fullscreenHandler")), nullptr);
  EXPECT_EQ(app.navigator().routeNames(), Names{"/splash"});
  EXPECT_NE(dynamic_cast<SplashScreen*>(app.navigator().currentPage()), nullptr);
}

TEST_F(LaunchSettingsTest, EveryRouteOfTheGameIsKnownAndThoseWithoutAScreenYetSaySo) {
  MyApp app(context());
  // A route without a screen must be registered as pending; one in neither state fails here.
  for (const std::string_view name : kAppRouteNames) {
    SCOPED_TRACE(std::string(name));
    EXPECT_TRUE(app.routes().contains(name) || app.routes().isPending(name));
  }
  EXPECT_TRUE(app.routes().contains("/splash"));
  EXPECT_TRUE(app.routes().contains("/main-menu"));
  EXPECT_TRUE(app.routes().contains("/settings"));
  EXPECT_TRUE(app.routes().contains("/gameplay"));
  EXPECT_TRUE(app.routes().contains("/deck-builder"));
  EXPECT_TRUE(app.routes().contains("/avatar-builder"));
  EXPECT_TRUE(app.routes().contains("/ai-vs-ai"));
  EXPECT_TRUE(app.routes().contains("/scenario-test"));
  // Both failed pushes return an empty optional and leave the splash in place, but the log tells a
  // known route that is pending from one that is unknown.
  EXPECT_FALSE(app.navigator().push("/lan-mode").has_value());
  EXPECT_TRUE(logs.contains("[Navigator] No screen for /lan-mode yet; nothing opened"));
  EXPECT_FALSE(app.navigator().push("/lobby").has_value());
  EXPECT_TRUE(logs.contains("[Navigator] Unknown route /lobby"));
  EXPECT_EQ(app.navigator().routeNames(), Names{"/splash"});
}

TEST_F(LaunchSettingsTest, TheSplashLeadsToTheMainMenuInTheCosmicFade) {
  MyApp app(context());
  app.window().resize(1280, 720);
  app.window().show();
  // The wait has to pass before the click, and the delay after it, before the menu is there. In
  // the end the splash is gone from the route stack, not lying beneath the menu.
  scheduler.advanceBy(SplashScreen::kWaitMs);
  QTest::mouseClick(app.navigator().currentPage(), Qt::LeftButton);
  scheduler.advanceBy(SplashScreen::kMainMenuDelayMs);
  EXPECT_EQ(app.navigator().routeNames(), Names{"/main-menu"});
  EXPECT_NE(dynamic_cast<MainMenuScreen*>(app.navigator().currentPage()), nullptr);
  EXPECT_FALSE(logs.contains("staying on the splash"));
}

TEST_F(LaunchSettingsTest, ALaunchOnTheMainMenuOpensItFirst) {
  build("main_menu", "release");
  MyApp app(context());
  EXPECT_EQ(app.navigator().routeNames(), Names{"/main-menu"});
  EXPECT_NE(dynamic_cast<MainMenuScreen*>(app.navigator().currentPage()), nullptr);
}

TEST_F(LaunchSettingsTest, BuildingTheShellIsLoggedAndMirroredToTheManagementTool) {
  build("AIVSAI", "demo");
  // The recorder is created before the shell so that the first messages reach it, and the
  // microtasks are run again afterwards so that work queued while building is done.
  test::ManagementRecorder tool(scheduler);
  scheduler.runMicrotasks();
  MyApp app(context());
  scheduler.runMicrotasks();
  EXPECT_TRUE(logs.contains("[GameClient] Building app shell"));
  const Names expected = {"Building app UI with routes", "Launch setting: LaunchSetting.aiVsAi", "App mode: Demo"};
  const Names mirrored = tool.messages();
  // Guards the begin() + 3 below, which would run past the end of a shorter list. Further messages
  // after the first three are allowed.
  ASSERT_GE(mirrored.size(), expected.size());
  EXPECT_EQ(Names(mirrored.begin(), mirrored.begin() + 3), expected);
  EXPECT_NE(dynamic_cast<AIvsAIUnifiedScreen*>(app.navigator().currentPage()), nullptr);
}

TEST_F(LaunchSettingsTest, TheThemeIsDarkWithADeepPurpleAccent) {
  const QPalette theme = MyApp::theme();
  EXPECT_LT(theme.color(QPalette::Window).lightness(), 40);
  EXPECT_GT(theme.color(QPalette::WindowText).lightness(), 200);
  const QColor accent = theme.color(QPalette::Highlight);
  // Qt gives the hue in degrees from 0 to 359 and -1 for a grey, so the lower bound also rules out
  // an accent without colour.
  EXPECT_GT(accent.hslHue(), 240);
  EXPECT_LT(accent.hslHue(), 300);
  EXPECT_GT(accent.hslSaturation(), 100);
  MyApp app(context());
  EXPECT_EQ(app.window().palette().color(QPalette::Window), theme.color(QPalette::Window));
}

}  // namespace
}  // namespace zv
