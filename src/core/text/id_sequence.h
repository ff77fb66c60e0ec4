#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zv {

// Numbers records "<prefix>_<n>": one counter for every prefix, from 1, so two names it gives
// never share a number. A value: copying it copies its position.
class IdSequence {
 public:
  IdSequence() = default;
  // A sequence that has already given `count` names (a saved match restored).
  explicit IdSequence(std::uint64_t count) : _count(count) {}

  std::string next(std::string_view prefix);
  // How many names it has given; the last one ends in this number.
  std::uint64_t count() const { return _count; }

  friend bool operator==(const IdSequence&, const IdSequence&) = default;

 private:
  std::uint64_t _count = 0;
};

}  // namespace zv
