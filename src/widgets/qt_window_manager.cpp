/*
 * Carries out window requests on a single widget, turning fractional bounds into Qt's whole pixels
 * and screens into display records. readyToShow only prepares flags, size and place; the window
 * appears through show or setFullScreen.
 */
#include "widgets/qt_window_manager.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>
#include <stdexcept>

namespace zv {

namespace {

DisplayInfo displayOf(const QScreen& screen) {
  const QRect full = screen.geometry();
  const QRect work = screen.availableGeometry();
  DisplayInfo display;
  display.size = {static_cast<double>(full.width()), static_cast<double>(full.height())};
  // The visible area is filled in only when the platform reports one that is not empty.
  if (!work.isEmpty()) {
    display.visiblePosition = DisplayPoint{static_cast<double>(work.x()), static_cast<double>(work.y())};
    display.visibleSize = DisplaySize{static_cast<double>(work.width()), static_cast<double>(work.height())};
  }
  return display;
}

// Rounds to the nearest pixel where a bare cast would cut towards zero: 10.6 gives 11, not 10.
int whole(double value) { return static_cast<int>(std::lround(value)); }

}  // namespace

// Asking for the id makes Qt create the native window if there is none yet.
void QtWindowManager::ensureInitialized() { _window.winId(); }

void QtWindowManager::readyToShow(const WindowShowOptions& options) {
  _window.setWindowState(Qt::WindowNoState);
  _window.setWindowFlag(Qt::FramelessWindowHint, options.titleBarHidden);
  _window.setWindowFlag(Qt::Tool, options.skipTaskbar);
  _window.resize(whole(options.size.width), whole(options.size.height));
  if (!options.centred) return;
  // Prefers the screen under the cursor, then the primary one; with neither, the window keeps its
  // position.
  QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  QRect frame(QPoint(0, 0), _window.size());
  // An 800 by 600 window in a free area of 1920 by 1040 at the origin lands at 560, 220.
  frame.moveCenter(screen->availableGeometry().center());
  _window.move(frame.topLeft());
}

std::vector<DisplayInfo> QtWindowManager::allDisplays() const {
  std::vector<DisplayInfo> displays;
  for (const QScreen* screen : QGuiApplication::screens()) displays.push_back(displayOf(*screen));
  if (displays.empty()) throw std::runtime_error("the platform lists no screen");
  return displays;
}

DisplayInfo QtWindowManager::primaryDisplay() const {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) throw std::runtime_error("the platform has no primary screen");
  return displayOf(*screen);
}

void QtWindowManager::setBounds(const WindowBounds& bounds) {
  _window.setGeometry(whole(bounds.left), whole(bounds.top), whole(bounds.right - bounds.left),
                      whole(bounds.bottom - bounds.top));
}

void QtWindowManager::show() { _window.show(); }

void QtWindowManager::focus() {
  _window.raise();
  _window.activateWindow();
}

void QtWindowManager::setTitleBarHidden(bool hidden) {
  // Leaves early when nothing changes, which spares a visible window from being hidden and shown
  // again.
  if (_window.windowFlags().testFlag(Qt::FramelessWindowHint) == hidden) return;
  const bool visible = _window.isVisible();
  // Changing the flags takes the window off the screen; it comes back as it was.
  _window.setWindowFlag(Qt::FramelessWindowHint, hidden);
  if (visible) _window.show();
}

void QtWindowManager::setFullScreen(bool on) {
  if (on) {
    _window.showFullScreen();
  } else {
    _window.showNormal();
  }
}

}  // namespace zv
