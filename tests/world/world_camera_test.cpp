#include "world/world_camera.h"

#include <gtest/gtest.h>

namespace zv::world {
namespace {

constexpr double kNear = 1e-9;

void expectNear(Point actual, Point expected, double tolerance = 1e-6) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
}

TEST(GroundCam, ThePlayerStandsAtTheViewsCentreAt64PercentOfItsHeight) {
  for (const Size view : {Size{1280, 720}, Size{1920, 1080}, Size{800, 1000}}) {
    SCOPED_TRACE(testing::Message() << view.w << " x " << view.h);
    const GroundCam cam = computeGroundCam(view, {1000, 900});
    EXPECT_DOUBLE_EQ(cam.horizonY, 0.3 * view.h);
    EXPECT_DOUBLE_EQ(cam.centerX, view.w / 2);
    EXPECT_DOUBLE_EQ(cam.viewWidth, view.w);
    EXPECT_DOUBLE_EQ(cam.focal, 1100);
    EXPECT_NEAR(cam.floorK, 0.34 * view.h * 1100, 1e-6);
    expectNear(cam.toScreen({1000, 900}), {view.w / 2, 0.64 * view.h});
    // On the player's row a world pixel across is a view pixel.
    expectNear(cam.toScreen({1001, 900}) - cam.toScreen({1000, 900}), {1, 0});
  }
}

TEST(GroundCam, DepthGrowsNorthwardAndIsNeverNearerThan90) {
  const GroundCam cam = computeGroundCam({1280, 720}, {1000, 900});
  EXPECT_DOUBLE_EQ(cam.rawDepthAt(900), 1100);
  EXPECT_DOUBLE_EQ(cam.rawDepthAt(800), 1200);
  EXPECT_DOUBLE_EQ(cam.rawDepthAt(2000), 0);
  EXPECT_DOUBLE_EQ(cam.depthAt(2000), 90);
  EXPECT_DOUBLE_EQ(cam.depthAt(1910), 90);
  EXPECT_DOUBLE_EQ(cam.depthAt(1909), 91);
  // Everything more than 1010 pixels south of the player is drawn as if it were 1010 south.
  EXPECT_EQ(cam.toScreen({1100, 3000}), cam.toScreen({1100, 1910}));
  // Farther away, across is smaller.
  EXPECT_NEAR(cam.toScreen({1100, 0}).x - 640, 100 * 1100.0 / 2000.0, kNear);
}

TEST(GroundCam, TapsMapBackToTheGroundHeldWithinTheWorld) {
  const GroundCam cam = computeGroundCam({1280, 720}, {1000, 900});
  expectNear(cam.toScreen({1000, 900}), {640, 460.8});
  // The view's bottom row is about 565.7 pixels south of the player.
  EXPECT_NEAR(cam.toWorld({640, 720}, {2000, 2000}).y, 1465.714, 1e-3);
  EXPECT_NEAR(cam.toWorld({640, 720}, {2000, 2000}).y - 900, 1100 * (1 - 0.34 / 0.7), 1e-9);
  EXPECT_DOUBLE_EQ(cam.toWorld({640, 720}, {2000, 1400}).y, 1400);
  // Above the horizon, on it and less than a pixel below it, a tap is 6600 deep.
  for (const double y : {100.0, 216.0, 216.9}) {
    SCOPED_TRACE(y);
    expectNear(cam.toWorld({700, y}, {2000, 2000}), {1360, 0});
  }
  EXPECT_DOUBLE_EQ(cam.toWorld({-5000, 400}, {2000, 2000}).x, 0);
  EXPECT_DOUBLE_EQ(cam.toWorld({9000, 400}, {2000, 2000}).x, 2000);
}

TEST(GroundCam, ToWorldUndoesToScreenWithinTheWorld) {
  const GroundCam cam = computeGroundCam({1920, 1080}, {700, 1200});
  const Size world{3000, 2400};
  for (const Point p : {Point{700, 1200}, Point{0, 0}, Point{2999, 300}, Point{1500, 2100}, Point{10, 2210}}) {
    SCOPED_TRACE(testing::Message() << p.x << ", " << p.y);
    expectNear(cam.toWorld(cam.toScreen(p), world), p, 1e-6);
  }
}

}  // namespace
}  // namespace zv::world
