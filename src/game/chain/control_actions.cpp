/*
 * Implements chain effects that protect a unit, cancel damage, immobilize a unit or remove a trap,
 * and registers them by effect word in the handler table. Each handler receives the resolver, the
 * link and the match state; those that need a target look it up first and fizzle with a reason
 * when it is missing. Damage prevention and reduction change no unit: they answer with flags in
 * the result's data. Damage immunity, by contrast, is put on the unit as a buff.
 */
#include "game/chain/effect_resolver.h"
#include "game/core/models/buff_debuff.h"
#include "game/game_state.h"

#include <fmt/format.h>

namespace zv {
namespace {

constexpr std::string_view kImmobilizedStatus = "immobilized";
constexpr int kFullReduction = 999;

// A trap's triggering unit, looked up among the units on the board in cell order.
UnitRef triggeringUnit(const ContextData* context, const GameState& state) {
  if (!context) return nullptr;
  // The event names this unit by id text, not by reference, so it has to be searched for. A
  // missing key gives a null JSON value, which fails the text test below.
  const Json id = contextJson(*context, "triggeringUnitId");
  if (!id.is_string()) return nullptr;
  for (const auto& [cell, unit] : state.unitsByPosition()) {
    if (unit->instanceId == id.get_ref<const std::string&>()) return unit;
  }
  return nullptr;
}

// The status is recorded on the unit for the rules that read it; it is never doubled.
EffectResolutionResult immobilize(EffectResolver& resolver, const ChainLink& link, GameState& state) {
  // The unit that set off the event takes precedence; the link's own target serves only when the
  // event names no unit that is on the board.
  UnitRef unit = triggeringUnit(EffectResolver::contextOf(link), state);
  if (!unit) unit = link.targetUnit;
  if (!unit) return EffectResolutionResult::fizzled("No target unit for immobilize");
  unit->addStatusEffect(kImmobilizedStatus);
  const std::string& name = unit->card->name;
  resolver.logLine("Immobilized {}", name);
  return EffectResolutionResult::succeeded(fmt::format("{} immobilized", name));
}

// Removes the enemy's trap from the effect's cell; a trap of the effect's own side stays.
EffectResolutionResult disarmTrap(EffectResolver& resolver, const ChainLink& link, GameState& state) {
  const ActivatableEffect& effect = *link.effect;
  if (!effect.targetPosition) return EffectResolutionResult::fizzled("No target position for disarm_trap");
  // The tile is fetched for editing because removing the trap changes it; a null answer means
  // there is no tile to work on.
  Tile* tile = state.editTile(*effect.targetPosition);
  if (!tile) return EffectResolutionResult::fizzled("Invalid tile position");
  // The trap comes back as a value of its own, so its name can still be reported after it has left
  // the tile.
  const auto trap = tile->removeTrap(EffectResolver::opponentOf(effect.owner));
  if (!trap) return EffectResolutionResult::fizzled("No enemy trap at target position");
  resolver.logLine("Disarmed trap \"{}\" at ({}, {})", trap->cardName, effect.targetPosition->row,
                   effect.targetPosition->col);
  return EffectResolutionResult::succeeded(fmt::format("Disarmed {}", trap->cardName));
}

// Only builds the buff; the caller puts it on the unit. The effect lies in the granted
// "damage_immune" ability, as no stat bonus is set, and it lasts for one unit of battle-based
// duration. Without a source card the buff has no source id and takes a fixed source name.
BuffDebuffInstance divineProtection(MatchIds& ids, const CardRef& sourceCard, int turnNumber) {
  return BuffDebuffInstance{
      .id = generateBuffDebuffId(ids),
      .type = BuffDebuffType::buff,
      .category = BuffDebuffCategory::spiritual,
      .name = "Divine Protection",
      .description = "Cannot take damage until end of cycle",
      .sourceCardId = sourceCard ? std::optional<std::string>(sourceCard->id) : std::nullopt,
      .sourceName = sourceCard ? sourceCard->name : "Divine Intervention",
      .iconId = "divine_protection",
      .durationMode = DurationMode::battleBased,
      .remainingDuration = 1,
      .maxDuration = 1,
      .stacks = 1,
      .maxStacks = std::nullopt,
      .canBeDispelled = false,
      .grantedAbilities = {"damage_immune"},
      .visibleToEnemy = true,
      .appliedTurn = turnNumber,
      .appliedBattlePhase = turnNumber,
      .applyVfxId = "divine_intervention",
  };
}

// A buff of the same name merges into the one on the unit; the id reported is the new instance's.
EffectResolutionResult grantDamageImmunity(EffectResolver& resolver, const ChainLink& link, GameState& state) {
  // The link was made before the chain resolved, so its target is looked up again in the present
  // state; a target that is gone makes the effect fizzle.
  const UnitRef unit = EffectResolver::getCurrentUnit(link.targetUnit, state);
  if (!unit) return EffectResolutionResult::fizzled("Target no longer exists");
  const CardRef& sourceCard = link.effect->sourceCard;
  BuffDebuffInstance buff = divineProtection(state.ids(), sourceCard, state.turnNumber);
  // Copied before the move below, after which the buff's own id can no longer be relied on.
  const std::string buffId = buff.id;
  unit->addBuff(std::move(buff));
  if (resolver.vfx) {
    const auto impact = sourceCard ? sourceCard->impactVfxId() : std::nullopt;
    resolver.vfx->playVfx(impact.value_or("divine_intervention"), unit->position);
  }
  const std::string& name = unit->card->name;
  resolver.logLine("Granted damage immunity to {} until end of cycle", name);
  return EffectResolutionResult::succeeded(
      fmt::format("Granted Divine Protection to {} (immune to damage until end of cycle)", name),
      Json{{"buffId", buffId}, {"immunity", true}});
}

// The unit an attack or champion-damage event is about to hurt: the event's defender, else its
// champion, else (when the event's unit is gone too) the link's target.
UnitRef protectedUnit(EffectResolver& resolver, const ChainLink& link, const GameState& state) {
  resolver.logLine("  Link context: {}, effect context: {}", link.contextData ? "set" : "none",
                   link.effect->contextData ? "set" : "none");
  UnitRef unit;
  if (const ContextData* context = EffectResolver::contextOf(link)) {
    // The choice depends on whether the event names a defender, not on whether that unit is still
    // there. A defender that has left the board therefore leads straight to the link's target, and
    // the event's champion is not tried.
    if (const UnitRef defender = contextUnit(*context, "defender")) {
      unit = EffectResolver::getCurrentUnit(defender, state);
      resolver.logLine("  Defender {}: {}", defender->instanceId, unit ? "on the board" : "gone");
    } else if (const UnitRef champion = contextUnit(*context, "champion")) {
      unit = EffectResolver::getCurrentUnit(champion, state);
      resolver.logLine("  Champion {}: {}", champion->instanceId, unit ? "on the board" : "gone");
    }
  }
  if (!unit) {
    unit = EffectResolver::getCurrentUnit(link.targetUnit, state);
    resolver.logLine("  Falling back to the link's target: {}", unit ? unit->instanceId : "none");
  }
  return unit;
}

// Reports the prevention; the chain answers the event with it and the damage is skipped there.
EffectResolutionResult preventDamageToDefender(EffectResolver& resolver, const ChainLink& link, GameState& state) {
  const UnitRef unit = protectedUnit(resolver, link, state);
  if (!unit) {
    resolver.logLine("  ERROR: No defender found - effect fizzles");
    return EffectResolutionResult::fizzled("Defender no longer exists");
  }
  // Both displays are optional: when either is null its step is skipped and the result stays the
  // same.
  if (resolver.vfx) {
    resolver.vfx->playVfx(EffectResolver::cardVfxId(link.effect->sourceCard, "trigger", "holy_barrier"),
                          unit->position);
  }
  if (resolver.hitsplats) {
    // Stays empty when there is no event data or its "damage" entry gives no number; the blocked
    // display is still shown, just without an amount.
    std::optional<int> blocked;
    if (const ContextData* context = EffectResolver::contextOf(link)) {
      blocked = EffectResolver::getIntValue(contextJson(*context, "damage"));
    }
    resolver.hitsplats->showBlocked(blocked, unit->position, unit->instanceId);
  }
  return EffectResolutionResult::succeeded(
      fmt::format("{} protected {} from damage", link.effect->name, unit->card->name),
      Json{{"preventDamage", true}, {"protectedUnitId", unit->instanceId}});
}

// Deliberate: the chain reads any reduction as full prevention of the event's damage.
EffectResolutionResult reduceDamage(EffectResolver&, const ChainLink& link, GameState&) {
  // A value of 2 is reported as reduceDamage 2 and an unreadable one as 999; preventDamage is true
  // either way.
  const int amount = EffectResolver::getIntValue(link.effect->value).value_or(kFullReduction);
  return EffectResolutionResult::succeeded("Damage reduced to 0",
                                           Json{{"reduceDamage", amount}, {"preventDamage", true}});
}

}  // namespace

// Assignment replaces a handler already registered under the same word, so the order of
// registration matters if a word is used twice. Two of the words here share
// preventDamageToDefender and behave alike.
void addControlActions(EffectHandlerTable& table) {
  table["reduce_damage"] = reduceDamage;
  table["grant_damage_immunity"] = grantDamageImmunity;
  table["prevent_damage_to_defender"] = preventDamageToDefender;
  table["prevent_damage"] = preventDamageToDefender;
  table["disarm_trap"] = disarmTrap;
  table["immobilize"] = immobilize;
}

}  // namespace zv
