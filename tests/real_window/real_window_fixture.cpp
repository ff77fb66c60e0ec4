/*
 * Drives the screens' scheduler and Qt's event queue together, and turns window and pointer steps
 * into gtest results that say what failed. `frame` is the common unit: `advance` repeats it, and
 * `pointer` runs it as its settle callback after each move or click. A test therefore shows its
 * window first, then points, and the screens have already had a frame to answer when `pointAt`
 * checks the result.
 */
#include "real_window/real_window_fixture.h"

#include <QApplication>
#include <QWindow>

namespace zv::test {

void RealWindowFixture::frame() {
  scheduler.advanceBy(FrameTicker::kFrameIntervalMs);
  scheduler.runMicrotasks();
  QApplication::processEvents();
}

void RealWindowFixture::advance(std::int64_t ms) {
  // Rounds up to whole frames: with an interval of 16, 100 ms would run 7 frames. Zero or less
  // runs none.
  for (std::int64_t t = 0; t < ms; t += FrameTicker::kFrameIntervalMs) frame();
}

::testing::AssertionResult RealWindowFixture::showWindow(QWidget& window) {
  return showWindow(window, QRect(0, 0, 1280, 720));
}

::testing::AssertionResult RealWindowFixture::showWindow(QWidget& window, QRect geometry) {
  window.setGeometry(geometry);
  window.show();
  // `show` has created the native window by now, so `windowHandle()` can be asked.
  if (!RealPointer::waitFor([&] { return window.windowHandle()->isExposed(); }, 5000))
    return ::testing::AssertionFailure() << "the window system never exposed the window";
  // Activation is best effort: its wait is bounded and the outcome dropped, so only missing
  // exposure fails.
  window.activateWindow();
  (void)RealPointer::waitFor([&] { return window.isActiveWindow(); }, 1000);
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult RealWindowFixture::pointAt(const QWidget* widget, std::optional<QPoint> local) {
  if (widget == nullptr) return ::testing::AssertionFailure() << "no widget to point at";
  if (!widget->isVisible())
    return ::testing::AssertionFailure() << widget->metaObject()->className() << "#"
                                         << widget->objectName().toStdString() << " is hidden";
  if (!pointer.moveOnto(*widget, local.value_or(widget->rect().center())))
    return ::testing::AssertionFailure() << "the window system never delivered the move";
  // Checked after the move has settled, because another widget may cover the point; a child of
  // `widget` counts as a hit.
  if (!pointer.isOver(*widget))
    return ::testing::AssertionFailure() << "under the pointer is " << pointer.describeUnder() << ", not "
                                         << widget->metaObject()->className() << "#"
                                         << widget->objectName().toStdString();
  return ::testing::AssertionSuccess();
}

}  // namespace zv::test
