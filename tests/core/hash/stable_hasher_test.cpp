#include "core/hash/stable_hasher.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zv {
namespace {

// The hash as defined, one word at a time: lane `n mod 4` takes the n-th word; a text is its length,
// then its bytes in little-endian words, the last one padded with zero bytes. The hasher mixes in
// blocks and reads texts a word at a time; it must give these values for every split.
class WordByWord {
 public:
  void add(std::uint64_t value) {
    std::uint64_t& lane = _lanes[_words & 3];
    lane = std::rotl(lane ^ value, 29) * 0xC2B2AE3D27D4EB4FULL;
    ++_words;
  }
  void add(const std::string& text) {
    add(static_cast<std::uint64_t>(text.size()));
    for (std::size_t i = 0; i < text.size(); i += 8) {
      std::uint64_t word = 0;
      for (std::size_t k = 0; k < 8 && i + k < text.size(); ++k)
        word |= static_cast<std::uint64_t>(static_cast<unsigned char>(text[i + k])) << (8 * k);
      add(word);
    }
  }
  std::uint64_t finish() const {
    std::uint64_t z = _words * 0x9E3779B97F4A7C15ULL;
    for (const std::uint64_t lane : _lanes) z = std::rotl(z ^ lane, 31) * 0xC2B2AE3D27D4EB4FULL;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }

 private:
  std::uint64_t _lanes[4]{0x243F6A8885A308D3ULL, 0x13198A2E03707344ULL, 0xA4093822299F31D0ULL, 0x082EFA98EC4E6C89ULL};
  std::uint64_t _words = 0;
};

std::uint64_t sampleWord(std::size_t i) { return 0x0123456789ABCDEFULL * (i + 1) ^ (i << 40); }

// The first `count` sample words into both.
void addSampleWords(StableHasher& hasher, WordByWord& reference, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    hasher.add(sampleWord(i));
    reference.add(sampleWord(i));
  }
}

// Texts whose bytes all differ, high bit set in some, so a byte read from the wrong place shows.
std::string sampleText(std::size_t length) {
  std::string result;
  for (std::size_t i = 0; i < length; ++i) result.push_back(static_cast<char>(0x41 + i * 37 % 190));
  return result;
}

TEST(StableHasher, GivesTheDefinedValueForEveryCountOfWordsAcrossBlocks) {
  for (std::size_t count = 0; count <= 100; ++count) {
    StableHasher hasher;
    WordByWord reference;
    addSampleWords(hasher, reference, count);
    EXPECT_EQ(hasher.finish(), reference.finish()) << count << " words";
  }
}

TEST(StableHasher, GivesTheDefinedValueForTextsOfEveryLengthAtEveryLane) {
  for (std::size_t before = 0; before < 36; ++before) {
    for (std::size_t length = 0; length <= 40; ++length) {
      StableHasher hasher;
      WordByWord reference;
      addSampleWords(hasher, reference, before);
      // A longer buffer behind the text: a read past its end would pick up these bytes.
      const std::string backing = sampleText(length) + "\xFF\xFE\xFD\xFC\xFB\xFA\xF9\xF8";
      hasher.add(std::string_view(backing.data(), length));
      reference.add(backing.substr(0, length));
      hasher.add(sampleWord(99));
      reference.add(sampleWord(99));
      EXPECT_EQ(hasher.finish(), reference.finish()) << before << " words before a text of " << length;
    }
  }
}

TEST(StableHasher, FinishingTwiceOrCopyingMidwayChangesNothing) {
  StableHasher hasher;
  for (std::size_t i = 0; i < 45; ++i) hasher.add(sampleWord(i));
  const StableHasher copy = hasher;
  const std::uint64_t first = hasher.finish();
  EXPECT_EQ(hasher.finish(), first);
  EXPECT_EQ(copy.finish(), first);
  hasher.add(sampleWord(45));
  EXPECT_NE(hasher.finish(), first);
  EXPECT_EQ(copy.finish(), first);
}

// A copy, made or assigned at any fill of the block, goes on exactly as the hasher it copied would
// (the copy takes the waiting words only, so a word it missed would change the value).
TEST(StableHasher, ACopyAtAnyFillGoesOnAsTheOriginal) {
  for (const std::size_t before : {0u, 1u, 3u, 31u, 32u, 33u, 45u, 64u}) {
    StableHasher original;
    for (std::size_t i = 0; i < before; ++i) original.add(sampleWord(i));
    StableHasher made(original);
    StableHasher assigned;
    for (std::size_t i = 0; i < 40; ++i) assigned.add(sampleWord(1000 + i));
    assigned = original;
    for (StableHasher* hasher : {&original, &made, &assigned})
      for (std::size_t i = before; i < before + 40; ++i) hasher->add(sampleWord(i));
    EXPECT_EQ(made.finish(), original.finish()) << before << " words before the copy";
    EXPECT_EQ(assigned.finish(), original.finish()) << before << " words before the assignment";
  }
}

// A run of `N` sample words from `first` on, handed over in one go.
template <std::size_t N>
void addSampleRun(StableHasher& hasher, WordByWord& reference, std::size_t first) {
  std::array<std::uint64_t, N> run{};
  for (std::size_t i = 0; i < N; ++i) run[i] = sampleWord(first + i);
  hasher.addWords(run);
  for (const std::uint64_t word : run) reference.add(word);
}

