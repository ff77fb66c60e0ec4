#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <tsl/ordered_map.h>

#include "core/async/subscription.h"

namespace zv {

// An observable object: listeners run synchronously, in the order they were added, on every
// `notifyListeners`. A listener added during a notification waits for the next one; one removed
// during a notification is not called again.
class ChangeNotifier {
 public:
  ChangeNotifier() : _state(std::make_shared<State>()) {}
  ChangeNotifier(const ChangeNotifier&) = delete;  // listeners observe one object
  ChangeNotifier& operator=(const ChangeNotifier&) = delete;
  virtual ~ChangeNotifier() = default;

  // Listening does not change the object, so a read-only view can be listened to.
  Subscription addListener(std::function<void()> listener) const;
  void notifyListeners();
  std::size_t listenerCount() const { return _state->listeners.size(); }

 private:
  struct State {
    tsl::ordered_map<std::uint64_t, std::shared_ptr<std::function<void()>>> listeners;
    std::uint64_t nextId = 1;
  };
  std::shared_ptr<State> _state;
};

}  // namespace zv
