/*
 * Checks how a window's state sets the rate of frames. The first test runs the plain rule,
 * paceFor, over a table. The second ties a real window to the fixture's ticker, then shows,
 * minimizes, restores and hides it, with the Qt events processed after each change before the pace
 * is read.
 */
#include "widgets/window_pace.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include "support/screen_fixture.h"
#include "widgets/frame_ticker.h"

namespace zv {
namespace {

struct PaceCase {
  // In the order of paceFor's arguments.
  bool shown, minimized, exposed, focused;
  FramePace pace;
};

TEST(WindowPaceRule, SleepsUnseenAndSlowsWithoutTheFocus) {
  // Only a window that is shown, exposed and not minimized gets frames, and there the focus
  // decides between full and slow. Elsewhere the focus does not help.
  const PaceCase cases[] = {
      {true, false, true, true, FramePace::full},    {true, false, true, false, FramePace::slow},
      {true, true, true, true, FramePace::asleep},   {true, false, false, true, FramePace::asleep},
      {false, false, true, true, FramePace::asleep}, {true, true, false, false, FramePace::asleep},
  };
  for (const PaceCase& c : cases)
    EXPECT_EQ(WindowPace::paceFor(c.shown, c.minimized, c.exposed, c.focused), c.pace)
        << "shown " << c.shown << " minimized " << c.minimized << " exposed " << c.exposed << " focused " << c.focused;
}

class WindowPaceTest : public test::ScreenFixture {};

// The window's own changes reach the ticker: hidden and minimized windows get no frames, and showing
// the window again brings them back.
TEST_F(WindowPaceTest, AHiddenOrMinimizedWindowStopsTheFramesAndShowingItAgainRestartsThem) {
  QWidget window;
  window.resize(320, 200);
  int calls = 0;
  auto listening = frames.addFrameCallback([&](std::int64_t) { ++calls; });
  new WindowPace(window, frames);
  EXPECT_EQ(frames.pace(), FramePace::asleep) << "not shown yet";

  window.show();
  QApplication::processEvents();
  // Slow is as good as full here, since the test does not control whether the window gets the
  // focus.
  EXPECT_NE(frames.pace(), FramePace::asleep);
  runFrames(3);
  EXPECT_GE(calls, 1);

  window.showMinimized();
  QApplication::processEvents();
  EXPECT_EQ(frames.pace(), FramePace::asleep);
  // Cleared only after the window sleeps, so that earlier frames do not count.
  calls = 0;
  runFrames(30);
  EXPECT_EQ(calls, 0);

  window.showNormal();
  QApplication::processEvents();
  EXPECT_NE(frames.pace(), FramePace::asleep);
  // No time passes, so this call can only come from a frame that was due at once.
  scheduler.advanceBy(0);
  EXPECT_EQ(calls, 1) << "a frame at once on waking";

  window.hide();
  QApplication::processEvents();
  EXPECT_EQ(frames.pace(), FramePace::asleep);
  EXPECT_FALSE(frames.isRunning());
}

}  // namespace
}  // namespace zv
