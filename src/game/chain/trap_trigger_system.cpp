/*
 * Turns a unit's event on a cell into the trap effects it sets off. `checkTrapsAtPosition` filters
 * the cell's traps by age, trigger type, reach and immunity, and packs each survivor with the unit
 * and the cell; `onAttackDeclared` joins two such checks. `createActivatableEffect` then builds a
 * chain effect from one pending trigger. The checks only read the match, so finding a trap does
 * not take it off the tile.
 */
#include "game/chain/trap_trigger_system.h"
#include "game/game_state.h"

#include <algorithm>
#include <string>
#include <utility>

namespace zv {
namespace {

constexpr std::string_view kTrapImmunity = "trap_immunity";

// An unset player, meaning a neutral unit, equals no owner, so it passes the `opponent` test and
// fails `own`.
bool reachesUnit(const TileTrap& trap, std::optional<Player> player) {
  switch (trap.targetMode) {
    case TrapTargetMode::opponent:
      return player != trap.owner;
    case TrapTargetMode::own:
      return player == trap.owner;
    case TrapTargetMode::any:
      return true;
  }
  return false;
}

// A non-object entry, a missing key and a value of another kind all come out unset, so the
// caller's `value_or` default applies: {"effect": 5} yields the action "unknown".
std::optional<std::string> textEntry(const Json& entry, const char* key) {
  if (!entry.is_object()) return std::nullopt;
  const auto found = entry.find(key);
  if (found == entry.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

}  // namespace

TrapCheckResult TrapTriggerSystem::checkTrapsAtPosition(Position position, TrapTriggerType triggerType,
                                                        std::optional<Player> player, const UnitRef& unit) const {
  TrapCheckResult result;
  if (!_gameState || !unit) return result;
  const Tile* tile = _gameState->getTile(position);
  if (!tile || !tile->hasTrap()) return result;
  const int turn = _gameState->turnNumber;
  // Immunity depends on the unit alone, so one look before the loop serves every trap on the tile.
  const bool immune = _unitHasTrapImmunity(*unit);
  for (const auto& trap : tile->traps) {
    // A trap placed in turn 4 is skipped while the turn number is 4 and can first fire in turn 5.
    if (trap.placedTurn >= turn) continue;
    if (std::find(trap.triggerTypes.begin(), trap.triggerTypes.end(), triggerType) == trap.triggerTypes.end()) {
      continue;
    }
    if (!reachesUnit(trap, player) || immune) continue;
    // The trap is copied, so the trigger keeps its data even if the tile's list changes later.
    result.triggers.push_back(PendingTrapTrigger{.trap = trap,
                                                 .position = position,
                                                 .triggerType = triggerType,
                                                 .triggeringPlayer = player,
                                                 .triggeringUnit = unit});
  }
  return result;
}

TrapCheckResult TrapTriggerSystem::onAttackDeclared(const UnitRef& attacker, const UnitRef& defender) const {
  TrapCheckResult result;
  if (attacker) result = checkTrapsAtPosition(attacker->position, TrapTriggerType::onAttack, attacker->owner, attacker);
  if (defender) {
    auto atDefender = checkTrapsAtPosition(defender->position, TrapTriggerType::onAttack, defender->owner, defender);
    // Appending keeps the attacker's part in front: two traps at its cell and one at the
    // defender's give indexes 0 and 1, then 2.
    std::move(atDefender.triggers.begin(), atDefender.triggers.end(), std::back_inserter(result.triggers));
  }
  return result;
}

ActivatableEffectRef TrapTriggerSystem::createActivatableEffect(const PendingTrapTrigger& trigger) {
  const auto& trap = trigger.trap;
  if (trap.effects.empty()) return nullptr;
  const Json& entry = trap.effects.front();
  const Json value = entry.is_object() && entry.contains("value") ? entry["value"] : Json();

  ContextData context;
  context.insert({"trapId", Json(trap.id)});
  context.insert({"trapPosition", Json{{"row", trigger.position.row}, {"col", trigger.position.col}}});
  // A side number; a neutral unit deliberately gives 2. No action picks a side by this entry.
  context.insert({"triggeringPlayer", Json(trigger.triggeringPlayer == Player::player1 ? 1 : 2)});
  context.insert({"triggeringUnitId", Json(trigger.triggeringUnit ? trigger.triggeringUnit->instanceId : "")});
  context.insert({"trapType", Json(std::string(kTrapTypeTable.name(trap.trapType)))});
  context.insert({"persistsAfterTrigger", Json(trap.persistsAfterTrigger)});

  // The effect belongs to the trap's owner, not to the unit that set it off, and has no source
  // card or unit; the cell and the `trapId` entry tell where it came from.
  return makeActivatableEffect(ActivatableEffect{
      .id = "trap_" + trap.id,
      .name = trap.cardName,
      .description = textEntry(entry, "description").value_or(trap.cardName),
      .speed = SpellSpeed::speed2,
      .type = EffectType::triggerMandatory,
      .sourceCard = nullptr,
      .sourceUnit = nullptr,
      .targetPosition = trigger.position,
      .owner = trap.owner,
      .trigger = std::string(kTrapTriggerTypeTable.name(trigger.triggerType)),
      .target = textEntry(entry, "target"),
      .action = textEntry(entry, "effect").value_or("unknown"),
      .value = value,
      .overheal = false,
      .contextData = std::move(context),
  });
}

bool TrapTriggerSystem::_unitHasTrapImmunity(const UnitOnBoard& unit) {
  if (!unit.card) return false;
  return std::any_of(unit.card->effects.begin(), unit.card->effects.end(), [](const CardEffect& effect) {
    return effect.trigger == kTrapImmunity || effect.effect == EffectKeyword::trapImmunity;
  });
}

}  // namespace zv
