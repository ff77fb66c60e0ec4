/*
 * Keeps labelled completions in registration order inside a State held by shared pointer, and lets
 * a coroutine wait until a snapshot of them has settled. Registering stores one handle of the
 * completion and returns another; settling it posts a step that erases the entry and logs the
 * outcome. A wait races its snapshot against a timer, and on a time-out completes whatever is
 * left, which releases overlapping waits as well.
 */
#include "animation/animation_queue.h"

#include <exception>
#include <utility>

#include <fmt/format.h>

#include "core/async/completer.h"
#include "core/text/format.h"

namespace zv {
namespace {

constexpr std::string_view kAnimationQueueTag = "[AnimationQueue] ";

}  // namespace

// The text goes in as an argument, not as the format, so a label with braces in it is logged as
// written.
void AnimationQueue::State::log(const std::string& text) const { onLog.tagged(kAnimationQueueTag, "{}", text); }

std::vector<std::string> AnimationQueue::State::labels() const {
  std::vector<std::string> out;
  out.reserve(active.size());
  for (const auto& [id, entry] : active) out.push_back(entry.label);
  return out;
}

AnimationQueue::AnimationQueue(Scheduler& scheduler) : _scheduler(scheduler), _state(std::make_shared<State>()) {}

void AnimationQueue::setLogCallback(log::Relay callback) { _state->onLog = std::move(callback); }

Completer<void> AnimationQueue::registerAnimation(std::string label) {
  // Ids count up from 1 and are not reused, so a posted removal cannot hit a later entry that
  // shares the label.
  const auto id = _state->nextId++;
  Completer<void> completion;
  auto [stored, inserted] = _state->active.emplace(id, Entry{completion, std::move(label), Subscription()});
  _state->log(fmt::format("Animation registered: {} (active: {})", stored->second.label, _state->active.size()));

  // The entry leaves in the step after its completion, never at the instant of completing, so
  // that a completing sequence never changes the queue under a reader.
  stored.value().settled = completion.future().onSettled(
      [scheduler = &_scheduler, weak = std::weak_ptr<State>(_state), id, future = completion.future()] {
        // The State is held weakly, so a step that runs after it is gone does nothing; the
        // scheduler is a raw pointer and must outlive the registered completions.
        scheduler->post([weak, id, future] {
          auto state = weak.lock();
          if (!state) return;
          auto it = state->active.find(id);
          if (it == state->active.end()) return;
          // Copied because the erase destroys the entry, and the log line comes after it to show
          // what remains.
          const std::string label = it->second.label;
          state->active.erase(it);
          if (const auto error = future.error()) {
            state->log(
                fmt::format("Animation error: {} - {} (remaining: {})", label, errorText(error), state->active.size()));
          } else {
            state->log(fmt::format("Animation completed: {} (remaining: {})", label, state->active.size()));
          }
        });
      });
  return completion;
}

std::vector<std::string> AnimationQueue::activeLabels() const { return _state->labels(); }

Task<void> AnimationQueue::waitForAllAnimations() {
  const auto state = _state;
  if (state->active.empty()) {
    state->log("waitForAllAnimations: No active animations");
    co_return;
  }
  state->log(fmt::format("waitForAllAnimations: Waiting for {} animations...", state->active.size()));
  state->log("  Active: " + join(state->labels(), ", "));

  std::vector<Future<void>> snapshot;
  snapshot.reserve(state->active.size());
  for (const auto& [id, entry] : state->active) snapshot.push_back(entry.completion.future());

  Completer<bool> race;
  // Set to the full count before subscribing, so a future that has already settled cannot end the
  // race early: with three it goes 3, 2, 1, 0. The early return above rules out starting at zero.
  auto pending = std::make_shared<std::size_t>(snapshot.size());
  auto firstError = std::make_shared<std::exception_ptr>();
  std::vector<Subscription> settled;
  settled.reserve(snapshot.size());
  for (const auto& future : snapshot) {
    settled.push_back(future.onSettled([race, pending, firstError, future]() mutable {
      if (const auto error = future.error(); error && !*firstError) *firstError = error;
      if (--*pending == 0 && !race.isCompleted()) race.complete(true);
    }));
  }
  auto timeout = Timer::oneShot(_scheduler, kWaitTimeoutMs, [race]() mutable {
    if (!race.isCompleted()) race.complete(false);
  });

  const bool allSettled = co_await race;
  if (!allSettled) {
    state->log("WARNING: Animation wait timed out! Remaining: " + join(state->labels(), ", "));
    // Taken from the queue as it is now, so animations registered during the wait are ended too.
    std::vector<Completer<void>> remaining;
    for (const auto& [id, entry] : state->active) remaining.push_back(entry.completion);
    for (auto& completion : remaining) {
      if (!completion.isCompleted()) completion.complete();
    }
  } else if (*firstError) {
    state->log("Animation wait error: " + errorText(*firstError));
  }
  state->log("waitForAllAnimations: Complete");
}

void AnimationQueue::dispose() {
  std::vector<Completer<void>> remaining;
  for (const auto& [id, entry] : _state->active) remaining.push_back(entry.completion);
  // Works on a copy, so code that a completion sets off may register animations without disturbing
  // the loop. Entries completed earlier but not yet removed are skipped.
  for (auto& completion : remaining) {
    if (!completion.isCompleted()) completion.complete();
  }
}

}  // namespace zv
