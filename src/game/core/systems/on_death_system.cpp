/*
 * Turns the death effects listed on a dying unit's card into one tally for the caller to carry
 * out. The effects are walked in card order; those with another trigger, or whose condition fails
 * against the given death context, are passed over. Amounts of the same kind add up in the result,
 * and most handled effects also append a message. The unit is only read, so the caller has to act
 * on the result, and hasEffects() tells it whether there is anything to act on.
 */
#include "game/core/systems/on_death_system.h"

#include <algorithm>
#include <utility>

#include "core/math/saturating.h"
#include "core/text/format.h"
#include "game/core/systems/effect_values.h"

namespace zv {
namespace {

using effect_values::intOr;
using effect_values::textOf;

constexpr int kDefaultGoldTransferPercent = 50;

// The share of a transfer_owner_gold_to_killer effect: its value map's "percent", else half.
int transferPercentOf(const CardEffect& effect) {
  // A missing value map, a missing "percent" and a "percent" that is not a number all end at the
  // same default.
  if (!effect.valueMap) return kDefaultGoldTransferPercent;
  const Json* percent = effect_values::entryOf(*effect.valueMap, "percent");
  if (percent == nullptr || !percent->is_number()) return kDefaultGoldTransferPercent;
  return intOr(*percent, kDefaultGoldTransferPercent);
}

}  // namespace

// Sets two flags at once, so effects conditioned on "by_damage" and on "by_combat" both fire.
// "has_killer" still depends on the pointer: a null `killer` fails it.
DeathContext DeathContext::combat(UnitRef killer) {
  return {.byDamage = true, .byCombat = true, .bySpell = false, .byDestroy = false, .killer = std::move(killer)};
}

// Amounts count only above zero. A draw effect with value 0 leaves a message in the result, yet
// this returns false if nothing else was asked for.
bool OnDeathResult::hasEffects() const {
  return returnToHand || damageAllEnemies > 0 || damageVisibleEnemies > 0 || damageToKiller > 0 || cardsToDraw > 0 ||
         explosionDamage > 0 || goldTransferPercent > 0 || !tokensToSummon.empty();
}

// Effects of one kind accumulate: two draw effects of 1 and 2 give cardsToDraw 3, with one message
// for each.
OnDeathResult OnDeathSystem::processOnDeathEffects(const UnitOnBoard& dyingUnit, const DeathContext& context) {
  const std::string& name = dyingUnit.card->name;
  _log("Processing on-death effects for " + name);
  _log(std::string("  Context: byDamage=") + formatFlag(context.byDamage) +
       ", byCombat=" + formatFlag(context.byCombat) + ", bySpell=" + formatFlag(context.bySpell) +
       ", byDestroy=" + formatFlag(context.byDestroy));

  OnDeathResult result;
  for (const CardEffect& effect : dyingUnit.card->effects) {
    if (effect.trigger != EffectTrigger::onDeath) continue;
    const KeywordWord& keyword = effect.effect;
    _log("  Processing effect: " + keyword);
    // A null condition means the effect is unconditional, so it never reaches the check.
    if (!effect.condition.is_null() && !_checkCondition(effect.condition, context)) {
      _log("    -> Condition \"" + textOf(effect.condition) + "\" not met, skipping");
      continue;
    }
    // Each keyword picks its own fallback for a value that gives no number: 1 for most of them,
    // but 0 for damage to the killer, which therefore needs an explicit amount.
    auto amount = [&effect](int fallback) { return intOr(effect.value, fallback); };

    if (keyword == EffectKeyword::returnToHand) {
      result.returnToHand = true;
      result.messages.push_back(name + " returns to hand instead of being destroyed");
      _log("    -> Return to hand");
    } else if (keyword == EffectKeyword::damageAllEnemies) {
      const int n = amount(1);
      result.damageAllEnemies = saturatingAdd(result.damageAllEnemies, n);
      result.messages.push_back(name + " deals " + std::to_string(n) + " damage to all enemies on death");
      _log("    -> Damage all enemies: " + std::to_string(n));
    } else if (keyword == EffectKeyword::damageVisibleNonStructureEnemies) {
      const int n = amount(1);
      result.damageVisibleEnemies = saturatingAdd(result.damageVisibleEnemies, n);
      result.messages.push_back(name + " deals " + std::to_string(n) + " damage to all visible enemy units on death");
      _log("    -> Damage visible non-structure enemies: " + std::to_string(n));
    } else if (keyword == EffectKeyword::damageKiller) {
      const int n = amount(0);
      // Zero and negative amounts are dropped here without a message, so they cannot lower what an
      // earlier effect added.
      if (n > 0) {
        const std::string killerName = context.killer ? context.killer->card->name : "its killer";
        result.damageToKiller = saturatingAdd(result.damageToKiller, n);
        result.messages.push_back(name + " deals " + std::to_string(n) + " damage to " + killerName);
        _log("    -> Damage killer: " + std::to_string(n));
      }
    } else if (keyword == EffectKeyword::drawCard || keyword == EffectKeyword::drawCards) {
      const int n = amount(1);
      result.cardsToDraw = saturatingAdd(result.cardsToDraw, n);
      result.messages.push_back("Owner draws " + std::to_string(n) + " card(s) from " + name + "'s death");
      _log("    -> Draw " + std::to_string(n) + " card(s)");
    } else if (keyword == EffectKeyword::summonToken) {
      // The value is the token's id; without one there is nothing to summon, and no message is
      // written either.
      if (!effect.value.is_null()) {
        const std::string token = textOf(effect.value);
        result.tokensToSummon.push_back(token);
        result.messages.push_back(name + " summons a token on death");
        _log("    -> Summon token: " + token);
      }
    } else if (keyword == EffectKeyword::explode) {
      const int n = amount(1);
      const int radius = intOr(effect.radius, 1);
      result.explosionDamage = saturatingAdd(result.explosionDamage, n);
      result.messages.push_back(name + " explodes for " + std::to_string(n) + " damage");
      _log("    -> Explode: " + std::to_string(n) + " damage, radius " + std::to_string(radius));
    } else if (keyword == EffectKeyword::transferOwnerGoldToKiller) {
      const int percent = transferPercentOf(effect);
      // Clamped after each addition, so the running total stays a valid percentage: 50 and then 70
      // gives 100, not 120. This branch writes only a trace line, no message.
      result.goldTransferPercent = std::clamp(saturatingAdd(result.goldTransferPercent, percent), 0, 100);
      _log("    -> Transfer owner gold to killer: " + std::to_string(percent) + "%");
    } else {
      // An unknown keyword leaves the result as it was, and the loop goes on to the next effect.
      _log("    -> Unknown on_death effect: " + keyword);
    }
  }
  return result;
}

// Accepts a bare word or an object that holds the word under "type". {"type": "by_combat"} is
// unwrapped and checked again as "by_combat"; since the inner call gets a string, the recursion
// goes one level deep. An object without "type" holds.
bool OnDeathSystem::_checkCondition(const Json& condition, const DeathContext& context) const {
  if (condition.is_object()) {
    const Json* type = effect_values::entryOf(condition, "type");
    return type == nullptr || _checkCondition(Json(textOf(*type)), context);
  }
  // Numbers, booleans and arrays count as met. This test must also come before get_ref, which
  // throws when the value is not a string.
  if (!condition.is_string()) return true;
  const std::string& word = condition.get_ref<const std::string&>();
  if (word == "by_damage") return context.byDamage;
  if (word == "by_combat") return context.byCombat;
  if (word == "by_spell") return context.bySpell;
  if (word == "by_destroy") return context.byDestroy;
  if (word == "has_killer") return context.killer != nullptr;
  _log("Unknown condition: " + word);
  return true;
}

void OnDeathSystem::_log(const std::string& text) const {
  if (onLog) onLog("[OnDeathSystem] " + text);
}

}  // namespace zv
