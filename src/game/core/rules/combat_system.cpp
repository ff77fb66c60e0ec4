/*
 * Computes what an attack and its counter would do, without changing either unit. Small helpers
 * yield the damage of one blow, flat or by manifest, and the public calculators choose between
 * them. Both predictions hand that blow to one shared forecast, which applies attack count, aura
 * reduction, shields, lifesteal and the counter in that order. Range is mostly left to the
 * callers: canAttack tests it for the attacker and the counter calculation for the defender, while
 * the flat formula ignores it.
 */
#include "game/core/rules/combat_system.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/log/log.h"
#include "game/core/rules/passive_ability_system.h"

namespace zv {
namespace {

// Serves both as the breakdown key and as the manifest shown to shields, so a filtered shield
// stops flat damage only if its filter lists this word.
constexpr const char* kPhysical = "physical";

bool attacksWithManifests(const UnitOnBoard& unit) {
  return !unit.manifestAtk.empty() && !unit.basicAttackManifests.empty();
}

// The floor gives 1 even to an attacker with no ATK, so callers that need real attack power must
// test it themselves.
int flatDamage(const UnitOnBoard& attacker, const UnitOnBoard& target) {
  return std::max(1, attacker.effectiveAtkWithItems() - target.effectiveDefWithItems());
}

int plainManifestDamage(const UnitOnBoard& attacker, const UnitOnBoard& target, std::string_view manifest) {
  return std::max(1, attacker.getEffectiveManifestAtk(manifest) - target.getEffectiveManifestDef(manifest));
}

// The best manifest in range and its damage, the first one winning a tie; unset when none reaches.
std::optional<std::pair<std::string, int>> bestManifestAttack(const UnitOnBoard& attacker, const UnitOnBoard& target) {
  std::optional<std::pair<std::string, int>> best;
  for (const std::string& manifest : attacker.getManifestsInRangeOfUnit(target)) {
    // The floor applies before the comparison: manifests that come to -2 and 0 both count as 1,
    // and the earlier one wins.
    const int damage = std::max(1, attacker.getEffectiveManifestAtk(manifest) +
                                       attacker.getCombatConditionalManifestAtk(manifest, target) -
                                       target.getEffectiveManifestDef(manifest));
    if (!best || damage > best->second) best = std::pair{manifest, damage};
  }
  return best;
}

// The level is tested first so that no text is formatted when debug output is off. The reason
// follows the card name directly, so it has to bring its own leading space.
template <typename... Args>
void printRefusal(const log::Channel& log, const UnitOnBoard& attacker, fmt::format_string<Args...> reason,
                  Args&&... args) {
  if (!log.isEnabled(log::Level::Debug)) return;
  log.debug("[CombatSystem] canAttack FAILED: {}{}", attacker.card->name,
            fmt::format(reason, std::forward<Args>(args)...));
}

// What a forecast starts from: the damage of one blow, the manifest the defender's shields see and
// the breakdown to report (unset: the breakdown is the manifest with the damage before shields).
struct ForecastInput {
  int baseDamage = 0;
  std::string shieldManifest;
  std::optional<StatMap> breakdown;
};

// The order of steps decides the numbers. A blow of 3 struck twice makes 6, an aura reduction of 2
// leaves 4, and a shield of 3 lets 1 through; lifesteal then heals 1, not 4.
CombatResult forecast(const UnitOnBoard& attacker, const UnitOnBoard& defender, ForecastInput input) {
  CombatResult result;
  result.firstStrike = PassiveAbilitySystem::hasFirstStrike(attacker);
  result.doubleStrike = PassiveAbilitySystem::hasDoubleStrike(attacker);
  result.attackCount = PassiveAbilitySystem::getAttackCount(attacker);
  const bool lifesteal = PassiveAbilitySystem::hasLifesteal(attacker);

  // The count comes before the reduction, and the reduction lifts even no damage to 1.
  int damage = input.baseDamage * result.attackCount;
  if (defender.bonuses[BonusSource::aura].damageReduction > 0)
    damage = std::max(1, damage - defender.bonuses[BonusSource::aura].damageReduction);
  // A breakdown handed in is reported as it is, for a single blow; the one built here already
  // includes the attack count and the reduction.
  result.damageBreakdown = input.breakdown ? std::move(*input.breakdown) : StatMap{{input.shieldManifest, damage}};
  if (!defender.shields.empty()) {
    const ShieldPreview preview = defender.previewShieldedDamage(damage, input.shieldManifest);
    result.defenderShielded = preview.absorbed;
    damage = preview.remaining;
  }
  result.toDefender = damage;
  result.defenderDied = defender.hp - damage <= 0;
  result.lifesteal = lifesteal && damage > 0 ? damage : 0;

  // First strike cancels the counter only when it kills. Without it, even a defender that dies
  // strikes back.
  if (!(result.firstStrike && result.defenderDied)) {
    int counter = calculateCounterDamage(defender, attacker);
    // The test for a positive counter keeps the floor of 1 from turning no counter into a hit.
    if (attacker.bonuses[BonusSource::aura].damageReduction > 0 && counter > 0)
      counter = std::max(1, counter - attacker.bonuses[BonusSource::aura].damageReduction);
    if (!attacker.shields.empty() && counter > 0) {
      const std::string manifest = attacksWithManifests(defender) ? defender.basicAttackManifests.front() : kPhysical;
      const ShieldPreview preview = attacker.previewShieldedDamage(counter, manifest);
      result.attackerShielded = preview.absorbed;
      counter = preview.remaining;
    }
    result.toAttacker = counter;
  }
  // Lifesteal is added before the counter is taken off: 2 HP with 3 healed survives a counter of 4
  // with 1 HP.
  result.attackerDied = attacker.hp + result.lifesteal - result.toAttacker <= 0;
  return result;
}

}  // namespace

std::string CombatResult::toString() const {
  return fmt::format(
      "CombatResult(toDefender: {}, toAttacker: {}, defenderDied: {}, attackerDied: {}, defenderShielded: {}, "
      "attackerShielded: {}, firstStrike: {}, doubleStrike: {}, lifesteal: {})",
      toDefender, toAttacker, defenderDied, attackerDied, defenderShielded, attackerShielded, firstStrike, doubleStrike,
      lifesteal);
}

int calculateBasicAttackDamage(const UnitOnBoard& attacker, const UnitOnBoard& target) {
  if (!attacksWithManifests(attacker)) return flatDamage(attacker, target);
  const auto best = bestManifestAttack(attacker, target);
  return best ? best->second : 0;
}

// Makes the same choice as calculateBasicAttackDamage; predictCombat uses both results together,
// so the two must stay in step.
StatMap getBasicAttackDamageBreakdown(const UnitOnBoard& attacker, const UnitOnBoard& target) {
  if (!attacksWithManifests(attacker)) return {{kPhysical, flatDamage(attacker, target)}};
  const auto best = bestManifestAttack(attacker, target);
  if (!best) return {};
  return {{best->first, best->second}};
}

int calculateSingleManifestDamage(const UnitOnBoard& attacker, const UnitOnBoard& target, std::string_view manifest) {
  return plainManifestDamage(attacker, target, manifest);
}

int calculateCounterDamage(const UnitOnBoard& defender, const UnitOnBoard& attacker) {
  if (defender.category == UnitCategory::building) return 0;
  if (defender.manifestAtk.empty()) {
    // Deliberately no test for distance 0: the counter follows the defender's own reach only.
    const int distance = defender.position.attackDistanceTo(attacker.position);
    // The ATK test has to come before flatDamage, whose floor would otherwise let a defender
    // without ATK deal 1.
    if (distance > defender.attackRange || defender.effectiveAtkWithItems() <= 0) return 0;
    return flatDamage(defender, attacker);
  }
  // The selected manifest serves only as a reach test; the damage comes from the basic attack
  // calculation, which picks its own best manifest.
  if (!defender.selectRetaliateManifest(attacker.position)) return 0;
  return calculateBasicAttackDamage(defender, attacker);
}

StatMap getAttackDamageOptions(const UnitOnBoard& attacker, const UnitOnBoard& target) {
  if (!attacksWithManifests(attacker)) return {{kPhysical, flatDamage(attacker, target)}};
  StatMap options;
  // A manifest listed twice yields one option. Combat-conditional ATK is left out, so an option
  // can show a different figure from the basic attack forecast.
  for (const std::string& manifest : attacker.basicAttackManifests)
    options.insert_or_assign(manifest, plainManifestDamage(attacker, target, manifest));
  return options;
}

bool hasMultipleAttackOptions(const UnitOnBoard& attacker) {
  return !attacker.manifestAtk.empty() && attacker.basicAttackManifests.size() >= 2;
}

// The choice follows the unit's own selection method, not bestManifestAttack.
std::optional<std::string> getSelectedManifestForAttack(const UnitOnBoard& attacker, const UnitOnBoard& target) {
  if (!attacksWithManifests(attacker)) return std::nullopt;
  return attacker.selectBestManifestForUnit(target);
}

bool canAttack(const UnitOnBoard& attacker, const UnitOnBoard& target, const log::Channel& log) {
  if (attacker.hasAttacked) {
    printRefusal(log, attacker, " hasAttacked=true");
    return false;
  }
  const int distance = attacker.position.attackDistanceTo(target.position);
  // Distance 0 is refused here, although the counter calculation accepts it.
  if (distance > attacker.attackRange || distance == 0) {
    printRefusal(log, attacker, " at {} → {} at {}, attackDistance={}, attackRange={}", attacker.position.toString(),
                 target.card->name, target.position.toString(), distance, attacker.attackRange);
    return false;
  }
  // Tests manifest ATK alone, so a unit that has it but lists no attack manifests is refused below
  // instead of falling back to flat ATK.
  if (attacker.manifestAtk.empty()) {
    const int atk = attacker.effectiveAtkWithItems();
    if (atk > 0) return true;
    printRefusal(log, attacker, " effectiveAtk={}", atk);
    return false;
  }
  if (attacker.basicAttackManifests.empty()) {
    printRefusal(log, attacker, " has no attack manifests");
    return false;
  }
  // One listed manifest with positive ATK is enough, whether or not that manifest reaches the
  // target.
  const bool hasPower = std::any_of(attacker.basicAttackManifests.begin(), attacker.basicAttackManifests.end(),
                                    [&](const std::string& m) { return attacker.getEffectiveManifestAtk(m) > 0; });
  if (!hasPower) printRefusal(log, attacker, " has no attack power");
  return hasPower;
}

CombatResult predictCombat(const UnitOnBoard& attacker, const UnitOnBoard& defender) {
  StatMap breakdown = getBasicAttackDamageBreakdown(attacker, defender);
  // The key must be read before the breakdown is moved into the input. When no manifest reaches,
  // the breakdown is empty and shields see the hit as physical.
  std::string shieldManifest = breakdown.empty() ? kPhysical : breakdown.begin()->first;
  return forecast(attacker, defender,
                  {.baseDamage = calculateBasicAttackDamage(attacker, defender),
                   .shieldManifest = std::move(shieldManifest),
                   .breakdown = std::move(breakdown)});
}

CombatResult predictCombatWithManifest(const UnitOnBoard& attacker, const UnitOnBoard& defender,
                                       std::string_view manifest) {
  return forecast(attacker, defender,
                  {.baseDamage = calculateSingleManifestDamage(attacker, defender, manifest),
                   .shieldManifest = std::string(manifest),
                   .breakdown = std::nullopt});
}

}  // namespace zv
