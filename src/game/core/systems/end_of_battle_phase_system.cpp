/*
 * Runs the end-of-battle-phase effects of the listed units and gathers what they did into one
 * result. The main pass walks the units and their card effects in order, hands each known keyword
 * to its helper, and sums the helper's records by unit id. The helpers change HP at once on the
 * shared units, so list order decides who is still alive to act and who counts as most wounded.
 * The random generator is borrowed by reference and advances only when a tie is drawn.
 */
#include "game/core/systems/end_of_battle_phase_system.h"

#include <algorithm>
#include <utility>

#include "core/math/saturating.h"
#include "core/text/format.h"
#include "game/core/systems/effect_values.h"

namespace zv {
namespace {

using effect_values::entryOf;
using effect_values::intOr;

struct HealSettings {
  int amount = 1;
  int range = 1;
  bool excludeFullHp = true;
  bool randomOnTie = true;
};

// A bare integer sets only the amount, a map may set all four fields, and any other value leaves
// the defaults. A bare 2.5 therefore heals 1, while {"heal_amount": 2.5} is truncated to 2.
HealSettings healSettingsOf(const Json& value) {
  HealSettings settings;
  if (value.is_number_integer()) {
    settings.amount = intOr(value, 1);
  } else if (value.is_object()) {
    const auto integer = [&value](const char* key, int fallback) {
      const Json* entry = entryOf(value, key);
      return entry != nullptr ? intOr(*entry, fallback) : fallback;
    };
    const auto flag = [&value](const char* key, bool fallback) {
      const Json* entry = entryOf(value, key);
      return entry != nullptr && entry->is_boolean() ? entry->get<bool>() : fallback;
    };
    settings.amount = integer("heal_amount", 1);
    settings.range = integer("aura_range", 1);
    settings.excludeFullHp = flag("exclude_full_hp", true);
    settings.randomOnTie = flag("random_on_tie", true);
  }
  return settings;
}

void addTo(tsl::ordered_map<std::string, int>& map, const std::string& key, int amount) {
  auto it = map.find(key);
  if (it == map.end()) {
    map.emplace(key, amount);
  } else {
    // ordered_map gives only const access through it->second, so the write has to go through
    // it.value(). The sum saturates instead of overflowing.
    it.value() = saturatingAdd(it->second, amount);
  }
}

}  // namespace

EndOfBattlePhaseSystem EndOfBattlePhaseSystem::forMatch(MatchContext& context) {
  return EndOfBattlePhaseSystem(context.generators().endOfBattle);
}

EndOfBattlePhaseResult EndOfBattlePhaseSystem::processEndOfBattlePhaseEffects(const std::vector<UnitRef>& units) {
  _log("Processing end_of_battle_phase effects for " + std::to_string(units.size()) + " units");
  EndOfBattlePhaseResult result;
  for (const UnitRef& unit : units) {
    // HP is read when the unit's place in the list comes up, so a unit struck down by an earlier
    // one loses its own effects.
    if (unit->hp <= 0) continue;
    for (const CardEffect& effect : unit->card->effects) {
      if (effect.trigger != EffectTrigger::endOfBattlePhase) continue;
      _log("  Processing " + effect.effect + " from " + unit->card->name);
      if (effect.effect == EffectKeyword::healLowestHpAlly) {
        if (std::optional<HealDone> heal = _processHealLowestHpAlly(*unit, units, effect)) {
          addTo(result.healedByUnit, heal->targetUnitId, heal->amount);
          result.messages.push_back(std::move(heal->message));
          result.vfxByUnit[heal->targetUnitId] = heal->vfxId;
        }
      } else if (effect.effect == EffectKeyword::damageAllEnemies) {
        for (DamageDone& damage : _processDamageAllEnemies(*unit, units, effect)) {
          addTo(result.damageByUnit, damage.targetUnitId, damage.amount);
          result.messages.push_back(std::move(damage.message));
        }
      } else {
        _log("    Unknown end_of_battle_phase effect: " + effect.effect);
      }
    }
  }
  return result;
}

std::optional<EndOfBattlePhaseSystem::HealDone> EndOfBattlePhaseSystem::_processHealLowestHpAlly(
    const UnitOnBoard& source, const std::vector<UnitRef>& units, const CardEffect& effect) {
  const HealSettings settings = healSettingsOf(effect.value);
  _log("    Heal amount: " + std::to_string(settings.amount) + ", range: " + std::to_string(settings.range) +
       ", excludeFullHp: " + formatFlag(settings.excludeFullHp));

  std::vector<UnitRef> candidates;
  for (const UnitRef& unit : units) {
    if (unit.get() == &source || unit->owner != source.owner || unit->hp <= 0) continue;
    // Chebyshev distance counts a diagonal step as 1, so range 1 reaches all eight surrounding
    // cells.
    if (unit->position.chebyshevDistanceTo(source.position) > settings.range) continue;
    if (settings.excludeFullHp && unit->hp >= unit->maxHp()) continue;
    candidates.push_back(unit);
  }
  if (candidates.empty()) {
    _log("    No valid targets found");
    return std::nullopt;
  }
  _log("    Found " + std::to_string(candidates.size()) + " candidates");

  // Points decide, not the share of the maximum.
  const int lowest = (*std::min_element(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) {
                       return a->hp < b->hp;
                     }))->hp;
  std::vector<UnitRef> tied;
  for (const UnitRef& unit : candidates)
    if (unit->hp == lowest) tied.push_back(unit);
  // A number is drawn only for a real tie with random_on_tie set; an extra draw would shift the
  // later picks and part peers that share the seed. With allies at 3, 5 and 3 HP, the first and
  // third are tied and nextInt(2) picks one; without the flag the earlier in the list wins.
  const UnitRef& chosen = tied.size() == 1 || !settings.randomOnTie
                              ? tied.front()
                              : tied[static_cast<std::size_t>(_random.nextInt(static_cast<std::int64_t>(tied.size())))];

