/*
 * Judges a single card for the computer opponent: its role, movement style, targets, priority,
 * threat, cast timing, synergies, spell damage and stealth bonus. Many of these answers follow one
 * path: a value in the card's aiTags wins, and without it an infer function derives one from the
 * type, stats and effect keywords. The inferences lean on each other, since movement, targets and
 * threat ask for the role and must-remove asks for the threat, so a changed role rule shifts those
 * too. Answers that depend on the match (conditions, synergies, stealth) read it through
 * AIBoardView. Nothing is kept between calls, and the trace lines do not affect a result.
 */
#include "game/ai/ai_card_evaluator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/math/saturating.h"
#include "core/text/text_utils.h"
#include "game/ai/ai_board_view.h"
#include "game/ai/ai_decision_logger.h"

namespace zv {
namespace {

// Both ends are inclusive. Tagged and inferred values of priority and threat alike are held
// between them by clampToScale.
constexpr int kMinScale = 1;
constexpr int kMaxScale = 10;
// The hit points a champion card without stats is taken to start with.
constexpr double kChampionHpWithoutStats = 10.0;

// A partner on the board weighs twice as much as one in hand. The combo bonus comes on top of the
// partner's own score, so a combo partner on the board yields 1.5 + 2.0 = 3.5.
constexpr double kBoardSynergy = 1.5;
constexpr double kHandSynergy = 0.75;
constexpr double kComboReady = 2.0;

// Guards work that serves a trace line alone, such as joining reasons or lower-casing a keyword.
// The arguments of trace() are evaluated before the call whatever the level, so costly ones need
// this test around them.
bool tracing() { return AIDecisionLogger::isEnabled(AILogLevel::verbose); }

// "[AICardEvaluator] <text>", formatted only when the verbose level is on.
template <typename... Args>
void trace(fmt::format_string<Args...> format, Args&&... args) {
  AIDecisionLogger::logTagged(AILogLevel::verbose, AICardEvaluator::kTag, format, std::forward<Args>(args)...);
}

// The reasons a score rule collects for its trace line; fixed texts only, so gathering them costs
// no allocation, and nothing is gathered unless the line will be written.
class Reasons {
 public:
  explicit Reasons(bool active) : _active(active) {}
  void add(std::string_view reason) {
    // A reason beyond the eighth is dropped from the trace without touching the score. The longest
    // path, in _inferPriority, adds at most six.
    if (_active && _count < _items.size()) _items[_count++] = reason;
  }
  // Joins just the filled part of the array; with no reasons the result is empty.
  std::string joined() const { return fmt::format("{}", fmt::join(_items.begin(), _items.begin() + _count, ", ")); }

