/*
 * Turns pulse requests into events on a broadcast, and keeps one shared controller for the
 * process. The shared state is a scheduler pointer and a lazily built controller:
 * configureInstance has to run before the first instance call, and resetInstance clears both,
 * after which the scheduler must be given again.
 */
#include "vfx/player_portrait_vfx_controller.h"

#include <cassert>
#include <memory>
#include <utility>

#include <fmt/format.h>

namespace zv {
namespace {

struct PlayerPortraitVfxControllerProcessWide {
  Scheduler* scheduler = nullptr;
  std::unique_ptr<PlayerPortraitVfxController> controller;
};

PlayerPortraitVfxControllerProcessWide& playerPortraitVfxControllerProcessWide() {
  static PlayerPortraitVfxControllerProcessWide state;
  return state;
}

}  // namespace

PlayerPortraitVfxController::PlayerPortraitVfxController(Scheduler& scheduler) : _events(scheduler) {}

PlayerPortraitVfxController& PlayerPortraitVfxController::instance() {
  auto& state = playerPortraitVfxControllerProcessWide();
  if (!state.controller) {
    assert(state.scheduler != nullptr && "configureInstance before the first use");
    state.controller = std::make_unique<PlayerPortraitVfxController>(*state.scheduler);
  }
  return *state.controller;
}

void PlayerPortraitVfxController::configureInstance(Scheduler& scheduler) {
  // Only the pointer is stored, so the scheduler stays owned by the caller. A controller already
  // built keeps the scheduler it was made with; a new one counts only after resetInstance.
  playerPortraitVfxControllerProcessWide().scheduler = &scheduler;
}

void PlayerPortraitVfxController::resetInstance() {
  auto& state = playerPortraitVfxControllerProcessWide();
  state.controller.reset();
  state.scheduler = nullptr;
}

void PlayerPortraitVfxController::pulse(Player player, Argb color, std::optional<std::string> label,
                                        std::int64_t durationMs) {
  _events.emit(PlayerPulseEvent{.player = player, .color = color, .durationMs = durationMs, .label = std::move(label)});
}

void PlayerPortraitVfxController::pulseGoldSpent(Player player, int amount) {
  pulse(player, kGoldColor, fmt::format("-{} Gold", amount), kGoldSpentPulseMs);
}

}  // namespace zv
