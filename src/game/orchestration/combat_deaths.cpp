// The second half of the combat executor: what follows once an attack's damage is dealt. Deaths
// with their items, on-death effects and death windows; the killers' item kill stacks, on-kill
// effects, gold and experience; the aura recalculation and the game-over check that end every
// attack.

#include <algorithm>
#include <cstdint>
#include <utility>

#include <fmt/format.h>

#include "core/math/saturating.h"
#include "game/ai/ai_board_view.h"
#include "game/chain/chain_controller.h"
#include "game/chain/effect_settings.h"
#include "game/core/models/equipped_item.h"
#include "game/core/systems/effect_values.h"
#include "game/core/systems/on_death_system.h"
#include "game/core/systems/on_kill_system.h"
#include "game/game_state.h"
#include "game/hitsplat/hitsplat_controller.h"
#include "game/orchestration/combat_executor.h"
#include "game/orchestration/item_system_executor.h"
#include "game/orchestration/ports/match_animator.h"
#include "game/orchestration/ports/player_pulse_sink.h"
#include "game/orchestration/stat_display_names.h"
#include "vfx/unit_overlay_controller.h"

namespace zv {

namespace {

constexpr std::string_view kOnKillStackVfxKey = "on_kill_stack";
constexpr std::string_view kDefaultKillStackVfx = "buff_dark";
constexpr std::string_view kReturnToHandVfx = "buff_light";

bool contains(const std::vector<UnitRef>& units, const UnitRef& unit) {
  return std::find(units.begin(), units.end(), unit) != units.end();
}

// Only the first effect with this trigger counts, so an item gains one stack per kill however many
// it lists. The pointer leads into the card and is valid only as long as the card's effects are.
const CardEffect* killEffectOf(const CardModel& item) {
  for (const CardEffect& effect : item.effects)
    if (effect.trigger == kEquippedUnitKillsTrigger) return &effect;
  return nullptr;
}

// "+1 Slash ATK, +2 magicAtk": the non-zero whole numbers of a map of per-stack gains.
std::vector<std::string> gainTexts(const Json& value) {
  std::vector<std::string> gains;
  // Settings that are not a map of stats give no texts. The stack is still counted then, only
  // without a message.
  if (!value.is_object()) return gains;
  for (const auto& [key, amount] : value.items()) {
    if (!amount.is_number()) continue;
    // Entries that come out as zero are left out, so a gain of 1 on one stat and 0 on another is
    // reported as a single text.
    const int whole = effect_values::intOr(amount, 0);
    if (whole != 0) gains.push_back(fmt::format("+{} {}", whole, statDisplayName(key)));
  }
  return gains;
}

// The effect an item plays when it gains a stack: its animation settings' "on_kill_stack" entry.
std::optional<std::string> killStackVfxOf(const CardModel& item) {
  // Unset means that no effect plays at all. The default applies only when the entry exists but
  // names no effect.
  if (!item.vfxConfig || !item.vfxConfig->is_object()) return std::nullopt;
  const auto entry = item.vfxConfig->find(kOnKillStackVfxKey);
  if (entry == item.vfxConfig->end() || !entry->is_object()) return std::nullopt;
  return settingText(*entry, "vfx_id").value_or(std::string(kDefaultKillStackVfx));
}

}  // namespace

// --- Deaths after an animated attack ---------------------------------------------------------------

Task<void> CombatExecutor::_handleDeathsAfterCombatAnimated(UnitRef attacker, UnitRef defender) {
  // Both cells are copied before anything dies, so that tokens and kill rewards still know where
  // the fight took place once the units have been removed.
  const Position attackerCell = attacker->position;
  const Position defenderCell = defender->position;
  // One list serves both deaths. It records who was felled by on-death effects, which is how the
  // attacker's turn below tells such a unit from one that a response took away.
  auto removed = std::make_shared<RemovedUnits>();
  // A unit a response window took off the board takes no further part; the attacker that the
  // defender's on-death damage felled still dies its own death.
  if (defender->hp < 1) {
    if (_isOnBoard(defender)) {
      // The defender dies first, with the attacker passed as `handledLater`: if the on-death
      // damage fells the attacker, its items stay on it for its own death.
      co_await _handleDeathAnimated(defender, attacker, defenderCell, attacker, removed);
    } else {
      _scrapItemsOf(*defender);
    }
  }
  // Read only after the defender's death has finished, since that may have brought the attacker
  // below 1. An attacker on the removed list is off the board but still gets its full death
  // handling.
  if (attacker->hp < 1) {
    if (_isOnBoard(attacker) || contains(*removed, attacker)) {
      co_await _handleDeathAnimated(attacker, defender, attackerCell, nullptr, removed);
    } else {
      _scrapItemsOf(*attacker);
    }
  }
  // Waits until both deaths are done, so the auras are worked out once from the final board. The
  // game-over check follows even when nobody died.
  if ((attacker->hp < 1 || defender->hp < 1) && onRecalculateAuras) onRecalculateAuras();
  if (onCheckGameOver) onCheckGameOver();
}

// Takes its arguments by value, so that the coroutine keeps its own hold on the units across the
// waits. The order matters: items, on-death effects and the death window come first, then the
// removal, then tokens, then rewards.
Task<void> CombatExecutor::_handleDeathAnimated(UnitRef unit, UnitRef other, Position cell, UnitRef handledLater,
                                                std::shared_ptr<RemovedUnits> removed) {
  if (_gameState.actionLog) _gameState.actionLog->logDeath(unit->card->name, _logSide(*unit), unit->card);
  _itemSystemExecutor.handleEquippedItemsOnDeath(unit);
  const DeathOutcome outcome = _processOnDeathEffects(unit, other, handledLater, *removed);
  _chainController.onUnitDied(unit, other);
  // A unit that went back to the hand has already been taken off the board, so it gets neither the
  // death animation nor a second removal.
  if (!outcome.returnedToHand) {
    GameState* state = &_gameState;
    // A second removal does nothing, so the unit leaves also when the animation never calls back.
    std::function<void()> leave = [state, unit] { state->removeUnit(unit); };
    if (_animator != nullptr) co_await _animator->playDeathAnimation(leave, unit);
    leave();
  }
  // Only now is the dead unit's cell free for a token. The rewards come after, so a token standing
  // there keeps a trampling killer from moving in.
  _placeDeathTokens(*unit, outcome.tokens, cell);
  _awardExpForKill(other, unit, cell);
}

// --- Deaths after an instant attack ----------------------------------------------------------------

void CombatExecutor::_handleDeathsAfterCombat(const UnitRef& attacker, const UnitRef& defender) {
  const Position attackerCell = attacker->position;
  const Position defenderCell = defender->position;
  RemovedUnits removed;
  // As after an animated attack, whose steps these are without the waits.
  if (defender->hp < 1) {
    if (_isOnBoard(defender)) {
      _handleDeathInstant(defender, attacker, defenderCell, attacker, removed);
    } else {
      _scrapItemsOf(*defender);
    }
  }
  if (attacker->hp < 1) {
    // The same distinction as in the animated version: felled by on-death damage means a full
    // death, taken away by a response means only that its items are scrapped.
    if (_isOnBoard(attacker) || contains(removed, attacker)) {
      _handleDeathInstant(attacker, defender, attackerCell, nullptr, removed);
    } else {
      _scrapItemsOf(*attacker);
    }
  }
  if ((attacker->hp < 1 || defender->hp < 1) && onRecalculateAuras) onRecalculateAuras();
  if (onCheckGameOver) onCheckGameOver();
}

void CombatExecutor::_handleDeathInstant(const UnitRef& unit, const UnitRef& other, const Position& cell,
                                         const UnitRef& handledLater, RemovedUnits& removed) {
  if (_animator != nullptr) _animator->playDeathVfx(unit->card, cell);
  if (_gameState.actionLog) _gameState.actionLog->logDeath(unit->card->name, _logSide(*unit), unit->card);
  _itemSystemExecutor.handleEquippedItemsOnDeath(unit);
  const DeathOutcome outcome = _processOnDeathEffects(unit, other, handledLater, removed);
  _chainController.onUnitDied(unit, other);
  // Has to precede the tokens, for which the cell must be empty.
  if (!outcome.returnedToHand) _gameState.removeUnit(unit);
  _placeDeathTokens(*unit, outcome.tokens, cell);
  _awardExpForKill(other, unit, cell);
}

// --- Kill rewards ----------------------------------------------------------------------------------

void CombatExecutor::_awardExpForKill(const UnitRef& killer, const UnitRef& victim, const Position& victimCell) {
  // A killer that left the board alive (a response took it away) earns nothing more.
  if (killer->hp > 0 && !_isOnBoard(killer)) {
    onLog("[OnKill] {} left the board - no rewards for {}", killer->card->name, victim->card->name);
    return;
  }
  // A killer that died in the same exchange still gets this far and its items gain their stacks.
  // The effects and the experience below both stop at its hit points.
  _processKillStacksForUnit(*killer, victimCell);
  _processOnKillEffects(killer, victim, victimCell);

  const auto& stats = killer->card->stats;
  // Experience is for living hero units only, and castle cards are left out.
  if (!stats || !stats->isHeroUnit || isCastleCard(*killer->card) || killer->hp < 1) return;
  const int exp = victim->expValueOnKill();
  // Remembered because one kill can raise several levels: going from 2 to 4 announces 3 and then
  // 4.
  const int levelBefore = killer->level;
  const bool leveledUp = killer->gainExp(exp);
  const std::string& name = killer->card->name;
  _message(fmt::format("{} gained {} EXP", name, exp));
  if (!leveledUp) return;
  for (int level = levelBefore + 1; level <= killer->level; ++level)
    _message(fmt::format("{} leveled up to Level {}!", name, level));
  if (_animator != nullptr) _animator->playLevelUpVfx(*killer);
}

void CombatExecutor::_processKillStacksForUnit(UnitOnBoard& killer, const Position& victimCell) {
  if (killer.equippedItems.empty()) return;
  for (EquippedItem* item : killer.getAllEquippedItems()) {
    const CardModel& card = *item->card;
    const CardEffect* effect = killEffectOf(card);
    if (effect == nullptr) continue;
    const int maxStacks = item->maxKillStacks();
    // A negative maximum means no limit. With a maximum of 3, the third kill still adds a stack
    // and the fourth skips the item, message and effect included.
    if (maxStacks >= 0 && item->killStacks >= maxStacks) continue;
    ++item->killStacks;

    const std::vector<std::string> gains = gainTexts(effect->value);
    if (!gains.empty()) {
      _message(fmt::format("  \u2192 {} absorbed essence ({}) [{}/{}]", card.name, fmt::join(gains, ", "),
                           item->killStacks, maxStacks));
    }
    if (const auto vfx = killStackVfxOf(card); vfx && _vfx != nullptr) _vfx->playVfx(*vfx, killer.position);
    // The id and the count are copied before the recalculation, so the overlay shows this step's
    // values whatever happens to the item meanwhile.
    const std::string itemId = card.id;
    const int stacks = item->killStacks;
    // Must follow the increment, or the new stack would not count until some later recalculation.
    killer.recalculateItemBonuses(_gameState.isSunPhase());
    if (_overlays != nullptr) _overlays->updateKillStackOverlay(killer, itemId, stacks, maxStacks, victimCell);
  }
}

void CombatExecutor::_processOnKillEffects(const UnitRef& killer, const UnitRef& victim, const Position& victimCell) {
  if (killer->hp <= 0) return;
  OnKillResult result = _onKillSystem.processOnKillEffects(*killer, *victim, _gameState.turnNumber, _gameState.ids());
  if (!result.hasEffects()) return;
  const std::string& name = killer->card->name;
  // Null for a killer without an owning player. Extra attacks, healing and buffs still reach such
  // a unit, while cards, Flow, gold and the return to hand need a player and are skipped.
  PlayerState* owner = _gameState.getOwnerState(killer->owner);

  if (result.extraAttacks > 0) {
    killer->extraAttacks = saturatingAdd(killer->extraAttacks, result.extraAttacks);
    onLog("[OnKill] {} gained {} extra attack(s)", name, result.extraAttacks);
  }
  if (result.cardsToDraw > 0 && owner != nullptr) {
    for (int drawn = 0; drawn < result.cardsToDraw; ++drawn) owner->drawCard();
    onLog("[OnKill] {} drew {} card(s)", name, result.cardsToDraw);
  }
  if (result.healAmount > 0) {
    const int before = killer->hp;
    killer->heal(result.healAmount);
    // The real gain is measured instead of the amount asked for: if 5 is asked and the unit goes
    // from 8 to 10, the number shown is 2, and nothing is shown for 0.
    const int gained = killer->hp - before;
    if (gained > 0 && _hitsplats) _hitsplats->showHealing(gained, killer->position, killer->instanceId);
    onLog("[OnKill] {} healed {} HP", name, gained);
  }
  if (result.flowGain > 0 && owner != nullptr) {
    // Above the maximum if need be: a kill's Flow is a windfall.
    owner->flow = saturatingAdd(owner->flow, result.flowGain);
    onLog("[OnKill] {} gained {} flow", name, result.flowGain);
  }
  if (result.goldEarned > 0 && owner != nullptr) {
    const int gold = result.goldEarned;
    owner->addGold(gold);
    onLog("[OnKill] {}'s owner gained {} gold", name, gold);
    // Only the side that earned it sees the number, unless nobody here plays a side.
    if ((!humanPlayer || humanPlayer == killer->owner) && _hitsplats) {
      // The delayed callback gets copies of the pointer, the amount, the cell and the id. It needs
      // neither the executor nor the killer, which may have left the board by then.
      HitsplatController* hitsplats = _hitsplats;
      _startTimer(
          kGoldHitsplatDelayMs,
          [hitsplats, gold, victimCell, id = killer->instanceId] { hitsplats->showGoldGain(gold, victimCell, id); },
          "kill gold");
    }
  }
  if (result.buffApplied) {
    if (result.buffApplyVfx && _vfx != nullptr) _vfx->playVfx(*result.buffApplyVfx, killer->position);
    if (result.buffId && _overlays != nullptr)
      _overlays->updateBuffOverlay(killer->instanceId, *result.buffId, "physical", 1, 1, result.buffIconId);
    onLog("[OnKill] {} buff applied: {}", name, result.buffName.value_or("unknown"));
  }
  if (result.permanentBuffSourceCardId && result.currentStatBonus > 0 && _overlays != nullptr) {
    // The overlay's "no cap" is -1, the rule's 0.
    const int cap = result.maxStacks > 0 ? result.maxStacks : -1;
    _overlays->updateKillStackOverlay(*killer, *result.permanentBuffSourceCardId, result.currentStatBonus, cap,
                                      victimCell);
  }
  // Moving in is dropped when the unit is also going back to the hand, and when something stands
  // on the cell, such as a token the victim left.
  if (result.moveToTargetTile && !result.returnToHand && !_gameState.unitAt(victimCell)) {
    // Copied because the shift changes the unit's position and the log line still needs the old
    // one.
    const Position from = killer->position;
    if (_gameState.shiftUnit(killer, victimCell)) {
      onLog("[OnKill] {} trampled into {} from {}", name, victimCell.toString(), from.toString());
    }
  }
  if (result.returnToHand && owner != nullptr) {
    // Played before the unit is lifted, while its position still names a cell on the board.
    if (_vfx != nullptr) _vfx->playVfx(std::string(kReturnToHandVfx), killer->position);
    _returnToHand(killer);
    onLog("[OnKill] {} returned to hand", name);
  }
  for (std::string& line : result.messages) _message(std::move(line));
}

// --- On-death results ------------------------------------------------------------------------------

CombatExecutor::DeathOutcome CombatExecutor::_processOnDeathEffects(const UnitRef& dying, const UnitRef& killer,
                                                                    const UnitRef& handledLater,
                                                                    RemovedUnits& removed) {
  // Works out what the death causes without applying it. The blocks below carry that out in a
  // fixed order, and later ones see the losses of earlier ones.
  OnDeathResult result = _onDeathSystem.processOnDeathEffects(*dying, DeathContext::combat(killer));
  DeathOutcome outcome;
  if (!result.hasEffects()) return outcome;
  const std::string& name = dying->card->name;
  const std::optional<Player> owner = dying->owner;
  for (std::string& line : result.messages) _message(std::move(line));

  // The damage needs an owner to know who the enemy is, so a neutral unit's death skips it.
  // Buildings are spared.
  if (result.damageAllEnemies > 0 && owner) {
    for (const UnitRef& target : _gameState.getPlayerUnits(opponentOf(*owner))) {
      if (target->category == UnitCategory::building) continue;
      _dealDeathDamage(target, result.damageAllEnemies, dying, handledLater, removed);
    }
  }
  if (result.damageVisibleEnemies > 0 && owner) {
    std::vector<UnitRef> targets = _gameState.getVisibleEnemyUnits(*owner);
    // Buildings and structures are tested separately, and either one takes the unit off the list.
    // The log's count below is the size of this list, including targets that were gone before
    // their turn.
    std::erase_if(targets, [](const UnitRef& unit) {
      return unit->category == UnitCategory::building || !unit->isNonStructure();
    });
    for (const UnitRef& target : targets)
      _dealDeathDamage(target, result.damageVisibleEnemies, dying, handledLater, removed);
    onLog("[OnDeath] {} dealt {} damage to {} visible non-structure enemies", name, result.damageVisibleEnemies,
          targets.size());
  }
  // The damage above may already have felled the killer. Without this test it would be hit and
  // removed a second time.
  if (result.damageToKiller > 0 && killer->hp > 0 && _isOnBoard(killer)) {
    killer->takeRawDamage(result.damageToKiller);
    if (_hitsplats)
      _hitsplats->showRawDamage(result.damageToKiller, killer->position, killer->instanceId, dying->instanceId);
    if (killer->hp < 1) _removeFelled(killer, handledLater, removed);
  }
  if (result.explosionDamage > 0 && owner) _explode(dying, result.explosionDamage, handledLater, removed);
  if (result.cardsToDraw > 0 && owner) {
    PlayerState& side = _gameState.getPlayerState(*owner);
    for (int drawn = 0; drawn < result.cardsToDraw; ++drawn) side.drawCard();
  }
  // Gold only moves between two different players, so a neutral on either side, or a kill within
  // one's own side, transfers nothing.
  if (result.goldTransferPercent > 0 && owner && killer->owner && *owner != *killer->owner) {
    PlayerState& loser = _gameState.getPlayerState(*owner);
    PlayerState& gainer = _gameState.getPlayerState(*killer->owner);
    // Multiplied in 64 bits before dividing, so a large hoard cannot overflow. The division rounds
    // down: 25 percent of 130 gives 32, and 10 percent of 9 gives 0, which moves nothing.
    const int amount = saturateToInt(static_cast<std::int64_t>(result.goldTransferPercent) * loser.gold() / 100);
    if (amount > 0) {
      loser.spendGold(amount);
      gainer.addGold(amount);
      const std::string text = fmt::format("{} gained {} Gold from {}'s hoard", gainer.name, amount, name);
      _message(text);
      if (_gameState.actionLog)
        _gameState.actionLog->log(ActionCategory::death, text, GameActionExtras{.side = gainer.player});
      if (_hitsplats) _hitsplats->showGoldGain(amount, killer->position, killer->instanceId);
      if (_pulses != nullptr) {
        _pulses->pulseGoldSpent(loser.player, amount);
        _pulses->pulse(gainer.player, kGoldPulseColor, fmt::format("+{} Gold", amount), kGoldPulseMs);
      }
      onLog("[OnDeath] {} hoard transferred: {} Gold from {} to {}", name, amount, loser.name, gainer.name);
    }
  }
  if (result.returnToHand && owner) {
    if (_vfx != nullptr) _vfx->playVfx(std::string(kReturnToHandVfx), dying->position);
    _returnToHand(dying);
    onLog("[OnDeath] {} returned to hand instead of being destroyed", name);
    // Tells the caller to skip the animation and the removal.
    outcome.returnedToHand = true;
  }
  // The tokens are handed back rather than placed here, because the dying unit may still occupy
  // its cell.
  outcome.tokens = std::move(result.tokensToSummon);
  return outcome;
}

void CombatExecutor::_dealDeathDamage(const UnitRef& target, int amount, const UnitRef& source,
                                      const UnitRef& handledLater, RemovedUnits& removed) {
  // A target chosen before the first blow may have been removed since, so presence is tested again
  // just before the damage.
  if (!_isOnBoard(target)) return;
  target->takeRawDamage(amount);
  // The number shows the blow even when an immune unit shrugs it off.
  if (_hitsplats) _hitsplats->showRawDamage(amount, target->position, target->instanceId, source->instanceId);
  if (target->hp < 1) _removeFelled(target, handledLater, removed);
}

void CombatExecutor::_explode(const UnitRef& dying, int amount, const UnitRef& handledLater, RemovedUnits& removed) {
  // Reads the owner without a test, so the caller must make sure there is one, as the condition at
  // its only call does.
  const Player other = opponentOf(*dying->owner);
  std::vector<UnitRef> caught;
  for (const Position& cell : dying->position.allNeighbors()) {
    const UnitRef unit = _gameState.unitAt(cell);
    // A unit found on more than one neighbouring cell is listed once and hit once. The list is
    // complete before any damage is dealt, so removals do not alter who is caught.
    if (unit && unit != dying && unit->owner == other && !contains(caught, unit)) caught.push_back(unit);
  }
  for (const UnitRef& unit : caught) _dealDeathDamage(unit, amount, dying, handledLater, removed);
  onLog("[OnDeath] {} exploded: {} damage to {} unit(s) around {}", dying->card->name, amount, caught.size(),
        dying->position.toString());
}

// Does not run the on-death effects of the unit it removes, so one explosion does not set off
// another through here. The unit named by `handledLater` is the exception, as its own death is
// still to come.
void CombatExecutor::_removeFelled(const UnitRef& unit, const UnitRef& handledLater, RemovedUnits& removed) {
  _gameState.removeUnit(unit);
  removed.push_back(unit);
  if (unit != handledLater) _scrapItemsOf(*unit);
}

// Items of a unit without an owner go to player 2's pile. Emptying the slots afterwards means that
// a second call adds no cards again.
void CombatExecutor::_scrapItemsOf(UnitOnBoard& unit) {
  // No death handling follows, but the item cards it carried still need a place.
  PlayerState& pile = _gameState.getPlayerState(unit.owner.value_or(Player::player2));
  for (const auto& [slot, item] : unit.equippedItems) pile.scrapPile.push_back(item.card);
  unit.equippedItems.clear();
  if (_overlays != nullptr) _overlays->removeAllForUnit(unit.instanceId);
}

void CombatExecutor::_returnToHand(const UnitRef& unit) {
  // Without an owner there is no hand to go to, and the unit stays exactly as it was.
  PlayerState* owner = _gameState.getOwnerState(unit->owner);
  if (owner == nullptr) return;
  // A unit still on the board is lifted off it. One already removed has its card on the scrap
  // pile, and that entry has to go, or the card would be in the pile and in the hand at once.
  if (_isOnBoard(unit)) {
    _gameState.liftUnit(unit);
  } else if (unit->category != UnitCategory::building) {
    // The blow already sent the card to the pile: it comes back from there, so it is in one place.
    const auto it = std::find(owner->scrapPile.rbegin(), owner->scrapPile.rend(), unit->card);
    // Searching from the back finds the latest copy. `base()` of a reverse iterator points one
    // element further on, hence the step first: for a match at index 3 of 4, `it.base()` is 4 and
    // `next(it).base()` is 3.
    if (it != owner->scrapPile.rend()) owner->scrapPile.erase(std::next(it).base());
  }
  for (const auto& [slot, item] : unit->equippedItems)
    (item.getDestinationOnUnequip() == ItemDestination::hand ? owner->hand : owner->scrapPile).push_back(item.card);
  unit->equippedItems.clear();
  if (_overlays != nullptr) _overlays->removeAllForUnit(unit->instanceId);
  owner->hand.push_back(unit->card);
}

void CombatExecutor::_placeDeathTokens(const UnitOnBoard& dying, const std::vector<std::string>& tokens,
                                       const Position& anchor) {
  for (const std::string& tokenId : tokens) {
    const CardRef card = getTokenCard ? getTokenCard(tokenId) : nullptr;
    if (!card) {
      onLog("[OnDeath] {} left no {}: no such token card", dying.card->name, tokenId);
      continue;
    }
    // Built with an empty id and a provisional position, just so that the board can be asked
    // whether it fits. The real id is generated once a cell is found, so a token without room uses
    // none up.
    auto token = std::make_shared<UnitOnBoard>(card, std::string(), dying.owner, anchor);
    std::optional<Position> cell;
    // The dead unit's cell is preferred, then the first orthogonal neighbour that takes the token.
    // Of two tokens that fill a cell each, the first takes the centre and the second moves to a
    // neighbour.
    if (_gameState.canPlaceUnit(*token, anchor)) {
      cell = anchor;
    } else {
      for (const Position& neighbour : anchor.orthogonalNeighbors()) {
        if (!_gameState.canPlaceUnit(*token, neighbour)) continue;
        cell = neighbour;
        break;
      }
    }
    if (!cell) {
      onLog("[OnDeath] {} left no {}: no free cell at {}", dying.card->name, card->name, anchor.toString());
      continue;
    }
    const std::string owner = dying.owner ? std::string(kPlayerTable.name(*dying.owner)) : std::string("neutral");
    token->instanceId = _gameState.generateInstanceId(owner + "_token");
    // Applied before the placement, so the token does not stand on the board without its passives.
    token->applyCardPassives();
    if (!_gameState.placeUnit(token, *cell)) continue;
    _message(fmt::format("{} appears at {}", card->name, cell->toString()));
    onLog("[OnDeath] {} left {} at {}", dying.card->name, card->name, cell->toString());
    if (_animator != nullptr) _animator->playSummonVfx(card, *cell);
    // Vision is worked out for both players after each token, as a new unit can change what either
    // side sees.
    _gameState.calculateVision(Player::player1);
    _gameState.calculateVision(Player::player2);
  }
}

// --- Timers ----------------------------------------------------------------------------------------

void CombatExecutor::_startTimer(std::int64_t delayMs, std::function<void()> action, std::string label) {
  // The lambda captures nothing and receives what it needs as parameters, which are kept in the
  // coroutine's frame. Captures would belong to the temporary lambda object, which is gone before
  // the delay ends. The scheduler is passed by reference and must outlive the timer.
  _timers.spawn(
      [](Scheduler& scheduler, std::int64_t delay, std::function<void()> fire) -> Task<void> {
        co_await scheduler.delay(delay);
        fire();
      }(_scheduler, delayMs, std::move(action)),
      std::move(label));
}

}  // namespace zv
