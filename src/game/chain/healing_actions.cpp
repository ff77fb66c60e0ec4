/*
 * Handlers for card effects that heal units, entered in the effect table under their action names.
 * Each takes the amount from the effect's value, heals through healedBy and treats only a positive
 * rise as healing to show. Units named by a link are looked up again when the effect resolves,
 * because they may have left the board since it was activated. The two handlers for neighbours
 * share healSurroundingAllies and differ in the callback they pass it. The vfx and hitsplat sinks
 * are optional and no result depends on them.
 */
#include "game/chain/effect_resolver.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/math/saturating.h"
#include "core/text/format.h"
#include "game/chain/effect_action_support.h"
#include "game/game_state.h"
#include "game/log/game_action_log.h"

namespace zv {
namespace {

// These amounts apply only when the effect's value yields no integer. With 0 the handler still
// runs and reports, but adds nothing unless the card gives an amount.
constexpr int kDefaultTargetHeal = 0;
constexpr int kDefaultAllAlliesHeal = 0;
constexpr int kDefaultLowestAllyHeal = 1;
constexpr int kDefaultEquippedUnitHeal = 0;
constexpr int kDefaultSelfAndAdjacentHeal = 1;
constexpr int kDefaultAdjacentHeal = 2;
// The area heal's numbers rise after its glow has spread.
constexpr std::int64_t kSelfAndAdjacentHitsplatDelayMs = 500;

int amountOf(const ChainLink& link, int fallback) {
  // An explicit 0 in the value stays 0, since the fallback replaces only an absent number. The
  // link must carry an effect, because it is read without a check.
  return EffectResolver::getIntValue(link.effect->value).value_or(fallback);
}

// Heals by the unit's own rule and answers the rise, which is negative when a heal without
// overheal brings an overhealed unit down to its ceiling. Only a rise above 0 counts as healed.
int healedBy(UnitOnBoard& unit, int amount, bool overheal) {
  // The rise is measured, not assumed: with 4 hit points and a ceiling of 5, a heal of 3 without
  // overheal gives a rise of 1.
  const int before = unit.hp;
  unit.heal(amount, overheal);
  return saturatingSub(unit.hp, before);
}

void showHealing(EffectResolver& resolver, const UnitOnBoard& unit, int rise, std::optional<std::string> sourceId) {
  if (rise > 0 && resolver.hitsplats) resolver.hitsplats->showHealing(rise, unit.position, unit.instanceId, sourceId);
}

EffectResolutionResult healTarget(EffectResolver& resolver, const ChainLink& link, GameState& state) {
  const UnitRef unit = EffectResolver::getCurrentUnit(link.targetUnit, state);
  if (!unit) return EffectResolutionResult::fizzled("Target no longer exists");
  // The effect is played before the heal and whatever the rise turns out to be, so a unit at full
  // health still shows it. A missing card or a card without an impact effect falls back to
  // "heal_burst".
  if (resolver.vfx) {
    const CardRef& card = link.effect->sourceCard;
    const auto impact = card ? card->impactVfxId() : std::nullopt;
    resolver.vfx->playVfx(impact.value_or("heal_burst"), unit->position);
  }
  const int rise = healedBy(*unit, amountOf(link, kDefaultTargetHeal), link.effect->overheal);
  showHealing(resolver, *unit, rise, sourceUnitId(link));
  // A negative rise, from an overhealed unit brought down to its ceiling, is reported as 0.
  return EffectResolutionResult::succeeded(fmt::format("Healed {} for {} HP", unit->card->name, std::max(0, rise)));
}

// Champions are healed too; buildings never are.
EffectResolutionResult healAllAllies(EffectResolver& resolver, const ChainLink& link, GameState& state) {
  const int amount = amountOf(link, kDefaultAllAlliesHeal);
  int healed = 0;
  for (const UnitRef& unit : state.getPlayerUnits(link.activatingPlayer)) {
    if (isBuilding(*unit)) continue;
    const int rise = healedBy(*unit, amount, link.effect->overheal);
    if (rise <= 0) continue;
    ++healed;
    if (resolver.hitsplats) {
      resolver.hitsplats->showHealing(rise, unit->position, unit->instanceId, sourceUnitId(link));
    }
  }
  // The text gives the amount asked for, not the sum of the rises: two allies rising by 1 and 3
  // under an amount of 3 read "Healed 2 allies for 3 HP".
  return EffectResolutionResult::succeeded(fmt::format("Healed {} allies for {} HP", healed, amount));
}

// Deliberate: hit points alone choose, so an ally at full health with the fewest hit points is
// picked over a wounded one with more.
EffectResolutionResult healLowestAlly(EffectResolver& resolver, const ChainLink& link, GameState& state) {
  const UnitRef source = EffectResolver::getCurrentUnit(link.effect->sourceUnit, state);
  // The source's present owner decides whose units are searched; the activating player counts only
  // when the source is gone or has no owner.
  const Player side = source && source->owner ? *source->owner : link.activatingPlayer;
  UnitRef lowest;
  for (const UnitRef& unit : state.getPlayerUnits(side)) {
    if (isBuilding(*unit) || unit == source) continue;
    // The strict comparison keeps the first unit found on a tie, so the order of getPlayerUnits
    // decides between equals.
    if (!lowest || unit->hp < lowest->hp) lowest = unit;
  }
  // Finding nobody counts as success, unlike the fizzle the other handlers give when their unit is
  // gone.
  if (!lowest) return EffectResolutionResult::succeeded("No ally to heal");
  const int rise = healedBy(*lowest, amountOf(link, kDefaultLowestAllyHeal), link.effect->overheal);
  showHealing(resolver, *lowest, rise, source ? std::optional<std::string>(source->instanceId) : std::nullopt);
  return EffectResolutionResult::succeeded(
      fmt::format("Healed {} (lowest HP ally) for {} HP", lowest->card->name, std::max(0, rise)));
}

EffectResolutionResult healEquippedUnit(EffectResolver& resolver, const ChainLink& link, GameState& state) {
  const UnitRef unit = EffectResolver::getCurrentUnit(link.targetUnit, state);
  if (!unit) return EffectResolutionResult::fizzled("Equipped unit no longer exists");
  if (resolver.vfx && link.effect->sourceCard) {
    resolver.vfx->playVfx(EffectResolver::cardVfxId(link.effect->sourceCard, "activate", "heal_burst"), unit->position);
  }
  // The rise is clamped here because it also goes into the result's "healed" entry, which
  // therefore never falls below 0.
  const int rise = std::max(0, healedBy(*unit, amountOf(link, kDefaultEquippedUnitHeal), link.effect->overheal));
  showHealing(resolver, *unit, rise, std::nullopt);
  return EffectResolutionResult::succeeded(fmt::format("Healed {} for {} HP (Health Potion)", unit->card->name, rise),
                                           Json{{"healed", rise}});
}

// Holds copies of what a hitsplat needs, so showing it later does not depend on the unit still
// being there. The position is where the unit stood when it was healed.
struct PendingHitsplat {
  int rise = 0;
  std::string unitId;
  Position position;
};

// Heals the source's allies on the eight cells around its anchor. Deliberate: a unit is healed once
// per cell it covers there, so an ally touching two of the cells is healed and counted twice.
template <typename OnHealed>
void healSurroundingAllies(const UnitRef& source, const GameState& state, int amount, bool overheal,
                           OnHealed&& onHealed) {
  for (const Position& cell : source->position.allNeighbors()) {
    const UnitRef unit = state.unitAt(cell);
    // A source that covers several cells can turn up among its own neighbours, so it is skipped
    // explicitly.
    if (!unit || unit->owner != source->owner || unit == source) continue;
    const int rise = healedBy(*unit, amount, overheal);
    // An ally met on a second cell is reported again only if it rose again: with room for 2 more
    // hit points, a heal of 2 without overheal reports it once, a heal of 1 twice.
    if (rise > 0) onHealed(*unit, rise);
  }
}

EffectResolutionResult healSelfAndAdjacent(EffectResolver& resolver, const ChainLink& link, GameState& state) {
  const UnitRef source = EffectResolver::getCurrentUnit(link.effect->sourceUnit, state);
  if (!source) return EffectResolutionResult::fizzled("Source unit no longer exists");
  const int amount = amountOf(link, kDefaultSelfAndAdjacentHeal);
  const bool overheal = link.effect->overheal;
  const std::string& sourceName = source->card->name;

  std::vector<PendingHitsplat> pending;
  const int selfRise = healedBy(*source, amount, overheal);
  const bool selfRose = selfRise > 0;
  if (selfRose) {
    pending.push_back({selfRise, source->instanceId, source->position});
    resolver.logLine("Healed self ({}) for {} HP", sourceName, selfRise);
  }
  int adjacent = 0;
  healSurroundingAllies(source, state, amount, overheal, [&](const UnitOnBoard& unit, int rise) {
    ++adjacent;
    pending.push_back({rise, unit.instanceId, unit.position});
    resolver.logLine("Healed {} for {} HP", unit.card->name, rise);
  });

  if (pending.empty()) {
    return EffectResolutionResult::succeeded(fmt::format("{} heal resolved but no units needed healing", sourceName));
  }
  // The step runs after this handler has returned, so it owns copies of the list and the source's
  // id and uses the resolver handed to it instead of capturing the local reference.
  resolver.afterDelay(kSelfAndAdjacentHitsplatDelayMs, [pending, sourceId = source->instanceId](EffectResolver& later) {
    if (!later.hitsplats) return;
    for (const auto& entry : pending) {
      later.hitsplats->showHealing(entry.rise, entry.position, entry.unitId, sourceId);
    }
  });

  // Only the parts that rose are named: a source at its ceiling with two healed neighbours gives
  // "2 adjacent allies" without "self and".
  std::vector<std::string> parts;
  if (selfRose) parts.push_back("self");
  if (adjacent > 0) parts.push_back(fmt::format("{} adjacent {}", adjacent, adjacent == 1 ? "ally" : "allies"));
  std::string summary = fmt::format("{} Flow Resonance: healed {} for {} HP", sourceName, join(parts, " and "), amount);
  state.messages.push_back("  → " + summary);
  if (state.actionLog) {
    // A source without an owner is logged under player2.
    state.actionLog->logEffect(summary, source->owner.value_or(Player::player2), source->card);
  }
  // Deliberate: the result keeps the "self and" wording even when the source did not rise.
  return EffectResolutionResult::succeeded(
      fmt::format("{} healed self and {} adjacent allies for {} HP", sourceName, adjacent, amount));
}

EffectResolutionResult healAdjacent(EffectResolver& resolver, const ChainLink& link, GameState& state) {
  const UnitRef source = EffectResolver::getCurrentUnit(link.effect->sourceUnit, state);
  if (!source) return EffectResolutionResult::fizzled("Source unit no longer exists");
  const int amount = amountOf(link, kDefaultAdjacentHeal);
  int healed = 0;
  // The hitsplats appear at once here, so the callback shows them directly and no pending list is
  // needed. The source itself is not healed.
  healSurroundingAllies(source, state, amount, link.effect->overheal, [&](const UnitOnBoard& unit, int rise) {
    ++healed;
    resolver.logLine("Healed {} for {} HP", unit.card->name, rise);
    if (resolver.hitsplats) {
      resolver.hitsplats->showHealing(rise, unit.position, unit.instanceId, source->instanceId);
    }
  });
  const std::string& sourceName = source->card->name;
  if (healed == 0) {
    return EffectResolutionResult::succeeded(
        fmt::format("{} heal resolved but no adjacent allies to heal", sourceName));
  }
  return EffectResolutionResult::succeeded(
      fmt::format("{} healed {} adjacent allies for {} HP", sourceName, healed, amount));
}

}  // namespace

void addHealingActions(EffectHandlerTable& table) {
  table["heal_adjacent"] = healAdjacent;
  table["heal_self_and_adjacent"] = healSelfAndAdjacent;
  table["heal_target"] = healTarget;
  table["heal_all_allies"] = healAllAllies;
  table["heal_lowest_ally"] = healLowestAlly;
  table["heal_lowest_hp_ally"] = healLowestAlly;
  table["heal_equipped_unit"] = healEquippedUnit;
}

}  // namespace zv
