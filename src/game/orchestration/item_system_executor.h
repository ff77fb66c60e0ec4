#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/log/log.h"
#include "game/chain/vfx_player.h"
#include "game/core/models/equipped_item.h"
#include "game/core/models/unit_on_board.h"
#include "game/match/match_ids.h"
#include "models/card_model.h"

namespace zv {

class GameState;
class HitsplatController;
class PlayerState;
class UnitOverlayController;

// The effect an item plays when it is equipped or taken off, unless its card names its own.
inline constexpr std::string_view kDefaultEquipVfx = "equipment_equip";

// The item actions and the item triggers outside combat: equipping an item from the hand,
// unequipping it, using its activated ability, the on-equip, on-unequip and on-activate effects,
// and what becomes of a dying unit's items, a possessed item's released spirit included. An item
// card is always in exactly one place: the hand, a unit's slot, or a scrap pile. The actions
// check in a fixed order and answer the refusal the screen shows, or nothing on success; a
// refusal changes nothing. One per match, built by the match owner; it keeps no state between
// calls.
class ItemSystemExecutor {
 public:
  // The presentation stores may be null (a headless match): the rules run the same, only the
  // numbers, effects and overlays are skipped. All of them outlive the executor.
  ItemSystemExecutor(GameState& gameState, HitsplatController* hitsplats, VfxPlayer* vfx,
                     UnitOverlayController* overlays);

  // Developer lines, unchanged; unset: silent.
  log::Relay onLog;
  // After a possessed item's spirit was released, which may have felled a champion or castle.
  std::function<void()> onCheckGameOver;
  // First thing when a unit with items dies: the match owner takes down its buff and debuff
  // overlays (clearBuffDebuffOverlays).
  std::function<void(const UnitOnBoard&)> onClearBuffDebuffOverlays;

  // From the current player's hand onto one of their units in the main phase, paying the card's
  // effective cost plus the item's equip cost.
  std::optional<std::string> equipItemToUnit(const CardRef& card, const UnitRef& unit);
  // A possessed item goes back to the current player's hand, any other to their scrap pile.
  // Costs and refunds nothing.
  std::optional<std::string> unequipItemFromUnit(const UnitRef& unit, int slot);
  // In the main phase, or in the battle phase for an item whose activation says so (the unit is
  // then tapped). A used-up item goes to the scrap pile without its unequip effects.
  std::optional<std::string> useItemAbility(const UnitRef& unit, int slot);

  // The current player's units that can carry the card; empty for a card that is no item.
  std::vector<UnitRef> getValidEquipTargets(const CardModel& card) const;
  // The item's "on_equip" effects; card activation runs them after its own equip.
  void executeItemEquipEffects(const CardModel& item, UnitOnBoard& unit);
  // Every item of the dying unit goes to its owner's scrap pile (player 2's for a neutral unit),
  // after its destruction effects and, for a possessed item, its spirit's release. The slots end
  // empty; the item bonuses are left as they were, since the unit is leaving the board.
  void handleEquippedItemsOnDeath(const UnitRef& unit);

 private:
  void _executeItemUnequipEffects(const CardModel& item, UnitOnBoard& unit);
  void _executeItemActivateEffects(const CardModel& item, UnitOnBoard& unit);
  void _executeItemDestroyedEffects(const CardModel& item);
  void _executeItemSpiritReleasedEffects(const CardModel& item, const UnitOnBoard& dying);
  void _executeDealDamageNearby(const CardEffect& effect, const UnitOnBoard& dying);
  void _executeSpiritLightBurst(const CardEffect& effect, const UnitOnBoard& dying);
  void _healEquippedUnit(const CardEffect& effect, UnitOnBoard& unit, bool activated);
  // Takes a unit the spirit felled off the board; its own items go to its owner's scrap pile.
  void _removeFelledUnit(const UnitRef& unit);
  // Where a unit's item cards go when it leaves the board: its owner's pile, player 2's for a
  // neutral unit (as the game state does with a neutral unit's own card).
  PlayerState& _scrapOwnerOf(const UnitOnBoard& unit);
  void _playAt(const std::string& effectId, const UnitOnBoard& unit);
  void _message(std::string line);
  void _log(const std::string& line) const;

  GameState& _gameState;
  HitsplatController* _hitsplats;
  VfxPlayer* _vfx;
  UnitOverlayController* _overlays;
};

// Adds the buff an item's "on_equip" "apply_buff" effect describes to the unit; nothing unless
// the effect's value is a map. Category and duration mode are read as the enums spell them, so
// "turn_based" is permanent. Scenarios call this too, for the items they equip at the start. The
// buff's overlay appears at the next full overlay sync.
void applyItemEquipBuffEffect(const CardEffect& effect, const CardModel& item, int turnNumber, UnitOnBoard& unit,
                              MatchIds& ids, VfxPlayer* vfx = nullptr,
                              const std::function<void(const std::string&)>& onLog = nullptr);

}  // namespace zv
