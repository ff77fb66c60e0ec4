#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include <tsl/ordered_map.h>

#include "core/async/scheduler.h"
#include "core/async/subscription.h"

namespace zv {

// An event stream with many listeners. An event is delivered after the emitting step, in
// emission order, to the listeners subscribed when it was emitted and still subscribed when it
// arrives. Destroying the broadcast drops the events not yet delivered.
template <typename... Args>
class Broadcast {
 public:
  using Listener = std::function<void(const Args&...)>;

  explicit Broadcast(Scheduler& scheduler) : _scheduler(&scheduler), _state(std::make_shared<State>()) {}
  Broadcast(const Broadcast&) = delete;  // listeners belong to one stream
  Broadcast& operator=(const Broadcast&) = delete;

  Subscription listen(Listener listener) {
    const auto id = _state->nextId++;
    _state->listeners.emplace(id, std::make_shared<Listener>(std::move(listener)));
    return Subscription([weak = std::weak_ptr<State>(_state), id] {
      if (auto state = weak.lock()) state->listeners.erase(id);
    });
  }

  void emit(Args... args) {
    std::vector<std::uint64_t> ids;
    ids.reserve(_state->listeners.size());
    for (const auto& entry : _state->listeners) ids.push_back(entry.first);
    if (ids.empty()) return;
    _scheduler->post(
        [weak = std::weak_ptr<State>(_state), ids = std::move(ids), event = std::make_tuple(std::move(args)...)] {
          for (const auto id : ids) {
            auto state = weak.lock();
            if (!state) return;
            auto it = state->listeners.find(id);
            if (it == state->listeners.end()) continue;
            auto listener = it->second;  // survives its own unsubscription
            std::apply(*listener, event);
          }
        });
  }

  std::size_t listenerCount() const { return _state->listeners.size(); }

 private:
  struct State {
    tsl::ordered_map<std::uint64_t, std::shared_ptr<Listener>> listeners;
    std::uint64_t nextId = 1;
  };
  Scheduler* _scheduler;
  std::shared_ptr<State> _state;
};

}  // namespace zv
