#include "game/core/systems/combat_trigger_system.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string_view>

#include <fmt/format.h>

#include "core/math/saturating.h"

namespace zv {
namespace {

// The manifests a curse weakens, in the order the curse lists them.
constexpr std::array<std::string_view, 9> kCursedManifests = {"slash", "stab",   "crush",   "fire", "shock",
                                                              "magic", "poison", "psychic", "void"};

int clampedOr(std::optional<std::int64_t> value, int fallback) { return value ? saturateToInt(*value) : fallback; }

std::optional<int> numberOf(const Json& value) {
  if (!value.is_number()) return std::nullopt;
  const std::optional<std::int64_t> number = jsonAsInt(value);
  if (!number) return std::nullopt;
  return saturateToInt(*number);
}

const Json* member(const Json& map, std::string_view key) {
  const auto it = map.find(key);
  return it == map.end() ? nullptr : &*it;
}

std::optional<std::string> textMember(const Json& map, std::string_view key) {
  const Json* value = member(map, key);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

std::optional<int> intMember(const Json& map, std::string_view key) {
  const Json* value = member(map, key);
  return value == nullptr ? std::nullopt : numberOf(*value);
}

// A map of names to numbers; a map holding anything else has the wrong kind and counts as absent.
StatMap statMapMember(const Json& map, std::string_view key) {
  const Json* value = member(map, key);
  if (value == nullptr || !value->is_object()) return {};
  StatMap out;
  for (const auto& [name, entry] : value->items()) {
    const std::optional<int> number = numberOf(entry);
    if (!number) return {};
    out.insert_or_assign(name, *number);
  }
  return out;
}

std::vector<std::string> textListMember(const Json& map, std::string_view key) {
  const Json* value = member(map, key);
  if (value == nullptr || !value->is_array()) return {};
  std::vector<std::string> out;
  for (const Json& element : *value) {
    if (!element.is_string()) return {};
    out.push_back(element.get<std::string>());
  }
  return out;
}

int sign(int value) { return (value > 0) - (value < 0); }

BuffDebuffInstance curseDebuff(const CardModel& source, const CardEffect& effect, int amount, int appliedTurn,
                               int appliedBattlePhase, MatchIds& ids) {
  BuffDebuffInstance curse{.id = generateBuffDebuffId(ids),
                           .type = BuffDebuffType::debuff,
                           .category = BuffDebuffCategory::curse,
                           .name = "Cursed",
                           .description = fmt::format("All ATK manifests reduced by {}", amount),
                           .sourceCardId = source.id,
                           .sourceName = source.name,
                           .iconId = "debuff_curse",
                           .durationMode = DurationMode::turnBased,
                           .remainingDuration = 2,
                           .maxDuration = 2,
                           .stacks = 1,
                           .maxStacks = clampedOr(effect.maxStacks, 1),
                           .canBeDispelled = true,
                           .visibleToEnemy = true,
                           .appliedTurn = appliedTurn,
                           .appliedBattlePhase = appliedBattlePhase,
                           .applyVfxId = "curse_apply"};
  for (std::string_view manifest : kCursedManifests)
    curse.manifestAtkModifiers.insert_or_assign(std::string(manifest), -amount);
  return curse;
}

BuffDebuffInstance poisonDebuff(const CardModel& source, const CardEffect& effect, int damage, int appliedTurn,
                                int appliedBattlePhase, MatchIds& ids) {
  BuffDebuffInstance poison{.id = generateBuffDebuffId(ids),
                            .type = BuffDebuffType::debuff,
                            .category = BuffDebuffCategory::poison,
                            .name = "Poisoned",
                            .sourceCardId = source.id,
                            .sourceName = source.name,
                            .iconId = "debuff_poison",
                            .durationMode = DurationMode::permanent,
                            .stacks = 1,
                            .canBeDispelled = true,
                            .dotDamage = damage,
                            .visibleToEnemy = true,
                            .appliedTurn = appliedTurn,
                            .appliedBattlePhase = appliedBattlePhase,
                            .tickVfxId = "poison_tick"};
  if (effect.maxStacks) poison.maxStacks = saturateToInt(*effect.maxStacks);
  return poison;
}

}  // namespace

// --- On attack ------------------------------------------------------------------------------------

OnAttackResult CombatTriggerSystem::processOnAttackEffects(const UnitOnBoard& attacker, const UnitOnBoard& target,
                                                           const PushCellPredicate& canEnter, int appliedTurn,
                                                           int appliedBattlePhase, MatchIds& ids) {
  OnAttackResult result;
  const CardModel& card = *attacker.card;
  for (const CardEffect& effect : card.effects) {
    if (effect.trigger != EffectTrigger::onAttack) continue;
    if (effect.effect == EffectKeyword::pushBack) {
      const int distance = _getIntValue(effect.effectiveValue()).value_or(1);
      // Every push of the card starts from the target's cell as it stands now; the last one wins.
      const std::optional<Position> destination =
          _calculatePushPosition(canEnter, distance, attacker.position, target.position);
      if (!destination || *destination == target.position) continue;
      const int tiles = target.position.chebyshevDistanceTo(*destination);
      result.messages.push_back(fmt::format("{} pushed {} back {} tile(s)", card.name, target.card->name, tiles));
      result.pushed = true;
      result.pushDestination = destination;
    } else if (effect.effect == EffectKeyword::curse) {
      const int amount = _getIntValue(effect.effectiveValue()).value_or(1);
      result.debuffsApplied.push_back(curseDebuff(card, effect, amount, appliedTurn, appliedBattlePhase, ids));
      result.messages.push_back(fmt::format("{} cursed {} (-{} to all ATK manifests until end of next turn)", card.name,
                                            target.card->name, amount));
    }
  }
  return result;
}

std::optional<Position> CombatTriggerSystem::_calculatePushPosition(const PushCellPredicate& canEnter, int distance,
                                                                    const Position& from, const Position& target) {
  if (distance <= 0) return std::nullopt;
  const int rowStep = sign(target.row - from.row);
  const int colStep = sign(target.col - from.col);
  if (rowStep == 0 && colStep == 0) return std::nullopt;
  Position reached = target;
  for (int step = 0; step < distance; ++step) {
    const Position next{reached.row + rowStep, reached.col + colStep};
    if (!canEnter(next)) break;
    reached = next;
  }
  return reached;
}

// --- When attacked --------------------------------------------------------------------------------

WhenAttackedResult CombatTriggerSystem::processWhenAttackedEffects(const UnitOnBoard& attacker,
                                                                   const UnitOnBoard& defender, int distance,
                                                                   bool isMelee) {
  WhenAttackedResult result;
  if (distance > 1) return result;
  const CardModel& card = *defender.card;
  for (const CardEffect& effect : card.effects) {
    if (effect.trigger != EffectTrigger::whenAttacked) continue;
    const bool acts =
        (effect.effect == EffectKeyword::thorns && isMelee) || effect.effect == EffectKeyword::counterDamage;
    if (!acts) continue;
    const int damage = _getIntValue(effect.effectiveValue()).value_or(1);
    result.totalDamage += damage;
    result.messages.push_back(fmt::format("{} dealt {} counter damage to {}", card.name, damage, attacker.card->name));
  }
  return result;
}

// --- On hit ---------------------------------------------------------------------------------------

OnHitResult CombatTriggerSystem::processOnHitEffects(const UnitOnBoard& attacker, const UnitOnBoard& target, int damage,
                                                     int appliedTurn, int appliedBattlePhase, MatchIds& ids) {
  OnHitResult result;
  if (damage < 1) return result;
  const CardModel& card = *attacker.card;
  for (const CardEffect& effect : card.effects) {
    if (effect.trigger != EffectTrigger::onHit && effect.trigger != EffectTrigger::passive) continue;
    if (effect.effect == EffectKeyword::applyDebuff) {
      const Json value = effect.effectiveValue();
      if (!value.is_object()) continue;
      BuffDebuffInstance debuff =
          _createDebuffFromValue(appliedBattlePhase, appliedTurn, card.id, card.name, value, ids);
      result.messages.push_back(fmt::format("{} applied {} to {}", card.name, debuff.name, target.card->name));
      result.debuffsApplied.push_back(std::move(debuff));
    } else if (effect.effect == EffectKeyword::poison) {
      const int perTurn = _getIntValue(effect.effectiveValue()).value_or(1);
      const auto existing =
          std::find_if(target.debuffs.begin(), target.debuffs.end(), [&](const BuffDebuffInstance& d) {
            return d.category == BuffDebuffCategory::poison && d.sourceCardId == card.id;
          });
      // Deliberate: the card's poison already on the target that may stack (no cap, or a cap of two
      // or more) gets no second instance; only a single-stack one is offered a fresh instance, which
      // the unit's merge turns into a refresh.
      if (existing == target.debuffs.end() || (existing->maxStacks && *existing->maxStacks <= 1))
        result.debuffsApplied.push_back(poisonDebuff(card, effect, perTurn, appliedTurn, appliedBattlePhase, ids));
      result.messages.push_back(fmt::format("{} poisoned {}", card.name, target.card->name));
      result.poisoned = true;
    }
  }
  return result;
}

// --- Values ---------------------------------------------------------------------------------------

std::optional<int> CombatTriggerSystem::_getIntValue(const Json& value) {
  if (value.is_number()) return numberOf(value);
  if (!value.is_object()) return std::nullopt;
  for (std::string_view key : {"amount", "value", "damage", "distance"}) {
    const Json* entry = member(value, key);
    if (entry != nullptr && entry->is_number()) return numberOf(*entry);
  }
  return std::nullopt;
}

BuffDebuffInstance CombatTriggerSystem::_createDebuffFromValue(int appliedBattlePhase, int appliedTurn,
                                                               const std::string& sourceCardId,
                                                               const std::string& sourceCardName, const Json& value,
                                                               MatchIds& ids) {
  BuffDebuffInstance debuff{.id = generateBuffDebuffId(ids), .type = BuffDebuffType::debuff};
  debuff.name = textMember(value, "name").value_or("Debuff");
  // Enum words match only in their declared form: "turn_based" is no duration mode.
  debuff.category =
      kBuffDebuffCategoryTable.parseOr(textMember(value, "category").value_or(""), BuffDebuffCategory::magical);
  debuff.durationMode =
      kDurationModeTable.parseOr(textMember(value, "duration_mode").value_or(""), DurationMode::turnBased);
  debuff.remainingDuration = intMember(value, "duration");
  debuff.maxDuration = debuff.remainingDuration;
  debuff.statModifiers = statMapMember(value, "stat_modifiers");
  debuff.manifestAtkModifiers = statMapMember(value, "manifest_atk_modifiers");
  debuff.manifestDefModifiers = statMapMember(value, "manifest_def_modifiers");
  debuff.removedAbilities = textListMember(value, "removed_abilities");
  debuff.dotDamage = intMember(value, "dot_damage");
  debuff.dotManifest = textMember(value, "dot_manifest");
  debuff.description = textMember(value, "description");
  debuff.iconId = textMember(value, "icon_id");
  debuff.stacks = intMember(value, "stacks").value_or(1);
  debuff.maxStacks = intMember(value, "max_stacks");
  debuff.applyVfxId = textMember(value, "apply_vfx");
  debuff.tickVfxId = textMember(value, "tick_vfx");
  debuff.expireVfxId = textMember(value, "expire_vfx");
  debuff.sourceCardId = sourceCardId;
  debuff.sourceName = sourceCardName;
  debuff.appliedTurn = appliedTurn;
  debuff.appliedBattlePhase = appliedBattlePhase;
  debuff.canBeDispelled = true;
  debuff.visibleToEnemy = true;
  return debuff;
}

}  // namespace zv
