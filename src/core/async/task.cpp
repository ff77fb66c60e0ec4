#include "core/async/task.h"

#include <functional>

#include "core/async/task_scope.h"
#include "core/log/log.h"

namespace zv {
namespace {

// The coroutine that runs a task nobody awaits. It destroys its own frame when the task is over
// and then tells its owner.
class Runner {
 public:
  struct promise_type {
    std::function<void()> onFinished;

    Runner get_return_object() noexcept { return Runner{std::coroutine_handle<promise_type>::from_promise(*this)}; }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() const noexcept { return false; }
      void await_suspend(std::coroutine_handle<promise_type> self) noexcept {
        auto onFinished = std::move(self.promise().onFinished);
        self.destroy();
        if (onFinished) onFinished();
      }
      void await_resume() const noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { std::terminate(); }  // the body catches everything
  };

  std::coroutine_handle<promise_type> handle;
};

Runner runAndReport(Task<void> task, std::string label) {
  try {
    co_await std::move(task);
  } catch (const std::exception& e) {
    log::error("[Task] Unhandled error in {}: {}", label, e.what());
  } catch (...) {
    log::error("[Task] Unhandled non-standard error in {}", label);
  }
}

}  // namespace

void spawn(Task<void> task, std::string label) {
  auto runner = runAndReport(std::move(task), std::move(label));
  runner.handle.resume();
}

TaskScope::TaskScope() : _state(std::make_shared<State>()) {}

TaskScope::~TaskScope() { cancelAll(); }

void TaskScope::spawn(Task<void> task, std::string label) {
  auto runner = runAndReport(std::move(task), std::move(label));
  const auto id = _state->nextId++;
  _state->running.emplace(id, runner.handle);
  runner.handle.promise().onFinished = [weak = std::weak_ptr<State>(_state), id] {
    if (auto state = weak.lock()) state->running.erase(id);
  };
  runner.handle.resume();
}

void TaskScope::cancelAll() {
  // Destroying a frame can run destructors that touch this scope, so work on a detached list.
  auto running = std::move(_state->running);
  _state->running.clear();
  for (auto& [id, handle] : running) handle.destroy();
}

std::size_t TaskScope::activeCount() const { return _state->running.size(); }

}  // namespace zv
