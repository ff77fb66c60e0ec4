/*
 * Puts a number on using an effect, for battle abilities and for activated ones. Both entry points
 * first reduce the effect to an intent word, taken from its hint or inferred from its keyword,
 * then turn down what the side cannot pay for, and then apply the rule for that intent. A result
 * of -1.0 means the ability cannot be paid for, has nothing worthwhile to act on or is hinted
 * against; higher is better. Battle scoring works on the targets and placements handed in, while
 * activated scoring mostly reads the side's hand, flow and view of the board. Nothing is kept
 * between calls except a default personality, used when the caller passes none.
 */
#include "game/ai/ai_effect_evaluator.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "core/json/json.h"
#include "core/text/format.h"
#include "game/ai/ai_board_view.h"
#include "game/ai/ai_card_evaluator.h"
#include "game/ai/ai_decision_logger.h"
#include "game/ai/ai_goal_manager.h"
#include "game/ai/ai_personality.h"
#include "game/core/systems/activated_ability_system.h"

namespace zv {
namespace {

// Units without printed HP count as having this many, for their HP share.
constexpr double kEffectMissingHp = 10.0;
// Used when the effect carries no integer value of its own.
constexpr int kDefaultHealAmount = 3;
// A unit this well or better is not worth a heal.
constexpr double kHealShareCeiling = 0.8;
// Without a hint, an ability no rule scores is worth this much.
constexpr double kUnscoredAbilityValue = 10.0;
// How far, in Chebyshev cells per point of speed, an ambusher looks for a champion or a castle.
constexpr int kAmbushReachPerSpeed = 3;
// For a card without a speed; with 3 cells per point it gives a reach of 6.
constexpr int kAmbushDefaultSpeed = 2;

bool effectKeywordContains(std::string_view keyword, std::initializer_list<std::string_view> parts) {
  return std::any_of(parts.begin(), parts.end(),
                     [&](std::string_view part) { return keyword.find(part) != std::string_view::npos; });
}

// Matches the whole keyword, for words that should not count when they are merely part of a longer
// one.
bool effectKeywordIs(std::string_view keyword, std::initializer_list<std::string_view> words) {
  return std::find(words.begin(), words.end(), keyword) != words.end();
}

std::string effectLowerCased(std::string text) {
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
  // plain char can hold.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The hint under `key`, or null when the effect has no hint object or the hint lacks it.
const Json* effectHint(const CardEffect& effect, std::string_view key) {
  // The pointer returned below refers into the effect itself, so it must not outlive the effect.
  if (!effect.aiHint || !effect.aiHint->is_object()) return nullptr;
  const auto it = effect.aiHint->find(key);
  return it == effect.aiHint->end() ? nullptr : &*it;
}

// The "priority" hint as a real; a hint of another kind is ignored.
std::optional<double> effectHintPriority(const CardEffect& effect) {
  const Json* priority = effectHint(effect, "priority");
  if (priority == nullptr || !priority->is_number()) return std::nullopt;
  return priority->get<double>();
}

// The "prefer_when" hint; one that is no text throws.
std::optional<std::string> effectPreferWhen(const CardEffect& effect) {
  const Json* preferWhen = effectHint(effect, "prefer_when");
  if (preferWhen == nullptr) return std::nullopt;
  return preferWhen->get<std::string>();
}

// A number of the cost's map, `fallback` when absent; one that is no number throws.
double effectCostNumber(const Json& map, std::string_view key, double fallback) {
  // Callers pass a null Json when the cost has no parameters; it is no object, so it ends in the
  // fallback too.
  if (!map.is_object()) return fallback;
  const auto it = map.find(key);
  return it == map.end() ? fallback : it->get<double>();
}

// Measures against the printed HP, not the current maximum: 6 HP on a card printed with 8 gives
// 0.75, and a unit raised above its printed value gives more than 1.
double effectHpShare(const UnitOnBoard& unit) {
  const double printed = unit.card && unit.card->stats && unit.card->stats->hp > 0
                             ? static_cast<double>(unit.card->stats->hp)
                             : kEffectMissingHp;
  return unit.hp / printed;
}

bool effectIsChampion(const UnitOnBoard& unit) { return unit.category == UnitCategory::champion; }

// A unit without a card gets 1, the bottom of the threat scale.
int effectThreatOf(const UnitOnBoard& unit) { return unit.card ? AICardEvaluator::getThreatLevel(*unit.card) : 1; }

// The static default is built once and lives until the program ends, so the returned reference
// stays valid whichever branch is taken. A caller's personality must outlive its use.
const AIPersonality& effectTuning(const AIPersonality* personality) {
  static const AIPersonality fallback = AIPersonality::defaultPersonality();
  return personality ? *personality : fallback;
}

// A passive that fires at the battle phase's start only while no enemy sees the unit.
bool effectHasAmbushPassive(const CardModel& card) {
  return std::any_of(card.effects.begin(), card.effects.end(), [](const CardEffect& effect) {
    return effect.trigger == EffectTrigger::onBattlePhaseStart && effect.effectCondition &&
           effect.effectCondition->type == "not_visible_to_enemies";
  });
}

}  // namespace

// The tests run from specific to general and the first match wins, so their order is part of the
// rule. A text hint is returned as it stands, without a check against the known words; an
// unfamiliar one ends in the default score of the two scoring methods.
std::string AIEffectEvaluator::inferIntent(const CardEffect& effect) {
  if (const Json* intent = effectHint(effect, "intent"); intent != nullptr && intent->is_string())
    return intent->get<std::string>();

  const std::string keyword = effectLowerCased(effect.effect);
  if (effectKeywordContains(keyword, {"heal"})) return "heal";
  // This keyword and "prevent_damage" both contain "damage", so they must be tested before the
  // damage rule or they would be scored as attacks.
  if (effectKeywordContains(keyword, {"aura_damage_reduction"})) return "buff";
  if (effectKeywordContains(keyword, {"prevent_damage"})) return "control";
  // Caught here because the "destroy" test on the next line would otherwise claim both as damage.
  if (effectKeywordIs(keyword, {"destroy_zephyn_socket", "destroy_two_zephyn_sockets"})) return "control";
  if (effectKeywordContains(keyword, {"damage", "destroy"}) || keyword == "thorns") return "damage";
  // Must come before the buff test, since "debuff" contains "buff".
  if (effectKeywordContains(keyword, {"debuff"}) || effectKeywordIs(keyword, {"poison", "curse", "freeze"}))
    return "debuff";
  if (effectKeywordContains(keyword,
                            {"buff", "grant_stats", "apply_shield", "aura_atk", "aura_def", "aura_manifest"}) ||
      keyword == "rally")
    return "buff";
  if (effectKeywordContains(keyword, {"summon"})) return "summon";
  if (effectKeywordContains(keyword, {"flow", "draw_card", "discard_for", "cost_reduction"}) ||
      keyword == "sacrifice_hp_draw")
    return "resource";
  if (effectKeywordContains(keyword,
                            {"negate", "push", "pull", "move_unit", "swap_positions", "banish", "return_to_hand"}) ||
      effectKeywordIs(keyword, {"immobilize", "disarm_trap"}))
    return "control";
  // Both words contain a stealth word, so testing them after the stealth rule would turn seeing
  // hidden units into hiding.
  if (effectKeywordContains(keyword, {"stealth_vision", "invisibility_vision"})) return "detection";
  if (effectKeywordContains(keyword, {"stealth", "invisible", "invisibility"})) return "stealth";
  if (effectKeywordContains(keyword, {"detection", "reveal"})) return "detection";
  return "utility";
}

// Reads the typed cost first and the raw JSON cost only when there is no typed one or its type is
// not among those tested. A cost that neither form recognises counts as affordable.
bool AIEffectEvaluator::_canAffordAbilityCost(const CardEffect& effect, const AIBoardView& view) {
  const PlayerState& own = view.own();
  const double flow = own.flow;
  const double handSize = static_cast<double>(own.hand.size());
  if (effect.costConfig) {
    const EffectCost& cost = *effect.costConfig;
    if (cost.type == "pay_flow") return flow >= static_cast<double>(cost.amount);
    // Only the minimum has to be covered, as the amount is variable; without a "min" that is 1
    // flow.
    if (cost.type == "pay_flow_variable") return flow >= effectCostNumber(cost.params.value_or(Json()), "min", 1.0);
    // Strictly greater, so a card must remain after paying: discarding 1 takes a hand of at least
    // 2.
    if (cost.type == "discard_card") return handSize > static_cast<double>(cost.amount);
    if (cost.type == "sacrifice_hp" || cost.type == "tap" || cost.type == "none") return true;
  }
  const Json& raw = effect.cost;
  if (!raw.is_object()) return true;
  const auto type = raw.find("type");
  // A cost object without a text "type" is treated as no cost.
  if (type == raw.end() || !type->is_string()) return true;
  const std::string& word = type->get_ref<const std::string&>();
  if (word == "pay_flow") return flow >= effectCostNumber(raw, "amount", 0.0);
  if (word == "pay_flow_variable") {
    const auto params = raw.find("params");
    return flow >= effectCostNumber(params == raw.end() ? Json() : *params, "min", 1.0);
  }
  if (word == "discard_card") return handSize > effectCostNumber(raw, "amount", 1.0);
  return true;
}

// Without a name the caller cannot tell whether a target already carries the debuff, so it then
// treats all targets as open. A name that is no text throws.
std::optional<std::string> AIEffectEvaluator::_getDebuffName(const CardEffect& effect) {
  const Json value = effect.effectiveValue();
  if (!value.is_object()) return std::nullopt;
  const auto name = value.find("name");
  if (name == value.end()) return std::nullopt;
  return name->get<std::string>();
}

// --- Battle abilities -----------------------------------------------------------------------------

double AIEffectEvaluator::scoreBattleAbility(const CardEffect& effect, const UnitOnBoard& unit, const AIBoardView& view,
                                             const AIPersonality* personality, const AIGoalManager& goals,
                                             const std::vector<UnitRef>& targets,
                                             const std::vector<Position>& placements) {
  const std::string intent = inferIntent(effect);
  // The priority hint scales heals and replaces the default for intents without a rule, such as
  // control or resource. Damage, debuff, summon, buff and stealth scores ignore it.
  const std::optional<double> hintPriority = effectHintPriority(effect);
  const AIPersonality& tuning = effectTuning(personality);
  if (!_canAffordAbilityCost(effect, view)) return -1.0;

  if (intent == "heal") return _scoreHealAbility(effect, targets, view.side(), hintPriority);
  if (intent == "damage") return _scoreDamageAbility(targets, tuning);
  if (intent == "debuff") return _scoreDebuffAbility(effect, targets, view);
  if (intent == "summon") return _scoreSummonAbility(placements, view);
  if (intent == "buff") return _scoreBuffAbility(targets);
  if (intent == "stealth") return _scoreStealthAbility(unit, view, tuning, goals);
  return hintPriority.value_or(kUnscoredAbilityValue);
}

// Returns the value of the best single target, not a sum. With a heal of 3, a unit at 2 of 10 HP
// scores min(3, 8) * 8 = 24, plus 20 for being below 0.3, so 44; a champion in the same state
// scores 24 * 3 + 20 = 92.
double AIEffectEvaluator::_scoreHealAbility(const CardEffect& effect, const std::vector<UnitRef>& targets,
                                            Player player, std::optional<double> hintPriority) {
  if (targets.empty()) return -1.0;
  const double amount = static_cast<double>(effect.effectiveIntValue().value_or(kDefaultHealAmount));
  double best = -1.0;
  for (const UnitRef& target : targets) {
    // The list may hold units of the other side; they must not raise the value of a heal.
    if (target->owner != player) continue;
    const double share = effectHpShare(*target);
    if (share >= kHealShareCeiling) continue;
    // Capping the heal at the missing HP keeps a large heal from scoring for points it would
    // waste.
    const double missing = static_cast<double>(target->maxHp() - target->hp);
    double value = std::min(amount, missing) * 8.0;
    if (effectIsChampion(*target)) value *= 3.0;
    if (share < 0.3) value += 20.0;
    best = std::max(best, value);
  }
  // A hint of 5 is neutral and 10 doubles the score. The test on `best` keeps the -1.0 for "no
  // target" from being scaled.
  if (hintPriority && best > 0) return best * (*hintPriority / 5.0);
  return best;
}

double AIEffectEvaluator::_scoreDamageAbility(const std::vector<UnitRef>& targets, const AIPersonality& personality) {
  if (targets.empty()) return -1.0;
  double best = -1.0;
  for (const UnitRef& target : targets) {
    // Threat runs from 1 to 10, so an ordinary unit is worth 18 to 45. Champions and castles
    // replace this value instead of adding to it, and their worth follows the personality's
    // weights.
    double value = 15.0 + 3.0 * effectThreatOf(*target);
    if (effectIsChampion(*target)) {
      value = 120.0 * personality.targeting.championPriority;
    } else if (isCastleTarget(*target)) {
      value = 60.0 * personality.targeting.castlePriority;
    }
    best = std::max(best, value);
  }
  return best;
}

double AIEffectEvaluator::_scoreDebuffAbility(const CardEffect& effect, const std::vector<UnitRef>& targets,
                                              const AIBoardView& view) {
  if (targets.empty()) return -1.0;
  const std::optional<std::string> name = _getDebuffName(effect);
  const UnitRef& champion = view.own().championUnit;
  double best = -1.0;
  for (const UnitRef& target : targets) {
    // A second copy of the same debuff is not worth the cost; if all targets already carry it, the
    // result stays -1.0.
    if (name && std::any_of(target->debuffs.begin(), target->debuffs.end(),
                            [&](const BuffDebuffInstance& debuff) { return debuff.name == *name; }))
      continue;
    double value = effectIsChampion(*target) ? 80.0 : 40.0;
    if (target->atk > 4) value += 20.0;
    // Enemies within 2 of the side's living champion are more urgent. An ordinary unit there with
    // 5 attack and threat 6 scores 40 + 20 + 30 + 12 = 102.
    if (champion && champion->hp > 0 && champion->position.distanceTo(target->position) <= 2) value += 30.0;
    value += 2.0 * effectThreatOf(*target);
    best = std::max(best, value);
  }
  return best;
}

double AIEffectEvaluator::_scoreSummonAbility(const std::vector<Position>& placements, const AIBoardView& view) {
  if (placements.empty()) return -1.0;
  // Another body is worth less once the side has three or more units.
  return view.ownUnitCount() > 2 ? 25.0 : 35.0;
}

double AIEffectEvaluator::_scoreBuffAbility(const std::vector<UnitRef>& targets) {
  if (targets.empty()) return -1.0;
  // A champion anywhere in the list is enough; the number of targets makes no difference.
  const bool championAmong =
      std::any_of(targets.begin(), targets.end(), [](const UnitRef& target) { return effectIsChampion(*target); });
  return championAmong ? 35.0 : 20.0;
}

// Tries the reasons for hiding from strongest to weakest and returns at the first that applies.
// The unit must have a card, because its name is read before anything else.
double AIEffectEvaluator::_scoreStealthAbility(const UnitOnBoard& unit, const AIBoardView& view,
                                               const AIPersonality& personality, const AIGoalManager& goals) {
  const std::string& name = unit.card->name;
  const double weight = personality.strategy.stealthPlanningWeight;
  if (unit.hasStealth()) {
    AIDecisionLogger::logVerbose("{}: already stealthed, skip re-stealth", name);
    // Low but not negative, so it ranks under the other stealth values without being marked
    // unusable.
    return 2.0;
  }
  // A goal counts only in the phase that waits for stealth; in another phase the unit is judged by
  // the rules below, like one without a goal.
  if (const AIUnitGoal* goal = goals.getGoal(unit.instanceId);
      goal != nullptr && goal->phase == StealthApproachPhase::activateStealth) {
    AIDecisionLogger::logVerbose("{}: stealth approach goal active → high priority activation (weight: {})", name,
                                 formatFixed(weight, 2));
    return 80.0 * weight;
  }
  // Such a passive pays off only from hiding, so stealth gains value when a champion or castle is
  // close enough to ambush. Speed 3 gives a reach of 9 cells.
  if (effectHasAmbushPassive(*unit.card)) {
    // Only the enemies the side knows of: where it last saw them, as it last saw them.
    const std::int64_t speed =
        unit.card->stats && unit.card->stats->speed ? *unit.card->stats->speed : kAmbushDefaultSpeed;
    const std::int64_t reach = kAmbushReachPerSpeed * speed;
    for (const AIUnitMemory& known : view.knownEnemies()) {
      const UnitOnBoard& enemy = *known.unit;
      if (enemy.owner != view.opponent() || enemy.hp <= 0) continue;
      // Uses the remembered position, so the score does not give away where an enemy has moved
      // unseen.
      if (unit.position.chebyshevDistanceTo(known.position) > reach) continue;
      if (effectIsChampion(enemy) || isCastleTarget(enemy)) {
        AIDecisionLogger::logVerbose("{}: has Ambush passive + viable target → moderate stealth value", name);
        return 35.0 * weight;
      }
    }
  }
  AIDecisionLogger::logVerbose("{}: stealth with no plan → low value", name);
  return 8.0;
}

// --- Activated abilities --------------------------------------------------------------------------

double AIEffectEvaluator::scoreActivatedAbility(const ActivatedAbility& ability, const CardEffect& effect,
                                                const UnitOnBoard& unit, const AIBoardView& view,
                                                const AIPersonality* personality, const AIGoalManager& goals) {
  const std::string intent = inferIntent(effect);
  if (!_canAffordAbilityCost(effect, view)) return -1.0;
  const std::optional<std::string> preferWhen = effectPreferWhen(effect);
  // An absent hint compares unequal to the word, so only an explicit "never" rules the ability
  // out.
  if (preferWhen == "never") return -1.0;

  const PlayerState& own = view.own();
  const int handSize = static_cast<int>(own.hand.size());
  const bool seesEnemies = !view.visibleEnemyUnits().empty();
  if (intent == "resource") {
    if (ability.effect == EffectKeyword::drawCards) {
      // Drawing loses value as the hand fills: 18 up to three cards, 10 for four or five, 0 from
      // six on.
      if (handSize <= 3) return 18.0;
      return handSize <= 5 ? 10.0 : 0.0;
    }
    // Dividing by 2.0 keeps the half for odd maximums: with a maximum of 5 the limit is 2.5, so 2
    // flow qualifies and 3 does not. The hand must also hold cards to spend the flow on.
    if (own.flow <= own.maxFlow / 2.0 && handSize >= 3) return 15.0;
    if (preferWhen == "low_flow" && own.flow <= 2 && handSize >= 3) return 20.0;
    return 0.0;
  }
  if (intent == "heal") {
    const std::vector<UnitRef> units = view.ownUnits();
    // One own unit below 70 percent of its printed HP is enough: with 10 printed, 6 counts as
    // wounded and 7 does not.
    const bool wounded = std::any_of(units.begin(), units.end(), [](const UnitRef& ownUnit) {
      const double printed = ownUnit->card && ownUnit->card->stats ? ownUnit->card->stats->hp : kEffectMissingHp;
      return ownUnit->hp < 0.7 * printed;
    });
    return wounded ? 20.0 : 0.0;
  }
  if (intent == "buff") return 15.0;
  // Goes by enemies visible now; remembered ones do not count, unlike in the ambush check.
  if (intent == "damage") return seesEnemies ? 15.0 : 0.0;
  if (intent == "debuff") return seesEnemies ? 18.0 : 0.0;
  if (intent == "summon") {
    if (ability.effect == EffectKeyword::summonToken) return seesEnemies ? 18.0 : 10.0;
    return 12.0;
  }
  // Shares the battle rule, so an active stealth goal can lift this far above the other activated
  // scores.
  if (intent == "stealth") return _scoreStealthAbility(unit, view, effectTuning(personality), goals);
  if (intent == "detection") {
    const TerritoryConfig& territory = effectTuning(personality).territory;
    const double awareness = (territory.stealthAwareness + territory.invisibilityAwareness) / 2.0;
    // The clamp bounds the result to 4.5 through 22.5, whatever the personality says. Awareness
    // values of 1.0 and 0.6 average 0.8 and give 12.
    return std::clamp(awareness, 0.3, 1.5) * 15.0;
  }
  // Reached by control, utility and hinted intents without a rule above: a small positive value,
  // so they stay possible but rank low.
  return 5.0;
}

}  // namespace zv
