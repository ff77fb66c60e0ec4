#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/async/task.h"
#include "core/async/virtual_scheduler.h"
#include "game/ai/controller/ai_controller.h"
#include "game/game_state.h"
#include "game/orchestration/game_manager.h"
#include "support/match_builder.h"

// A match owner in the main phase of turn 1 for the computer opponent's tests: player 1 to act,
// empty hands, Flow 10 of 10, on a virtual clock. Every card
// play's display ends as soon as it starts, as a screen that shows plays at once would.
//
//   test::AIControllerMatch match;
//   match.hand(Player::player1, {unitCard("Knight").cost(2)});
//   AIController controller(Player::player1, match.manager());
//   match.run(controller.processTurn());
namespace zv::test {

struct AIControllerMatchOptions {
  // The starting walls of both sides.
  bool walls = false;
  std::uint64_t seed = 1;
  // The match's animation speed multiplier.
  double speed = 1.0;
};

class AIControllerMatch {
 public:
  explicit AIControllerMatch(AIControllerMatchOptions options = {});

  GameManager& manager() { return *_manager; }
  GameState& state() { return *_manager->gameState; }
  PlayerState& player(Player side) { return state().getPlayerState(side); }
  VirtualScheduler& scheduler() { return _scheduler; }

  // A unit of the side on the board (id "<player>_unit_<n>"); null, and a test failure, when refused.
  UnitRef unit(Player owner, Position anchor, CardRef card = unitCard(), UnitOptions options = {});
  // One of the side's walls on the cell.
  UnitRef wall(Player owner, Position cell);
  // Puts the cards into the side's hand, in order, after those already there.
  AIControllerMatch& hand(Player side, std::vector<CardRef> cards);
  // Both sides see the board anew, after units were placed.
  void refreshVision();
  // The side sees every cell of the board.
  void seesEverything(Player viewer);

  // Runs the task and whatever it left running on the virtual clock; answers how many milliseconds
  // the task itself took.
  std::int64_t run(Task<void> task);

 private:
  VirtualScheduler _scheduler;
  std::unique_ptr<GameManager> _manager;
};

}  // namespace zv::test
