#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

namespace zv {

// A 64-bit hash whose value is the same on every machine and with every compiler: it takes
// integers by value and text by its bytes, never a memory layout or std::hash, so two processes
// can compare what they hashed. Order matters. Not for security.
class StableHasher {
 public:
  // Four lanes take the words in turn, so consecutive words mix in parallel; `finish` folds them.
  StableHasher& add(std::uint64_t value) {
    std::uint64_t& lane = _lanes[_words & 3];
    lane = std::rotl(lane ^ value, 29) * kMultiplier2;
    ++_words;
    return *this;
  }
  StableHasher& add(std::int64_t value) { return add(static_cast<std::uint64_t>(value)); }
  StableHasher& add(int value) { return add(static_cast<std::uint64_t>(static_cast<std::int64_t>(value))); }
  StableHasher& add(bool value) { return add(std::uint64_t{value ? 1u : 0u}); }
  // Two 32-bit values in one step, for the many small numbers of a record.
  StableHasher& addPair(int first, int second) {
    return add((static_cast<std::uint64_t>(static_cast<std::uint32_t>(first)) << 32) |
               static_cast<std::uint32_t>(second));
  }
  // The bit pattern, so 0.0 and -0.0 differ.
  StableHasher& add(double value) { return add(std::bit_cast<std::uint64_t>(value)); }
  // The length, then the bytes eight at a time in little-endian order.
  StableHasher& add(std::string_view text) {
    add(static_cast<std::uint64_t>(text.size()));
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) add(littleEndianWord(bytes + i, 8));
    if (i < text.size()) add(littleEndianWord(bytes + i, text.size() - i));
    return *this;
  }
  StableHasher& add(const char* text) { return add(std::string_view(text)); }
  // Present or not, then the value.
  template <typename T>
  StableHasher& add(const std::optional<T>& value) {
    add(value.has_value());
    if (value) add(*value);
    return *this;
  }

  std::uint64_t finish() const {
    std::uint64_t z = _words * kMultiplier1;
    for (const std::uint64_t lane : _lanes) z = std::rotl(z ^ lane, 31) * kMultiplier2;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }

 private:
  static constexpr std::uint64_t kMultiplier1 = 0x9E3779B97F4A7C15ULL;
  static constexpr std::uint64_t kMultiplier2 = 0xC2B2AE3D27D4EB4FULL;

  static std::uint64_t littleEndianWord(const unsigned char* bytes, std::size_t count) {
    std::uint64_t word = 0;
    if constexpr (std::endian::native == std::endian::little) {
      // The same value as the loop below, in one copy.
      std::memcpy(&word, bytes, count);
    } else {
      for (std::size_t k = 0; k < count; ++k) word |= static_cast<std::uint64_t>(bytes[k]) << (8 * k);
    }
    return word;
  }

  std::array<std::uint64_t, 4> _lanes{0x243F6A8885A308D3ULL, 0x13198A2E03707344ULL, 0xA4093822299F31D0ULL,
                                      0x082EFA98EC4E6C89ULL};
  std::uint64_t _words = 0;
};

}  // namespace zv
