/*
 * Turns the results computed by GameStartSystem into changes on the live GameState. Each public
 * step fetches a player's side, asks the rules for a result, returns early when that result grants
 * nothing, and otherwise changes the player or unit before pushing messages. Castle and relic
 * openings share one apply step, and the castle's draws at game start and turn start share one
 * visual step. The effect player, the action log and the callbacks are each tested or optional, so
 * the state changes do not depend on them.
 */
#include "game/orchestration/game_start_executor.h"

#include <fmt/format.h>
#include <algorithm>

#include "game/game_state.h"

namespace zv {
namespace {

std::string labelOf(Player player) { return player == Player::player1 ? "Player 1" : "Player 2"; }

}  // namespace

GameStartExecutor::GameStartExecutor(GameState& gameState, VfxPlayer* vfx) : gameState(gameState), vfx(vfx) {}

void GameStartExecutor::processGameStartEffects() {
  // Both castles come before either relic, and player 1 before player 2, so draws, messages and
  // log lines keep a fixed order.
  _processCastleGameStart(Player::player1);
  _processCastleGameStart(Player::player2);
  processRelicGameStartEffects();
}

void GameStartExecutor::processRelicGameStartEffects() {
  _processRelicGameStart(Player::player1);
  _processRelicGameStart(Player::player2);
}

void GameStartExecutor::_processCastleGameStart(Player player) {
  const PlayerState& side = gameState.getPlayerState(player);
  if (!side.castleUnit) return;
  const UnitRef castle = side.castleUnit;
  const GameStartResult result = GameStartSystem::processGameStartEffects(*castle, side.name, gameState.log());
  // The castle is passed as well as its card because the draw visuals need its cell.
  _applyStartResult(player, result, castle->card, false, castle.get());
}

void GameStartExecutor::_processRelicGameStart(Player player) {
  const PlayerState& side = gameState.getPlayerState(player);
  if (!side.relicCard) return;
  const CardRef relic = side.relicCard;
  const GameStartResult result = GameStartSystem::processRelicGameStartEffects(side.name, *relic, gameState.log());
  // A relic has no cell on the board, so it passes a null castle and the apply step plays no draw
  // visuals for it.
  _applyStartResult(player, result, relic, true, nullptr);
}

void GameStartExecutor::_applyStartResult(Player player, const GameStartResult& result, const CardRef& source,
                                          bool isRelic, const UnitOnBoard* castle) {
  // The messages are pushed below this test, so a result without Flow and without cards leaves no
  // trace, even if it carries text.
  if (result.flowBonus <= 0 && result.extraCards <= 0) return;
  PlayerState& side = gameState.getPlayerState(player);
  if (result.flowBonus > 0) {
    // The bonus is added rather than assigned, so a castle giving 1 and a relic giving 2 leave the
    // player with 3 more.
    side.startingFlowBonus += result.flowBonus;
    onLog("[GameStart] {} {}starting flow bonus increased by {}", labelOf(player), isRelic ? "relic " : "",
          result.flowBonus);
  }
  for (int drawn = 0; drawn < result.extraCards; ++drawn) side.drawCard();
  if (castle != nullptr) _playDrawVfx(result.drawVisuals, *castle, player);
  for (const std::string& message : result.messages) gameState.messages.push_back(message);
  if (gameState.actionLog) {
    for (const std::string& message : result.messages) gameState.actionLog->logEffect(message, player, source);
  }
}

void GameStartExecutor::processCastleTurnStartEffects(Player player) {
  PlayerState& side = gameState.getPlayerState(player);
  if (!side.castleUnit) return;
  const UnitRef castle = side.castleUnit;
  const TurnStartResult result =
      GameStartSystem::processTurnStartEffects(*castle, gameState.turnNumber, side.name, gameState.log());
  if (result.extraCards <= 0) return;
  for (int count = 0; count < result.extraCards; ++count) {
    // The draw can come back empty, so the line is written only for a card that was really drawn.
    if (const CardRef card = side.drawCard())
      onLog("[TurnStart] {} draws {} from {}", side.name, card->name, castle->card->name);
  }
  _playDrawVfx(result.drawVisuals, *castle, player);
  for (const std::string& message : result.messages) gameState.messages.push_back(message);
  if (gameState.actionLog) {
    gameState.actionLog->logEffect(fmt::format("{}: {} drew {} card{}", castle->card->name, side.name,
                                               result.extraCards, result.extraCards == 1 ? "" : "s"),
                                   player, castle->card);
  }
}

void GameStartExecutor::processUnitTurnStartEffects(Player player) {
  PlayerState& side = gameState.getPlayerState(player);
  const UnitTurnStartResult result =
      GameStartSystem::processUnitTurnStartEffects(gameState.unitsByPosition(), player, side.name, gameState.tiles);
  if (result.totalFlowGain <= 0) return;
  const int before = side.flow;
  // The gain stops at the player's maximum: 9 Flow plus 3 with a maximum of 10 gives 10, and the
  // line below reports +1. The inner max keeps the upper bound from falling under 0, since
  // std::clamp is undefined when its bounds are reversed.
  side.flow = std::clamp(side.flow + result.totalFlowGain, 0, std::max(0, side.maxFlow));
  if (side.flow > before) onLog("[UnitTurnStart] {} gains +{} Flow from unit effects", side.name, side.flow - before);
  for (const std::string& message : result.messages) gameState.messages.push_back(message);
  for (const UnitRef& unit : result.flowUnits) _play("flow_gain_sparkle", unit->position);
  if (gameState.actionLog) gameState.actionLog->logFlowChange(result.totalFlowGain, player);
}

void GameStartExecutor::_playDrawVfx(const std::vector<DrawVfxInfo>& visuals, const UnitOnBoard& castle,
                                     Player player) {
  for (const DrawVfxInfo& info : visuals) {
    onLog("[DrawVFX] Playing {} at {} for {}", info.vfxId, castle.position.toString(), info.sourceCardName);
    _play(info.vfxId, castle.position);
    if (onDrawNotification) {
      // The rule's info is const, so a copy receives the castle's cell before it goes to the
      // listener.
      DrawVfxInfo anchored = info;
      anchored.position = castle.position;
      onDrawNotification(anchored, player);
    }
  }
}

void GameStartExecutor::applySummonBonusHp(UnitOnBoard& unit, const Position& position) {
  const SummonBonusResult bonus = GameStartSystem::getSummonBonusHp(gameState.unitsByPosition(), position, unit.owner);
  if (bonus.bonusHp <= 0) return;
  // The same amount goes into the current hit points and into the permanent bonus entry: a bonus
  // of 2 takes a unit from 5 to 7 and raises that entry by 2. Keep the two additions together.
  unit.hp += bonus.bonusHp;
  unit.bonuses[BonusSource::permanent].hp += bonus.bonusHp;
  onLog("[Summon] {} gained +{} HP from {}", unit.card->name, bonus.bonusHp, bonus.sourceName.value_or("Castle"));
  if (bonus.message) gameState.messages.push_back(*bonus.message);
  _play("buff_hp_glow", position, unit.instanceId);
}

void GameStartExecutor::initializeEnemyBuildingFog() { gameState.seedLastKnownBuildings(); }

void GameStartExecutor::_play(const std::string& effectId, const Position& target,
                              std::optional<std::string> targetUnitId) {
  if (vfx != nullptr) vfx->playVfx(effectId, target, std::nullopt, std::move(targetUnitId));
}

void GameStartExecutor::_log(const std::string& line) const {
  if (onLog) onLog(line);
}

}  // namespace zv