  // Measured around heal() so that the record and the message give the HP gained, not the
  // configured amount.
  const int before = chosen->hp;
  chosen->heal(settings.amount);
  const int healed = chosen->hp - before;
  _log("    Healed " + chosen->card->name + " for " + std::to_string(healed) + " HP");
  return HealDone{
      .targetUnitId = chosen->instanceId,
      .amount = healed,
      .message = source.card->name + " healed " + chosen->card->name + " for " + std::to_string(healed) + " HP"};
}

std::vector<EndOfBattlePhaseSystem::DamageDone> EndOfBattlePhaseSystem::_processDamageAllEnemies(
    const UnitOnBoard& source, const std::vector<UnitRef>& units, const CardEffect& effect) const {
  // A negative strike would raise the enemies past their maximum HP; it deals nothing instead.
  const int amount = std::max(0, _parseIntValue(effect.value));
  std::vector<DamageDone> out;
  for (const UnitRef& unit : units) {
    if (unit->owner == source.owner || unit->hp <= 0) continue;
    // A damage-immune unit takes nothing, so it gets no damage number and no line either.
    if (unit->isDamageImmune()) continue;
    // The record carries the full strike: 5 damage on an enemy with 2 HP is reported as 5. A
    // strike of 0 still makes a record and a message.
    unit->takeRawDamage(amount);
    out.push_back(
        {.targetUnitId = unit->instanceId,
         .amount = amount,
         .message = source.card->name + " dealt " + std::to_string(amount) + " damage to " + unit->card->name});
  }
  return out;
}

// The first key present decides, even when its value is no number: {"amount": "x", "damage": 3}
// gives 0, not 3. Unlike in the heal settings, a bare fraction counts here, so 2.7 gives 2.
int EndOfBattlePhaseSystem::_parseIntValue(const Json& value) {
  if (value.is_number()) return intOr(value, 0);
  if (value.is_object()) {
    for (const char* key : {"amount", "damage", "heal_amount"})
      if (const Json* entry = entryOf(value, key)) return intOr(*entry, 0);
  }
  return 0;
}

void EndOfBattlePhaseSystem::_log(const std::string& text) const {
  if (onLog) onLog("[EndOfBattlePhaseSystem] " + text);
}

}  // namespace zv
