/*
 * Sends pulses for a player's portrait and checks what listeners receive. A pulse is not handed
 * over during the call: it waits for the scheduler's microtasks, so each test runs them before it
 * looks at the result. The fixture collects events in a list from construction on, and the last
 * test does the same with the process-wide controller.
 */
#include "vfx/player_portrait_vfx_controller.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/async/virtual_scheduler.h"

namespace zv {
namespace {

class PlayerPortraitVfxControllerTest : public ::testing::Test {
 protected:
  PlayerPortraitVfxControllerTest() {
    sub = pulses.events().listen([this](const PlayerPulseEvent& event) { heard.push_back(event); });
  }

  VirtualScheduler scheduler;
  PlayerPortraitVfxController pulses{scheduler};
  std::vector<PlayerPulseEvent> heard;
  // Declared after the list, so it is destroyed before the list its callback writes to.
  Subscription sub;
};

TEST_F(PlayerPortraitVfxControllerTest, GoldSpentIsAShortGoldPulseWithItsAmount) {
  pulses.pulseGoldSpent(Player::player1, 12);
  EXPECT_TRUE(heard.empty());  // delivered after the step that sent it
  scheduler.runMicrotasks();
  EXPECT_EQ(heard, (std::vector<PlayerPulseEvent>{{Player::player1, 0xFFFFD700, 700, "-12 Gold"}}));
}

TEST_F(PlayerPortraitVfxControllerTest, PulsesArriveInOrderWithTheirOwnOrTheDefaultDuration) {
  // No duration is given here, so the default of 900 applies; the second pulse brings its own 1500
  // and no text.
  pulses.pulse(Player::player2, 0xFFFFD700, "+5 Stolen");
  pulses.pulse(Player::player1, 0xFF00FF00, std::nullopt, 1500);
  scheduler.runMicrotasks();
  EXPECT_EQ(heard, (std::vector<PlayerPulseEvent>{{Player::player2, 0xFFFFD700, 900, "+5 Stolen"},
                                                  {Player::player1, 0xFF00FF00, 1500, std::nullopt}}));
}

TEST_F(PlayerPortraitVfxControllerTest, ALateListenerGetsNothingOfWhatWasSentBefore) {
  pulses.pulseGoldSpent(Player::player1, 12);
  std::vector<PlayerPulseEvent> late;
  // Subscribed after the pulse was sent but before it is delivered, and still left out: the
  // listeners are settled at sending, not at delivery.
  auto lateSub = pulses.events().listen([&](const PlayerPulseEvent& event) { late.push_back(event); });
  scheduler.runMicrotasks();
  EXPECT_TRUE(late.empty());
  EXPECT_EQ(heard.size(), 1u);
}

TEST_F(PlayerPortraitVfxControllerTest, TheProcessWideControllerIsMadeOnFirstUseAndReset) {
  PlayerPortraitVfxController::configureInstance(scheduler);
  auto& first = PlayerPortraitVfxController::instance();
  EXPECT_EQ(&first, &PlayerPortraitVfxController::instance());
  std::vector<PlayerPulseEvent> got;
  auto appSub = first.events().listen([&](const PlayerPulseEvent& event) { got.push_back(event); });
  first.pulseGoldSpent(Player::player2, 3);
  scheduler.runMicrotasks();
  EXPECT_EQ(got.size(), 1u);
  appSub.cancel();
  PlayerPortraitVfxController::resetInstance();
  PlayerPortraitVfxController::configureInstance(scheduler);
  EXPECT_EQ(PlayerPortraitVfxController::instance().events().listenerCount(), 0u);
  // The process-wide controller was configured with this fixture's scheduler, so it must be gone
  // before the scheduler is.
  PlayerPortraitVfxController::resetInstance();
}

}  // namespace
}  // namespace zv
