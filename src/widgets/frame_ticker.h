#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "core/async/scheduler.h"
#include "core/async/subscription.h"

namespace zv {

// How often the frames come: every display frame while the player looks at the window, ten times a
// second while another window has the focus, and not at all while nobody can see it (minimized,
// covered, hidden). Sound, the network and every match clock run on the scheduler, not on frames.
enum class FramePace { full, slow, asleep };

// The screens' one frame clock: a periodic timer of about 16 ms on the app's scheduler that calls
// every registered frame callback with the milliseconds since that callback was registered. The
// timer runs only while someone listens and the pace lets it. Widgets animate on it, never on a
// clock of their own.
class FrameTicker {
 public:
  static constexpr std::int64_t kFrameIntervalMs = 16;
  static constexpr std::int64_t kSlowFrameIntervalMs = 100;

  using FrameCallback = std::function<void(std::int64_t elapsedMs)>;

  explicit FrameTicker(Scheduler& scheduler);
  FrameTicker(const FrameTicker&) = delete;  // its callbacks and timer belong to one clock
  FrameTicker& operator=(const FrameTicker&) = delete;
  ~FrameTicker();

  // A callback added during a frame first runs on the next one; one cancelled during a frame is not
  // called again. Subscriptions that outlive the ticker do nothing.
  Subscription addFrameCallback(FrameCallback callback);

  // A slower or faster pace takes effect at once; waking from asleep gives a frame at once, so a
  // window shown again shows the present moment, not the one it was hidden at.
  void setPace(FramePace pace);
  FramePace pace() const;

  Scheduler& scheduler() const { return _scheduler; }
  std::size_t callbackCount() const;
  bool isRunning() const;

 private:
  struct State;
  Scheduler& _scheduler;
  std::shared_ptr<State> _state;
};

}  // namespace zv
