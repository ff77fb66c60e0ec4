/*
 * Checks the rules that turn a match into scenario text and results: the sun or moon label of a
 * turn, the panel label of a phase, and whether the match has ended or completed its scenario. The
 * labels are checked from tables of inputs, and the outcome by setting the winner fields of a real
 * controller by hand, without playing.
 */
#include "scenarios/test_mode/scenario_match_rules.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "core/async/virtual_scheduler.h"
#include "game/unified/unified_game_controller.h"

namespace zv {
namespace {

TEST(ScenarioMatchRules, TheFirstThreeTurnsOfEachSixAreTheSunsAndTheRestTheMoons) {
  struct Case {
    int turn;
    const char* label;
  };
  // The label follows the non-negative remainder of turn - 1 by 6, with 0 to 2 giving the sun.
  // Turn 10 leaves 3, the moon; turn 0 gives -1, which wraps to 5, also the moon; turn -3 gives
  // -4, which wraps to 2, the sun. The plain % of C++ keeps the minus sign and would not wrap.
  for (const Case& c :
       {Case{1, "☀️ SUN"}, Case{2, "☀️ SUN"}, Case{3, "☀️ SUN"}, Case{4, "🌙 MOON"}, Case{6, "🌙 MOON"},
        Case{7, "☀️ SUN"}, Case{10, "🌙 MOON"}, Case{0, "🌙 MOON"}, Case{-2, "🌙 MOON"}, Case{-3, "☀️ SUN"}}) {
    SCOPED_TRACE(c.turn);
    EXPECT_EQ(scenario_match::sunMoonLabel(c.turn), c.label);
  }
}

TEST(ScenarioMatchRules, EveryPhaseHasItsPanelLabel) {
  struct Case {
    GamePhase phase;
    const char* label;
  };
  // The standby, pre-combat and post-combat phases appear in their enum spelling, unlike the
  // others.
  for (const Case& c :
       {Case{GamePhase::mulligan, "Mulligan"}, Case{GamePhase::setup, "Setup"},
        Case{GamePhase::standbyPhase, "standbyPhase"}, Case{GamePhase::drawPhase, "Draw Phase"},
        Case{GamePhase::mainPhase, "Main Phase"}, Case{GamePhase::preCombatPhase, "preCombatPhase"},
        Case{GamePhase::battlePhase, "Battle Phase"}, Case{GamePhase::postCombatPhase, "postCombatPhase"},
        Case{GamePhase::endPhase, "End Phase"}, Case{GamePhase::gameOver, "Game Over"}}) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(scenario_match::_phaseLabel(c.phase), c.label);
  }
  EXPECT_EQ(scenario_match::whosePhaseLine(Player::player1, Player::player1, GamePhase::standbyPhase),
            "Your standbyPhase");
  EXPECT_EQ(scenario_match::whosePhaseLine(Player::player2, Player::player1, GamePhase::standbyPhase),
            "AI standbyPhase");
}

// Deliberate: the side decides, never the name; both sides may be called the same.
TEST(ScenarioMatchRules, AScenarioIsCompletedOnlyWhenPlayerOneWins) {
  struct Case {
    const char* name;
    std::optional<std::string> winnerName;
    std::optional<Player> winner;
    bool completed;
  };
  VirtualScheduler scheduler;
  for (const Case& c :
       {Case{"player 1 wins", "Player", Player::player1, true},
        Case{"player 2 wins under player 1's name", "Player", Player::player2, false},
        Case{"a draw", "Draw", std::nullopt, false}, Case{"not over", std::nullopt, std::nullopt, false}}) {
    SCOPED_TRACE(c.name);
    ScenarioDefinition scenario;
    scenario.name = "Trial";
    UnifiedGameController controller(game_modes::scenario(std::make_shared<const ScenarioDefinition>(scenario)),
                                     scheduler);
    controller.winnerName = c.winnerName;
    controller.winnerPlayer = c.winner;
    EXPECT_EQ(scenario_match::isCompleted(controller), c.completed);
    // Ending follows the winner name and completion the winning side, so a draw has ended without
    // completing the scenario.
    EXPECT_EQ(scenario_match::hasEnded(controller), c.winnerName.has_value());
    controller.dispose();
  }
}

}  // namespace
}  // namespace zv
