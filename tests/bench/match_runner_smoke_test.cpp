#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "support/headless_match.h"
#include "support/match_series.h"

// Seeded computer-versus-computer matches over two threads, as the match runner plays them: each
// ends with a result before the cap, nothing is logged as an exception, and a seed played again on
// the other thread gives the same action log and the same final match.
namespace zv {
namespace {

using test::HeadlessCatalogue;
using test::MatchSeriesOptions;
using test::MatchSeriesReport;

class MatchRunnerSmoke : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { catalogue = HeadlessCatalogue::load(); }
  static void TearDownTestSuite() { catalogue.reset(); }

  static inline std::shared_ptr<const HeadlessCatalogue> catalogue;
};

TEST_F(MatchRunnerSmoke, SeededMatchesOnTwoThreadsEndCleanlyAndReplayAlike) {
  const MatchSeriesReport report = test::runMatchSeries(*catalogue, MatchSeriesOptions{.matches = 10, .threads = 2});
  ASSERT_EQ(report.games.size(), 10u);
  EXPECT_TRUE(report.problems.empty()) << test::formatMatchSeries(report);
  std::set<std::uint64_t> hashes;
  for (const test::MatchSeriesGame& game : report.games) {
    SCOPED_TRACE(game.seed);
    EXPECT_NE(game.firstThread, game.secondThread);
    EXPECT_TRUE(game.first.clean()) << game.first.failure;
    EXPECT_EQ(game.first.actionLogHash, game.second.actionLogHash);
    EXPECT_EQ(game.first.fingerprint, game.second.fingerprint);
    EXPECT_GT(game.first.actions, 0u) << "both sides acted";
    EXPECT_FALSE(game.first.battleUnitMicros.empty());
    hashes.insert(game.first.actionLogHash);
  }
  EXPECT_EQ(hashes.size(), report.games.size()) << "every seed plays its own match";
  // The threads took the matches from one queue: both played, and their time adds up.
  std::set<int> threads;
  for (const test::MatchSeriesGame& game : report.games) threads.insert({game.firstThread, game.secondThread});
  EXPECT_EQ(threads, (std::set<int>{0, 1}));
  EXPECT_GT(report.busySeconds, 0.0);
  EXPECT_GT(report.busyThreads(), 0.0);
}

TEST_F(MatchRunnerSmoke, AnotherPersonalityPlaysAnotherMatch) {
  const auto personalities = catalogue->personalities->enabled();
  ASSERT_GE(personalities.size(), 3u);
  const auto play = [](const AIPersonalityRef& first, const AIPersonalityRef& second) {
    return test::playHeadlessMatch(*catalogue, {.seed = 4, .player1 = first, .player2 = second});
  };
  const test::HeadlessMatchResult usual = play(personalities[0], personalities[1]);
  const test::HeadlessMatchResult other = play(personalities[2], personalities[1]);
  EXPECT_NE(usual.actionLogHash, other.actionLogHash);
}

TEST(MatchSeriesPercentile, TakesTheNearestRankAndNothingOfNone) {
  EXPECT_EQ(test::seriesPercentile({}, 0.5), 0);
  EXPECT_EQ(test::seriesPercentile({4, 1, 3, 2}, 0.5), 2);
  EXPECT_EQ(test::seriesPercentile({4, 1, 3, 2}, 0.95), 4);
  EXPECT_EQ(test::seriesPercentile({4, 1, 3, 2}, 1.0), 4);
  EXPECT_EQ(test::seriesPercentile({7}, 0.0), 7);
}

}  // namespace
}  // namespace zv
