/*
 * Applies a card effect's spell damage to the board: to one chosen unit, to a group of units, or
 * to a cell and its neighbours. `execute` picks between the first two from the effect's keyword
 * and target, while `executeTileAreaDamage` is its own entry and reads extra numbers from the
 * effect's value map. All three paths skip spell-immune units, lower the amount by the manifest
 * defence, and take fallen units off the board only after their hits are reported. They change the
 * shared game state directly and append to its message list; effects and damage numbers appear
 * only when their stores were given. A removal is followed by the game-over check, which may end
 * the match.
 */
#include "game/orchestration/damage_effect_executor.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "game/core/rules/passive_ability_system.h"
#include "game/game_state.h"
#include "game/hitsplat/hitsplat_controller.h"

namespace zv {
namespace {

const char* flag(bool value) { return value ? "true" : "false"; }

// A null unit gives the text "null", so the log lines can be built before the target has been
// checked.
std::string nameOf(const UnitRef& unit) { return unit ? unit->card->name : "null"; }

// A card without stats counts as no structure, so area damage does not filter it out.
bool isStructureUnit(const UnitOnBoard& unit) { return unit.card->stats && unit.card->stats->isStructure; }

// What spell damage of `amount` deals to the unit: the amount less the unit's defence against the
// manifest, at least 1; without a manifest the amount unchanged (0 included).
int spellDamageDealt(const UnitOnBoard& unit, int amount, const std::optional<std::string>& manifest) {
  if (!manifest) return amount;
  // An amount of 5 against a defence of 2 deals 3; against a defence of 7 it deals 1, not -2. With
  // a manifest even an amount of 0 deals 1.
  return std::max(1, amount - unit.getEffectiveManifestDef(*manifest));
}

// Takes `dealt` off the unit's hit points (never below 0; a damage-immune unit keeps them) and lets
// the unit answer the hit. Shields and the general defence play no part.
void applySpellDamage(UnitOnBoard& unit, int dealt, const std::optional<std::string>& manifest) {
  // The inner limit stops a negative amount from healing, the outer one stops at zero: 8 dealt to
  // a unit with 3 hit points leaves 0.
  if (!unit.isDamageImmune()) unit.hp = std::max(0, unit.hp - std::max(0, dealt));
  // This runs for a damage-immune unit and for a hit of 0 as well, so the unit's answer depends on
  // being hit, not on losing hit points.
  unit.processOnDamaged(manifest ? std::optional<std::string_view>(*manifest) : std::nullopt);
}

// The trailing space belongs to the word, so the message reads "3 fire damage" with a manifest and
// "3 damage" without one, with no doubled space.
std::string manifestWord(const std::optional<std::string>& manifest) { return manifest ? *manifest + " " : ""; }

}  // namespace

// Asks the game state for a result and, when the match is over, announces it and switches the
// phase. Call it after removals, since it judges the board as it stands. The return value tells
// the caller whether play has ended.
bool endMatchIfOver(GameState& gameState) {
  const GameOverResult result = gameState.checkGameOver();
  if (!result.isOver) return false;
  // A draw has no winner but is over all the same: the match must not go on with both sides lost.
  gameState.messages.push_back(result.reason.value_or("Game Over!"));
  gameState.phase = GamePhase::gameOver;
  return true;
}

DamageEffectExecutor::DamageEffectExecutor(GameState& gameState, HitsplatController* hitsplats, VfxPlayer* vfx)
    : _gameState(gameState), _hitsplats(hitsplats), _vfx(vfx) {}

// The `zv::` prefix selects the free function; without it the name would find this member again
// and recurse without end.
std::optional<std::string> DamageEffectExecutor::getDamageManifest(const CardEffect& effect) {
  return zv::getDamageManifest(effect);
}

void DamageEffectExecutor::execute(const CardEffect& effect, Player caster, const UnitRef& target,
                                   const CardModel& card) {
  // An effect without a value counts as 0, which still deals 1 to each unit hit if the effect has
  // a manifest.
  const int amount = static_cast<int>(effect.effectiveIntValue().value_or(0));
  const std::string targetMode = effect.target.value_or("null");
  const EffectTarget targetKind = effect.targetKind();
  onLog("[SpellDamage] executeDamageEffect: value={}, effect.effect={}, effect.target={}, target={}", amount,
        effect.effect, targetMode, nameOf(target));

  const bool visibleOnly =
      effect.effect == EffectKeyword::damageAllVisibleEnemies || targetKind == EffectTarget::allVisibleEnemies;
  const bool everySide = targetKind == EffectTarget::allUnits;
  // The two narrower flags are folded in here so that one test opens the area path; they are then
  // passed on separately to choose which units it takes.
  const bool allEnemies = effect.effect == EffectKeyword::damageAllEnemies || targetKind == EffectTarget::allEnemies ||
                          visibleOnly || everySide;
  // The handle itself is part of the condition because the single-target path dereferences it
  // unchecked. A single-target kind without a unit therefore falls through to the area test or
  // fizzles.
  const bool single = (targetKind == EffectTarget::targetUnit || targetKind == EffectTarget::targetEnemyUnit ||
                       targetKind == EffectTarget::targetAlly) &&
                      target;

  const std::optional<std::string> manifest = getDamageManifest(effect);
  if (manifest) onLog("[SpellDamage]   -> Damage manifest: {}", *manifest);

  // The single target is tested first, so a chosen unit wins even when the effect's keyword names
  // all enemies.
  if (single) return _executeSingleTargetDamage(target, amount, card, manifest);
  if (allEnemies) return _executeAoeDamage(caster, amount, visibleOnly, everySide, targetMode, card, manifest);

  onLog("[SpellDamage] WARNING: No targeting mode matched for effect.target={}, target={}", targetMode, nameOf(target));
  onLog("[SpellDamage]   -> isSingleTarget={}, isAllEnemies={}", flag(single), flag(allEnemies));
  _message(fmt::format("  → Damage effect fizzled: unknown target type \"{}\"", targetMode));
}

void DamageEffectExecutor::_executeSingleTargetDamage(const UnitRef& unit, int amount, const CardModel& card,
                                                      const std::optional<std::string>& manifest) {
  const std::string& name = unit->card->name;
  // Immunity ends the effect here, before any visual, hit-point change or answer from the unit.
  if (PassiveAbilitySystem::hasImmunity(*unit)) {
    onLog("[SpellDamage]   -> Target {} is immune to spells!", name);
    return _message(fmt::format("  → {} is immune to spell effects!", name));
  }
  const std::string vfxId = card.impactVfxId().value_or("default_damage");
  onLog("[SpellDamage]   -> Playing VFX: {}", vfxId);
  if (_vfx) _vfx->playDamageVfx(vfxId, unit->position, std::nullopt);

  // Fixed before the hit, so log, message and damage number all show the same figure. A
  // damage-immune unit with 10 hit points can thus be reported as dealt 4 (10 → 10).
  const int dealt = spellDamageDealt(*unit, amount, manifest);
  if (manifest)
    onLog("[SpellDamage]   -> {} damage: {} - {} DEF = {}", *manifest, amount, unit->getEffectiveManifestDef(*manifest),
          dealt);
  const int before = unit->hp;
  applySpellDamage(*unit, dealt, manifest);
  const int after = unit->hp;
  onLog("[SpellDamage]   -> Dealt {} damage to {} ({} -> {})", dealt, name, before, after);
  _message(fmt::format("  → Dealt {} {}damage to {} ({} → {})", dealt, manifestWord(manifest), name, before, after));
  if (_hitsplats) {
    if (manifest)
      _hitsplats->showDamage(dealt, unit->position, unit->instanceId, HitsplatOptions{.manifest = manifest});
    else
      _hitsplats->showRawDamage(dealt, unit->position, unit->instanceId);
  }
  // Hit points stop at 0, so this is true exactly when none are left. A unit that survives needs
  // no game-over check.
  if (unit->hp < 1) {
    _message(fmt::format("  → {} was destroyed!", name));
    _gameState.removeUnit(unit);
    _checkGameOver();
  }
}

void DamageEffectExecutor::_executeAoeDamage(Player caster, int amount, bool visibleOnly, bool everySide,
                                             const std::string& targetMode, const CardModel& card,
                                             const std::optional<std::string>& manifest) {
  // A spell that strikes friend and foe takes every unit on the board, neutral ones too.
  std::vector<UnitRef> targets = everySide ? _gameState.unitList() : _gameState.getPlayerUnits(opponentOf(caster));
  // Structures are hit only when the effect's target text contains "structure". An effect without
  // a target carries the text "null" here and so spares them, also when it strikes both sides.
  if (targetMode.find("structure") == std::string::npos) {
    const auto removed = std::erase_if(targets, [](const UnitRef& unit) { return isStructureUnit(*unit); });
    if (removed > 0) onLog("[SpellDamage]   -> Filtering out {} structure(s) from AOE", removed);
  }
  if (visibleOnly) {
    const std::size_t total = targets.size();
    const PositionSet& visible = _gameState.getVisiblePositions(caster);
    // Only the unit's own `position` is looked up in the caster's vision.
    std::erase_if(targets, [&](const UnitRef& unit) { return visible.count(unit->position) == 0; });
    onLog("[SpellDamage]   -> Vision-based AOE: {} visible of {} total enemies", targets.size(), total);
    // Tested before the immune units are dropped, so this message means nothing was in sight;
    // visible but immune units lead to an area hit without targets instead.
    if (targets.empty()) return _message("  → No visible enemies to damage!");
  }
  const auto immune =
      std::erase_if(targets, [](const UnitRef& unit) { return PassiveAbilitySystem::hasImmunity(*unit); });
  if (immune > 0) onLog("[SpellDamage]   -> {} unit(s) are immune to spells", immune);

  // Every unit takes its hit before any of them leaves the board.
  const std::string vfxId = card.impactVfxId().value_or("explosion_shadow");
  std::vector<UnitRef> fallen;
  for (const UnitRef& unit : targets) {
    if (_vfx) _vfx->playDamageVfx(vfxId, unit->position, std::nullopt);
    const int dealt = spellDamageDealt(*unit, amount, manifest);
    const int before = unit->hp;
    applySpellDamage(*unit, dealt, manifest);
    _message(fmt::format("  → Dealt {} {}damage to {} ({} → {})", dealt, manifestWord(manifest), unit->card->name,
                         before, unit->hp));
    if (_hitsplats) {
      if (manifest)
        _hitsplats->showDamage(dealt, unit->position, unit->instanceId, HitsplatOptions{.manifest = manifest});
      else
        _hitsplats->showRawDamage(dealt, unit->position, unit->instanceId);
    }
    if (unit->hp < 1) fallen.push_back(unit);
  }
  // Removal waits for this second loop, so an early death cannot alter the board while later
  // targets are still being hit.
  for (const UnitRef& unit : fallen) {
    _message(fmt::format("  → {} was destroyed!", unit->card->name));
    _gameState.removeUnit(unit);
  }
  // One check after all removals judges both sides together, so a spell that fells the last of
  // each can end in a draw.
  _checkGameOver();
}

// Gives the centre first, then those neighbours that lie on the square board. On a side of 5, row
// 4 is kept and row 5 dropped. The centre itself is not checked, so the caller must pass a cell on
// the board.
std::vector<Position> DamageEffectExecutor::tileAreaCells(const Position& center, int boardSide) {
  std::vector<Position> cells{center};
  for (const Position& cell : center.allNeighbors()) {
    if (cell.row < 0 || cell.col < 0 || cell.row >= boardSide || cell.col >= boardSide) continue;
    cells.push_back(cell);
  }
  return cells;
}

bool DamageEffectExecutor::hasTileArea(const CardModel& card) {
  return std::any_of(card.effects.begin(), card.effects.end(),
                     [](const CardEffect& effect) { return effect.effect == EffectKeyword::damageTileArea; });
}

// Strikes the centre unit, then the centre's tile upgrade, then unit and upgrade on each
// surrounding cell; removals, vision and the game-over check follow in that order. No caster is
// passed, so units of either side are hit alike.
void DamageEffectExecutor::executeTileAreaDamage(const CardEffect& effect, const Position& center,
                                                 const CardModel& card) {
  // Anything but an object becomes an empty one, so every lookup below finds nothing and takes its
  // default.
  const Json valueMap = effect.valueMap && effect.valueMap->is_object() ? *effect.valueMap : Json::object();
  const int fire = static_cast<int>(effect.effectiveIntValue().value_or(3));
  const int crush = _mapInt(valueMap, "crush_damage", card).value_or(0);
  const int splash = _mapInt(valueMap, "splash_damage", card).value_or(1);
  const std::string splashType = _mapText(valueMap, "splash_damage_type", card).value_or("fire");
  onLog("[TileAreaDamage] Center={}, fire={}, crush={}, splash={}", center.toString(), fire, crush, splash);
  if (_vfx) _vfx->playDamageVfx(card.impactVfxId().value_or("meteor_impact"), center, std::nullopt);

  std::vector<UnitRef> fallen;
  // Lists a fallen unit once even if `unitAt` returns it for several cells of the area, so it is
  // announced and removed a single time.
  const auto note = [&fallen](const UnitRef& unit) {
    if (unit->hp < 1 && std::find(fallen.begin(), fallen.end(), unit) == fallen.end()) fallen.push_back(unit);
  };

  if (const UnitRef unit = _gameState.unitAt(center)) {
    const std::string& name = unit->card->name;
    if (PassiveAbilitySystem::hasImmunity(*unit)) {
      onLog("[TileAreaDamage] Center unit {} is immune", name);
      _message(fmt::format("  → {} is immune to spell effects!", name));
    } else {
      // Both parts count at least 1, so a hit on the centre unit always deals at least 2.
      const int firePart = std::max(1, fire - unit->getEffectiveManifestDef("fire"));
      // With fire 3, crush 0 and a fire defence of 1, the parts are 2 and 1, so the total is 3.
      const int crushPart = std::max(1, crush - unit->getEffectiveManifestDef("crush"));
      const int total = firePart + crushPart;
      const int before = unit->hp;
      if (!unit->isDamageImmune()) unit->hp = std::max(0, unit->hp - total);
      unit->processOnDamaged("fire");
      // The unit answers a crush hit only when the card carries crush damage; the minimum of 1
      // alone does not trigger it.
      if (crush > 0) unit->processOnDamaged("crush");
      onLog("[TileAreaDamage] Center hit {}: {} fire + {} crush = {} ({} -> {})", name, firePart, crushPart, total,
            before, unit->hp);
      _message(fmt::format("  → Meteor struck {} for {} fire + {} crush damage ({} → {})", name, firePart, crushPart,
                           before, unit->hp));
      if (_hitsplats)
        _hitsplats->showDamage(total, center, unit->instanceId, HitsplatOptions{.manifest = std::string("fire")});
      note(unit);
    }
  }

  // The read-only view is tested first, so a tile without an upgrade is never opened for editing.
  if (const Tile* seen = _gameState.getTile(center); seen && seen->upgrade) {
    Tile* tile = _gameState.editTile(center);
    const std::string shown = tile->upgrade->displayName();
    // Upgrades have no manifest defence here and no minimum per part: fire 3 and crush 0 make
    // exactly 3.
    const bool destroyed = tile->upgrade->takeDamage(fire + crush);
    const char* ending = destroyed ? " — destroyed!" : "";
    onLog("[TileAreaDamage] Center tile upgrade {} took {} damage{}", shown, fire + crush, ending);
    _message(fmt::format("  → {} took {} damage{}", shown, fire + crush, ending));
    if (destroyed) tile->upgrade.reset();
  }

  // Always set, so the minimum of 1 applies to every splash hit: 1 splash against a defence of 3
  // still deals 1.
  const std::optional<std::string> splashManifest = splashType;
  const std::vector<Position> area = tileAreaCells(center, _gameState.boardSize());
  // The centre came first; the splash reaches the rest.
  for (auto each = std::next(area.begin()); each != area.end(); ++each) {
    const Position& cell = *each;
    if (_vfx) _vfx->playDamageVfx("explosion_fire", cell, std::nullopt);
    // An immune unit is passed over without a message, but an upgrade on its cell is still struck
    // below.
    if (const UnitRef unit = _gameState.unitAt(cell); unit && !PassiveAbilitySystem::hasImmunity(*unit)) {
      const int dealt = spellDamageDealt(*unit, splash, splashManifest);
      const int before = unit->hp;
      applySpellDamage(*unit, dealt, splashManifest);
      const std::string& name = unit->card->name;
      onLog("[TileAreaDamage] Splash hit {}: {} {} ({} -> {})", name, dealt, splashType, before, unit->hp);
      _message(fmt::format("  → Meteor splash dealt {} {} damage to {} ({} → {})", dealt, splashType, name, before,
                           unit->hp));
      if (_hitsplats)
        _hitsplats->showDamage(dealt, cell, unit->instanceId, HitsplatOptions{.manifest = splashManifest});
      note(unit);
    }
    if (const Tile* seen = _gameState.getTile(cell); seen && seen->upgrade) {
      Tile* tile = _gameState.editTile(cell);
      if (tile->upgrade->takeDamage(splash)) {
        // The name has to be read before the reset destroys the upgrade.
        _message(fmt::format("  → {} destroyed by meteor splash!", tile->upgrade->displayName()));
        tile->upgrade.reset();
      }
    }
  }

  for (const UnitRef& unit : fallen) {
    _message(fmt::format("  → {} was destroyed!", unit->card->name));
    _gameState.removeUnit(unit);
  }
  // Upgrades and units may have gone: both sides see anew.
  _gameState.calculateVision(Player::player1);
  // Vision is worked out only after the removals and upgrade resets, or it would still count what
  // has just gone.
  _gameState.calculateVision(Player::player2);
  _checkGameOver();
}

// A missing or null entry is silently unset, a wrong type or a non-finite number is logged first;
// either way the caller's default applies.
std::optional<int> DamageEffectExecutor::_mapInt(const Json& valueMap, const std::string& key, const CardModel& card) {
  const auto found = valueMap.find(key);
  if (found == valueMap.end() || found->is_null()) return std::nullopt;
  if (!found->is_number() || (found->is_number_float() && !std::isfinite(found->get<double>()))) {
    onLog("[TileAreaDamage] Ignoring value_map \"{}\" of {}: not a number", key, card.id);
    return std::nullopt;
  }
  // Fractions are cut toward zero: 2.9 becomes 2 and -2.9 becomes -2.
  const double number = std::trunc(found->get<double>());
  // Clamping comes before the cast because converting a double outside the range of int is
  // undefined behaviour.
  return static_cast<int>(std::clamp(number, static_cast<double>(std::numeric_limits<int>::min()),
                                     static_cast<double>(std::numeric_limits<int>::max())));
}

// Follows the same rule as `_mapInt`: absent or null is unset without a word, a value that is not
// text is logged and then unset.
std::optional<std::string> DamageEffectExecutor::_mapText(const Json& valueMap, const std::string& key,
                                                          const CardModel& card) {
  const auto found = valueMap.find(key);
  if (found == valueMap.end() || found->is_null()) return std::nullopt;
  if (!found->is_string()) {
    onLog("[TileAreaDamage] Ignoring value_map \"{}\" of {}: not a text", key, card.id);
    return std::nullopt;
  }
  return found->get<std::string>();
}

// The result is dropped because this is the last step of each damage path, with nothing left to
// skip.
void DamageEffectExecutor::_checkGameOver() { endMatchIfOver(_gameState); }

void DamageEffectExecutor::_message(std::string line) { _gameState.messages.push_back(std::move(line)); }

void DamageEffectExecutor::_log(const std::string& line) const {
  if (onLog) onLog(line);
}

}  // namespace zv
