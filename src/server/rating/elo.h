#pragma once

#include <cstdint>
#include <string>

namespace zv::server {

// Every account starts here, in the lowest tier.
inline constexpr std::int64_t kStartingElo = 1000;
// How far one match moves a rating at most.
inline constexpr std::int64_t kEloK = 32;

// What a finished match meant for one seat.
enum class MatchOutcome { win, loss, draw };

// The chance the Elo model gives a player rated `rating` against one rated `opponent`.
double expectedScore(std::int64_t rating, std::int64_t opponent);

// The rating after one match with K 32, rounded to the nearest whole point.
std::int64_t ratingAfter(std::int64_t rating, std::int64_t opponent, MatchOutcome outcome);

// The tier a rating shows in the profile: "Bronze" below 1200, then "Silver", "Gold",
// "Platinum" and "Diamond" every 200 points, and "Master" from 2000.
std::string rankTierFor(std::int64_t rating);

// How far apart two ratings may be for the queue to pair them, after the searcher has waited
// `waitedMs`: 100 at first, 50 more every 10 s, at most 1000. A longer wait finds a match sooner.
std::int64_t eloRangeAfterWait(std::int64_t waitedMs);

}  // namespace zv::server
