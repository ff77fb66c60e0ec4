#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace zv {

// The match's random source: xoshiro256** seeded through splitmix64, with its own range reduction
// and Fisher–Yates shuffle, so one seed gives one sequence on every platform and compiler.
// Copying a generator copies its position in the sequence.
class Random {
 public:
  explicit Random(std::uint64_t seed = 0);

  // A generator for one purpose of a match ("berserk", "end_of_battle", "ai:player2" ...):
  // its seed is splitmix64(seed XOR FNV-1a-64(purpose)), so it never shares a sequence with the
  // match generator or with another purpose.
  static Random derive(std::uint64_t seed, std::string_view purpose);
  static std::uint64_t deriveSeed(std::uint64_t seed, std::string_view purpose);

  std::uint64_t seed() const { return _seed; }

  std::uint64_t nextU64();
  // Uniform in [0, bound). A bound of zero or less gives 0 and draws nothing.
  std::int64_t nextInt(std::int64_t bound);
  // Uniform in [low, high], both included; high < low gives low.
  std::int64_t nextIntInRange(std::int64_t low, std::int64_t high);
  // Uniform in [0, 1), 53 bits.
  double nextDouble();
  bool nextBool();

  // Fisher–Yates from the back: for i = n-1 down to 1, swap item i with item nextInt(i + 1).
  template <typename T>
  void shuffle(std::vector<T>& items) {
    for (std::size_t i = items.size(); i > 1; --i) {
      const auto j = static_cast<std::size_t>(nextInt(static_cast<std::int64_t>(i)));
      if (j != i - 1) std::swap(items[i - 1], items[j]);
    }
  }

  bool operator==(const Random& other) const = default;

 private:
  std::uint64_t uniformBelow(std::uint64_t n);

  std::uint64_t _seed;
  std::array<std::uint64_t, 4> _state;
};

}  // namespace zv
