/*
 * Checks how a monitor number given as text is parsed and turned into window bounds on that
 * display. Numbers count from 1, and an unusable number gives no answer, not a default display.
 */
#include "config/window_monitor.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

TEST(WindowMonitor, ParseMonitorIndexTakesPositiveIntegersOnly) {
  EXPECT_EQ(parseMonitorIndex("1"), 1);
  EXPECT_EQ(parseMonitorIndex("2"), 2);
  // The whole text must be a number, so "2x" and "1.5" are not cut down to their leading digits.
  for (const char* bad : {"", "0", "-1", "two", "1.5", "2x"}) EXPECT_EQ(parseMonitorIndex(bad), std::nullopt) << bad;
}

TEST(WindowMonitor, BoundsUseTheWorkAreaOfTheNamedDisplay) {
  const DisplayInfo primary{{1920, 1080}, DisplayPoint{0, 0}, DisplaySize{1920, 1040}};
  const DisplayInfo second{{2560, 1440}, DisplayPoint{1920, 0}, DisplaySize{2560, 1400}};
  EXPECT_EQ(boundsForMonitor(2, {primary}), std::nullopt);
  EXPECT_EQ(boundsForMonitor(0, {primary}), std::nullopt);
  // Bounds are edges, not sizes: left 1920 plus width 2560 gives right 4480, and the bottom is the
  // work area's 1400, not the full 1440.
  EXPECT_EQ(boundsForMonitor(2, {primary, second}), (WindowBounds{1920, 0, 4480, 1400}));
  EXPECT_EQ(boundsForMonitor(1, {primary, second}), (WindowBounds{0, 0, 1920, 1040}));
}

TEST(WindowMonitor, BoundsFallBackToOriginAndFullSizeWhenTheWorkAreaIsUnknown) {
  const DisplayInfo bare{{1280, 720}, std::nullopt, std::nullopt};
  EXPECT_EQ(boundsForMonitor(1, {bare}), (WindowBounds{0, 0, 1280, 720}));
}

}  // namespace
}  // namespace zv
