#include "game/story/duel_progress.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

#include "core/platform/preferences.h"

namespace zv {
namespace {

constexpr std::int64_t kCurveLevels = 100;

Task<void> writeProgress(std::int64_t level, std::int64_t exp) {
  try {
    auto& preferences = Preferences::instance();
    preferences.setInt(DuelProgress::kLevelKey, level);
    preferences.setInt(DuelProgress::kExpKey, exp);
  } catch (const std::exception&) {
    // The progress is saved again after the next duel.
  }
  co_return;
}

}  // namespace

std::int64_t DuelProgress::expForLevel(std::int64_t level) {
  const std::int64_t steps = std::clamp<std::int64_t>(level, 1, kCurveLevels) - 1;
  return std::llround(100.0 * std::pow(1.1, static_cast<double>(steps)));
}

std::int64_t DuelProgress::addExp(std::int64_t amount) {
  if (amount <= 0) return 0;
  if (__builtin_add_overflow(exp, amount, &exp)) exp = std::numeric_limits<std::int64_t>::max();
  std::int64_t gained = 0;
  while (level < kCurveLevels && exp >= expForLevel(level)) {
    exp -= expForLevel(level);
    ++level;
    ++gained;
  }
  // Past the curve every level costs the same, so a large amount climbs in one step instead of a
  // loop of millions.
  const std::int64_t flat = expForLevel(kCurveLevels);
  if (level >= kCurveLevels && exp >= flat) {
    const std::int64_t levels = exp / flat;
    exp -= levels * flat;
    level += levels;
    gained += levels;
  }
  return gained;
}

Task<DuelProgress> DuelProgress::load() {
  DuelProgress progress;
  try {
    const auto& preferences = Preferences::instance();
    const auto level = preferences.getInt(kLevelKey);
    const auto exp = preferences.getInt(kExpKey);
    // A key that holds something other than an integer spoils the whole progress.
    const bool wellFormed = (level || !preferences.contains(kLevelKey)) && (exp || !preferences.contains(kExpKey));
    if (wellFormed) {
      progress.level = std::clamp<std::int64_t>(level.value_or(1), 1, kMaxLevel);
      progress.exp = std::clamp<std::int64_t>(exp.value_or(0), 0, kMaxExp);
    }
  } catch (const std::exception&) {
    progress = DuelProgress{};
  }
  co_return progress;
}

Task<void> DuelProgress::save() const { return writeProgress(level, exp); }

}  // namespace zv
