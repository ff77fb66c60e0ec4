/*
 * Carries out the battle-phase actions that are more than a plain move or attack: battle
 * abilities, the automatic nova and berserk turns, and the effects at the phase's end. Rule
 * systems decide what happens; this code applies or announces it through GameState, its messages
 * and the display controllers. The longer actions are coroutines, and after a wait they look at
 * the shared Lifetime mark before using the executor again, because dispose() may have run
 * meanwhile. Moves, attacks, auras and the game-over check are callbacks, skipped when unset.
 */
#include "game/orchestration/battle_action_executor.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "game/core/models/game_phase.h"
#include "game/core/rules/passive_ability_system.h"
#include "game/core/systems/berserk_system.h"
#include "game/core/systems/end_of_battle_phase_system.h"
#include "game/game_state.h"
#include "game/hitsplat/hitsplat_controller.h"
#include "game/log/game_action_log.h"
#include "game/orchestration/ports/match_animator.h"
#include "game/orchestration/turn_manager.h"
#include "vfx/vfx_controller.h"

namespace zv {

namespace {

// The status a unit must carry for executeAutoNovaAction to do anything.
constexpr const char* kAutoNovaStatus = "auto_nova";
constexpr const char* kFlameWaveCellEffect = "explosion_fire";
constexpr const char* kNovaImpactEffect = "fire_nova_impact";
constexpr const char* kNovaCellEffect = "explosion_fire";
// Played when the card names no debuff effect of its own.
constexpr const char* kDefaultDebuffEffect = "ability_debuff";

// The side the action log credits with a battle ability: player 1's units, and everyone else's.
Player battleActionLogSide(const UnitOnBoard& unit) {
  // A neutral unit has no owner and is therefore logged under player 2.
  return unit.owner == Player::player1 ? Player::player1 : Player::player2;
}

bool battleActionCellOnBoard(const Position& cell, int size) {
  // The board is square and counted from 0, so with size 5 the rows and columns 0 to 4 pass.
  return cell.row >= 0 && cell.col >= 0 && cell.row < size && cell.col < size;
}

// The debuff ability's own effect, "vfx_apply" of its value when that is an object, else of its
// value map; a value of another kind counts as absent.
std::optional<std::string> debuffApplyEffectId(const CardEffect& effect) {
  // Once value is an object it settles the matter: the value map is not consulted, even when value
  // has no "vfx_apply".
  const Json* settings = nullptr;
  if (effect.value.is_object()) {
    settings = &effect.value;
  } else if (effect.valueMap && effect.valueMap->is_object()) {
    settings = &*effect.valueMap;
  }
  if (settings == nullptr) return std::nullopt;
  const auto it = settings->find("vfx_apply");
  if (it == settings->end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

// The hitsplat, effect and animation pointers may be null, and each use tests them; without them
// the rules still run and only the display is missing. The log callback set in the body captures
// this, so it holds only while the executor stays at its address.
BattleActionExecutor::BattleActionExecutor(GameState& gameState, Scheduler& scheduler, TurnManager& turnManager,
                                           HitsplatController* hitsplatController, VfxController* vfxController,
                                           MatchAnimator* animationHelper, BerserkSystem& berserkSystem,
                                           EndOfBattlePhaseSystem& endOfBattlePhaseSystem)
    : gameState(gameState),
      turnManager(turnManager),
      hitsplatController(hitsplatController),
      vfxController(vfxController),
      animationHelper(animationHelper),
      berserkSystem(berserkSystem),
      endOfBattlePhaseSystem(endOfBattlePhaseSystem),
      _pauses(scheduler) {
  // The lookup's found and missing lines go where the executor's own lines go.
  _tokenCards.onLog = [this](const std::string& line) { _log(line); };
}

BattleActionExecutor::~BattleActionExecutor() { dispose(); }

// Ends the executor and wakes the actions waiting in _pauses. It takes effect once: after an
// explicit call, the destructor's own call returns at the mark.
void BattleActionExecutor::dispose() {
  if (_lifetime->ended) return;
  // First the mark, then the release: an action woken by the release sees it and stops.
  _lifetime->ended = true;
  _pauses.releaseAll();
}

// --- Battle abilities --------------------------------------------------------------------------------

BattleAbilityCheckResult BattleActionExecutor::canUseBattleAbility(const UnitRef& unit) const {
  return BattleAbilitySystem::canUseBattleAbility(*unit, gameState);
}

// Only healing is told apart here; an ability of any other kind is answered with the debuff
// targets. Abilities that aim at cells have their own queries, getBattleAbilityPlacements and
// getBattleAbilityLinePositions.
std::vector<UnitRef> BattleActionExecutor::getBattleAbilityTargets(const UnitRef& unit) const {
  const std::optional<BattleAbility> ability = BattleAbilitySystem::getBattleAbility(*unit);
  if (!ability) return {};
  if (ability->effect == EffectKeyword::healTarget)
    return BattleAbilitySystem::getValidHealTargets(*unit, gameState, *ability);
  return BattleAbilitySystem::getValidDebuffTargets(*unit, gameState, *ability);
}

// Unlike getBattleAbilityTargets, this does not look at the ability's effect keyword and asks for
// heal targets whatever it is.
std::vector<UnitRef> BattleActionExecutor::getBattleAbilityHealTargets(const UnitRef& unit) const {
  const std::optional<BattleAbility> ability = BattleAbilitySystem::getBattleAbility(*unit);
  if (!ability) return {};
  return BattleAbilitySystem::getValidHealTargets(*unit, gameState, *ability);
}

std::vector<Position> BattleActionExecutor::getBattleAbilityPlacements(const UnitRef& unit) const {
  if (!BattleAbilitySystem::hasBattleAbility(*unit)) return {};
  return BattleAbilitySystem::getValidTokenPlacements(*unit, gameState);
}

std::vector<Position> BattleActionExecutor::getBattleAbilityLinePositions(const UnitRef& unit) const {
  const std::optional<BattleAbility> ability = BattleAbilitySystem::getBattleAbility(*unit);
  if (!ability) return {};
  return BattleAbilitySystem::getValidLineAoePositions(*unit, gameState, *ability);
}

// Answers nothing on success and the reason as text on refusal. An executor that has ended also
// answers nothing, so an empty answer alone does not prove that the ability was used. Refusals by
// the two checks on phase and turn are only returned, while a refusal by the ability system also
// goes to the game's messages.
Task<std::optional<std::string>> BattleActionExecutor::useBattleAbility(UnitRef unit, CardRef cardToDiscard,
                                                                        std::optional<Position> targetPosition,
                                                                        std::optional<int> chosenCostAmount) {
  if (_lifetime->ended) co_return std::nullopt;
  if (gameState.phase != GamePhase::battlePhase) co_return "Can only use battle abilities during Battle Phase";
  // The null test comes first, since a null unit would pass the comparison while no unit has its
  // turn.
  if (!unit || turnManager.currentBattleUnit != unit) co_return "Not this unit's turn in battle phase";

  // The rules run here in one go, before anything is shown or awaited. The exception is a line
  // attack: the result only lists its cells, and _dealFlameWave deals the damage cell by cell.
  BattleAbilityResult result = BattleAbilitySystem::useBattleAbility(*unit, gameState, cardToDiscard, targetPosition,
                                                                     tokenLookup(), chosenCostAmount);
  if (!result.success) {
    gameState.messages.push_back(result.message);
    co_return result.message;
  }
  co_await _showAbilityUse(std::move(unit), std::move(result));
  co_return std::nullopt;
}

// Announces a successful use in a fixed order: messages and costs, then the summoned unit, then
// the heal or debuff on a target, and last the line attack. Each step depends only on what the
// result holds, so the parts of a mixed ability are shown one after another. The parameters are
// taken by value because the coroutine can outlive its caller's variables.
Task<void> BattleActionExecutor::_showAbilityUse(UnitRef unit, BattleAbilityResult result) {
  // A copy in the coroutine's own frame: the mark can still be read after the executor, and
  // _lifetime with it, is gone.
  const std::shared_ptr<Lifetime> lifetime = _lifetime;
  GameState& state = gameState;
  state.messages.push_back(result.message);
  if (state.actionLog) state.actionLog->logEffect(result.message, battleActionLogSide(*unit), unit->card);
  for (const CardRef& card : result.discardedCards) _message(fmt::format("  → Discarded {}", card->name));
  if (result.flowPaid > 0) _message(fmt::format("  → Paid {} Flow", result.flowPaid));
  if (result.hpSacrificed > 0) {
    _message(fmt::format("  → Sacrificed {} HP", result.hpSacrificed));
    if (hitsplatController != nullptr)
      hitsplatController->showRawDamage(result.hpSacrificed, unit->position, unit->instanceId);
  }

  if (result.summonedUnit) {
    // The token's arrival plays on its own; the turn goes on meanwhile.
    if (animationHelper != nullptr)
      animationHelper->playSummonVfx(result.summonedUnit->card, result.summonedUnit->position);
    // The new unit is already on the board, so sight and auras must take it into account before
    // the next action.
    _recalculateVision();
    if (onRecalculateAuras) onRecalculateAuras();
  }

  // Both values must be present, because _showHeal dereferences them without a test of its own.
  const bool actsOnAUnit = result.targetPosition && result.targetUnitId;
  if (result.healedAmount > 0 && actsOnAUnit) {
    co_await _showHeal(unit, result);
    if (lifetime->ended) co_return;
  }
  // A result that names a unit but neither healed nor summoned is treated as a debuff. A heal that
  // restored 0 HP comes this way too, and _showDebuff ends at once if the card has no
  // "apply_debuff" effect.
  if (result.healedAmount == 0 && actsOnAUnit && !result.summonedUnit) {
    co_await _showDebuff(unit, result);
    if (lifetime->ended) co_return;
  }
  if (!result.affectedPositions.empty()) co_await _dealFlameWave(std::move(unit), std::move(result.affectedPositions));
}

// Shows a heal without changing any HP: the effect sequence runs first and is awaited, then the
// healed amount appears over the target. A card with effect settings of its own plays the custom
// sequence; otherwise the standard one is used.
Task<void> BattleActionExecutor::_showHeal(UnitRef unit, BattleAbilityResult result) {
  const std::shared_ptr<Lifetime> lifetime = _lifetime;
  const Position caster = unit->position;
  const Position target = *result.targetPosition;
  // A unit healing itself gets the small effect, since a beam needs two different cells.
  const bool selfTarget = caster == target;
  if (vfxController != nullptr) {
    const CardEffect* effect = _findBattleAbilityEffect(*unit->card, "heal_target");
    const std::string karma = unit->card->karma;
    if (effect == nullptr || !effect->abilityVfxConfig || !effect->abilityVfxConfig->hasSettings()) {
      const std::string size = selfTarget ? "small" : "beam";
      co_await vfxController->playHealAbilitySequence(caster, size, karma, target);
    } else {
      const std::string defaultEffect = selfTarget ? "ability_heal_small" : "ability_heal_beam";
      const Json configuration = effect->abilityVfxConfig->toVfxConfigMap();
      co_await vfxController->playCustomAbilitySequence(caster, defaultEffect, karma, target, configuration);
    }
    // The sequence may have outlasted the executor, and the next line reads one of its members.
    if (lifetime->ended) co_return;
  }
  if (hitsplatController != nullptr) hitsplatController->showHealing(result.healedAmount, target, *result.targetUnitId);
}

Task<void> BattleActionExecutor::_showDebuff(UnitRef unit, BattleAbilityResult result) {
  const CardEffect* effect = _findBattleAbilityEffect(*unit->card, "apply_debuff");
  if (effect == nullptr) co_return;
  const Position caster = unit->position;
  const Position target = *result.targetPosition;
  const std::optional<std::string> effectId = debuffApplyEffectId(*effect);
  if (!effectId) {
    if (vfxController != nullptr) vfxController->play(kDefaultDebuffEffect, target);
    // play() is not awaited, so this pause gives the default effect its time on screen. A card's
    // own effect needs none, as its sequence is awaited below. Nothing of the executor is used
    // after the wait, and _showAbilityUse makes the lifetime check itself.
    const auto paused = _pause(kDefaultDebuffPauseMs);
    co_await paused;
    co_return;
  }
  onLog("[BattleAbility] Playing debuff VFX: {} from {} to {}", *effectId, caster.toString(), target.toString());
  if (vfxController == nullptr) co_return;
  const std::string karma = unit->card->karma;
  co_await vfxController->playAbilitySequence(caster, karma, *effectId, target);
}

// Strikes the cells in the order given, with a pause between them. Units that fall are gathered
// and leave the board only after the last cell; then sight is recalculated and the game-over check
// runs on the final board.
Task<void> BattleActionExecutor::_dealFlameWave(UnitRef unit, std::vector<Position> cells) {
  const std::shared_ptr<Lifetime> lifetime = _lifetime;
  GameState& state = gameState;
  const std::optional<BattleAbility> ability = BattleAbilitySystem::getBattleAbility(*unit);
  // The fallback of 2 fire damage, to enemies only, applies when the unit no longer reports a
  // battle ability.
  const int damage = ability ? ability->lineDamage() : 2;
  const std::string damageType = ability ? ability->lineDamageType() : std::string("fire");
  const bool hitsFriendly = ability && ability->hitsFriendly();

  std::vector<UnitRef> destroyed;
  for (std::size_t index = 0; index < cells.size(); ++index) {
    const Position cell = cells[index];
    if (vfxController != nullptr) vfxController->playDamage(kFlameWaveCellEffect, cell);
    const UnitRef hit = state.unitAt(cell);
    // A felled unit stays on the board until the wave is over, so the HP test keeps it from being
    // struck again on a later cell. A large unit that survives is struck on each listed cell it
    // covers.
    if (hit && hit->hp > 0 && (hitsFriendly || hit->owner != unit->owner)) {
      // Defence lowers the blow but never below 1, and 999 is the ceiling: damage 2 against
      // defence 1 gives 1, and against defence 5 gives -3, raised to 1.
      const int amount = std::max(1, std::min(999, damage - hit->getEffectiveManifestDef(damageType)));
      if (!hit->isDamageImmune()) hit->hp = std::max(0, hit->hp - amount);
      // The "before" figure is the HP left plus the damage, not the HP the unit had: a blow
      // larger than what was left reads as if the unit had had it all.
      _message(fmt::format("  Flame Wave dealt {} {} damage to {} ({} → {})", amount, damageType, hit->card->name,
                           hit->hp + amount, hit->hp));
      if (hitsplatController != nullptr)
        hitsplatController->showDamage(amount, cell, hit->instanceId, HitsplatOptions{.manifest = damageType});
      if (hit->hp < 1 && std::find(destroyed.begin(), destroyed.end(), hit) == destroyed.end())
        destroyed.push_back(hit);
    }
    // There is no pause after the last cell, because the longer action pause follows the removals.
    if (index + 1 < cells.size()) {
      const auto paused = _pause(kFlameWaveCellPauseMs);
      co_await paused;
      if (lifetime->ended) co_return;
    }
  }
  // Removing the fallen only now keeps unitAt answering from the same set of units for the whole
  // wave.
  for (const UnitRef& victim : destroyed) {
    _message(fmt::format("  → {} was destroyed by Flame Wave!", victim->card->name));
    state.removeUnit(victim);
  }
  const auto paused = _pause(kActionPauseMs);
  co_await paused;
  if (lifetime->ended) co_return;
  _recalculateVision();
  if (onCheckGameOver) onCheckGameOver();
}

// --- Automatic battle turns ----------------------------------------------------------------------------

Task<void> BattleActionExecutor::executeAutoNovaAction(UnitRef unit) {
  const std::shared_ptr<Lifetime> lifetime = _lifetime;
  if (lifetime->ended || !unit->hasStatus(kAutoNovaStatus)) co_return;
  GameState& state = gameState;
  _message(fmt::format("{} erupts with flame!", unit->card->name));
  const auto paused = _pause(kActionPauseMs);
  co_await paused;
  if (lifetime->ended) co_return;

  if (vfxController != nullptr) vfxController->playDamage(kNovaImpactEffect, unit->position);
  std::vector<UnitRef> destroyed;
  const int size = state.boardSize();
  // The four sides first, then the diagonals.
  for (const Position& cell : unit->position.allNeighbors()) {
    // At the edge some neighbours do not exist: a unit in a corner has eight neighbours by
    // arithmetic but only three on the board.
    if (!battleActionCellOnBoard(cell, size)) continue;
    _burnNovaCell(*unit, cell, destroyed);
  }
  // Removal waits until all cells have burned, since _burnNovaCell looks in this list to see whom
  // the nova has already felled.
  for (const UnitRef& victim : destroyed) {
    _message(fmt::format("  → {} was destroyed by fire nova!", victim->card->name));
    state.removeUnit(victim);
  }
  _recalculateVision();
  unit->hasMoved = true;
  unit->hasAttacked = true;
  if (onCheckGameOver) onCheckGameOver();
}

// Burns one cell: first the unit on it, then the tile's upgrade. Fallen units are added to
// destroyed for the caller to remove, while a destroyed upgrade is cleared here at once.
void BattleActionExecutor::_burnNovaCell(const UnitOnBoard& nova, const Position& cell,
                                         std::vector<UnitRef>& destroyed) {
  GameState& state = gameState;
  if (vfxController != nullptr) vfxController->play(kNovaCellEffect, cell);
  const UnitRef hit = state.unitAt(cell);
  // Two neutral units stand on the same side. A large unit next to the nova on several cells burns
  // on each of them, but one that this nova has already felled is not struck again.
  const bool alreadyFelled = hit && std::find(destroyed.begin(), destroyed.end(), hit) != destroyed.end();
  if (hit && !alreadyFelled && hit->owner != nova.owner && !PassiveAbilitySystem::hasImmunity(*hit)) {
    // The base damage is 1 and so is the minimum, so ordinary defence changes nothing: defence 0
    // gives 1, and defence 3 gives -2, raised to 1. Only a negative defence would add to it, -2
    // giving 3.
    const int damage = std::max(1, 1 - hit->getEffectiveManifestDef("fire"));
    // Taken before the blow so that the line shows the real HP on both sides of the arrow; for a
    // damage-immune unit the two figures are equal.
    const int before = hit->hp;
    if (!hit->isDamageImmune()) hit->hp = std::max(0, hit->hp - damage);
    const std::string line =
        fmt::format("Fire nova dealt {} fire damage to {} ({} → {})", damage, hit->card->name, before, hit->hp);
    _log("  " + line);
    _message("  → " + line);
    if (hitsplatController != nullptr)
      hitsplatController->showDamage(damage, cell, hit->instanceId, HitsplatOptions{.manifest = "fire"});
    if (hit->hp < 1) destroyed.push_back(hit);
  }
  // The upgrade is struck whatever happened to the unit above, even on a cell with no unit or a
  // friendly one. The tile is looked at through getTile first, and editTile is called only when
  // there is an upgrade to change.
  if (const Tile* seen = state.getTile(cell); seen != nullptr && seen->upgrade) {
    Tile* tile = state.editTile(cell);
    const std::string label = tile->upgrade->displayName();
    // A true answer means that the upgrade is used up, so the tile lets go of it.
    if (tile->upgrade->takeDamage(1)) {
      _message(fmt::format("  → {} destroyed by fire nova!", label));
      tile->upgrade.reset();
    }
  }
}

// Plays a turn that BerserkSystem chooses: move, attack, both, or wait. The moving and attacking
// are done by onMove and onAttack, and the lifetime is checked after each because both are
// awaited.
Task<void> BattleActionExecutor::executeBerserkAction(UnitRef unit) {
  const std::shared_ptr<Lifetime> lifetime = _lifetime;
  if (lifetime->ended || !BerserkSystem::isBerserked(*unit)) co_return;
  GameState& state = gameState;
  const std::string name = unit->card->name;
  _message(name + (unit->hasStatus(kFeralStatus) ? " goes FERAL!" : " goes BERSERK!"));
  // Decided on the board as it stands before the pause, and not decided anew afterwards.
  const BerserkActionResult decision = berserkSystem.decideAction(*unit, state);
  const auto paused = _pause(kActionPauseMs);
  co_await paused;
  if (lifetime->ended) co_return;

  // What the move and the attack answer is not read: a refused one simply does not happen.
  const bool moves = decision.type == BerserkActionType::move || decision.type == BerserkActionType::moveAndAttack;
  if (moves && decision.moveTarget && onMove) {
    co_await onMove(unit, *decision.moveTarget);
    if (lifetime->ended) co_return;
    // Only a unit without an owner changes what the neutral side sees.
    if (!unit->owner) state.calculateNeutralVision();
  }
  if (decision.type == BerserkActionType::attack && decision.attackTarget && onAttack) {
    co_await onAttack(unit, decision.attackTarget);
    if (lifetime->ended) co_return;
  }
  // The target may have fallen while the unit was on its way.
  if (decision.type == BerserkActionType::moveAndAttack && decision.attackTarget && decision.attackTarget->hp > 0 &&
      onAttack) {
    co_await onAttack(unit, decision.attackTarget);
    if (lifetime->ended) co_return;
  }
  if (decision.type == BerserkActionType::wait) _message(fmt::format("{} seethes with rage!", name));
  // Set whatever came of the decision, waiting and refused moves included, so that the unit counts
  // as having acted.
  unit->hasMoved = true;
  unit->hasAttacked = true;
}

// --- The end of the battle phase ---------------------------------------------------------------------

Task<void> BattleActionExecutor::processEndOfBattlePhaseEffects() {
  const std::shared_ptr<Lifetime> lifetime = _lifetime;
  if (lifetime->ended) co_return;
  GameState& state = gameState;
  const EndOfBattlePhaseResult result = endOfBattlePhaseSystem.processEndOfBattlePhaseEffects(state.unitList());
  // With nothing healed and nothing damaged there is nothing to show, and the phase ends without a
  // pause.
  if (result.healedByUnit.empty() && result.damageByUnit.empty()) co_return;

  // Healing comes before damage, so a unit that has both is still on the board when its healing is
  // shown.
  for (const auto& [instanceId, amount] : result.healedByUnit) {
    const UnitRef unit = _findUnitByInstanceId(instanceId);
    // An id that no longer leads to a unit on the board is passed over.
    if (!unit) continue;
    if (amount > 0 && hitsplatController != nullptr)
      hitsplatController->showHealing(amount, unit->position, instanceId);
    if (const auto effect = result.vfxByUnit.find(instanceId);
        effect != result.vfxByUnit.end() && vfxController != nullptr) {
      vfxController->play(effect->second, unit->position);
    }
  }
  for (const auto& [instanceId, amount] : result.damageByUnit) {
    const UnitRef unit = _findUnitByInstanceId(instanceId);
    if (!unit) continue;
    if (hitsplatController != nullptr) hitsplatController->showRawDamage(amount, unit->position, instanceId);
    // Survivors are done once their damage is shown; the removal and death entry below are for
    // units at 0 HP or less.
    if (unit->hp > 0) continue;
    state.removeUnit(unit);
    state.messages.push_back(fmt::format("{} was destroyed!", unit->card->name));
    if (state.actionLog) state.actionLog->logDeath(unit->card->name, battleActionLogSide(*unit), unit->card);
  }
  for (const std::string& line : result.messages) state.messages.push_back(line);

  const auto paused = _pause(kActionPauseMs);
  co_await paused;
  if (lifetime->ended) co_return;
  // Healing cannot fell a unit, so the check is needed only when there was damage.
  if (!result.damageByUnit.empty() && onCheckGameOver) onCheckGameOver();
}

// --- Token cards ---------------------------------------------------------------------------------

void BattleActionExecutor::registerTokenCards(const std::vector<CardRef>& cards) {
  for (const CardRef& card : cards) {
    if (!card || !card->isToken()) continue;
    onLog("[BattleActionExecutor] Registered token: {}", card->id);
    _tokenCards.add(card);
  }
}

CardRef BattleActionExecutor::_getTokenCard(const std::string& tokenId) const {
  return _tokenCards.getTokenCard(tokenId);
}

// --- Helpers -------------------------------------------------------------------------------------

const CardEffect* BattleActionExecutor::_findBattleAbilityEffect(const CardModel& card, const std::string& action) {
  for (const CardEffect& effect : card.effects) {
    if (effect.trigger == EffectTrigger::battleAbility && effect.effect == action) return &effect;
  }
  return nullptr;
}

UnitRef BattleActionExecutor::_findUnitByInstanceId(const std::string& instanceId) const {
  return gameState.unitById(instanceId);
}

void BattleActionExecutor::_message(std::string line) { gameState.messages.push_back(std::move(line)); }

// Both sides are done each time, because a unit that arrives or falls can change what either
// player sees. Neutral sight is not included; executeBerserkAction refreshes it after a neutral
// unit's move.
void BattleActionExecutor::_recalculateVision() {
  gameState.calculateVision(Player::player1);
  gameState.calculateVision(Player::player2);
}

void BattleActionExecutor::_log(const std::string& line) const {
  // The callback may be unset, and the line is then dropped.
  if (onLog) onLog(line);
}

}  // namespace zv
