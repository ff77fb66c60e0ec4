/*
 * Plays each seed of a series twice over a pool of threads and reports where the two runs
 * disagree. runMatchSeries first fixes the pairings and sizes the list of games, then lets the
 * workers draw runs from a SeriesRunQueue until it hands out none. Queue and workers write into
 * the same MatchSeriesReport: the queue notes which thread took a run, under its mutex, and a
 * worker fills the result fields of its own run. Totals and comparisons wait until the workers are
 * joined. The format functions read a finished report and turn it into text.
 */
#include "support/match_series.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>

#include <fmt/format.h>

namespace zv::test {

// Zero wall time gives 0 in place of a division by zero; formatThroughputAgainstOneThread tests
// for that 0 before it divides by the rate.
double MatchSeriesReport::rate() const {
  if (wallSeconds <= 0) return 0;
  return static_cast<double>(played()) / wallSeconds;
}

// Divides by the thread count, so a thread stands for a core: 40 matches in 10 s on 4 threads give
// 1 a second per core.
double MatchSeriesReport::ratePerCore() const {
  if (wallSeconds <= 0 || threads <= 0) return 0;
  return static_cast<double>(played()) / wallSeconds / threads;
}

// Nearest-rank percentile, with no interpolation: of 10 values a share of 0.5 gives rank 5 and so
// the fifth smallest, 0.95 gives ceil(9.5) = 10 and so the largest. The values come by copy
// because they are sorted here.
double seriesPercentile(std::vector<double> values, double share) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const double rank = std::ceil(share * static_cast<double>(values.size()));
  // A share of 0 gives rank 0, and taking 1 from that as an unsigned number would wrap around.
  const std::size_t index = rank < 1 ? 0 : static_cast<std::size_t>(rank) - 1;
  return values[std::min(index, values.size() - 1)];
}

// Pairs each pool entry with the next, wrapping round, and swaps the sides on an odd seed. With a
// pool of A, B, C and a first seed of 1 the matches are B-A, B-C, A-C, A-B.
std::vector<std::pair<AIPersonalityRef, AIPersonalityRef>> seriesPairings(const HeadlessCatalogue& catalogue,
                                                                          const MatchSeriesOptions& options) {
  std::vector<AIPersonalityRef> pool;
  if (options.personalities.empty()) {
    pool = catalogue.personalities->enabled();
  } else {
    for (const std::string& id : options.personalities) {
      AIPersonalityRef personality = catalogue.personalities->getPersonality(id);
      if (!personality) throw std::invalid_argument("unknown personality: " + id);
      pool.push_back(std::move(personality));
    }
  }
  // The pool's size is the divisor of the remainders below, so an empty pool has to stop here.
  if (pool.empty()) throw std::invalid_argument("no personality to play");
  std::vector<std::pair<AIPersonalityRef, AIPersonalityRef>> pairings;
  for (int i = 0; i < options.matches; ++i) {
    const std::uint64_t seed = options.seed + static_cast<std::uint64_t>(i);
    const std::size_t index = static_cast<std::size_t>(i) % pool.size();
    AIPersonalityRef first = pool[index];
    AIPersonalityRef second = pool[(index + 1) % pool.size()];
    if (seed % 2 == 1) std::swap(first, second);
    pairings.emplace_back(std::move(first), std::move(second));
  }
  return pairings;
}

namespace {

// The runs of a series as one queue that idle threads take from. The first runs go in seed order;
// a second run may not go to the thread that played the first (with one thread it may), so it is
// taken once its first is under way. How long a match lasts is known only once it has been played,
// and one long match can outlast all the others on the other threads together, so the queue keeps
// the second runs of long matches from coming last:
// - a second run whose first has already taken kLongRun times the median run so far comes before
//   the remaining first runs, so that it runs beside its first;
// - once every first run is taken, the second runs of firsts still under way come first, the
//   earliest started first, and then those of finished firsts, the longest first.
class SeriesRunQueue {
 public:
  using Clock = std::chrono::steady_clock;

  // The report's games must have their final size by now: it sets how many runs are tracked, and
  // the queue goes on writing into the report.
  SeriesRunQueue(MatchSeriesReport& report, int threads)
      : _report(report), _runs(report.games.size()), _threads(threads) {}

  struct Run {
    std::size_t game = 0;
    bool second = false;
  };

