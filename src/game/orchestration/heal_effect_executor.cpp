/*
 * Picks one of three healing paths from a card effect's keyword and target kind, then applies the
 * amount to units of the game state. The paths share one helper that measures the real gain, and
 * that gain, not the card's amount, feeds the messages and the healing numbers. An effect that
 * matches no path changes nothing.
 */
#include "game/orchestration/heal_effect_executor.h"

#include <fmt/format.h>

#include "game/game_state.h"
#include "game/hitsplat/hitsplat_controller.h"

namespace zv {

HealEffectExecutor::HealEffectExecutor(GameState& gameState, HitsplatController* hitsplats, VfxPlayer* vfx)
    : _gameState(gameState), _hitsplats(hitsplats), _vfx(vfx) {}

void HealEffectExecutor::execute(const CardEffect& effect, Player caster, const UnitRef& target,
                                 const CardModel& card) {
  // An effect without a value heals for 0, which the paths below treat as no gain.
  const int amount = static_cast<int>(effect.effectiveIntValue().value_or(0));
  const EffectTarget targetKind = effect.targetKind();
  const KeywordWord& keyword = effect.effect;
  // The tests run from widest to narrowest and the first match wins, so a plain heal keyword aimed
  // at all allies heals the whole side and ignores the target.
  if (keyword == EffectKeyword::healAllAllies || targetKind == EffectTarget::allAllies)
    return _executeHealAllAllies(caster, amount);
  if (keyword == EffectKeyword::healLowestAlly || targetKind == EffectTarget::lowestAlly)
    return _executeHealLowestAlly(caster, amount);
  if (keyword == EffectKeyword::healTarget || keyword == EffectKeyword::heal ||
      targetKind == EffectTarget::targetUnit || targetKind == EffectTarget::targetUnitOrPlayer) {
    if (!target) return _gameState.messages.push_back("  → Heal fizzled: no valid target");
    _executeHealSingleTarget(target, amount, card);
  }
}

int HealEffectExecutor::_heal(UnitOnBoard& unit, int amount) {
  // The gain is measured around the call because the heal stops at the maximum: a unit at 8 of 10
  // healed for 5 answers 2.
  const int before = unit.hp;
  unit.heal(amount);
  return unit.hp - before;
}

void HealEffectExecutor::_executeHealSingleTarget(const UnitRef& unit, int amount, const CardModel& card) {
  // The visual plays before the gain is known, so it also shows on a unit at full hit points.
  if (_vfx) _vfx->playVfx(card.impactVfxId().value_or("heal_burst"), unit->position);
  const int before = unit->hp;
  const int gain = _heal(*unit, amount);
  const std::string& name = unit->card->name;
  if (gain == 0) return _gameState.messages.push_back(fmt::format("  → {} is already at full HP", name));
  _gameState.messages.push_back(fmt::format("  → Healed {} for {} HP ({} → {})", name, gain, before, unit->hp));
  if (_hitsplats) _hitsplats->showHealing(gain, unit->position, unit->instanceId);
}

void HealEffectExecutor::_executeHealLowestAlly(Player caster, int amount) {
  UnitRef lowest;
  // On equal hit points the later unit wins: the choice only stays while it is strictly lower.
  for (const UnitRef& unit : _gameState.getPlayerUnits(caster))
    if (!lowest || unit->hp <= lowest->hp) lowest = unit;
  if (!lowest) return;
  const int gain = _heal(*lowest, amount);
  // Unlike the single-target path, no message is written when nothing was gained.
  if (gain <= 0) return;
  _gameState.messages.push_back(fmt::format("  → Healed {} for {} HP", lowest->card->name, gain));
  if (_hitsplats) _hitsplats->showHealing(gain, lowest->position, lowest->instanceId);
}

void HealEffectExecutor::_executeHealAllAllies(Player caster, int amount) {
  for (const UnitRef& unit : _gameState.getPlayerUnits(caster)) {
    const int gain = _heal(*unit, amount);
    if (gain <= 0) continue;
    _gameState.messages.push_back(fmt::format("  → Healed {} for {} HP", unit->card->name, gain));
    if (_hitsplats) _hitsplats->showHealing(gain, unit->position, unit->instanceId);
  }
}

}  // namespace zv
