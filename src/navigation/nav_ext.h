#pragma once

#include <string_view>

class QWidget;

namespace zv {

// Route names of the app shell's route table that shared screens lead to.
inline constexpr std::string_view kMainMenuRoute = "/main-menu";
inline constexpr std::string_view kScenarioTestRoute = "/scenario-test";

// The stack of screens a screen was opened on. The app shell implements it over its route table.
class Navigator {
 public:
  virtual ~Navigator() = default;

  virtual bool canPop() const = 0;
  // Closes the current screen, showing the one below it.
  virtual void pop() = 0;
  // Puts the named route in place of the current screen; the screens below stay.
  virtual void replace(std::string_view routeName) = 0;
};

// The navigator of the screen that holds `widget`: the nearest widget, starting with `widget`
// itself, that is a navigator; null when there is none.
Navigator* findNavigator(const QWidget* widget);

// The screens' "main menu" action: the main menu replaces the current screen, nothing is popped.
void toMainMenu(Navigator& navigator);
// The screens' "back" action: back to the screen below, or, for a screen opened first (nothing to
// go back to), to `fallbackRoute` instead of closing the game.
void backOrFallback(Navigator& navigator, std::string_view fallbackRoute);

// The same from inside a screen; false when no navigator holds `context`.
bool toMainMenu(const QWidget* context);
bool backOrFallback(const QWidget* context, std::string_view fallbackRoute);

}  // namespace zv
