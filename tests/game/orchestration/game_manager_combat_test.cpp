/*
 * Checks attacks made through GameManager, in both the immediate and the animated form, along with
 * what follows from them: counter damage, a fallen champion ending the match, and experience for a
 * kill. The fixture starts a match, forces the battle phase and lets tests place units directly.
 * turnOf() must name the attacker before it strikes, since no turn loop is running.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/virtual_scheduler.h"
#include "game/orchestration/game_manager.h"
#include "support/match_builder.h"

namespace zv {
namespace {

using test::unitCard;

std::vector<CardRef> gameManagerCombatDeckOf(const std::string& prefix) {
  std::vector<CardRef> deck;
  for (int i = 0; i < 10; ++i)
    deck.push_back(unitCard(prefix + " " + std::to_string(i)).id(prefix + std::to_string(i)));
  return deck;
}

// A match owner whose match is in the battle phase, with units placed straight onto the board.
class GameManagerCombat : public ::testing::Test {
 protected:
  GameManagerCombat() { start(); }

  // Kept apart from the constructor so that a test can begin a second match on the same manager.
  void start() {
    manager.initializeGame(
        MatchSide{.champion = unitCard("Alice Champion").hp(20).hero(),
                  .deck = gameManagerCombatDeckOf("A"),
                  .name = "Alice"},
        MatchSide{
            .champion = unitCard("Bob Champion").hp(20).hero(), .deck = gameManagerCombatDeckOf("B"), .name = "Bob"},
        MatchSetupOptions{.customMap = true});
    state().phase = GamePhase::battlePhase;
  }
  GameState& state() { return *manager.gameState; }
  UnitRef place(Player owner, Position cell, CardRef card, UnitCategory category = UnitCategory::unit) {
    auto unit = makeUnit(std::move(card), state().generateInstanceId(std::string(kPlayerTable.name(owner)) + "_unit"),
                         owner, cell, UnitOptions{.category = category});
    EXPECT_TRUE(state().placeUnit(unit, cell));
    return unit;
  }
  // Reads the owner without a check, which holds because place() in this fixture always gives one.
  UnitRef turnOf(const UnitRef& unit) {
    manager.turnManager->currentBattleUnit = unit;
    state().currentPlayer = *unit->owner;
    return unit;
  }
  bool hasMessage(std::string_view text) const {
    const auto& messages = manager.gameState->messages;
    return std::find(messages.begin(), messages.end(), text) != messages.end();
  }

  // Declared before the manager, which refers to it, so that it is destroyed after it.
  VirtualScheduler scheduler;
  GameManager manager{scheduler, GameManagerOptions{.logSink = nullptr}};
};

TEST_F(GameManagerCombat, BothAttackFormsReachTheMatchThroughTheOwner) {
  const UnitRef knight = turnOf(place(Player::player1, {8, 7}, unitCard("Knight").atk(4)));
  const UnitRef goblin = place(Player::player2, {7, 7}, unitCard("Goblin").atk(1));
  EXPECT_EQ(manager.attackWithUnit(knight, goblin), std::nullopt);
  EXPECT_EQ(goblin->hp, 6);
  // The first strike used up the knight's attack, so the second is refused while the turn is still
  // his.
  EXPECT_EQ(manager.attackWithUnit(knight, goblin), "Cannot attack");

  const UnitRef archer = turnOf(place(Player::player1, {8, 3}, unitCard("Archer").atk(3)));
  const UnitRef orc = place(Player::player2, {7, 3}, unitCard("Orc").atk(1));
  // The outer optional tells whether the task finished, the inner one carries the refusal text. A
  // plain optional could not tell success from a task still running.
  std::optional<std::optional<std::string>> result;
  spawn(
      [](GameManager& manager, UnitRef attacker, UnitRef target,
         std::optional<std::optional<std::string>>* out) -> Task<void> {
        *out = co_await manager.attackWithUnitAnimated(std::move(attacker), std::move(target));
      }(manager, archer, orc, &result),
      "test attack");
  scheduler.runUntilIdle();
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result, std::nullopt);
  EXPECT_EQ(orc->hp, 7);
  // The orc strikes back for 1, taking the archer from 10 to 9, while its own HP falls by 3 to 7.
  EXPECT_EQ(archer->hp, 9);
}

TEST_F(GameManagerCombat, AFallenChampionEndsTheMatchAfterTheAttack) {
  const UnitRef knight = turnOf(place(Player::player1, {8, 7}, unitCard("Knight").atk(30)));
  const UnitRef champion =
      place(Player::player2, {7, 7}, unitCard("Bob Champion").hp(20).hero(), UnitCategory::champion);
  // Set-up was skipped, so the side's champion has to be registered by hand.
  state().player2.championUnit = champion;

  // An attack of 30 against 20 HP kills in one blow.
  EXPECT_EQ(manager.attackWithUnit(knight, champion), std::nullopt);

  EXPECT_EQ(state().phase, GamePhase::gameOver);
  EXPECT_TRUE(hasMessage("Bob's Champion was defeated!"));
}

TEST_F(GameManagerCombat, TheHumanSideOutlivesANewMatchAndAnInstantKillIsRewardedAtOnce) {
  manager.setHumanPlayer(Player::player2);
  // A second match on the same manager, to show that the chosen human side is carried over.
  start();
  EXPECT_EQ(manager.combatExecutor->humanPlayer, Player::player2);
  EXPECT_EQ(manager.humanPlayer(), Player::player2);

  // The attacker is a hero with level 1 so that the kill can earn it experience.
  const UnitRef squire = turnOf(
      place(Player::player1, {8, 7}, unitCard("Squire").atk(30).hero().stats([](CardStats& s) { s.level = 1; })));
  const UnitRef goblin = place(Player::player2, {7, 7}, unitCard("Goblin"));
  ASSERT_EQ(manager.attackWithUnit(squire, goblin), std::nullopt);
  EXPECT_EQ(squire->exp, 5);
  EXPECT_TRUE(hasMessage("Squire gained 5 EXP"));
  // No timer is left to hand out the reward later, and the unchanged 5 EXP after the disposal
  // confirms that it is paid just once.
  EXPECT_EQ(manager.combatExecutor->pendingTimerCount(), 0u);
  manager.dispose();
  scheduler.runUntilIdle();
  EXPECT_EQ(squire->exp, 5);
}

}  // namespace
}  // namespace zv
