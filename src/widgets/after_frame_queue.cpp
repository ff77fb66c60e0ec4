/*
 * Holds callbacks in two lists: one waits for the next paint, the other for the single posted run
 * that empties it. framePainted moves the first into the second, while schedule fills the second
 * directly when the widget is hidden or gone.
 */
#include "widgets/after_frame_queue.h"

#include <utility>

namespace zv {

AfterFrameQueue::AfterFrameQueue(Scheduler& scheduler, QWidget& painted) : _scheduler(scheduler), _painted(&painted) {}

AfterFrameQueue::~AfterFrameQueue() { dispose(); }

void AfterFrameQueue::schedule(std::function<void()> step) {
  if (_disposed || !step) return;
  if (_painted == nullptr || !_painted->isVisible()) {
    _armed.push_back(std::move(step));
  } else {
    _pending.push_back(std::move(step));
    _painted->update();
    return;
  }
  if (_runPosted) return;
  _runPosted = true;
  std::weak_ptr<bool> alive = _alive;
  _scheduler.post([this, alive] {
    if (alive.expired()) return;
    run();
  });
}

void AfterFrameQueue::framePainted() {
  if (_disposed || _pending.empty()) return;
  for (auto& step : _pending) _armed.push_back(std::move(step));
  _pending.clear();
  if (_runPosted) return;
  _runPosted = true;
  std::weak_ptr<bool> alive = _alive;
  _scheduler.post([this, alive] {
    if (alive.expired()) return;
    run();
  });
}

void AfterFrameQueue::run() {
  _runPosted = false;
  // Steps queued by these steps wait for the next frame.
  std::vector<std::function<void()>> steps = std::exchange(_armed, {});
  // A step may destroy or dispose the queue. The steps and this weak pointer are locals, so expiry
  // is tested first, before any member such as _disposed is read.
  std::weak_ptr<bool> alive = _alive;
  for (auto& step : steps) {
    if (alive.expired() || _disposed) return;
    step();
  }
}

void AfterFrameQueue::dispose() {
  _disposed = true;
  _pending.clear();
  _armed.clear();
  _alive.reset();
}

}  // namespace zv
