#include "game/chain/effect_resolver.h"

namespace zv {
namespace {

// The chain marks the link added just before this one as negated when it reads "negatedEffect".
EffectResolutionResult negateEffect(EffectResolver&, const ChainLink&, GameState&) {
  return EffectResolutionResult::succeeded("Effect negated", Json{{"negatedEffect", true}});
}

// Spell and attack negation only report themselves: nothing in the chain reads these keys yet,
// so they change nothing.
EffectResolutionResult negateSpell(EffectResolver&, const ChainLink&, GameState&) {
  return EffectResolutionResult::succeeded("Spell negated", Json{{"negatedSpell", true}});
}

EffectResolutionResult negateAttack(EffectResolver&, const ChainLink&, GameState&) {
  return EffectResolutionResult::succeeded("Attack negated", Json{{"negatedAttack", true}});
}

}  // namespace

void addNegationActions(EffectHandlerTable& table) {
  table["negate_attack"] = negateAttack;
  table["negate_effect"] = negateEffect;
  table["negate_spell"] = negateSpell;
}

}  // namespace zv
