/*
 * Keeps listeners under increasing ids in shared state, which each subscription refers to weakly
 * so that it may outlive the notifier.
 */
#include "core/async/change_notifier.h"

#include <vector>

namespace zv {

Subscription ChangeNotifier::addListener(std::function<void()> listener) const {
  const auto id = _state->nextId++;
  _state->listeners.emplace(id, std::make_shared<std::function<void()>>(std::move(listener)));
  return Subscription([weak = std::weak_ptr<State>(_state), id] {
    if (auto state = weak.lock()) state->listeners.erase(id);
  });
}

void ChangeNotifier::notifyListeners() {
  auto state = _state;  // a listener may destroy this object
  std::vector<std::uint64_t> ids;
  ids.reserve(state->listeners.size());
  // Ids are copied first because listeners may add or remove entries during the loop.
  for (const auto& entry : state->listeners) ids.push_back(entry.first);
  for (const auto id : ids) {
    auto it = state->listeners.find(id);
    if (it == state->listeners.end()) continue;
    // This copy keeps the function alive if it unsubscribes itself.
    auto listener = it->second;
    (*listener)();
  }
}

}  // namespace zv
