/*
 * Resolves the card effects that deal damage: to one target, all opposing units, the visible
 * enemies, an area, a unit's killer, or the cells around a released spirit. Each handler reads its
 * settings from link.effect->value, finds its units in the GameState, applies takeRawDamage,
 * reports to the resolver's optional vfx and hitsplats, and removes units whose hp is below 1.
 * Hits are shown before the removal, because the display reads the unit's position. The table
 * filled at the end makes the handlers reachable by effect name.
 */
#include "game/chain/effect_resolver.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <tsl/ordered_set.h>

#include "core/math/saturating.h"
#include "game/chain/effect_action_support.h"
#include "game/chain/effect_settings.h"
#include "game/core/rules/vision_system.h"
#include "game/game_state.h"
#include "models/card_effect.h"

namespace zv {
namespace {

// Used when a card's value gives no number: the hit is still carried out and counted, for 0.
constexpr int kDefaultDamage = 0;
constexpr int kDefaultKillerDamage = 3;
constexpr int kDefaultNearbyDamage = 2;
constexpr int kDefaultBurstDamage = 3;
constexpr int kDefaultBurstHealing = 3;
constexpr std::string_view kDeadUnitAtkValue = "equal_to_unit_atk";
// Where a storm without a source unit is shown.
constexpr Position kBoardCentre{7, 7};

// Takes the kind of damage from the card's own effects, not from the link's: the first damage or
// dealDamage effect that names a manifest decides, and those without one are passed over. No card
// or no such effect gives nullopt, which makes dealDamage skip the defence step.
std::optional<std::string> sourceCardManifest(const CardRef& card) {
  if (!card) return std::nullopt;
  for (const auto& effect : card->effects) {
    if (effect.effect != EffectKeyword::damage && effect.effect != EffectKeyword::dealDamage) continue;
    if (auto manifest = getDamageManifest(effect)) return manifest;
  }
  return std::nullopt;
}

// Units destroyed by an action that hits several keep their cells until its walk over the targets
// is over; they then leave in the order they were hit. No death event is raised for them.
void removeDestroyed(GameState& state, const std::vector<UnitRef>& destroyed) {
  for (const UnitRef& unit : destroyed) state.removeUnit(unit);
}

std::string destroyedSuffix(bool killed) { return killed ? " (destroyed)" : ""; }

void showRawDamage(EffectResolver& resolver, const UnitOnBoard& unit, int amount, std::optional<std::string> sourceId) {
  if (resolver.hitsplats) {
    resolver.hitsplats->showRawDamage(amount, unit.position, unit.instanceId, sourceId);
  }
}

// Looks the target up again at resolution, since the unit named by the link may have left the
// board by now; in that case it fizzles before anything is shown.
EffectResolutionResult dealDamage(EffectResolver& resolver, const ChainLink& link, GameState& state) {
  const UnitRef target = EffectResolver::getCurrentUnit(link.targetUnit, state);
  if (!target) return EffectResolutionResult::fizzled("Target no longer exists");
  int amount = EffectResolver::getIntValue(link.effect->value).value_or(kDefaultDamage);
  const UnitRef source = EffectResolver::getCurrentUnit(link.effect->sourceUnit, state);
  const CardRef& card = link.effect->sourceCard;
  if (resolver.vfx && card) {
    resolver.vfx->playDamageVfx(card->impactVfxId().value_or("default_damage"), target->position,
                                source ? std::optional<Position>(source->position) : std::nullopt);
  }

  // A manifest hit is softened by the target's defence of that kind, but always lands for 1.
  const auto manifest = sourceCardManifest(card);
  // saturatingAdd keeps the subtraction from overflowing. A value of 4 against a defence of 1
  // gives 3; 2 against 5 comes to -3 and is raised to 1, and 0 against 0 also lands for 1.
  if (manifest) amount = std::max(1, saturatingAdd(amount, -target->getEffectiveManifestDef(*manifest)));
  target->takeRawDamage(amount);
  if (resolver.hitsplats) {
    if (manifest) {
      resolver.hitsplats->showDamage(amount, target->position, target->instanceId,
                                     HitsplatOptions{.manifest = manifest, .sourceInstanceId = sourceUnitId(link)});
    } else {
      resolver.hitsplats->showRawDamage(amount, target->position, target->instanceId, sourceUnitId(link));
    }
  }
  const bool killed = target->hp < 1;
  const std::string name = target->card->name;
  if (killed) state.removeUnit(target);
  // Here killed is true or false, while the handlers that can hit several units store a count
  // under the same key, so a reader of the result has to tell the two apart.
  return EffectResolutionResult::succeeded(
      fmt::format("Dealt {}{} damage to {}{}", amount, manifest ? " " + *manifest : "", name, destroyedSuffix(killed)),
      Json{{"killed", killed}, {"damage_type", manifest ? Json(*manifest) : Json()}});
}

struct Strike {
  int hit = 0;
  std::vector<UnitRef> destroyed;
};

// Every unit but the buildings takes the amount as raw damage, in the order given; the destroyed
// leave once the walk is over.
Strike strikeAll(EffectResolver& resolver, const ChainLink& link, GameState& state, const std::vector<UnitRef>& units,
                 int amount) {
  Strike strike;
  for (const UnitRef& unit : units) {
    if (isBuilding(*unit)) continue;
    unit->takeRawDamage(amount);
    ++strike.hit;
    showRawDamage(resolver, *unit, amount, sourceUnitId(link));
    if (unit->hp < 1) strike.destroyed.push_back(unit);
  }
  // The list stays filled after the removal, so callers can still take its size as the number
  // destroyed.
  removeDestroyed(state, strike.destroyed);
  return strike;
}

// Neutral units are not the opponent's and buildings are never hit; champions are.
EffectResolutionResult dealDamageAllEnemies(EffectResolver& resolver, const ChainLink& link, GameState& state) {
  const int amount = EffectResolver::getIntValue(link.effect->value).value_or(kDefaultDamage);
  const Strike strike =
      strikeAll(resolver, link, state, state.getPlayerUnits(EffectResolver::opponentOf(link.activatingPlayer)), amount);
  return EffectResolutionResult::succeeded(
      fmt::format("Dealt {} damage to {} enemy units ({} destroyed)", amount, strike.hit, strike.destroyed.size()),
      Json{{"killed", strike.destroyed.size()}});
}

// Only what the activating side makes out is hit: the opponent's units and the living neutral
// ones on cells it sees, never one concealed from it.
EffectResolutionResult damageAllVisibleEnemies(EffectResolver& resolver, const ChainLink& link, GameState& state) {
  const int amount = EffectResolver::getIntValue(link.effect->value).value_or(kDefaultDamage);
  const CardRef& card = link.effect->sourceCard;
  if (resolver.vfx && card) {
    // The source is taken as the link holds it, without a lookup on the board, so its stored
    // position is used even if the unit has left.
    const UnitRef& source = link.effect->sourceUnit;
    resolver.vfx->playVfx(card->impactVfxId().value_or("burst_plague_storm"), source ? source->position : kBoardCentre);
  }
  const Strike strike = strikeAll(resolver, link, state, state.getVisibleEnemyUnits(link.activatingPlayer), amount);
  resolver.logLine("Plague Storm: Dealt {} damage to {} visible enemies", amount, strike.hit);
  return EffectResolutionResult::succeeded(fmt::format("Dealt {} damage to {} visible enemy units ({} destroyed)",
                                                       amount, strike.hit, strike.destroyed.size()),
                                           Json{{"killed", strike.destroyed.size()}});
}

// No range means no distance limit, and no damageType means untyped damage that skips the manifest
// defence.
struct AreaSettings {
  int damage = 0;
  std::optional<int> range{};
  std::optional<std::string> damageType{};
  bool blocking = false;
  bool hitsStructures = false;
  bool requiresVisibility = false;
};

AreaSettings areaSettingsOf(const Json& value) {
  // A bare number is the short form: 3 hits for 3 with no range limit, no type and all flags off,
  // so buildings are spared.
  if (!value.is_object()) return AreaSettings{.damage = EffectResolver::getIntValue(value).value_or(kDefaultDamage)};
  const auto on = [&](std::string_view key) { return settingFlag(value, key).value_or(false); };
  return AreaSettings{.damage = settingInt(value, "damage").value_or(kDefaultDamage),
                      .range = settingInt(value, "range"),
                      .damageType = settingText(value, "damage_type"),
                      .blocking = on("blocked_by_structures") || on("blocked_by_walls"),
                      .hitsStructures = on("hits_structures"),
                      .requiresVisibility = on("requires_visibility")};
}

// The cells the side of `unit` sees; a neutral unit sees what neutral vision records.
const PositionSet* sightOf(const UnitOnBoard& unit, const GameState& state) {
  // The pointer refers to a set held elsewhere, not to a copy, so it should not outlive the
  // current action. A null result means that no vision is recorded for a neutral unit.
  if (unit.owner) return &state.getVisiblePositions(*unit.owner);
  const auto found = state.neutralVisionPositions.find(unit.instanceId);
  return found == state.neutralVisionPositions.end() ? nullptr : &found->second;
}

// Hits every unit in reach but the source and the champions, the activating side's own included.
EffectResolutionResult dealDamageArea(EffectResolver& resolver, const ChainLink& link, GameState& state) {
  const AreaSettings settings = areaSettingsOf(link.effect->value);
  const UnitRef& source = link.effect->sourceUnit;
  // Without a source there is no centre, and the range, blocking and visibility tests are all
  // passed over, so the effect reaches the whole board.
  const std::optional<Position> centre = source ? std::optional<Position>(source->position) : std::nullopt;
  const PositionSet* sight = source && settings.requiresVisibility ? sightOf(*source, state) : nullptr;
  const SightTest buildingBlocks = [&state](const Position& cell) {
    const UnitRef unit = state.unitAt(cell);
    return unit && isBuilding(*unit);
  };

  int hit = 0;
  std::vector<UnitRef> destroyed;
  // A unit has to pass all the tests below to be hit. Nobody is removed during the walk, so a unit
  // destroyed early still holds its cell while later ones are tested.
  for (const UnitRef& unit : state.unitList()) {
    if (unit->category == UnitCategory::champion) continue;
    if (isBuilding(*unit) && !settings.hitsStructures) continue;
    if (source && unit->instanceId == source->instanceId) continue;
    if (settings.range && centre && centre->distanceTo(unit->position) > *settings.range) continue;
    // Buildings are exempt from the line test, so with hitsStructures on, one building does not
    // shield another.
    if (settings.blocking && centre && !isBuilding(*unit) && !hasLineOfSight(*centre, unit->position, buildingBlocks)) {
      continue;
    }
    // A source without recorded sight sees nothing, so a null set drops the unit instead of
    // letting it be hit.
    if (settings.requiresVisibility && source && (!sight || !sight->contains(unit->position))) continue;

    int dealt = settings.damage;
    if (settings.damageType) {
      // The result is kept between 0 and the stated damage. A hit of 4 against a defence of 1
      // deals 3, against 6 it comes to -2 and deals 0, and a defence of -2 gives 6 but is cut back
      // to 4. Unlike in dealDamage there is no minimum of 1, and the defence comes from
      // getManifestDef, not getEffectiveManifestDef.
      const int reduced = saturatingAdd(settings.damage, -unit->getManifestDef(*settings.damageType));
      dealt = std::max(0, std::min(reduced, settings.damage));
    }
    // A typed hit that is wholly absorbed does not reach the unit, while an untyped one is passed
    // on even at 0. Both count as a hit below, though a hitsplat appears only above 0.
    if (dealt > 0 || !settings.damageType) unit->takeRawDamage(dealt);
    ++hit;
    if (dealt > 0) showRawDamage(resolver, *unit, dealt, sourceUnitId(link));
    if (unit->hp < 1) destroyed.push_back(unit);
  }
  removeDestroyed(state, destroyed);

  const std::string type = settings.damageType ? " " + *settings.damageType : "";
  const std::string within = settings.range ? fmt::format(" within range {}", *settings.range) : "";
  // The message gives the stated damage, not what a unit took after its defence.
  return EffectResolutionResult::succeeded(
      fmt::format("Dealt {}{} damage to {} units{} ({} destroyed)", settings.damage, type, hit, within,
                  destroyed.size()),
      Json{{"killed", destroyed.size()}, {"damage_type", settings.damageType ? Json(*settings.damageType) : Json()}});
}

int killerDamageOf(EffectResolver& resolver, const ChainLink& link, const ContextData* context) {
  const Json& value = link.effect->value;
  if (!value.is_string() || value.get_ref<const std::string&>() != kDeadUnitAtkValue) {
    return EffectResolver::getIntValue(value).value_or(kDefaultKillerDamage);
  }
  if (context) {
    // The number stored in the context wins over the unit: with deadUnitAtk at 5 and a dead unit
    // whose atk reads 2, the result is 5.
    if (const auto atk = wholeJsonNumber(contextJson(*context, "deadUnitAtk"))) {
      resolver.logLine("Using dead unit ATK from context: {}", *atk);
      return *atk;
    }
    if (const UnitRef dead = contextUnit(*context, "deadUnit")) {
      resolver.logLine("Using dead unit ATK from unit: {}", dead->atk);
      return dead->atk;
    }
  }
  return kDefaultKillerDamage;
}

EffectResolutionResult damageKiller(EffectResolver& resolver, const ChainLink& link, GameState& state) {
  const ContextData* context = EffectResolver::contextOf(link);
  // The killer named by the context comes first, the link's target second. Both have to be on the
  // board now, so a killer that has died or left falls through to the target.
  UnitRef killer = context ? EffectResolver::getCurrentUnit(contextUnit(*context, "killerUnit"), state) : nullptr;
  if (!killer) killer = EffectResolver::getCurrentUnit(link.targetUnit, state);
  if (!killer) return EffectResolutionResult::fizzled("Killer unit no longer exists or not found");

  const int amount = killerDamageOf(resolver, link, context);
  killer->takeRawDamage(amount);
  if (resolver.hitsplats) resolver.hitsplats->showRawDamage(amount, killer->position, killer->instanceId, std::nullopt);
  const bool killed = killer->hp < 1;
  const std::string name = killer->card->name;
  if (killed) state.removeUnit(killer);
  return EffectResolutionResult::succeeded(
      fmt::format("Dealt {} vengeful damage to {}{}", amount, name, destroyedSuffix(killed)),
      Json{{"killed", killed}, {"damage", amount}});
}

// A released spirit bursts at a cell its link's creator names, on behalf of a side.
struct Release {
  Position cell;
  Player owner = Player::player1;
};

// Reads effectPosition, an object with row and col, from the link's context. A missing context, a
// value that is no object or a coordinate that is not a whole number gives nullopt, and both
// callers then fizzle before touching a unit.
std::optional<Release> releaseOf(const ChainLink& link) {
  const ContextData* context = EffectResolver::contextOf(link);
  if (!context) return std::nullopt;
  const Json cell = contextJson(*context, "effectPosition");
  if (!cell.is_object()) return std::nullopt;
  const auto row = wholeJsonNumber(cell.value("row", Json()));
  const auto col = wholeJsonNumber(cell.value("col", Json()));
  if (!row || !col) return std::nullopt;
  // The owner of the item decides who is friend and who is enemy; the activating player stands in
  // only when the context names no owner.
  return Release{.cell = Position{*row, *col},
                 .owner = contextPlayer(*context, "itemOwner").value_or(link.activatingPlayer)};
}

// The units around the cell, each once however many of the cells it covers.
std::vector<UnitRef> unitsAround(const Position& cell, const GameState& state) {
  std::vector<UnitRef> units;
  tsl::ordered_set<std::string> met;
  for (const Position& neighbour : cell.allNeighbors()) {
    const UnitRef unit = state.unitAt(neighbour);
    // insert reports false for an instance id already met, so a unit that covers two of the cells
    // is added once and takes the burst once.
    if (!unit || isBuilding(*unit) || !met.insert(unit->instanceId).second) continue;
    units.push_back(unit);
  }
  return units;
}

EffectResolutionResult dealDamageToEnemiesNearby(EffectResolver& resolver, const ChainLink& link, GameState& state) {
  const auto release = releaseOf(link);
  if (!release) return EffectResolutionResult::fizzled("No position for spirit release effect");
  const int amount = EffectResolver::getIntValue(link.effect->value).value_or(kDefaultNearbyDamage);
  if (resolver.vfx) {
    resolver.vfx->playDamageVfx(
        EffectResolver::cardVfxId(link.effect->sourceCard, "on_spirit_released", "explosion_shadow"), release->cell,
        std::nullopt);
  }

  const Player enemy = EffectResolver::opponentOf(release->owner);
  int hit = 0;
  std::vector<UnitRef> destroyed;
  for (const UnitRef& unit : unitsAround(release->cell, state)) {
    // A neutral unit has no owner, which differs from any player, so this test drops it along with
    // the side's own units.
    if (unit->owner != enemy) continue;
    unit->takeRawDamage(amount);
    ++hit;
    showRawDamage(resolver, *unit, amount, std::nullopt);
    if (unit->hp < 1) destroyed.push_back(unit);
  }
  removeDestroyed(state, destroyed);
  // This result carries no data, so killed and damage are absent when nobody was hit.
  if (hit == 0) return EffectResolutionResult::succeeded("Spirit released but no adjacent enemies to damage");
  return EffectResolutionResult::succeeded(
      fmt::format("Spirit released, dealt {} damage to {} adjacent enemies ({} destroyed)", amount, hit,
                  destroyed.size()),
      Json{{"killed", destroyed.size()}, {"damage", amount}});
}

// Enemies around the cell take damage and the side's own units are healed, never past their
// ceiling; neutral units are left alone. The damage type only names the burst.
EffectResolutionResult spiritLightBurst(EffectResolver& resolver, const ChainLink& link, GameState& state) {
  const auto release = releaseOf(link);
  if (!release) return EffectResolutionResult::fizzled("No position for spirit light burst");
  const ContextData* context = EffectResolver::contextOf(link);
  const int bonus = context ? wholeJsonNumber(contextJson(*context, "effectivenessBonus")).value_or(0) : 0;
  const Json& value = link.effect->value;
  // The bonus raises both numbers: a base of 3 with a bonus of 2 gives 5 damage and 5 healing. An
  // extreme sum stops at the int limit instead of overflowing.
  const int damage = saturatingAdd(settingInt(value, "base_damage").value_or(kDefaultBurstDamage), bonus);
  const int healing = saturatingAdd(settingInt(value, "base_healing").value_or(kDefaultBurstHealing), bonus);
  const std::string damageType = settingText(value, "damage_type").value_or("shock");
  if (resolver.vfx) {
    resolver.vfx->playVfx(EffectResolver::cardVfxId(link.effect->sourceCard, "on_spirit_released", "lightning_burst"),
                          release->cell);
  }

  const Player enemy = EffectResolver::opponentOf(release->owner);
  int enemiesHit = 0;
  int alliesHealed = 0;
  std::vector<UnitRef> destroyed;
  for (const UnitRef& unit : unitsAround(release->cell, state)) {
    if (unit->owner == enemy) {
      unit->takeRawDamage(damage);
      ++enemiesHit;
      showRawDamage(resolver, *unit, damage, std::nullopt);
      if (unit->hp < 1) destroyed.push_back(unit);
    } else if (unit->owner == release->owner) {
      // The gain is measured, not assumed, since heal can stop at the ceiling: a unit at 9 of 10
      // healed for 3 rises by 1, and the hitsplat shows 1. A unit already full rises by 0 and is
      // not counted among the healed.
      const int before = unit->hp;
      unit->heal(healing, false);
      const int rise = unit->hp - before;
      if (rise <= 0) continue;
      ++alliesHealed;
      if (resolver.hitsplats) {
        resolver.hitsplats->showHealing(rise, unit->position, unit->instanceId, std::nullopt);
      }
    }
  }
  removeDestroyed(state, destroyed);
  if (enemiesHit + alliesHealed == 0) {
    return EffectResolutionResult::succeeded("Spirit light burst released but no adjacent units affected");
  }
  return EffectResolutionResult::succeeded(
      fmt::format("Spirit light burst: {} {} damage to {} enemies ({} killed), healed {} allies for {}", damage,
                  damageType, enemiesHit, destroyed.size(), alliesHealed, healing),
      Json{{"damage", damage},
           {"healing", healing},
           {"enemies_hit", enemiesHit},
           {"allies_healed", alliesHealed},
           {"killed", destroyed.size()}});
}

}  // namespace

// deal_damage and damage share one handler, as do the two names for hitting all enemies, so a
// change to such a handler affects both names. Assigning through the index replaces an entry
// already stored under the same name.
void addDamageActions(EffectHandlerTable& table) {
  table["deal_damage"] = dealDamage;
  table["damage"] = dealDamage;
  table["deal_damage_all_enemies"] = dealDamageAllEnemies;
  table["damage_all_enemies"] = dealDamageAllEnemies;
  table["damage_all_visible_enemies"] = damageAllVisibleEnemies;
  table["deal_damage_area"] = dealDamageArea;
  table["damage_killer"] = damageKiller;
  table["deal_damage_to_enemies_nearby"] = dealDamageToEnemiesNearby;
  table["spirit_light_burst"] = spiritLightBurst;
}

}  // namespace zv
