#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "config/ui_settings.h"
#include "core/async/scheduler.h"
#include "core/async/subscription.h"
#include "core/async/task_scope.h"

class QKeyEvent;

namespace zv {

// Catches the full-screen keys anywhere in the game (F11, and Alt+Return) before any control sees
// them, and lays the window out again after it has entered or left full screen, when the new size
// may arrive late. The switch itself and its stored flag belong to `UISettings`.
class FullscreenHandler final : public QObject {
  Q_OBJECT

 public:
  // Frames asked for after a full-screen change, counted from the change.
  static constexpr std::array<std::int64_t, 3> kRebuildDelaysMs{100, 300, 500};

  // Whether a key event is one of the full-screen keys: a first key-down of F11, or of Return while
  // Alt is held. Repeats, key-ups and the keypad's Enter are not.
  static bool isToggleKey(const QKeyEvent& event);

  FullscreenHandler(QWidget* window, UISettings& settings, Scheduler& scheduler, QObject* parent = nullptr);
  ~FullscreenHandler() override;

  // Set once the window's first frame has been drawn; full-screen changes before it are ignored.
  bool isReady() const { return _ready; }

 Q_SIGNALS:
  // A new frame was asked of the window: layout and painting run again at its current size.
  void frameRequested();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void safeToggleFullscreen();
  void onFullScreenChanged();
  void scheduleRebuild();
  void requestFrame();
  bool belongsToWindow(QObject* object) const;

  QPointer<QWidget> _window;
  UISettings& _settings;
  Scheduler& _scheduler;
  bool _listenersAttached = false;
  bool _ready = false;
  bool _readyPosted = false;
  std::vector<Timer> _rebuildSteps;
  TaskScope _switches;
};

// Lets a screen follow the settings: on every `UISettings` notification (a full-screen switch among
// them) the host is rebuilt, unless it is gone. Screens hold one for their lifetime.
class FullscreenAware {
 public:
  using Rebuild = std::function<void()>;

  // Without a rebuild step, the host's layout is redone and the host repainted.
  explicit FullscreenAware(QWidget* host, UISettings& settings = UISettings::instance(), Rebuild rebuild = {});
  FullscreenAware(const FullscreenAware&) = delete;  // one listener per host
  FullscreenAware& operator=(const FullscreenAware&) = delete;

 private:
  void onSettingsChanged();

  QPointer<QWidget> _host;
  Rebuild _rebuild;
  Subscription _listener;
};

}  // namespace zv
