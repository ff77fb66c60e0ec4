/*
 * Drives the navigator through opening, pushing, popping and replacing screens, and checks states
 * that change at different times. The route names and the page that counts as showing change at
 * once, while a leaving page lives on until its transition ends. Time moves only when a test
 * advances the scheduler, so a test can look into the middle of a transition or let it finish with
 * settle. Refused openings must leave the stack as it was and are also checked through the
 * captured log.
 */
#include "navigation/app_navigator.h"

#include <QPointer>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/log/log_capture.h"
#include "navigation/cosmic_fade_page_route.h"
#include "navigation/nav_ext.h"
#include "navigation/route_table.h"
#include "support/screen_fixture.h"

namespace zv {
namespace {

// What a test screen that takes an argument is opened with.
struct Choice {
  std::string deck;
};

// A page that remembers the choice it was opened with.
class ChoicePage final : public QWidget {
 public:
  explicit ChoicePage(std::optional<Choice> choice) : choice(std::move(choice)) {}
  std::optional<Choice> choice;
};

std::unique_ptr<QWidget> namedPage(const char* name) {
  auto page = std::make_unique<QWidget>();
  page->setObjectName(QString::fromLatin1(name));
  return page;
}

// Registers the kinds of route the tests need: plain ones, one with a typed argument and one
// declared without a screen. The member order matters: routes is constructed before the navigator
// that is given it, and destroyed after it.
class AppNavigatorTest : public test::ScreenFixture {
 protected:
  AppNavigatorTest() {
    routes.add("/splash", [] { return namedPage("splash"); });
    routes.add("/main-menu", [] { return namedPage("menu"); });
    routes.add("/settings", [] { return namedPage("settings"); });
    routes.addWithArgument<Choice>("/debug-gameplay", [](std::optional<Choice> choice) -> std::unique_ptr<QWidget> {
      return std::make_unique<ChoicePage>(std::move(choice));
    });
    // A declared route has a name but no page, so opening it fails with a different message from
    // the one for an unknown name.
    routes.declare("/story-mode");
    navigator.resize(1280, 720);
    navigator.show();
  }

  // Lets every transition end and the pages that left be deleted.
  void settle() { scheduler.advanceBy(1100); }

  using Names = std::vector<std::string>;

