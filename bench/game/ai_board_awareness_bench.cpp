/*
 * Times the computer opponent's judgements on one fixed, crowded board: the threat heatmap, the
 * goals, and the questions asked about cards in hand. Each benchmark builds its own board before
 * its timed loop, so set-up is not measured. All judge from player 1's side, and those that depend
 * on the board read it through a view made once and used again in every iteration.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/log/log.h"
#include "game/ai/ai_board_view.h"
#include "game/ai/ai_card_evaluator.h"
#include "game/ai/ai_goal_manager.h"
#include "game/ai/ai_personality.h"
#include "game/ai/threat_heatmap.h"
#include "game/game_state.h"

namespace zv {
namespace {

// The card's id is "unit_" plus the name, and the synergy tags rely on that: they name
// unit_soldier_1 and unit_soldier_3, which judgedBoard puts on both sides. A change to either
// spelling would leave the tags matching no unit there.
CardRef soldierCard(const std::string& name, std::int64_t atk, bool stealthy) {
  CardModel card{.id = "unit_" + name, .name = name, .type = "unit", .cost = 3, .rarity = "rare"};
  card.stats = CardStats{.atk = atk, .def = 1, .hp = 10, .speed = 3, .move = 2, .visionRange = 4, .attackRange = 1};
  // Slash attack is one above the plain attack, so the two never tie: atk 3 gives slashAtk 4.
  card.stats->slashAtk = atk + 1;
  card.stats->stealth = stealthy;
  card.effects.push_back(CardEffect{.trigger = "battle_ability", .effect = "gain_stealth"});
  card.effects.push_back(CardEffect{.trigger = "on_play", .effect = "boost_allies"});
  card.aiTags = AITags{.synergies = std::vector<std::string>{"unit_soldier_1", "unit_soldier_3"}};
  return makeCardRef(std::move(card));
}

// Both sides with a champion, a castle and ten units, player 1's vision and fog memory after a few
// turns, and a hand of eight cards: what the computer opponent judges at the start of a main phase.
std::unique_ptr<GameState> judgedBoard() {
  // One card serves both champions; the units made from it differ in id, side and cell.
  const CardRef champion = soldierCard("champion", 3, false);
  auto state = std::make_unique<GameState>(PlayerState(Player::player1, "Ann", champion, nullptr, {}),
                                           PlayerState(Player::player2, "Ben", champion, nullptr, {}),
                                           GameStateOptions{.seed = 7, .logSink = log::nullSink()});
  GameState& s = *state;
  for (const Player side : {Player::player1, Player::player2}) {
    const bool one = side == Player::player1;
    const std::string word(kPlayerTable.name(side));
    PlayerState& player = s.getPlayerState(side);
    UnitRef leader = makeUnit(champion, word + "_champion", side, one ? Position{13, 7} : Position{1, 7},
                              {.category = UnitCategory::champion});
    s.placeUnit(leader, leader->position);
    player.championUnit = leader;
    for (int i = 0; i < 10; ++i) {
      // Five units to each first coordinate, two apart along the second. For i = 7 player 1 gets
      // {9, 7} and player 2 {6, 7}, so the sides face each other with no cell used twice and the
      // champions' cells left free.
      const Position cell{one ? 8 + i / 5 : 5 + i / 5, 3 + 2 * (i % 5)};
      // Attack runs from 2 to 5, and soldiers 0, 3, 6 and 9 are stealthy, so the board holds a mix
      // of both.
      UnitRef unit = makeUnit(soldierCard("soldier_" + std::to_string(i), 2 + i % 4, i % 3 == 0),
                              s.generateInstanceId(word + "_unit"), side, cell);
      s.placeUnit(unit, cell);
    }
  }
  // Attack goes from 1 to 5 and starts over; the even cards are stealthy.
  for (int i = 0; i < 8; ++i) s.player1.hand.push_back(soldierCard("hand_" + std::to_string(i), 1 + i % 5, i % 2 == 0));
  s.phase = GamePhase::mainPhase;
  // Runs after all units are placed, so that vision is worked out over the full board. The turn
  // number is set before each pass and stays at 3 afterwards.
  for (int turn = 1; turn <= 3; ++turn) {
    s.turnNumber = turn;
    s.calculateVision(Player::player1);
    s.calculateVision(Player::player2);
  }
  // Enough for two cards of the hand, which cost 3 each.
  s.player1.flow = 6;
  return state;
}

void BM_ThreatHeatmapCompute(benchmark::State& bench) {
  const std::unique_ptr<GameState> state = judgedBoard();
  const AIPersonality personality = AIPersonality::defaultPersonality();
  const AIBoardView view(*state, Player::player1);
  // The state, the personality and the view stay the same, so every iteration computes the same
  // map.
  for (auto _ : bench) benchmark::DoNotOptimize(ThreatHeatmap::compute(15, personality, view));
}
BENCHMARK(BM_ThreatHeatmapCompute);

void BM_GoalManagerUpdate(benchmark::State& bench) {
  const std::unique_ptr<GameState> state = judgedBoard();
  const AIPersonality personality = AIPersonality::defaultPersonality();
  const AIBoardView view(*state, Player::player1);
  for (auto _ : bench) {
    // A new manager each time, so no goals from the iteration before shorten or lengthen the
    // update.
    AIGoalManager goals;
    goals.updateGoals(view, personality);
    benchmark::DoNotOptimize(goals.goals().size());
  }
}
BENCHMARK(BM_GoalManagerUpdate);

// Every classification question for every card of the hand, as a summon step asks them.
void BM_CardEvaluatorClassifyHand(benchmark::State& bench) {
  // No view is needed here: the four questions take the card alone. One iteration covers the whole
  // hand, 8 cards and 32 calls, so the time shown is not per card.
  const std::unique_ptr<GameState> state = judgedBoard();
  for (auto _ : bench) {
    for (const CardRef& card : state->player1.hand) {
      benchmark::DoNotOptimize(AICardEvaluator::getRole(*card));
      benchmark::DoNotOptimize(AICardEvaluator::getPriority(*card));
      benchmark::DoNotOptimize(AICardEvaluator::getThreatLevel(*card));
      benchmark::DoNotOptimize(AICardEvaluator::getMovementStyle(*card));
    }
  }
}
BENCHMARK(BM_CardEvaluatorClassifyHand);

// The board-dependent questions for every card of the hand.
void BM_CardEvaluatorJudgeHand(benchmark::State& bench) {
  // These three take the view as well, 24 calls per iteration.
  const std::unique_ptr<GameState> state = judgedBoard();
  const AIBoardView view(*state, Player::player1);
  for (auto _ : bench) {
    for (const CardRef& card : state->player1.hand) {
      benchmark::DoNotOptimize(AICardEvaluator::checkConditions(*card, view));
      benchmark::DoNotOptimize(AICardEvaluator::evaluateSynergiesForCard(*card, view));
      benchmark::DoNotOptimize(AICardEvaluator::getStealthContextModifier(*card, view));
    }
  }
}
BENCHMARK(BM_CardEvaluatorJudgeHand);

}  // namespace
}  // namespace zv
