/*
 * Works out what a unit gains from a kill: first the victim's bounty, then the kill effects on the
 * killer's card, in card order. Permanent stat gains and buffs are written into the killer at
 * once, and the result only reports them, so the caller must not add them again. Gold, cards,
 * flow, healing, extra attacks and movement are merely requested in the result. Because the killer
 * changes during the walk, a later effect sees the bonuses of an earlier one, which matters for
 * capped gains.
 */
#include "game/core/systems/on_kill_system.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "core/math/saturating.h"
#include "core/text/counted.h"
#include "core/text/format.h"
#include "game/core/models/buff_debuff.h"
#include "game/core/systems/effect_values.h"
#include "models/card_stats.h"

namespace zv {
namespace {

using effect_values::entryOf;
using effect_values::intOr;
using effect_values::textOf;

// The manifest that a "<manifest>Atk" or "<manifest>Def" stat key names. "strike" is an older word
// for crush that card data still uses.
std::optional<std::string> manifestOfKey(std::string_view key, std::string_view suffix) {
  // The word before the suffix must not be empty, and case matters: plain "atk" does not end in
  // "Atk", so it is never taken for a manifest key.
  if (key.size() <= suffix.size() || !key.ends_with(suffix)) return std::nullopt;
  const std::string_view word = key.substr(0, key.size() - suffix.size());
  // Mapped ahead of the manifest check, so "strikeAtk" and "crushAtk" end up in the same "crush"
  // entry and share one total.
  if (word == "strike") return std::string("crush");
  if (!isManifest(word)) return std::nullopt;
  return std::string(word);
}

// Looks up without inserting, so reading a bonus leaves no zero entry behind; an absent key reads
// as 0.
int entryIn(const StatMap& map, const std::string& key) {
  const auto it = map.find(key);
  return it == map.end() ? 0 : it->second;
}

// An absent key starts from 0, so the first gain creates the entry.
void addTo(StatMap& map, const std::string& key, int amount) { map[key] = saturatingAdd(entryIn(map, key), amount); }

// The old "strike" keys show the same name as the "crush" ones. A key outside the table is
// returned unchanged, so it still appears in the message. The array size is part of the type and
// has to be raised when a row is added.
std::string displayNameOf(const std::string& key) {
  static const std::array<std::pair<std::string_view, std::string_view>, 19> kNames = {{
      {"atk", "ATK"},
      {"def", "DEF"},
      {"hp", "HP"},
      {"speed", "Speed"},
      {"move", "Move"},
      {"slashAtk", "Slash ATK"},
      {"stabAtk", "Stab ATK"},
      {"fireAtk", "Fire ATK"},
      {"shockAtk", "Shock ATK"},
      {"magicAtk", "Magic ATK"},
      {"crushAtk", "Crush ATK"},
      {"strikeAtk", "Crush ATK"},
      {"slashDef", "Slash DEF"},
      {"stabDef", "Stab DEF"},
      {"fireDef", "Fire DEF"},
      {"shockDef", "Shock DEF"},
      {"magicDef", "Magic DEF"},
      {"crushDef", "Crush DEF"},
      {"strikeDef", "Crush DEF"},
  }};
  for (const auto& [word, name] : kNames)
    if (word == key) return std::string(name);
  return key;
}

// "+2" or "-1": a negative amount shows its own sign.
std::string signedAmount(int amount) { return (amount >= 0 ? "+" : "") + std::to_string(amount); }

// The numeric entries of a modifier map in the effect's value, truncated; empty unless a map.
StatMap onKillNumericEntries(const Json* map) {
  StatMap out;
  if (map == nullptr || !map->is_object()) return out;
  for (const auto& [key, value] : map->items())
    if (value.is_number()) out[key] = intOr(value, 0);
  return out;
}

// The first of two spellings that the value map holds (snake_case wins over camelCase).
const Json* eitherOf(const Json& value, std::string_view preferred, std::string_view other) {
  const Json* found = entryOf(value, preferred);
  return found != nullptr ? found : entryOf(value, other);
}

// An absent key and an explicit null both give nullopt, so the caller's value_or default covers
// both. An entry of another kind is turned into text rather than rejected.
std::optional<std::string> optionalText(const Json& value, std::string_view key) {
  const Json* entry = entryOf(value, key);
  if (entry == nullptr || entry->is_null()) return std::nullopt;
  return textOf(*entry);
}

// "turn_based" -> "turnBased": each part after an underscore starts in upper case.
std::string lowerCamelCase(std::string_view snake) {
  // Text without underscores passes through unchanged, so "turnBased" is accepted as well as
  // "turn_based". Repeated underscores act as one, and a trailing one is dropped.
  std::string out;
  bool upper = false;
  for (const char c : snake) {
    if (c == '_') {
      upper = true;
      continue;
    }
    // Only ASCII a to z are raised. Any other character after an underscore is copied as it is and
    // still clears the flag, so the letter after it stays lower case.
    out.push_back(upper && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    upper = false;
  }
  return out;
}

// Changes ASCII letters only and does not depend on the locale.
std::string upperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

}  // namespace

// Messages and the stack display fields do not count. A kill whose only effect is a permanent buff
// already at its cap therefore gives false, unless a bounty was earned.
bool OnKillResult::hasEffects() const {
  return returnToHand || moveToTargetTile || extraAttacks >= 1 || cardsToDraw >= 1 || healAmount >= 1 ||
         flowGain >= 1 || goldEarned >= 1 || !permanentStatGains.empty() || buffApplied;
}

// `killer` is modified in place. `currentTurn` and `ids` are needed only for buffs, to stamp them
// and to give them an id.
OnKillResult OnKillSystem::processOnKillEffects(UnitOnBoard& killer, const UnitOnBoard& victim, int currentTurn,
                                                MatchIds& ids) {
  const std::string& name = killer.card->name;
  _log("Processing on-kill effects for " + name + " killing " + victim.card->name);

  OnKillResult result;
  const bool championOrCastle = victim.category == UnitCategory::champion || victim.isCastle();
  // Two empty optionals compare equal, so without the has_value() test an ownerless killer would
  // count an ownerless victim as its own unit and get no bounty.
  const bool ownUnit = victim.owner.has_value() && victim.owner == killer.owner;
  if (!championOrCastle && !ownUnit) {
    // A victim card without stats pays nothing.
    const int bounty = victim.card->stats ? saturateToInt(victim.card->stats->goldOnKill) : 0;
    if (bounty >= 1) {
      // A plain assignment is enough because the bounty comes before the effects; the gold-looting
      // effect below adds to it.
      result.goldEarned = bounty;
      result.messages.push_back("Earned " + std::to_string(bounty) + " gold for defeating " + victim.card->name);
      _log("  Base gold from victim: +" + std::to_string(bounty));
    }
  }

  for (const CardEffect& effect : killer.card->effects) {
    if (effect.trigger != EffectTrigger::onKill) continue;
    const KeywordWord& keyword = effect.effect;
    _log("  Processing effect: " + keyword);
    // The fallback is 1 for most keywords and 0 for healing, so a heal effect without a number
    // heals nothing.
    auto amount = [&effect](int fallback) { return intOr(effect.value, fallback); };

    if (keyword == EffectKeyword::rampage) {
      const int n = amount(1);
      result.extraAttacks = saturatingAdd(result.extraAttacks, n);
      result.messages.push_back(name + " goes on a rampage! +" + std::to_string(n) + " attack(s)");
      _log("    -> Rampage: +" + std::to_string(n) + " extra attacks");
    } else if (keyword == EffectKeyword::permanentBuff) {
      const StatMap parsed = _parseBuffValue(effect.value);
      // 0 stands for "no cap": an absent maxStacks becomes 0, and a zero or negative one is
      // treated the same way, since only a positive cap is enforced.
      const int cap = effect.maxStacks ? saturateToInt(*effect.maxStacks) : 0;
      // `applied` holds what was really granted, which can be less than `parsed` when the cap cuts
      // in. The message is built from it, so the player sees the true gain.
      const StatMap applied = _applyPermanentBuffsWithCap(killer, parsed, cap);
      if (applied.empty()) {
        _log("    -> Permanent buff: At max stacks, no buff applied");
      } else {
        for (const auto& [key, gain] : applied) result.permanentStatGains[key] = gain;
        const std::string gains = _formatBuffs(applied);
        result.messages.push_back(name + " absorbed power: " + gains);
        _log("    -> Permanent buff: " + gains);
      }
      // Reports the highest permanent bonus among the stats the effect names, read after the gain
      // was applied. It goes over `parsed`, not `applied`, so a stat already at its cap still
      // shows its total. The `first` flag lets a negative total win when all are negative: -2 and
      // -1 report -1, where starting from 0 would report 0.
      int largest = 0;
      bool first = true;
      for (const auto& [key, unused] : parsed) {
        const int current = _getCurrentStatBonus(killer, key);
        largest = first ? current : std::max(largest, current);
        first = false;
      }
      result.currentStatBonus = largest;
      // Set even when the cap blocked the gain, so the caller can still show the current total
      // against the cap.
      result.permanentBuffSourceCardId = killer.card->id;
      result.maxStacks = cap;
    } else if (keyword == EffectKeyword::permanentBuffAtk) {
      // maxStacks is not consulted here. The gain lands in the same permanent ATK that a capped
      // permanent buff measures, so it uses up room under that cap.
      const int n = amount(1);
      killer.bonuses[BonusSource::permanent].atk = saturatingAdd(killer.bonuses[BonusSource::permanent].atk, n);
      addTo(result.permanentStatGains, "atk", n);
      result.messages.push_back(name + " gained +" + std::to_string(n) + " permanent ATK");
      _log("    -> Permanent ATK buff: +" + std::to_string(n));
    } else if (keyword == EffectKeyword::permanentBuffDef) {
      // As with ATK: uncapped, but counted by any later capped buff on "def".
      const int n = amount(1);
      killer.bonuses[BonusSource::permanent].def = saturatingAdd(killer.bonuses[BonusSource::permanent].def, n);
      addTo(result.permanentStatGains, "def", n);
      result.messages.push_back(name + " gained +" + std::to_string(n) + " permanent DEF");
      _log("    -> Permanent DEF buff: +" + std::to_string(n));
    } else if (keyword == EffectKeyword::returnToHand) {
      result.returnToHand = true;
      result.messages.push_back(name + " returns to hand");
      _log("    -> Return to hand");
    } else if (keyword == EffectKeyword::drawCard || keyword == EffectKeyword::drawCards) {
      const int n = amount(1);
      result.cardsToDraw = saturatingAdd(result.cardsToDraw, n);
      result.messages.push_back(name + " draws " + std::to_string(n) + " card(s)");
      _log("    -> Draw " + std::to_string(n) + " card(s)");
    } else if (keyword == EffectKeyword::healOnKill) {
      const int n = amount(0);
      // Amounts below 1 are dropped, with no message. The healing is only requested; the killer's
      // hit points do not change here.
      if (n > 0) {
        result.healAmount = saturatingAdd(result.healAmount, n);
        result.messages.push_back(name + " heals for " + std::to_string(n) + " HP");
        _log("    -> Heal " + std::to_string(n) + " HP");
      }
    } else if (keyword == EffectKeyword::gainHpOnKill) {
      // Unlike healing, this takes effect at once: _applyStatBonus raises both the maximum and the
      // current hit points.
      const int n = amount(1);
      _applyStatBonus(killer, "hp", n);
      addTo(result.permanentStatGains, "hp", n);
      result.messages.push_back(name + " gained +" + std::to_string(n) + " max HP");
      _log("    -> Permanent HP gain: +" + std::to_string(n));
    } else if (keyword == EffectKeyword::gainFlow) {
      const int n = amount(1);
      result.flowGain = saturatingAdd(result.flowGain, n);
      result.messages.push_back(name + " absorbs " + std::to_string(n) + " flow");
      _log("    -> Gain flow: +" + std::to_string(n));
    } else if (keyword == EffectKeyword::gainGold) {
      // Unlike the bounty, looted gold is paid for an own unit too; only champions and castles
      // hold none.
      if (!championOrCastle) {
        const int n = amount(1);
        result.goldEarned = saturatingAdd(result.goldEarned, n);
        result.messages.push_back(name + " loots " + std::to_string(n) + " bonus gold");
        _log("    -> Gain gold: +" + std::to_string(n));
      }
    } else if (keyword == EffectKeyword::applyBuff) {
      // The message list is handed over so that the buff's line keeps its place among the other
      // effects' messages.
      AppliedBuff info = _applyBuffFromEffect(killer, effect, result.messages, currentTurn, ids);
      result.buffApplied = true;
      // These fields are overwritten, not collected, so with several buff effects they describe
      // the last one.
      result.buffApplyVfx = std::move(info.applyVfxId);
      result.buffId = std::move(info.buffId);
      result.buffName = std::move(info.buffName);
      result.buffIconId = std::move(info.iconId);
    } else if (keyword == EffectKeyword::moveToTargetTile) {
      result.moveToTargetTile = true;
      result.messages.push_back(name + " tramples into position");
      _log("    -> Move to target tile (trample)");
    } else {
      // An unknown keyword is only traced; the remaining effects still run.
      _log("    -> Unknown on_kill effect: " + keyword);
    }
  }
  return result;
}

// Expects a map from stat key to amount: {"atk": 2, "note": "x"} gives just atk 2. A value that is
// not an object, a bare number included, gives an empty map and so no gain.
StatMap OnKillSystem::_parseBuffValue(const Json& value) {
  StatMap out;
  if (!value.is_object()) return out;
  for (const auto& [key, amount] : value.items())
    if (amount.is_number()) out[key] = intOr(amount, 0);
  return out;
}

// The cap limits each stat's whole permanent bonus, whatever it came from, not the number of
// kills. With cap 5, a current bonus of 4 and a request of 3, the stat gains 1; at the next kill
// it is at 5 and is skipped. Returns only the stats handled, with the amounts actually passed on.
StatMap OnKillSystem::_applyPermanentBuffsWithCap(UnitOnBoard& killer, const StatMap& buffs, int cap) {
  StatMap applied;
  for (const auto& [key, requested] : buffs) {
    int amount = requested;
    if (cap > 0) {
      const int current = _getCurrentStatBonus(killer, key);
      if (current >= cap) {
        _log("      Stat " + key + " at max stacks (" + std::to_string(current) + " >= " + std::to_string(cap) + ")");
        continue;
      }
      // Only the room left under the cap is granted. `current` is below `cap` at this point, so
      // the difference is at least 1.
      amount = std::min(amount, cap - current);
      // Skips requests of zero or less. This applies only under a cap; without one, a negative
      // amount goes through and lowers the stat.
      if (amount < 1) continue;
    }
    _applyStatBonus(killer, key, amount);
    applied[key] = amount;
  }
  return applied;
}

// Writes to the permanent bonus source only. Its mapping from key to field must match the one in
// _getCurrentStatBonus: if the two differed, the cap would be measured on another field than the
// one being raised.
void OnKillSystem::_applyStatBonus(UnitOnBoard& killer, const std::string& key, int amount) {
  if (key == "atk") {
    killer.bonuses[BonusSource::permanent].atk = saturatingAdd(killer.bonuses[BonusSource::permanent].atk, amount);
  } else if (key == "def") {
    killer.bonuses[BonusSource::permanent].def = saturatingAdd(killer.bonuses[BonusSource::permanent].def, amount);
  } else if (key == "hp") {
    // A higher maximum comes with the same hit points on top, so the gain is not just headroom.
    killer.bonuses[BonusSource::permanent].hp = saturatingAdd(killer.bonuses[BonusSource::permanent].hp, amount);
    // Example: a unit at 3 hit points that gains 2 ends at 5, with its permanent maximum bonus
    // also up by 2.
    killer.hp = saturatingAdd(killer.hp, amount);
  } else if (key == "speed") {
    killer.bonuses[BonusSource::permanent].speed = saturatingAdd(killer.bonuses[BonusSource::permanent].speed, amount);
  } else if (key == "move") {
    killer.bonuses[BonusSource::permanent].move = saturatingAdd(killer.bonuses[BonusSource::permanent].move, amount);
  } else if (const auto manifest = manifestOfKey(key, "Atk")) {
    // Stored under the manifest word, not the stat key: "slashAtk" adds to "slash", and
    // "strikeAtk" to "crush".
    addTo(killer.bonuses[BonusSource::permanent].manifestAtk, *manifest, amount);
  } else if (const auto manifestDef = manifestOfKey(key, "Def")) {
    addTo(killer.bonuses[BonusSource::permanent].manifestDef, *manifestDef, amount);
  }
}

// The reading counterpart of _applyStatBonus, with the same keys and the same aliases. A manifest
// that has had no gain yet reads as 0 and is not inserted.
int OnKillSystem::_getCurrentStatBonus(const UnitOnBoard& killer, const std::string& key) {
  if (key == "atk") return killer.bonuses[BonusSource::permanent].atk;
  if (key == "def") return killer.bonuses[BonusSource::permanent].def;
  if (key == "hp") return killer.bonuses[BonusSource::permanent].hp;
  if (key == "speed") return killer.bonuses[BonusSource::permanent].speed;
  if (key == "move") return killer.bonuses[BonusSource::permanent].move;
  if (const auto manifest = manifestOfKey(key, "Atk"))
    return entryIn(killer.bonuses[BonusSource::permanent].manifestAtk, *manifest);
  if (const auto manifest = manifestOfKey(key, "Def"))
    return entryIn(killer.bonuses[BonusSource::permanent].manifestDef, *manifest);
  return 0;
}

// For example, atk 2 and hp 1 read "+2 ATK" and "+1 HP", joined by a comma in the map's order.
std::string OnKillSystem::_formatBuffs(const StatMap& buffs) {
  std::vector<std::string> parts;
  for (const auto& [key, amount] : buffs) parts.push_back(signedAmount(amount) + " " + displayNameOf(key));
  return join(parts, ", ");
}

// Either refreshes a buff the killer already has or builds a new one and hands it to the killer.
// Both ways return the id of the buff that is on the unit afterwards, together with the effect's
// name, icon and visual cue.
OnKillSystem::AppliedBuff OnKillSystem::_applyBuffFromEffect(UnitOnBoard& killer, const CardEffect& effect,
                                                             std::vector<std::string>& messages, int currentTurn,
                                                             MatchIds& ids) {
  const Json& value = effect.value;
  // Every setting is read from a map, so any other kind of value ends here with an empty record
  // and the killer unchanged.
  if (!value.is_object()) {
    _log("    -> apply_buff: Invalid value (not a Map)");
    return {};
  }
  const std::string& killerName = killer.card->name;
  const std::string buffName = optionalText(value, "name").value_or("Buff");
  const std::string category = optionalText(value, "category").value_or("magical");
  const std::string durationMode = optionalText(value, "duration_mode").value_or("permanent");
  const Json* durationEntry = entryOf(value, "duration");
  // Stays unset when "duration" is missing or not a number. That differs from 0: the unset case
  // leaves the duration out of the new buff's message.
  const std::optional<int> duration =
      durationEntry != nullptr && durationEntry->is_number() ? std::optional(intOr(*durationEntry, 0)) : std::nullopt;
  const std::optional<std::string> stacking = optionalText(value, "stacking");
  const std::optional<std::string> iconId = optionalText(value, "icon_id");
  const std::optional<std::string> vfx = optionalText(value, "vfx_apply");
  const std::string durationShown = duration ? std::to_string(*duration) : "?";

  // An unset `stacking` never equals the word, so the default is to add. The search is by name,
  // and when no such buff is found, control falls through and a new one is created.
  if (stacking == "refresh_duration") {
    const auto existing = std::find_if(killer.buffs.begin(), killer.buffs.end(),
                                       [&buffName](const BuffDebuffInstance& buff) { return buff.name == buffName; });
    if (existing != killer.buffs.end()) {
      // The existing buff stays in place: the stats and condition given in this effect are not
      // read on this path.
      existing->refreshDuration();
      // The id is copied out before the recalculation, so the return value does not rely on the
      // iterator after that call.
      const std::string existingId = existing->id;
      killer.recalculateBuffDebuffBonuses();
      messages.push_back(killerName + "'s " + buffName + " refreshed (" +
                         (duration ? countedTurns(*duration) : durationShown + " turns") + ")");
      _log("    -> apply_buff: Refreshed existing \"" + buffName + "\" duration to " + durationShown + " turns");
      return {vfx, existingId, buffName, iconId};
    }
  }

  // Unknown words do not fail: an unrecognised category becomes magical and an unrecognised
  // duration mode permanent. The mode is converted first because the table is searched by the
  // camelCase spelling. Remaining and maximum duration start equal, and both are unset when the
  // effect gives none.
  BuffDebuffInstance buff{
      .id = generateBuffDebuffId(ids),
      .type = BuffDebuffType::buff,
      .category = kBuffDebuffCategoryTable.parseOr(category, BuffDebuffCategory::magical),
      .name = buffName,
      .sourceCardId = killer.card->id,
      .sourceName = killer.card->name,
      .iconId = iconId,
      .durationMode = kDurationModeTable.parseOr(lowerCamelCase(durationMode), DurationMode::permanent),
      .remainingDuration = duration,
      .maxDuration = duration,
      .stacks = 1,
      .maxStacks = std::nullopt,
      .canBeDispelled = true,
      .statModifiers = onKillNumericEntries(entryOf(value, "stats")),
      .manifestAtkModifiers = onKillNumericEntries(eitherOf(value, "manifest_atk", "manifestAtk")),
      .manifestDefModifiers = onKillNumericEntries(eitherOf(value, "manifest_def", "manifestDef")),
      .visibleToEnemy = true,
      .appliedTurn = currentTurn,
      .appliedBattlePhase = currentTurn,
      .applyVfxId = vfx,
  };
  // A condition that is absent or not an object is passed over without a trace, and the buff
  // applies unconditionally.
  if (const Json* condition = eitherOf(value, "combat_condition", "combatCondition");
      condition != nullptr && condition->is_object()) {
    try {
      // If parsing throws, the assignment does not happen, so the buff keeps its empty condition
      // and is still added below.
      buff.combatCondition = CombatCondition::fromJson(*condition);
    } catch (const JsonTypeError& error) {
      // A malformed condition leaves the buff unconditional rather than losing the kill's reward.
      _log("    -> apply_buff: Ignored invalid combat condition (" + std::string(error.what()) + ")");
    }
  }

  // The text has to be built before the buff is moved into addBuff. It lists manifest attack,
  // manifest defence and then plain stats, and gives this effect's own amounts, not the total of a
  // stack it may join.
  std::vector<std::string> bonuses;
  for (const auto& [manifest, amount] : buff.manifestAtkModifiers)
    bonuses.push_back(signedAmount(amount) + " " + manifest + " ATK");
  for (const auto& [manifest, amount] : buff.manifestDefModifiers)
    bonuses.push_back(signedAmount(amount) + " " + manifest + " DEF");
  for (const auto& [stat, amount] : buff.statModifiers)
    bonuses.push_back(signedAmount(amount) + " " + upperAscii(stat));
  // Carries its own leading space and brackets, for example " (+2 fire ATK, +1 HP)", so a buff
  // without modifiers leaves no gap in the message.
  const std::string bonusText = bonuses.empty() ? "" : " (" + join(bonuses, ", ") + ")";
  const std::string durationText = duration ? " for " + countedTurns(*duration) : "";

  // A buff of the same name takes this one in as a stack and keeps its own id: report that id, the
  // one the overlay can find on the unit.
  const std::string buffId = killer.addBuff(std::move(buff)).id;
  // Uses the local `buffName`, since `buff` has been moved from by now.
  messages.push_back(killerName + " gained " + buffName + bonusText + durationText);
  _log("    -> apply_buff: Applied \"" + buffName + "\" to " + killerName + bonusText + durationText);
  return {vfx, buffId, buffName, iconId};
}

void OnKillSystem::_log(const std::string& text) const {
  if (onLog) onLog("[OnKillSystem] " + text);
}

}  // namespace zv
