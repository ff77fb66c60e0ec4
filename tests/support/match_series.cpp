#include "support/match_series.h"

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

double MatchSeriesReport::ratePerCore() const {
  if (wallSeconds <= 0 || threads <= 0) return 0;
  return static_cast<double>(played()) / wallSeconds / threads;
}

double seriesPercentile(std::vector<double> values, double share) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const double rank = std::ceil(share * static_cast<double>(values.size()));
  const std::size_t index = rank < 1 ? 0 : static_cast<std::size_t>(rank) - 1;
  return values[std::min(index, values.size() - 1)];
}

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

// The runs of a series as one queue that idle threads take from: every seed's first run in seed
// order, then every second run. A thread takes the earliest run it may play; a second run may not
// go to the thread that played the first (with one thread it may). Every first run is taken before
// any second run, so a second run always knows its first thread.
class SeriesRunQueue {
 public:
  SeriesRunQueue(MatchSeriesReport& report, int threads)
      : _report(report), _taken(report.games.size() * 2, false), _threads(threads) {}

  struct Run {
    std::size_t game = 0;
    bool second = false;
  };

  std::optional<Run> take(int thread) {
    const std::lock_guard lock(_mutex);
    const std::size_t games = _report.games.size();
    for (std::size_t slot = _next; slot < _taken.size(); ++slot) {
      if (_taken[slot]) continue;
      const bool second = slot >= games;
      const std::size_t index = second ? slot - games : slot;
      MatchSeriesGame& game = _report.games[index];
      if (second && _threads > 1 && game.firstThread == thread) continue;
      _taken[slot] = true;
      while (_next < _taken.size() && _taken[_next]) ++_next;
      (second ? game.secondThread : game.firstThread) = thread;
      return Run{index, second};
    }
    return std::nullopt;
  }

 private:
  std::mutex _mutex;
  MatchSeriesReport& _report;
  std::vector<bool> _taken;
  std::size_t _next = 0;
  int _threads = 1;
};

double seriesSecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

double MatchSeriesReport::speedUp() const {
  if (wallSeconds <= 0) return 0;
  return busySeconds / wallSeconds;
}

MatchSeriesReport runMatchSeries(const HeadlessCatalogue& catalogue, const MatchSeriesOptions& options) {
  MatchSeriesReport report;
  report.threads = std::max(1, options.threads);
  const auto pairings = seriesPairings(catalogue, options);
  report.games.resize(pairings.size());
  for (std::size_t i = 0; i < pairings.size(); ++i) {
    MatchSeriesGame& game = report.games[i];
    game.seed = options.seed + i;
    game.player1 = pairings[i].first->id;
    game.player2 = pairings[i].second->id;
  }
  installHeadlessLogWatch();

  SeriesRunQueue queue(report, report.threads);
  std::vector<double> busy(static_cast<std::size_t>(report.threads), 0.0);
  const auto started = std::chrono::steady_clock::now();
  std::vector<std::thread> workers;
  for (int thread = 0; thread < report.threads; ++thread) {
    workers.emplace_back([&, thread] {
      while (const std::optional<SeriesRunQueue::Run> run = queue.take(thread)) {
        MatchSeriesGame& game = report.games[run->game];
        const HeadlessMatchOptions match{.seed = game.seed,
                                         .player1 = pairings[run->game].first,
                                         .player2 = pairings[run->game].second,
                                         .turnCap = options.turnCap};
        const auto playing = std::chrono::steady_clock::now();
        (run->second ? game.second : game.first) = playHeadlessMatch(catalogue, match);
        busy[static_cast<std::size_t>(thread)] += seriesSecondsSince(playing);
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  report.wallSeconds = seriesSecondsSince(started);
  for (const double seconds : busy) report.busySeconds += seconds;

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
      if (!run->capped && run->failure.empty() && !run->winner && !run->draw)
        report.problems.push_back(fmt::format("{}: ended without a result at turn {}", name, run->turns));
    }
  }
  return report;
}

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
  for (const auto& [pair, row] : rows)
    out += fmt::format("{:<64} {:>7} {:>7} {:>7} {:>5} {:>6} {:>6.1f} {:>9.1f}\n", pair, row.matches, row.player1Wins,
                       row.player2Wins, row.draws, row.capped, row.turns / row.matches, row.decisions / row.matches);
  out += fmt::format("{} matches ({} seeds twice) on {} threads in {:.2f} s: {:.2f} matches per second per core\n",
                     report.played(), report.games.size(), report.threads, report.wallSeconds, report.ratePerCore());
  out += fmt::format("speed-up over one thread: {:.2f}x ({:.2f} s of matches in {:.2f} s)\n", report.speedUp(),
                     report.busySeconds, report.wallSeconds);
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

}  // namespace zv::test
