#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "support/headless_match.h"

namespace zv::test {

// Plays each seed's computer match twice, the second time under `Check` (a scope that turns one of
// the rules' debug cross-checks on), and expects the checked run to raise nothing and to play the
// very same match: the check compares, it never changes what happens.
template <typename Check>
void expectCrossCheckedMatchesPlayTheSame(const HeadlessCatalogue& catalogue, std::uint64_t firstSeed,
                                          std::uint64_t count, int turns) {
  for (std::uint64_t seed = firstSeed; seed < firstSeed + count; ++seed) {
    SCOPED_TRACE(seed);
    const HeadlessMatchResult unchecked = playHeadlessMatch(catalogue, {.seed = seed, .turnCap = turns});
    HeadlessMatchResult checked;
    {
      const Check on;
      checked = playHeadlessMatch(catalogue, {.seed = seed, .turnCap = turns});
    }
    EXPECT_EQ(checked.failure, "");
    EXPECT_TRUE(checked.exceptionLines.empty()) << checked.exceptionLines.front();
    EXPECT_GT(checked.actions, 0u);
    EXPECT_EQ(checked.actionLogHash, unchecked.actionLogHash);
    EXPECT_EQ(checked.fingerprint, unchecked.fingerprint);
  }
}

}  // namespace zv::test
