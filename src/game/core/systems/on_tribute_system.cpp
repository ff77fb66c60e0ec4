/*
 * Adds up what the on_tribute effects of one unit's card grant and words a message for each grant.
 * The unit is only read and the Flow is only reported, so crediting it is left to whoever takes
 * the result.
 */
#include "game/core/systems/on_tribute_system.h"

#include "core/math/saturating.h"
#include "game/core/systems/effect_values.h"

namespace zv {

namespace {
using effect_values::intOr;
}  // namespace

OnTributeResult OnTributeSystem::processOnTributeEffects(const UnitOnBoard& tributedUnit) {
  const std::string& name = tributedUnit.card->name;
  _log("Processing on-tribute effects for " + name);
  OnTributeResult result;
  for (const CardEffect& effect : tributedUnit.card->effects) {
    if (effect.trigger != EffectTrigger::onTribute) continue;
    _log("  Processing effect: " + effect.effect);
    if (effect.effect == EffectKeyword::gainFlow) {
      // Text is parsed as a decimal number and other values go through intOr, both with 1 as the
      // fallback: a text of "3" gives 3, one that does not parse gives 1.
      const Json& value = effect.value;
      const int n = value.is_string() ? effect_values::parseDecimalInt(value.get_ref<const std::string&>()).value_or(1)
                                      : intOr(value, 1);
      // Saturates because a card may carry several grants and signed overflow is undefined.
      result.flowGained = saturatingAdd(result.flowGained, n);
      result.messages.push_back(name + " grants " + std::to_string(n) + " Flow on tribute");
      _log("    -> Gain flow: +" + std::to_string(n));
    } else {
      _log("    -> Unknown on_tribute effect: " + effect.effect);
    }
  }
  return result;
}

void OnTributeSystem::_log(const std::string& text) const {
  if (onLog) onLog("[OnTributeSystem] " + text);
}

}  // namespace zv
