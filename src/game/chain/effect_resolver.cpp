/*
 * Dispatches a chain link to the handler for its action key and reports the outcome. At
 * construction the action families fill a scratch table, which is copied into _handlers in the
 * order of kActionKeys. resolve then checks the source unit, finds the handler, runs it against
 * the match state and passes the result to onResolved. The other functions serve the handlers:
 * they read amounts, look up units, event data and visual ids, and hold the timers of delayed
 * feedback.
 */
#include "game/chain/effect_resolver.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cctype>
#include <cstdint>
#include <limits>

#include <fmt/format.h>

#include "game/chain/effect_action_support.h"
#include "game/game_state.h"

namespace zv {
namespace {

// The whole action table in registration order. A key whose family is not built has no handler
// and fizzles as an unknown action.
constexpr std::array<std::string_view, 54> kActionKeys = {
    "heal_adjacent",
    "heal_self_and_adjacent",
    "heal_target",
    "heal_all_allies",
    "heal_lowest_ally",
    "heal_lowest_hp_ally",
    "heal_equipped_unit",
    "deal_damage",
    "damage",
    "deal_damage_all_enemies",
    "damage_all_enemies",
    "damage_all_visible_enemies",
    "deal_damage_area",
    "damage_killer",
    "destroy_target",
    "destroy_if_condition",
    "destroy_summoned_unit",
    "destroy_all_attacking_units",
    "destroy_zephyn_socket",
    "buff_stats",
    "buff_target",
    "buff_adjacent",
    "debuff_target",
    "draw_cards",
    "sacrifice_hp_draw",
    "discard_cards",
    "discard_one_card",
    "shuffle_deck",
    "search_deck",
    "add_to_top_of_deck",
    "add_to_bottom_of_deck",
    "revive_corpse",
    "negate_attack",
    "negate_effect",
    "negate_spell",
    "reduce_damage",
    "deal_damage_to_enemies_nearby",
    "spirit_light_burst",
    "apply_shield",
    "apply_buff",
    "apply_debuff",
    "cleanse_debuffs",
    "dispel_buffs",
    "grant_damage_immunity",
    "prevent_damage_to_defender",
    "prevent_damage",
    "buff_starting_champion_hp",
    "rally",
    "refund_flow",
    "gain_gold",
    "drain_gold",
    "steal_gold",
    "disarm_trap",
    "immobilize",
};

}  // namespace

EffectResolutionResult EffectResolutionResult::succeeded(std::string message, Json data) {
  return EffectResolutionResult{.success = true, .message = std::move(message), .data = std::move(data)};
}

EffectResolutionResult EffectResolutionResult::fizzled(const std::string& reason) {
  return EffectResolutionResult{.success = false, .message = "Effect fizzled: " + reason, .data = nullptr};
}

EffectResolver::EffectResolver() { _registerHandlers(); }

std::span<const std::string_view> EffectResolver::actionKeys() { return kActionKeys; }

void EffectResolver::_registerHandlers() {
  EffectHandlerTable built;
  addControlActions(built);
  addNegationActions(built);
  addDestroyActions(built);
  addEconomyActions(built);
  addDeckActions(built);
  addBuffActions(built);
  addHealingActions(built);
  addDamageActions(built);

  // The table keeps the fixed key order whichever family supplied a handler.
  for (const auto key : kActionKeys) {
    const auto found = built.find(std::string(key));
    if (found != built.end()) _handlers.emplace(found->first, found->second);
  }
  // Equal sizes prove that each registered key also stands in kActionKeys, so a new action needs
  // its key in both places. With NDEBUG the check is gone, and a key absent from the array would
  // only show up as an unknown action when a card uses it.
  assert(_handlers.size() == built.size() && "a family registered a key outside the action table");
}

EffectResolutionResult EffectResolver::resolve(const ChainLink& link, GameState& state) {
  assert(link.effect && "a chain link always carries its effect");
  const ActivatableEffect& effect = *link.effect;
  logLine("Resolving: {} (action: {})", effect.name, effect.action);

  // Effects without a source unit skip this check and go straight to the handler lookup.
  if (effect.sourceUnit && !sourceUnitExists(effect.sourceUnit, state)) {
    logLine("Source unit {} no longer exists - effect fizzles", effect.sourceUnit->instanceId);
    return EffectResolutionResult::fizzled("Source unit no longer on field");
  }

  const auto handler = _handlers.find(effect.action);
  if (handler == _handlers.end()) {
    logLine("WARNING: No handler for effect action: {}", effect.action);
    return EffectResolutionResult::fizzled("Unknown effect action: " + effect.action);
  }

  EffectResolutionResult result = handler->second(*this, link, state);
  logLine("Result: " + result.message);
  // Called after the handler has changed the match state. A fizzle returned by the handler itself
  // is reported here too; the two early exits above are not.
  if (onResolved) onResolved(link, result);
  return result;
}

void EffectResolver::afterDelay(std::int64_t delayMs, std::function<void(EffectResolver&)> step) {
  if (!scheduler) {
    step(*this);
    return;
  }
  // Timers that have run are swept only when another step is queued, which keeps the vector from
  // growing throughout a match.
  std::erase_if(_delayedFeedback, [](const Timer& timer) { return !timer.isActive(); });
  // The timer has to be stored: its closure holds a raw `this`, and ownership by _delayedFeedback
  // is what ties its life to the resolver's.
  _delayedFeedback.push_back(Timer::oneShot(*scheduler, delayMs, [this, step = std::move(step)] { step(*this); }));
}

// The text is passed as an argument, not as the format, so braces in a card name or message are
// printed as they stand.
void EffectResolver::logLine(std::string_view text) const { onLog.tagged("[EffectResolver] ", "{}", text); }

std::optional<int> EffectResolver::getIntValue(const Json& value) {
  // A whole number outside the int range passes this test but is left unset by wholeJsonNumber, so
  // the handler's default applies; for the economy actions that is 1.
  if (value.is_number_integer()) return wholeJsonNumber(value);
  if (value.is_object()) {
    const auto amount = value.find("amount");
    if (amount != value.end()) return wholeJsonNumber(*amount);
  }
  return std::nullopt;
}

UnitRef EffectResolver::getCurrentUnit(const UnitRef& unit, const GameState& state) {
  if (!unit) return nullptr;
  UnitRef found = state.unitAt(unit->position);
  // Another unit may have taken the cell since the position was recorded. Comparing instance ids
  // keeps an effect from landing on the newcomer.
  if (!found || found->instanceId != unit->instanceId) return nullptr;
  return found;
}

bool EffectResolver::sourceUnitExists(const UnitRef& unit, const GameState& state) {
  const UnitRef found = getCurrentUnit(unit, state);
  // Hit points are read from the unit the board holds, not from the reference passed in.
  return found && found->hp > 0;
}

std::string EffectResolver::normalizeEnumName(std::string_view name) {
  if (name.find('_') == std::string_view::npos) return std::string(name);
  std::string normalized;
  bool first = true;
  std::size_t start = 0;
  while (start <= name.size()) {
    // When no "_" is left, find gives npos and min turns it into the end of the name. For
    // "turn_based" the parts are 0 to 4 and 5 to 10; start then becomes 11, past the size, and the
    // loop ends.
    const auto end = std::min(name.find('_', start), name.size());
    const std::string_view part = name.substr(start, end - start);
    // An empty first part also counts as the first, so a leading "_" makes the next part
    // upper-cased: "_turn_based" gives "TurnBased".
    if (first) {
      normalized += part;
      first = false;
    } else if (!part.empty()) {
      normalized += static_cast<char>(std::toupper(static_cast<unsigned char>(part.front())));
      normalized += part.substr(1);
    }
    start = end + 1;
  }
  return normalized;
}

// The pointer refers into the link or its effect and must not be kept beyond them.
const ContextData* EffectResolver::contextOf(const ChainLink& link) {
  if (link.contextData) return &*link.contextData;
  if (link.effect && link.effect->contextData) return &*link.effect->contextData;
  return nullptr;
}

std::string EffectResolver::cardVfxId(const CardRef& card, std::string_view phase, std::string_view fallback) {
  // The config is free-form JSON, so each level is tested for presence and type before it is read;
  // a malformed config costs only the custom visual, not the effect.
  if (!card || !card->vfxConfig || !card->vfxConfig->is_object()) return std::string(fallback);
  const auto entry = card->vfxConfig->find(phase);
  if (entry == card->vfxConfig->end() || !entry->is_object()) return std::string(fallback);
  const auto id = entry->find("vfx_id");
  if (id == entry->end() || !id->is_string()) return std::string(fallback);
  return id->get<std::string>();
}

}  // namespace zv
