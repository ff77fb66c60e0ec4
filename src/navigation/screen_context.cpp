/*
 * Makes the two kinds of per-visit generator source, both deriving the generator from a seed and
 * the purpose; the clock-seeded one keeps a reference to the scheduler, which must outlive it.
 */
#include "navigation/screen_context.h"

#include <memory>

#include "core/async/scheduler.h"

namespace zv {

ScreenRandomSource clockSeededRandom(Scheduler& scheduler) {
  // Copies of the returned function share this counter, so two calls within one microsecond still
  // get different seeds.
  auto visits = std::make_shared<std::uint64_t>(0);
  return [&scheduler, visits](std::string_view purpose) {
    const auto seed = static_cast<std::uint64_t>(scheduler.epochMicros()) ^ (++*visits * 0x9E3779B97F4A7C15ULL);
    return Random::derive(seed, purpose);
  };
}

ScreenRandomSource fixedRandom(std::uint64_t seed) {
  return [seed](std::string_view purpose) { return Random::derive(seed, purpose); };
}

}  // namespace zv
