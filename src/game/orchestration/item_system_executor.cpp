/*
 * Moves item cards between hand, unit slots and scrap pile, and runs the effects tied to those
 * moves. The three player actions check everything they can before they change anything; they
 * return a text on refusal and nullopt on success. Each then pays or changes the slot,
 * recalculates the unit's item bonuses where its items changed, and runs the matching triggers. A
 * unit's death takes another path, which can release spirits that hurt or heal the units around
 * it. The hitsplat, visual and overlay ports may be null and are tested before use.
 */
#include "game/orchestration/item_system_executor.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include <fmt/format.h>

#include "core/math/saturating.h"
#include "core/text/counted.h"
#include "game/chain/effect_action_support.h"
#include "game/chain/effect_settings.h"
#include "game/core/models/buff_debuff.h"
#include "game/game_state.h"
#include "game/hitsplat/hitsplat_controller.h"
#include "vfx/unit_overlay_controller.h"

namespace zv {
namespace {

constexpr std::string_view kBattlePhaseOnly = "battle_phase_only";

// These stand in when a light burst's settings leave out base_damage or base_healing.
constexpr int kDefaultBurstDamage = 3;
constexpr int kDefaultBurstHealing = 3;

// An item whose activation may only be used in the battle phase says so on its activate effect.
bool isBattlePhaseOnly(const CardModel& item) {
  // The condition is a JSON value that need not be text, so its type is tested first; asking
  // another type for a string would throw.
  return std::any_of(item.effects.begin(), item.effects.end(), [](const CardEffect& effect) {
    return effect.trigger == EffectTrigger::onItemActivate && effect.condition.is_string() &&
           effect.condition.get<std::string>() == kBattlePhaseOnly;
  });
}

// The side a dying unit's spirit turns against: player 1 for everyone but player 1's units.
Player opposingSideOf(const UnitOnBoard& unit) {
  return unit.owner == Player::player1 ? Player::player2 : Player::player1;
}

// Near the dying unit: its anchor is one of the eight cells around the dying unit's anchor.
bool isNear(const UnitOnBoard& unit, const UnitOnBoard& dying) { return unit.position.isAdjacentTo(dying.position); }

// The snake_case map, or its camelCase spelling when the snake_case one is absent.
StatMap numberMapWithAlias(const Json& settings, std::string_view key, std::string_view alias) {
  // One map is taken whole and the two are never merged: when the snake_case map is present,
  // entries found only under the camelCase key are ignored.
  return settingMap(settings, key) ? settingNumberMap(settings, key) : settingNumberMap(settings, alias);
}

}  // namespace

ItemSystemExecutor::ItemSystemExecutor(GameState& gameState, HitsplatController* hitsplats, VfxPlayer* vfx,
                                       UnitOverlayController* overlays)
    : _gameState(gameState), _hitsplats(hitsplats), _vfx(vfx), _overlays(overlays) {}

// --- Actions ---------------------------------------------------------------------------------------

std::optional<std::string> ItemSystemExecutor::equipItemToUnit(const CardRef& card, const UnitRef& unit) {
  // Every test down to the slot search runs before the first change, so a refusal up to there
  // leaves Flow, hand and unit as they were.
  if (!card || !card->isItem()) return "Card is not an item";
  if (!unit || unit->owner != _gameState.currentPlayer) return "Can only equip items to your own units";
  if (_gameState.phase != GamePhase::mainPhase) return "Can only equip items during Main Phase";
  PlayerState& player = _gameState.getCurrentPlayerState();
  const auto inHand = std::find(player.hand.begin(), player.hand.end(), card);
  if (inHand == player.hand.end()) return "Item not in hand";
  if (!unit->canEquipItem(*card)) return "Unit cannot equip this item";
  // Equipping costs the card's effective cost plus the item's own equip cost, so 2 and 1 make 3.
  // The sum is formed in 64 bits and then limited to the int range, so a huge configured cost
  // cannot wrap round to a small one.
  const std::int64_t equipCost = card->itemConfig ? card->itemConfig->equipCost : 0;
  const int cost = saturateToInt(_gameState.getEffectiveCost(*card, player.player) + equipCost);
  if (player.flow < cost) return fmt::format("Not enough Flow (need {}, have {})", cost, player.flow);
  // A negative answer means that no slot fits. It has to be known before Flow is spent and the
  // card leaves the hand.
  const int slot = unit->findSlotForItem(*card);
  if (slot < 0) return "No available slot for this item";

  const int flowBefore = player.flow;
  player.spendFlow(cost);
  player.hand.erase(inHand);
  if (!unit->equipItem(card, slot)) {
    // Flow as it was, also when it stood above the maximum that spending clamps to.
    player.flow = flowBefore;
    // The card returns to the end of the hand, not to its earlier place.
    player.hand.push_back(card);
    return "Failed to equip item";
  }
  // The bonuses are brought up to date before the equip effects at the end of this method, so
  // those effects act on a unit whose new item already counts.
  unit->recalculateItemBonuses(_gameState.isSunPhase());
  _playAt(card->equipVfxId().value_or(std::string(kDefaultEquipVfx)), *unit);
  _message(fmt::format("{} equipped {} to {}", player.name, card->name, unit->card->name));
  if (_gameState.actionLog)
    _gameState.actionLog->logEffect(fmt::format("Equipped {} to {}", card->name, unit->card->name), player.player,
                                    card);
  executeItemEquipEffects(*card, *unit);
  return std::nullopt;
}

std::optional<std::string> ItemSystemExecutor::unequipItemFromUnit(const UnitRef& unit, int slot) {
  if (!unit || unit->owner != _gameState.currentPlayer) return "Can only unequip from your own units";
  if (_gameState.phase != GamePhase::mainPhase) return "Can only unequip items during Main Phase";
  const EquippedItem* equipped = unit->getEquippedItem(slot);
  if (!equipped) return "No item in that slot";

  // The card and its kill stacks are copied now because `equipped` refers to the slot that
  // unequipItem empties below.
  const CardRef card = equipped->card;
  const int killStacks = equipped->killStacks;
  // The triggers and the removal of the item's buffs come first, while the item is still in its
  // slot.
  _executeItemUnequipEffects(*card, *unit);
  if (killStacks > 0 && _overlays) _overlays->removeKillStackOverlay(unit->instanceId, card->id);
  const std::optional<EquippedItem> removed = unit->unequipItem(slot);
  if (!removed) return "Failed to unequip item";
  unit->recalculateItemBonuses(_gameState.isSunPhase());

  PlayerState& player = _gameState.getCurrentPlayerState();
  // The item itself decides where it goes. The current player's piles are the right ones because
  // the unit's owner was checked against the current player above.
  if (removed->getDestinationOnUnequip() == ItemDestination::hand) {
    player.hand.push_back(card);
    _message(fmt::format("{} (possessed) returned to hand", card->name));
  } else {
    player.scrapPile.push_back(card);
    _message(fmt::format("{} sent to scrap", card->name));
  }
  _playAt(card->unequipVfxId().value_or(std::string(kDefaultEquipVfx)), *unit);
  return std::nullopt;
}

std::optional<std::string> ItemSystemExecutor::useItemAbility(const UnitRef& unit, int slot) {
  if (!unit || unit->owner != _gameState.currentPlayer) return "Can only use items on your own units";
  EquippedItem* equipped = unit->getEquippedItem(slot);
  if (!equipped) return "No item in that slot";
  const CardRef card = equipped->card;
  // The phase rule has two exclusive sides: an item marked for battle works only in the battle
  // phase, and any other item only in the main phase.
  if (isBattlePhaseOnly(*card)) {
    if (_gameState.phase != GamePhase::battlePhase)
      return fmt::format("Can only use {} during Battle Phase", card->name);
  } else if (_gameState.phase != GamePhase::mainPhase) {
    return "Can only use items during Main Phase";
  }
  // The reasons are tried in order, so an item that is both cooling down and out of uses reports
  // the cooldown.
  if (!equipped->canActivate()) {
    if (equipped->currentCooldown > 0)
      return fmt::format("Item is on cooldown ({} remaining)", countedTurns(equipped->currentCooldown));
    if (equipped->remainingUses == 0) return "Item has no uses remaining";
    return "Item has no activated ability";
  }
  PlayerState& player = _gameState.getCurrentPlayerState();
  const int cost = saturateToInt(*card->itemConfig->activateCost);
  if (player.flow < cost) return fmt::format("Not enough Flow (need {}, have {})", cost, player.flow);

  player.spendFlow(cost);
  // The use is counted before the effects run, but a used-up item stays in its slot until they are
  // done, so they act on a unit that still carries it.
  const bool usedUp = equipped->use();
  _executeItemActivateEffects(*card, *unit);
  // Activating in the battle phase taps the unit; in the main phase this method leaves it as it
  // was.
  if (_gameState.phase == GamePhase::battlePhase) unit->isTapped = true;
  _message(fmt::format("{} activated {}", player.name, card->name));
  if (usedUp) {
    // The bonuses are recalculated after the slot is emptied, or the consumed item would still
    // count. `card` was copied out of the slot earlier and can still go to the scrap pile.
    unit->unequipItem(slot);
    unit->recalculateItemBonuses(_gameState.isSunPhase());
    player.scrapPile.push_back(card);
    _message(fmt::format("{} was consumed", card->name));
  }
  return std::nullopt;
}

std::vector<UnitRef> ItemSystemExecutor::getValidEquipTargets(const CardModel& card) const {
  std::vector<UnitRef> targets;
  if (!card.isItem()) return targets;
  // This asks only whether a unit can take the item. Phase, cost, hand and free slot are left to
  // equipItemToUnit, so a unit listed here can still be refused there.
  for (const UnitRef& unit : _gameState.getPlayerUnits(_gameState.currentPlayer))
    if (unit->canEquipItem(card)) targets.push_back(unit);
  return targets;
}

// --- Item triggers ---------------------------------------------------------------------------------

void ItemSystemExecutor::executeItemEquipEffects(const CardModel& item, UnitOnBoard& unit) {
  for (const CardEffect& effect : item.effects) {
    if (effect.trigger != EffectTrigger::onEquip) continue;
    onLog("[ItemEffect] on_equip: {} on {}", effect.effect, unit.card->name);
    if (effect.effect == EffectKeyword::healEquippedUnit) {
      // False keeps the burst visual away, as equipping has already played its own visual on the
      // unit.
      _healEquippedUnit(effect, unit, false);
    } else if (effect.effect == EffectKeyword::applyBuff) {
      applyItemEquipBuffEffect(effect, item, _gameState.turnNumber, unit, _gameState.ids(), _vfx,
                               [this](const std::string& line) { _log(line); });
    }
    // "grant_ability" and "grant_stats_and_ability" come with the unit's item bonuses.
  }
}

void ItemSystemExecutor::_executeItemUnequipEffects(const CardModel& item, UnitOnBoard& unit) {
  // The match is on the card id that applyItemEquipBuffEffect stores in each buff. Another buff
  // source that wrote the same id would lose its buffs here too.
  const auto fromItem = [&](const BuffDebuffInstance& buff) { return buff.sourceCardId == item.id; };
  const auto removed = unit.buffs.eraseIf(fromItem);
  if (removed > 0) {
    // The totals are rebuilt only when a buff was really removed.
    unit.recalculateBuffDebuffBonuses();
    onLog("[ItemEffect] removed {} buff(s) from {} sourced by {}", removed, unit.card->name, item.id);
  }
  for (const CardEffect& effect : item.effects)
    if (effect.trigger == EffectTrigger::onUnequip)
      onLog("[ItemEffect] on_unequip: {} on {}", effect.effect, unit.card->name);
}

void ItemSystemExecutor::_executeItemActivateEffects(const CardModel& item, UnitOnBoard& unit) {
  for (const CardEffect& effect : item.effects) {
    if (effect.trigger != EffectTrigger::onItemActivate) continue;
    onLog("[ItemEffect] on_item_activate: {} on {}", effect.effect, unit.card->name);
    // "damage_target" and "buff_equipped_unit" are recognised and do nothing yet.
    if (effect.effect == EffectKeyword::healEquippedUnit) _healEquippedUnit(effect, unit, true);
  }
}

void ItemSystemExecutor::_healEquippedUnit(const CardEffect& effect, UnitOnBoard& unit, bool activated) {
  // A value that is missing or not a whole number counts as 0; the message is still written, but
  // no healing number is shown.
  const int amount = wholeJsonNumber(effect.value).value_or(0);
  unit.heal(amount);
  // The number shows what the item gives, not what the unit could still take.
  if (_hitsplats && amount > 0) _hitsplats->showHealing(amount, unit.position, unit.instanceId);
  _message(fmt::format("  → {} healed for {} HP", unit.card->name, amount));
  if (activated) _playAt("heal_burst", unit);
}

// --- A dying unit's items --------------------------------------------------------------------------

void ItemSystemExecutor::handleEquippedItemsOnDeath(const UnitRef& unit) {
  if (!unit) return;
  if (onClearBuffDebuffOverlays) onClearBuffDebuffOverlays(*unit);
  if (_overlays) _overlays->removeAllForUnit(unit->instanceId);

  // The loop below walks a copy of the items, and the unit's own slots are cleared only once every
  // item has been handled.
  std::vector<EquippedItem> items;
  for (const auto& [slot, item] : unit->equippedItems) items.push_back(item);
  for (const EquippedItem& item : items) {
    _executeItemDestroyedEffects(*item.card);
    // Only a possessed item releases a spirit. That happens before its card is scrapped, and the
    // dying unit is passed along because its cell and stats shape the effect.
    if (item.card->itemConfig && item.card->itemConfig->possessed) _executeItemSpiritReleasedEffects(*item.card, *unit);
    _scrapOwnerOf(*unit).scrapPile.push_back(item.card);
    _message(fmt::format("{} was lost!", item.card->name));
  }
  unit->equippedItems.clear();
}

void ItemSystemExecutor::_executeItemDestroyedEffects(const CardModel& item) {
  for (const CardEffect& effect : item.effects)
    if (effect.trigger == EffectTrigger::onItemDestroyed) onLog("[ItemEffect] on_item_destroyed: {}", effect.effect);
}

void ItemSystemExecutor::_executeItemSpiritReleasedEffects(const CardModel& item, const UnitOnBoard& dying) {
  for (const CardEffect& effect : item.effects) {
    if (effect.trigger != EffectTrigger::onSpiritReleased) continue;
    onLog("[ItemEffect] on_spirit_released: {}", effect.effect);
    if (effect.effect == EffectKeyword::dealDamageToEnemiesNearby) {
      _executeDealDamageNearby(effect, dying);
    } else if (effect.effect == EffectKeyword::spiritLightBurst) {
      _executeSpiritLightBurst(effect, dying);
    }
  }
  // The check runs once after all of the item's effects rather than after each kill, so the
  // outcome is judged on the finished board.
  if (onCheckGameOver) onCheckGameOver();
}

void ItemSystemExecutor::_executeDealDamageNearby(const CardEffect& effect, const UnitOnBoard& dying) {
  // A value that is not a whole number gives 0 damage, yet the nearby units still get their number
  // and message.
  const int amount = wholeJsonNumber(effect.value).value_or(0);
  for (const UnitRef& target : _gameState.getPlayerUnits(opposingSideOf(dying))) {
    if (!isNear(*target, dying)) continue;
    target->takeRawDamage(amount);
    if (_hitsplats) _hitsplats->showRawDamage(amount, target->position, target->instanceId);
    _message(fmt::format("  → Spirit dealt {} damage to {}", amount, target->card->name));
    // A felled unit leaves the board at once, before the next target is hit.
    if (target->hp < 1) _removeFelledUnit(target);
  }
  _playAt("explosion_shadow", dying);
}

void ItemSystemExecutor::_executeSpiritLightBurst(const CardEffect& effect, const UnitOnBoard& dying) {
  const Json& settings = effect.value;
  const int baseDamage = settingInt(settings, "base_damage").value_or(kDefaultBurstDamage);
  const int baseHealing = settingInt(settings, "base_healing").value_or(kDefaultBurstHealing);
  // The type only names the damage in the message; the hit itself is raw damage whatever the type
  // says.
  const std::string damageType = settingText(settings, "damage_type").value_or("shock");
  std::string scalingStat = settingText(settings, "scaling_stat").value_or("shockEff");
  // Effectiveness is looked up by the bare stat name, so "shockEff" becomes "shock", while a name
  // without the ending is used as it stands.
  if (scalingStat.ends_with("Eff")) scalingStat.resize(scalingStat.size() - 3);

  // One effectiveness figure of the dying unit raises both sides of the burst: with the default
  // bases of 3 and an effectiveness of 2, opponents take 5 and the others are healed for up to 5.
  // The additions saturate instead of overflowing.
  const int effectiveness = dying.getEffectiveEffectiveness(scalingStat);
  const int damage = saturatingAdd(baseDamage, effectiveness);
  const int healing = saturatingAdd(baseHealing, effectiveness);
  const Player opposing = opposingSideOf(dying);

  // Both sides are gathered into a list of its own, player 1's units first, so removing a felled
  // unit from the board does not disturb the loop over it.
  std::vector<UnitRef> candidates = _gameState.getPlayerUnits(Player::player1);
  for (const UnitRef& unit : _gameState.getPlayerUnits(Player::player2)) candidates.push_back(unit);
  int hit = 0;
  int healed = 0;
  for (const UnitRef& unit : candidates) {
    // The dying unit is skipped by its id, so it can neither be hit nor healed by its own spirit.
    if (unit->instanceId == dying.instanceId || !isNear(*unit, dying)) continue;
    if (unit->owner == opposing) {
      unit->takeRawDamage(damage);
      if (_hitsplats) _hitsplats->showRawDamage(damage, unit->position, unit->instanceId);
      _message(fmt::format("  → Light burst dealt {} {} damage to {}", damage, damageType, unit->card->name));
      if (unit->hp < 1) _removeFelledUnit(unit);
      ++hit;
      continue;
    }
    const int before = unit->hp;
    unit->heal(healing);
    // Only the real gain is shown and counted: a unit at 9 of 10 healed for 5 gains 1, and one at
    // full hit points is left out of the healed count.
    const int gain = unit->hp - before;
    if (gain > 0) {
      if (_hitsplats) _hitsplats->showHealing(gain, unit->position, unit->instanceId);
      _message(fmt::format("  → Light burst healed {} for {} HP", unit->card->name, gain));
      ++healed;
    }
  }
  _playAt("lightning_burst", dying);
  onLog("[SpiritLightBurst] {} damage to {} enemies, healed {} allies for {}", damage, hit, healed, healing);
}

void ItemSystemExecutor::_removeFelledUnit(const UnitRef& unit) {
  // The unit leaves the board before its items are scrapped. Their destroyed and spirit triggers
  // are not run here, so one spirit's kill cannot set off another spirit.
  _gameState.removeUnit(unit);
  _message(fmt::format("  → {} was destroyed!", unit->card->name));
  // No death handling follows a spirit's kill, but the felled unit's item cards still need a place.
  for (const auto& [slot, item] : unit->equippedItems) _scrapOwnerOf(*unit).scrapPile.push_back(item.card);
  unit->equippedItems.clear();
}

PlayerState& ItemSystemExecutor::_scrapOwnerOf(const UnitOnBoard& unit) {
  // A unit without an owner sends its item cards to player 2's scrap pile.
  return _gameState.getPlayerState(unit.owner.value_or(Player::player2));
}

// --- Shared ----------------------------------------------------------------------------------------

void ItemSystemExecutor::_playAt(const std::string& effectId, const UnitOnBoard& unit) {
  if (_vfx) _vfx->playVfx(effectId, unit.position);
}

void ItemSystemExecutor::_message(std::string line) { _gameState.messages.push_back(std::move(line)); }

void ItemSystemExecutor::_log(const std::string& line) const {
  if (onLog) onLog(line);
}

void applyItemEquipBuffEffect(const CardEffect& effect, const CardModel& item, int turnNumber, UnitOnBoard& unit,
                              MatchIds& ids, VfxPlayer* vfx, const std::function<void(const std::string&)>& onLog) {
  const Json& settings = effect.value;
  // A buff is described by a JSON object; with any other value the effect does nothing.
  if (!settings.is_object()) return;
  const std::string name = settingText(settings, "name").value_or("Buff");
  const std::optional<std::string> applyVfx = settingText(settings, "vfx_apply");
  // Missing or unknown settings fall back to a physical category and a permanent duration. The
  // item's id in sourceCardId is what unequipping later uses to find and remove this buff, so it
  // has to stay the card's id.
  unit.addBuff(BuffDebuffInstance{
      .id = generateBuffDebuffId(ids),
      .type = BuffDebuffType::buff,
      .category = kBuffDebuffCategoryTable.parseOr(settingText(settings, "category").value_or("physical"),
                                                   BuffDebuffCategory::physical),
      .name = name,
      .sourceCardId = item.id,
      .sourceName = item.name,
      .iconId = settingText(settings, "icon_id"),
      .durationMode = kDurationModeTable.parseOr(settingText(settings, "duration_mode").value_or("permanent"),
                                                 DurationMode::permanent),
      .canBeDispelled = true,
      .statModifiers = settingNumberMap(settings, "stats"),
      .manifestAtkModifiers = numberMapWithAlias(settings, "manifest_atk", "manifestAtk"),
      .manifestDefModifiers = numberMapWithAlias(settings, "manifest_def", "manifestDef"),
      .visibleToEnemy = true,
      .appliedTurn = turnNumber,
      .appliedBattlePhase = turnNumber,
      .applyVfxId = applyVfx,
  });
  if (onLog) onLog(fmt::format("[ItemEffect] applied buff \"{}\" to {} (source: {})", name, unit.card->name, item.id));
  // The visual plays only when the settings name one; there is no default.
  if (applyVfx && vfx) vfx->playVfx(*applyVfx, unit.position);
}

}  // namespace zv
