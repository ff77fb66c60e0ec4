#include "game/core/systems/activated_ability_system.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string_view>

#include <fmt/format.h>

#include "core/math/saturating.h"
#include "game/game_state.h"

namespace zv {

namespace {

constexpr std::string_view kActivatedAbilityTag = "[ActivatedAbility] ";

// The first of the keys that holds a number, truncated toward zero; else the fallback.
int intParamOr(const Json& params, std::initializer_list<std::string_view> keys, int fallback) {
  if (!params.is_object()) return fallback;
  for (const std::string_view key : keys) {
    const auto it = params.find(key);
    if (it == params.end()) continue;
    if (const std::optional<std::int64_t> number = jsonAsInt(*it)) return saturateToInt(*number);
  }
  return fallback;
}

AbilityCostType costTypeFromWord(std::string_view word) {
  if (word == "discard_card" || word == "discard") return AbilityCostType::discardCard;
  if (word == "pay_flow" || word == "flow") return AbilityCostType::payFlow;
  if (word == "pay_gold" || word == "gold") return AbilityCostType::payGold;
  if (word == "sacrifice_hp" || word == "hp") return AbilityCostType::sacrificeHp;
  if (word == "tap") return AbilityCostType::tap;
  return AbilityCostType::none;
}

struct Cost {
  AbilityCostType type = AbilityCostType::none;
  int amount = 0;
};

Cost readCost(const CardEffect& effect) {
  if (effect.costConfig) return {costTypeFromWord(effect.costConfig->type), saturateToInt(effect.costConfig->amount)};
  const Json& cost = effect.cost;
  if (cost.is_object()) {
    const auto type = cost.find("type");
    const std::string word = (type != cost.end() && type->is_string()) ? type->get<std::string>() : "";
    return {costTypeFromWord(word), intParamOr(cost, {"count", "amount", "value"}, 1)};
  }
  if (cost.is_string()) {
    const std::string& word = cost.get_ref<const std::string&>();
    if (word == "discard_card" || word == "discard") return {AbilityCostType::discardCard, 1};
    if (word == "tap") return {AbilityCostType::tap, 0};
  }
  return {};
}

struct Frequency {
  AbilityFrequency frequency = AbilityFrequency::oncePerMainPhase;
  int uses = 1;
};

// "<n>_per_turn" anywhere in the text: the digits right before the first "_per_turn" that has any.
std::optional<std::string_view> perTurnDigits(std::string_view text) {
  constexpr std::string_view kSuffix = "_per_turn";
  for (std::size_t at = text.find(kSuffix); at != std::string_view::npos; at = text.find(kSuffix, at + 1)) {
    std::size_t start = at;
    while (start > 0 && std::isdigit(static_cast<unsigned char>(text[start - 1]))) --start;
    if (start < at) return text.substr(start, at - start);
  }
  return std::nullopt;
}

Frequency readFrequency(const CardEffect& effect) {
  const std::string text = effect.frequency.value_or("once_per_main_phase");
  if (text == "once_per_turn") return {AbilityFrequency::oncePerTurn, 1};
  if (text == "once_per_main_phase") return {AbilityFrequency::oncePerMainPhase, 1};
  if (text == "unlimited") return {AbilityFrequency::unlimited, kUnlimitedAbilityUses};
  if (const std::optional<std::string_view> digits = perTurnDigits(text)) {
    // A count too long for an int does not parse and allows one use.
    int uses = 1;
    if (digits->size() <= 9) uses = std::stoi(std::string(*digits));
    return {AbilityFrequency::oncePerTurn, uses};
  }
  return {};
}

Json readParams(const CardEffect& effect) {
  if (effect.intValue) return Json{{"value", *effect.intValue}};
  if (effect.valueMap) return effect.valueMap->is_object() ? *effect.valueMap : Json::object();
  // Stat mods count as the source but give no parameters, even when a value is also given.
  if (effect.statMods) return Json::object();
  if (effect.value.is_object()) return effect.value;
  if (effect.value.is_number_integer()) return Json{{"value", effect.value}};
  return Json::object();
}

}  // namespace

// --- ActivatedAbility -----------------------------------------------------------------------------

ActivatedAbility ActivatedAbility::fromEffect(const CardEffect& effect) {
  const Cost cost = readCost(effect);
  const Frequency frequency = readFrequency(effect);
  return ActivatedAbility{.effect = effect.effect,
                          .costType = cost.type,
                          .costAmount = cost.amount,
                          .frequency = frequency.frequency,
                          .maxUsesPerTurn = frequency.uses,
                          .params = readParams(effect),
                          .description = effect.description};
}

std::optional<std::string> ActivatedAbility::tokenId() const {
  const auto it = params.find("token_id");
  if (it == params.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::string ActivatedAbility::placementType() const {
  const auto it = params.find("placement");
  if (it == params.end() || it->is_null()) return "adjacent";
  return it->is_string() ? it->get<std::string>() : it->dump();
}

// --- AbilityUsageTracker --------------------------------------------------------------------------

void AbilityUsageTracker::recordUsage(const std::string& unitInstanceId, int abilityIndex) {
  usageCounts[unitInstanceId][abilityIndex] += 1;
}

int AbilityUsageTracker::getUsageCount(const std::string& unitInstanceId, int abilityIndex) const {
  const auto unit = usageCounts.find(unitInstanceId);
  if (unit == usageCounts.end()) return 0;
  const auto count = unit->second.find(abilityIndex);
  return count == unit->second.end() ? 0 : count->second;
}

// --- ActivatedAbilitySystem -----------------------------------------------------------------------

std::vector<ActivatedAbility> ActivatedAbilitySystem::getActivatedAbilities(const UnitOnBoard& unit) {
  std::vector<ActivatedAbility> abilities;
  for (const CardEffect& effect : unit.card->effects)
    if (effect.trigger == EffectTrigger::activatedAbility) abilities.push_back(ActivatedAbility::fromEffect(effect));
  return abilities;
}

bool ActivatedAbilitySystem::hasActivatedAbilities(const UnitOnBoard& unit) {
  return std::any_of(unit.card->effects.begin(), unit.card->effects.end(),
                     [](const CardEffect& effect) { return effect.trigger == EffectTrigger::activatedAbility; });
}

AbilityCheckResult ActivatedAbilitySystem::canUseAbility(const UnitOnBoard& unit, int abilityIndex,
                                                         const GameState& state, GamePhase currentPhase) const {
  const std::vector<ActivatedAbility> abilities = getActivatedAbilities(unit);
  if (abilityIndex < 0 || abilityIndex >= static_cast<int>(abilities.size()))
    return AbilityCheckResult::failure("Invalid ability index");
  if (!unit.owner) return AbilityCheckResult::failure("Neutral units cannot use abilities");
  const ActivatedAbility& ability = abilities[static_cast<std::size_t>(abilityIndex)];

  if (ability.frequency == AbilityFrequency::oncePerMainPhase && currentPhase != GamePhase::mainPhase)
    return AbilityCheckResult::failure("Can only use during Main Phase");
  if (usageTracker.getUsageCount(unit.instanceId, abilityIndex) >= ability.maxUsesPerTurn)
    return AbilityCheckResult::failure("Already used this ability this turn");

  const PlayerState& owner = state.getPlayerState(*unit.owner);
  const int amount = ability.costAmount;
  switch (ability.costType) {
    case AbilityCostType::discardCard:
      if (static_cast<int>(owner.hand.size()) < amount)
        return AbilityCheckResult::failure(fmt::format("Need {} card(s) to discard", amount));
      break;
    case AbilityCostType::payFlow:
      if (owner.flow < amount)
        return AbilityCheckResult::failure(fmt::format("Need {} flow (have {})", amount, owner.flow));
      break;
    case AbilityCostType::payGold:
      if (owner.gold() < amount)
        return AbilityCheckResult::failure(fmt::format("Need {} gold (have {})", amount, owner.gold()));
      break;
    case AbilityCostType::sacrificeHp:
      if (amount >= unit.hp) return AbilityCheckResult::failure("Not enough HP to sacrifice (would kill unit)");
      break;
    case AbilityCostType::tap:
      if (unit.isTapped) return AbilityCheckResult::failure("Unit is already tapped");
      break;
    case AbilityCostType::none:
      break;
  }

  if (unit.hp < 1) return AbilityCheckResult::failure("Unit is dead");
  if (*unit.owner != state.currentPlayer) return AbilityCheckResult::failure("Not your unit");
  if (ability.effect == EffectKeyword::healSelf && unit.hp >= unit.maxHp())
    return AbilityCheckResult::failure("Already at full HP");
  return AbilityCheckResult::allowed();
}

AbilityUseResult ActivatedAbilitySystem::useAbility(UnitOnBoard& unit, int abilityIndex, GameState& state,
                                                    const CardRef& cardToDiscard) {
  const std::vector<ActivatedAbility> abilities = getActivatedAbilities(unit);
  if (abilityIndex < 0 || abilityIndex >= static_cast<int>(abilities.size()))
    return AbilityUseResult::failure("Invalid ability index");
  if (!unit.owner) return AbilityUseResult::failure("Neutral units cannot use abilities");
  const ActivatedAbility& ability = abilities[static_cast<std::size_t>(abilityIndex)];
  PlayerState& owner = state.getPlayerState(*unit.owner);
  const std::string& cardName = unit.card->name;

  onLog.tagged(kActivatedAbilityTag, "{} using ability: {}", cardName, ability.effect);

  const int amount = ability.costAmount;
  switch (ability.costType) {
    case AbilityCostType::payGold:
      owner.spendGold(amount);
      onLog.tagged(kActivatedAbilityTag, "  Paid {} gold", amount);
      break;
    case AbilityCostType::payFlow:
      owner.spendFlow(amount);
      onLog.tagged(kActivatedAbilityTag, "  Paid {} flow", amount);
      break;
    case AbilityCostType::discardCard:
      if (!cardToDiscard) return AbilityUseResult::failure("Must select a card to discard");
      if (std::find(owner.hand.begin(), owner.hand.end(), cardToDiscard) == owner.hand.end())
        return AbilityUseResult::failure("Card not in hand");
      // One card, whatever the amount: the check only asks that the hand could pay it.
      owner.discardCard(cardToDiscard);
      onLog.tagged(kActivatedAbilityTag, "  Discarded: {}", cardToDiscard->name);
      break;
    case AbilityCostType::sacrificeHp:
      unit.hp -= amount;
      onLog.tagged(kActivatedAbilityTag, "  Sacrificed {} HP", amount);
      break;
    case AbilityCostType::tap:
      unit.isTapped = true;
      _log("  Unit tapped");
      break;
    case AbilityCostType::none:
      break;
  }

  usageTracker.recordUsage(unit.instanceId, abilityIndex);

  AbilityUseResult result{.success = true, .message = fmt::format("{}: {}", cardName, ability.description)};
  if (ability.costType == AbilityCostType::sacrificeHp) result.hpSacrificed = amount;

  const Json& params = ability.params;
  if (ability.effect == EffectKeyword::discardForFlow) {
    // Deliberately uncapped: the next turn start brings the Flow back under the cap.
    const int gain = intParamOr(params, {"flow_gain", "value"}, 1);
    owner.flow += gain;
    result.flowGained = gain;
    onLog.tagged(kActivatedAbilityTag, "  Gained {} flow", gain);
  } else if (ability.effect == EffectKeyword::drawCards) {
    const int count = intParamOr(params, {"card_count", "value"}, 1);
    for (int i = 0; i < count; ++i) {
      if (const CardRef drawn = owner.drawCard()) {
        result.cardsDrawn += 1;
        onLog.tagged(kActivatedAbilityTag, "  Drew: {}", drawn->name);
      } else {
        _log("  Deck empty, cannot draw");
      }
    }
  } else if (ability.effect == EffectKeyword::healSelf) {
    const int before = unit.hp;
    unit.heal(intParamOr(params, {"amount", "value"}, 1));
    result.hpHealed = unit.hp - before;
    onLog.tagged(kActivatedAbilityTag, "  Healed {} HP ({}/{})", result.hpHealed, unit.hp, unit.maxHp());
  } else if (ability.effect == EffectKeyword::sacrificeForDamage) {
    onLog.tagged(kActivatedAbilityTag, "  Would deal {} damage (needs target selection)",
                 intParamOr(params, {"damage", "value"}, 0));
  } else if (ability.effect == EffectKeyword::tapForBuff) {
    _log("  Would apply buff (needs buff system)");
  } else if (ability.effect == EffectKeyword::summonToken) {
    _log("  summon_token: cost paid, spawning handled by game manager");
  } else {
    onLog.tagged(kActivatedAbilityTag, "  Unknown effect type: {}", ability.effect);
  }
  return result;
}

void ActivatedAbilitySystem::resetTurnUsage() {
  usageTracker.resetAll();
  _log("Reset all ability usage for new turn");
}

void ActivatedAbilitySystem::_log(const std::string& text) const { onLog.tagged(kActivatedAbilityTag, "{}", text); }

}  // namespace zv
