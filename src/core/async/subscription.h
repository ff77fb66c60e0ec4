#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace zv {

// A listener registration that ends when the handle is cancelled or destroyed, so a listener that
// captures its owner can never outlive it. Move-only: one registration has one owner.
class [[nodiscard]] Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::function<void()> cancel) : _cancel(std::move(cancel)) {}
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  Subscription(Subscription&& other) noexcept : _cancel(std::exchange(other._cancel, nullptr)) {}
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      cancel();
      _cancel = std::exchange(other._cancel, nullptr);
    }
    return *this;
  }
  ~Subscription() { cancel(); }

  void cancel() {
    if (auto fn = std::exchange(_cancel, nullptr)) fn();
  }
  bool isActive() const { return static_cast<bool>(_cancel); }

 private:
  std::function<void()> _cancel;
};

// Holds many subscriptions for an owner that drops them all together.
class SubscriptionBag {
 public:
  void add(Subscription subscription) { _items.push_back(std::move(subscription)); }
  void clear() { _items.clear(); }
  std::size_t size() const { return _items.size(); }

 private:
  std::vector<Subscription> _items;
};

}  // namespace zv
