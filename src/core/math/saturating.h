#pragma once

#include <cstdint>
#include <limits>

namespace zv {

// Card data holds 64-bit numbers and the board keeps its stats, bonuses and gold as `int`. Every
// sum and conversion between them holds at the ends of the `int` range instead of overflowing, so
// a card written with extreme numbers plays with the largest (or smallest) value a stat can hold.

constexpr int saturateToInt(std::int64_t value) {
  constexpr std::int64_t kLowest = std::numeric_limits<int>::min();
  constexpr std::int64_t kHighest = std::numeric_limits<int>::max();
  return static_cast<int>(value < kLowest ? kLowest : value > kHighest ? kHighest : value);
}

constexpr int saturatingAdd(int a, int b) { return saturateToInt(static_cast<std::int64_t>(a) + b); }

constexpr int saturatingSub(int a, int b) { return saturateToInt(static_cast<std::int64_t>(a) - b); }

constexpr int saturatingMul(int a, int b) { return saturateToInt(static_cast<std::int64_t>(a) * b); }

// The exact sum of every term, held at the ends of the range once at the end: a large bonus and an
// equally large malus cancel out rather than leaving whichever came first.
template <typename... Terms>
constexpr int saturatingSum(Terms... terms) {
  static_assert(((sizeof(Terms) <= sizeof(int)) && ...), "terms are int-sized, so their 64-bit sum is exact");
  return saturateToInt((std::int64_t{0} + ... + static_cast<std::int64_t>(terms)));
}

}  // namespace zv
