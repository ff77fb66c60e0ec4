#include "game/chain/effect_parser.h"
#include "core/text/text_utils.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <iterator>
#include <utility>

namespace zv {
namespace {

// Triggers the engine fires itself, which never ask the player.
constexpr std::array<std::string_view, 12> kMandatoryTriggers = {
    "on_summon", "on_death",   "on_attack", "on_hit",      "on_kill",       "on_cast",
    "on_equip",  "on_unequip", "on_play",   "end_of_turn", "start_of_turn", "end_of_battle_phase"};

}  // namespace

std::vector<ActivatableEffectRef> EffectParser::getUnitEffects(const UnitRef& unit, const EntryFilter& keep) {
  if (!unit || !unit->owner) return {};
  return getCardEffects(unit->card, *unit->owner, unit, keep);
}

std::vector<ActivatableEffectRef> EffectParser::getCardEffects(const CardRef& card, Player owner,
                                                               const UnitRef& sourceUnit, const EntryFilter& keep) {
  std::vector<ActivatableEffectRef> effects;
  if (!card) return effects;
  for (const auto& entry : card->effects) {
    if (keep && !keep(entry)) continue;
    if (auto effect = parseCardEffect(entry, owner, card, sourceUnit)) effects.push_back(std::move(effect));
  }
  return effects;
}

ActivatableEffectRef EffectParser::parseCardEffect(const CardEffect& effect, Player owner, const CardRef& card,
                                                   const UnitRef& sourceUnit) {
  const auto type = _parseEffectType(effect.trigger);
  if (type == EffectType::passive || type == EffectType::continuous) return nullptr;
  const std::string cardId = card ? card->id : std::string();
  const std::string cardName = card ? card->name : std::string();
  return makeActivatableEffect(ActivatableEffect{
      .id = cardId + "_" + effect.trigger + "_" + effect.effect,
      .name = cardName + " - " + _formatEffectName(effect.effect),
      .description = effect.description,
      .speed = _parseSpellSpeed(effect.trigger, card ? std::string_view(card->type) : std::string_view()),
      .type = type,
      .sourceCard = card,
      .sourceUnit = sourceUnit,
      .targetPosition = std::nullopt,
      .owner = owner,
      .trigger = effect.trigger,
      .target = effect.target,
      .action = effect.effect,
      .value = effect.value,
      .overheal = effect.overheal,
      .contextData = std::nullopt,
  });
}

std::vector<ActivatableEffectRef> EffectParser::getFastEffects(const std::vector<ActivatableEffectRef>& effects) {
  std::vector<ActivatableEffectRef> fast;
  std::copy_if(effects.begin(), effects.end(), std::back_inserter(fast),
               [](const ActivatableEffectRef& effect) { return effect && isFastSpeed(effect->speed); });
  return fast;
}

std::string EffectParser::_formatEffectName(std::string_view keyword) {
  std::string name;
  name.reserve(keyword.size());
  bool wordStart = true;
  for (const char c : keyword) {
    if (c == '_') {
      name.push_back(' ');
      wordStart = true;
      continue;
    }
    name.push_back(wordStart ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c);
    wordStart = false;
  }
  return name;
}

SpellSpeed EffectParser::_parseSpellSpeed(std::string_view trigger, std::string_view cardType) {
  if (containsText(trigger, "counter") || containsText(trigger, "negate_activation")) return SpellSpeed::speed3;
  if (cardType == "trap") return SpellSpeed::speed2;
  if (containsText(trigger, "quick") || trigger == "during_either_turn") return SpellSpeed::speed2;
  if (trigger == "in_response" || trigger == "when_opponent_attacks") return SpellSpeed::speed2;
  return SpellSpeed::speed1;
}

EffectType EffectParser::_parseEffectType(std::string_view trigger) {
  // The first rule that matches decides; the "contains" rules come before the keyword lists on
  // purpose, so "on_negate_summon" is a counter and "when_quick_draw" a quick effect.
  if (trigger == "passive" || trigger == "continuous") return EffectType::passive;
  if (containsText(trigger, "negate") || trigger == "counter") return EffectType::counter;
  if (containsText(trigger, "quick") || trigger == "during_either_turn" || trigger == "in_response") {
    return EffectType::quick;
  }
  if (std::find(kMandatoryTriggers.begin(), kMandatoryTriggers.end(), trigger) != kMandatoryTriggers.end()) {
    return EffectType::triggerMandatory;
  }
  if (trigger.starts_with("when_") && !containsText(trigger, "optional")) return EffectType::triggerMandatory;
  if (containsText(trigger, "optional") || trigger.starts_with("if_") || trigger.starts_with("on_")) {
    return EffectType::triggerOptional;
  }
  if (trigger == "activated_ability" || trigger == "main_phase" || trigger == "once_per_turn") {
    return EffectType::ignition;
  }
  return EffectType::triggerOptional;
}

}  // namespace zv
