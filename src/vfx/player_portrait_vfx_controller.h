#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/async/broadcast.h"
#include "core/async/scheduler.h"
#include "core/color/argb.h"
#include "game/core/models/game_enums.h"
#include "game/orchestration/ports/player_pulse_sink.h"

namespace zv {

// A short flash of colour, with an optional caption, on one player's portrait: gold spent or won,
// a spell that targets the player.
struct PlayerPulseEvent {
  Player player = Player::player1;
  Argb color = kOpaqueWhite;
  std::int64_t durationMs = 900;
  std::optional<std::string> label{};

  bool operator==(const PlayerPulseEvent&) const = default;
};

// Passes portrait pulses from the match to the player panels. It keeps nothing: each call emits
// one event, delivered after the calling step to the listeners subscribed by then; a pulse nobody
// listens to is lost. A match may be handed its own; the app's shown match uses `instance`.
class PlayerPortraitVfxController final : public PlayerPulseSink {
 public:
  static constexpr std::int64_t kDefaultPulseMs = 900;
  static constexpr std::int64_t kGoldSpentPulseMs = 700;
  static constexpr Argb kGoldColor = 0xFFFFD700;

  explicit PlayerPortraitVfxController(Scheduler& scheduler);
  PlayerPortraitVfxController(const PlayerPortraitVfxController&) = delete;  // listeners belong to one channel
  PlayerPortraitVfxController& operator=(const PlayerPortraitVfxController&) = delete;

  // The process-wide controller, made on first use over the scheduler `configureInstance` gave.
  static PlayerPortraitVfxController& instance();
  static void configureInstance(Scheduler& scheduler);
  // Tests: forgets the process-wide controller, its listeners and its scheduler.
  static void resetInstance();

  void pulse(Player player, Argb color, std::optional<std::string> label = std::nullopt,
             std::int64_t durationMs = kDefaultPulseMs) override;
  // "-<amount> Gold" in gold, for kGoldSpentPulseMs.
  void pulseGoldSpent(Player player, int amount) override;

  Broadcast<PlayerPulseEvent>& events() { return _events; }

 private:
  Broadcast<PlayerPulseEvent> _events;
};

}  // namespace zv
