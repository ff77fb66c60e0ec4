/*
 * Builds the named and widget-based navigation helpers on the virtual calls of Navigator. A name
 * is wrapped in a standard route and handed to pushRoute or replaceRoute; a widget is first
 * resolved to its navigator by walking up its parents.
 */
#include "navigation/nav_ext.h"

#include <QWidget>

#include <string>

namespace zv {

std::optional<Future<RouteResult>> Navigator::push(std::string_view routeName, RouteArgument argument) {
  return pushRoute(StandardPageRoute::named(std::string(routeName), std::move(argument)));
}

std::optional<Future<RouteResult>> Navigator::replace(std::string_view routeName, RouteArgument argument) {
  return replaceRoute(StandardPageRoute::named(std::string(routeName), std::move(argument)), RouteResult{});
}

Navigator* findNavigator(const QWidget* widget) {
  for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
    // Navigator is no QWidget, so dynamic_cast has to look across to the widget's other base
    // class.
    if (auto* navigator = dynamic_cast<Navigator*>(const_cast<QWidget*>(w))) return navigator;
  }
  return nullptr;
}

Navigator* navigatorShowing(const QWidget* screen) {
  Navigator* navigator = findNavigator(screen);
  return navigator != nullptr && navigator->isShowing(screen) ? navigator : nullptr;
}

void toMainMenu(Navigator& navigator) { navigator.replace(kMainMenuRoute); }

void backOrFallback(Navigator& navigator, std::string_view fallbackRoute) {
  if (navigator.canPop()) {
    navigator.pop();
  } else {
    navigator.replace(fallbackRoute);
  }
}

// True means that a navigator was found and asked, not that the route opened: the result of
// replace is dropped.
bool toMainMenu(const QWidget* context) {
  Navigator* navigator = findNavigator(context);
  if (navigator == nullptr) return false;
  toMainMenu(*navigator);
  return true;
}

bool backOrFallback(const QWidget* context, std::string_view fallbackRoute) {
  Navigator* navigator = findNavigator(context);
  if (navigator == nullptr) return false;
  backOrFallback(*navigator, fallbackRoute);
  return true;
}

}  // namespace zv
