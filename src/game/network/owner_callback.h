#pragma once

#include <utility>

namespace zv {

// Calls an owner's callback through a copy, so that a callback which replaces or clears itself (the
// owner may swap callbacks at any time) finishes running. Does nothing when none is installed.
template <typename Callback, typename... Args>
void callOwnerCallback(const Callback& callback, Args&&... args) {
  if (!callback) return;
  auto copy = callback;
  copy(std::forward<Args>(args)...);
}

}  // namespace zv
