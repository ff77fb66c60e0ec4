/*
 * Turns an "apply shield" effect into a shield on one unit. `execute` gathers the amount, type,
 * duration and grants from the effect's value, adds the effect's stat changes to the grants, and
 * drops the effect if the amount or target will not do. `applyToUnit` then builds the shield, adds
 * it to the unit, and refreshes the overlay, the visual effect and the message log. The overlay
 * and effect stores may be null, in which case only those steps are skipped.
 */
#include "game/orchestration/shield_effect_executor.h"

#include <array>
#include <cctype>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "core/text/format.h"
#include "game/chain/effect_action_support.h"
#include "game/chain/effect_settings.h"
#include "game/core/models/shield.h"
#include "game/game_state.h"
#include "game/orchestration/stat_display_names.h"
#include "vfx/unit_overlay_controller.h"

namespace zv {
namespace {

std::string capitalized(std::string text) {
  // `std::toupper` is undefined for negative values, which a plain `char` can hold, hence the cast
  // to unsigned first.
  if (!text.empty()) text.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(text.front())));
  return text;
}

// Adds to what is already there, so a granted stat of 2 from the value and a change of 1 from
// `stat_mods` end as 3.
void addTo(StatMap& map, const std::string& key, int value) { map[key] += value; }

// Any other text, a misspelt type included, gives a permanent shield.
ShieldType shieldTypeOf(const std::string& text) {
  if (text == "decaying") return ShieldType::decaying;
  if (text == "timed") return ShieldType::timed;
  return ShieldType::permanent;
}

}  // namespace

ShieldEffectExecutor::ShieldEffectExecutor(GameState& gameState, VfxPlayer* vfx, UnitOverlayController* overlays)
    : _gameState(gameState), _vfx(vfx), _overlays(overlays) {}

void ShieldEffectExecutor::execute(const CardEffect& effect, const UnitRef& target, const CardModel& card) {
  const std::string targetMode = effect.target.value_or("null");
  const EffectTarget targetKind = effect.targetKind();
  onLog("[ShieldEffect] executeApplyShieldEffect: effect.target={}, target={}", targetMode,
        target ? target->card->name : "null");

  int amount = 0;
  std::string shieldType = "permanent";
  std::optional<int> duration;
  std::optional<std::vector<std::string>> manifestFilter;
  StatMap grantedStats;
  StatMap grantedManifestAtk;
  StatMap grantedManifestDef;
  std::vector<std::string> grantedAbilities;

  const Json options = effect.effectiveValue();
  // A bare integer is the amount alone: 5 means a permanent shield of 5 with no grants. A value
  // that is neither an integer nor a map, such as 2.5, leaves the amount at 0 and the shield
  // fizzles below.
  if (options.is_number_integer()) {
    amount = options.get<int>();
  } else if (options.is_object()) {
    amount = settingInt(options, "amount").value_or(0);
    shieldType = settingText(options, "shield_type").value_or("permanent");
    duration = settingInt(options, "duration");
    manifestFilter = settingTextList(options, "manifest_filter");
    grantedStats = settingNumberMap(options, "granted_stats");
    grantedManifestAtk = settingNumberMap(options, "granted_manifest_atk");
    grantedManifestDef = settingNumberMap(options, "granted_manifest_def");
    grantedAbilities = settingTextList(options, "granted_abilities").value_or(std::vector<std::string>{});
  }

  if (effect.statMods) {
    const auto& changes = effect.statMods->statChanges;
    onLog("[ShieldEffect]   -> Found stat_mods with {} stat changes", changes.size());
    for (const auto& [key, change] : changes) {
      // Skipped because `addTo` would otherwise create an entry holding 0.
      if (change == 0) continue;
      const int value = static_cast<int>(change);
      // The suffix picks the map and is cut off to leave the manifest's name: "slashAtk" with 2
      // becomes "slash" with 2 in the attack grants. The match is case-sensitive, so a plain "atk"
      // counts as an ordinary stat.
      if (key.ends_with("Atk"))
        addTo(grantedManifestAtk, key.substr(0, key.size() - 3), value);
      else if (key.ends_with("Def"))
        addTo(grantedManifestDef, key.substr(0, key.size() - 3), value);
      else
        addTo(grantedStats, key, value);
    }
  }

  // Tested before the target, so an effect with neither a usable amount nor a target reports the
  // amount.
  if (amount <= 0) {
    _log("[ShieldEffect]   -> Shield fizzled: amount <= 0");
    return _gameState.messages.push_back("  → Shield fizzled: invalid amount");
  }
  // Other target kinds end here without a message to the player.
  if (targetKind != EffectTarget::targetAlly && targetKind != EffectTarget::targetUnit) return;
  if (!target) return _gameState.messages.push_back("  → Shield fizzled: no valid target");
  applyToUnit(*target, duration, grantedAbilities, grantedManifestAtk, grantedManifestDef, grantedStats, manifestFilter,
              amount, shieldType, card);
}