  // An empty answer is final for the thread: by then the first runs are all taken, and a second
  // run still open had its first on this same thread, so another thread, which cannot have been
  // turned away yet, will take it.
  std::optional<Run> take(int thread) {
    // One lock spans the choice and its marking, so two threads cannot take the same run.
    const std::lock_guard lock(_mutex);
    const Clock::time_point now = Clock::now();
    const std::optional<std::size_t> longRunning = _longestRunningTwin(thread, now, true);
    if (longRunning) return _takeSecond(*longRunning, thread);
    if (_nextFirst < _runs.size()) {
      const std::size_t index = _nextFirst++;
      // From here on another thread may take this seed's second run, even while the first is being
      // played.
      _runs[index].firstStarted = now;
      _report.games[index].firstThread = thread;
      return Run{index, false};
    }
    if (const auto running = _longestRunningTwin(thread, now, false)) return _takeSecond(*running, thread);
    std::optional<std::size_t> longest;
    for (std::size_t index = 0; index < _runs.size(); ++index) {
      if (!_mayTakeSecond(index, thread) || !_runs[index].firstSeconds) continue;
      // Strictly greater, so of equally long firsts the lowest index wins.
      if (!longest || *_runs[index].firstSeconds > *_runs[*longest].firstSeconds) longest = index;
    }
    if (longest) return _takeSecond(*longest, thread);
    return std::nullopt;
  }

  // Both kinds of run feed the median, but only a first run's time is stored with its seed;
  // storing it moves the seed from the firsts under way to the finished ones in take.
  void finished(const Run& run, double seconds) {
    const std::lock_guard lock(_mutex);
    if (!run.second) _runs[run.game].firstSeconds = seconds;
    // Inserting at the upper bound keeps the list sorted, so the median can be read by index.
    _finished.insert(std::upper_bound(_finished.begin(), _finished.end(), seconds), seconds);
  }

 private:
  // A long match's first run has run this many times the median run.
  static constexpr double kLongRun = 4.0;
  // The median means something once this many runs are in.
  static constexpr std::size_t kRunsForAMedian = 8;

  // firstStarted and firstSeconds together tell a first run's state: neither set while it waits,
  // the start alone while it is played, both once it is over.
  struct Runs {
    std::optional<Clock::time_point> firstStarted;
    std::optional<double> firstSeconds;
    bool secondTaken = false;
  };

  // firstStarted is tested first because firstThread is 0 until a thread takes the run and would
  // pass for thread 0's. With one thread the comparison of threads is dropped, or the second runs
  // would never be played.
  bool _mayTakeSecond(std::size_t index, int thread) const {
    const Runs& runs = _runs[index];
    return runs.firstStarted && !runs.secondTaken && (_threads == 1 || _report.games[index].firstThread != thread);
  }
  // The second run of the first still under way that started earliest; with `longOnly` only one
  // whose first has outlasted kLongRun medians.
  std::optional<std::size_t> _longestRunningTwin(int thread, Clock::time_point now, bool longOnly) const {
    if (longOnly && _finished.size() < kRunsForAMedian) return std::nullopt;
    // The upper middle of an even count: of 8 times, the fifth smallest.
    const double median = _finished.empty() ? 0 : _finished[_finished.size() / 2];
    std::optional<std::size_t> earliest;
    for (std::size_t index = 0; index < _nextFirst; ++index) {
      const Runs& runs = _runs[index];
      if (!_mayTakeSecond(index, thread) || runs.firstSeconds) continue;
      // With a median of 2 s a first run counts as long once it has gone on for 8 s.
      if (longOnly && std::chrono::duration<double>(now - *runs.firstStarted).count() < kLongRun * median) continue;
      if (!earliest || *runs.firstStarted < *_runs[*earliest].firstStarted) earliest = index;
    }
    return earliest;
  }
  // The caller holds the mutex.
  Run _takeSecond(std::size_t index, int thread) {
    _runs[index].secondTaken = true;
    _report.games[index].secondThread = thread;
    return Run{index, true};
  }

  std::mutex _mutex;
  MatchSeriesReport& _report;
  std::vector<Runs> _runs;
  std::size_t _nextFirst = 0;
  // How long each finished run took, in order.
  std::vector<double> _finished;
  int _threads = 1;
};

double seriesSecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Counts the calling thread only, so both readings of a difference have to be taken on the worker
// itself.
double seriesThreadCpuSeconds() {
  timespec used{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
  return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) * 1e-9;
}

}  // namespace

// 36 s of matches in 10 s of wall time give 3.6.
double MatchSeriesReport::busyThreads() const {
  if (wallSeconds <= 0) return 0;
  return busySeconds / wallSeconds;
}

