#pragma once

#include <utility>

#include "core/async/change_notifier.h"

namespace zv {

// Holds one value and notifies its listeners when a different value is put in; putting in an equal
// value notifies nobody, so a painter listening to it repaints only on real change.
template <typename T>
class ValueNotifier : public ChangeNotifier {
 public:
  explicit ValueNotifier(T value = T{}) : _value(std::move(value)) {}

  const T& value() const { return _value; }
  void setValue(T value) {
    if (value == _value) return;
    _value = std::move(value);
    notifyListeners();
  }

 private:
  T _value;
};

}  // namespace zv
