#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/headless_match.h"

// Many headless computer matches over a few threads: seeds S, S+1, ... over pairs of
// personalities, each seed played twice on two different threads (when there are two), the two
// runs' action-log hashes and final fingerprints compared. The threads take the runs from one
// queue as they come free, so a long match holds up only its own thread.
//
//   const test::MatchSeriesReport report = test::runMatchSeries(*catalogue, {.matches = 20, .threads = 2});
//   std::cout << test::formatMatchSeries(report);
namespace zv::test {

struct MatchSeriesOptions {
  int matches = 40;
  int threads = 4;
  std::uint64_t seed = 1;
  // Personality ids, each played against the next; empty: every enabled one. One id plays itself.
  std::vector<std::string> personalities;
  int turnCap = 150;
};

struct MatchSeriesGame {
  std::uint64_t seed = 0;
  std::string player1;
  std::string player2;
  // The same seed on two threads.
  HeadlessMatchResult first;
  HeadlessMatchResult second;
  int firstThread = 0;
  int secondThread = 0;
  // Wall seconds each run took.
  double firstSeconds = 0;
  double secondSeconds = 0;
};

struct MatchSeriesReport {
  std::vector<MatchSeriesGame> games;
  int threads = 1;
  double wallSeconds = 0;
  // The time the threads spent in matches, added up: what one thread would have taken.
  double busySeconds = 0;
  // The processor time the threads used in those matches: below the busy time by what they waited
  // for a processor that other work held.
  double cpuSeconds = 0;
  // The threads' time with no run left to take while the last runs went on, added up.
  double idleAtEndSeconds = 0;
  // A hash or fingerprint mismatch, a capped match, an exception line or an escaped error: each
  // names its seed.
  std::vector<std::string> problems;

  // Matches played, both runs of every seed.
  int played() const { return static_cast<int>(games.size()) * 2; }
  // Matches a second, over all threads.
  double rate() const;
  // Matches a second per core.
  double ratePerCore() const;
  // How many threads were in a match at once on average (busy over wall time): how well the queue
  // kept the threads fed, not how much faster the series went; a match may take longer on a thread
  // beside others than alone, which only a one-thread run of the same series shows.
  double busyThreads() const;
};

// The rate of a series on several threads against the same series played on one thread.
std::string formatThroughputAgainstOneThread(const MatchSeriesReport& threaded, const MatchSeriesReport& oneThread);

// The personalities of each seed's match, player 1 first, in seed order; fails on an unknown id.
std::vector<std::pair<AIPersonalityRef, AIPersonalityRef>> seriesPairings(const HeadlessCatalogue& catalogue,
                                                                          const MatchSeriesOptions& options);

MatchSeriesReport runMatchSeries(const HeadlessCatalogue& catalogue, const MatchSeriesOptions& options);

// The table by pair (matches, wins of each side, draws, capped, mean turns and decisions), the
// rate, the decision time percentiles and the problems.
std::string formatMatchSeries(const MatchSeriesReport& report);

// The value below which that share (0..1) of the values lies; 0 for none.
double seriesPercentile(std::vector<double> values, double share);

}  // namespace zv::test
