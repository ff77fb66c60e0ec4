/*
 * Expands a 64-bit seed into four state words and shapes the resulting stream into ranges, doubles
 * and bools. Every draw goes through nextU64, which also counts it, so a position means raw draws
 * and not calls. Changing how many draws a method takes shifts all later results for the same
 * seed.
 */
#include "core/random/random.h"

#include <limits>

namespace zv {
namespace {

std::uint64_t splitmix64(std::uint64_t& x) {
  x += 0x9E3779B97F4A7C15ULL;
  std::uint64_t z = x;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

std::uint64_t fnv1a64(std::string_view text) {
  std::uint64_t hash = 0xCBF29CE484222325ULL;
  // Unsigned bytes give the same hash whether or not plain char is signed.
  for (const unsigned char c : text) {
    hash ^= c;
    hash *= 0x100000001B3ULL;
  }
  return hash;
}

}  // namespace

Random::Random(std::uint64_t seed) : _seed(seed) {
  std::uint64_t x = seed;
  for (auto& word : _state) word = splitmix64(x);
}

std::uint64_t Random::deriveSeed(std::uint64_t seed, std::string_view purpose) {
  std::uint64_t x = seed ^ fnv1a64(purpose);
  return splitmix64(x);
}

Random Random::derive(std::uint64_t seed, std::string_view purpose) { return Random(deriveSeed(seed, purpose)); }

Random Random::atPosition(std::uint64_t seed, std::uint64_t position) {
  Random random(seed);
  random.discard(position);
  return random;
}

// Steps draw by draw, so restoring a generator takes time in proportion to its position.
void Random::discard(std::uint64_t count) {
  for (std::uint64_t i = 0; i < count; ++i) nextU64();
}

std::uint64_t Random::nextU64() {
  const std::uint64_t result = rotl(_state[1] * 5, 7) * 9;
  const std::uint64_t t = _state[1] << 17;
  _state[2] ^= _state[0];
  _state[3] ^= _state[1];
  _state[1] ^= _state[2];
  _state[0] ^= _state[3];
  _state[2] ^= t;
  _state[3] = rotl(_state[3], 45);
  ++_position;
  return result;
}

// n must not be zero; both callers ensure that.
std::uint64_t Random::uniformBelow(std::uint64_t n) {
  // Rejection keeps the result unbiased: only draws below the largest multiple of n are used.
  const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  // The same sum in 8 bits: max 255 and n 10 give limit 250, so 250 to 255 are redrawn and each
  // remainder keeps 25 draws.
  const std::uint64_t limit = max - max % n;
  std::uint64_t draw = nextU64();
  while (draw >= limit) draw = nextU64();
  return draw % n;
}

std::int64_t Random::nextInt(std::int64_t bound) {
  if (bound <= 0) return 0;
  return static_cast<std::int64_t>(uniformBelow(static_cast<std::uint64_t>(bound)));
}

std::int64_t Random::nextIntInRange(std::int64_t low, std::int64_t high) {
  if (high <= low) return low;
  // Unsigned arithmetic avoids signed overflow: -5 to 5 gives span 10, hence 11 values. For the
  // full 64-bit range span + 1 would wrap to 0, so a raw draw serves directly.
  const auto span = static_cast<std::uint64_t>(high) - static_cast<std::uint64_t>(low);
  const std::uint64_t offset = span == std::numeric_limits<std::uint64_t>::max() ? nextU64() : uniformBelow(span + 1);
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(low) + offset);
}

// Keeps the top 53 bits, which a double holds exactly, so the result never rounds up to 1.
double Random::nextDouble() { return static_cast<double>(nextU64() >> 11) * 0x1.0p-53; }

bool Random::nextBool() { return (nextU64() >> 63) != 0; }

}  // namespace zv
