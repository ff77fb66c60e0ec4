/*
 * Carries out the chain actions that strengthen, weaken, shield or strip units, and registers them
 * by action key in addBuffActions. A handler finds its unit through
 * EffectResolver::getCurrentUnit, reads its numbers from the effect's JSON value, changes the unit
 * in place and answers a result with a text for the player. Units are changed in two ways: by
 * handing them a record (BuffDebuffInstance or ShieldInstance) with an id and possibly a duration,
 * or by editing atk, def and other numbers directly, which leaves nothing to dispel. The
 * resolver's overlays, vfx and hitsplats may be absent and are tested before use.
 */
#include "game/chain/effect_resolver.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <tsl/ordered_set.h>

#include "core/json/json_reader.h"
#include "core/math/saturating.h"
#include "core/text/counted.h"
#include "core/text/format.h"
#include "game/chain/effect_action_support.h"
#include "game/chain/effect_settings.h"
#include "game/core/models/buff_debuff.h"
#include "game/core/models/shield.h"
#include "game/game_state.h"
#include "game/log/game_action_log.h"

namespace zv {
namespace {

// Used when the effect's value yields no integer.
constexpr int kDefaultRallyAtk = 2;
constexpr int kDefaultChampionHp = 3;
// The removal limit when the card gives no "max_removed".
constexpr int kDefaultMaxRemoved = 999;
// These bounds belong to loweredStat; the handlers that raise stats do not apply them.
constexpr int kDebuffFloor = 0;
constexpr int kDebuffCeiling = 999;

EffectResolutionResult targetGone() { return EffectResolutionResult::fizzled("Target no longer exists"); }

// There are two fallbacks: `fallbackName` stands in when the card gives no category, `fallback`
// when it gives one the table does not know. A debuff without a category and a debuff with a
// misspelt one both end as curse.
BuffDebuffCategory categoryOf(const Json& settings, std::string_view fallbackName, BuffDebuffCategory fallback) {
  const auto name = settingText(settings, "category").value_or(std::string(fallbackName));
  return kBuffDebuffCategoryTable.parseOr(name, fallback);
}

// A mode that matches no name is permanent, whatever the handler's default name.
DurationMode durationModeOf(const Json& settings, std::string_view defaultName) {
  // The default goes through the same normalizing as the card's own text, so callers write it in
  // the card data's spelling, such as "turn_based".
  const auto name = settingText(settings, "duration_mode").value_or(std::string(defaultName));
  return kDurationModeTable.parseOr(EffectResolver::normalizeEnumName(name), DurationMode::permanent);
}

// The snake_case map, or its camelCase spelling when the snake_case one is absent.
StatMap numberMapWithAlias(const Json& settings, std::string_view key, std::string_view alias) {
  // The two spellings are not merged: when both maps are present, the camelCase one is ignored.
  return settingMap(settings, key) ? settingNumberMap(settings, key) : settingNumberMap(settings, alias);
}

// Trap effects have no source card, so an unset id is a normal outcome here and in sourceCardName.
std::optional<std::string> sourceCardId(const ChainLink& link) {
  const CardRef& card = link.effect->sourceCard;
  return card ? std::optional<std::string>(card->id) : std::nullopt;
}

std::optional<std::string> sourceCardName(const ChainLink& link) {
  const CardRef& card = link.effect->sourceCard;
  return card ? std::optional<std::string>(card->name) : std::nullopt;
}

// The common record of "apply_buff" and the new format of "buff_adjacent".
BuffDebuffInstance buffFromSettings(const ChainLink& link, const Json& settings, GameState& state) {
  // Fills both the remaining and the maximum count, so the record starts with its full time.
  // Without a duration both stay unset, and the result text then names no time.
  const auto duration = settingInt(settings, "duration");
  return BuffDebuffInstance{
      .id = generateBuffDebuffId(state.ids()),
      .type = BuffDebuffType::buff,
      .category = categoryOf(settings, "magical", BuffDebuffCategory::magical),
      .name = settingText(settings, "name").value_or("Buff"),
      .sourceCardId = sourceCardId(link),
      .sourceName = sourceCardName(link),
      .iconId = settingText(settings, "icon_id"),
      .durationMode = durationModeOf(settings, "permanent"),
      .remainingDuration = duration,
      .maxDuration = duration,
      .statModifiers = settingNumberMap(settings, "stats"),
      .appliedTurn = state.turnNumber,
      .appliedBattlePhase = state.turnNumber,
      .applyVfxId = settingText(settings, "vfx_apply"),
  };
}

// A condition in card data that cannot be read leaves the buff unconditional rather than breaking
// the chain it resolves in.
std::optional<CombatCondition> combatConditionOf(EffectResolver& resolver, const Json& settings) {
  const Json* condition = settingMap(settings, "combat_condition");
  if (!condition) condition = settingMap(settings, "combatCondition");
  if (!condition) return std::nullopt;
  try {
    return CombatCondition::fromJson(*condition);
  } catch (const JsonTypeError& error) {
    // Only a JsonTypeError ends here; anything else thrown while reading the condition passes on
    // to the caller.
    resolver.logLine("Ignoring an unreadable combat condition: {}", error.what());
    return std::nullopt;
  }
}

// The leading space belongs to the suffix, so an unset duration adds nothing at all to the
// message.
std::string durationSuffix(const std::optional<int>& duration) {
  return duration ? " for " + countedTurns(*duration) : std::string();
}

// An unset duration becomes JSON null, which keeps the "duration" key present in the result data
// either way.
Json durationData(const std::optional<int>& duration) { return duration ? Json(*duration) : Json(); }

void playApplyVfx(EffectResolver& resolver, const std::optional<std::string>& vfxId, const UnitOnBoard& unit) {
  if (resolver.vfx && vfxId) resolver.vfx->playVfx(*vfxId, unit.position);
}

// Puts a buff record built from the card's settings on the target, then shows and reports it. Both
// checks come before the id is generated and the unit is touched, so a fizzled effect changes
// nothing.
EffectResolutionResult applyBuff(EffectResolver& resolver, const ChainLink& link, GameState& state) {
  const UnitRef unit = EffectResolver::getCurrentUnit(link.targetUnit, state);
  if (!unit) return targetGone();
  const Json& settings = link.effect->value;
  if (!settings.is_object()) return EffectResolutionResult::fizzled("Invalid buff effect value");

  BuffDebuffInstance buff = buffFromSettings(link, settings, state);
  // The manifest maps are read here and not in buffFromSettings because this action accepts both
  // spellings, while buff_adjacent reads the snake_case one alone.
  buff.manifestAtkModifiers = numberMapWithAlias(settings, "manifest_atk", "manifestAtk");
  buff.manifestDefModifiers = numberMapWithAlias(settings, "manifest_def", "manifestDef");
  buff.combatCondition = combatConditionOf(resolver, settings);
  // The record is moved into the unit on the next line, so the overlay, the effect display and the
  // texts below work from this copy.
  const BuffDebuffInstance applied = buff;
  unit->addBuff(std::move(buff));

  // The overlay shows the record just made, also when the unit merged it into a buff of that name.
  if (resolver.overlays) {
    resolver.overlays->updateBuffOverlay(unit->instanceId, applied.id,
                                         std::string(kBuffDebuffCategoryTable.name(applied.category)), applied.stacks,
                                         applied.maxStacks.value_or(1), applied.iconId);
  }
  playApplyVfx(resolver, applied.applyVfxId, *unit);

  const std::string& unitName = unit->card->name;
  resolver.logLine("Applied buff \"{}\" to {}", applied.name, unitName);
  std::string message = fmt::format("Applied {} to {}", applied.name, unitName);
  // Each plain stat becomes one part: {"atk": 2, "def": 1} reads "(+2 ATK, +1 DEF)", in the map's
  // order.
  if (!applied.statModifiers.empty()) {
    std::vector<std::string> parts;
    for (const auto& [key, value] : applied.statModifiers)
      parts.push_back(fmt::format("+{} {}", value, upperCased(key)));
    message += " (" + join(parts, ", ") + ")";
  }
  message += durationSuffix(applied.maxDuration);
  return EffectResolutionResult::succeeded(
      std::move(message),
      Json{{"buffId", applied.id}, {"buffName", applied.name}, {"duration", durationData(applied.maxDuration)}});
}

// The manifest a key such as "fireAtk" names: the key less its case-sensitive ending, which needs
// at least one letter before it.
std::optional<std::string> manifestOfKey(std::string_view key, std::string_view ending) {
  // "fireAtk" with the ending "Atk" gives "fire". "Atk" alone is no longer than the ending and
  // gives nothing, and "atk" fails the case-sensitive match, so plain stat keys are left for the
  // callers' other branches.
  if (key.size() <= ending.size() || !key.ends_with(ending)) return std::nullopt;
  return std::string(key.substr(0, key.size() - ending.size()));
}

// The counterpart of applyBuff for debuffs. It builds its own record because the defaults differ
// (curse, turn_based) and because a debuff may also carry a stack limit, damage per turn and a
// tick effect.
EffectResolutionResult applyDebuff(EffectResolver& resolver, const ChainLink& link, GameState& state) {
  const UnitRef unit = EffectResolver::getCurrentUnit(link.targetUnit, state);
  if (!unit) return targetGone();
  const Json& settings = link.effect->value;
  if (!settings.is_object()) return EffectResolutionResult::fizzled("Invalid debuff effect value");

  const auto duration = settingInt(settings, "duration");
  BuffDebuffInstance debuff{
      .id = generateBuffDebuffId(state.ids()),
      .type = BuffDebuffType::debuff,
      .category = categoryOf(settings, "curse", BuffDebuffCategory::curse),
      .name = settingText(settings, "name").value_or("Debuff"),
      .sourceCardId = sourceCardId(link),
      .sourceName = sourceCardName(link),
      .iconId = settingText(settings, "icon_id"),
      .durationMode = durationModeOf(settings, "turn_based"),
      .remainingDuration = duration,
      .maxDuration = duration,
      .maxStacks = settingInt(settings, "max_stacks"),
      .dotDamage = settingInt(settings, "dot_damage"),
      .appliedTurn = state.turnNumber,
      .appliedBattlePhase = state.turnNumber,
      .applyVfxId = settingText(settings, "vfx_apply"),
      .tickVfxId = settingText(settings, "vfx_tick"),
  };
  // One stats map carries plain stats and, by their ending, manifest ATK and DEF.
  const StatMap stats = settingMap(settings, "stats") ? settingNumberMap(settings, "stats")
                                                      : settingNumberMap(settings, "stat_modifiers");
  // Sorts each entry by the ending of its key and keeps the sign the card wrote. {"fireAtk": -2,
  // "def": -1} puts -2 under "fire" in the manifest ATK map and -1 under "def" in the plain stats.
  for (const auto& [key, value] : stats) {
    if (const auto manifest = manifestOfKey(key, "Atk")) {
      debuff.manifestAtkModifiers[*manifest] = value;
    } else if (const auto manifestDef = manifestOfKey(key, "Def")) {
      debuff.manifestDefModifiers[*manifestDef] = value;
    } else {
      debuff.statModifiers[key] = value;
    }
  }
  // A missing "dot_damage" counts as 0, which means no damage over time in the overlay, the text
  // and the "hasDot" flag alike.
  const int dot = debuff.dotDamage.value_or(0);
  // Copied before the move below, as in applyBuff, since the rest of the handler still reads the
  // record.
  const BuffDebuffInstance applied = debuff;
  unit->addDebuff(std::move(debuff));

  if (resolver.overlays) {
    resolver.overlays->updateDebuffOverlay(unit->instanceId, applied.id,
                                           std::string(kBuffDebuffCategoryTable.name(applied.category)), 1,
                                           applied.maxStacks.value_or(1), dot >= 1, applied.iconId);
  }
  playApplyVfx(resolver, applied.applyVfxId, *unit);

  const std::string& unitName = unit->card->name;
  resolver.logLine("Applied debuff \"{}\" to {}", applied.name, unitName);
  std::vector<std::string> parts;
  // The sign comes from the value itself, so -1 on "def" reads "-1 DEF". Plain stats come first,
  // then manifest ATK, manifest DEF and the damage per turn.
  for (const auto& [key, value] : applied.statModifiers) parts.push_back(fmt::format("{} {}", value, upperCased(key)));
  for (const auto& [manifest, value] : applied.manifestAtkModifiers)
    parts.push_back(fmt::format("{} {}", value, manifest));
  for (const auto& [manifest, value] : applied.manifestDefModifiers)
    parts.push_back(fmt::format("{} {}", value, manifest));
  if (dot > 0) parts.push_back(fmt::format("{} damage/turn", dot));
  std::string message = fmt::format("Applied {} to {}", applied.name, unitName);
  if (!parts.empty()) message += " (" + join(parts, ", ") + ")";
  message += durationSuffix(applied.maxDuration);
  return EffectResolutionResult::succeeded(std::move(message), Json{{"debuffId", applied.id},
                                                                    {"debuffName", applied.name},
                                                                    {"duration", durationData(applied.maxDuration)},
                                                                    {"hasDot", dot > 0}});
}

// Gives the target a permanent, decaying or timed shield. The amount and, for a timed shield, the
// duration are checked before an id is drawn or the unit is changed.
EffectResolutionResult applyShield(EffectResolver& resolver, const ChainLink& link, GameState& state) {
  const UnitRef unit = EffectResolver::getCurrentUnit(link.targetUnit, state);
  if (!unit) return targetGone();
  const Json& settings = link.effect->value;
  if (!settings.is_object()) return EffectResolutionResult::fizzled("Invalid shield effect value");
  const auto amount = settingInt(settings, "amount");
  // A missing amount and one below 1 are refused alike, so the smallest shield that can be made
  // holds 1.
  if (!amount || *amount < 1) return EffectResolutionResult::fizzled("Shield amount must be positive");

  // Only "decaying" and "timed" are told apart below; any other word, or none, makes a permanent
  // shield.
  const std::string kind = settingText(settings, "shield_type").value_or("permanent");
  const auto duration = settingInt(settings, "duration");
  // The dereferences of `duration` further down depend on this check. The other kinds do not use a
  // duration, so a missing one does not stop them.
  if (kind == "timed" && (!duration || *duration < 1)) {
    return EffectResolutionResult::fizzled("Timed shield requires positive duration");
  }
  // The shown name is the card's "display_name", else the source card's name, else "Shield" for an
  // effect that has no source card.
  ShieldOptions options{
      .value = *amount,
      .appliedBattlePhase = state.turnNumber,
      .displayName = settingText(settings, "display_name").value_or(sourceCardName(link).value_or("Shield")),
      .sourceCardId = sourceCardId(link),
      .manifestFilter = settingTextList(settings, "manifest_filter"),
      .grantedStats = settingNumberMap(settings, "granted_stats"),
      .grantedManifestAtk = settingNumberMap(settings, "granted_manifest_atk"),
      .grantedManifestDef = settingNumberMap(settings, "granted_manifest_def"),
      .grantedAbilities = settingTextList(settings, "granted_abilities").value_or(std::vector<std::string>{}),
  };
  // Just one branch is evaluated, so `options` is moved once and `*duration` is read for a timed
  // shield alone.
  ShieldInstance shield = kind == "decaying" ? createDecayingShield(state.ids(), std::move(options))
                          : kind == "timed"  ? createTimedShield(state.ids(), std::move(options), *duration)
                                             : createPermanentShield(state.ids(), std::move(options));
  // Taken from the shield that was made and not from the card's text, so an unknown word is
  // reported under the type it turned into.
  const std::string kindName(kShieldTypeTable.name(shield.type));
  // The shield itself is moved into the unit next; this copy serves the overlay, the log and the
  // result.
  const ShieldInstance applied = shield;
  unit->addShield(std::move(shield));

  if (resolver.overlays) {
    resolver.overlays->updateShieldOverlay(unit->instanceId, applied.id, applied.currentValue, applied.maxValue);
  }
  if (resolver.vfx) {
    // "shield_apply" is passed as the fallback id beside the source card, which is null for an
    // effect without one.
    resolver.vfx->playVfx(EffectResolver::cardVfxId(link.effect->sourceCard, "apply", "shield_apply"), unit->position);
  }

  const std::string& unitName = unit->card->name;
  resolver.logLine("Applied {} shield ({}) to {}", kindName, applied.currentValue, unitName);
  std::string message;
  switch (applied.type) {
    case ShieldType::timed:
      // `duration` holds a value here as long as a timed shield comes from the "timed" branch
      // above, where it was checked.
      message = fmt::format("Applied timed shield ({} for {} phases) to {}", *amount, *duration, unitName);
      break;
    case ShieldType::decaying:
      message = fmt::format("Applied decaying shield ({}, -1/phase) to {}", *amount, unitName);
      break;
    case ShieldType::permanent:
      message = fmt::format("Applied permanent shield ({}) to {}", *amount, unitName);
      break;
  }
  if (applied.manifestFilter && !applied.manifestFilter->empty()) {
    message += " [blocks: " + join(*applied.manifestFilter, ", ") + "]";
  }
  // Granted manifest ATK and DEF are not spelled out in this text. The inner check on `parts`
  // prevents an empty pair of brackets when there is nothing to list.
  if (applied.hasBonuses()) {
    std::vector<std::string> parts;
    if (!applied.grantedStats.empty()) {
      std::vector<std::string> stats;
      for (const auto& [key, value] : applied.grantedStats) stats.push_back(fmt::format("+{} {}", value, key));
      parts.push_back(join(stats, ", "));
    }
    if (!applied.grantedAbilities.empty()) parts.push_back("grants: " + join(applied.grantedAbilities, ", "));
    if (!parts.empty()) message += " (" + join(parts, "; ") + ")";
  }

  // No filter at all becomes JSON null, while an empty filter stays an empty list, so readers of
  // the result can tell the two apart.
  Json filter = applied.manifestFilter ? Json(*applied.manifestFilter) : Json();
  return EffectResolutionResult::succeeded(std::move(message), Json{{"shieldId", applied.id},
                                                                    {"shieldValue", applied.currentValue},
                                                                    {"shieldType", kindName},
                                                                    {"manifestFilter", std::move(filter)},
                                                                    {"hasBonuses", applied.hasBonuses()}});
}

// Dispel (buffs) and cleanse (debuffs) differ only in the list they walk and their words.
struct RemovalKind {
  // Chooses both the list to walk and the matching remove call in removeModifiers; the two must
  // agree, since ids taken from one list are removed through it.
  bool buffs = true;
  // The category used for a name in the card's list that the table does not know.
  BuffDebuffCategory unmatched = BuffDebuffCategory::magical;
  std::string_view fallbackVfx;
  // Both texts are formatted through fmt::runtime, so the compiler does not check their
  // placeholders. This one takes the count and then the unit's name, the next one the name alone;
  // a placeholder without an argument throws when the effect resolves.
  std::string_view removedText;  // "Dispelled {} buff(s) from {}"
  std::string_view noneText;     // "No buffs to dispel from {}"
};

constexpr RemovalKind kDispel{true, BuffDebuffCategory::magical, "dispel_dark", "Dispelled {} buff(s) from {}",
                              "No buffs to dispel from {}"};
constexpr RemovalKind kCleanse{false, BuffDebuffCategory::curse, "cleanse_light", "Cleansed {} debuff(s) from {}",
                               "No debuffs to cleanse from {}"};

// Works in two passes: first it picks the ids of matching records, up to the limit, then it
// removes them one by one and counts what really went.
EffectResolutionResult removeModifiers(EffectResolver& resolver, const ChainLink& link, GameState& state,
                                       const RemovalKind& kind) {
  const UnitRef unit = EffectResolver::getCurrentUnit(link.targetUnit, state);
  if (!unit) return targetGone();
  const Json& settings = link.effect->value;

  tsl::ordered_set<BuffDebuffCategory> categories;
  if (const auto names = settingTextList(settings, "categories")) {
    // Unknown names are replaced, not dropped: for cleanse, a list of "magical" and an unknown
    // word becomes magical and curse.
    for (const auto& name : *names) categories.insert(kBuffDebuffCategoryTable.parseOr(name, kind.unmatched));
  }
  // A missing list and an empty one both mean every category.
  if (categories.empty()) {
    for (const auto& [category, name] : kBuffDebuffCategoryTable.entries) categories.insert(category);
  }
  const int limit = settingInt(settings, "max_removed").value_or(kDefaultMaxRemoved);

  // A reference to the unit's own list. Removing a record while walking it would disturb the loop,
  // which is why ids are collected first.
  const auto& list = kind.buffs ? unit->buffs : unit->debuffs;
  std::vector<std::string> picked;
  for (const auto& record : list) {
    // Records are taken in list order: with a limit of 2 and three matches, the first two go. A
    // limit of 0 or less stops before the first record, and the result is the "none" text.
    if (static_cast<int>(picked.size()) >= limit) break;
    // A record that cannot be dispelled is passed over and does not use up the limit.
    if (record.canBeDispelled && categories.contains(record.category)) picked.push_back(record.id);
  }
  int removed = 0;
  for (const auto& id : picked) {
    const auto gone = kind.buffs ? unit->removeBuff(id) : unit->removeDebuff(id);
    if (gone) ++removed;
  }

  const std::string& unitName = unit->card->name;
  // Finding nothing to remove still counts as a success, not a fizzle; it just plays no effect and
  // carries no data.
  if (removed == 0) return EffectResolutionResult::succeeded(fmt::format(fmt::runtime(kind.noneText), unitName));
  if (resolver.vfx) {
    resolver.vfx->playVfx(EffectResolver::cardVfxId(link.effect->sourceCard, "impact", kind.fallbackVfx),
                          unit->position);
  }
  return EffectResolutionResult::succeeded(fmt::format(fmt::runtime(kind.removedText), removed, unitName),
                                           Json{{"removed", removed}});
}

EffectResolutionResult dispelBuffs(EffectResolver& resolver, const ChainLink& link, GameState& state) {
  return removeModifiers(resolver, link, state, kDispel);
}

EffectResolutionResult cleanseDebuffs(EffectResolver& resolver, const ChainLink& link, GameState& state) {
  return removeModifiers(resolver, link, state, kCleanse);
}

// Every rally buff is named "Rally", so a second rally merges into the first, whatever its source.
EffectResolutionResult rally(EffectResolver& resolver, const ChainLink& link, GameState& state) {
  // The source may have left the board by now. Rally still resolves then, for the activating
  // player's side; a source that is present and has an owner decides the side itself.
  const UnitRef source = EffectResolver::getCurrentUnit(link.effect->sourceUnit, state);
  const Player side = source && source->owner ? *source->owner : link.activatingPlayer;
  const int amount = EffectResolver::getIntValue(link.effect->value).value_or(kDefaultRallyAtk);

  int buffed = 0;
  for (const UnitRef& unit : state.getPlayerUnits(side)) {
    // Fallen units and the source itself get nothing, and the next line leaves out structures.
    // When the source is gone, no unit equals it and every living non-structure ally qualifies.
    if (unit->hp <= 0 || unit == source) continue;
    if (unit->card->stats && unit->card->stats->isStructure) continue;
    // The id is built from the source's and the receiver's instance ids, not drawn from the
    // match's id generator, so the same pair yields the same id each time.
    unit->addBuff(BuffDebuffInstance{
        .id = fmt::format("rally_{}_{}", source ? source->instanceId : "unknown", unit->instanceId),
        .type = BuffDebuffType::buff,
        .category = BuffDebuffCategory::physical,
        .name = "Rally",
        .description = fmt::format("+{} ATK until end of turn", amount),
        .sourceCardId = source ? std::optional<std::string>(source->card->id) : std::nullopt,
        .sourceName = source ? source->card->name : "Rally",
        .iconId = "buff_rally",
        .durationMode = DurationMode::endOfTurn,
        .statModifiers = StatMap{{"atk", amount}},
        .appliedTurn = state.turnNumber,
        .appliedBattlePhase = 0,
    });
    ++buffed;
    resolver.logLine("Rally: {} gained +{} ATK until end of turn", unit->card->name, amount);
  }
  // An empty field is a success with its own wording, so the chain does not see a fizzle.
  if (buffed == 0) return EffectResolutionResult::succeeded("Rally resolved but no allies to buff");
  return EffectResolutionResult::succeeded(
      fmt::format("Rally: {} allies gained +{} ATK until end of turn", buffed, amount));
}

// Keeps the first appearance of each text and its order, so several neighbours given the same
// bonus are described once.
void addOnce(std::vector<std::string>& descriptions, std::string text) {
  if (std::find(descriptions.begin(), descriptions.end(), text) == descriptions.end()) {
    descriptions.push_back(std::move(text));
  }
}

// Raises the unit's own numbers by each whole-number entry of `changes` and answers one text per
// change made. These changes are permanent: no record remembers them and no dispel undoes them.
std::vector<std::string> raiseOwnStats(UnitOnBoard& unit, const Json& changes) {
  std::vector<std::string> descriptions;
  // The entries are read as key and value pairs, so `changes` must be a JSON object; both callers
  // check this first.
  for (const auto& [key, entry] : changes.items()) {
    // An entry that is not a whole number counts as 0 and is skipped like a real 0, with no text.
    const int change = wholeJsonNumber(entry).value_or(0);
    if (change == 0) continue;
    // {"fireAtk": 2, "def": 1} raises the "fire" manifest's ATK by 2 and def by 1, and answers "+2
    // fireAtk" and "+1 DEF". A key that matches no branch changes nothing and gets no text.
    if (const auto manifest = manifestOfKey(key, "Atk")) {
      unit.setManifestAtk(*manifest, saturatingAdd(unit.getManifestAtk(*manifest), change));
      descriptions.push_back(fmt::format("+{} {}Atk", change, *manifest));
    } else if (const auto manifestDef = manifestOfKey(key, "Def")) {
      unit.setManifestDef(*manifestDef, saturatingAdd(unit.getManifestDef(*manifestDef), change));
      descriptions.push_back(fmt::format("+{} {}Def", change, *manifestDef));
    } else if (key == "atk") {
      unit.atk = saturatingAdd(unit.atk, change);
      descriptions.push_back(fmt::format("+{} ATK", change));
    } else if (key == "def") {
      unit.def = saturatingAdd(unit.def, change);
      descriptions.push_back(fmt::format("+{} DEF", change));
    } else if (key == "hp") {
      // Changes the current hit points alone; buffStartingChampionHp also writes a permanent hp
      // bonus.
      unit.hp = saturatingAdd(unit.hp, change);
      descriptions.push_back(fmt::format("+{} HP", change));
    } else if (key == "speed") {
      unit.speed = saturatingAdd(unit.speed, change);
      descriptions.push_back(fmt::format("+{} Speed", change));
    } else if (key == "move") {
      unit.move = saturatingAdd(unit.move, change);
      descriptions.push_back(fmt::format("+{} Move", change));
    }
  }
  return descriptions;
}

std::string describedOrNoStats(const std::vector<std::string>& descriptions) {
  return descriptions.empty() ? std::string("no stats") : join(descriptions, ", ");
}

// A "name" or a "duration" marks a value that describes a buff record. A bare map such as {"atk":
// 1, "def": 1} has neither and is added straight to the units' numbers.
bool isNewAdjacentFormat(const Json& value) {
  return value.is_object() && (value.contains("name") || value.contains("duration"));
}

// A unit covering several of the cells is buffed once. A multi-cell source looks only around its
// anchor cell.
EffectResolutionResult buffAdjacent(EffectResolver& resolver, const ChainLink& link, GameState& state) {
  const UnitRef source = EffectResolver::getCurrentUnit(link.effect->sourceUnit, state);
  // The neighbours are counted from the source's cell, so unlike rally this action cannot go on
  // without its source.
  if (!source) return EffectResolutionResult::fizzled("Source unit no longer exists");
  const Json& value = link.effect->value;
  const bool newFormat = isNewAdjacentFormat(value);

  std::vector<std::string> descriptions;
  tsl::ordered_set<std::string> buffed;
  for (const Position& cell : source->position.allNeighbors()) {
    const UnitRef unit = state.unitAt(cell);
    // Skips empty cells, units of another owner, the source itself, which may cover a neighbouring
    // cell, and a unit already met through another of its cells.
    if (!unit || unit->owner != source->owner || unit == source || buffed.contains(unit->instanceId)) continue;
    // Recorded before anything is applied, so the final count is of allies reached, also when the
    // value held nothing to add.
    buffed.insert(unit->instanceId);

    if (newFormat) {
      // Built anew for each ally, so each record has its own id.
      BuffDebuffInstance buff = buffFromSettings(link, value, state);
      buff.manifestAtkModifiers = settingNumberMap(value, "manifest_atk");
      buff.manifestDefModifiers = settingNumberMap(value, "manifest_def");
      // Every ally receives the same numbers, so the texts from the first record speak for all of
      // them.
      if (descriptions.empty()) {
        for (const auto& [manifest, bonus] : buff.manifestAtkModifiers) {
          descriptions.push_back(fmt::format("+{} {}Atk", bonus, manifest));
        }
        for (const auto& [manifest, bonus] : buff.manifestDefModifiers) {
          descriptions.push_back(fmt::format("+{} {}Def", bonus, manifest));
        }
        if (buff.maxDuration) descriptions.push_back("for " + countedTurns(*buff.maxDuration));
      }
      // Saved first because the record is moved into the unit on the next line.
      const auto vfxId = buff.applyVfxId;
      unit->addBuff(std::move(buff));
      if (resolver.vfx && vfxId) {
        resolver.logLine("  >>> PLAYING VFX: {} at {}", *vfxId, unit->position.toString());
        resolver.vfx->playVfx(*vfxId, unit->position);
      } else {
        resolver.logLine("  >>> VFX SKIPPED: controller={}, vfxApply={}", resolver.vfx != nullptr,
                         vfxId.value_or("null"));
      }
    } else if (value.is_object()) {
      // The older map format edits the ally's own numbers for good; several allies with the same
      // change add one text between them.
      for (auto& text : raiseOwnStats(*unit, value)) addOnce(descriptions, std::move(text));
    } else if (const auto bonus = wholeJsonNumber(value)) {
      // A bare number goes to both stats: 2 gives +2 atk and +2 def, described as "+2/+2". A value
      // that is neither a map nor a whole number leaves the allies unchanged, and the result then
      // says "no stats".
      unit->atk = saturatingAdd(unit->atk, *bonus);
      unit->def = saturatingAdd(unit->def, *bonus);
      addOnce(descriptions, fmt::format("+{}/+{}", *bonus, *bonus));
    }
  }
  return EffectResolutionResult::succeeded(fmt::format(
      "Buffed {}: {}", countedNoun(static_cast<std::int64_t>(buffed.size()), "adjacent ally", "adjacent allies"),
      describedOrNoStats(descriptions)));
}

// Permanently raises the target's own numbers from a map of changes. A map with no usable entry
// still succeeds and reports "no stats".
EffectResolutionResult buffTarget(EffectResolver&, const ChainLink& link, GameState& state) {
  const UnitRef unit = EffectResolver::getCurrentUnit(link.targetUnit, state);
  if (!unit) return targetGone();
  const Json& value = link.effect->value;
  if (!value.is_object()) return EffectResolutionResult::fizzled("Invalid buff value format");
  const auto descriptions = raiseOwnStats(*unit, value);
  return EffectResolutionResult::succeeded(
      fmt::format("Buffed {}: {}", unit->card->name, describedOrNoStats(descriptions)));
}

struct AtkDef {
  int atk = 0;
  int def = 0;
};

// In a map, a missing or unreadable "atk" or "def" counts as 0. `numberForBoth` decides what a
// bare number means: with true, 3 becomes 3 and 3; with false it becomes 0 and 0.
AtkDef atkDefOf(const Json& value, bool numberForBoth) {
  if (value.is_object()) {
    return AtkDef{wholeJsonNumber(value.value("atk", Json())).value_or(0),
                  wholeJsonNumber(value.value("def", Json())).value_or(0)};
  }
  if (numberForBoth) {
    const int both = wholeJsonNumber(value).value_or(0);
    return AtkDef{both, both};
  }
  return AtkDef{};
}

EffectResolutionResult buffStats(EffectResolver&, const ChainLink& link, GameState& state) {
  const UnitRef unit = EffectResolver::getCurrentUnit(link.targetUnit, state);
  if (!unit) return targetGone();
  // Passing true lets a card write one number for both stats; debuffTarget passes false and
  // therefore needs a map to have any amount.
  const AtkDef amounts = atkDefOf(link.effect->value, true);
  unit->atk = saturatingAdd(unit->atk, amounts.atk);
  unit->def = saturatingAdd(unit->def, amounts.def);
  return EffectResolutionResult::succeeded(
      fmt::format("Buffed {} +{}/+{}", unit->card->name, amounts.atk, amounts.def));
}

// Subtracts and keeps the result within 0 to 999: 5 less 2 is 3, 3 less 5 is 0, and 998 less -5 is
// 999. The subtraction runs in 64 bits because two ints at their extremes could overflow before
// the clamp.
int loweredStat(int stat, int amount) {
  return static_cast<int>(
      std::clamp<std::int64_t>(static_cast<std::int64_t>(stat) - amount, kDebuffFloor, kDebuffCeiling));
}

// Amounts are written as positive numbers and subtracted, unlike apply_debuff, whose values keep
// the card's sign. The change is made directly, so cleanse finds no record of it.
EffectResolutionResult debuffTarget(EffectResolver&, const ChainLink& link, GameState& state) {
  const UnitRef unit = EffectResolver::getCurrentUnit(link.targetUnit, state);
  if (!unit) return targetGone();
  const AtkDef amounts = atkDefOf(link.effect->value, false);
  unit->atk = loweredStat(unit->atk, amounts.atk);
  unit->def = loweredStat(unit->def, amounts.def);
  return EffectResolutionResult::succeeded(
      fmt::format("Debuffed {} -{}/-{}", unit->card->name, amounts.atk, amounts.def));
}

// Raises the champion's hit points and its ceiling together, permanently.
EffectResolutionResult buffStartingChampionHp(EffectResolver& resolver, const ChainLink& link, GameState& state) {
  const ActivatableEffect& effect = *link.effect;
  // A value without an integer falls back to 3 hit points.
  const int amount = EffectResolver::getIntValue(effect.value).value_or(kDefaultChampionHp);
  const UnitRef champion =
      EffectResolver::getCurrentUnit(state.getPlayerState(link.activatingPlayer).championUnit, state);
  // A champion at 0 hit points or less counts as off the field, so this effect cannot bring one
  // back.
  if (!champion || champion->hp <= 0) return EffectResolutionResult::fizzled("Starting champion not on field");

  champion->hp = saturatingAdd(champion->hp, amount);
  // Written together with the current hit points: an amount of 3 adds 3 to both, so the gain is
  // not taken from the champion's missing health. The closing text reads maxHp() after this step.
  champion->bonuses[BonusSource::permanent].hp = saturatingAdd(champion->bonuses[BonusSource::permanent].hp, amount);
  const std::string& championName = champion->card->name;
  resolver.logLine("{} gained +{} HP from {}", championName, amount, effect.name);
  if (resolver.hitsplats) {
    resolver.hitsplats->showHealing(
        amount, champion->position, champion->instanceId,
        effect.sourceUnit ? std::optional<std::string>(effect.sourceUnit->instanceId) : std::nullopt);
  }

  // Messages, the action log and the popup name the source, so they are left out for an effect
  // without a unit. The unit is read as the effect stored it, without getCurrentUnit, so a source
  // that has since left the board is still named.
  if (const UnitRef& sourceUnit = effect.sourceUnit) {
    const CardRef& sourceCard = sourceUnit->card;
    const CardEffect* cardEffect = nullptr;
    for (const auto& candidate : sourceCard->effects) {
      // The first effect on the card with this keyword supplies the description and the popup. The
      // pointer refers into the card's own list and is not kept beyond this block.
      if (candidate.effect == EffectKeyword::buffStartingChampionHp) {
        cardEffect = &candidate;
        break;
      }
    }
    // The card effect's own description is preferred, then that of the chain effect; when both are
    // empty the message below falls back to a plain "+3 HP to starting champion" form.
    const std::string note =
        cardEffect && !cardEffect->description.empty() ? cardEffect->description : effect.description;
    state.messages.push_back(fmt::format("{}: {}", sourceCard->name,
                                         note.empty() ? fmt::format("+{} HP to starting champion", amount) : note));
    if (state.actionLog) {
      state.actionLog->logEffect(fmt::format("{}: +{} HP to {}", sourceCard->name, amount, championName),
                                 link.activatingPlayer, sourceCard);
    }
    if (resolver.onSpecialNotification) {
      // Without popup settings on the card effect the listener receives JSON null, so it must
      // accept that.
      const Json popup = cardEffect && cardEffect->notificationPopup ? *cardEffect->notificationPopup : Json();
      resolver.onSpecialNotification(sourceCard, sourceUnit->position, note, popup, link.activatingPlayer);
    }
  }
  return EffectResolutionResult::succeeded(
      fmt::format("{} gained +{} HP (now {}/{})", championName, amount, champion->hp, champion->maxHp()));
}

}  // namespace

// The keys are the `action` texts that effects carry, so renaming one here detaches the cards that
// use it. Assigning through the index replaces a handler already registered under the same key.
void addBuffActions(EffectHandlerTable& table) {
  table["buff_stats"] = buffStats;
  table["buff_target"] = buffTarget;
  table["buff_adjacent"] = buffAdjacent;
  table["debuff_target"] = debuffTarget;
  table["apply_shield"] = applyShield;
  table["apply_buff"] = applyBuff;
  table["apply_debuff"] = applyDebuff;
  table["cleanse_debuffs"] = cleanseDebuffs;
  table["dispel_buffs"] = dispelBuffs;
  table["buff_starting_champion_hp"] = buffStartingChampionHp;
  table["rally"] = rally;
}

}  // namespace zv
