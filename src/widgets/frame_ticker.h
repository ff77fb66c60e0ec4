#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "core/async/scheduler.h"
#include "core/async/subscription.h"

namespace zv {

// The screens' one frame clock: a periodic timer of about 16 ms on the app's scheduler that calls
// every registered frame callback with the milliseconds since that callback was registered. The
// timer runs only while someone listens. Widgets animate on it, never on a clock of their own.
class FrameTicker {
 public:
  static constexpr std::int64_t kFrameIntervalMs = 16;

  using FrameCallback = std::function<void(std::int64_t elapsedMs)>;

  explicit FrameTicker(Scheduler& scheduler);
  FrameTicker(const FrameTicker&) = delete;  // its callbacks and timer belong to one clock
  FrameTicker& operator=(const FrameTicker&) = delete;
  ~FrameTicker();

  // A callback added during a frame first runs on the next one; one cancelled during a frame is not
  // called again. Subscriptions that outlive the ticker do nothing.
  Subscription addFrameCallback(FrameCallback callback);

  Scheduler& scheduler() const { return _scheduler; }
  std::size_t callbackCount() const;
  bool isRunning() const;

 private:
  struct State;
  Scheduler& _scheduler;
  std::shared_ptr<State> _state;
};

}  // namespace zv
