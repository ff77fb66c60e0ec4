/*
 * Watches the application's events to toggle full screen by key and to refresh the window after
 * its state has changed. A matching key starts the switch in UISettings; the resulting
 * WindowStateChange event then schedules several delayed frames, provided the first paint has
 * already made the handler ready. FullscreenAware is independent of that path and reacts to
 * settings notifications for a single host widget.
 */
#include "widgets/fullscreen_handler.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QWindowStateChangeEvent>

#include <exception>

#include "core/log/log.h"

namespace zv {

bool FullscreenHandler::isToggleKey(const QKeyEvent& event) {
  // Auto-repeat is refused because a held key would otherwise keep switching back and forth. Extra
  // modifiers do not matter: Ctrl+F11 counts too.
  if (event.type() != QEvent::KeyPress || event.isAutoRepeat()) return false;
  if (event.key() == Qt::Key_F11) return true;
  // Qt::Key_Return only: the keypad's Enter is Qt::Key_Enter and stays with the focused control.
  return event.key() == Qt::Key_Return && event.modifiers().testFlag(Qt::AltModifier);
}

FullscreenHandler::FullscreenHandler(QWidget* window, UISettings& settings, Scheduler& scheduler, QObject* parent)
    : QObject(parent), _window(window), _settings(settings), _scheduler(scheduler) {
  setObjectName(QStringLiteral("fullscreenHandler"));
  // The application's filter sees every key before focus-based handling, and every event of the
  // window: its state changes and its first paint.
  qApp->installEventFilter(this);
  _listenersAttached = true;
}

FullscreenHandler::~FullscreenHandler() {
  if (_listenersAttached) qApp->removeEventFilter(this);
  _rebuildSteps.clear();
  _switches.cancelAll();
}

bool FullscreenHandler::belongsToWindow(QObject* object) const {
  // The filter also sees objects that are not widgets, so the type check must come before the
  // cast. isAncestorOf() is false for widgets in a separate window, so a dialog's paint does not
  // count as this window's.
  if (_window == nullptr || !object->isWidgetType()) return false;
  auto* widget = static_cast<QWidget*>(object);
  return widget == _window || _window->isAncestorOf(widget);
}

bool FullscreenHandler::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
      if (isToggleKey(*static_cast<QKeyEvent*>(event))) {
        safeToggleFullscreen();
        // Returning true ends delivery, so the focused control does not act on the same press.
        return true;
      }
      return false;
    case QEvent::Paint:
      if (!_readyPosted && belongsToWindow(watched)) {
        // Set at once, while _ready follows later, so that further paints do not post again.
        _readyPosted = true;
        // Ready once the frame being painted is done, as the window then has its first size.
        _scheduler.post([guard = QPointer<FullscreenHandler>(this)] {
          if (guard != nullptr) guard->_ready = true;
        });
      }
      return false;
    case QEvent::WindowStateChange:
      if (watched == _window) {
        const auto* change = static_cast<QWindowStateChangeEvent*>(event);
        const bool was = change->oldState().testFlag(Qt::WindowFullScreen);
        const bool is = _window->windowState().testFlag(Qt::WindowFullScreen);
        // Minimizing and maximizing send this event as well; only a change of the full-screen flag
        // matters here.
        if (was != is) onFullScreenChanged();
      }
      return false;
    default:
      return false;
  }
}

void FullscreenHandler::safeToggleFullscreen() {
  try {
    // _switches holds the running task so that the destructor can cancel it. The catch covers what
    // is thrown while the task is created or spawned.
    _switches.spawn(_settings.toggleFullscreen(), "toggle fullscreen");
  } catch (const std::exception& e) {
    log::error("[FullscreenHandler] ERROR toggling fullscreen: {}", e.what());
    log::error("[FullscreenHandler] Stack trace: (not recorded)");
  }
}

void FullscreenHandler::onFullScreenChanged() {
  if (_ready) scheduleRebuild();
}

void FullscreenHandler::scheduleRebuild() {
  // Drops spent timers so the list does not grow with each switch. Pending ones stay: a second
  // change 200 ms after the first keeps the 300 and 500 ms steps and adds three more.
  std::erase_if(_rebuildSteps, [](const Timer& step) { return !step.isActive(); });
  for (const std::int64_t delay : kRebuildDelaysMs) {
    _rebuildSteps.push_back(Timer::oneShot(_scheduler, delay, [guard = QPointer<FullscreenHandler>(this)] {
      if (guard != nullptr) guard->requestFrame();
    }));
  }
}

void FullscreenHandler::requestFrame() {
  if (_window == nullptr) return;
  if (QLayout* layout = _window->layout()) layout->invalidate();
  // postEvent() takes ownership of the event, so it must be on the heap and not be deleted here.
  QCoreApplication::postEvent(_window, new QEvent(QEvent::LayoutRequest));
  _window->update();
  Q_EMIT frameRequested();
}

// _listener is declared last, so _host and _rebuild are ready before a notification can arrive.
// The callback captures `this`, which holds because the class cannot be copied.
FullscreenAware::FullscreenAware(QWidget* host, UISettings& settings, Rebuild rebuild)
    : _host(host), _rebuild(std::move(rebuild)), _listener(settings.addListener([this] { onSettingsChanged(); })) {}

void FullscreenAware::onSettingsChanged() {
  if (_host == nullptr) return;
  // A rebuild step replaces the default refresh entirely; the host is not touched after it.
  if (_rebuild) {
    _rebuild();
    return;
  }
  if (QLayout* layout = _host->layout()) layout->invalidate();
  _host->updateGeometry();
  _host->update();
}

}  // namespace zv
