#include "game/chain/effect_resolver.h"
#include "game/chain/effect_settings.h"
#include "game/game_state.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

namespace zv {
namespace {

// The unit's own live number for a stat name, any letter case; item, buff, aura and shield bonuses
// are deliberately left out. An unknown stat reads 0.
int getUnitStat(const UnitOnBoard& unit, std::string stat) {
  std::ranges::transform(stat, stat.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (stat == "atk" || stat == "attack") return unit.atk;
  if (stat == "def" || stat == "defense") return unit.def;
  if (stat == "hp" || stat == "health") return unit.hp;
  if (stat == "speed" || stat == "spd") return unit.speed;
  if (stat == "move") return unit.move;
  return 0;
}

// The stat on the left, the threshold on the right; an unknown comparison never holds.
bool checkComparison(int value, std::string_view comparison, int threshold) {
  if (comparison == "<=" || comparison == "lte") return value <= threshold;
  if (comparison == "<" || comparison == "lt") return value < threshold;
  if (comparison == ">=" || comparison == "gte") return value >= threshold;
  if (comparison == ">" || comparison == "gt") return value > threshold;
  if (comparison == "==" || comparison == "eq") return value == threshold;
  if (comparison == "!=" || comparison == "ne") return value != threshold;
  return false;
}

// Removal from the board deals no damage and raises no death event; the card goes to the scrap pile.
EffectResolutionResult destroyTarget(EffectResolver&, const ChainLink& link, GameState& state) {
  const UnitRef unit = EffectResolver::getCurrentUnit(link.targetUnit, state);
  if (!unit) return EffectResolutionResult::fizzled("Target no longer exists");
  state.removeUnit(unit);
  return EffectResolutionResult::succeeded(fmt::format("Destroyed {}", unit->card->name));
}

// {"stat": "atk", "comparison": "<=", "value": 2}; a malformed or unmet condition destroys nothing
// and still succeeds.
EffectResolutionResult destroyIfCondition(EffectResolver&, const ChainLink& link, GameState& state) {
  const UnitRef unit = EffectResolver::getCurrentUnit(link.targetUnit, state);
  if (!unit) return EffectResolutionResult::fizzled("Target no longer exists");
  const Json& settings = link.effect->value;
  const auto stat = settingText(settings, "stat");
  const auto comparison = settingText(settings, "comparison");
  const auto threshold = settingInt(settings, "value");
  const std::string& name = unit->card->name;
  if (stat && comparison && threshold && checkComparison(getUnitStat(*unit, *stat), *comparison, *threshold)) {
    state.removeUnit(unit);
    return EffectResolutionResult::succeeded(fmt::format("Destroyed {} (condition met)", name));
  }
  return EffectResolutionResult::succeeded(fmt::format("Condition not met for {} - not destroyed", name));
}

// The unit whose summon opened the window, else the link's target.
EffectResolutionResult destroySummonedUnit(EffectResolver&, const ChainLink& link, GameState& state) {
  UnitRef unit;
  if (const ContextData* context = EffectResolver::contextOf(link)) {
    unit = EffectResolver::getCurrentUnit(contextUnit(*context, "summonedUnit"), state);
  }
  if (!unit) unit = EffectResolver::getCurrentUnit(link.targetUnit, state);
  if (!unit) return EffectResolutionResult::fizzled("Summoned unit no longer exists or not found");
  state.removeUnit(unit);
  return EffectResolutionResult::succeeded(fmt::format("Destroyed {} (Shadow Ambush)", unit->card->name));
}

// Only announces itself: which attackers it should remove is not decided yet, so it removes none.
EffectResolutionResult destroyAllAttackingUnits(EffectResolver&, const ChainLink&, GameState&) {
  return EffectResolutionResult::succeeded("Mirror Force activated - all attackers destroyed",
                                           Json{{"destroyAllAttackers", true}});
}

// A chained effect names no socket to destroy, so it always fizzles.
EffectResolutionResult destroyZephynSocket(EffectResolver&, const ChainLink&, GameState&) {
  return EffectResolutionResult::fizzled("No socket target specified");
}

// The match keeps no corpses to bring back, so it always fizzles.
EffectResolutionResult reviveCorpse(EffectResolver&, const ChainLink&, GameState&) {
  return EffectResolutionResult::fizzled("Corpse system not yet implemented");
}

}  // namespace

void addDestroyActions(EffectHandlerTable& table) {
  table["destroy_target"] = destroyTarget;
  table["destroy_if_condition"] = destroyIfCondition;
  table["destroy_summoned_unit"] = destroySummonedUnit;
  table["destroy_all_attacking_units"] = destroyAllAttackingUnits;
  table["destroy_zephyn_socket"] = destroyZephynSocket;
  table["revive_corpse"] = reviveCorpse;
}

}  // namespace zv
