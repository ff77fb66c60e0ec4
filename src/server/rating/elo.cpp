/*
 * Turns match results into rating changes, ratings into tier names and waiting time into a pairing
 * range. All of it is pure arithmetic on the arguments and the constants here, with no state kept
 * between calls.
 */
#include "server/rating/elo.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace zv::server {

namespace {

constexpr std::int64_t kInitialEloRange = 100;
constexpr std::int64_t kEloRangeStep = 50;
constexpr std::int64_t kEloRangeStepMs = 10'000;
constexpr std::int64_t kMaxEloRange = 1000;

// The lowest rating of each tier, highest first.
constexpr std::array<std::pair<std::int64_t, const char*>, 5> kTiers{
    {{2000, "Master"}, {1800, "Diamond"}, {1600, "Platinum"}, {1400, "Gold"}, {1200, "Silver"}}};

double scoreOf(MatchOutcome outcome) {
  switch (outcome) {
    case MatchOutcome::win:
      return 1.0;
    case MatchOutcome::loss:
      return 0.0;
    case MatchOutcome::draw:
      return 0.5;
  }
  return 0.5;
}

}  // namespace

double expectedScore(std::int64_t rating, std::int64_t opponent) {
  return 1.0 / (1.0 + std::pow(10.0, static_cast<double>(opponent - rating) / 400.0));
}

// A player of 1000 facing one of 1400 is expected to score about 0.09, so a win adds 29 points and
// a loss takes 3.
std::int64_t ratingAfter(std::int64_t rating, std::int64_t opponent, MatchOutcome outcome) {
  const auto change = static_cast<double>(kEloK) * (scoreOf(outcome) - expectedScore(rating, opponent));
  return rating + static_cast<std::int64_t>(std::lround(change));
}

std::string rankTierFor(std::int64_t rating) {
  for (const auto& [lowest, name] : kTiers) {
    if (rating >= lowest) return name;
  }
  return "Bronze";
}

std::int64_t eloRangeAfterWait(std::int64_t waitedMs) {
  const auto steps = std::max<std::int64_t>(waitedMs, 0) / kEloRangeStepMs;
  // Steps are capped before the multiplication, so a huge wait cannot overflow. A wait of 25,000
  // ms has 2 full steps and gives 200.
  return std::min(kMaxEloRange, kInitialEloRange + kEloRangeStep * std::min<std::int64_t>(steps, kMaxEloRange));
}

}  // namespace zv::server