// Runs of every length at every fill of the block, each followed by a short text, a second run and
// single words: a run that overflows the block leaves its last words at the front of the next one.
template <std::size_t... N>
void checkRunsAtEveryFill(std::index_sequence<N...>) {
  for (std::size_t before = 0; before <= 64; ++before) {
    const auto check = [before]<std::size_t Length>() {
      StableHasher hasher;
      WordByWord reference;
      addSampleWords(hasher, reference, before);
      addSampleRun<Length>(hasher, reference, 500);
      hasher.add(std::string_view("ember"));
      reference.add(std::string("ember"));
      addSampleRun<Length>(hasher, reference, 700);
      for (std::size_t i = 0; i < 33; ++i) {
        hasher.add(sampleWord(900 + i));
        reference.add(sampleWord(900 + i));
      }
      EXPECT_EQ(hasher.finish(), reference.finish()) << before << " words before runs of " << Length;
    };
    (check.template operator()<N>(), ...);
  }
}

TEST(StableHasher, RunsOfWordsGiveTheWordByWordValueAtEveryFill) {
  checkRunsAtEveryFill(std::index_sequence<0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 27, 28, 29, 30, 31, 32>{});
}

// Words that lie in memory, handed over by address and count or one by one through a function, at
// every fill of the block and of every length around a block's: whole blocks met on a block's start
// are mixed where they lie, so a count or a fill off by one shows in the words that follow.
TEST(StableHasher, WordsFromMemoryGiveTheWordByWordValueAtEveryFill) {
  std::vector<std::uint64_t> words;
  for (std::size_t i = 0; i < 130; ++i) words.push_back(sampleWord(500 + i));
  const auto wordAt = [&words](std::size_t i) { return words[i]; };
  for (std::size_t before = 0; before <= 64; ++before) {
    for (const std::size_t length : {0u, 1u, 2u, 31u, 32u, 33u, 63u, 64u, 65u, 96u, 97u, 130u}) {
      StableHasher byAddress;
      StableHasher byFunction;
      WordByWord reference;
      for (std::size_t i = 0; i < before; ++i) {
        byAddress.add(sampleWord(i));
        byFunction.add(sampleWord(i));
        reference.add(sampleWord(i));
      }
      byAddress.addWords(words.data(), length).add(std::string_view("ember"));
      byFunction.addEach(length, wordAt).add(std::string_view("ember"));
      for (std::size_t i = 0; i < length; ++i) reference.add(words[i]);
      reference.add(std::string("ember"));
      for (std::size_t i = 0; i < 33; ++i) {
        byAddress.add(sampleWord(900 + i));
        byFunction.add(sampleWord(900 + i));
        reference.add(sampleWord(900 + i));
      }
      EXPECT_EQ(byAddress.finish(), reference.finish()) << before << " words before " << length << " by address";
      EXPECT_EQ(byFunction.finish(), reference.finish()) << before << " words before " << length << " by function";
    }
  }
}

// Texts written as one run (up to 248 bytes) and word by word (longer ones), at every fill, two in
// a row so that the second starts where the first left the block.
TEST(StableHasher, TextsGiveTheWordByWordValueAtEveryFill) {
  std::vector<std::size_t> lengths;
  for (std::size_t length = 0; length <= 40; ++length) lengths.push_back(length);
  for (const std::size_t length : {239u, 240u, 241u, 247u, 248u, 249u, 256u, 300u}) lengths.push_back(length);
  for (std::size_t before = 0; before <= 64; ++before) {
    for (const std::size_t length : lengths) {
      StableHasher hasher;
      WordByWord reference;
      addSampleWords(hasher, reference, before);
      const std::string backing = sampleText(length + 3) + "\xFF\xFE\xFD\xFC\xFB\xFA\xF9\xF8";
      hasher.add(std::string_view(backing.data(), length)).add(std::string_view(backing.data() + 3, length));
      reference.add(backing.substr(0, length));
      reference.add(backing.substr(3, length));
      hasher.add(sampleWord(99));
      reference.add(sampleWord(99));
      EXPECT_EQ(hasher.finish(), reference.finish()) << before << " words before two texts of " << length;
    }
  }
}

// Pinned: every fingerprint of a seeded match rests on these values.
TEST(StableHasher, PinnedValues) {
  EXPECT_EQ(StableHasher().finish(), 0x95d71dee755c7c85ULL);
  StableHasher numbers;
  numbers.add(1).add(-1).add(true).addPair(3, -4).add(0.5).add(std::string_view("sword_of_dawn"));
  EXPECT_EQ(numbers.finish(), 0x0c06d5ff5798ce15ULL);
  StableHasher longer;
  for (std::uint64_t i = 0; i < 70; ++i) longer.add(static_cast<std::uint64_t>(i * 0x9E3779B97F4A7C15ULL));
  longer.add(std::string_view("a text of twenty-nine bytes.."));
  EXPECT_EQ(longer.finish(), 0xfba21417091bb90bULL);
}

}  // namespace
}  // namespace zv
