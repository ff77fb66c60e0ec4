#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/core/models/game_enums.h"
#include "game/orchestration/ports/player_pulse_sink.h"

namespace zv::test {

// One portrait pulse as the presentation was asked to show it.
struct Pulse {
  Player player;
  std::uint32_t color;
  std::optional<std::string> label;
  std::int64_t durationMs;
  bool operator==(const Pulse&) const = default;
};

// Keeps every pulse in the order asked; gold spent is kept as the pulse the portrait shows for it.
class RecordingPulses : public PlayerPulseSink {
 public:
  void pulse(Player player, std::uint32_t color, std::optional<std::string> label, std::int64_t durationMs) override {
    pulses.push_back({player, color, std::move(label), durationMs});
  }
  void pulseGoldSpent(Player player, int amount) override {
    pulses.push_back({player, 0xFFFFD700, "-" + std::to_string(amount) + " Gold", 700});
  }
  std::vector<Pulse> pulses;
};

}  // namespace zv::test
