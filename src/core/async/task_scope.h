#pragma once

#include <coroutine>
#include <cstdint>
#include <memory>
#include <string>

#include <tsl/ordered_map.h>

#include "core/async/task.h"

namespace zv {

// Owns the tasks an object starts and does not await, so that `dispose()` can end them: a
// cancelled task's frame is destroyed where it is suspended and never resumes. Never cancel a
// scope from inside one of its own running tasks; such a task checks its owner's generation and
// returns instead.
class TaskScope {
 public:
  TaskScope();
  TaskScope(const TaskScope&) = delete;  // owns coroutine frames
  TaskScope& operator=(const TaskScope&) = delete;
  ~TaskScope();

  void spawn(Task<void> task, std::string label = "scoped task");
  void cancelAll();
  std::size_t activeCount() const;

 private:
  struct State {
    tsl::ordered_map<std::uint64_t, std::coroutine_handle<>> running;
    std::uint64_t nextId = 1;
  };
  std::shared_ptr<State> _state;
};

}  // namespace zv
