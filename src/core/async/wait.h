#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

#include "core/async/completer.h"
#include "core/async/scheduler.h"
#include "core/async/task.h"
#include "core/async/task_scope.h"
#include "core/async/virtual_scheduler.h"

namespace zv {

// Waits until `future` settles or `timeoutMs` has passed; true when it settled in time. The
// future's own error is not rethrown here: whoever needs the value awaits the future itself.
template <typename T>
Task<bool> waitWithTimeout(Scheduler& scheduler, Future<T> future, std::int64_t timeoutMs) {
  if (future.isCompleted()) co_return true;
  Completer<bool> race;
  auto settled = future.onSettled([race]() mutable { race.complete(true); });
  auto timer = Timer::oneShot(scheduler, timeoutMs, [race]() mutable { race.complete(false); });
  co_return co_await race;
}

// Runs `task` on a virtual scheduler until nothing is pending and returns its result (or rethrows
// its error). A task that is still waiting when the scheduler is idle is an error.
template <typename T>
T runToCompletion(VirtualScheduler& scheduler, Task<T> task) {
  using Stored = std::conditional_t<std::is_void_v<T>, bool, T>;
  std::optional<Stored> result;
  std::exception_ptr error;
  auto wrapper = [](Task<T> inner, std::optional<Stored>& out, std::exception_ptr& err) -> Task<void> {
    try {
      if constexpr (std::is_void_v<T>) {
        co_await std::move(inner);
        out.emplace(true);
      } else {
        out.emplace(co_await std::move(inner));
      }
    } catch (...) {
      err = std::current_exception();
    }
  };
  TaskScope scope;  // a task left waiting is destroyed here, before `result` goes away
  scope.spawn(wrapper(std::move(task), result, error), "runToCompletion");
  scheduler.runUntilIdle();
  if (error) std::rethrow_exception(error);
  if (!result) throw AsyncError("task still waiting when the scheduler went idle");
  if constexpr (!std::is_void_v<T>) return std::move(*result);
}

}  // namespace zv
