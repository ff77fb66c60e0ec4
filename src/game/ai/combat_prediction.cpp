/*
 * Forecasts a single basic attack from the attacker's and target's current state. Damage comes
 * first, because the kill test built on it decides whether a counter is worked out at all.
 */
#include "game/ai/combat_prediction.h"

#include "game/core/rules/combat_system.h"

namespace zv {

CombatPrediction CombatPrediction::predict(const UnitOnBoard& attacker, const UnitOnBoard& target) {
  CombatPrediction prediction;
  prediction.attackerName = attacker.card ? attacker.card->name : attacker.instanceId;
  prediction.targetName = target.card ? target.card->name : target.instanceId;
  prediction.attackerAtk = attacker.atk;
  prediction.targetDef = target.def;
  prediction.targetHp = target.hp;
  prediction.predictedDamage = calculateBasicAttackDamage(attacker, target);
  prediction.willKill = prediction.predictedDamage >= target.hp;
  // The counter swaps the roles: the target strikes the attacker. The HP left is not clamped, so 3
  // HP against a counter of 5 gives -2.
  if (!prediction.willKill && target.category != UnitCategory::building) {
    prediction.counterDamage = calculateCounterDamage(target, attacker);
    if (*prediction.counterDamage >= 1) prediction.attackerHpAfter = attacker.hp - *prediction.counterDamage;
  }
  return prediction;
}

}  // namespace zv
