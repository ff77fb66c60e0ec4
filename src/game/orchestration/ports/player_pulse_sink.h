#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "game/core/models/game_enums.h"

namespace zv {

// The player portraits as the match sees them: a flash of colour (0xAARRGGBB) with an optional
// caption on one side's portrait, for gold spent or won and spells that target a player. Nothing
// is read back. The portrait pulse controller implements this; tests record the calls.
class PlayerPulseSink {
 public:
  virtual ~PlayerPulseSink() = default;

  virtual void pulse(Player player, std::uint32_t color, std::optional<std::string> label, std::int64_t durationMs) = 0;
  // "-<amount> Gold" in gold, shorter than a plain pulse.
  virtual void pulseGoldSpent(Player player, int amount) = 0;
};

}  // namespace zv