// Does not check the amount itself; `execute` only calls it with one above 0.
void ShieldEffectExecutor::applyToUnit(UnitOnBoard& unit, std::optional<int> duration,
                                       const std::vector<std::string>& grantedAbilities,
                                       const StatMap& grantedManifestAtk, const StatMap& grantedManifestDef,
                                       const StatMap& grantedStats,
                                       const std::optional<std::vector<std::string>>& manifestFilter, int amount,
                                       const std::string& shieldType, const CardModel& card) {
  const ShieldType type = shieldTypeOf(shieldType);
  ShieldInstance shield{
      .id = generateShieldId(_gameState.ids()),
      .type = type,
      .currentValue = amount,
      .maxValue = amount,
      .remainingDuration = type == ShieldType::timed ? duration : std::nullopt,
      .manifestFilter = manifestFilter,
      .appliedBattlePhase = _gameState.turnNumber,
      .sourceCardId = card.id,
      .displayName = card.name,
      .grantedStats = grantedStats,
      .grantedManifestAtk = grantedManifestAtk,
      .grantedManifestDef = grantedManifestDef,
      .grantedAbilities = grantedAbilities,
  };
  // Copied now because the shield is moved into the unit on the next line, after which its id can
  // no longer be relied on.
  const std::string shieldId = shield.id;
  unit.addShield(std::move(shield));
  if (_overlays) _overlays->updateShieldOverlay(unit.instanceId, shieldId, amount, amount);
  // The card's own impact effect wins over the common shield effect.
  if (_vfx) _vfx->playVfx(card.impactVfxId().value_or("shield_apply"), unit.position);

  // A negative grant keeps its sign after the plus: "+-1 Slash ATK".
  std::vector<std::string> grants;
  // Zeros are filtered again because the maps read from the effect's value may contain them.
  for (const auto& [stat, value] : grantedStats)
    if (value != 0) grants.push_back(fmt::format("+{} {}", value, statDisplayName(stat)));
  for (const auto& [manifest, value] : grantedManifestAtk)
    if (value != 0) grants.push_back(fmt::format("+{} {} ATK", value, capitalized(manifest)));
  for (const auto& [manifest, value] : grantedManifestDef)
    if (value != 0) grants.push_back(fmt::format("+{} {} DEF", value, capitalized(manifest)));
  if (!grantedAbilities.empty()) grants.push_back(join(grantedAbilities, ", "));

  const std::string& name = unit.card->name;
  // A shield of 3 granting 2 slash attack reads "Applied 3 shield to", the unit's name, then "(+2
  // Slash ATK)". Without grants the brackets are left out.
  std::string message = fmt::format("  → Applied {} shield to {}", amount, name);
  if (!grants.empty()) message += fmt::format(" ({})", join(grants, ", "));
  _gameState.messages.push_back(std::move(message));
  onLog("[ShieldEffect]   -> Applied {} {} shield to {}", amount, shieldType, name);
}

void ShieldEffectExecutor::_log(const std::string& line) const {
  if (onLog) onLog(line);
}

}  // namespace zv
