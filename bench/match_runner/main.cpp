// Plays computer-versus-computer matches headless on a few threads and prints, by pair of
// personalities, the results, then the rate and the decision time percentiles. Every seed is
// played twice on two threads; a hash mismatch, an exception line or a capped match fails the run.
//
//   zv_match_runner --matches 40 --threads 4 --seed 1 [--personalities a,b,...] [--turn-cap 150]
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "support/headless_match.h"
#include "support/match_series.h"

namespace {

constexpr std::string_view kRunnerUsage =
    "usage: zv_match_runner [--matches N] [--threads T] [--seed S] [--personalities a,b,...] [--turn-cap C]\n";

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
  try {
    for (int i = 1; i < argc; ++i) {
      const std::string_view flag = argv[i];
      if (flag == "--help" || flag == "-h") {
        std::fputs(kRunnerUsage.data(), stdout);
        return 0;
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
    const auto catalogue = zv::test::HeadlessCatalogue::load();
    const zv::test::MatchSeriesReport report = zv::test::runMatchSeries(*catalogue, options);
    std::fputs(zv::test::formatMatchSeries(report).c_str(), stdout);
    return report.problems.empty() ? 0 : 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "zv_match_runner: %s\n", error.what());
    return 1;
  }
}
