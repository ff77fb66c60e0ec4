#pragma once

#include <cstdint>
#include <string_view>

#include "core/async/task.h"

namespace zv {

// The campaign player's duel level and the experience gathered within it. It lives in two
// preferences of its own, apart from the world save, so a new world keeps the level.
struct DuelProgress {
  static constexpr std::string_view kLevelKey = "duel_level_v1";
  static constexpr std::string_view kExpKey = "duel_exp_v1";
  static constexpr std::int64_t kMaxLevel = 1000;
  static constexpr std::int64_t kMaxExp = std::int64_t{1} << 30;

  std::int64_t level = 1;
  std::int64_t exp = 0;

  // The experience `level` needs: 100 × 1.1^(level − 1), rounded, with the exponent held to
  // 0..99, so every level from 100 on needs 1,252,783.
  static std::int64_t expForLevel(std::int64_t level);
  // The whole requirement of the current level, not the part still missing.
  std::int64_t expToNext() const { return expForLevel(level); }
  // Adds experience and climbs as many levels as it pays for; answers the levels gained. Nothing
  // happens for 0 or less. Neither value is capped here: `load` brings them back into range.
  std::int64_t addExp(std::int64_t amount);

  // Read from the process-wide preferences: the level held to 1..1000 and the experience to
  // 0..2^30. Absent keys read as level 1 and no experience; a store that fails, or a value that is
  // not an integer, gives a new progress. Never fails.
  static Task<DuelProgress> load();
  // Writes the level, then the experience, to the process-wide preferences. A failed write is
  // dropped without a word.
  Task<void> save() const;

  bool operator==(const DuelProgress&) const = default;
};

}  // namespace zv
