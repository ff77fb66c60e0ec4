#pragma once

#include <cassert>
#include <coroutine>
#include <exception>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace zv {

template <typename T = void>
class Task;

namespace detail {

// Tasks are lazy: a task starts when it is awaited (or handed to a runner) and reports back to
// its awaiter. Awaiting never grows the stack for a child that completes at once: the awaiter
// resumes the child inside await_suspend and, if the child already finished, returns false so the
// parent continues on the same frame. Only a child that finishes later, resumed from the
// scheduler, resumes its parent from its final suspend point.
struct TaskPromiseBase {
  std::coroutine_handle<> continuation;
  std::exception_ptr exception;
  bool resumedByAwaiter = false;
  bool finished = false;

  std::suspend_always initial_suspend() noexcept { return {}; }

  struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }
    template <typename Promise>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> self) noexcept {
      auto& promise = self.promise();
      promise.finished = true;
      if (promise.resumedByAwaiter || !promise.continuation) return std::noop_coroutine();
      return promise.continuation;
    }
    void await_resume() const noexcept {}
  };
  FinalAwaiter final_suspend() noexcept { return {}; }

  void unhandled_exception() noexcept { exception = std::current_exception(); }
};

template <typename T>
struct TaskPromise : TaskPromiseBase {
  std::optional<T> value;
  Task<T> get_return_object() noexcept;
  template <typename U>
  requires std::is_convertible_v<U&&, T>
  void return_value(U&& result) { value.emplace(std::forward<U>(result)); }
  T takeResult() {
    if (exception) std::rethrow_exception(exception);
    return std::move(*value);
  }
};

template <>
struct TaskPromise<void> : TaskPromiseBase {
  Task<void> get_return_object() noexcept;
  void return_void() noexcept {}
  void takeResult() {
    if (exception) std::rethrow_exception(exception);
  }
};

}  // namespace detail

// A coroutine that produces a T (or fails with an exception that reaches its awaiter).
// The Task object owns the coroutine frame: destroying it destroys a suspended coroutine without
// resuming it (its pending delays are cancelled and its completer waits withdrawn).
template <typename T>
class [[nodiscard]] Task {
 public:
  using promise_type = detail::TaskPromise<T>;
  using Handle = std::coroutine_handle<promise_type>;

  Task() = default;
  explicit Task(Handle handle) noexcept : _handle(handle) {}
  Task(const Task&) = delete;  // one owner per coroutine frame
  Task& operator=(const Task&) = delete;
  Task(Task&& other) noexcept : _handle(std::exchange(other._handle, nullptr)) {}
  Task& operator=(Task&& other) noexcept {
    if (this != &other) {
      reset();
      _handle = std::exchange(other._handle, nullptr);
    }
    return *this;
  }
  ~Task() { reset(); }

  bool valid() const noexcept { return static_cast<bool>(_handle); }
  bool isDone() const noexcept { return _handle && _handle.promise().finished; }

  struct Awaiter {
    Handle child;
    bool await_ready() const noexcept { return !child || child.promise().finished; }
    bool await_suspend(std::coroutine_handle<> parent) {
      auto& promise = child.promise();
      assert(!promise.continuation && "a task can be awaited only once");
      promise.continuation = parent;
      promise.resumedByAwaiter = true;
      child.resume();
      promise.resumedByAwaiter = false;
      return !promise.finished;
    }
    T await_resume() {
      assert(child && "awaiting an empty task");
      return child.promise().takeResult();
    }
  };

  Awaiter operator co_await() & noexcept { return Awaiter{_handle}; }
  Awaiter operator co_await() && noexcept { return Awaiter{_handle}; }

 private:
  void reset() {
    if (_handle) std::exchange(_handle, nullptr).destroy();
  }
  Handle _handle;
};

namespace detail {
template <typename T>
Task<T> TaskPromise<T>::get_return_object() noexcept {
  return Task<T>(std::coroutine_handle<TaskPromise<T>>::from_promise(*this));
}
inline Task<void> TaskPromise<void>::get_return_object() noexcept {
  return Task<void>(std::coroutine_handle<TaskPromise<void>>::from_promise(*this));
}
}  // namespace detail

// Starts a task that nobody awaits. The runner owns the task's frame until it finishes; an error
// that escapes it is logged with `label`, never lost.
void spawn(Task<void> task, std::string label = "detached task");

}  // namespace zv
