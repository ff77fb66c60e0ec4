/*
 * Decides how boldly a side plays, which target a unit strikes and with which manifest. The target
 * comes first because the manifest's damages are worked out against it. Before anything is scored,
 * the target choice tries shortcuts: an enemy champion, then a castle, then no attack at all when
 * nothing in reach is worth it. The scoring settles only what those shortcuts leave open. No state
 * is kept between calls, and a standard exception thrown while weighing is logged and answered
 * with a fallback.
 */
#include <algorithm>
#include <cstddef>
#include <exception>
#include <iterator>
#include <limits>

#include "game/ai/ai_board_view.h"
#include "game/ai/ai_card_evaluator.h"
#include "game/ai/ai_decision_logger.h"
#include "game/ai/ai_tactics.h"
#include "game/core/rules/combat_system.h"

namespace zv {

namespace {

std::string cardNameOf(const UnitOnBoard& unit) { return unit.card ? unit.card->name : unit.instanceId; }

// A unit's current HP against its printed HP; `missing` stands in for a card without stats (or
// with none printed), so a bare token never divides by zero.
double hpShareOf(const UnitOnBoard& unit, double missing) {
  const double printed =
      unit.card && unit.card->stats && unit.card->stats->hp > 0 ? static_cast<double>(unit.card->stats->hp) : missing;
  // The share can pass 1: 12 HP on a card printed with 10 gives 1.2, which simply counts as unhurt
  // in the comparisons that use it.
  return unit.hp / printed;
}

// A structure or champion the side cannot see counts as whole: nothing says it is hurt.
double healthShareOf(const UnitSnapshot& unit, double missing) {
  return unit == nullptr ? 1.0 : hpShareOf(*unit, missing);
}

// Matters only for a castle whose card prints no HP: at 5 HP it then reads as 5 / 20 = 0.25, under
// the 0.3 that turns the stance aggressive.
constexpr double kMissingCastleHp = 20.0;
constexpr double kMissingUnitHp = 10.0;

bool isChampion(const UnitOnBoard& unit) { return unit.category == UnitCategory::champion; }
bool isBuilding(const UnitOnBoard& unit) { return unit.category == UnitCategory::building; }
bool isStrikerRole(AIRole role) { return role == AIRole::attacker || role == AIRole::finisher; }

bool isHighValueTarget(const UnitOnBoard& unit) {
  if (!unit.card) return unit.atk > 5;
  // One sign is enough, and both number tests are strict: threat 7 with attack 5 does not qualify
  // unless the card is a must-remove.
  return AICardEvaluator::getMustRemove(*unit.card) || AICardEvaluator::getThreatLevel(*unit.card) > 7 || unit.atk > 5;
}

bool prefersCastles(const CardModel& card) {
  const std::vector<AITargetPreference> preferences = AICardEvaluator::getTargetPreferences(card);
  return std::find(preferences.begin(), preferences.end(), AITargetPreference::castle) != preferences.end();
}

}  // namespace

StrategicStance AITactics::evaluateStrategicStance(const AIBoardView& view, const AIPersonality* personality) {
  try {
    // Lives as long as the try block because `strategy` refers into it when no personality was
    // passed.
    std::optional<AIPersonality> fallback;
    if (personality == nullptr) fallback = AIPersonality::defaultPersonality();
    const StrategyConfig& strategy = (personality ? *personality : *fallback).strategy;
    if (!strategy.adaptiveStance) return strategy.preferredStanceEnum();

    const PlayerState& own = view.own();
    // The worse of the two shares speaks for the side: a castle at 18 of 20 and a champion at 3 of
    // 10 give min(0.9, 0.3) = 0.3. One that is absent counts 1.0 and so leaves the other to
    // decide.
    const double ownHealth =
        std::min(healthShareOf(own.castleUnit, kMissingCastleHp), healthShareOf(own.championUnit, kMissingUnitHp));
    // The enemy's as last seen: a champion that slipped out of sight keeps the wounds it showed.
    const double enemyHealth = std::min(healthShareOf(view.enemyCastle(), kMissingCastleHp),
                                        healthShareOf(view.enemyChampion(), kMissingUnitHp));
    // Tested before the enemy's health, so when both sides are badly hurt the answer is defensive.
    if (ownHealth < strategy.structureHealthThreshold) return StrategicStance::defensive;
    if (enemyHealth < 0.3) return StrategicStance::aggressive;
    return StrategicStance::advancing;
  } catch (const std::exception& error) {
    AIDecisionLogger::logError("Exception evaluating stance", error.what());
    return StrategicStance::advancing;
  }
}

// Factors are added independently, so one target can collect several. Without a target card the
// threat is 1 and the card-read factors drop out; without an attacker card the role is utility,
// which earns no role bonus.
ScoredOption AITactics::scoreAttackTarget(const UnitOnBoard& attacker, const AIPersonality& personality,
                                          const UnitOnBoard& target) {
  const TargetingConfig& targeting = personality.targeting;
  const RiskToleranceConfig& risk = personality.riskTolerance;
  const double protection = personality.strategy.championProtection;
  const AIRole attackerRole = attacker.card ? AICardEvaluator::getRole(*attacker.card) : AIRole::utility;
  const CombatPrediction prediction = CombatPrediction::predict(attacker, target);
  const int threat = target.card ? AICardEvaluator::getThreatLevel(*target.card) : 1;
  const double hpShare = hpShareOf(target, kMissingUnitHp);
  const bool castle = isCastleTarget(target);

  ScoreBreakdown score;
  if (isChampion(target))
    score.add("is_champion", (isStrikerRole(attackerRole) ? 200.0 : 160.0) * targeting.championPriority);
  if (castle) {
    const bool wantsCastles = attacker.card && prefersCastles(*attacker.card);
    score.add("is_castle", (wantsCastles ? 120.0 : 80.0) * targeting.castlePriority);
  }
  if (prediction.willKill) {
    score.add("will_kill", 30.0 * targeting.killSecureBonus);
    const double cost = target.card ? static_cast<double>(target.card->cost) : 0.0;
    // With a bonus of 1, killing a card of cost 4 brings 30 + 4 * 2 = 38 points in all, so the
    // dearer of two kills ranks higher.
    score.add("kill_value", cost * 2.0 * targeting.killSecureBonus);
  }
  score.add("threat_level", threat * 3.0 * targeting.highThreatBonus);
  if (target.card && AICardEvaluator::getMustRemove(*target.card)) score.add("must_remove", 50.0);
  // Sets in with a jump: just under half health it is worth about 7.5, at a share of 0.2 it is 0.8
  // * 15 = 12, both before the bonus weight.
  if (hpShare < 0.5) score.add("low_hp_target", (1.0 - hpShare) * 15.0 * targeting.lowHpBonus);
  if (prediction.counterDamage && prediction.attackerHpAfter) {
    const int after = *prediction.attackerHpAfter;
    // An attacker of 10 HP left with 2 counts as at risk, with 3 it does not. A result of 0 or
    // less belongs to the two suicide factors below instead.
    if (after > 0 && after < 0.3 * attacker.hp) {
      // With protection 0.5 a champion weighs the risk 6 * 0.5 + 2 = 5 times; at a tolerance of
      // 0.4 that makes 0.6 * -15 * 5 = -45.
      const double weight = isChampion(attacker) ? 6.0 * protection + 2.0 : 1.0;
      score.add("risky_counter", (1.0 - risk.counterAttackTolerance) * -15.0 * weight);
    }
    if (after <= 0 && !isChampion(attacker)) {
      // The base halves once the threshold passes 0.5: at 0.5 the penalty is -40 * 0.5 = -20, at
      // 0.6 it is -20 * 0.4 = -8.
      const double base = risk.suicideAttackThreshold > 0.5 ? -20.0 : -40.0;
      score.add("suicide_attack", base * (1.0 - risk.suicideAttackThreshold));
    }
    if (after <= 0 && isChampion(attacker)) score.add("champion_suicide_attack", -1000.0 * (0.8 * protection + 0.6));
  }
  if (hpShare < 0.4 && attackerRole == AIRole::finisher) score.add("finisher_low_hp", 10.0);
  if (threat > 6 && attackerRole == AIRole::control) score.add("control_high_threat", 10.0);
  if (target.card && AICardEvaluator::getRole(*target.card) == AIRole::support && !isChampion(target) &&
      !isBuilding(target))
    score.add("target_support", 8.0);
  // Divides by the target's HP, so the target must be alive; chooseBestAttackTarget drops dead
  // ones first. The share is not capped here: a predicted 4 into 8 HP gives 2.5, a predicted 20
  // into 4 HP gives 25.
  score.add("damage_efficiency", static_cast<double>(prediction.predictedDamage) / target.hp * 5.0);
  if (!isChampion(target) && !castle && !isBuilding(target)) score.add("unit_priority", targeting.unitPriority * 5.0);
  return score.toOption(cardNameOf(target));
}

UnitRef AITactics::chooseBestAttackTarget(const UnitOnBoard& attacker, const AIPersonality* personality,
                                          const std::vector<UnitRef>& targets, const AIBoardView& view) {
  // The side strikes only what it can make out: a hidden unit is no choice of its own.
  std::vector<UnitRef> living;
  // Keeps the caller's order, on which every "first" answer and tie below depends. Once this list
  // is known not to be empty, the fallback to its front is valid too.
  for (const UnitRef& target : targets)
    if (target != nullptr && target->hp > 0 && !view.isConcealed(*target)) living.push_back(target);
  if (living.empty()) return nullptr;
  try {
    std::optional<AIPersonality> fallback;
    if (personality == nullptr) fallback = AIPersonality::defaultPersonality();
    const AIPersonality& tuning = personality ? *personality : *fallback;
    const TargetingConfig& targeting = tuning.targeting;

    const auto champion = std::find_if(living.begin(), living.end(), [](const UnitRef& u) { return isChampion(*u); });
    if (champion != living.end()) {
      const UnitOnBoard& enemy = **champion;
      if (!isChampion(attacker)) return *champion;
      // Tested before the blow back, because a strike that finishes the enemy champion is taken
      // whatever the return damage would be.
      if (calculateBasicAttackDamage(attacker, enemy) >= enemy.hp) return *champion;
      // Strict, since a return blow equal to our HP kills: at 5 HP a blow of 4 is accepted and one
      // of 5 is not. In that case control goes on to the castle test and the scoring.
      if (calculateBasicAttackDamage(enemy, attacker) < attacker.hp) return *champion;
      AIDecisionLogger::log(AILogLevel::normal, "CHAMPION ATTACK BLOCKED: Attacking {} would kill our champion!",
                            cardNameOf(enemy));
    }
    const auto castle = std::find_if(living.begin(), living.end(), [](const UnitRef& u) { return isCastleTarget(*u); });
    // From a priority of 0.5 up the castle is taken unscored; below that it competes with the
    // others through its is_castle factor.
    if (castle != living.end() && targeting.castlePriority >= 0.5) return *castle;

    const bool objectiveMinded = targeting.championPriority >= 2.0 || targeting.castlePriority >= 2.0;
    const bool onlyOrdinary = std::none_of(living.begin(), living.end(), [](const UnitRef& u) {
      return isChampion(*u) || isCastleTarget(*u) || isHighValueTarget(*u);
    });
    // Null here means "do not attack", and chooseBestAttackWithManifest passes it on as both
    // values unset.
    if (objectiveMinded && onlyOrdinary && targeting.unitPriority < 0.8) return nullptr;

    std::vector<ScoredOption> options;
    options.reserve(living.size());
    std::size_t best = 0;
    // Starts below any finite score so that a target is chosen even when all totals are negative;
    // the strict comparison keeps the earlier of equals.
    double bestScore = -std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < living.size(); ++i) {
      options.push_back(scoreAttackTarget(attacker, tuning, *living[i]));
      if (options.back().score > bestScore) {
        bestScore = options.back().score;
        best = i;
      }
    }
    AIDecisionLogger::explainChoice(view.log(), options, best, "ATTACK TARGET for {}", cardNameOf(attacker));
    return living[best];
  } catch (const std::exception& error) {
    AIDecisionLogger::logError("Exception choosing attack target", error.what());
    return living.front();
  }
}

