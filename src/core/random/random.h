#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace zv {

// The match's random source: xoshiro256** seeded through splitmix64, with its own range reduction
// and Fisher–Yates shuffle, so one seed gives one sequence on every platform and compiler.
// Copying a generator copies its position in the sequence. Its seed and the number of raw draws
// made since seeding are its whole state, so that pair is how a saved match keeps a generator.
class Random {
 public:
  explicit Random(std::uint64_t seed = 0);

  // A generator for one purpose of a match ("berserk", "end_of_battle", "ai:player2" ...):
  // its seed is splitmix64(seed XOR FNV-1a-64(purpose)), so it never shares a sequence with the
  // match generator or with another purpose.
  static Random derive(std::uint64_t seed, std::string_view purpose);
  static std::uint64_t deriveSeed(std::uint64_t seed, std::string_view purpose);

  // The generator `seed` gives after `position` raw draws: a saved generator restored.
  static Random atPosition(std::uint64_t seed, std::uint64_t position);

  std::uint64_t seed() const { return _seed; }
  // Raw draws made since seeding (a bounded draw may take more than one).
  std::uint64_t position() const { return _position; }
  // The four words of the sequence state, for a fingerprint.
  const std::array<std::uint64_t, 4>& stateWords() const { return _state; }
  // Draws `count` raw numbers and forgets them.
  void discard(std::uint64_t count);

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
  std::uint64_t _position = 0;
};

}  // namespace zv
