#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/log/log.h"
#include "game/card_activation.h"
#include "game/chain/vfx_player.h"
#include "game/core/models/game_enums.h"
#include "game/core/models/unit_on_board.h"
#include "models/card_model.h"

namespace zv {

class ChainController;
class GameState;
class HitsplatController;
class ItemSystemExecutor;
class PlayerState;
class SpellEffectExecutor;
class SummonExecutor;

// Where a played card comes from: the hand, or a socket slot that casts it (then it need not be in
// the hand, and leaving the hand does nothing).
enum class ActivationSource { hand, socket };

// Playing a card in two steps. `startActivation` checks the current player's play in a fixed
// order and pays for it (an item pays when it resolves), then hands it to the activation manager,
// which shows it to both players; after the display whoever started it calls `resolve`, which
// carries it out by kind: a unit is given its tributes and summoned, a spell pays its discards and
// starts its effects, a trap is set, an item is equipped. Once started, nothing is refused: an
// item whose target is gone fizzles, a summon whose cell is gone fails, and what was paid stays
// paid. The match controller, the remote player controller and the computer opponent play unit,
// spell, trap and item cards this way. One per match, built by the match owner.
class CardActivationExecutor {
 public:
  // The effect port and the hitsplats may be null (a headless match). All outlive the executor.
  CardActivationExecutor(GameState& gameState, CardActivationManager& activationManager,
                         ChainController& chainController, VfxPlayer* vfx, SpellEffectExecutor& spellEffectExecutor,
                         ItemSystemExecutor& itemSystemExecutor, HitsplatController* hitsplats);
  CardActivationExecutor(const CardActivationExecutor&) = delete;  // the match owner's callbacks point at it
  CardActivationExecutor& operator=(const CardActivationExecutor&) = delete;

  // Checks a summon's cell and places the unit (which also refreshes the auras); set by the match
  // owner before any play.
  SummonExecutor* summonExecutor = nullptr;
  // Developer lines, unchanged; unset: silent.
  log::Relay onLog;

  // The refusal the screen shows, with nothing paid, queued or moved; unset when the play was
  // paid (all but an item) and started. The card stays in the hand until it resolves.
  std::optional<std::string> startActivation(const CardRef& card, CardActivationTargets targets = {},
                                             ActivationSource source = ActivationSource::hand);
  // Carries out the manager's current activation and makes the next one current. "No active
  // activation" when nothing is current (nothing changes); "Failed to place unit" when a summon's
  // cell no longer takes its unit (the card goes to the scrap pile, the costs stay paid).
  std::optional<std::string> resolve();

  // The player's own units that may be given up for the card's tribute; empty for a card with no
  // unit tribute.
  std::vector<UnitRef> getValidTributeTargets(const CardModel& card, Player player) const;
  // A cast cost other than a tribute that the player cannot meet, worded; unset when it can.
  std::optional<std::string> validateCastCost(const CardModel& card, Player player) const;
  // A spell's board-wide preconditions for the current player, worded; unset when they hold.
  std::optional<std::string> validateSpellTargets(const CardModel& card) const;
  std::optional<std::string> validateUnitPosition(const Position& position, const CardModel& card) const;

 private:
  std::optional<std::string> _resolveUnitSummon(const CardActivation& activation);
  void _resolveSpell(const CardActivation& activation);
  void _resolveTrap(const CardActivation& activation);
  void _resolveItemEquip(const CardActivation& activation);
  void _payDiscardCost(const CardActivation& activation, PlayerState& player);
  // The champion gives up the hit points of a "pay_hp" cost: a cost, so no shield or immunity
  // stands in the way. Nothing without a champion on the board.
  void _payHpCost(const CardModel& card, PlayerState& player);
  // The item fizzles: its effective cost is paid and the card goes to the scrap pile.
  void _fizzleItem(const CardActivation& activation, PlayerState& player, const std::string& reason);
  static void _removeFromHand(PlayerState& player, const CardRef& card);
  void _logEffect(const std::string& text, Player player, const CardRef& card) const;
  void _log(const std::string& line) const;

  GameState& _gameState;
  CardActivationManager& _activationManager;
  ChainController& _chainController;
  VfxPlayer* _vfx;
  SpellEffectExecutor& _spellEffectExecutor;
  ItemSystemExecutor& _itemSystemExecutor;
  HitsplatController* _hitsplats;
};

}  // namespace zv