std::optional<std::string> AITactics::chooseBestAttackManifest(const UnitOnBoard& attacker, const UnitOnBoard& target,
                                                               const log::Channel& log) {
  try {
    if (!hasMultipleAttackOptions(attacker)) return std::nullopt;
    const StatMap damages = getAttackDamageOptions(attacker, target);
    if (damages.empty()) return std::nullopt;
    if (damages.size() == 1) return damages.begin()->first;

    std::size_t best = 0;
    std::size_t index = 0;
    // Below zero, so that a manifest dealing 0 still registers. Damages of 4, 6, 6 settle on the
    // second entry, as a later equal one does not replace it.
    int bestDamage = -1;
    for (const auto& [manifest, damage] : damages) {
      if (damage > bestDamage) {
        bestDamage = damage;
        best = index;
      }
      ++index;
    }
    const auto chosen = std::next(damages.begin(), static_cast<std::ptrdiff_t>(best));
    // The options exist only to explain the choice and are not built when nobody listens. Their
    // scores rank as the loop does, because the kill bonus goes to the higher damages.
    if (AIDecisionLogger::explains(log)) {
      std::vector<ScoredOption> options;
      options.reserve(damages.size());
      for (const auto& [manifest, damage] : damages) {
        ScoreBreakdown score;
        score.add("damage", damage * 10.0);
        if (damage >= target.hp) score.add("kill_bonus", 20.0);
        options.push_back(score.toOption(fmt::format("{} (dmg: {})", manifest, damage)));
      }
      AIDecisionLogger::explainChoice(log, options, best, "MANIFEST SELECTION for {} vs {}", cardNameOf(attacker),
                                      cardNameOf(target));
    }
    return chosen->first;
  } catch (const std::exception& error) {
    AIDecisionLogger::logError("Exception choosing attack manifest", error.what());
    return std::nullopt;
  }
}

std::pair<std::optional<std::string>, UnitRef> AITactics::chooseBestAttackWithManifest(
    const UnitOnBoard& attacker, const AIPersonality* personality, const std::vector<UnitRef>& targets,
    const AIBoardView& view) {
  UnitRef target = chooseBestAttackTarget(attacker, personality, targets, view);
  // Must come before the manifest step, which takes the target by reference.
  if (target == nullptr) return {std::nullopt, nullptr};
  return {chooseBestAttackManifest(attacker, *target, view.log()), target};
}

}  // namespace zv
