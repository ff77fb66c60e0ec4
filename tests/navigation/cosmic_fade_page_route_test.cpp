/*
 * Pins the timing of the fade route twice: first through its curve functions, which take progress
 * from 0 to 1, then through a navigator that runs the route against the scheduler. The way in
 * lasts 1000 ms, so progress 0.2 and 0.6 fall at 200 and 600 ms. The way out lasts 600 ms.
 */
#include "navigation/cosmic_fade_page_route.h"

#include <QWidget>

#include <gtest/gtest.h>

#include "navigation/app_navigator.h"
#include "navigation/route_table.h"
#include "support/screen_fixture.h"

namespace zv {
namespace {

TEST(CosmicFadePageRoute, FadesInOverTheFirstSixtyPercentAndGrowsFromNinetySevenAfterTwenty) {
  EXPECT_DOUBLE_EQ(CosmicFadePageRoute::opacityAt(0.0), 0.0);
  EXPECT_GT(CosmicFadePageRoute::opacityAt(0.3), 0.5);
  EXPECT_DOUBLE_EQ(CosmicFadePageRoute::opacityAt(0.6), 1.0);
  EXPECT_DOUBLE_EQ(CosmicFadePageRoute::scaleAt(0.0), 0.97);
  EXPECT_DOUBLE_EQ(CosmicFadePageRoute::scaleAt(0.2), 0.97);
  EXPECT_GT(CosmicFadePageRoute::scaleAt(0.3), 0.97);
  // At 0.6 the opacity has already reached 1 while the scale is still growing, so the two curves
  // end at different times.
  EXPECT_LT(CosmicFadePageRoute::scaleAt(0.6), 1.0);
  EXPECT_DOUBLE_EQ(CosmicFadePageRoute::scaleAt(1.0), 1.0);
  const auto route = CosmicFadePageRoute::named("/main-menu");
  EXPECT_EQ(route->name(), "/main-menu");
  EXPECT_EQ(route->transitionDurationMs(), 1000);
  EXPECT_EQ(route->reverseTransitionDurationMs(), 600);
}

class CosmicFadeTransition : public test::ScreenFixture {
 protected:
  CosmicFadeTransition() {
    routes.add("/splash", [] { return std::make_unique<QWidget>(); });
    routes.add("/main-menu", [] { return std::make_unique<QWidget>(); });
    navigator.resize(640, 360);
    navigator.show();
    navigator.openFirst("/splash");
  }

  RouteTable routes;
  AppNavigator navigator{routes, frames};
};

TEST_F(CosmicFadeTransition, SixHundredMillisecondsInThePageIsOpaqueWhileStillShortOfItsSize) {
  ASSERT_TRUE(navigator.replaceRoute(CosmicFadePageRoute::named("/main-menu"), {}).has_value());
  // The scale holds at 0.97 up to and including 200 ms, since 200 / 1000 = 0.2 is where growth
  // starts.
  for (const std::int64_t at : {0, 100, 200}) {
    scheduler.advanceTo(at);
    EXPECT_DOUBLE_EQ(navigator.transitionTransform().scale, 0.97) << at << " ms";
  }
  scheduler.advanceTo(600);
  ASSERT_TRUE(navigator.isTransitioning());
  EXPECT_DOUBLE_EQ(navigator.transitionTransform().opacity, 1.0);
  EXPECT_LT(navigator.transitionTransform().scale, 1.0);
  // Checking one millisecond before the end and then the end itself fixes the length exactly.
  scheduler.advanceTo(999);
  EXPECT_TRUE(navigator.isTransitioning());
  scheduler.advanceTo(1000);
  EXPECT_FALSE(navigator.isTransitioning());
  EXPECT_TRUE(navigator.transitionTransform().isIdentity());
}

TEST_F(CosmicFadeTransition, TheWayOutTakesSixHundredMilliseconds) {
  navigator.pushRoute(CosmicFadePageRoute::named("/main-menu"));
  scheduler.advanceBy(1000);
  ASSERT_FALSE(navigator.isTransitioning());
  // The clock has already moved on by the way in, so the way out is timed from here and not from
  // 0.
  const std::int64_t start = scheduler.now();
  QWidget* leaving = navigator.currentPage();
  navigator.pop();
  EXPECT_EQ(navigator.transitioningPage(), leaving);
  // The page starts to leave at full opacity, where the way in ended, so nothing jumps.
  EXPECT_DOUBLE_EQ(navigator.transitionTransform().opacity, 1.0);
  scheduler.advanceTo(start + 300);
  EXPECT_LT(navigator.transitionTransform().opacity, 1.0);
  scheduler.advanceTo(start + 599);
  EXPECT_TRUE(navigator.isTransitioning());
  scheduler.advanceTo(start + 600);
  EXPECT_FALSE(navigator.isTransitioning());
}

}  // namespace
}  // namespace zv
