#pragma once

namespace zv {

// Turns a process-wide debugging switch on for as long as it lives, then back to what it was. Each
// switch names it for its own check: `using ScopedVisionCrossCheck = ScopedSwitch<...>`.
template <bool (*IsOn)(), void (*Set)(bool)>
class ScopedSwitch {
 public:
  ScopedSwitch() : _was(IsOn()) { Set(true); }
  ScopedSwitch(const ScopedSwitch&) = delete;  // one scope, one restore
  ScopedSwitch& operator=(const ScopedSwitch&) = delete;
  ~ScopedSwitch() { Set(_was); }

 private:
  bool _was = false;
};

}  // namespace zv
