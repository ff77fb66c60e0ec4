#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <tsl/ordered_map.h>

#include "core/async/completer.h"
#include "core/async/scheduler.h"
#include "core/async/subscription.h"
#include "core/async/task.h"
#include "core/log/log.h"

namespace zv {

// The match's running animations, each a labelled one-shot completion, so that the engine can
// play its presentation without blocking and then wait, at fixed points, until what it started has
// finished. A completion leaves the queue in the step after it completes (normally or with an
// error). Labels are only shown in log lines; two live entries may share one.
class AnimationQueue {
 public:
  // A wait never holds the match longer than this; then every animation still registered is
  // completed and the match goes on.
  static constexpr std::int64_t kWaitTimeoutMs = 10'000;

  explicit AnimationQueue(Scheduler& scheduler);
  AnimationQueue(const AnimationQueue&) = delete;  // its completions report back to it
  AnimationQueue& operator=(const AnimationQueue&) = delete;
  ~AnimationQueue() = default;

  // Receives every log line with the "[AnimationQueue] " tag in front; unset: silent.
  void setLogCallback(log::Relay callback);

  // Adds a new completion under `label`; the caller completes it when its sequence ends (or fails
  // it when the sequence fails). Never fails.
  Completer<void> registerAnimation(std::string label);
  // The labels of the registered, not yet completed animations, in registration order.
  std::vector<std::string> activeLabels() const;
  bool hasActiveAnimations() const { return !_state->active.empty(); }
  std::size_t activeCount() const { return _state->active.size(); }

  // Waits for the animations registered now (not those registered later) to complete, or for
  // kWaitTimeoutMs, whichever comes first; on the time-out every animation still registered is
  // completed. Never fails: an animation that failed is logged and the wait goes on to its end.
  // Several waits may run at once, each over its own snapshot.
  Task<void> waitForAllAnimations();

  // Completes every registered animation, so that every pending wait ends now.
  void dispose();

 private:
  struct Entry {
    Completer<void> completion;
    std::string label;
    Subscription settled;
  };
  struct State {
    tsl::ordered_map<std::uint64_t, Entry> active;
    std::uint64_t nextId = 1;
    log::Relay onLog;

    void log(const std::string& text) const;
    std::vector<std::string> labels() const;
  };

  Scheduler& _scheduler;
  std::shared_ptr<State> _state;
};

}  // namespace zv
