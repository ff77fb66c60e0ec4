#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "core/async/completer.h"
#include "navigation/page_route.h"

class QWidget;

namespace zv {

// Route names of the app shell's route table that shared screens lead to.
inline constexpr std::string_view kMainMenuRoute = "/main-menu";
inline constexpr std::string_view kScenarioTestRoute = "/scenario-test";

// The stack of screens a screen was opened on. The app shell implements it over its route table.
// Opening a screen gives a future of what it hands back when it is popped (empty when it hands back
// nothing, or when it is replaced); a name that makes no route opens nothing and gives none.
// Nothing here waits: callers await the future, or not.
class Navigator {
 public:
  virtual ~Navigator() = default;

  virtual bool canPop() const = 0;
  // `screen` is the one on top: not closed (also while it still slides away) and not covered by
  // another screen opened over it.
  virtual bool isShowing(const QWidget* screen) const = 0;
  // Closes the current screen, showing the one below it; its opener's future completes with
  // `result`. The first screen is never popped.
  virtual void popRoute(RouteResult result) = 0;
  // Opens `route` over the current screen; the screens below stay.
  virtual std::optional<Future<RouteResult>> pushRoute(std::unique_ptr<PageRoute> route) = 0;
  // Opens `route` in place of the current screen, whose opener's future completes with `result`;
  // the screens below stay.
  virtual std::optional<Future<RouteResult>> replaceRoute(std::unique_ptr<PageRoute> route, RouteResult result) = 0;

  void pop(RouteResult result = {}) { popRoute(std::move(result)); }
  // The named route in the standard transition.
  std::optional<Future<RouteResult>> push(std::string_view routeName, RouteArgument argument = {});
  std::optional<Future<RouteResult>> replace(std::string_view routeName, RouteArgument argument = {});
};

// The navigator of the screen that holds `widget`: the nearest widget, starting with `widget`
// itself, that is a navigator; null when there is none.
Navigator* findNavigator(const QWidget* widget);

// The navigator that shows `screen` on top, the one that a step finishing after a wait may hand the
// screen's place over through; null when the screen was closed (also while it still slides away),
// has another screen over it, or lives in no navigator. A replace from a screen no longer on top
// would replace the one beneath, which the player went back to.
Navigator* navigatorShowing(const QWidget* screen);

// The screens' "main menu" action: the main menu replaces the current screen, nothing is popped.
void toMainMenu(Navigator& navigator);
// The screens' "back" action: back to the screen below, or, for a screen opened first (nothing to
// go back to), to `fallbackRoute` instead of closing the game.
void backOrFallback(Navigator& navigator, std::string_view fallbackRoute);

// The same from inside a screen; false when no navigator holds `context`.
bool toMainMenu(const QWidget* context);
bool backOrFallback(const QWidget* context, std::string_view fallbackRoute);

}  // namespace zv
