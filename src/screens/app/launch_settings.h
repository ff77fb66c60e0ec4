#pragma once

#include <QPalette>

#include <memory>
#include <string>
#include <string_view>

#include "navigation/route_table.h"
#include "navigation/screen_context.h"

namespace zv {

class AppNavigator;
class MainWindow;

// Every route name of the game, in the order the route table lists them. A screen adds its page
// under its name when it is built; until then the name opens nothing and says so.
inline constexpr std::string_view kAppRouteNames[] = {
    "/splash",     "/main-menu",      "/lan-mode",        "/online-mode",    "/story-mode",
    "/story-home", "/world-map-test", "/deck-builder",    "/settings",       "/gameplay",
    "/ai-vs-ai",   "/scenario-test",  "/online-bot-test", "/avatar-builder", "/debug-gameplay",
};
inline constexpr std::string_view kOnlineModeRoute = "/online-mode";

// The root of the game's UI: the window with its title and theme, the route table every screen is
// reached through, and the navigator on the first screen, under the stream cursor and inside the
// full-screen keys. It lives until the program ends.
class MyApp {
 public:
  // Builds the routes on `context`, which they keep for their screens, and opens the first route.
  explicit MyApp(ScreenContext context);
  // The same in `window`, which start-up has already placed and shown.
  MyApp(ScreenContext context, std::unique_ptr<MainWindow> window);
  MyApp(const MyApp&) = delete;  // the routes point at its context
  MyApp& operator=(const MyApp&) = delete;
  ~MyApp();

  // The screen the game opens on: the online mode screen for an automated test login, else the
  // one the build's launch setting names.
  static std::string firstRoute();
  // The dark scheme drawn from a deep-purple seed that every screen and dialog stands on.
  static QPalette theme();
  // "LaunchSetting.defaultFlow" and so on: the launch target as the management tool is told it.
  static std::string launchSettingText();

  MainWindow& window() const { return *_window; }
  AppNavigator& navigator() const { return *_navigator; }
  RouteTable& routes() { return _routes; }
  const ScreenContext& context() const { return _context; }

 private:
  void registerRoutes();

  ScreenContext _context;
  RouteTable _routes;
  std::unique_ptr<MainWindow> _window;
  AppNavigator* _navigator = nullptr;
};

}  // namespace zv
