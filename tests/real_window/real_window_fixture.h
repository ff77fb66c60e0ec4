#pragma once

#include <QPoint>
#include <QRect>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "real_window/real_pointer.h"
#include "support/screen_fixture.h"

namespace zv::test {

// What every real-window journey stands on: the screens' clock moved on a frame at a time with
// whatever it sets off, a window shown on X the way a person's is, and the window system's pointer.
class RealWindowFixture : public ScreenFixture {
 protected:
  // One frame of the screens' clock and whatever it set off.
  void frame();
  void advance(std::int64_t ms);

  // Shows `window` at 1280×720 in the screen's corner (or where asked), waits until the window
  // system has exposed it and tries to make it the active window.
  ::testing::AssertionResult showWindow(QWidget& window);
  ::testing::AssertionResult showWindow(QWidget& window, QRect geometry);

  // The pointer onto the widget's point (its centre unless given), and the window finds that widget
  // there.
  ::testing::AssertionResult pointAt(const QWidget* widget, std::optional<QPoint> local = std::nullopt);

  RealPointer pointer{[this] { frame(); }};
};

}  // namespace zv::test
