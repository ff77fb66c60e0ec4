#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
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
  StableHasher() = default;
  // A copy takes the waiting words only: the rest of the block is never read before it is written.
  StableHasher(const StableHasher& other) noexcept { *this = other; }
  StableHasher& operator=(const StableHasher& other) noexcept {
    _lanes = other._lanes;
    _mixedWords = other._mixedWords;
    _pending = other._pending;
    std::copy_n(other._block.begin(), other._pending, _block.begin());
    return *this;
  }
  ~StableHasher() = default;

  // The words wait in a block and are mixed a whole block at a time, four lanes taking them in turn
  // so that consecutive words mix in parallel; `finish` folds the lanes. The value depends only on
  // the sequence of words, not on how they were handed over. Fewer than a block's words wait
  // before any word is written; a run may then fill the room behind the block.
  StableHasher& add(std::uint64_t value) {
    if (_pending >= kBlockWords) mixBlock();
    _block[_pending++] = value;
    return *this;
  }
  // A run of words, as adding them one by one would: room for the whole run is made once, and the
  // words are copied in together.
  template <std::size_t N>
  StableHasher& addWords(const std::array<std::uint64_t, N>& words) {
    static_assert(N <= kRunWords, "a run longer than the room behind the block");
    if (_pending >= kBlockWords) mixBlock();
    std::copy_n(words.begin(), N, _block.begin() + _pending);
    _pending += static_cast<std::uint32_t>(N);
    return *this;
  }
  // Words that lie in memory, any number of them, as adding them one by one would: whole blocks
  // that start on a block's first word are mixed where they lie, the rest copied in as a run.
  StableHasher& addWords(const std::uint64_t* words, std::size_t count) {
    while (count > 0) {
      if (_pending >= kBlockWords) mixBlock();
      if (_pending == 0) {
        for (; count >= kBlockWords; count -= kBlockWords, words += kBlockWords) mixWords(words);
        if (count == 0) break;
      }
      const std::size_t take = std::min<std::size_t>(count, kBlockWords + kRunWords - _pending);
      std::copy_n(words, take, _block.begin() + _pending);
      _pending += static_cast<std::uint32_t>(take);
      words += take;
      count -= take;
    }
    return *this;
  }
  // `count` words, the i-th of them `wordAt(i)`, as adding them one by one would: each is written
  // straight into the block, with room made once a run.
  template <typename WordAt>
  StableHasher& addEach(std::size_t count, const WordAt& wordAt) {
    std::size_t i = 0;
    while (i < count) {
      if (_pending >= kBlockWords) mixBlock();
      const std::size_t end = std::min<std::size_t>(count, i + (kBlockWords + kRunWords - _pending));
      std::uint64_t* at = _block.data() + _pending;
      for (; i < end; ++i) *at++ = wordAt(i);
      _pending = static_cast<std::uint32_t>(at - _block.data());
    }
    return *this;
  }
  StableHasher& add(std::int64_t value) { return add(static_cast<std::uint64_t>(value)); }
  StableHasher& add(int value) { return add(static_cast<std::uint64_t>(static_cast<std::int64_t>(value))); }
  StableHasher& add(bool value) { return add(std::uint64_t{value ? 1u : 0u}); }
  // Two 32-bit values in one step, for the many small numbers of a record.
  StableHasher& addPair(int first, int second) { return add(pairWord(first, second)); }
  // The word addPair adds, for runs of words made beforehand.
  static constexpr std::uint64_t pairWord(int first, int second) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(first)) << 32 | static_cast<std::uint32_t>(second);
  }
  // The bit pattern, so 0.0 and -0.0 differ.
  StableHasher& add(double value) { return add(std::bit_cast<std::uint64_t>(value)); }
  // The length, then the bytes eight at a time in little-endian order, the last word padded with
  // zero bytes. Most texts of a match are ids and names of up to 16 bytes: their two words at most
  // are written without a loop (an empty text writes a spare zero past its length, which the count
  // leaves out); a longer one that fits in the room behind the block is written there in one go.
  StableHasher& add(std::string_view text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    if (size > 16) return addLongerText(bytes, size);
    if (_pending >= kBlockWords) mixBlock();
    std::uint64_t* at = _block.data() + _pending;
    at[0] = static_cast<std::uint64_t>(size);
    if (size > 8) {
      at[1] = littleEndian(bytes);
      at[2] = tailWord(bytes, 8, size);
      _pending += 3;
    } else if (size == 8) {
      at[1] = littleEndian(bytes);
      _pending += 2;
    } else {
      at[1] = size > 0 ? tailWord(bytes, 0, size) : 0;
      _pending += size > 0 ? 2 : 1;
    }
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
    std::uint64_t a = _lanes[0], b = _lanes[1], c = _lanes[2], d = _lanes[3];
    std::uint32_t i = 0;
    for (; i + 4 <= _pending; i += 4) {
      a = mix(a, _block[i]);
      b = mix(b, _block[i + 1]);
      c = mix(c, _block[i + 2]);
      d = mix(d, _block[i + 3]);
    }
    if (i < _pending) a = mix(a, _block[i]);
    if (i + 1 < _pending) b = mix(b, _block[i + 1]);
    if (i + 2 < _pending) c = mix(c, _block[i + 2]);
    std::uint64_t z = (_mixedWords + _pending) * kMultiplier1;
    for (const std::uint64_t lane : {a, b, c, d}) z = std::rotl(z ^ lane, 31) * kMultiplier2;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }

 private:
  static constexpr std::uint64_t kMultiplier1 = 0x9E3779B97F4A7C15ULL;
  static constexpr std::uint64_t kMultiplier2 = 0xC2B2AE3D27D4EB4FULL;
  // A multiple of the four lanes, so a block always starts on the first lane.
  static constexpr std::uint32_t kBlockWords = 32;
  // Room behind the block, so that a run of words or a short text is written without checking for
  // room at each word: the words are mixed once the block is full, those past it moved to its front.
  static constexpr std::uint32_t kRunWords = 32;
  // The longest text written as one run: its length and its words fill the room at most.
  static constexpr std::size_t kRunTextBytes = (kRunWords - 1) * 8;

  static std::uint64_t mix(std::uint64_t lane, std::uint64_t value) {
    return std::rotl(lane ^ value, 29) * kMultiplier2;
  }

  // A block's words into the lanes, from wherever they lie.
  void mixWords(const std::uint64_t* words) {
    std::uint64_t a = _lanes[0], b = _lanes[1], c = _lanes[2], d = _lanes[3];
    for (std::uint32_t i = 0; i < kBlockWords; i += 4) {
      a = mix(a, words[i]);
      b = mix(b, words[i + 1]);
      c = mix(c, words[i + 2]);
      d = mix(d, words[i + 3]);
    }
    _lanes = {a, b, c, d};
    _mixedWords += kBlockWords;
  }

  // Out of line, as addLongerText: the few words a text or number adds then stay small enough for
  // their callers to take in.
  [[gnu::noinline]] void mixBlock() {
    mixWords(_block.data());
    _pending -= kBlockWords;
    std::copy_n(_block.begin() + kBlockWords, _pending, _block.begin());
  }

  [[gnu::noinline]] StableHasher& addLongerText(const unsigned char* bytes, std::size_t size) {
    if (size <= kRunTextBytes) {
      if (_pending >= kBlockWords) mixBlock();
      std::uint64_t* at = _block.data() + _pending;
      *at++ = static_cast<std::uint64_t>(size);
      std::size_t i = 0;
      for (; i + 8 <= size; i += 8) *at++ = littleEndian(bytes + i);
      if (i < size) *at++ = tailWord(bytes, i, size);
      _pending = static_cast<std::uint32_t>(at - _block.data());
      return *this;
    }
    add(static_cast<std::uint64_t>(size));
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) add(littleEndian(bytes + i));
    if (i < size) add(tailWord(bytes, i, size));
    return *this;
  }

  // The first bytes at `bytes`, as many as `Word` holds, as a little-endian number.
  template <typename Word = std::uint64_t>
  static std::uint64_t littleEndian(const unsigned char* bytes) {
    Word word = 0;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(&word, bytes, sizeof(Word));
    } else {
      for (std::size_t k = 0; k < sizeof(Word); ++k) word |= static_cast<Word>(bytes[k]) << (8 * k);
    }
    return word;
  }

  // The bytes from `start` to `size` (one to seven of them) as a little-endian word. A text of eight
  // bytes or more reads its last eight and drops those already hashed, so no byte past the end is
  // read and no copy of a varying length is made.
  static std::uint64_t tailWord(const unsigned char* bytes, std::size_t start, std::size_t size) {
    const std::size_t count = size - start;
    if (size >= 8) return littleEndian(bytes + size - 8) >> (8 * (8 - count));
    // A short text is all tail: two loads that may overlap cover it, the shared bytes landing on
    // the same places.
    if (count >= 4)
      return littleEndian<std::uint32_t>(bytes) | littleEndian<std::uint32_t>(bytes + count - 4) << (8 * (count - 4));
    return static_cast<std::uint64_t>(bytes[0]) | static_cast<std::uint64_t>(bytes[count / 2]) << (8 * (count / 2)) |
           static_cast<std::uint64_t>(bytes[count - 1]) << (8 * (count - 1));
  }

  std::array<std::uint64_t, 4> _lanes{0x243F6A8885A308D3ULL, 0x13198A2E03707344ULL, 0xA4093822299F31D0ULL,
                                      0x082EFA98EC4E6C89ULL};
  std::uint64_t _mixedWords = 0;
  // 32 bits, so a store into the block is never taken to change the count.
  std::uint32_t _pending = 0;
  // Left unset: a match's fingerprint starts a hasher for every unit, and zeroing the block cost
  // more than the unit's smaller records take to hash. Only the first `_pending` words are ever
  // read or copied.
  std::array<std::uint64_t, kBlockWords + kRunWords> _block;
};

}  // namespace zv