 private:
  bool _active;
  // Views, not copies: each text must outlive this object, as string literals do.
  std::array<std::string_view, 8> _items{};
  std::size_t _count = 0;
};

// Maps A to Z alone, independent of the locale; the bytes of non-ASCII letters pass through
// unchanged.
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether `text` read in lower case contains `needle`, which is written in lower case.
bool containsLower(std::string_view text, std::string_view needle) {
  if (needle.size() > text.size()) return false;
  // The bound keeps text[start + i] inside the text for every i below needle.size(). An empty
  // needle is found at once, even in an empty text.
  for (std::size_t start = 0; start + needle.size() <= text.size(); ++start) {
    std::size_t i = 0;
    while (i < needle.size() && lowerAscii(text[start + i]) == needle[i]) ++i;
    if (i == needle.size()) return true;
  }
  return false;
}

// A substring test, so a needle also matches inside a longer keyword: "buff" is found in
// "apply_debuff". Callers that must tell such keywords apart test the longer one first.
bool containsAnyLower(std::string_view text, std::initializer_list<std::string_view> needles) {
  return std::any_of(needles.begin(), needles.end(),
                     [&](std::string_view needle) { return containsLower(text, needle); });
}

// Whether `text` read in lower case equals `word`, which is written in lower case.
bool equalsLower(std::string_view text, std::string_view word) {
  if (text.size() != word.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (lowerAscii(text[i]) != word[i]) return false;
  return true;
}

// Compares whole words, for keywords that must not be caught by a mere part of their name.
bool equalsAnyLower(std::string_view text, std::initializer_list<std::string_view> words) {
  return std::any_of(words.begin(), words.end(), [&](std::string_view word) { return equalsLower(text, word); });
}

// Looks at the keywords of all effects whatever their trigger, so a healing effect that fires
// later counts as much as one on play.
bool anyKeywordContains(const CardModel& card, std::initializer_list<std::string_view> needles) {
  return std::any_of(card.effects.begin(), card.effects.end(),
                     [&](const CardEffect& effect) { return containsAnyLower(effect.effect, needles); });
}

// Clamps while still in 64 bits, so the narrowing to int cannot change the value.
int clampToScale(std::int64_t value) { return static_cast<int>(std::clamp<std::int64_t>(value, kMinScale, kMaxScale)); }

// A missing stat counts as 0, so a card with ATK 4 and no DEF meets the "low DEF" rule of
// _inferRole.
std::int64_t statOrZero(const std::optional<std::int64_t>& value) { return value.value_or(0); }

bool isMajorArcana(const CardModel& card) { return card.isMajorArcana.value_or(false); }

// The pointer leads into the card and is valid only as long as the card is.
const AITags* tagsOf(const CardModel& card) { return card.aiTags ? &*card.aiTags : nullptr; }

// Null both for a card without tags and for tags without a synergy list, so callers have one case
// to test. comboOf works the same way.
const std::vector<std::string>* synergiesOf(const CardModel& card) {
  const AITags* tags = tagsOf(card);
  return tags != nullptr && tags->synergies ? &*tags->synergies : nullptr;
}

const std::string* comboOf(const CardModel& card) {
  const AITags* tags = tagsOf(card);
  return tags != nullptr && tags->comboWith ? &*tags->comboWith : nullptr;
}

// Ids are compared exactly, including case; a null list contains nothing.
bool listsId(const std::vector<std::string>* ids, const std::string& id) {
  return ids != nullptr && std::find(ids->begin(), ids->end(), id) != ids->end();
}

// The effect whose damage a spell deals: its first "on_play" damage effect.
const CardEffect* spellDamageEffect(const CardModel& card) {
  // Later damage effects are not added: on-play damage of 3 followed by 2 counts as 3.
  const auto it = std::find_if(card.effects.begin(), card.effects.end(), [](const CardEffect& effect) {
    return effect.trigger == EffectTrigger::onPlay &&
           (effect.effect == EffectKeyword::damage || effect.effect == EffectKeyword::dealDamage);
  });
  return it == card.effects.end() ? nullptr : &*it;
}

int damageValueOf(const CardEffect& effect) {
  const std::optional<std::int64_t> value = effect.effectiveIntValue();
  // An effect without a value deals 0, and a value too large for int is held at the limit instead
  // of wrapping.
  return value ? saturateToInt(*value) : 0;
}

// A fraction shown as a whole percentage, cut towards zero; held inside int for the trace.
long long truncatedPercent(double fraction) {
  // For example 0.456 becomes 45.6 and is cut to 45.
  const double percent = std::trunc(fraction * 100.0);
  // NaN has no integer value and converting it would be undefined, so it is answered before the
  // cast.
  if (std::isnan(percent)) return 0;
  constexpr double kLimit = static_cast<double>(std::numeric_limits<int>::max());
  return static_cast<long long>(std::clamp(percent, -kLimit, kLimit));
}

std::string preferenceList(const std::vector<std::string>& words) {
  return fmt::format("[{}]", fmt::join(words, ", "));
}

}  // namespace

// --- Role -----------------------------------------------------------------------------------------

AIRole AICardEvaluator::getRole(const CardModel& card) {
  // The movement, target and threat rules call this too, so a role tag steers them as well
  // wherever they have no tag of their own.
  const AITags* tags = tagsOf(card);
  if (tags != nullptr && tags->role) {
    trace("{}: Using explicit role tag: {}", card.name, *tags->role);
    return AIRoleExtension::fromString(*tags->role);
  }
  return _inferRole(card);
}

// The rules are tried from the top and the first match decides, so their order is part of the
// result: card type, then clear stat shapes, then effects, then a plain comparison of ATK and DEF.
// A card with ATK 4, DEF 2 and a healing effect is therefore an attacker, not support.
AIRole AICardEvaluator::_inferRole(const CardModel& card) {
  if (card.type == "spell") {
    const AIRole role = _inferSpellRole(card);
    trace("{}: Spell role inference -> {}", card.name, kAIRoleTable.name(role));
    return role;
  }
  if (card.isTrap()) {
    trace("{}: Trap -> control role", card.name);
    return AIRole::control;
  }
  if (card.isEquipment()) {
    trace("{}: Equipment -> support role", card.name);
    return AIRole::support;
  }
  // Has to stay ahead of the rules below, which read the stats without testing for them again.
  if (!card.stats) {
    trace("{}: No stats -> utility role", card.name);
    return AIRole::utility;
  }
  const std::int64_t atk = statOrZero(card.stats->atk);
  const std::int64_t def = statOrZero(card.stats->def);
  const std::int64_t hp = card.stats->hp;
  if (atk >= 4 && def <= 2) {
    trace("{}: High ATK ({}) low DEF ({}) -> attacker", card.name, atk, def);
    return AIRole::attacker;
  }
  if (def >= 3 && atk <= 2) {
    trace("{}: High DEF ({}) low ATK ({}) -> defender", card.name, def, atk);
    return AIRole::defender;
  }
  if (_hasHealingEffect(card)) {
    trace("{}: Has healing effect -> support", card.name);
    return AIRole::support;
  }
  if (_hasBuffEffect(card)) {
    trace("{}: Has buff effect -> support", card.name);
    return AIRole::support;
  }
  // Cards with ATK 4 or more and DEF 2 or less have already left as attackers, so what arrives
  // here with ATK 5 has DEF 3 or more. ATK 5, DEF 3, HP 3 without healing or buffs becomes a
  // finisher.
  if (atk >= 5 && hp <= 3) {
    trace("{}: Glass cannon (ATK {}, HP {}) -> finisher", card.name, atk, hp);
    return AIRole::finisher;
  }
  if (_hasControlEffect(card)) {
    trace("{}: Has control effect -> control", card.name);
    return AIRole::control;
  }
  // Decides the cards with no marked shape: ATK 3, DEF 2 is an attacker, while equal values such
  // as 3 and 3 fall through to utility.
  if (atk > def) {
    trace("{}: ATK > DEF -> attacker", card.name);
    return AIRole::attacker;
  }
  if (def > atk) {
    trace("{}: DEF > ATK -> defender", card.name);
    return AIRole::defender;
  }
  trace("{}: Default -> utility", card.name);
  return AIRole::utility;
}

AIRole AICardEvaluator::_inferSpellRole(const CardModel& card) {
  // The first effect whose keyword settles it decides; the keyword is shown in lower case.
  const auto decided = [&](const CardEffect& effect, AIRole role) {
    if (tracing()) trace("{}: {} spell -> {}", card.name, toLowerAscii(effect.effect), kAIRoleTable.name(role));
    return role;
  };
  // Effects are read in the card's order. One whose keyword matches no rule is passed over, and
  // the default after the loop applies when none matches.
  for (const CardEffect& effect : card.effects) {
    const std::string_view keyword = effect.effect;
    // Whole names come before the substring tests: "destroy_zephyn_socket" contains "destroy" and
    // would otherwise reach the damage rule, where its description could make it a finisher.
    if (equalsAnyLower(keyword, {"destroy_zephyn_socket", "destroy_two_zephyn_sockets", "swap_positions"}))
      return decided(effect, AIRole::control);
    if (equalsAnyLower(keyword, {"karmic_balance", "poker_gambit", "gain_flow"}))
      return decided(effect, AIRole::utility);
    if (equalsLower(keyword, "summon_structure")) return decided(effect, AIRole::support);
    if (containsAnyLower(keyword, {"damage", "destroy"})) {
      // The keyword alone cannot tell a finisher from removal, so the description is searched for
      // a hint; without one the spell counts as control.
      if (containsAnyLower(effect.description, {"finish", "lethal"})) {
        trace("{}: Damage spell with finisher desc -> finisher", card.name);
        return AIRole::finisher;
      }
      trace("{}: Damage/destroy spell -> control", card.name);
      return AIRole::control;
    }
    // Must stay ahead of the next rule, since "apply_debuff" contains "buff" and would be taken
    // for support there.
    if (equalsLower(keyword, "apply_debuff")) return decided(effect, AIRole::control);
    if (containsAnyLower(keyword, {"heal", "buff", "protect", "shield"})) {
      trace("{}: Heal/buff spell -> support", card.name);
      return AIRole::support;
    }
    if (containsAnyLower(keyword, {"draw", "flow"})) {
      trace("{}: Draw/flow spell -> utility", card.name);
      return AIRole::utility;
    }
  }
  trace("{}: Spell default -> utility", card.name);
  return AIRole::utility;
}

bool AICardEvaluator::_hasHealingEffect(const CardModel& card) {
  return anyKeywordContains(card, {"heal", "restore_hp"});
}

bool AICardEvaluator::_hasBuffEffect(const CardModel& card) {
  return anyKeywordContains(card, {"buff", "increase", "boost", "grant"});
}

bool AICardEvaluator::_hasControlEffect(const CardModel& card) {
  return anyKeywordContains(card, {"stun", "freeze", "disable", "silence", "immobilize", "control"});
}

// --- Movement and targets -------------------------------------------------------------------------

AIMovementStyle AICardEvaluator::getMovementStyle(const CardModel& card) {
  const AITags* tags = tagsOf(card);
  if (tags != nullptr && tags->movement) {
    trace("{}: Using explicit movement tag: {}", card.name, *tags->movement);
    return AIMovementStyleExtension::fromString(*tags->movement);
  }
  return _inferMovementStyle(card);
}

// Works from getRole, not _inferRole, so an explicit role tag shapes the movement even when the
// card has no movement tag.
AIMovementStyle AICardEvaluator::_inferMovementStyle(const CardModel& card) {
  switch (getRole(card)) {
    case AIRole::attacker:
    case AIRole::finisher:
      return AIMovementStyle::aggressive;
    case AIRole::defender:
    case AIRole::support:
      return AIMovementStyle::defensive;
    case AIRole::control:
      return AIMovementStyle::cautious;
    case AIRole::utility: {
      // A quick utility piece goes round the side; a slow one keeps its distance.
      const std::int64_t speed = card.stats ? statOrZero(card.stats->speed) : 0;
      // The bound is exclusive: speed 5 flanks, speed 4 does not. Missing stats or a missing speed
      // count as 0 and give the cautious style.
      return speed > 4 ? AIMovementStyle::flanking : AIMovementStyle::cautious;
    }
    // _inferRole does not return these two roles, so they can come only from a role tag. An
    // untagged equipment card is support and gets the defensive style.
    case AIRole::equipment:
    case AIRole::consumable:
      return AIMovementStyle::stationary;
  }
  // Reached only by a role value that has no case above.
  return AIMovementStyle::aggressive;
}

std::vector<AITargetPreference> AICardEvaluator::getTargetPreferences(const CardModel& card) {
  const AITags* tags = tagsOf(card);
  // A tag with an empty list still counts as explicit and gives an empty result, whereas the
  // inference names at least one preference.
  if (tags != nullptr && tags->targetPreference) {
    if (tracing()) trace("{}: Using explicit target prefs: {}", card.name, preferenceList(*tags->targetPreference));
    std::vector<AITargetPreference> preferences;
    preferences.reserve(tags->targetPreference->size());
    // Keeps the order and any duplicates of the tagged words.
    for (const std::string& word : *tags->targetPreference) preferences.push_back(targetPreferenceFromWord(word));
    return preferences;
  }
  return _inferTargetPreferences(card);
}

std::vector<AITargetPreference> AICardEvaluator::_inferTargetPreferences(const CardModel& card) {
  using enum AITargetPreference;
  switch (getRole(card)) {
    case AIRole::attacker:
    case AIRole::finisher:
      return {champion, castle, unit};
    case AIRole::defender:
    case AIRole::support:
      return {allyUnit, allyChampion};
    case AIRole::control:
      return {unit, building, champion};
    case AIRole::utility:
    case AIRole::equipment:
    case AIRole::consumable:
      break;
  }
  // Shared by the roles that break out of the switch.
  return {any};
}

// --- Priority, threat, must-remove ----------------------------------------------------------------

int AICardEvaluator::getPriority(const CardModel& card) {
  const AITags* tags = tagsOf(card);
  if (tags != nullptr && tags->priority) {
    trace("{}: Using explicit priority tag: {}", card.name, *tags->priority);
    // A tag outside the scale is pulled to its nearest end: 12 gives 10 and 0 gives 1.
    return clampToScale(*tags->priority);
  }
  return _inferPriority(card);
}

// Adds bonuses and deductions to a base of 5, or 8 for a Major Arcana. Before clamping the sum
// lies between 3 and 14, so in practice only the upper end is cut: a legendary Major Arcana of
// cost 5 reaches at least 8 + 2 + 1 = 11 and is returned as 10.
int AICardEvaluator::_inferPriority(const CardModel& card) {
  Reasons reasons(tracing());
  std::int64_t priority = 5;
  if (isMajorArcana(card)) {
    priority = 8;
    reasons.add("Major Arcana base=8");
  }
  if (equalsLower(card.rarity, "legendary")) {
    priority += 2;
    reasons.add("legendary +2");
  } else if (equalsLower(card.rarity, "epic")) {
    priority += 1;
    reasons.add("epic +1");
  } else if (equalsLower(card.rarity, "common")) {
    priority -= 1;
    reasons.add("common -1");
  }
  // Costs 2 to 4 leave the priority as it is.
  if (card.cost > 4) {
    priority += 1;
    reasons.add("high cost +1");
  } else if (card.cost <= 1) {
    priority -= 1;
    reasons.add("low cost -1");
  }
  if (card.stats) {
    const CardStats& stats = *card.stats;
    // In floating point: a free card with any stats is infinitely efficient, one with none is not.
    const double total = static_cast<double>(statOrZero(stats.atk)) + static_cast<double>(statOrZero(stats.def)) +
                         static_cast<double>(stats.hp) + static_cast<double>(statOrZero(stats.speed)) +
                         static_cast<double>(statOrZero(stats.move));
    const double efficiency = total / static_cast<double>(card.cost);
    // Strictly above 3: at cost 2 a stat total of 6 gives 3.0 and no bonus, a total of 7 gives 3.5
    // and earns it. The 0/0 of a free card without any points is NaN, for which the comparison is
    // false.
    if (efficiency > 3.0) {
      priority += 1;
      reasons.add("high efficiency +1");
    }
    if (stats.stealth) {
      priority += 1;
      reasons.add("inherent stealth +1");
    }
    // One point in all, even for a card that detects both kinds.
    if (stats.stealthVisionRange > 0 || stats.invisibilityVisionRange > 0) {
      priority += 1;
      reasons.add("detection capability +1");
    }
  }
  const int value = clampToScale(priority);
  if (tracing()) trace("{}: Priority calc: {} -> {}", card.name, reasons.joined(), value);
  return value;
}

int AICardEvaluator::getThreatLevel(const CardModel& card) {
  const AITags* tags = tagsOf(card);
  if (tags != nullptr && tags->threatLevel) {
    trace("{}: Using explicit threat level: {}", card.name, *tags->threatLevel);
    return clampToScale(*tags->threatLevel);
  }
  return _inferThreatLevel(card);
}

// Nothing is subtracted here, so an inferred threat is at least 5. The sum can reach 8 + 2 + 1 + 1
// + 1 = 13 and is cut to 10.
int AICardEvaluator::_inferThreatLevel(const CardModel& card) {
  Reasons reasons(tracing());
  std::int64_t threat = 5;
  if (isMajorArcana(card)) {
    threat = 8;
    reasons.add("Major Arcana base=8");
  }
  if ((card.stats ? statOrZero(card.stats->atk) : 0) >= 5) {
    threat += 2;
    reasons.add("high ATK +2");
  }
  // Counts independently of the role: a stunning unit with ATK 5 and DEF 1 has the attacker role,
  // yet its threat is 5 + 2 + 1 = 8.
  if (_hasControlEffect(card)) {
    threat += 1;
    reasons.add("control effect +1");
  }
  // Asks getRole, so a finisher tag earns the point as well as an inferred role does.
  if (getRole(card) == AIRole::finisher) {
    threat += 1;
    reasons.add("finisher +1");
  }
  // Compared as written, unlike the priority's rarity: "Legendary" earns no threat.
  if (card.rarity == "legendary") {
    threat += 1;
    reasons.add("legendary +1");
  }
  const int value = clampToScale(threat);
  if (tracing()) trace("{}: Threat calc: {} -> {}", card.name, reasons.joined(), value);
  return value;
}

bool AICardEvaluator::getMustRemove(const CardModel& card) {
  const AITags* tags = tagsOf(card);
  // Only a true tag settles the matter. False is treated like unset, so it does not exempt a card
  // whose threat is high enough.
  if (tags != nullptr && tags->mustRemove.value_or(false)) {
    trace("{}: Explicit must_remove=true", card.name);
    return true;
  }
  // An explicit threat tag counts here too, so a tagged threat of 9 is enough. Untagged, a Major
  // Arcana with ATK 5 gets there with 8 + 2 = 10.
  const int threat = getThreatLevel(card);
  if (threat >= 9) {
    trace("{}: Threat {} >= 9 -> auto must_remove", card.name, threat);
    return true;
  }
  return false;
}

// --- Conditions and timing ------------------------------------------------------------------------

bool AICardEvaluator::checkConditions(const CardModel& card, const AIBoardView& view) {
  const AITags* tags = tagsOf(card);
  if (tags == nullptr || !tags->conditions) {
    trace("{}: No conditions -> always valid", card.name);
    return true;
  }
  // All conditions that are set must hold, and the first that fails ends the check. Unset ones are
  // skipped without reading the board.
  const AIConditions& conditions = *tags->conditions;
  trace("{}: Checking conditions...", card.name);

  if (conditions.minFlow) {
    // The minimum is inclusive: Flow equal to it passes.
    const int flow = view.own().flow;
    if (flow < *conditions.minFlow) {
      trace("{}: FAIL min_flow ({} < {})", card.name, flow, *conditions.minFlow);
      return false;
    }
  }
  // Both bounds are inclusive. The count takes in the champion, castle and structures, so with a
  // champion and a castle standing a minimum of 2 is met without any further unit.
  if (conditions.minAllies || conditions.maxAllies) {
    const int allies = view.ownUnitCount();
    if (conditions.minAllies && allies < *conditions.minAllies) {
      trace("{}: FAIL min_allies ({} < {})", card.name, allies, *conditions.minAllies);
      return false;
    }
    if (conditions.maxAllies && allies > *conditions.maxAllies) {
      trace("{}: FAIL max_allies ({} > {})", card.name, allies, *conditions.maxAllies);
      return false;
    }
  }
  if (conditions.enemyKingHpPercentBelow) {
    // The champion as the side knows it: in sight, else as last seen; without either it passes.
    if (const UnitSnapshot champion = view.enemyChampion()) {
      // Testing for a positive value also keeps the division below away from zero.
      const double threshold = *conditions.enemyKingHpPercentBelow;
      // A card whose stats give no positive hit points counts as a fresh champion of 10.
      const bool hasMaxHp = champion->card->stats && champion->card->stats->hp > 0;
      const double maxHp = hasMaxHp ? static_cast<double>(champion->card->stats->hp) : kChampionHpWithoutStats;
      // The maximum is the one on the card, so a champion with more hit points than that gives a
      // ratio above 1.
      const double ratio = static_cast<double>(champion->hp) / maxHp;
      // The threshold is a fraction and must be undercut: at 0.5 a champion with 5 of 10 hit
      // points fails the condition and one with 4 of 10 passes.
      if (ratio >= threshold) {
        trace("{}: FAIL enemy_champion_hp ({}% >= {}%)", card.name, truncatedPercent(ratio),
              truncatedPercent(threshold));
        return false;
      }
    }
  }
  // A tag of false asks nothing; it does not demand that the opponent have no sockets.
  if (conditions.opponentHasSockets.value_or(false) && view.occupiedSocketCount(view.opponent()) == 0) {
    trace("{}: FAIL opponent_has_sockets (opponent has 0 sockets)", card.name);
    return false;
  }
  trace("{}: All conditions PASS", card.name);
  return true;
}

AICastTiming AICardEvaluator::getCastTiming(const CardModel& card) {
  const AITags* tags = tagsOf(card);
  if (tags != nullptr && tags->castTiming) {
    trace("{}: Using explicit cast timing: {}", card.name, *tags->castTiming);
    return AICastTimingExtension::fromString(*tags->castTiming);
  }
  // One matching effect makes the whole card reactive, whatever its other effects do.
  for (const CardEffect& effect : card.effects) {
    if (containsAnyLower(effect.effect, {"counter", "negate"})) {
      trace("{}: Counter/negate spell -> reactive", card.name);
      return AICastTiming::reactive;
    }
    // The target text is compared as written.
    if (containsLower(effect.effect, "heal") && effect.target && effect.target->find("ally") != std::string::npos) {
      trace("{}: Healing ally spell -> reactive", card.name);
      return AICastTiming::reactive;
    }
  }
  trace("{}: Default spell timing -> proactive", card.name);
  return AICastTiming::proactive;
}

// --- Synergies ------------------------------------------------------------------------------------

std::vector<std::string> AICardEvaluator::getSynergies(const CardModel& card) {
  // The caller gets its own copy, and cannot tell a missing list from an empty one.
  const std::vector<std::string>* synergies = synergiesOf(card);
  return synergies != nullptr ? *synergies : std::vector<std::string>{};
}

bool AICardEvaluator::cardsSynergize(const CardModel& a, const CardModel& b) {
  // It is enough that either card names the other, so the answer does not depend on the order of
  // the arguments and deck data need list a pair on one side only.
  if (listsId(synergiesOf(a), b.id) || listsId(synergiesOf(b), a.id)) {
    trace("{} synergizes with {} (direct)", a.name, b.name);
    return true;
  }
  const std::string* comboA = comboOf(a);
  const std::string* comboB = comboOf(b);
  if ((comboA != nullptr && *comboA == b.id) || (comboB != nullptr && *comboB == a.id)) {
    trace("{} combos with {}", a.name, b.name);
    return true;
  }
  return false;
}

// Sums the partners on the board, the partners in hand, a ready combo and the relic. One partner
// on the board and a different one in hand, without combo or relic, give 1.5 + 0.75 = 2.25.
double AICardEvaluator::evaluateSynergiesForCard(const CardModel& card, const AIBoardView& view) {
  // The reasons are gathered for the trace line alone.
  const bool traced = tracing();
  std::vector<std::string> reasons;
  const auto note = [&](std::string_view name, std::string_view what) {
    if (traced) reasons.push_back(name.empty() ? std::string(what) : fmt::format("{} {}", name, what));
  };

  double score = 0.0;
  // Fetched once because the combo test below walks the units again. Each unit counts by itself,
  // so two copies of a partner on the board add 3.0.
  const std::vector<UnitRef> units = view.ownUnits();
  for (const UnitRef& unit : units) {
    if (!cardsSynergize(card, *unit->card)) continue;
    score += kBoardSynergy;
    note(unit->card->name, "(on board)");
  }
  const std::vector<CardRef>& hand = view.own().hand;
  for (const CardRef& handCard : hand) {
    // Other copies of the card, and the card itself, are no partner of it.
    if (handCard->id == card.id || !cardsSynergize(card, *handCard)) continue;
    score += kHandSynergy;
    note(handCard->name, "(in hand)");
  }
  if (const std::string* combo = comboOf(card)) {
    const bool onBoard =
        std::any_of(units.begin(), units.end(), [&](const UnitRef& unit) { return unit->card->id == *combo; });
    const bool inHand =
        std::any_of(hand.begin(), hand.end(), [&](const CardRef& handCard) { return handCard->id == *combo; });
    // Added once, even when the partner is both on the board and in hand.
    if (onBoard || inHand) {
      score += kComboReady;
      note("", "COMBO READY");
    }
  }
  // The relic is optional; a null one contributes nothing.
  if (const CardRef& relic = view.own().relicCard) {
    const double bonus = _getRelicSynergyBonus(card, *relic);
    if (bonus > 0) {
      score += bonus;
      note(relic->name, "relic synergy");
    }
  }
  if (traced && score > 0) trace("{}: Synergy score {} ({})", card.name, score, fmt::join(reasons, ", "));
  return score;
}

double AICardEvaluator::_getRelicSynergyBonus(const CardModel& card, const CardModel& relic) {
  double bonus = 0.0;
  for (const CardEffect& effect : relic.effects) {
    // Only the relic's game-start effects are weighed. Their bonuses add up: a relic that both
    // raises maximum Flow and draws cards gives 0.5 + 0.5 = 1.0 to a card of cost 4 with a combo
    // partner.
    if (effect.trigger != EffectTrigger::onGameStart) continue;
    if (effect.effect == EffectKeyword::increaseMaxFlow) {
      // More Flow pays for the dear cards.
      if (card.cost >= 4) {
        bonus += 0.5;
      } else if (card.cost == 3) {
        bonus += 0.25;
      }
    } else if (effect.effect == EffectKeyword::drawCards && comboOf(card) != nullptr) {
      // Drawing more finds the combo partner sooner.
      bonus += 0.5;
    }
  }
  return bonus;
}

// --- Spell damage ---------------------------------------------------------------------------------

int AICardEvaluator::getBaseSpellDamage(const CardModel& card) {
  // Returns 0 both for a card without an on-play damage effect and for one whose damage effect has
  // no value.
  const CardEffect* effect = spellDamageEffect(card);
  return effect != nullptr ? damageValueOf(*effect) : 0;
}

int AICardEvaluator::getEffectiveSpellDamage(const CardModel& card, const UnitOnBoard& target) {
  const CardEffect* effect = spellDamageEffect(card);
  if (effect == nullptr) return 0;
  const int damage = damageValueOf(*effect);
  const std::optional<std::string> manifest = getDamageManifest(*effect);
  // Without a manifest the target's defence is not subtracted at all.
  if (!manifest) return damage;
  // A manifest hit deals at least 1: damage 5 against defence 3 leaves 2, and damage 2 against
  // defence 6 still deals 1. The saturating subtraction keeps extreme values from overflowing int.
  return std::max(1, saturatingSub(damage, target.getEffectiveManifestDef(*manifest)));
}

// --- Stealth context ------------------------------------------------------------------------------

double AICardEvaluator::getStealthContextModifier(const CardModel& card, const AIBoardView& view) {
  // The bonuses below add up to at most 1.5 + 1.0 + 1.5 = 4.0, for a stealthy card that detects
  // both kinds.
  if (!card.stats) return 0.0;
  const CardStats& stats = *card.stats;
  const bool detects = stats.stealthVisionRange >= 1 || stats.invisibilityVisionRange >= 1;
  // Neither hidden nor seeing the hidden: the enemies need not be read at all.
  if (!stats.stealth && !detects) return 0.0;
  const Player opponent = view.opponent();
  const std::vector<AIUnitMemory> known = view.knownEnemies();
  // The known enemies include neutral units, so the owner is tested to leave those out. Remembered
  // units count as fully as visible ones; their confidence is not weighed.
  const auto anyEnemy = [&](auto&& test) {
    return std::any_of(known.begin(), known.end(), [&](const AIUnitMemory& memory) {
      return memory.unit->owner == opponent && test(*memory.unit);
    });
  };

  double modifier = 0.0;
  // Judged from what the side knows: with no opposing unit known, none is known to detect stealth
  // and the bonus is given.
  if (stats.stealth && !anyEnemy([](const UnitOnBoard& enemy) { return enemy.effectiveStealthVisionRange() > 0; })) {
    modifier += 1.5;
    trace("{}: Opponent lacks stealth detection -> +1.5", card.name);
  }
  // A stealthy card without detection is finished here; the tests below concern detectors alone.
  if (!detects) return modifier;
  if (stats.stealthVisionRange >= 1 && anyEnemy([](const UnitOnBoard& enemy) { return enemy.hasStealth(); })) {
    modifier += 1.0;
    trace("{}: Opponent has stealthed units, card has detection -> +1.0", card.name);
  }
  if (stats.invisibilityVisionRange >= 1 && anyEnemy([](const UnitOnBoard& enemy) { return enemy.isInvisible(); })) {
    modifier += 1.5;
    trace("{}: Opponent has invisible units, card has invis detection -> +1.5", card.name);
  }
  return modifier;
}

}  // namespace zv
