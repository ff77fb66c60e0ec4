/*
 * Sums in 64 bits; an empty pile scores 0, and white 3 with black 5 gives -2.
 */
#include "game/core/rules/karma_balance.h"

namespace zv {

std::int64_t karmaScore(std::span<const CardRef> cards) {
  std::int64_t score = 0;
  for (const CardRef& card : cards) {
    if (card->karma == "white") score += card->cost;
    if (card->karma == "black") score -= card->cost;
  }
  return score;
}

}  // namespace zv
