/*
 * Applies the buff, debuff, shield, cleanse, dispel and damage-immunity effects of a card to one
 * target unit. Each execute method first refuses a missing target or, where sides matter, one of
 * the wrong side, then reads the effect's settings and changes the unit. Only after that does it
 * refresh the unit's overlays, play a visual effect and append a line to the match messages,
 * because the overlays are built from the lists the unit holds by then. Nothing is returned: a
 * fizzle is reported through the messages alone. The presentation objects may be null, and the
 * rules then run the same.
 */
#include "game/orchestration/buff_debuff_effect_executor.h"

#include <array>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/text/counted.h"
#include "core/text/format.h"
#include "game/chain/effect_action_support.h"
#include "game/chain/effect_settings.h"
#include "game/core/models/shield.h"
#include "game/core/systems/effect_values.h"
#include "game/game_state.h"
#include "game/orchestration/stat_display_names.h"
#include "vfx/unit_overlay_controller.h"

namespace zv {
namespace {

// Stands in for a missing "max_removed". It is an ordinary number compared with the running total,
// so removal would still stop once 999 instances were gone.
constexpr int kUnlimitedRemovals = 999;
// The buff's stored name. The message in executeGrantImmunity spells the same words out itself, so
// a rename has to touch both.
constexpr std::string_view kDivineProtection = "Divine Protection";

// "+2 Slash ATK" for each stat that changes anything, in the map's order.
std::vector<std::string> statParts(const StatMap& stats) {
  std::vector<std::string> parts;
  for (const auto& [stat, value] : stats) {
    if (value == 0) continue;
    // Only values from 1 up get a plus sign; a negative value already brings its minus, so 2
    // starts with "+2" and -3 with "-3".
    parts.push_back(fmt::format("{}{} {}", value >= 1 ? "+" : "", value, statDisplayName(stat)));
  }
  return parts;
}

// An empty list gives an empty string without brackets, so callers can put the result into a
// message unconditionally. Two parts "a" and "b" with " (" and ")" give " (a, b)".
std::string joined(const std::vector<std::string>& parts, std::string_view open, std::string_view close) {
  if (parts.empty()) return {};
  return fmt::format("{}{}{}", open, join(parts, ", "), close);
}

// " for 2 battle based": the mode as the card wrote it, its underscores shown as blanks.
std::string durationPart(const std::optional<int>& duration, const std::string& modeText) {
  // Without a duration the message leaves out the mode as well, so a permanent effect with no
  // number adds no text here.
  if (!duration) return {};
  std::string shown = modeText;
  for (char& letter : shown)
    if (letter == '_') letter = ' ';
  return fmt::format(" for {} {}", *duration, shown);
}

// A list that cannot be read counts as empty, so a card may leave the setting out.
std::vector<std::string> textList(const Json& settings, std::string_view key) {
  return settingTextList(settings, key).value_or(std::vector<std::string>{});
}

// The categories a cleanse or dispel walks: the value's "categories" list, else the defaults.
template <typename Parse>
std::vector<BuffDebuffCategory> categoriesOf(const Json& value, std::initializer_list<std::string_view> defaults,
                                             Parse parse) {
  // A list on the card replaces the defaults entirely instead of adding to them. Its order is
  // kept, and that order decides what goes first when a limit applies.
  std::vector<BuffDebuffCategory> categories;
  if (const auto listed = settingTextList(value, "categories")) {
    // The parsers never reject a name: one they do not know turns into their fallback category,
    // which is then removed like a listed one.
    for (const std::string& name : *listed) categories.push_back(parse(name));
  } else {
    for (std::string_view name : defaults) categories.push_back(parse(name));
  }
  return categories;
}

// Removes whole categories until the running total reaches the limit; the last category taken may
// carry it past the limit.
template <typename Remove>
int removeByCategories(const std::vector<BuffDebuffCategory>& categories, int limit, Remove remove) {
  int total = 0;
  for (const BuffDebuffCategory category : categories) {
    // The limit is tested between categories, never inside one. With a limit of 2, a first
    // category that removes 1 lets the second run; if that removes 3, the total is 4 and the walk
    // ends. A limit of 0 or less removes nothing.
    if (total >= limit) break;
    total += static_cast<int>(remove(category).size());
  }
  return total;
}

}  // namespace

// Either pointer may be null; _playAt and _syncBuffDebuffOverlays test for that before using them.
BuffDebuffEffectExecutor::BuffDebuffEffectExecutor(GameState& gameState, VfxPlayer* vfx,
                                                   UnitOverlayController* overlays)
    : _gameState(gameState), _vfx(vfx), _overlays(overlays) {}

// Matches exact lower-case names. Every other name, including a debuff category such as "curse",
// becomes spiritual.
BuffDebuffCategory BuffDebuffEffectExecutor::parseBuffCategory(std::string_view name) {
  if (name == "physical") return BuffDebuffCategory::physical;
  if (name == "magical") return BuffDebuffCategory::magical;
  return BuffDebuffCategory::spiritual;
}

// Looks the name up in the same table that gives the overlays their category names; a name missing
// there becomes curse.
BuffDebuffCategory BuffDebuffEffectExecutor::parseDebuffCategory(std::string_view name) {
  const auto category = kBuffDebuffCategoryTable.parse(name);
  return category.value_or(BuffDebuffCategory::curse);
}

DurationMode BuffDebuffEffectExecutor::parseDurationMode(std::string_view name) {
  if (name == "permanent") return DurationMode::permanent;
  if (name == "battle_based") return DurationMode::battleBased;
  if (name == "end_of_turn") return DurationMode::endOfTurn;
  if (name == "until_action") return DurationMode::untilAction;
  // "turn_based" has no test of its own: it lands here together with every unknown name.
  return DurationMode::turnBased;
}

// Fills in what buffs and debuffs have in common and draws a fresh id from the match's id source
// on each call. The callers add what differs: granted abilities for a buff; removed abilities,
// periodic damage and its tick effect for a debuff.
BuffDebuffInstance BuffDebuffEffectExecutor::_instanceFrom(const Json& settings, const CardModel& card,
                                                           BuffDebuffType type, BuffDebuffCategory category) {
  const std::optional<int> duration = settingInt(settings, "duration");
  // Designated initializers must follow the order in which the fields are declared, and fields not
  // named here keep their defaults. Remaining and maximum duration start out equal, or both unset
  // when the card gives none.
  return BuffDebuffInstance{
      .id = generateBuffDebuffId(_gameState.ids()),
      .type = type,
      .category = category,
      .name = settingText(settings, "name").value_or(type == BuffDebuffType::buff ? "Buff" : "Debuff"),
      .sourceCardId = card.id,
      .sourceName = card.name,
      .iconId = settingText(settings, "icon_id"),
      .durationMode = parseDurationMode(settingText(settings, "duration_mode").value_or("turn_based")),
      .remainingDuration = duration,
      .maxDuration = duration,
      .maxStacks = settingInt(settings, "max_stacks"),
      .canBeDispelled = true,
      .statModifiers = settingNumberMap(settings, "stats"),
      .manifestAtkModifiers = settingNumberMap(settings, "manifest_atk"),
      .manifestDefModifiers = settingNumberMap(settings, "manifest_def"),
      .visibleToEnemy = true,
      .appliedTurn = _gameState.turnNumber,
      .appliedBattlePhase = _gameState.turnNumber,
      .applyVfxId = settingText(settings, "vfx_apply"),
  };
}

void BuffDebuffEffectExecutor::executeBuff(const CardEffect& effect, const UnitRef& target, const CardModel& card) {
  if (!target) return _message("  → Buff fizzled: no valid target");
  const Json& settings = effect.value;
  if (!settings.is_object()) return _message("  → Buff applied (legacy - effect not fully configured)");

  // The mode is read again as text for the message, since the instance keeps only the parsed
  // value.
  const std::string modeText = settingText(settings, "duration_mode").value_or("turn_based");
  const std::optional<int> duration = settingInt(settings, "duration");
  BuffDebuffInstance buff = _instanceFrom(settings, card, BuffDebuffType::buff,
                                          parseBuffCategory(settingText(settings, "category").value_or("spiritual")));
  buff.grantedAbilities = textList(settings, "abilities");
  // Everything the message and the visual effect need is copied out now, because the instance is
  // moved into the unit below and must not be read afterwards.
  const std::string name = buff.name;
  const std::string stats = joined(statParts(buff.statModifiers), " (", ")");
  const std::string abilities = joined(buff.grantedAbilities, " [", "]");
  const std::string applyVfx = buff.applyVfxId.value_or("buff_apply");
  target->addBuff(std::move(buff));

  // Has to follow addBuff: the sync walks the unit's own lists and would otherwise miss the new
  // buff.
  _syncBuffDebuffOverlays(*target);
  _playAt(applyVfx, *target);
  _message(fmt::format("  → Applied {} to {}{}{}{}", name, target->card->name, stats, abilities,
                       durationPart(duration, modeText)));
  // The shield is an optional extra, handled last so that its "Also applied" line follows the
  // buff's own line.
  if (const Json* shield = settingMap(settings, "shield")) _applyBuffShield(*shield, *target, card);
}

void BuffDebuffEffectExecutor::_applyBuffShield(const Json& shield, UnitOnBoard& unit, const CardModel& card) {
  // A missing amount counts as 0, and with 0 or less neither a shield nor a message is added.
  const int amount = settingInt(shield, "amount").value_or(0);
  if (amount <= 0) return;
  const std::string typeName = settingText(shield, "shield_type").value_or("permanent");
  // Only "decaying" and "timed" are recognised; any other text gives a permanent shield.
  const ShieldType type = typeName == "decaying" ? ShieldType::decaying
                          : typeName == "timed"  ? ShieldType::timed
                                                 : ShieldType::permanent;
  // The shield starts full, with current and maximum value both at the amount. Its duration is
  // kept only for a timed shield: a decaying one with "duration" 3 still gets none.
  unit.addShield(ShieldInstance{
      .id = generateShieldId(_gameState.ids()),
      .type = type,
      .currentValue = amount,
      .maxValue = amount,
      .remainingDuration = type == ShieldType::timed ? settingInt(shield, "duration") : std::nullopt,
      .manifestFilter = settingTextList(shield, "manifest_filter"),
      .appliedBattlePhase = _gameState.turnNumber,
      .sourceCardId = card.id,
      .displayName = card.name,
  });
  _message(fmt::format("  → Also applied {} shield", amount));
}

void BuffDebuffEffectExecutor::executeDebuff(const CardEffect& effect, const UnitRef& target, const CardModel& card) {
  if (!target) return _message("  → Debuff fizzled: no valid target");
  const Json& settings = effect.value;
  if (!settings.is_object()) return _message("  → Debuff applied (legacy - effect not fully configured)");

  const std::string modeText = settingText(settings, "duration_mode").value_or("turn_based");
  const std::optional<int> duration = settingInt(settings, "duration");
  BuffDebuffInstance debuff = _instanceFrom(settings, card, BuffDebuffType::debuff,
                                            parseDebuffCategory(settingText(settings, "category").value_or("curse")));
  // These fields exist only for debuffs, so the shared builder leaves them out.
  debuff.removedAbilities = textList(settings, "removed_abilities");
  debuff.dotDamage = settingInt(settings, "dot_damage");
  debuff.dotManifest = settingText(settings, "dot_manifest");
  debuff.tickVfxId = settingText(settings, "vfx_tick");
  std::vector<std::string> parts = statParts(debuff.statModifiers);
  // Periodic damage is mentioned only when positive. An unset manifest is shown as "true" but
  // stays unset in the debuff, so a damage of 3 reads "3 true damage/tick".
  if (debuff.dotDamage.value_or(0) > 0)
    parts.push_back(fmt::format("{} {} damage/tick", *debuff.dotDamage, debuff.dotManifest.value_or("true")));
  // Stats, periodic damage and blocked abilities share one list, so the message shows them in that
  // order inside a single pair of brackets.
  if (!debuff.removedAbilities.empty()) parts.push_back(fmt::format("blocks: {}", join(debuff.removedAbilities, ", ")));
  // Copied before the move into the unit, as in executeBuff.
  const std::string name = debuff.name;
  const std::string applyVfx = debuff.applyVfxId.value_or("debuff_apply");
  target->addDebuff(std::move(debuff));

  _syncBuffDebuffOverlays(*target);
  _playAt(applyVfx, *target);
  _message(fmt::format("  → Applied {} to {}{}{}", name, target->card->name, joined(parts, " (", ")"),
                       durationPart(duration, modeText)));
}

void BuffDebuffEffectExecutor::executeCleanse(const CardEffect& effect, Player caster, const UnitRef& target,
                                              const CardModel& card) {
  if (!target) return _message("  → Cleanse fizzled: no valid target");
  // Only units of the caster's own side can be cleansed; executeDispel applies the opposite test.
  if (target->owner != caster) return _message("  → Cleanse fizzled: can only cleanse allies");

  // The default order matters under a limit: poison goes first, then disease, then curse.
  const auto categories = categoriesOf(effect.value, {"poison", "disease", "curse"}, parseDebuffCategory);
  const int limit = settingInt(effect.value, "max_removed").value_or(kUnlimitedRemovals);
  const int total = removeByCategories(categories, limit,
                                       [&](BuffDebuffCategory category) { return target->cleanseDebuffs(category); });

  if (total > 0) _syncBuffDebuffOverlays(*target);
  // The card's own impact effect takes precedence over the default, and it plays even when nothing
  // was removed.
  _playAt(card.impactVfxId().value_or("cleanse_light"), *target);
  _message(total == 0 ? fmt::format("  → {} had no debuffs to cleanse", target->card->name)
                      : fmt::format("  → Cleansed {} debuff(s) from {}", total, target->card->name));
}

void BuffDebuffEffectExecutor::executeDispel(const CardEffect& effect, Player caster, const UnitRef& target,
                                             const CardModel& card) {
  if (!target) return _message("  → Dispel fizzled: no valid target");
  if (target->owner == caster) return _message("  → Dispel fizzled: can only dispel enemies");

  // Suppose "max_removed" is 1 and the physical category yields two buffs: both are gone, the
  // total of 2 reaches the limit, and the spiritual and magical buffs stay.
  const auto categories = categoriesOf(effect.value, {"physical", "spiritual", "magical"}, parseBuffCategory);
  const int limit = settingInt(effect.value, "max_removed").value_or(kUnlimitedRemovals);
  const int total =
      removeByCategories(categories, limit, [&](BuffDebuffCategory category) { return target->dispelBuffs(category); });

  if (total > 0) _syncBuffDebuffOverlays(*target);
  _playAt(card.impactVfxId().value_or("dispel_dark"), *target);
  _message(total == 0 ? fmt::format("  → {} had no buffs to dispel", target->card->name)
                      : fmt::format("  → Dispelled {} buff(s) from {}", total, target->card->name));
}

// Grants immunity as a buff on an ally. The length comes from the effect's duration text rather
// than from its settings, which is why the instance is built here and not by _instanceFrom.
void BuffDebuffEffectExecutor::executeGrantImmunity(const CardEffect& effect, Player caster, const UnitRef& target,
                                                    const CardModel& card) {
  if (!target) return _message("  → Divine Intervention fizzled: no valid target");
  if (target->owner != caster) return _message("  → Divine Intervention fizzled: can only target allies");

  // These starting values hold when the duration is unset or "end_of_cycle": one battle-based
  // step. The mode, the number and the message suffix must change together in the branches below.
  DurationMode mode = DurationMode::battleBased;
  std::optional<int> duration = 1;
  std::string suffix = " until end of cycle";
  if (effect.duration == "permanent") {
    mode = DurationMode::permanent;
    duration.reset();
    suffix.clear();
  } else if (effect.duration && *effect.duration != "end_of_cycle") {
    mode = DurationMode::turnBased;
    // The text is expected to be a plain number of turns, so "3" gives 3; text that does not parse
    // gives 1.
    duration = effect_values::parseDecimalInt(*effect.duration).value_or(1);
    suffix = " for " + countedTurns(*duration);
  }

  // The protection rests entirely on the granted "damage_immune" ability: no shield is added and
  // no stat changes. The buff can be dispelled, and as a spiritual one it falls under the default
  // categories of executeDispel.
  target->addBuff(BuffDebuffInstance{
      .id = generateBuffDebuffId(_gameState.ids()),
      .type = BuffDebuffType::buff,
      .category = BuffDebuffCategory::spiritual,
      .name = std::string(kDivineProtection),
      .description = "This unit cannot take damage",
      .sourceCardId = card.id,
      .sourceName = card.name,
      .iconId = "buff_divine_protection",
      .durationMode = mode,
      .remainingDuration = duration,
      .maxDuration = duration,
      .canBeDispelled = true,
      .grantedAbilities = {"damage_immune"},
      .visibleToEnemy = true,
      .appliedTurn = _gameState.turnNumber,
      .appliedBattlePhase = _gameState.turnNumber,
      .applyVfxId = "divine_intervention",
  });
  _syncBuffDebuffOverlays(*target);
  _playAt(card.impactVfxId().value_or("divine_intervention"), *target);
  _message(fmt::format("  → {} gained Divine Protection (damage immunity{})", target->card->name, suffix));
  onLog("[DivineIntervention] Applied damage immunity to {}{}", target->card->name, suffix);
}

// Sends every buff and debuff the unit holds, not just the latest. Each overlay is addressed by
// the unit's instance id plus the buff's or debuff's id, the same pair clearBuffDebuffOverlays
// uses.
void BuffDebuffEffectExecutor::_syncBuffDebuffOverlays(const UnitOnBoard& unit) {
  onLog("[BuffDebuff] _syncBuffDebuffOverlays: unit={}, controller={}", unit.card->name,
        _overlays ? "present" : "NULL");
  if (!_overlays) return _log("[BuffDebuff]   -> Skipped: unitOverlayController is NULL");
  onLog("[BuffDebuff]   -> Syncing {} buffs, {} debuffs", unit.buffs.size(), unit.debuffs.size());
  for (const BuffDebuffInstance& buff : unit.buffs) {
    onLog("[BuffDebuff]   -> Creating buff overlay: {} ({}) iconId={}", buff.id, buff.name,
          buff.iconId.value_or("null"));
    // Without a stack limit the current count also serves as the maximum, so 2 stacks are passed
    // as 2 of 2.
    _overlays->updateBuffOverlay(unit.instanceId, buff.id, std::string(kBuffDebuffCategoryTable.name(buff.category)),
                                 buff.stacks, buff.maxStacks.value_or(buff.stacks), buff.iconId);
  }
  for (const BuffDebuffInstance& debuff : unit.debuffs) {
    onLog("[BuffDebuff]   -> Creating debuff overlay: {} ({}) iconId={}", debuff.id, debuff.name,
          debuff.iconId.value_or("null"));
    _overlays->updateDebuffOverlay(unit.instanceId, debuff.id,
                                   std::string(kBuffDebuffCategoryTable.name(debuff.category)), debuff.stacks,
                                   debuff.maxStacks.value_or(debuff.stacks), false, debuff.iconId);
  }
  onLog("[BuffDebuff]   -> Overlay sync complete. Total overlays: {}", _overlays->overlayCount());
}

void BuffDebuffEffectExecutor::_playAt(const std::string& effectId, const UnitOnBoard& unit) {
  // Plays at the cell where the unit stands at the moment of the call.
  if (_vfx) _vfx->playVfx(effectId, unit.position);
}

void BuffDebuffEffectExecutor::_message(std::string line) { _gameState.messages.push_back(std::move(line)); }

void BuffDebuffEffectExecutor::_log(const std::string& line) const {
  if (onLog) onLog(line);
}

// Takes the ids from the unit's current lists, so it must run while the unit still holds its buffs
// and debuffs; an overlay whose entry has already left those lists is not reached.
void clearBuffDebuffOverlays(UnitOverlayController* overlays, const UnitOnBoard& unit) {
  if (!overlays) return;
  for (const BuffDebuffInstance& buff : unit.buffs)
    overlays->removeOverlay(unit.instanceId, buff.id, UnitOverlayType::buff);
  // Debuff overlays are removed under the status type, not under a debuff type.
  for (const BuffDebuffInstance& debuff : unit.debuffs)
    overlays->removeOverlay(unit.instanceId, debuff.id, UnitOverlayType::status);
}

}  // namespace zv
