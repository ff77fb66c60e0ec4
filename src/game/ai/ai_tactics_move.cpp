/*
 * Scores the cells a unit could move to and picks the best one, or tells the unit to stay.
 * scoreMovePositions first reads the board into one MoveContext, where later fields rest on
 * earlier ones: health and role decide a retreat, and the retreat decides stance, fall-back and
 * the pull of the objectives. Nine factor functions then add named points for a cell to one
 * breakdown. They only read the context, so a cell's score does not depend on the other
 * candidates. The options keep the order of the cells, which chooseBestMovePosition needs to turn
 * the best index back into a position.
 */
#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

#include "game/ai/ai_board_view.h"
#include "game/ai/ai_card_evaluator.h"
#include "game/ai/ai_decision_logger.h"
#include "game/ai/ai_goal_manager.h"
#include "game/ai/ai_tactics.h"
#include "game/ai/territory_scoring.h"
#include "game/ai/threat_heatmap.h"
#include "game/core/rules/combat_system.h"

namespace zv {

namespace {

constexpr double kMoveNoneBelow = -10.0;
constexpr int kBridgeRow = 7;
constexpr int kCentreColumn = 7;

bool isStriker(AIRole role) { return role == AIRole::attacker || role == AIRole::finisher; }
bool isGuard(AIRole role) { return role == AIRole::defender || role == AIRole::support; }

// Where the side places an enemy objective and how surely: its entry among the known enemies.
struct MoveObjective {
  UnitSnapshot unit;
  Position cell;
  double confidence = 0.0;
};

// Matches by instance id and then takes the snapshot, cell and confidence from the memory, not
// from `unit`. Confidence 0.0 for an unmatched unit fails the confidence tests in the factors, so
// such an objective attracts nobody.
std::optional<MoveObjective> objectiveOf(const UnitSnapshot& unit, const std::vector<AIUnitMemory>& known) {
  if (unit == nullptr) return std::nullopt;
  for (const AIUnitMemory& memory : known)
    if (memory.unit != nullptr && memory.unit->instanceId == unit->instanceId)
      return MoveObjective{memory.unit, memory.position, memory.confidence};
  // Seen once but no longer among the known enemies: the side cannot count on where it is.
  return MoveObjective{unit, unit->position, 0.0};
}

// Multiplies both the pull of the enemy objectives and the penalties for danger to a champion, so
// the two grow together. Turn 4 gives 1.5, turn 5 gives 3.0, turn 10 gives 5.0 and turn 15 gives
// 8.0.
double urgencyForTurn(int turn) {
  if (turn < 5) return 1.5;
  if (turn <= 9) return 3.0;
  if (turn <= 14) return 5.0;
  return 8.0;
}

// Lets units linger at home at first: with an anti-turtle weight of 1, a cell in the base rows
// costs 15 * 0.5 = 7.5 on turn 2 and 15 * 3.5 = 52.5 from turn 7 on.
double stagnationFactorForTurn(int turn) {
  if (turn <= 2) return 0.5;
  if (turn <= 4) return 1.5;
  if (turn <= 6) return 2.5;
  return 3.5;
}

// Player 1's home is at the high row numbers, so its units advance by lowering their row and the
// other side's by raising it. The direction tests below follow the same rule.
bool inOwnBaseRows(int row, Player side) { return side == Player::player1 ? row >= 12 : row <= 2; }

// Takes fractional coordinates because the centre of the enemy units is an average that can lie
// between cells.
double euclidean(const Position& a, double row, double col) { return std::hypot(a.row - row, a.col - col); }

// Everything the factors share, read once per call.
struct MoveContext {
  // The context holds references, so it must not outlive the scoreMovePositions call, which also
  // owns the default personality that `tuning` may refer to.
  const AIBoardView& view;
  const AIGoalManager& goals;
  const ThreatHeatmap* heatmap;
  const AIPersonality& tuning;
  const UnitOnBoard& unit;
  Player side;
  bool champion = false;
  double healthRatio = 1.0;
  AIRole role = AIRole::utility;
  AIMovementStyle style = AIMovementStyle::aggressive;
  bool retreating = false;
  // Set only for a champion, and not together with `retreating`: the milder state of one that is
  // hurt and too far from home.
  bool fallBack = false;
  StrategicStance stance = StrategicStance::advancing;
  int turn = 1;
  double urgency = 1.5;
  double aggression = 1.0;
  double caution = 1.0;
  // How much the enemy objectives attract this unit: 1.0 unless it is a champion, and 0.0 for a
  // retreating champion, whose objective factors then add nothing.
  double objectiveWeight = 1.0;
  std::optional<MoveObjective> enemyChampion;
  std::optional<MoveObjective> enemyCastle;
  std::vector<AIUnitMemory> known;
  // The living enemies in `known` that are not buildings, the ones worth closing in on or keeping
  // away from.
  std::vector<AIUnitMemory> engageable;
  UnitRef ownChampion;
  UnitRef ownCastle;
  bool stealthy = false;
  const AIUnitGoal* stealthGoal = nullptr;
};

double retreatThresholdOf(const UnitOnBoard& unit, AIRole role, const StrategyConfig& strategy) {
  const double r = strategy.retreatHealthThreshold;
  const double c = strategy.championProtection;
  // The second term is a floor that takes over when the configured threshold is under 0.25. With
  // protection 0.5, a threshold of 0.1 gives max(0.25, 0.4) = 0.4, and one of 0.4 gives max(0.55,
  // 0.4) = 0.55.
  if (unit.category == UnitCategory::champion) return std::max(r + 0.05 + 0.2 * c, 0.3 + 0.2 * c);
  // At a threshold of 0.3, guards turn back below 0.4 and finishers only below 0.2.
  if (isGuard(role)) return r + 0.1;
  if (role == AIRole::finisher) return r - 0.1;
  return r;
}

// Family 1: the enemy champion and castle as objectives.
void scoreObjectives(const MoveContext& m, const Position& cell, ScoreBreakdown& score) {
  const TargetingConfig& targeting = m.tuning.targeting;
  if (m.enemyChampion && m.enemyChampion->unit->hp > 0 && m.enemyChampion->confidence > 0.1) {
    const int dC = cell.distanceTo(m.enemyChampion->cell);
    const int dU = m.unit.position.distanceTo(m.enemyChampion->cell);
    const double k = m.urgency * m.enemyChampion->confidence * m.objectiveWeight;
    // Only progress is paid; a step away earns nothing but costs nothing here. On turn 3 with full
    // confidence, priority 1 and weight 1, k is 1.5: going from 6 cells away to 4 brings 2 * 30 *
    // 1.5 = 90, and the nearby band adds 20 * 1.5 = 30.
    if (dC < dU) score.add("closer_to_champion", (dU - dC) * 30.0 * targeting.championPriority * k);
    if (dC == 1) score.add("champion_adjacent", targeting.championPriority * 100.0 * k);
    // The distance tests keep the three bands apart, so a cell gets one of them at most.
    if (dC != 1 && dC <= 2) score.add("champion_in_range", targeting.championPriority * 50.0 * k);
    if (dC > 2 && dC <= 4) score.add("champion_nearby", targeting.championPriority * 20.0 * k);
  }
  if (m.enemyCastle && m.enemyCastle->unit->hp > 0 && m.enemyCastle->confidence > 0.1) {
    const int dC = cell.distanceTo(m.enemyCastle->cell);
    const int dU = m.unit.position.distanceTo(m.enemyCastle->cell);
    const double k = m.urgency * m.enemyCastle->confidence * m.objectiveWeight;
    if (dC < dU) score.add("closer_to_castle", (dU - dC) * 15.0 * targeting.castlePriority * k);
    if (dC == 1) score.add("castle_adjacent", targeting.castlePriority * 40.0 * k);
    if (dC != 1 && dC <= 2) score.add("castle_in_range", targeting.castlePriority * 25.0 * k);
  }
}

// The nearest engageable enemy from a cell, a less certain sighting counting as farther away.
double weightedNearest(const MoveContext& m, const Position& from) {
  // The clamp avoids a division by zero and limits how far doubt can push an enemy away. Three
  // cells away counts as 6 at confidence 0.5, and as 10 at 0.3 or less.
  double nearest = 99.0;
  for (const AIUnitMemory& enemy : m.engageable)
    nearest = std::min(nearest, from.distanceTo(enemy.position) / std::clamp(enemy.confidence, 0.3, 1.0));
  return nearest;
}

// Family 2: closing in on enemy units in the first turns.
void scoreEarlyEngagement(const MoveContext& m, const Position& cell, ScoreBreakdown& score) {
  if (m.engageable.empty() || m.turn >= 5) return;
  const double best = weightedNearest(m, cell);
  const double current = weightedNearest(m, m.unit.position);
  const double unitPriority = m.tuning.targeting.unitPriority;
  if (isStriker(m.role) && best < current) score.add("engaging_enemy", (current - best) * 1.5 * unitPriority);
  // Compares the weighted distance, so an adjacent enemy with confidence 0.4 counts as 2.5 away
  // and does not qualify.
  if (isStriker(m.role) && best <= 2) score.add("enemy_in_attack_range", unitPriority * 4.0);
  // Grows with the distance, so guards drift away from the nearest enemy while strikers are drawn
  // to it.
  if (isGuard(m.role) && best >= 2) score.add("safe_distance", best * 0.5 * m.tuning.positioning.safetyWeight);
}

// Family 3: staying by the own champion, falling back on the own castle.
void scoreOwnGuard(const MoveContext& m, const Position& cell, ScoreBreakdown& score) {
  const double safety = m.tuning.positioning.safetyWeight;
  const bool guarding = m.stance == StrategicStance::defensive || m.retreating;
  if (m.ownChampion != nullptr && m.ownChampion->hp > 0) {
    const int dC = cell.distanceTo(m.ownChampion->position);
    const int dU = m.unit.position.distanceTo(m.ownChampion->position);
    if (guarding && dC < dU) score.add("protecting_champion", (dU - dC) * 8.0 * safety);
    if (guarding && dC <= 2) score.add("champion_guardian", safety * 12.0);
    // Counts down from 4 so that the last cell that qualifies still earns something: 6 points at
    // distance 1, 2 at distance 3, times the safety weight.
    if (!guarding && m.role == AIRole::defender && dC <= 3) score.add("defender_proximity", (4 - dC) * 2.0 * safety);
  }
  if (m.ownCastle != nullptr && m.ownCastle->hp > 0 && (m.retreating || m.fallBack)) {
    const int dC = cell.distanceTo(m.ownCastle->position);
    const int dU = m.unit.position.distanceTo(m.ownCastle->position);
    // At safety 1, a champion going from 5 cells to 3 gets 2 * 6 * 3 = 36, where another unit gets
    // 12.
    if (dC < dU) score.add("retreating_to_castle", (dU - dC) * 6.0 * safety * (m.champion ? 3.0 : 1.0));
    if (m.champion && dC <= 2) score.add("champion_castle_refuge", (3 - dC) * 20.0 * safety);
  }
}

// Family 4: a champion drawing back home, among its own units and behind its castle.
void scoreChampionWithdrawal(const MoveContext& m, const Position& cell, ScoreBreakdown& score) {
  if (!m.champion) return;
  const double safety = m.tuning.positioning.safetyWeight;
  const int rowChange = cell.row - m.unit.position.row;
  const bool homeward = m.side == Player::player1 ? rowChange > 0 : rowChange < 0;
  // Allies near the cell count only when the move leads home, so company alone does not draw a
  // champion sideways or forward.
  if ((m.retreating || m.fallBack) && homeward) {
    score.add("champion_retreat_to_base", std::abs(rowChange) * 15.0 * safety);
    int allies = 0;
    for (const UnitRef& ally : m.view.ownUnits())
      if (ally->hp >= 1 && ally->instanceId != m.unit.instanceId && ally->category != UnitCategory::building &&
          cell.distanceTo(ally->position) <= 2)
        ++allies;
    if (allies > 0) score.add("champion_ally_protection", allies * 8.0 * safety);
  }
  // From here on the factors need a living castle but no retreat: a healthy champion is drawn to
  // its castle by them too.
  if (m.ownCastle == nullptr || m.ownCastle->hp < 1) return;
  const Position& castle = m.ownCastle->position;
  if (!m.engageable.empty()) {
    double weight = 0.0;
    double row = 0.0;
    double col = 0.0;
    for (const AIUnitMemory& enemy : m.engageable) {
      weight += enemy.confidence;
      row += enemy.position.row * enemy.confidence;
      col += enemy.position.col * enemy.confidence;
    }
    // Enemies weigh by confidence: one on row 4 at 1.0 and one on row 8 at 0.5 give (4 + 4) / 1.5,
    // about 5.3. The fixed value prevents 0 / 0 when no sighting carries any confidence.
    const double centreRow = weight > 0 ? row / weight : 7.0;
    const double centreCol = weight > 0 ? col / weight : 7.0;
    const double a = euclidean(cell, centreRow, centreCol);
    const double b = euclidean(castle, centreRow, centreCol);
    // Positive when the cell lies farther from the enemy centre than the castle does: 8 against 6
    // gives 2 * 5 = 10 at safety 1.
    if (a > b) score.add("castle_shield", (a - b) * 5.0 * safety);
    const bool behind = m.side == Player::player1 ? cell.row > castle.row : cell.row < castle.row;
    if (std::abs(cell.col - castle.col) <= 1 && behind) score.add("behind_castle", safety * 15.0);
  }
  const int toCastle = cell.distanceTo(castle);
  if (toCastle <= 2) score.add("near_castle", (3 - toCastle) * 4.0 * safety);
}

// Family 5: the unit's movement style and the side's stance.
void scoreStyle(const MoveContext& m, const Position& cell, ScoreBreakdown& score) {
  const PositioningConfig& positioning = m.tuning.positioning;
  if (m.style == AIMovementStyle::flanking && m.enemyChampion && m.enemyChampion->confidence > 0.3) {
    const Position& target = m.enemyChampion->cell;
    // A cell sharing the target's row or column is a frontal approach; only a cell off both lines
    // that also brings the unit nearer counts as flanking.
    if (cell.row != target.row && cell.col != target.col &&
        cell.distanceTo(target) < m.unit.position.distanceTo(target))
      score.add("flanking_approach", positioning.flankingBonus * 8.0 * m.enemyChampion->confidence);
  }
  int neighbours = 0;
  for (const UnitRef& ally : m.view.ownUnits())
    if (ally->hp >= 1 && ally->instanceId != m.unit.instanceId && cell.distanceTo(ally->position) <= 1) ++neighbours;
  // One neighbour is free, and the penalty does not grow beyond two.
  if (neighbours >= 2) score.add("crowded_position", positioning.clusterPenalty * -5.0);
  if (m.stance == StrategicStance::aggressive || isStriker(m.role)) {
    if (m.enemyChampion && m.enemyChampion->unit->hp > 0 && m.enemyChampion->confidence > 0.2) {
      // Falls to zero at 10 cells; at 4 cells, with aggression and confidence 1, it is 6 * 4 = 24.
      // Strikers get it in any stance, even a defensive one.
      const double value =
          (10 - cell.distanceTo(m.enemyChampion->cell)) * 4.0 * m.aggression * m.enemyChampion->confidence;
      if (value > 0) score.add("aggro_champion_proximity", value);
    }
    const int gained = m.side == Player::player1 ? m.unit.position.row - cell.row : cell.row - m.unit.position.row;
    const double advance = gained * 3.0 * positioning.forwardBias * m.aggression;
    if (advance > 0) score.add("aggressive_advance", advance);
  }
  // A small nudge, so that of two nearly equal cells the one that moves the unit wins.
  if (cell == m.unit.position) score.add("stay_still", -1.0);
}

// Family 6: a stealthy unit keeps its cover and works toward its approach goal.
void scoreStealth(const MoveContext& m, const Position& cell, ScoreBreakdown& score) {
  if (!m.stealthy) return;
  int nearest = 999;
  // Chebyshev distance counts a diagonal neighbour as adjacent, unlike the distance used for the
  // objectives. With no living enemy known, 999 keeps both factors below out.
  for (const AIUnitMemory& enemy : m.known)
    if (enemy.unit->hp >= 1) nearest = std::min(nearest, cell.chebyshevDistanceTo(enemy.position));
  const PositioningConfig& positioning = m.tuning.positioning;
  if (nearest <= 1) score.add("stealth_broken", positioning.stealthPositionBonus * -8.0);
  if (nearest == 2) score.add("stealth_striking_range", positioning.stealthPositionBonus * 6.0);
  if (m.stealthGoal == nullptr || m.stealthGoal->phase != StealthApproachPhase::advancing) return;
  const Position& target = m.stealthGoal->targetPosition;
  const double planning = m.tuning.strategy.stealthPlanningWeight;
  // Can be negative: at planning weight 1, two cells nearer bring 12 and one cell farther costs 6.
  const int gained = m.unit.position.chebyshevDistanceTo(target) - cell.chebyshevDistanceTo(target);
  if (gained != 0) score.add("stealth_goal_approach", gained * 6.0 * planning);
  // Asks for no enemy next to the cell, so a good striking position is not rewarded where
  // stealth_broken applies.
  if (cell.chebyshevDistanceTo(target) == 2 && nearest > 1) score.add("stealth_goal_striking_pos", planning * 10.0);
}

// Takes only enemies in sight now, whereas scoreChampionDanger also counts remembered ones that
// are certain enough.
bool isVisibleAttacker(const AIUnitMemory& enemy) {
  return enemy.isVisible && enemy.unit->hp >= 1 && enemy.unit->canDeclareAttacks();
}

// Family 7: a ranged unit's spacing, water, and enemy archers the unit could not answer.
void scoreRangedAndTerrain(const MoveContext& m, const Position& cell, const UnitOnBoard& there,
                           ScoreBreakdown& score) {
  const double safety = m.tuning.positioning.safetyWeight;
  if (m.unit.attackRange >= 2) {
    int kited = 0;
    int adjacent = 0;
    for (const AIUnitMemory& enemy : m.known) {
      // Only melee enemies matter for spacing. For a unit of range 3, one at distance 2 or 3 earns
      // 35 and one at distance 1 costs 25, each times the safety weight.
      if (!isVisibleAttacker(enemy) || enemy.unit->attackRange >= 2) continue;
      const int distance = cell.distanceTo(enemy.position);
      if (distance > 1 && distance <= m.unit.attackRange) ++kited;
      if (distance <= 1) ++adjacent;
    }
    if (kited > 0) score.add("ranged_kiting_bonus", kited * 35.0 * safety);
    if (adjacent > 0) score.add("ranged_melee_adjacent_penalty", adjacent * -25.0 * safety);
  }
  if (!m.unit.hasFlying()) {
    // Charged only for getting waterlogged anew; a unit already in that state pays nothing more
    // for such a cell.
    if (m.view.causesWaterloggedAt(cell) && !m.unit.isWaterlogged()) score.add("waterlogged_penalty", safety * -25.0);
    if (m.unit.isWaterlogged() && m.retreating && cell.distanceTo(m.unit.position) > 1)
      score.add("waterlogged_unreachable", -100.0);
  }
  int incoming = 0;
  bool answerable = false;
  for (const AIUnitMemory& enemy : m.known) {
    if (!isVisibleAttacker(enemy) || enemy.unit->attackRange <= 1) continue;
    const int distance = cell.distanceTo(enemy.position);
    if (distance > enemy.unit->attackRange) continue;
    incoming += calculateBasicAttackDamage(*enemy.unit, there);
    // One archer within the unit's range plus move is enough to lift the whole penalty, though
    // `incoming` adds up the fire of all of them.
    if (m.unit.attackRange + m.unit.effectiveMoveWithItems() >= distance) answerable = true;
  }
  if (incoming > 0 && !answerable && m.unit.hp > 0) {
    // Six damage on 10 HP is a ratio of 0.6 and costs 24, or 60 for a champion; a ratio of 0.4
    // costs 6, and 0.2 or less costs nothing.
    const double ratio = static_cast<double>(incoming) / m.unit.hp;
    const double weight = m.champion ? 2.5 : 1.0;
    if (ratio > 0.5)
      score.add("fortified_kill_zone", ratio * -40.0 * weight);
    else if (ratio > 0.2)
      score.add("ranged_pressure", ratio * -15.0 * weight);
  }
}

// Family 8: how much the known enemies in reach could deal the champion on the cell.
void scoreChampionDanger(const MoveContext& m, const Position& cell, const UnitOnBoard& there, ScoreBreakdown& score) {
  if (!m.champion) return;
  int danger = 0;
  int threats = 0;
  for (const AIUnitMemory& enemy : m.known) {
    const UnitOnBoard& foe = *enemy.unit;
    if (foe.hp < 1 || enemy.confidence < 0.5 || !foe.canDeclareAttacks()) continue;
    // Range plus move is a plain reach estimate: blocked cells and terrain on the way are not
    // considered.
    if (foe.attackRange + foe.effectiveMoveWithItems() < enemy.position.distanceTo(cell)) continue;
    // Damage shrinks with doubt and is rounded per enemy: 5 at confidence 0.5 counts as 3.
    danger += static_cast<int>(std::round(calculateBasicAttackDamage(foe, there) * enemy.confidence));
    ++threats;
  }
  if (danger <= 0) return;
  const double weight = m.urgency * m.caution;
  const double hp = std::max(m.unit.hp, 1);
  const double ratio = danger / hp;
  // These three steps exclude each other, while the swarm and low-health penalties come on top.
  // With a weight of 1.5 and 10 HP, danger 7 costs 0.7 * 200 * 1.5 = 210 and danger 4 costs 0.4 *
  // 50 * 1.5 = 30.
  if (danger >= m.unit.hp)
    score.add("champion_lethal_danger", -500.0 * weight);
  else if (ratio > 0.6)
    score.add("champion_high_danger", ratio * -200.0 * weight);
  else if (ratio > 0.3)
    score.add("champion_mod_danger", ratio * -50.0 * weight);
  if (threats > 1) score.add("champion_swarmed", threats * -30.0 * weight);
  if (m.healthRatio < 0.5) score.add("champion_low_hp_caution", (1.0 - m.healthRatio) * 2.0 * -100.0 * weight);
}

// Family 9: danger on the heatmap, known traps, and the board's territory.
void scoreThreatAndTerritory(const MoveContext& m, const Position& cell, ScoreBreakdown& score) {
  const StrategyConfig& strategy = m.tuning.strategy;
  const TerritoryConfig& territory = m.tuning.territory;
  // A champion with protection 0.5 heeds threats and traps just as other units do; higher
  // protection makes it warier, lower less so.
  const double c = m.champion ? strategy.championProtection + 0.5 : 1.0;
  if (m.heatmap != nullptr) {
    const double t = m.heatmap->getThreat(cell) + m.heatmap->getSuspicion(cell);
    if (t > 0) score.add("threat_heatmap", -t * strategy.threatMapAwareness * 2.0 * c);
  }
  const std::vector<TileTrap> traps = m.view.knownTrapsAt(cell);
  // The side's own traps are no reason to avoid a cell, and several hostile ones count as one.
  if (std::any_of(traps.begin(), traps.end(), [&](const TileTrap& trap) { return trap.owner != m.side; }))
    score.add("trap_avoidance", strategy.threatMapAwareness * -40.0 * c);
  const double bonus =
      TerritoryScoring::movementTerritoryBonus(m.unit.position, cell, m.side, m.turn, territory.territoryWeight);
  if (std::abs(bonus) > 0.1) score.add("territory_value", bonus);
  if (inOwnBaseRows(cell.row, m.side)) {
    const double stagnation = territory.antiTurtleWeight * -15.0 * stagnationFactorForTurn(m.turn);
    if (stagnation < -0.1) score.add("base_stagnation", stagnation);
  }
  const bool bridge = cell.row == kBridgeRow && (cell.col == 2 || cell.col == kCentreColumn || cell.col == 12);
  if (bridge) score.add("bridge_control", territory.centerControlWeight * 20.0 * (m.turn <= 6 ? 1.5 : 1.0));
  // Leaves out the bridge row, so the centre bridge is not paid twice.
  if (cell.col == kCentreColumn && cell.row != kBridgeRow)
    score.add("center_control", territory.centerControlWeight * 8.0 * (m.turn <= 6 ? 1.3 : 1.0));

  const BoardZone from = zoneForRow(m.unit.position.row, m.side);
  const BoardZone to = zoneForRow(cell.row, m.side);
  // What follows is only for units that start in their own base; it pushes them out of it.
  if (from != BoardZone::ownBase) return;
  const double cost = m.unit.card ? static_cast<double>(m.unit.card->cost) : 0.0;
  if (to != BoardZone::ownBase) {
    double urge = m.turn <= 4 ? territory.earlyDeploymentUrgency * 25.0 : 0.0;
    // The reasons to leave compete rather than add up: on turn 3 with urgency 1, a card of cost 6
    // gets max(25, 15 + 5) = 25, on turn 5 it gets 20. Only the multi-tile bonus is added on top.
    if (cost > 4) urge = std::max(urge, 15.0 + (cost - 5) * 5.0);
    if (m.unit.isMultiTile()) urge += 20.0;
    if (urge > 0) score.add("leave_base", urge);
  }
  // Comes in addition to leave_base: on turn 5 a single-tile card of cost 6 gets 20 + 10 = 30 for
  // stepping into its own territory.
  if (to == BoardZone::ownTerritory) {
    double step = m.turn <= 4 ? territory.earlyDeploymentUrgency * 10.0 : 0.0;
    if (m.unit.isMultiTile() || cost > 4) step = std::max(step, 10.0);
    if (step > 0) score.add("first_advance", step);
  }
}

}  // namespace

std::vector<ScoredOption> AITactics::scoreMovePositions(const AIBoardView& view, const AIGoalManager& goals,
                                                        const ThreatHeatmap* heatmap, const AIPersonality* personality,
                                                        const std::vector<Position>& validPositions,
                                                        StrategicStance stance, const UnitOnBoard& unit) {
  if (validPositions.empty()) return {};
  // Declared at function level because the context refers to the default personality until the
  // last cell is scored.
  std::optional<AIPersonality> fallback;
  if (personality == nullptr) fallback = AIPersonality::defaultPersonality();
  const AIPersonality& tuning = personality ? *personality : *fallback;
  const StrategyConfig& strategy = tuning.strategy;

  MoveContext m{.view = view, .goals = goals, .heatmap = heatmap, .tuning = tuning, .unit = unit, .side = view.side()};
  m.champion = unit.category == UnitCategory::champion;
  const double maxHealth =
      unit.card && unit.card->stats && unit.card->stats->hp > 0 ? static_cast<double>(unit.card->stats->hp) : 10.0;
  m.healthRatio = unit.hp / maxHealth;
  if (unit.card) {
    m.role = AICardEvaluator::getRole(*unit.card);
    m.style = AICardEvaluator::getMovementStyle(*unit.card);
  }
  // Needs the role, so it must follow the card reading above; the stance, fall-back and objective
  // weight below depend on it.
  m.retreating = m.healthRatio < retreatThresholdOf(unit, m.role, strategy);
  m.known = view.knownEnemies();

  if (m.style == AIMovementStyle::stationary) {
    const bool enemyClose = std::any_of(m.known.begin(), m.known.end(), [&](const AIUnitMemory& enemy) {
      return enemy.isVisible && enemy.unit->hp > 0 && unit.position.distanceTo(enemy.position) < 3;
    });
    // An empty list for a non-empty set of cells is the signal to stay, which
    // chooseBestMovePosition turns into no position.
    if (!enemyClose) return {};
  }

  // Later lines win: movement style overrides the stance passed in, and a retreat overrides both.
  // A unit without a card keeps the default aggressive style and so takes the aggressive stance
  // unless it retreats.
  m.stance = stance;
  if (m.style == AIMovementStyle::aggressive) m.stance = StrategicStance::aggressive;
  if (m.style == AIMovementStyle::defensive) m.stance = StrategicStance::defensive;
  if (m.retreating) m.stance = StrategicStance::defensive;

  const int homeRow = m.side == Player::player1 ? 13 : 1;
  const int fallBackLimit = m.role == AIRole::support || m.style == AIMovementStyle::defensive ? 3 : 5;
  // For player 1 a champion on row 7 is 6 rows from home and falls back, one on row 8 is 5 away
  // and does not. With the limit of 3 it already does so on row 9.
  m.fallBack =
      m.champion && m.healthRatio < 0.8 && !m.retreating && std::abs(unit.position.row - homeRow) > fallBackLimit;

  m.turn = view.turnNumber();
  m.aggression = tuning.timing.getAggressionForTurn(m.turn);
  m.urgency = urgencyForTurn(m.turn);
  m.caution = 1.6 * strategy.championProtection + 0.2;
  m.enemyChampion = objectiveOf(view.enemyChampion(), m.known);
  m.enemyCastle = objectiveOf(view.enemyCastle(), m.known);
  for (const AIUnitMemory& enemy : m.known)
    if (enemy.unit->hp > 0 && enemy.unit->category != UnitCategory::building) m.engageable.push_back(enemy);
  m.ownChampion = view.own().championUnit;
  m.ownCastle = view.own().castleUnit;

  // The order matters, because the first matching state decides. At health 0.8 and in neither
  // withdrawal state, a support champion gets 0.12, one of defensive style 0.2 and any other 0.8.
  if (!m.champion)
    m.objectiveWeight = 1.0;
  else if (m.retreating)
    m.objectiveWeight = 0.0;
  else if (m.fallBack)
    m.objectiveWeight = 0.1;
  else if (m.role == AIRole::support)
    m.objectiveWeight = 0.15 * m.healthRatio;
  else if (m.style == AIMovementStyle::defensive)
    m.objectiveWeight = 0.25 * m.healthRatio;
  else
    m.objectiveWeight = m.healthRatio;

  m.stealthy = unit.hasStealth();
  if (m.stealthy) m.stealthGoal = goals.getGoal(unit.instanceId);

  std::vector<ScoredOption> options;
  options.reserve(validPositions.size());
  // The unit as it would stand on the candidate, so that a forecast blow against it is measured
  // from where it would be, not from where it stands now.
  UnitOnBoard there = unit;
  for (const Position& cell : validPositions) {
    // The single copy is reused with only its position changed; everything else in it stays as the
    // unit is now.
    there.position = cell;
    ScoreBreakdown score;
    scoreObjectives(m, cell, score);
    scoreEarlyEngagement(m, cell, score);
    scoreOwnGuard(m, cell, score);
    scoreChampionWithdrawal(m, cell, score);
    scoreStyle(m, cell, score);
    scoreStealth(m, cell, score);
    scoreRangedAndTerrain(m, cell, there, score);
    scoreChampionDanger(m, cell, there, score);
    scoreThreatAndTerritory(m, cell, score);
    options.push_back(score.toOption(cell.toString()));
  }
  return options;
}

std::optional<Position> AITactics::chooseBestMovePosition(const AIBoardView& view, const AIGoalManager& goals,
                                                          const ThreatHeatmap* heatmap,
                                                          const AIPersonality* personality,
                                                          const std::vector<Position>& validPositions,
                                                          StrategicStance stance, const UnitOnBoard& unit) {
  if (validPositions.empty()) return std::nullopt;
  try {
    const std::vector<ScoredOption> options =
        scoreMovePositions(view, goals, heatmap, personality, validPositions, stance, unit);
    if (options.empty()) return std::nullopt;
    std::size_t best = 0;
    double bestScore = -std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < options.size(); ++i) {
      if (options[i].score > bestScore) {
        bestScore = options[i].score;
        best = i;
      }
    }
    AIDecisionLogger::explainChoice(view.log(), options, best, "MOVE {}",
                                    unit.card ? std::string_view(unit.card->name) : std::string_view(unit.instanceId));
    // Strict, so a best total of exactly -10 still moves. The floor applies to the best cell,
    // which means that every candidate was worse than that.
    if (bestScore < kMoveNoneBelow) return std::nullopt;
    // Valid because the options line up one to one with the cells passed in.
    return validPositions[best];
  } catch (const std::exception& error) {
    AIDecisionLogger::logError("Exception choosing move position", error.what());
    return validPositions.front();
  }
}

}  // namespace zv
