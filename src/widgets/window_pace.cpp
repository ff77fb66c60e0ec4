/*
 * Turns the state of a window into a frame pace. The events listed in `eventFilter` and a change
 * of application state lead to `update`, which reads everything afresh and passes four booleans
 * through `paceFor`. The filter sits on both the widget and its native handle, and the handle is
 * looked up again at each update because Qt can create or replace it later.
 */
#include "widgets/window_pace.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include "widgets/frame_ticker.h"

namespace zv {

WindowPace::WindowPace(QWidget& window, FrameTicker& frames) : QObject(&window), _window(window), _frames(frames) {
  _window.installEventFilter(this);
  connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this] { update(); });
  watchHandle();
  update();
}

FramePace WindowPace::paceFor(bool shown, bool minimized, bool exposed, bool focused) {
  if (!shown || minimized || !exposed) return FramePace::asleep;
  return focused ? FramePace::full : FramePace::slow;
}

void WindowPace::update() {
  watchHandle();
  if (_handle != nullptr && _handle->isExposed()) _exposedOnce = true;
  const bool exposed = !_exposedOnce || (_handle != nullptr && _handle->isExposed());
  const bool minimized = _window.isMinimized() || (_handle != nullptr && _handle->visibility() == QWindow::Minimized);
  const bool focused = QGuiApplication::applicationState() == Qt::ApplicationActive;
  _frames.setPace(paceFor(_window.isVisible(), minimized, exposed, focused));
}

bool WindowPace::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WindowStateChange:
    case QEvent::ActivationChange:
    case QEvent::WinIdChange:
    case QEvent::Expose:
      update();
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

void WindowPace::watchHandle() {
  QWindow* handle = _window.windowHandle();
  if (handle == _handle) return;
  if (_handle != nullptr) _handle->removeEventFilter(this);
  _handle = handle;
  // A new handle has not been exposed yet, so the grace before the first exposure starts over;
  // keeping the old value would put the frames to sleep until the platform exposes it.
  _exposedOnce = false;
  if (_handle != nullptr) _handle->installEventFilter(this);
}

}  // namespace zv
