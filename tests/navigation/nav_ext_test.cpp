/*
 * Checks the helpers that leave a screen, called either with a navigator or with a widget whose
 * parents are searched for one. The fake navigator keeps only route names, so a test reads the
 * outcome from its stack. With a screen below, going back pops; on the first route it replaces
 * that route with the fallback, so the stack does not become empty.
 */
#include "navigation/nav_ext.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zv {
namespace {

// A route stack the way the app shell keeps one, as a widget that screens live in.
class FakeNavigator final : public QWidget, public Navigator {
 public:
  explicit FakeNavigator(std::vector<std::string> stack) : stack(std::move(stack)) {}
  bool canPop() const override { return stack.size() > 1; }
  bool isShowing(const QWidget* screen) const override { return screen != nullptr && screen == shown; }
  void popRoute(RouteResult) override { stack.pop_back(); }
  std::optional<Future<RouteResult>> pushRoute(std::unique_ptr<PageRoute> route) override {
    stack.push_back(route->name());
    return Completer<RouteResult>().future();
  }
  std::optional<Future<RouteResult>> replaceRoute(std::unique_ptr<PageRoute> route, RouteResult) override {
    // Overwrites the top entry, so the stack keeps its length and the routes below.
    stack.back() = route->name();
    return Completer<RouteResult>().future();
  }

  std::vector<std::string> stack;
  const QWidget* shown = nullptr;
};

using Stack = std::vector<std::string>;

TEST(NavExt, BackOrFallbackReplacesAFirstRouteInsteadOfClosingTheGame) {
  FakeNavigator navigator({"/scenario-test"});
  backOrFallback(navigator, kMainMenuRoute);
  EXPECT_EQ(navigator.stack, (Stack{"/main-menu"}));
}

TEST(NavExt, BackOrFallbackPopsWhenThereIsAScreenBelow) {
  FakeNavigator navigator({"/main-menu", "/scenario-test", "/scenario-game"});
  // The fallback goes unused here: replacing would leave three entries, while the pop leaves two.
  backOrFallback(navigator, kScenarioTestRoute);
  EXPECT_EQ(navigator.stack, (Stack{"/main-menu", "/scenario-test"}));
}

TEST(NavExt, ToMainMenuReplacesTheCurrentScreenAndKeepsTheOnesBelow) {
  FakeNavigator navigator({"/splash", "/deck-builder"});
  toMainMenu(navigator);
  EXPECT_EQ(navigator.stack, (Stack{"/splash", "/main-menu"}));
}

TEST(NavExt, AScreenFindsTheNavigatorItLivesIn) {
  FakeNavigator navigator({"/main-menu", "/story"});
  // Both widgets sit below the navigator in the parent chain, so its destructor deletes them.
  auto* screen = new QWidget(&navigator);
  auto* button = new QWidget(screen);
  EXPECT_EQ(findNavigator(button), &navigator);
  EXPECT_TRUE(backOrFallback(button, kMainMenuRoute));
  EXPECT_EQ(navigator.stack, (Stack{"/main-menu"}));
  // One route is left after the pop, so this replaces /main-menu with itself.
  EXPECT_TRUE(toMainMenu(screen));
  EXPECT_EQ(navigator.stack, (Stack{"/main-menu"}));
}

TEST(NavExt, AWidgetOutsideAnyNavigatorChangesNothing) {
  QWidget loose;
  EXPECT_EQ(findNavigator(&loose), nullptr);
  EXPECT_EQ(findNavigator(nullptr), nullptr);
  // False tells the caller that no navigator was found and nothing was changed.
  EXPECT_FALSE(toMainMenu(&loose));
  EXPECT_FALSE(backOrFallback(&loose, kMainMenuRoute));
}

}  // namespace
}  // namespace zv
