/*
 * Tests an executor that applies card effects at three moments: the opening of a game, the start
 * of a player's turn and the summoning of a unit. A fixture on top of the match builder hands the
 * executor the match state and a recording effects player, and collects its log lines and draw
 * notifications. The cases place cards on the board, call one executor method directly, then
 * compare the player's or unit's numbers with the messages, log entries and visual effects left
 * behind.
 */
#include "game/orchestration/game_start_executor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/game_state.h"
#include "game/log/game_action_log.h"
#include "support/match_builder.h"
#include "support/resolver_fixture.h"

namespace zv {
namespace {

using test::castleCard;
using test::RecordingVfxPlayer;
using test::unitCard;

CardEffect gameStartExecutorEffectOf(std::string trigger, std::string keyword, Json value) {
  CardEffect effect;
  effect.trigger = std::move(trigger);
  effect.effect = std::move(keyword);
  effect.value = std::move(value);
  return effect;
}

class GameStartExecutorTest : public test::MatchTest {
 protected:
  // The callbacks capture this and append to members declared after the executor. That works
  // because the constructor body runs once every member has been built.
  GameStartExecutorTest() {
    executor.onLog = [this](const std::string& line) { logLines.push_back(line); };
    executor.onDrawNotification = [this](const DrawVfxInfo& info, Player player) {
      notifications.emplace_back(info, player);
    };
  }
  std::vector<std::string> effectIds() const {
    std::vector<std::string> ids;
    for (const auto& call : vfx.calls) ids.push_back(call.effectId);
    return ids;
  }

  RecordingVfxPlayer vfx;
  // Declared after vfx because it keeps that object's address: members are built in declaration
  // order and destroyed in reverse.
  GameStartExecutor executor{match.state(), &vfx};
  std::vector<std::string> logLines;
  std::vector<std::pair<DrawVfxInfo, Player>> notifications;
};

// Player 1 starts at 2 Flow and gains 1 from Spring and 1 twice from Twin Spring, giving 5. Three
// sparkles show that effects are counted, not units; the enemy's Spring would make a fourth. The
// maximum of 10 keeps the sum clear of a cap.
TEST_F(GameStartExecutorTest, EachFlowEffectSparklesOnce) {
  const CardEffect gain = gameStartExecutorEffectOf("on_turn_start", "flow_gain", 1);
  match.unit(Player::player1, {12, 5}, unitCard("Spring").effect(gain));
  match.unit(Player::player1, {12, 6}, unitCard("Twin Spring").effect(gain).effect(gain));
  match.unit(Player::player2, {2, 6}, unitCard("Enemy Spring").effect(gain));
  match.player(Player::player1).flow = 2;
  match.player(Player::player1).maxFlow = 10;
  executor.processUnitTurnStartEffects(Player::player1);
  EXPECT_EQ(match.player(Player::player1).flow, 5);
  EXPECT_EQ(effectIds(), (std::vector<std::string>(3, "flow_gain_sparkle")));
}

TEST_F(GameStartExecutorTest, AStartWithNothingToGiveWritesNothing) {
  // A castle whose opening effect gives 0 Flow: the rules write a line, the executor none.
  match.castle(Player::player1, {14, 7},
               castleCard("Empty Keep").effect(gameStartExecutorEffectOf("on_game_start", "gain_flow", 0)));
  // A fresh log and a copy of the messages taken before the call let the checks see just what the
  // executor adds.
  match->actionLog = std::make_shared<GameActionLog>();
  const auto messages = match->messages;
  executor.processGameStartEffects();
  EXPECT_EQ(match->messages, messages);
  EXPECT_EQ(match->actionLog->size(), 0u);
  EXPECT_EQ(match.player(Player::player1).startingFlowBonus, 0);
}

TEST_F(GameStartExecutorTest, OpeningDrawsAndRelicBonusesAreApplied) {
  match.castle(Player::player1, {14, 7},
               castleCard("Library").effect(gameStartExecutorEffectOf("on_game_start", "draw_cards", 2)));
  match.player(Player::player1).deck = {unitCard("A"), unitCard("B"), unitCard("C")};
  match.player(Player::player2).relicCard = unitCard("Relic").card(
      [](CardModel& card) { card.effects.push_back(gameStartExecutorEffectOf("on_game_start", "gain_flow", 1)); });
  match->actionLog = std::make_shared<GameActionLog>();
  executor.processGameStartEffects();
  EXPECT_EQ(match.player(Player::player1).hand.size(), 2u);
  EXPECT_EQ(match.player(Player::player2).startingFlowBonus, 1);
  EXPECT_NE(
      std::find(logLines.begin(), logLines.end(), "[GameStart] Player 2 relic starting flow bonus increased by 1"),
      logLines.end());
  // One entry for the castle's draw and one for the relic's bonus.
  EXPECT_EQ(match->actionLog->size(), 2u);
}

// The castle at {14, 7} borders {13, 7}, so Recruit goes from 5 to 7 in both current and maximum
// HP, while Straggler at {12, 5} is out of reach and stays at 5.
TEST_F(GameStartExecutorTest, SummonNextToACastleGainsItsBonus) {
  match.castle(Player::player1, {14, 7},
               castleCard("Bastion").effect(gameStartExecutorEffectOf("passive", "summon_bonus_hp", 2)));
  UnitRef unit = match.unit(Player::player1, {13, 7}, unitCard("Recruit").hp(5));
  executor.applySummonBonusHp(*unit, {13, 7});
  EXPECT_EQ(unit->hp, 7);
  EXPECT_EQ(unit->maxHp(), 7);
  EXPECT_EQ(match->messages.back(), "Bastion grants +2 HP to summoned unit");
  ASSERT_EQ(vfx.calls.size(), 1u);
  EXPECT_EQ(vfx.calls[0].effectId, "buff_hp_glow");
  EXPECT_EQ(vfx.calls[0].targetUnitId, unit->instanceId);

  UnitRef far = match.unit(Player::player1, {12, 5}, unitCard("Straggler").hp(5));
  executor.applySummonBonusHp(*far, {12, 5});
  EXPECT_EQ(far->hp, 5);
}

}  // namespace
}  // namespace zv