  RouteTable routes;
  AppNavigator navigator{routes, frames};
  log::ScopedCapture logs;
};

// The first screen opens without a transition. A failed call leaves the stack empty, so a later
// call can still open the first screen.
TEST_F(AppNavigatorTest, OpensTheFirstScreenAtOnceAndRefusesANameWithoutOne) {
  EXPECT_FALSE(navigator.openFirst("/nowhere"));
  EXPECT_TRUE(navigator.routeNames().empty());
  ASSERT_TRUE(navigator.openFirst("/splash"));
  EXPECT_EQ(navigator.routeNames(), Names{"/splash"});
  EXPECT_FALSE(navigator.isTransitioning());
  EXPECT_EQ(navigator.currentPage()->objectName(), QStringLiteral("splash"));
  EXPECT_TRUE(navigator.currentPage()->isVisible());
  EXPECT_EQ(navigator.currentPage()->size(), QSize(1280, 720));
  EXPECT_FALSE(navigator.canPop());
}

TEST_F(AppNavigatorTest, APushedScreenHandsItsResultToItsOpenerWhenPopped) {
  navigator.openFirst("/main-menu");
  auto opened = navigator.push("/settings");
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(navigator.routeNames(), (Names{"/main-menu", "/settings"}));
  EXPECT_TRUE(navigator.canPop());
  settle();
  // The covered page stays a child of the navigator and is only hidden, so the pop below can show
  // the same widget again.
  QWidget* menu = navigator.findChild<QWidget*>(QStringLiteral("menu"));
  ASSERT_NE(menu, nullptr);
  EXPECT_FALSE(menu->isVisible());
  // QPointer turns null when its page is deleted, which lets the last line of this test observe
  // the deletion.
  QPointer<QWidget> settingsPage = navigator.currentPage();

  navigator.pop(std::string("saved"));
  // The result is there as soon as pop returns, before the page has finished leaving.
  ASSERT_TRUE(opened->isCompleted());
  EXPECT_EQ(std::any_cast<std::string>(opened->value()), "saved");
  EXPECT_EQ(navigator.routeNames(), Names{"/main-menu"});
  EXPECT_TRUE(menu->isVisible());
  settle();
  EXPECT_TRUE(settingsPage.isNull());
}

TEST_F(AppNavigatorTest, OnlyTheScreenOnTopShowsAlsoWhileAClosedOneStillSlidesAway) {
  navigator.openFirst("/main-menu");
  QWidget* menu = navigator.currentPage();
  EXPECT_EQ(navigatorShowing(menu), &navigator);
  navigator.push("/settings");
  QPointer<QWidget> settingsPage = navigator.currentPage();
  EXPECT_TRUE(navigator.isTransitioning());
  EXPECT_TRUE(navigator.isShowing(settingsPage)) << "a screen coming in is on top at once";
  EXPECT_FALSE(navigator.isShowing(menu)) << "covered";
  settle();

  navigator.pop();
  // No time has passed since the pop, so the page still exists although it has left the stack.
  ASSERT_FALSE(settingsPage.isNull()) << "it slides away";
  EXPECT_FALSE(navigator.isShowing(settingsPage));
  EXPECT_EQ(navigatorShowing(settingsPage), nullptr) << "what it would hand over would replace the menu";
  EXPECT_EQ(navigatorShowing(menu), &navigator);
  EXPECT_FALSE(navigator.isShowing(nullptr));
}

TEST_F(AppNavigatorTest, AReplacedScreenHandsBackNothingAndTheScreensBelowStay) {
  navigator.openFirst("/main-menu");
  auto settingsOpened = navigator.push("/settings");
  settle();
  QPointer<QWidget> settingsPage = navigator.currentPage();
  auto splashOpened = navigator.replace("/splash");
  ASSERT_TRUE(splashOpened.has_value());
  ASSERT_TRUE(settingsOpened->isCompleted());
  // The opener's future completes with an empty value, so whoever waits on it is released when the
  // screen is replaced.
  EXPECT_FALSE(settingsOpened->value().has_value());
  EXPECT_EQ(navigator.routeNames(), (Names{"/main-menu", "/splash"}));
  // The screen it replaces shows beneath until the new one is in.
  EXPECT_TRUE(settingsPage->isVisible());
  settle();
  EXPECT_TRUE(settingsPage.isNull());
  EXPECT_FALSE(splashOpened->isCompleted());
}

TEST_F(AppNavigatorTest, ANameThatMakesNoRouteOpensNothingAndIsLogged) {
  navigator.openFirst("/main-menu");
  EXPECT_FALSE(navigator.push("/nowhere").has_value());
  EXPECT_TRUE(logs.contains("[Navigator] Unknown route /nowhere; nothing opened"));
  EXPECT_FALSE(navigator.replace("/story-mode").has_value());
  EXPECT_TRUE(logs.contains("[Navigator] No screen for /story-mode yet; nothing opened"));
  EXPECT_EQ(navigator.routeNames(), Names{"/main-menu"});
  EXPECT_FALSE(navigator.isTransitioning());
}

TEST_F(AppNavigatorTest, ARouteTakesItsArgumentPlainOptionalOrNone) {
  navigator.openFirst("/main-menu");
  ASSERT_TRUE(navigator.push("/debug-gameplay", Choice{"Wands"}).has_value());
  auto* page = dynamic_cast<ChoicePage*>(navigator.currentPage());
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(page->choice.has_value());
  EXPECT_EQ(page->choice->deck, "Wands");

  // An empty optional and no argument at all both reach the page as an empty choice.
  ASSERT_TRUE(navigator.push("/debug-gameplay", std::optional<Choice>{}).has_value());
  EXPECT_FALSE(dynamic_cast<ChoicePage*>(navigator.currentPage())->choice.has_value());
  ASSERT_TRUE(navigator.push("/debug-gameplay").has_value());
  EXPECT_FALSE(dynamic_cast<ChoicePage*>(navigator.currentPage())->choice.has_value());
}

TEST_F(AppNavigatorTest, AnArgumentTheScreenDoesNotTakeIsRefusedAndNothingIsPushed) {
  navigator.openFirst("/main-menu");
  settle();
  // Counts the direct child widgets, so a page left behind by the refused push would show up in
  // the second count.
  const int pagesBefore = static_cast<int>(navigator.findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size());
  EXPECT_FALSE(navigator.push("/debug-gameplay", std::string("Wands")).has_value());
  EXPECT_TRUE(logs.contains("[Navigator] Refused to open /debug-gameplay"));
  EXPECT_EQ(navigator.routeNames(), Names{"/main-menu"});
  EXPECT_FALSE(navigator.isTransitioning());
  EXPECT_EQ(static_cast<int>(navigator.findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size()), pagesBefore);
}

TEST_F(AppNavigatorTest, TheFirstScreenIsNeverPopped) {
  navigator.openFirst("/splash");
  // With only one route left, pop keeps it and logs a message instead.
  navigator.pop();
  EXPECT_EQ(navigator.routeNames(), Names{"/splash"});
  EXPECT_TRUE(logs.contains("Nothing below /splash to go back to"));
}

TEST_F(AppNavigatorTest, ANewNavigationFirstEndsTheRunningTransition) {
  navigator.openFirst("/main-menu");
  navigator.push("/settings");
  // 100 ms is partway through the transition, so the next push finds it still running.
  scheduler.advanceBy(100);
  ASSERT_TRUE(navigator.isTransitioning());
  navigator.push("/splash");
  EXPECT_EQ(navigator.routeNames(), (Names{"/main-menu", "/settings", "/splash"}));
  EXPECT_EQ(navigator.transitioningPage(), navigator.currentPage());
  settle();
  EXPECT_FALSE(navigator.isTransitioning());
  // The page whose entrance was cut short ends up hidden, like one that was covered after it had
  // come in fully.
  EXPECT_FALSE(navigator.findChild<QWidget*>(QStringLiteral("settings"))->isVisible());
}

TEST_F(AppNavigatorTest, AScreenStillAwaitedWhenTheNavigatorGoesIsToldItsResultWillNotCome) {
  std::optional<Future<RouteResult>> opened;
  {
    // The inner scope destroys this navigator while /settings is still open, and the future is
    // declared outside so that it outlives it. No pop can deliver a result any more, so the future
    // must end in an error instead of staying pending.
    AppNavigator local(routes, frames);
    local.openFirst("/main-menu");
    opened = local.push("/settings");
  }
  ASSERT_TRUE(opened.has_value());
  EXPECT_TRUE(opened->hasError());
}

}  // namespace
}  // namespace zv