MatchSeriesReport runMatchSeries(const HeadlessCatalogue& catalogue, const MatchSeriesOptions& options) {
  MatchSeriesReport report;
  // A count of 0 or less becomes 1, or nobody would drain the queue.
  report.threads = std::max(1, options.threads);
  const auto pairings = seriesPairings(catalogue, options);
  // Sized before the threads start, since the workers keep references to its elements, which a
  // later resize could move.
  report.games.resize(pairings.size());
  for (std::size_t i = 0; i < pairings.size(); ++i) {
    MatchSeriesGame& game = report.games[i];
    // The same sum as in seriesPairings, so the seed and the sides chosen from it belong together.
    game.seed = options.seed + i;
    game.player1 = pairings[i].first->id;
    game.player2 = pairings[i].second->id;
  }
  installHeadlessLogWatch();

  SeriesRunQueue queue(report, report.threads);
  // Each worker adds to its own slot, so these need no lock; they are read after the join.
  std::vector<double> busy(static_cast<std::size_t>(report.threads), 0.0);
  std::vector<double> cpu(static_cast<std::size_t>(report.threads), 0.0);
  std::vector<double> doneAfter(static_cast<std::size_t>(report.threads), 0.0);
  const auto started = std::chrono::steady_clock::now();
  std::vector<std::thread> workers;
  for (int thread = 0; thread < report.threads; ++thread) {
    // The thread number is captured by value because the loop goes on changing it; the rest can go
    // by reference since this function joins the workers before it returns.
    workers.emplace_back([&, thread] {
      while (const std::optional<SeriesRunQueue::Run> run = queue.take(thread)) {
        // Two threads can hold the same game at once, but one writes first and firstSeconds and
        // the other second and secondSeconds.
        MatchSeriesGame& game = report.games[run->game];
        const HeadlessMatchOptions match{.seed = game.seed,
                                         .player1 = pairings[run->game].first,
                                         .player2 = pairings[run->game].second,
                                         .turnCap = options.turnCap};
        const auto playing = std::chrono::steady_clock::now();
        const double cpuBefore = seriesThreadCpuSeconds();
        (run->second ? game.second : game.first) = playHeadlessMatch(catalogue, match);
        const double took = seriesSecondsSince(playing);
        queue.finished(*run, took);
        (run->second ? game.secondSeconds : game.firstSeconds) = took;
        busy[static_cast<std::size_t>(thread)] += took;
        cpu[static_cast<std::size_t>(thread)] += seriesThreadCpuSeconds() - cpuBefore;
      }
      // Taken when the queue has turned the worker away, so the gap up to the wall time is its
      // idle tail.
      doneAfter[static_cast<std::size_t>(thread)] = seriesSecondsSince(started);
    });
  }
  for (std::thread& worker : workers) worker.join();
  report.wallSeconds = seriesSecondsSince(started);
  for (const double seconds : busy) report.busySeconds += seconds;
  for (const double seconds : cpu) report.cpuSeconds += seconds;
  // Threads done after 10, 9 and 7 s of a 10 s series add 0 + 1 + 3 = 4 s.
  for (const double seconds : doneAfter) report.idleAtEndSeconds += report.wallSeconds - seconds;

  // Walking the games after the join keeps the problems in seed order, whatever order the matches
  // ended in.
  for (const MatchSeriesGame& game : report.games) {
    const std::string name = fmt::format("seed {} ({} vs {})", game.seed, game.player1, game.player2);
    if (game.first.actionLogHash != game.second.actionLogHash)
      report.problems.push_back(fmt::format("{}: action-log hash {:016x} on thread {}, {:016x} on thread {}", name,
                                            game.first.actionLogHash, game.firstThread, game.second.actionLogHash,
                                            game.secondThread));
    if (game.first.fingerprint != game.second.fingerprint)
      report.problems.push_back(fmt::format("{}: fingerprint {:016x} on thread {}, {:016x} on thread {}", name,
                                            game.first.fingerprint, game.firstThread, game.second.fingerprint,
                                            game.secondThread));
    for (const HeadlessMatchResult* run : {&game.first, &game.second}) {
      if (run->capped) report.problems.push_back(fmt::format("{}: capped at turn {}", name, run->turns));
      if (!run->failure.empty()) report.problems.push_back(fmt::format("{}: {}", name, run->failure));
      for (const std::string& line : run->exceptionLines) report.problems.push_back(fmt::format("{}: {}", name, line));
      // Capped and failed runs are left out here because they have been reported just above.
      if (!run->capped && run->failure.empty() && !run->winner && !run->draw)
        report.problems.push_back(fmt::format("{}: ended without a result at turn {}", name, run->turns));
    }
  }
  return report;
}

