#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "animation/animation_orchestrator.h"
#include "core/async/virtual_scheduler.h"
#include "core/async/wait.h"
#include "core/log/log_capture.h"
#include "game/game_state.h"
#include "game/unified/unified_game_controller.h"
#include "support/fake_presenter.h"
#include "support/match_builder.h"

// A match controller in player 1's main phase, on a grass board that both sides see whole, with
// empty hands and 10 Flow each, a fake screen and a virtual clock: the casting and socket suites
// put cards and units where a case needs them and drive the handlers.
//
//   CastingFixture::start();
//   const CardRef bolt = test::castingSpell("Bolt", "target_enemy");
//   hand({bolt});
//   select(bolt);
//   controller->onCastCard();
namespace zv::test {

// A spell whose one "on_play" effect has the keyword and target (none for an empty target); the
// default keyword is one no rule knows, so resolving it changes nothing but the card's place.
CardRef castingSpell(const std::string& name, const std::string& target = "",
                     const std::string& keyword = "casting_test_effect", int cost = 1);
// A socket card: a trigger card by default, a continuous one with a passive "modify_stat" on
// every own unit otherwise.
CardRef castingSocketCard(const std::string& name, bool continuous, int cost = 1);

// Public, so that a case table's steps can arrange the match through it.
class CastingFixture : public ::testing::Test {
 public:
  void TearDown() override;

  // A match against the computer unless another configuration is given; `speed` is the animation
  // speed multiplier of the match.
  UnifiedGameController& start(std::optional<GameModeConfig> config = std::nullopt, double speed = 1.0);
  GameState& match() { return *controller->gameManager->gameState; }
  PlayerState& side(Player player) { return match().getPlayerState(player); }
  // A unit of the side (neutral without one) on the cell.
  UnitRef put(std::optional<Player> owner, Position cell, CardRef card = unitCard("Knight"));
  // The side's hand becomes exactly these cards.
  void hand(std::vector<CardRef> cards, Player player = Player::player1);
  // Selects the card in the human side's hand.
  void select(const CardRef& card);
  // A card of the side in the slot, face up or down.
  SocketedCard& socket(Player owner, int slot, const CardRef& card, bool faceUp = false);
  // The side sees only these cells.
  void sees(Player viewer, std::vector<Position> cells);
  bool logged(const std::string& part) const;
  // Whether any targeting mode of the selection state is open.
  bool anyModeOpen() const;

  VirtualScheduler scheduler;
  std::shared_ptr<log::CapturingSink> logSink = std::make_shared<log::CapturingSink>();
  AnimationOrchestratorSlot orchestrators;
  std::vector<std::string> spots;
  std::unique_ptr<UnifiedGameController> controller;
  std::unique_ptr<FakePresenter> screen;
};

}  // namespace zv::test
