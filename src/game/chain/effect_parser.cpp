/*
 * Builds chain effects from a card's effect entries. getUnitEffects supplies the owner and source
 * unit to getCardEffects, which filters the entries and hands each remaining one to
 * parseCardEffect; there the trigger word is classified first and the effect filled in after. Kind
 * and speed come from two separate rule lists over the same trigger, so changing one list does not
 * move the other. getFastEffects looks only at the speed already stored in the finished effects.
 */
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
constexpr std::array<EffectTrigger, 12> kMandatoryTriggers = {
    EffectTrigger::onSummon, EffectTrigger::onDeath,   EffectTrigger::onAttack,    EffectTrigger::onHit,
    EffectTrigger::onKill,   EffectTrigger::onCast,    EffectTrigger::onEquip,     EffectTrigger::onUnequip,
    EffectTrigger::onPlay,   EffectTrigger::endOfTurn, EffectTrigger::startOfTurn, EffectTrigger::endOfBattlePhase};

}  // namespace

std::vector<ActivatableEffectRef> EffectParser::getUnitEffects(const UnitRef& unit, const EntryFilter& keep) {
  // The owner is dereferenced in the call below, so a unit without one has to leave here.
  if (!unit || !unit->owner) return {};
  return getCardEffects(unit->card, *unit->owner, unit, keep);
}

std::vector<ActivatableEffectRef> EffectParser::getCardEffects(const CardRef& card, Player owner,
                                                               const UnitRef& sourceUnit, const EntryFilter& keep) {
  std::vector<ActivatableEffectRef> effects;
  if (!card) return effects;
  for (const auto& entry : card->effects) {
    if (keep && !keep(entry)) continue;
    // Entries that give no effect are skipped, so positions in the result need not match positions
    // in card->effects.
    if (auto effect = parseCardEffect(entry, owner, card, sourceUnit)) effects.push_back(std::move(effect));
  }
  return effects;
}

ActivatableEffectRef EffectParser::parseCardEffect(const CardEffect& effect, Player owner, const CardRef& card,
                                                   const UnitRef& sourceUnit) {
  const auto type = _parseEffectType(effect.trigger);
  // _parseEffectType answers passive for both the passive and the continuous trigger, so either
  // one leaves here before any id or name is built.
  if (type == EffectType::passive || type == EffectType::continuous) return nullptr;
  // A null card is allowed: the id then starts with "_", the name with " - ", and the speed rules
  // see an empty card type.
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
  // Null entries are dropped together with the slow effects, so every reference in the result can
  // be dereferenced.
  std::copy_if(effects.begin(), effects.end(), std::back_inserter(fast),
               [](const ActivatableEffectRef& effect) { return effect && isFastSpeed(effect->speed); });
  return fast;
}

std::string EffectParser::_formatEffectName(std::string_view keyword) {
  std::string name;
  name.reserve(keyword.size());
  bool wordStart = true;
  // A "_" raises the flag and the next other character clears it. In "draw_2_cards" the digit uses
  // up its word start unchanged, giving "Draw 2 Cards".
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

SpellSpeed EffectParser::_parseSpellSpeed(const TriggerWord& trigger, std::string_view cardType) {
  // These words differ from the counter rule of _parseEffectType, which takes any "negate" but
  // only the exact counter trigger. On a card that is no trap, "on_negate_summon" is therefore of
  // kind counter yet speed 1.
  if (containsText(trigger, "counter") || containsText(trigger, "negate_activation")) return SpellSpeed::speed3;
  if (cardType == "trap") return SpellSpeed::speed2;
  if (containsText(trigger, "quick") || trigger == EffectTrigger::duringEitherTurn) return SpellSpeed::speed2;
  if (trigger == EffectTrigger::inResponse || trigger == EffectTrigger::whenOpponentAttacks) return SpellSpeed::speed2;
  return SpellSpeed::speed1;
}

EffectType EffectParser::_parseEffectType(const TriggerWord& trigger) {
  // The first rule that matches decides; the "contains" rules come before the keyword lists on
  // purpose, so "on_negate_summon" is a counter and "when_quick_draw" a quick effect.
  if (trigger == EffectTrigger::passive || trigger == EffectTrigger::continuous) return EffectType::passive;
  if (containsText(trigger, "negate") || trigger == EffectTrigger::counter) return EffectType::counter;
  if (containsText(trigger, "quick") || trigger == EffectTrigger::duringEitherTurn ||
      trigger == EffectTrigger::inResponse) {
    return EffectType::quick;
  }
  // Has to stay ahead of the prefix rules: a listed trigger spelled with "on_" would otherwise be
  // taken as optional by the rule further down.
  if (std::find(kMandatoryTriggers.begin(), kMandatoryTriggers.end(), trigger.kind()) != kMandatoryTriggers.end()) {
    return EffectType::triggerMandatory;
  }
  // A "when_" word containing "optional" fails this test and is caught by the next one, so the two
  // rules together split the "when_" words into mandatory and optional.
  if (trigger.starts_with("when_") && !containsText(trigger, "optional")) return EffectType::triggerMandatory;
  if (containsText(trigger, "optional") || trigger.starts_with("if_") || trigger.starts_with("on_")) {
    return EffectType::triggerOptional;
  }
  if (trigger == EffectTrigger::activatedAbility || trigger == EffectTrigger::mainPhase ||
      trigger == EffectTrigger::oncePerTurn) {
    return EffectType::ignition;
  }
  // A word that no rule recognises ends up here as an optional trigger, so a new keyword needs a
  // rule of its own if it should behave otherwise.
  return EffectType::triggerOptional;
}

}  // namespace zv
