/*
 * Resolves one unit attacking another, from the refusal checks to the death handling, in an
 * instant form and an animated one. Both forms run _declare, _hit and _afterBlow in that order and
 * share the numbers through one ResolvedAttack. _declare opens the response windows and fixes
 * damage, counter and thorns before any hp is lost to the blow, so later steps read stored results
 * rather than recompute them. _hit lands the blow and _afterBlow plays out its consequences, each
 * step testing for itself whether it still applies. Rules state lives in GameState and the units;
 * hitsplats, animation and pulses only present it.
 */
#include "game/orchestration/combat_executor.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "core/math/saturating.h"
#include "game/ai/ai_board_view.h"
#include "game/chain/chain_controller.h"
#include "game/chain/effect_settings.h"
#include "game/core/rules/combat_system.h"
#include "game/core/rules/passive_ability_system.h"
#include "game/core/systems/combat_trigger_system.h"
#include "game/game_state.h"
#include "game/hitsplat/hitsplat_controller.h"
#include "game/orchestration/ports/match_animator.h"
#include "game/orchestration/ports/player_pulse_sink.h"
#include "game/orchestration/turn_manager.h"

namespace zv {

namespace {

// Used when a steal-gold effect has no value map, or has one without an "amount".
constexpr int kDefaultStolenGold = 2;
// Fallback manifest for a basic attack whose damage breakdown is empty, and for a counter by a
// defender that has no manifest to strike back with.
constexpr std::string_view kPhysical = "physical";

// The manifest a defender strikes back with: its first basic-attack manifest when it attacks with
// manifests, else none.
std::optional<std::string> counterManifestOf(const UnitOnBoard& defender) {
  if (defender.manifestAtk.empty() || defender.basicAttackManifests.empty()) return std::nullopt;
  return defender.basicAttackManifests.front();
}

// Read for both sides: the defender's value lowers the attack, the attacker's value lowers the
// counter.
int auraReductionOf(const UnitOnBoard& unit) { return unit.bonuses[BonusSource::aura].damageReduction; }

}  // namespace

// The working values of one attack, kept together from the first window to the deaths. Shared
// with the hit callback, which the attack animation may hold until its impact.
struct CombatExecutor::ResolvedAttack {
  UnitRef attacker;
  UnitRef defender;
  std::string manifest;
  // Set by the attack window or by the champion window. It stops the damage, lifesteal and on-hit
  // effects, but neither the counter nor the thorns look at it.
  bool prevented = false;
  int damage = 0;  // after the attack count and the defender's aura, before its shields
  // What is left after shields. On a prevented attack it still equals damage, so test prevented as
  // well before treating it as dealt.
  int finalDamage = 0;
  int blocked = 0;
  int attackCount = 1;
  // Already lowered by the attacker's aura, but not yet by the attacker's shields, which are
  // applied when the counter lands.
  int counter = 0;
  bool firstStrike = false;
  bool lifesteal = false;
  WhenAttackedResult whenAttacked;
  Position attackerCell;
  Position defenderCell;
  // Set on entry to _hit, so the animation's impact callback and the call that follows the
  // animation cannot both land the blow.
  bool hitDone = false;
};

// Hitsplats, animator and pulses are null-checked before each use here, so an attack can be
// resolved with no presentation attached.
CombatExecutor::CombatExecutor(GameState& gameState, Scheduler& scheduler, const TurnManager& turnManager,
                               ChainController& chainController, HitsplatController* hitsplats, VfxPlayer* vfx,
                               MatchAnimator* animator, OnKillSystem& onKillSystem, OnDeathSystem& onDeathSystem,
                               ItemSystemExecutor& itemSystemExecutor, UnitOverlayController* overlays,
                               PlayerPulseSink* pulses)
    : _gameState(gameState),
      _scheduler(scheduler),
      _turnManager(turnManager),
      _chainController(chainController),
      _hitsplats(hitsplats),
      _vfx(vfx),
      _animator(animator),
      _onKillSystem(onKillSystem),
      _onDeathSystem(onDeathSystem),
      _itemSystemExecutor(itemSystemExecutor),
      _overlays(overlays),
      _pulses(pulses) {}

CombatExecutor::~CombatExecutor() { dispose(); }

void CombatExecutor::dispose() { _timers.cancelAll(); }

// --- Checks ----------------------------------------------------------------------------------------

std::optional<std::string> CombatExecutor::_check(const UnitOnBoard& attacker, const UnitOnBoard& defender) const {
  // A feral unit turns on anyone, whoever's turn it is; a neutral one belongs to nobody.
  const bool feral = attacker.feralBehavior.has_value();
  // The checks run from ownership to phase to turn, and the first that fails supplies the text. A
  // feral or ownerless attacker skips the ownership tests but must still pass the last two.
  const Player current = _gameState.currentPlayer;
  if (attacker.owner && !feral && *attacker.owner != current) return "Not your unit";
  // An owned attacker that gets here belongs to the current player, so this means "same side". A
  // defender without an owner never equals the current player and can be attacked.
  if (!feral && attacker.owner && defender.owner == current) return "Cannot attack your own units";
  if (_gameState.phase != GamePhase::battlePhase) return "Can only attack during Battle Phase";
  // Compares addresses, so the caller must pass the very unit object the turn manager holds, not a
  // copy with the same id.
  if (_turnManager.currentBattleUnit.get() != &attacker) return "Not this unit's turn in battle phase";
  return std::nullopt;
}

// Looks the unit up by id and compares the result with the reference held, so a different unit
// found under that id does not count as this one.
bool CombatExecutor::_isOnBoard(const UnitRef& unit) const { return _gameState.unitById(unit->instanceId) == unit; }

bool CombatExecutor::_bothOnBoard(const UnitRef& attacker, const UnitRef& defender) const {
  return _isOnBoard(attacker) && _isOnBoard(defender);
}

// Closes an attack that a response window cut short. If both units are gone, the log names the
// attacker. An attacker still standing has spent its attack even though no blow landed, and auras
// are recalculated before the game-over check.
void CombatExecutor::_endAfterRemoval(const UnitRef& attacker, const UnitRef& defender, std::string_view window) {
  const UnitRef& gone = _isOnBoard(attacker) ? defender : attacker;
  onLog("[Attack] {} left the board in the {} window - the attack goes no further", gone->card->name, window);
  if (_isOnBoard(attacker)) attacker->hasAttacked = true;
  if (onRecalculateAuras) onRecalculateAuras();
  if (onCheckGameOver) onCheckGameOver();
}

// --- The attack ------------------------------------------------------------------------------------

// Both forms resolve the attack alike, step by step; the animated form only waits for the attack
// and death animations in between, so a peer applying the instant form ends where the acting
// machine did.
std::shared_ptr<CombatExecutor::ResolvedAttack> CombatExecutor::_declare(const UnitRef& attacker,
                                                                         const UnitRef& defender,
                                                                         const std::optional<std::string>& manifest) {
  // Returns null when a window removed one of the two units. By then _endAfterRemoval has done the
  // closing work, so callers just return without an error.
  auto attack = std::make_shared<ResolvedAttack>();
  attack->attacker = attacker;
  attack->defender = defender;

  // 1. The response chain on the attack may shield the defender.
  attack->prevented = _chainController.onAttackDeclared(attacker, defender);
  if (attack->prevented) {
    _log("[Attack] Defender damage prevented by socket trigger (Holy Barrier)");
    _message(fmt::format("{} was protected by Holy Barrier!", defender->card->name));
  }
  // The response chain can take either unit off the board, and everything below reads both, so
  // this must come before the on-attack effects.
  if (!_bothOnBoard(attacker, defender)) {
    _endAfterRemoval(attacker, defender, "attack");
    return nullptr;
  }

  // 2. On-attack effects.
  _applyOnAttackEffects(attacker, defender);

  // 3. Damage and manifest.
  if (manifest) {
    attack->damage = calculateSingleManifestDamage(*attacker, *defender, *manifest);
    attack->manifest = *manifest;
  } else {
    attack->damage = calculateBasicAttackDamage(*attacker, *defender);
    const StatMap breakdown = getBasicAttackDamageBreakdown(*attacker, *defender);
    // With no manifest requested, the first entry of the breakdown names the whole blow, for
    // shields and for display, even when the damage has several entries.
    attack->manifest = breakdown.empty() ? std::string(kPhysical) : breakdown.begin()->first;
  }

  // 4. When-attacked effects: thorns need melee, counter damage adjacency.
  const int distance = attacker->position.chebyshevDistanceTo(defender->position);
  // Melee depends on the attacker's range for this manifest, not on where the units stand. The
  // distance above is taken after any push: a defender pushed from an adjacent cell to one further
  // off is measured at 2, not 1.
  const bool melee = attacker->getAttackRangeForManifest(attack->manifest) < 2;
  // Only worked out here; the damage is dealt in _applyThorns, after the counter.
  attack->whenAttacked = CombatTriggerSystem::processWhenAttackedEffects(*attacker, *defender, distance, melee);

  // 5-7. Passives, the attack count and both sides' aura reductions; a blow of 0 against a unit
  // under a reduction still lands for 1.
  attack->firstStrike = PassiveAbilitySystem::hasFirstStrike(*attacker);
  attack->lifesteal = PassiveAbilitySystem::hasLifesteal(*attacker);
  attack->attackCount = PassiveAbilitySystem::getAttackCount(*attacker);
  // Saturating, so a huge product stops at the limit instead of overflowing. The reduction below
  // comes off the total once, not off each blow: 3 damage with 2 attacks and a reduction of 4
  // gives 6 - 4 = 2, and a reduction of 9 gives 1.
  attack->damage = saturatingMul(attack->damage, attack->attackCount);
  if (const int reduction = auraReductionOf(*defender); reduction > 0)
    attack->damage = std::max(1, attack->damage - reduction);
  attack->counter = calculateCounterDamage(*defender, *attacker);
  // Unlike the attack, a counter of 0 stays 0: the floor of 1 applies only to a defender that
  // strikes back at all.
  if (const int reduction = auraReductionOf(*attacker); reduction > 0 && attack->counter > 0)
    attack->counter = std::max(1, attack->counter - reduction);

  // 8. Every number of this attack shows where the two stand now.
  attack->attackerCell = attacker->position;
  attack->defenderCell = defender->position;

  // 9. A champion's own window; it never lifts a prevention from the attack window.
  if (defender->category == UnitCategory::champion && attack->damage > 0) {
    // The window is given the damage before shields, and it opens even if the attack window has
    // already prevented the blow.
    if (_chainController.onChampionDamage(defender, attack->damage, attacker)) {
      _log("[Attack] Champion damage to defender prevented by socket trigger");
      _message(fmt::format("{}'s damage was prevented!", defender->card->name));
      attack->prevented = true;
    }
    // This window can remove a unit just as the first one can, so the board is checked again
    // before shields are touched.
    if (!_bothOnBoard(attacker, defender)) {
      _endAfterRemoval(attacker, defender, "champion damage");
      return nullptr;
    }
  }

  // 10. Shields.
  attack->finalDamage = attack->damage;
  // A prevented attack never reaches the shields. Otherwise, 7 damage against shields that absorb
  // 3 leaves finalDamage 4 and blocked 3.
  if (!attack->prevented && attack->damage > 0 && !defender->shields.empty()) {
    attack->finalDamage = defender->processShieldedDamage(attack->damage, attack->manifest);
    attack->blocked = attack->damage - attack->finalDamage;
  }
  return attack;
}

// Runs only after _hit. Lifesteal comes first, so the attacker heals before it takes the counter
// and thorns. The callers handle deaths after all four steps, which is why the counter and thorns
// test the defender's hp themselves.
void CombatExecutor::_afterBlow(const ResolvedAttack& attack) {
  // 12-15.
  _applyLifesteal(attack);
  _applyCounter(attack);
  _applyOnHitEffects(attack);
  _applyThorns(attack);
}

std::optional<std::string> CombatExecutor::attackRefusal(const UnitOnBoard& attacker,
                                                         const UnitOnBoard& defender) const {
  // The returned text is the reason for refusal; an empty result means the attack may go ahead.
  // Ownership, phase and turn are tested before canAttack.
  if (auto refusal = _check(attacker, defender)) return refusal;
  if (!canAttack(attacker, defender, _gameState.log())) return std::string("Cannot attack");
  return std::nullopt;
}

// The parameters are taken by value because the coroutine is suspended during animations and must
// not depend on the caller's arguments still existing.
Task<std::optional<std::string>> CombatExecutor::attackAnimated(UnitRef attacker, UnitRef defender,
                                                                std::optional<std::string> manifest) {
  if (auto refusal = attackRefusal(*attacker, *defender)) co_return refusal;
  const std::shared_ptr<ResolvedAttack> attack = _declare(attacker, defender, manifest);
  // An attack cut short in a window was not refused, so no error is returned.
  if (!attack) co_return std::nullopt;

  // 11. The animation calls back at its impact; the hit lands once even if it never does.
  auto onHit = [this, attack] {
    // The lambda shares ownership of the attack but holds a plain pointer to this executor, which
    // must therefore outlive the animation.
    if (!attack->hitDone) _hit(*attack);
  };
  if (_animator != nullptr) {
    co_await _animator->playAttackAnimation(attacker, attack->manifest, onHit, defender);
  }
  onHit();
  // The call above guarantees that the hit has landed, so the aftermath never runs ahead of the
  // blow, with or without an animator.
  _afterBlow(*attack);

  // 16.
  co_await _handleDeathsAfterCombatAnimated(attacker, defender);
  co_return std::nullopt;
}

void CombatExecutor::_applyOnAttackEffects(const UnitRef& attacker, const UnitRef& defender) {
  const int size = _gameState.boardSize();
  // A pushed unit stops before the board's edge, another unit or ground nothing can stand on.
  const PushCellPredicate isFree = [this, size](const Position& cell) {
    if (cell.row < 0 || cell.row >= size || cell.col < 0 || cell.col >= size) return false;
    if (_gameState.unitAt(cell)) return false;
    const Tile* tile = _gameState.getTile(cell);
    return tile != nullptr && tile->type != TileType::blocked;
  };
  const int turn = _gameState.turnNumber;
  OnAttackResult result =
      CombatTriggerSystem::processOnAttackEffects(*attacker, *defender, isFree, turn, turn, _gameState.ids());
  // Debuffs and messages below do not depend on the push: if the unit cannot be shifted, only the
  // push log line is left out.
  if (!result.hasEffects()) return;
  if (result.pushed && result.pushDestination) {
    const Position from = defender->position;
    if (_gameState.shiftUnit(defender, *result.pushDestination)) {
      onLog("[Attack] Push back: {} pushed from {} to {}", defender->card->name, from.toString(),
            result.pushDestination->toString());
    }
  }
  for (BuffDebuffInstance& debuff : result.debuffsApplied) {
    // The name is copied first because the debuff is moved from on the next line and the log still
    // needs it.
    const std::string name = debuff.name;
    defender->addDebuff(std::move(debuff));
    onLog("[Attack] Applied {} to {}", name, defender->card->name);
  }
  for (std::string& line : result.messages) _message(std::move(line));
}

void CombatExecutor::_hit(ResolvedAttack& attack) {
  // Marked before any effect runs, so a callback arriving during the hit finds it already done.
  attack.hitDone = true;
  UnitOnBoard& attacker = *attack.attacker;
  UnitOnBoard& defender = *attack.defender;
  // False both for a prevented attack and for one fully absorbed by shields. Only the damage and
  // its direct reactions depend on it.
  const bool lands = !attack.prevented && attack.finalDamage > 0;

  if (lands) {
    defender.applyDamage(attack.finalDamage);
    defender.processOnDamaged(attack.manifest);
    if (defender.feralBehavior == FeralBehavior::hostileAfterAttacked && !defender.hasStatus("has_been_attacked")) {
      defender.addStatusEffect("has_been_attacked");
      onLog("[Feral] {} has been attacked \u2014 now hostile!", defender.card->name);
    }
    // Damage took the statuses off already, except from a damage-immune defender.
    _loseConcealment(defender, "took damage");
  }

  // From here on the steps run even when nothing landed: a prevented attack still spends the
  // unit's attack, can still steal gold, breaks the attacker's concealment and is logged.
  attacker.hasAttacked = true;
  _processOnAttackEffectsForUnit(attacker, defender);
  _loseConcealment(attacker, "attacked");

  _message(fmt::format("{} attacked {}", attacker.card->name, defender.card->name));
  if (_gameState.actionLog)
    _gameState.actionLog->logAttack(attacker.card->name, defender.card->name, _logSide(attacker), attacker.card);

  if (lands) {
    _showSplitDamage(attack.finalDamage, attack.attackCount, defender, attack.defenderCell, attacker, attack.manifest);
  }
  // Independent of lands, so a blow that shields absorbed completely still shows its blocked
  // amount.
  if (!attack.prevented && attack.blocked > 0 && _hitsplats)
    _hitsplats->showBlocked(attack.blocked, attack.defenderCell, defender.instanceId);
}

// Each status is tested on its own, so a unit with both loses both, and a log line appears only
// for one it had.
void CombatExecutor::_loseConcealment(UnitOnBoard& unit, std::string_view why) {
  for (const std::string_view status : {"Stealthed", "Invisible"}) {
    if (!unit.hasStatus(status)) continue;
    unit.removeBuffsByName(status);
    onLog("[Stealth] {} lost {} ({})", unit.card->name, status, why);
  }
}

void CombatExecutor::_applyLifesteal(const ResolvedAttack& attack) {
  if (attack.prevented || !attack.lifesteal || attack.finalDamage <= 0) return;
  UnitOnBoard& attacker = *attack.attacker;
  // Lifesteal is fed the damage left after shields. The return value is what was healed, and a
  // result of 0 shows and logs nothing.
  const int healed = PassiveAbilitySystem::applyLifesteal(attacker, attack.finalDamage);
  if (healed <= 0) return;
  if (_hitsplats) _hitsplats->showHealing(healed, attack.attackerCell, attacker.instanceId);
  _message(fmt::format("{} healed {} HP (lifesteal)", attacker.card->name, healed));
  onLog("[Attack] Lifesteal: {} healed {} HP", attacker.card->name, healed);
}

void CombatExecutor::_applyCounter(const ResolvedAttack& attack) {
  const UnitRef& attacker = attack.attacker;
  const UnitRef& defender = attack.defender;
  // A defender felled by a blow without first strike still strikes back, a prevented attack too.
  if (attack.counter <= 0 || (attack.firstStrike && defender->hp <= 0)) return;
  if (!_bothOnBoard(attacker, defender)) return;
  if (attacker->category == UnitCategory::champion) {
    // Here the attacker is the champion being hurt, so the roles are swapped in the call. The
    // window sees the counter before shields.
    const bool prevented = _chainController.onChampionDamage(attacker, attack.counter, defender);
    if (prevented) {
      _log("[Attack] Champion counter-damage to attacker prevented by socket trigger");
      _message(fmt::format("{}'s counter-damage was prevented!", attacker->card->name));
      return;
    }
    // Checked a second time because the window just opened may have removed either unit.
    if (!_bothOnBoard(attacker, defender)) return;
  }
  const std::optional<std::string> manifest = counterManifestOf(*defender);
  const std::string shieldManifest = manifest.value_or(std::string(kPhysical));
  // The attacker's shields are asked only now. A counter of 5 against shields that absorb 2 deals
  // 3, and the remaining 5 - 3 = 2 is shown as blocked.
  const int dealt = attacker->processShieldedDamage(attack.counter, shieldManifest);
  attacker->applyDamage(dealt);
  attacker->processOnDamaged(shieldManifest);
  if (!_hitsplats) return;
  if (dealt > 0) {
    _hitsplats->showDamage(dealt, attack.attackerCell, attacker->instanceId,
                           HitsplatOptions{.manifest = shieldManifest, .sourceInstanceId = defender->instanceId});
  }
  if (attack.counter - dealt > 0)
    _hitsplats->showBlocked(attack.counter - dealt, attack.attackerCell, attacker->instanceId);
}

void CombatExecutor::_applyOnHitEffects(const ResolvedAttack& attack) {
  // Tests the damage before shields, so a blow that shields absorbed entirely still triggers
  // on-hit effects. Only the defender has to be on the board, since only it receives debuffs.
  if (attack.prevented || attack.damage <= 0 || !_isOnBoard(attack.defender)) return;
  UnitOnBoard& defender = *attack.defender;
  const int turn = _gameState.turnNumber;
  OnHitResult result =
      CombatTriggerSystem::processOnHitEffects(*attack.attacker, defender, attack.damage, turn, turn, _gameState.ids());
  if (!result.hasEffects()) return;
  for (BuffDebuffInstance& debuff : result.debuffsApplied) {
    const std::string name = debuff.name;
    defender.addDebuff(std::move(debuff));
    onLog("[Attack] On-hit: Applied {} to {}", name, defender.card->name);
  }
  for (std::string& line : result.messages) _message(std::move(line));
}

void CombatExecutor::_applyThorns(const ResolvedAttack& attack) {
  // The total was fixed in _declare, before the blow, so nothing that happened since changes it.
  const int total = attack.whenAttacked.totalDamage;
  // A dead defender deals no thorns.
  if (total <= 0 || attack.defender->hp <= 0 || !_bothOnBoard(attack.attacker, attack.defender)) return;
  UnitOnBoard& attacker = *attack.attacker;
  // Applied directly, without processShieldedDamage, so thorns bypass the shields that a counter
  // has to get through.
  attacker.applyDamage(total);
  if (_hitsplats)
    _hitsplats->showRawDamage(total, attack.attackerCell, attacker.instanceId, attack.defender->instanceId);
  onLog("[Attack] Thorns: {} dealt {} damage to {}", attack.defender->card->name, total, attacker.card->name);
  for (const std::string& line : attack.whenAttacked.messages) _message(line);
}

void CombatExecutor::_showSplitDamage(int total, int attackCount, const UnitOnBoard& target, const Position& cell,
                                      const UnitOnBoard& source, std::optional<std::string> manifest) {
  if (!_hitsplats) return;
  const HitsplatOptions options{.manifest = std::move(manifest), .sourceInstanceId = source.instanceId};
  if (attackCount < 2) {
    _hitsplats->showDamage(total, cell, target.instanceId, options);
    return;
  }
  // One number per blow; the last blow carries the remainder, and a blow of 0 shows nothing.
  const int part = total / attackCount;
  for (int blow = 0; blow < attackCount; ++blow) {
    // A total of 7 over 3 blows shows 2, 2 and 3. A total of 2 over 3 blows has a part of 0, so
    // only the last blow shows a number, 2.
    const int shown = blow == attackCount - 1 ? part + total % attackCount : part;
    if (shown > 0) _hitsplats->showDamage(shown, cell, target.instanceId, options);
  }
}

// --- The item gold theft ---------------------------------------------------------------------------

void CombatExecutor::_processOnAttackEffectsForUnit(const UnitOnBoard& attacker, const UnitOnBoard& defender) {
  // Without an owner there is no player to receive the gold.
  if (attacker.equippedItems.empty() || !attacker.owner) return;
  // Only attacks on a champion or a castle card can steal.
  if (defender.category != UnitCategory::champion && !isCastleCard(*defender.card)) return;
  // The theft changes gold only, never the slots, but a copy keeps the walk safe all the same.
  std::vector<CardRef> items;
  for (const auto& [slot, item] : attacker.equippedItems) items.push_back(item.card);
  for (const CardRef& item : items) {
    for (const CardEffect& effect : item->effects) {
      // Each matching effect resolves separately, so several on one unit add up, and each later
      // one takes from the gold the earlier ones left.
      if (effect.trigger == EffectTrigger::onEquippedUnitAttacks && effect.effect == EffectKeyword::stealGold)
        _resolveItemAttackStealGold(attacker, defender, effect, item);
    }
  }
}

void CombatExecutor::_resolveItemAttackStealGold(const UnitOnBoard& attacker, const UnitOnBoard& defender,
                                                 const CardEffect& effect, const CardRef& item) {
  // Gold moves only between two different players; an ownerless or same-side defender yields
  // nothing.
  if (!attacker.owner || !defender.owner || *attacker.owner == *defender.owner) return;
  PlayerState& thief = _gameState.getPlayerState(*attacker.owner);
  PlayerState& robbed = _gameState.getPlayerState(*defender.owner);
  const int amount =
      effect.valueMap ? settingInt(*effect.valueMap, "amount").value_or(kDefaultStolenGold) : kDefaultStolenGold;
  // Takes no more than the robbed player has: an amount of 2 against 1 gold steals 1. A negative
  // amount becomes 0, so gold cannot flow the other way.
  const int stolen = std::clamp(amount, 0, robbed.gold());
  if (stolen == 0) return;
  robbed.spendGold(stolen);
  thief.addGold(stolen);

  const std::string text = fmt::format("{}'s {} steals {} Gold from {}.", thief.name, item->name, stolen, robbed.name);
  _message(text);
  if (_gameState.actionLog) {
    _gameState.actionLog->log(ActionCategory::effect, text, GameActionExtras{.card = item, .side = thief.player});
  }
  _log("[OnAttack] " + text);
  // Uses the attacker's current position, since this method is not given the cells stored with the
  // attack.
  if (_hitsplats) _hitsplats->showGoldSteal(stolen, attacker.position, attacker.instanceId, attacker.instanceId);
  if (_pulses) {
    _pulses->pulseGoldSpent(robbed.player, stolen);
    _pulses->pulse(thief.player, kGoldPulseColor, fmt::format("+{} Stolen", stolen), kGoldPulseMs);
  }
}

// --- The instant attack ----------------------------------------------------------------------------

std::optional<std::string> CombatExecutor::attack(const UnitRef& attacker, const UnitRef& defender,
                                                  std::optional<std::string> manifest) {
  if (auto refusal = _check(*attacker, *defender)) return refusal;
  // Refused before the window opens, so that a refusal leaves the match as it was.
  if (!canAttack(*attacker, *defender, _gameState.log())) return "Cannot attack";
  const std::shared_ptr<ResolvedAttack> attack = _declare(attacker, defender, manifest);
  if (!attack) return std::nullopt;

  // Started without waiting for it, so the hit below resolves at once and does not depend on the
  // effect.
  if (_animator != nullptr) _animator->playAttackVfx(attacker, attack->defenderCell, _gameState.isSunPhase());
  // Called directly, with no hitDone test, because no animation callback exists in this form.
  _hit(*attack);
  _afterBlow(*attack);
  _handleDeathsAfterCombat(attacker, defender);
  return std::nullopt;
}

// --- Shared ----------------------------------------------------------------------------------------

void CombatExecutor::_message(std::string line) { _gameState.messages.push_back(std::move(line)); }

// Does nothing while no log callback is set.
void CombatExecutor::_log(const std::string& line) const {
  if (onLog) onLog(line);
}

}  // namespace zv