// Counts both runs of a seed, so one seed adds 2 to its row's matches, and the decision times of
// both go into the percentiles.
std::string formatMatchSeries(const MatchSeriesReport& report) {
  struct Row {
    int matches = 0;
    int player1Wins = 0;
    int player2Wins = 0;
    int draws = 0;
    int capped = 0;
    double turns = 0;
    double decisions = 0;
  };
  // Keyed by the printed pair: the rows come out sorted by that text, and A against B has a row
  // apart from B against A.
  std::map<std::string, Row> rows;
  std::vector<double> mainPhase;
  std::vector<double> battleUnit;
  for (const MatchSeriesGame& game : report.games) {
    Row& row = rows[fmt::format("{} vs {}", game.player1, game.player2)];
    for (const HeadlessMatchResult* run : {&game.first, &game.second}) {
      ++row.matches;
      if (run->winner == Player::player1) ++row.player1Wins;
      if (run->winner == Player::player2) ++row.player2Wins;
      if (run->draw) ++row.draws;
      if (run->capped) ++row.capped;
      row.turns += run->turns;
      row.decisions += run->decisions();
      mainPhase.insert(mainPhase.end(), run->mainPhaseMicros.begin(), run->mainPhaseMicros.end());
      battleUnit.insert(battleUnit.end(), run->battleUnitMicros.begin(), run->battleUnitMicros.end());
    }
  }
  std::string out = fmt::format("{:<64} {:>7} {:>7} {:>7} {:>5} {:>6} {:>6} {:>9}\n", "player 1 vs player 2", "matches",
                                "p1 wins", "p2 wins", "draws", "capped", "turns", "decisions");
  // A row exists only once a run has been added to it, so the means do not divide by zero.
  for (const auto& [pair, row] : rows)
    out += fmt::format("{:<64} {:>7} {:>7} {:>7} {:>5} {:>6} {:>6.1f} {:>9.1f}\n", pair, row.matches, row.player1Wins,
                       row.player2Wins, row.draws, row.capped, row.turns / row.matches, row.decisions / row.matches);
  out += fmt::format("{} matches ({} seeds twice) on {} threads in {:.2f} s: {:.2f} matches per second per core\n",
                     report.played(), report.games.size(), report.threads, report.wallSeconds, report.ratePerCore());
  out += fmt::format("threads in a match at once: {:.2f} of {} on average ({:.2f} s of matches in {:.2f} s)\n",
                     report.busyThreads(), report.threads, report.busySeconds, report.wallSeconds);
  double longest = 0;
  for (const MatchSeriesGame& game : report.games) longest = std::max({longest, game.firstSeconds, game.secondSeconds});
  out += fmt::format(
      "threads: {:.2f} s on a processor of the {:.2f} s in matches; {:.2f} s idle with no run left to take; "
      "longest run {:.2f} s\n",
      report.cpuSeconds, report.busySeconds, report.idleAtEndSeconds, longest);
  // The times come in microseconds and are shown in milliseconds; a share of 1.0 picks the last
  // sorted value, the maximum.
  const auto percentiles = [](const char* name, const std::vector<double>& micros) {
    return fmt::format("{} decisions ({}): p50 {:.2f} ms, p95 {:.2f} ms, max {:.2f} ms\n", name, micros.size(),
                       seriesPercentile(micros, 0.5) / 1000, seriesPercentile(micros, 0.95) / 1000,
                       seriesPercentile(micros, 1.0) / 1000);
  };
  out += percentiles("main-phase", mainPhase);
  out += percentiles("battle-unit", battleUnit);
  for (const std::string& problem : report.problems) out += "PROBLEM " + problem + "\n";
  return out;
}

// Compares the two series by rate, where 6 matches a second against 2 give 3x, and by processor
// time a match, where 120 ms against 100 ms give +20 %. A comparison whose one-thread figure is 0
// prints 0 and skips the division.
std::string formatThroughputAgainstOneThread(const MatchSeriesReport& threaded, const MatchSeriesReport& oneThread) {
  const double against = oneThread.rate() > 0 ? threaded.rate() / oneThread.rate() : 0;
  // Processor time a match took on each, so a match made dearer by its neighbours shows.
  const double perMatch = threaded.played() > 0 ? threaded.cpuSeconds / threaded.played() : 0;
  const double perMatchAlone = oneThread.played() > 0 ? oneThread.cpuSeconds / oneThread.played() : 0;
  return fmt::format(
      "throughput: {:.2f} matches a second on {} threads, {:.2f} on one thread: {:.2f}x one thread's; "
      "{:.1f} ms of a processor a match on {} threads, {:.1f} ms on one ({:+.0f} %)\n",
      threaded.rate(), threaded.threads, oneThread.rate(), against, perMatch * 1000, threaded.threads,
      perMatchAlone * 1000, perMatchAlone > 0 ? (perMatch / perMatchAlone - 1) * 100 : 0.0);
}

}  // namespace zv::test
