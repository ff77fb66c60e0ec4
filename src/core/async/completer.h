#pragma once

#include <cassert>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core/async/subscription.h"
#include "core/log/log.h"

namespace zv {

// The error a failed completer gives its waiters, for example when a pending wait is reset.
class AsyncError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What a failure says, for a log line or a message: its text, or "unknown error" when it is not a
// standard exception.
inline std::string errorText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

namespace detail {

template <typename T>
using StoredValue = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

template <typename T>
struct FutureState {
  std::optional<StoredValue<T>> value;
  std::exception_ptr error;
  bool done = false;
  struct Waiter {
    std::uint64_t id;
    std::function<void()> resume;
  };
  std::vector<Waiter> waiters;
  std::uint64_t nextWaiterId = 1;

  std::uint64_t addWaiter(std::function<void()> resume) {
    const auto id = nextWaiterId++;
    waiters.push_back({id, std::move(resume)});
    return id;
  }
  void removeWaiter(std::uint64_t id) {
    for (auto it = waiters.begin(); it != waiters.end(); ++it) {
      if (it->id == id) {
        waiters.erase(it);
        return;
      }
    }
  }
  // Waiters run one at a time, in the order they began to wait. Each is taken from the live list
  // before it runs, so a waiter destroyed by an earlier one is never resumed.
  void settle() {
    done = true;
    while (!waiters.empty()) {
      auto waiter = std::move(waiters.front());
      waiters.erase(waiters.begin());
      waiter.resume();
    }
  }
};

}  // namespace detail

// The reading side of a completer. Copies share one result; any number of coroutines may await
// it, and awaiting a settled one resumes at once.
template <typename T = void>
class Future {
 public:
  using State = detail::FutureState<T>;

  Future() = default;
  explicit Future(std::shared_ptr<State> state) : _state(std::move(state)) {}

  bool valid() const { return static_cast<bool>(_state); }
  bool isCompleted() const { return _state && _state->done; }
  bool hasError() const { return _state && _state->done && _state->error; }
  // The error a failed future settled with; null while pending or after a normal completion.
  std::exception_ptr error() const { return _state && _state->done ? _state->error : nullptr; }

  // The value of a settled future, or its error rethrown; for a callback of onSettled, which
  // cannot await. Calling it while the future is pending is a bug.
  template <typename U = T>
  requires(!std::is_void_v<U>) const U& value() const {
    assert(isCompleted() && "reading a pending future");
    if (_state->error) std::rethrow_exception(_state->error);
    return *_state->value;
  }

  // Calls `callback` once when the future settles (at once if it already has). Cancelling the
  // subscription first withdraws it.
  Subscription onSettled(std::function<void()> callback) const {
    if (_state->done) {
      callback();
      return {};
    }
    const auto id = _state->addWaiter(std::move(callback));
    return Subscription([weak = std::weak_ptr<State>(_state), id] {
      if (auto state = weak.lock()) state->removeWaiter(id);
    });
  }

  class Awaiter {
   public:
    explicit Awaiter(std::shared_ptr<State> state) : _state(std::move(state)) {}
    Awaiter(const Awaiter&) = delete;
    Awaiter& operator=(const Awaiter&) = delete;
    // Destroying a coroutine that waits here withdraws its wait.
    ~Awaiter() {
      if (_waiterId != 0) _state->removeWaiter(_waiterId);
    }

    bool await_ready() const noexcept { return _state->done; }
    void await_suspend(std::coroutine_handle<> waiting) {
      _waiterId = _state->addWaiter([this, waiting] {
        _waiterId = 0;
        waiting.resume();
      });
    }
    auto await_resume() {
      if (_state->error) std::rethrow_exception(_state->error);
      if constexpr (!std::is_void_v<T>) return *_state->value;
    }

   private:
    std::shared_ptr<State> _state;
    std::uint64_t _waiterId = 0;
  };

  Awaiter operator co_await() const { return Awaiter(_state); }

 private:
  std::shared_ptr<State> _state;
};

// A one-shot result that some other step supplies: the turn loop waits on one while a human
// decides. Completing or failing it resumes every waiter at once, in waiting order; a second
// completion is a logged no-op.
template <typename T = void>
class Completer {
 public:
  using State = detail::FutureState<T>;

  Completer() : _state(std::make_shared<State>()) {}

  Future<T> future() const { return Future<T>(_state); }
  bool isCompleted() const { return _state->done; }

  template <typename U = T>
  requires(!std::is_void_v<U>) bool complete(U value) {
    if (!beginSettle("complete")) return false;
    _state->value.emplace(std::move(value));
    settle();
    return true;
  }

  template <typename U = T>
  requires std::is_void_v<U>
  bool complete() {
    if (!beginSettle("complete")) return false;
    _state->value.emplace();
    settle();
    return true;
  }

  bool fail(std::exception_ptr error) {
    if (!beginSettle("fail")) return false;
    _state->error = std::move(error);
    settle();
    return true;
  }
  bool fail(const std::string& message) { return fail(std::make_exception_ptr(AsyncError(message))); }

  auto operator co_await() const { return future().operator co_await(); }

 private:
  bool beginSettle(const char* what) const {
    if (_state->done) {
      log::warning("[Completer] Ignored {} of an already completed completer", what);
      return false;
    }
    return true;
  }
  void settle() {
    auto keepAlive = _state;  // a waiter may drop the last completer
    keepAlive->settle();
  }

  std::shared_ptr<State> _state;
};

}  // namespace zv
