/*
 * Builds the application shell: it registers the screens' routes, prepares the main window with
 * title and palette, puts the navigator into it and opens the first route. The constructor does
 * all this in one pass, and its order matters, since the routes must be registered before the
 * navigator is asked to open one. The screen context is shared by the window, the navigator and
 * every screen registration. The first route comes from the auto-test or launch configuration.
 */
#include "screens/app/launch_settings.h"

#include <QApplication>
#include <QStackedWidget>

#include <iterator>

#include "config/app_mode_config.h"
#include "config/auto_test_config.h"
#include "config/launch_config.h"
#include "core/log/log.h"
#include "navigation/app_navigator.h"
#include "screens/avatar_builder/avatar_builder_screen.h"
#include "screens/deck_builder/deck_builder_screen.h"
#include "screens/gameplay_screen.h"
#include "screens/main_menu_screen.h"
#include "screens/main_window.h"
#include "screens/match/ai_vs_ai_unified_screen.h"
#include "screens/match/debug_gameplay_screen.h"
#include "screens/match/online_bot_test_screen.h"
#include "screens/match/scenario_test_screen.h"
#include "screens/online/lan_mode_screen.h"
#include "screens/online/lobby_browser_screen.h"
#include "screens/online/lobby_host_screen.h"
#include "screens/online/matchmaking_screen.h"
#include "screens/online/multiplayer_game_screen.h"
#include "screens/online/online_mode_screen.h"
#include "screens/settings/settings_screen.h"
#include "screens/splash_screen.h"
#include "screens/story/story_deck_builder_screen.h"
#include "screens/story/story_home_screen.h"
#include "screens/story/story_mode_screen.h"
#include "screens/world/world_map_test_screen.h"
#include "services/localization.h"
#include "services/management_log.h"

