#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "core/async/scheduler.h"

namespace zv {

// Steps that wait until a widget has drawn its next frame: a dialog that must not open during a
// repaint, a notification repeated once the frame shows the last one. Each step runs once, on the
// scheduler, right after the paint that follows its scheduling; a step scheduled while the queue
// runs waits for the paint after. A hidden widget draws no frame, so its steps run at once, after
// the current step. After `dispose` nothing queued runs.
class AfterFrameQueue {
 public:
  AfterFrameQueue(Scheduler& scheduler, QWidget& painted);
  AfterFrameQueue(const AfterFrameQueue&) = delete;  // its posted runs point at it
  AfterFrameQueue& operator=(const AfterFrameQueue&) = delete;
  ~AfterFrameQueue();

  // Queues the step and asks the widget for a frame.
  void schedule(std::function<void()> step);
  // The widget calls it when a paint ends: the steps queued so far run after this one.
  void framePainted();
  void dispose();

  std::size_t pendingCount() const { return _pending.size() + _armed.size(); }
  bool isDisposed() const { return _disposed; }

 private:
  void run();

  Scheduler& _scheduler;
  QPointer<QWidget> _painted;
  // Waiting for a paint, and waiting to run after the paint that came.
  std::vector<std::function<void()>> _pending;
  std::vector<std::function<void()>> _armed;
  bool _runPosted = false;
  bool _disposed = false;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace zv
