// Plays computer-versus-computer matches headless on a few threads and prints, by pair of
// personalities, the results, then the rate, how many threads were in a match at once and the decision
// time percentiles. Every seed is played twice on two threads, which take the matches from one queue as
// they come free; a hash mismatch, an exception line or a capped match fails the run. The cards
// are read from the asset files once, before the threads start.
//
//   zv_match_runner --matches 40 --threads 4 --seed 1 [--personalities a,b,...] [--turn-cap 150] [--list]
//                   [--messages S] [--against-one-thread]
//
// --list adds one line a seed: its pair, result, turns, how it ended, action-log hash, final fingerprint
// and how long each of its two runs took.
// --messages S plays seed S of the series once more with the engine log on the console, then prints its
// match messages, to read how it went.
// --against-one-thread plays the same series on one thread first and prints the threads' throughput against
// it, and the processor time a match took on each.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/log/log.h"
#include "game/core/models/game_enums.h"
#include "support/headless_match.h"
#include "support/match_series.h"

namespace {

constexpr std::string_view kRunnerUsage =
    "usage: zv_match_runner [--matches N] [--threads T] [--seed S] [--personalities a,b,...] [--turn-cap C] "
    "[--list] [--messages S] [--against-one-thread]\n";

std::string runnerResult(const zv::test::HeadlessMatchResult& result) {
  if (result.capped) return "capped";
  if (result.draw) return "draw";
  if (result.winner) return std::string(zv::kPlayerTable.name(*result.winner)) + " wins";
  return "no result";
}

std::vector<std::string> runnerSplit(const std::string& text) {
  std::vector<std::string> parts;
  std::string part;
  for (const char c : text) {
    if (c == ',') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

}  // namespace

int main(int argc, char** argv) {
  zv::test::MatchSeriesOptions options;
  bool list = false;
  bool againstOneThread = false;
  std::optional<std::uint64_t> messagesSeed;
  try {
    for (int i = 1; i < argc; ++i) {
      const std::string_view flag = argv[i];
      if (flag == "--help" || flag == "-h") {
        std::fputs(kRunnerUsage.data(), stdout);
        return 0;
      }
      if (flag == "--list") {
        list = true;
        continue;
      }
      if (flag == "--against-one-thread") {
        againstOneThread = true;
        continue;
      }
      if (i + 1 >= argc) throw std::invalid_argument("missing value after " + std::string(flag));
      const std::string value = argv[++i];
      if (flag == "--matches") {
        options.matches = std::stoi(value);
      } else if (flag == "--threads") {
        options.threads = std::stoi(value);
      } else if (flag == "--seed") {
        options.seed = std::stoull(value);
      } else if (flag == "--personalities") {
        options.personalities = runnerSplit(value);
      } else if (flag == "--turn-cap") {
        options.turnCap = std::stoi(value);
      } else if (flag == "--messages") {
        messagesSeed = std::stoull(value);
      } else {
        throw std::invalid_argument("unknown option " + std::string(flag));
      }
    }
    if (options.matches < 1 || options.threads < 1 || options.turnCap < 1)
      throw std::invalid_argument("--matches, --threads and --turn-cap must be at least 1");
  } catch (const std::exception& error) {
    std::fprintf(stderr, "zv_match_runner: %s\n%s", error.what(), kRunnerUsage.data());
    return 2;
  }

  try {
    // Cards, decks and personalities load once, before the threads start; then they are only read.
    const auto loading = std::chrono::steady_clock::now();
    const auto catalogue = zv::test::HeadlessCatalogue::load();
    std::printf("catalogue loaded in %.2f s\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - loading).count());
    std::optional<zv::test::MatchSeriesReport> oneThread;
    if (againstOneThread && options.threads > 1) {
      zv::test::MatchSeriesOptions alone = options;
      alone.threads = 1;
      oneThread = zv::test::runMatchSeries(*catalogue, alone);
    }
    const zv::test::MatchSeriesReport report = zv::test::runMatchSeries(*catalogue, options);
    if (list) {
      for (const zv::test::MatchSeriesGame& game : report.games)
        std::printf("seed %llu: %s vs %s, %s at turn %d (%s), hash %016llx, fingerprint %016llx, %.3f s and %.3f s\n",
                    static_cast<unsigned long long>(game.seed), game.player1.c_str(), game.player2.c_str(),
                    runnerResult(game.first).c_str(), game.first.turns, game.first.reason.c_str(),
                    static_cast<unsigned long long>(game.first.actionLogHash),
                    static_cast<unsigned long long>(game.first.fingerprint), game.firstSeconds, game.secondSeconds);
    }
    std::fputs(zv::test::formatMatchSeries(report).c_str(), stdout);
    if (oneThread) {
      std::fputs(zv::test::formatThroughputAgainstOneThread(report, *oneThread).c_str(), stdout);
      for (const std::string& problem : oneThread->problems)
        std::printf("PROBLEM on one thread: %s\n", problem.c_str());
    }
    if (messagesSeed) {
      const auto pairings = zv::test::seriesPairings(*catalogue, options);
      if (*messagesSeed < options.seed || *messagesSeed - options.seed >= pairings.size())
        throw std::invalid_argument("--messages names a seed outside the series");
      const auto& [player1, player2] = pairings[*messagesSeed - options.seed];
      // The replay's engine log goes to the console, its messages follow at the end.
      zv::log::Logger::instance().setConsoleEnabled(true);
      const zv::test::HeadlessMatchResult replay = zv::test::playHeadlessMatch(
          *catalogue,
          {.seed = *messagesSeed, .player1 = player1, .player2 = player2, .turnCap = options.turnCap, .traced = true});
      for (const std::string& line : replay.messages) std::printf("%s\n", line.c_str());
    }
    return report.problems.empty() && (!oneThread || oneThread->problems.empty()) ? 0 : 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "zv_match_runner: %s\n", error.what());
    return 1;
  }
}