namespace zv {

namespace {

// The dark tones of a deep-purple seed (0xFF673AB7): surfaces near black with a violet cast,
// lilac for what is chosen or can be pressed.
constexpr QRgb kSurface = 0xFF141218;
// The surfaces get lighter as they rise: their red parts run 0x0F for the lowest, then 0x14, 0x21,
// 0x2B and 0x36 for the highest. Keep that order when changing a tone, or raised areas stop
// standing out.
constexpr QRgb kSurfaceLowest = 0xFF0F0D13;
constexpr QRgb kSurfaceContainer = 0xFF211F26;
constexpr QRgb kSurfaceHigh = 0xFF2B2930;
constexpr QRgb kSurfaceHighest = 0xFF36343B;
constexpr QRgb kOnSurface = 0xFFE6E0E9;
constexpr QRgb kOnSurfaceVariant = 0xFFCAC4D0;
constexpr QRgb kOutline = 0xFF938F99;
constexpr QRgb kOutlineVariant = 0xFF49454F;
constexpr QRgb kPrimary = 0xFFD0BCFF;
// Dark on purpose: it is the text colour on top of the light kPrimary, as in a selected row.
constexpr QRgb kOnPrimary = 0xFF381E72;
constexpr QRgb kDisabledText = 0x61E6E0E9;  // on-surface at 38 %

}  // namespace

// Passes no window, which makes the other constructor create its own.
MyApp::MyApp(ScreenContext context) : MyApp(std::move(context), nullptr) {}

MyApp::MyApp(ScreenContext context, std::unique_ptr<MainWindow> window)
    : _context(std::move(context)), _window(std::move(window)) {
  // Counts the names in the route list, not the screens registered, so the number is the same with
  // and without a network. From here on the body must use _context, because the parameter has been
  // moved from.
  log::info("[GameClient] Building app shell with {} routes", std::size(kAppRouteNames));
  mirrorToManagement(log::Level::Info, "Building app UI with routes");
  mirrorToManagement(log::Level::Info, "Launch setting: " + launchSettingText());
  mirrorToManagement(log::Level::Info, "App mode: " + std::string(AppModeConfig::displayName()));

  registerRoutes();
  // A window handed in by the caller is kept; one is created only when none was given.
  if (!_window) _window = std::make_unique<MainWindow>(_context.frames, _context.settings);
  _window->setWindowTitle(QString::fromStdString(_context.texts.text("app.title")));
  // Set on the window, from where Qt passes the palette down to child widgets that do not set
  // their own colours.
  _window->setPalette(theme());
  _navigator = new AppNavigator(_routes, _context.frames);
  // The stacked widget takes ownership of the navigator here, so _navigator is a plain pointer
  // that must not be deleted by hand.
  _window->routeHost()->addWidget(_navigator);
  // Adding a page does not bring it to the front when the stack already has others, so the
  // navigator is made current explicitly.
  _window->routeHost()->setCurrentWidget(_navigator);

  const std::string first = firstRoute();
  // A first route that opens nothing is logged and not thrown: construction still completes and
  // the window remains.
  if (!_navigator->openFirst(first)) log::error("[GameClient] The first route {} opened nothing", first);
}

// Defined here because the unique_ptr can destroy a MainWindow only where that type is complete,
// as it is through the includes above.
MyApp::~MyApp() = default;

void MyApp::registerRoutes() {
  // Declares the whole name list up front, whether or not a screen is registered for each name
  // below.
  for (const std::string_view name : kAppRouteNames) _routes.declare(std::string(name));
  SplashScreen::registerRoute(_routes, _context);
  MainMenuScreen::registerRoute(_routes, _context);
  SettingsScreen::registerRoute(_routes, _context);
  GameplayScreen::registerRoute(_routes, _context);
  DebugGameplayScreen::registerRoute(_routes, _context);
  OnlineBotTestScreen::registerRoute(_routes, _context);
  world::WorldMapTestScreen::registerRoute(_routes, _context);
  DeckBuilderScreen::registerRoute(_routes, _context);
  AvatarBuilderScreen::registerRoute(_routes, _context);
  StoryDeckBuilderScreen::registerRoute(_routes, _context);
  // This and the next five screens take the network by reference, so they are registered only when
  // the context has one; without the check a null pointer would be dereferenced.
  if (_context.network != nullptr) MultiplayerGameScreen::registerRoute(_routes, _context, *_context.network);
  if (_context.network != nullptr) OnlineModeScreen::registerRoute(_routes, _context, *_context.network);
  if (_context.network != nullptr) LanModeScreen::registerRoute(_routes, _context, *_context.network);
  if (_context.network != nullptr) MatchmakingScreen::registerRoute(_routes, _context, *_context.network);
  if (_context.network != nullptr) LobbyHostScreen::registerRoute(_routes, _context, *_context.network);
  if (_context.network != nullptr) LobbyBrowserScreen::registerRoute(_routes, _context, *_context.network);
  AIvsAIUnifiedScreen::registerRoute(_routes, _context);
  ScenarioTestScreen::registerRoute(_routes, _context);
  StoryHomeScreen::registerRoute(_routes, _context);
  StoryModeScreen::registerRoute(_routes, _context);
}

std::string MyApp::firstRoute() {
  // Auto-login takes precedence: when it is on, the configured initial route is not even read.
  if (AutoTestConfig::isAutoLoginEnabled()) return std::string(kOnlineModeRoute);
  return std::string(LaunchConfig::initialRoute());
}

std::string MyApp::launchSettingText() { return kLaunchSettingTable.textForm(LaunchConfig::current()); }

QPalette MyApp::theme() {
  QPalette palette;
  const auto set = [&palette](QPalette::ColorRole role, QRgb color) {
    // Writes the active, inactive and disabled groups at once, so a role needs a further call only
    // where one group should differ.
    palette.setColor(QPalette::All, role, QColor::fromRgba(color));
  };
  set(QPalette::Window, kSurface);
  set(QPalette::WindowText, kOnSurface);
  set(QPalette::Base, kSurfaceLowest);
  set(QPalette::AlternateBase, kSurfaceContainer);
  set(QPalette::ToolTipBase, kSurfaceHighest);
  set(QPalette::ToolTipText, kOnSurface);
  set(QPalette::PlaceholderText, kOutline);
  set(QPalette::Text, kOnSurface);
  set(QPalette::Button, kSurfaceHigh);
  set(QPalette::ButtonText, kOnSurface);
  set(QPalette::BrightText, 0xFFFFFFFF);
  set(QPalette::Light, kSurfaceHighest);
  set(QPalette::Midlight, kSurfaceHigh);
  set(QPalette::Mid, kOutlineVariant);
  set(QPalette::Dark, kSurfaceLowest);
  set(QPalette::Shadow, 0xFF000000);
  set(QPalette::Highlight, kPrimary);
  set(QPalette::HighlightedText, kOnPrimary);
  set(QPalette::Link, kPrimary);
  set(QPalette::LinkVisited, kOnSurfaceVariant);
  // Must come after the calls above, since those also write the disabled group and would overwrite
  // this fainter text. fromRgba matters here: it keeps the alpha byte 0x61, 97 of 255 or about 38
  // %, which QColor's plain QRgb constructor would ignore, leaving disabled text as bright as
  // enabled text.
  for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    palette.setColor(QPalette::Disabled, role, QColor::fromRgba(kDisabledText));
  return palette;
}

}  // namespace zv
