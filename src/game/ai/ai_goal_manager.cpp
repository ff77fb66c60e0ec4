/*
 * Plans hidden approaches: it picks units that can hide, or already are hidden, and ties each to a
 * known enemy worth striking. One refresh drops dead goals, then ages the rest, then hands out new
 * ones, so a slot freed by the first two steps can be refilled at once and a fresh goal is not
 * aged in the refresh that made it. The goals, keyed by unit id, are the one piece of state shared
 * by these steps. Targets come from what the side knows, in sight or remembered, through a single
 * list read at the start.
 */
#include "game/ai/ai_goal_manager.h"

#include <algorithm>

#include "game/ai/ai_board_view.h"
#include "game/ai/ai_decision_logger.h"
#include "game/ai/ai_personality.h"

namespace zv {
namespace {

// The gaps between kinds, 80 and 90 points, dwarf the 2 points a cell of distance is worth in
// _findBestStealthTarget: a castle has to be more than 40 cells nearer than a champion to outscore
// it.
constexpr double kChampionTargetValue = 200.0;
constexpr double kCastleTargetValue = 120.0;
constexpr double kUnitTargetValue = 30.0;
// A goal made for a unit that is already hidden next to its prey lives this many main phases.
constexpr std::int64_t kReadyToStrikeTurns = 2;
// The speed a card without stats is assumed to have when its reach is planned.
constexpr std::int64_t kSpeedWithoutStats = 2;
// Below this the personality does not plan hidden approaches at all.
constexpr double kMinStealthPlanningWeight = 0.1;

// Points into the card's own effect list, so the result is good for as long as that list is
// unchanged. With several such abilities the first in card order decides the price.
const CardEffect* firstStealthBattleAbility(const CardModel& card) {
  const auto it = std::find_if(card.effects.begin(), card.effects.end(), isStealthBattleAbility);
  return it == card.effects.end() ? nullptr : &*it;
}

bool isLivingEnemyOf(const AIUnitMemory& memory, Player enemy) {
  return memory.unit->owner == enemy && memory.unit->hp > 0;
}

}  // namespace

bool isStealthBattleAbility(const CardEffect& effect) {
  // Effects with another trigger are out even when their keyword names stealth.
  if (effect.trigger != EffectTrigger::battleAbility) return false;
  // The hint can only add a yes. An intent of "buff" on a keyword containing "stealth" still falls
  // through to the keyword test below and counts.
  if (effect.aiHint && effect.aiHint->is_object()) {
    const auto intent = effect.aiHint->find("intent");
    if (intent != effect.aiHint->end() && intent->is_string() && intent->get_ref<const std::string&>() == "stealth")
      return true;
  }
  return effect.effect.find("stealth") != std::string::npos || effect.effect.find("invisible") != std::string::npos;
}

// One call moves one step at most; the else keeps a goal from running from activateStealth to
// readyToStrike in a single call.
void AIUnitGoal::advanceStealthPhase() {
  if (phase == StealthApproachPhase::activateStealth) {
    phase = StealthApproachPhase::advancing;
  } else if (phase == StealthApproachPhase::advancing) {
    phase = StealthApproachPhase::readyToStrike;
  }
}

void AIGoalManager::updateGoals(const AIBoardView& view, const AIPersonality& personality) {
  // One reading of what the side knows serves all three steps.
  const std::vector<AIUnitMemory> known = view.knownEnemies();
  _pruneStaleGoals(view, known);
  _tickGoals();
  _assignNewGoals(view, personality, known);
}

AIUnitGoal* AIGoalManager::getGoal(const std::string& unitInstanceId) {
  auto it = _goals.find(unitInstanceId);
  // The iterator of tsl::ordered_map shows its value as const through the arrow; value() is the
  // way to a changeable one, here and in _tickGoals.
  return it == _goals.end() ? nullptr : &it.value();
}

const AIUnitGoal* AIGoalManager::getGoal(const std::string& unitInstanceId) const {
  const auto it = _goals.find(unitInstanceId);
  return it == _goals.end() ? nullptr : &it->second;
}

void AIGoalManager::clearGoal(const std::string& unitInstanceId) { _goals.erase(unitInstanceId); }

double AIGoalManager::targetValue(const UnitOnBoard& target) {
  // Asked before the castle test, so a champion is worth 200 whatever isCastleTarget would say of
  // it.
  if (target.category == UnitCategory::champion) return kChampionTargetValue;
  if (isCastleTarget(target)) return kCastleTargetValue;
  return kUnitTargetValue;
}

void AIGoalManager::_pruneStaleGoals(const AIBoardView& view, const std::vector<AIUnitMemory>& known) {
  // Ids are gathered first and erased afterwards, since erasing from the map would invalidate the
  // iterators of the running loop.
  std::vector<std::string> stale;
  for (const auto& entry : _goals) {
    const std::string& unitId = entry.first;
    const AIUnitGoal& goal = entry.second;
    const UnitRef unit = view.ownUnit(unitId);
    const bool unitLives = unit != nullptr && unit->hp > 0;
    // The target counts while the side still knows of it, in sight or remembered; what became of
    // a unit it cannot see is not its to read.
    const bool targetKnown = std::any_of(known.begin(), known.end(), [&](const AIUnitMemory& memory) {
      return memory.unit->instanceId == goal.targetUnitId && memory.unit->hp > 0;
    });
    // The turn test catches a goal that was handed out with no turns at all, when goalMaxTurns is
    // 0 or less; goals that run down to 0 are removed by _tickGoals.
    if (!unitLives || !targetKnown || goal.turnsRemaining <= 0) stale.push_back(unitId);
  }
  for (const std::string& unitId : stale) {
    // Read before the erase, because the log line needs it after the entry is gone.
    const AIGoalType type = _goals.at(unitId).type;
    _goals.erase(unitId);
    AIDecisionLogger::logVerbose("Goal pruned for unit {}: {}", unitId, kAIGoalTypeTable.name(type));
  }
}

// A goal given 2 turns drops to 1 in the next refresh and lives, then reaches 0 in the one after
// and is erased there, before that main phase could use it.
void AIGoalManager::_tickGoals() {
  std::vector<std::string> expired;
  for (auto it = _goals.begin(); it != _goals.end(); ++it) {
    AIUnitGoal& goal = it.value();
    goal.turnsActive += 1;
    goal.turnsRemaining -= 1;
    if (goal.turnsRemaining <= 0) expired.push_back(it->first);
  }
  for (const std::string& unitId : expired) {
    const std::int64_t turnsActive = _goals.at(unitId).turnsActive;
    _goals.erase(unitId);
    AIDecisionLogger::logVerbose("Goal expired for unit {} after {} turns", unitId, turnsActive);
  }
}

void AIGoalManager::_assignNewGoals(const AIBoardView& view, const AIPersonality& personality,
                                    const std::vector<AIUnitMemory>& known) {
  // A low weight stops new goals of both kinds, but goals already held have been pruned and aged
  // by now and run on.
  if (personality.strategy.stealthPlanningWeight <= kMinStealthPlanningWeight) return;
  const Player enemy = view.opponent();
  for (const UnitRef& unit : view.ownUnitsByCell()) {
    // A unit keeps the goal it has, even if a better target has since come into view.
    if (unit->hp <= 0 || _goals.contains(unit->instanceId)) continue;
    if (_canStealthApproach(*unit, view)) {
      // The pointer leads into the known list of updateGoals, so the id and position are copied
      // into the goal, which outlives that list.
      if (const AIUnitMemory* target = _findBestStealthTarget(*unit, known, enemy, personality)) {
        const std::int64_t turns = personality.strategy.goalMaxTurns;
        _goals.insert_or_assign(unit->instanceId, AIUnitGoal{.phase = StealthApproachPhase::activateStealth,
                                                             .targetUnitId = target->unit->instanceId,
                                                             .targetPosition = target->position,
                                                             .turnsRemaining = turns});
        AIDecisionLogger::logVerbose("{} assigned stealth approach goal → {} (dist: {}, turns: {})", unit->card->name,
                                     target->unit->card->name, unit->position.chebyshevDistanceTo(target->position),
                                     turns);
      }
    }
    // Serves units already hidden, which _canStealthApproach turns away. They skip the first two
    // phases and get the short fixed life instead of goalMaxTurns.
    if (unit->hasStealth() && !_goals.contains(unit->instanceId)) {
      if (const AIUnitMemory* target = _findNearbyStealthTarget(*unit, known, enemy)) {
        _goals.insert_or_assign(unit->instanceId, AIUnitGoal{.phase = StealthApproachPhase::readyToStrike,
                                                             .targetUnitId = target->unit->instanceId,
                                                             .targetPosition = target->position,
                                                             .turnsRemaining = kReadyToStrikeTurns});
        AIDecisionLogger::logVerbose("{} already stealthed near {} → assigned readyToStrike (dist: {})",
                                     unit->card->name, target->unit->card->name,
                                     unit->position.chebyshevDistanceTo(target->position));
      }
    }
  }
}

bool AIGoalManager::_canStealthApproach(const UnitOnBoard& unit, const AIBoardView& view) {
  if (unit.hasStealth()) return false;
  const CardEffect* ability = firstStealthBattleAbility(*unit.card);
  if (ability == nullptr) return false;
  // An ability without a cost passes whatever Flow the side has; with a price of 2 the side needs
  // 3.
  if (!ability->costConfig) return true;
  // One Flow to spare beyond the ability's price (flow >= amount + 1, without the sum).
  return std::int64_t{view.own().flow} > ability->costConfig->amount;
}

const AIUnitMemory* AIGoalManager::_findBestStealthTarget(const UnitOnBoard& unit,
                                                          const std::vector<AIUnitMemory>& known, Player enemy,
                                                          const AIPersonality& personality) {
  // Stats without a speed count as speed 0, which leaves a reach of 0 cells, while a card with no
  // stats at all gets the assumed speed.
  const std::int64_t speed = unit.card->stats ? unit.card->stats->speed.value_or(0) : kSpeedWithoutStats;
  const double reach = static_cast<double>(speed) * static_cast<double>(personality.strategy.goalMaxTurns);
  const AIUnitMemory* best = nullptr;
  double bestScore = 0.0;
  for (const AIUnitMemory& candidate : known) {
    if (!isLivingEnemyOf(candidate, enemy)) continue;
    const double distance = unit.position.chebyshevDistanceTo(candidate.position);
    if (distance > reach) continue;
    // Nearness breaks ties between targets of one kind. With speed 2 and 3 turns the reach is 6: a
    // champion 6 cells off scores 200, a castle 1 cell off 120 + 5 * 2 = 130. On equal scores the
    // earlier entry stays.
    const double score = targetValue(*candidate.unit) + (reach - distance) * 2.0;
    if (best == nullptr || score > bestScore) {
      best = &candidate;
      bestScore = score;
    }
  }
  return best;
}

const AIUnitMemory* AIGoalManager::_findNearbyStealthTarget(const UnitOnBoard& unit,
                                                            const std::vector<AIUnitMemory>& known, Player enemy) {
  const AIUnitMemory* best = nullptr;
  double bestValue = 0.0;
  for (const AIUnitMemory& candidate : known) {
    if (!isLivingEnemyOf(candidate, enemy)) continue;
    const int distance = unit.position.chebyshevDistanceTo(candidate.position);
    // Adjacent enemies are left out as well as those 4 or more cells off. Distance plays no
    // further part, so a champion at 3 beats a castle at 2.
    if (distance != 2 && distance != 3) continue;
    const double value = targetValue(*candidate.unit);
    if (best == nullptr || value > bestValue) {
      best = &candidate;
      bestValue = value;
    }
  }
  return best;
}

}  // namespace zv
